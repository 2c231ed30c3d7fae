// The BMP document.
#include "documents/DocumentFiles.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Canvas.h"

std::string TWorkBitmap::GetColorModes() const { return ColorModesText({1, 4, 8, 16, 24, 32}); }

void TWorkBitmap::LoadFromFile(const std::string& path) {
  plat::TBitmap bitmap;
  plat::TPixelFormat stored;
  {
    plat::TFileStream in(path, plat::fmOpenRead);
    // Straight into the document's 32-bit form: no stored picture beside it.
    stored = plat::ReadBmp(in, bitmap, plat::TBmpPixels::Widened);
  }
  // 15 bits become 16, with the colours 16 bits hold; custom bit fields count as 24.
  if (stored == plat::pf15bit) {
    bitmap.SetPixelFormat(plat::pf16bit);
    bitmap.SetPixelFormat(plat::pf32bit);
    stored = plat::pf16bit;
  }
  TakeBitmap(bitmap, stored);
  TWorkImage::LoadFromFile(path);
}

void TWorkBitmap::SaveToFile(const std::string& path) {
  const std::unique_ptr<TWorkBitmap> copy = MergedCopy<TWorkBitmap>(*this);
  plat::TBitmap out(Width, Height, BitsToPixelFormat(GetBitsPerPixel()));
  out.SetPalette(plat::CreatePaletteFromRecord(copy->GetPalette(), MaxPaletteEntries));
  const plat::TRect all = plat::Rect(0, 0, Width, Height);
  plat::BitBlt(out, all, *copy->Image, all, plat::SRCCOPY);
  WriteGraphic(out, path);
  TWorkImage::SaveToFile(path);
}
