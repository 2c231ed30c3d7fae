// The BMP document.
#include "documents/DocumentFiles.h"
#include "platform/graphics/BmpCodec.h"

std::string TWorkBitmap::GetColorModes() const { return ColorModesText({1, 4, 8, 16, 24, 32}); }

void TWorkBitmap::LoadFromFile(const std::string& path) {
  plat::TBitmap bitmap;
  plat::TPixelFormat stored;
  uint64_t print;
  {
    plat::TFileStream in(path, plat::fmOpenRead);
    // Straight into the document's 32-bit form: no stored picture beside it.
    stored = plat::ReadBmp(in, bitmap, plat::TBmpPixels::Widened, &Alpha);
    print = in.Fingerprint();
  }
  // 15 bits become 16, with the colours 16 bits hold; custom bit fields count as 24.
  if (stored == plat::pf15bit) {
    bitmap.SetPixelFormat(plat::pf16bit);
    bitmap.SetPixelFormat(plat::pf32bit);
    stored = plat::pf16bit;
  }
  TakeBitmap(bitmap, stored);
  TWorkImage::LoadFromFile(path);
  FileStamp.Fingerprint = print;
}

void TWorkBitmap::SaveToFile(const std::string& path) {
  const auto overwrite = ConfirmOverwrite(FileStamp, FileName, path);
  // The rows are converted as they are written.
  std::unique_ptr<TWorkBitmap> merged;
  const TWorkImage& from = AsSaved(*this, merged);
  plat::TSafeFileWriter writer(path);
  plat::WriteBmp(writer.Stream(), *from.Image, BitsToPixelFormat(GetBitsPerPixel()),
                 plat::CreatePaletteFromRecord(from.GetPalette(), MaxPaletteEntries), Alpha);
  writer.Commit();
  TWorkImage::SaveToFile(path);
}
