// The single-frame GIF document.
#include "documents/DocumentFiles.h"
#include "documents/GifDocuments.h"
#include "documents/GifParts.h"

TWorkGifImage::TWorkGifImage() {
  Comments.OnChange = [this](plat::TStringList&) { CommentChanged(); };
  SetCompression(uint8_t(DefaultGIFCompression));
}

void TWorkGifImage::Assign(const plat::TPersistent& source) {
  TWorkImage::Assign(source);
  if (auto* gif = dynamic_cast<const TWorkGifImage*>(&source)) {
    if (gif != this) {
      Comments.Assign(gif->Comments);
      EndComments.Assign(gif->EndComments);
    }
  } else if (!IsPlainBitmap(source)) {
    Comments.Clear();
    EndComments.Clear();
  }
}

bool TWorkGifImage::SameState(const TSelectBitmap& state) const {
  const auto* gif = dynamic_cast<const TWorkGifImage*>(&state);
  return TWorkImage::SameState(state) &&
         (!gif || (gif->Comments.Text() == Comments.Text() && gif->Compression == Compression &&
                   gif->Interlaced == Interlaced));
}

std::unique_ptr<TSelectBitmap> TWorkGifImage::Snapshot() const {
  auto state = std::make_unique<TWorkGifImage>();
  state->TSelectBitmap::Assign(*this);
  state->Comments.Assign(Comments);
  state->EndComments.Assign(EndComments);
  state->Compression = Compression;
  state->Interlaced = Interlaced;
  state->Modified = Modified;
  return state;
}

void TWorkGifImage::Restore(const TSelectBitmap& state) {
  Assign(state);
  if (auto* gif = dynamic_cast<const TWorkGifImage*>(&state)) {
    Compression = gif->Compression;
    Interlaced = gif->Interlaced;
  }
  Modified = state.Modified;  // not the comments' change notice
}

std::string TWorkGifImage::GetColorModes() const { return ColorModesText({1, 2, 3, 4, 5, 6, 7, 8}); }

void TWorkGifImage::SetCompression(uint8_t c) {
  if (c == Compression) return;
  Compression = c;
  Modified = true;
}

void TWorkGifImage::SetInterlaced(bool flag) {
  Interlaced = flag;
  Modified = true;
}

void TWorkGifImage::LoadFromFile(const std::string& path) {
  TGifReading reading;
  LoadFromPicture(*ReadGifPicture(path, &reading), path, &reading);
}

void TWorkGifImage::LoadFromPicture(TGIFImage& file, const std::string& path, const TGifReading* read) {
  TGIFImage* const picture = &file;
  const TGifReading reading = read ? *read : TGifReading{};
  if (picture->Frames.ItemCount() == 0) RaiseGIFError("Image is empty");
  // Beside the picture: the frame drawn at 8 bits, and a 24-bit copy of the
  // screen when the frame does not cover it; the file's bytes.
  const int w = picture->Width(), h = picture->Height();
  const TGIFSubImage& drawn = *picture->Frames.FrameAt(0);
  const bool covers = drawn.BoundValue(3) == w && drawn.BoundValue(4) == h;
  const int64_t copies = int64_t(plat::BytesPerRow(w, 8)) * h + (covers ? 0 : int64_t(plat::BytesPerRow(w, 24)) * h);
  CheckScreenForFrames(*picture, 1, copies + (reading.Bytes ? int64_t(reading.Bytes->size()) : 0));
  TGIFSubImage& first = *picture->Frames.FrameAt(0);
  TGIFColorMap& global = picture->HeaderColorMap();
  // Everything that can fail is asked before the document changes.
  const bool transparent = first.GraphicControl && first.Transparent;
  // Without a control extension or a global table the frame's own colour 0 stands in.
  const plat::TColor transparentColor = first.GraphicControl ? first.GraphicControl->TransparentRGB()
                                        : global.Count() > 0  ? global.ColorAt(0)
                                                              : first.ActiveColorMap().ColorAt(0);
  Assign(*picture);
  SetInterlaced(first.IsInterlaced());
  SetTransparent(transparent);
  SetTransparentColor(transparentColor);
  ReadFrameComments(first, Comments);
  ReadEndComments(*picture, EndComments);
  TWorkImage::LoadFromFile(path);
  // A single picture keeps what of its pixels the file holds.
  if (reading.CutShort) WarnCutShort(path);
}

void TWorkGifImage::SaveToFile(const std::string& path) {
  ConfirmOverwrite(FileStamp, FileName, path);
  // Written as an animation's frame is: one picture of the whole screen, no delay, no disposal.
  const std::unique_ptr<TGIFImage> picture = NewGifPicture(Compression);
  LoadColorTable(picture->HeaderColorMap(), *GetPalette());
  picture->SetWidth(Image->Width());
  picture->SetHeight(Image->Height());
  TFrameWay way;
  way.Comments = &Comments;
  way.Interlaced = Interlaced;
  way.Delay = 0;
  way.Disposal = 0;
  way.GlobalTable = true;
  way.SnapTransparent = true;
  WriteGifPicture(*picture, *this, way);
  AddEndComments(*picture, EndComments);
  WriteGraphic(*picture, path);
  TWorkImage::SaveToFile(path);
}
