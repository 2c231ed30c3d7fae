// The BMP and JPEG documents.
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/JpegImage.h"
#include "platform/system/Stream.h"

namespace {

// The old file survives a write that fails part way.
void WriteGraphic(plat::TGraphic& graphic, const std::string& path) {
  plat::TSafeFileWriter writer(path);
  graphic.SaveToStream(writer.Stream());
  writer.Commit();
}

// The document as it would look with its floating selection dropped.
template <class Kind>
std::unique_ptr<Kind> MergedCopy(const TWorkImage& document) {
  auto copy = std::make_unique<Kind>();
  copy->Assign(document);
  if (copy->Floating) copy->DropSelection();
  return copy;
}

}  // namespace

std::string TWorkBitmap::GetColorModes() const { return ColorModesText({1, 4, 8, 16, 24, 32}); }

void TWorkBitmap::LoadFromFile(const std::string& path) {
  plat::TBitmap bitmap;
  bitmap.LoadFromFile(path);
  bitmap.SetHandleType(plat::bmDIB);
  // Device-dependent and custom formats become 24-bit, and 15-bit becomes 16-bit, so the loaded
  // image has a depth among those GetColorModes offers.
  if (bitmap.PixelFormat() == plat::pfDevice || bitmap.PixelFormat() == plat::pfCustom)
    bitmap.SetPixelFormat(plat::pf24bit);
  else if (bitmap.PixelFormat() == plat::pf15bit)
    bitmap.SetPixelFormat(plat::pf16bit);
  Assign(bitmap);
  TWorkImage::LoadFromFile(path);
}

void TWorkBitmap::SaveToFile(const std::string& path) {
  // The merged copy is what gets written, so the saved file shows the floating selection in place
  // while the document keeps it floating.
  const std::unique_ptr<TWorkBitmap> copy = MergedCopy<TWorkBitmap>(*this);
  // Size and depth are the document's own; the palette comes from the copy, limited to
  // MaxPaletteEntries entries.
  plat::TBitmap out(Width, Height, BitsToPixelFormat(GetBitsPerPixel()));
  out.SetPalette(plat::CreatePaletteFromRecord(copy->GetPalette(), MaxPaletteEntries));
  const plat::TRect all = plat::Rect(0, 0, Width, Height);
  plat::BitBlt(out, all, *copy->Image, all, plat::SRCCOPY);
  WriteGraphic(out, path);
  TWorkImage::SaveToFile(path);
}

void TWorkJpeg::Assign(const plat::TPersistent& source) {
  TSelectBitmap::Assign(source);
  const auto* jpeg = dynamic_cast<const TWorkJpeg*>(&source);
  // A source that is not a TWorkJpeg, such as a plain bitmap or a loaded JPEG picture, gets
  // quality 90.
  Quality = jpeg ? jpeg->Quality : 90;
}

std::string TWorkJpeg::GetColorModes() const { return ColorModesText({24}); }

void TWorkJpeg::LoadFromFile(const std::string& path) {
  plat::TJPEGImage picture;
  picture.LoadFromFile(path);
  Assign(picture);
  // Assign above set 90, since the picture is not a TWorkJpeg; the file's own quality replaces it
  // here, so a later save writes at the quality that was read.
  Quality = uint8_t(picture.Quality());
  TWorkImage::LoadFromFile(path);
}

void TWorkJpeg::SaveToFile(const std::string& path) {
  const std::unique_ptr<TWorkJpeg> copy = MergedCopy<TWorkJpeg>(*this);
  plat::TJPEGImage picture;
  picture.Assign(*copy->Image);
  picture.SetQuality(Quality);
  WriteGraphic(picture, path);
  // The base step runs only once WriteGraphic has returned.
  TWorkImage::SaveToFile(path);
}
