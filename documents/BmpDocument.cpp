// The BMP document.
#include <memory>
#include <vector>

#include "documents/DocumentFiles.h"
#include "platform/graphics/BmpCodec.h"

// The file as read: its bytes and how they hold the pixels, and the picture
// they gave, sharing the image's pixels until an edit gives it its own.
struct TWorkBitmap::TReadFile {
  std::vector<uint8_t> Data;
  plat::TBmpLayout Layout;
  plat::TBitmap Picture;
  uint8_t Depth = 0;
  TWorkPalette Palette;
};

TWorkBitmap::TWorkBitmap() = default;
TWorkBitmap::~TWorkBitmap() = default;

std::string TWorkBitmap::GetColorModes() const { return ColorModesText({1, 4, 8, 16, 24, 32}); }

void TWorkBitmap::LoadFromFile(const std::string& path) {
  auto read = std::make_shared<TReadFile>();
  plat::TBitmap bitmap;
  plat::TPixelFormat stored;
  uint64_t print;
  {
    plat::TFileStream in(path, plat::fmOpenRead);
    // Straight into the document's 32-bit form: the file's bytes are all
    // that is kept beside it, read once the file has proved a picture.
    stored = plat::ReadBmp(in, bitmap, plat::TBmpPixels::Widened, nullptr, &read->Layout);
    read->Data.resize(size_t(in.Size()));
    in.SetPosition(0);
    in.ReadBuffer(read->Data.data(), int64_t(read->Data.size()));
    print = plat::FingerprintOf(read->Data.data(), read->Data.size());
  }
  // 15 bits become 16, with the colours 16 bits hold; custom bit fields count
  // as 24, or as 32 with their alpha.
  if (stored == plat::pf15bit) {
    bitmap.SetPixelFormat(plat::pf16bit);
    bitmap.SetPixelFormat(plat::pf32bit);
    stored = plat::pf16bit;
  }
  if (stored == plat::pfCustom && read->Layout.Alpha != plat::TBmpAlpha::None) stored = plat::pf32bit;
  TakeBitmap(bitmap, stored);
  read->Picture.Assign(*Image);
  read->Depth = GetBitsPerPixel();
  read->Palette = *GetPalette();
  Read = std::move(read);
  TWorkImage::LoadFromFile(path);
  FileStamp.Fingerprint = print;
}

void TWorkBitmap::SaveToFile(const std::string& path) {
  WriteDocumentFile(FileStamp, FileName, path, [&](plat::TStream& out) {
    std::unique_ptr<TWorkBitmap> merged;
    const TWorkImage& from = AsSaved(*this, merged);
    const plat::TBitmap& image = *from.Image;
    const bool layoutKept = Read && image.Width() == Read->Picture.Width() &&
                            image.Height() == Read->Picture.Height() && GetBitsPerPixel() == Read->Depth &&
                            SamePalette(*from.GetPalette(), Read->Palette);
    if (layoutKept && Read->Layout.InPlace) {
      plat::WriteBmpInPlace(out, image, Read->Picture, Read->Data, Read->Layout);
    } else if (layoutKept && SamePixels(&image, &Read->Picture)) {
      // Compressed rows.
      out.WriteBuffer(Read->Data.data(), int64_t(Read->Data.size()));
    } else {
      // The rows are converted as they are written.
      const plat::TBmpAlpha alpha = Read ? Read->Layout.Alpha : plat::TBmpAlpha::None;
      plat::WriteBmp(out, image, BitsToPixelFormat(GetBitsPerPixel()),
                     plat::CreatePaletteFromRecord(from.GetPalette(), MaxPaletteEntries), alpha,
                     Read ? Read->Layout.FourthByte : 0);
    }
  });
  TWorkImage::SaveToFile(path);
}
