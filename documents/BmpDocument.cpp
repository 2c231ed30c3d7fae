// The BMP document.
#include "documents/DocumentFiles.h"
#include "platform/graphics/Canvas.h"

std::string TWorkBitmap::GetColorModes() const { return ColorModesText({1, 4, 8, 16, 24, 32}); }

void TWorkBitmap::LoadFromFile(const std::string& path) {
  plat::TBitmap bitmap;
  bitmap.LoadFromFile(path);
  // Device-dependent and custom formats become 24 bits, 15 bits become 16.
  if (bitmap.PixelFormat() == plat::pfDevice || bitmap.PixelFormat() == plat::pfCustom)
    bitmap.SetPixelFormat(plat::pf24bit);
  else if (bitmap.PixelFormat() == plat::pf15bit)
    bitmap.SetPixelFormat(plat::pf16bit);
  bitmap.SetHandleType(plat::bmDIB);
  TakeBitmap(bitmap);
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
