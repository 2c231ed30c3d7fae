/*
 * Builds an uncompressed bottom-up DIB in memory: a 40-byte info header, for 8 bits a 256-entry
 * colour table, and Stride × height pixel bytes, then copies it into a fresh bitmap that takes
 * over the target's contents. The reader only forces the target's pixel format in its constructor
 * and hands out the bitmap's own scan lines. A writer is used by requesting rows through
 * RowPointer, which builds the buffers on first use, and then calling Close or letting the
 * destructor store the picture.
 */
#include "gif/GIFDIB.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "gif/GIFException.h"
#include "platform/system/Exceptions.h"

namespace {

constexpr int kInfoHeaderSize = 40;
constexpr int kTableEntries = 256;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Only pf8bit counts as 8 bits; every other format is sized as 24-bit.
int BitsOf(plat::TPixelFormat f) { return f == plat::pf8bit ? 8 : 24; }

}  // namespace

void PaletteEntriesToDIBColors(uint8_t* entries, int count) {
  for (int i = 0; i < count; ++i, entries += 4) {
    // Red and blue change places, and the flags byte becomes the reserved zero.
    std::swap(entries[0], entries[2]);
    entries[3] = 0;
  }
}

TDIBReader::TDIBReader(plat::TBitmap& bitmap, plat::TPixelFormat pixelFormat)
    : TDIB(bitmap, pixelFormat) {
  bitmap.SetPixelFormat(pixelFormat);
}

uint8_t* TDIBReader::RowPointer(int row) { return FBitmap->ScanLine(row); }

TDIBWriter::TDIBWriter(plat::TBitmap& bitmap, plat::TPixelFormat pixelFormat, int width,
                       int height, const plat::HPALETTE& palette)
    : TDIB(bitmap, pixelFormat) {
  if (pixelFormat != plat::pf8bit && pixelFormat != plat::pf24bit)
    throw GIFException("Unsupported PixelFormat");
  if (width <= 0 || height <= 0) throw GIFException("Invalid image dimensions");
  FPalette = palette;
  FWidth = width;
  FHeight = height;
}

TDIBWriter::~TDIBWriter() {
  // A failure while storing is swallowed here; Close reports it.
  try {
    Close();
  } catch (...) {
  }
}

int TDIBWriter::Stride() const { return plat::BytesPerRow(FWidth, BitsOf(FPixelFormat)); }

void TDIBWriter::Close() {
  // Whether storing succeeds or throws, the buffers are freed afterwards.
  if (!FPixels) return;
  try {
    StoreToBitmap();
  } catch (...) {
    ReleaseDIB();
    throw;
  }
  ReleaseDIB();
}

void TDIBWriter::EnsureDIB() {
  if (!FPixels) BuildDIB();
}

void TDIBWriter::BuildDIB() {
  ReleaseDIB();
  try {
    const bool indexed = FPixelFormat == plat::pf8bit;
    FHeaderSize = indexed ? kInfoHeaderSize + 4 * kTableEntries : kInfoHeaderSize;
    FHeader.reset(new uint8_t[size_t(FHeaderSize)]());
    uint8_t* h = FHeader.get();
    Put32(h + 0, kInfoHeaderSize);
    Put32(h + 4, uint32_t(FWidth));
    // A positive height marks the rows as bottom-up, which RowPointer and StoreToBitmap both
    // follow.
    Put32(h + 8, uint32_t(FHeight));
    Put16(h + 12, 1);
    Put16(h + 14, uint16_t(BitsOf(FPixelFormat)));
    // compression, image size and both resolutions stay 0
    if (indexed) {
      // With no palette, or an empty one, the table stays zero, so every entry is black.
      int n = 0;
      if (FPalette && plat::PaletteEntryCount(FPalette) > 0) {
        std::vector<plat::TPaletteEntry> entries(kTableEntries);
        n = plat::GetPaletteEntries(FPalette, 0, kTableEntries, entries.data());
        uint8_t* table = h + kInfoHeaderSize;
        for (int i = 0; i < n; ++i) {
          table[4 * i + 0] = entries[size_t(i)].peRed;
          table[4 * i + 1] = entries[size_t(i)].peGreen;
          table[4 * i + 2] = entries[size_t(i)].peBlue;
          table[4 * i + 3] = entries[size_t(i)].peFlags;
        }
        PaletteEntriesToDIBColors(table, n);
      }
      // In the info header layout these are the used and important colour counts: 256 entries and
      // n real ones.
      Put32(h + 32, kTableEntries);
      Put32(h + 36, uint32_t(n));
    }
    // Computed in 64 bits so a large frame cannot overflow; above the int32 range it is reported
    // as out of memory.
    const int64_t size = int64_t(Stride()) * FHeight;
    uint8_t* pixels = nullptr;
    if (size <= std::numeric_limits<int32_t>::max())
      pixels = new (std::nothrow) uint8_t[size_t(size)];  // not cleared: callers write every pixel
    if (!pixels) throw plat::EOutOfMemory("Failed to allocate memory for GIF DIB");
    FPixels.reset(pixels);
    FPixelsSize = int32_t(size);
  } catch (...) {
    ReleaseDIB();
    throw;
  }
}

uint8_t* TDIBWriter::RowPointer(int row) {
  EnsureDIB();
  if (!FPixels) throw GIFException("Image has no DIB");
  if (row < 0 || row >= FHeight) throw plat::EInvalidGraphicOperation("Scan line index out of range");
  // Rows are flipped: with height 10, row 0 is the last row of the buffer.
  return FPixels.get() + size_t(Stride()) * size_t(FHeight - 1 - row);
}

void TDIBWriter::StoreToBitmap() {
  if (!FPixels) return;
  const uint8_t* h = FHeader.get();
  const int width = int(Get32(h + 4));
  const int height = int(Get32(h + 8));
  plat::TBitmap picture(width, height, FPixelFormat);
  if (FPixelFormat == plat::pf8bit) {
    // All 256 table entries become the palette, as a BMP load would make it.
    std::vector<plat::TPaletteEntry> entries(kTableEntries);
    const uint8_t* table = h + kInfoHeaderSize;
    for (int i = 0; i < kTableEntries; ++i) {
      entries[size_t(i)].peBlue = table[4 * i + 0];
      entries[size_t(i)].peGreen = table[4 * i + 1];
      entries[size_t(i)].peRed = table[4 * i + 2];
    }
    picture.SetPalette(plat::CreatePalette(entries));
  }
  const size_t stride = size_t(Stride());
  // Copies no more than the shorter of the two row widths, in case the bitmap pads its rows
  // differently.
  const size_t bytes = std::min(stride, size_t(picture.Stride()));
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.ScanLine(y), FPixels.get() + stride * size_t(height - 1 - y), bytes);
  // The target takes the finished picture in one step and then signals the change.
  FBitmap->SwapContents(picture);
  FBitmap->Changed();
}

void TDIBWriter::ReleaseDIB() {
  FHeader.reset();
  FPixels.reset();
  FHeaderSize = 0;
  FPixelsSize = 0;
}
