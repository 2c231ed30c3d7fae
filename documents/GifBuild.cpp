// A frame group as a GIF picture: for saving, for the thumbnail hint and for
// the animation player.
#include "documents/GifDocuments.h"
#include "documents/GifParts.h"

namespace {

// The record of a reduced bitmap's 256 palette entries.
TWorkPalette RecordOf(const plat::TBitmap& bitmap) {
  TWorkPalette record;
  record.Count = 256;
  plat::TPaletteEntry entries[256] = {};
  plat::GetPaletteEntries(bitmap.Palette(), 0, 256, entries);
  for (int i = 0; i < 256; ++i) record.Entries[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0};
  return record;
}

// Deep frames are quantised to 256 colours with Floyd-Steinberg dithering.
void ReduceTo8Bits(TSelectBitmap& image) {
  plat::TBitmap copy;
  copy.Assign(*image.Image);
  const std::unique_ptr<plat::TBitmap> reduced = ReduceBitmapColors(copy, rmQuantize, dmFloydSteinberg, 8, nullptr);
  const TWorkPalette record = RecordOf(*reduced);
  image.SetBitsPerPixel(8);
  ApplyPalette(image, record, dmFloydSteinberg);
}

}  // namespace

void AddGifFrame(TGIFImage& picture, const TWorkFrame& frame, TSelectBitmap& scratch) {
  scratch.Assign(frame);
  if (scratch.Floating) scratch.DropSelection();
  if (scratch.GetBitsPerPixel() > 8) ReduceTo8Bits(scratch);

  auto* uniform = dynamic_cast<const TUniformFrame*>(&frame);
  const bool global = uniform && !uniform->LocalPalette;
  std::unique_ptr<TGIFSubImage> built = FrameFromImage(picture, *scratch.Image, global ? nullptr : scratch.GetPalette());
  TGIFSubImage& g = *built;
  const int index = picture.AddFrame(built.release());

  auto* group = dynamic_cast<const TGifImageGroup*>(frame.Group);
  if (index == 0 && (!group || group->LoopExtension || group->LoopCount != 0)) {
    auto* loop = new TGIFAppExtNSLoop(&g);
    loop->LoopCount = uint16_t(group ? group->LoopCount : 0);
    g.ExtensionList.Append(loop);
  }
  auto* control = new TGIFGraphicControlExtension(&g);
  auto* gif = dynamic_cast<const TWorkGifFrame*>(&frame);
  control->SetFrameDelay(gif ? gif->Delay / 10 : 30);
  // The scratch copy's transparent colour: after quantising, the palette colour that took its place.
  const bool transparent = scratch.GetTransparent();
  if (transparent) control->SetTransparentRGB(scratch.NearestColor(scratch.GetTransparentColor()));
  if (gif) {
    control->SetDisposalMethod(gif->Disposal);
    AddCommentExtension(g, gif->Comments);
    g.SetInterlacedFlag(gif->Interlaced);
  } else {
    control->SetDisposalMethod(2);
  }
  g.ExtensionList.Append(control);
  control->SetHasTransparency(transparent);
}

std::unique_ptr<TGIFImage> BuildGifImage(const TImageGroup& group) {
  auto* gifGroup = dynamic_cast<const TGifImageGroup*>(&group);
  std::unique_ptr<TGIFImage> picture = NewGifPicture(gifGroup ? gifGroup->Compression : DefaultGIFCompression);
  picture->DitherMode = dmNearest;
  TSelectBitmap scratch;
  if (group.Palette->Count >= 1 && group.Palette->Count <= 256) LoadColorTable(picture->HeaderColorMap(), *group.Palette);
  for (int i = 0; i < group.Count(); ++i) AddGifFrame(*picture, *group.GetFrame(i), scratch);
  picture->OptimizeFrames(opTrimBorders | opMaskUnchanged, 0, dmNearest, 8);
  return picture;
}

std::unique_ptr<plat::TMemoryStream> GifGroupToStream(const TImageGroup& group) {
  auto stream = std::make_unique<plat::TMemoryStream>();
  BuildGifImage(group)->SaveToStream(*stream);
  return stream;
}
