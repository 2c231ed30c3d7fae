// The BMP writers: a picture in a pixel format of its own, and a picture
// written into the bytes of the file it was read from.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/Palette.h"
#include "platform/graphics/PixelRules.h"

namespace plat {

using namespace bmp;

namespace {

int FileBits(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;  // pf32bit, pfDevice, pfCustom
  }
}

// Fills a block with rows of source as a bitmap of `format` and `palette`
// holds them after BitBlt SRCCOPY. Row i of the block is source row
// first - i: the file runs bottom-up.
class TRowFiller {
public:
  TRowFiller(const TBitmap& source, TPixelFormat format, const HPALETTE& palette)
      : Source(source), Format(format), Palette(palette) {
    const TPixelFormat from = source.PixelFormat();
    if (from == format && source.Palette() == palette) Kind = kRaw;
    else if (from == pf32bit && (format == pf24bit || format == pf32bit)) Kind = kDirect;
    else Kind = kConvert;
  }

  void Fill(uint8_t* block, int64_t stride, int first, int rows) {
    const int w = Source.Width();
    if (Kind == kConvert) {
      // A band in the target format, converted by the blit's own rules.
      if (!Band || Band->Height() < rows) {
        Band = std::make_unique<TBitmap>(w, rows, Format);
        Band->SetPalette(Palette);
      }
      pixels::Transfer(*Band, Rect(0, 0, w, rows), Source, Rect(0, first - rows + 1, w, first + 1),
                       pixels::TTransferOptions());
    }
    for (int i = 0; i < rows; ++i) {
      uint8_t* dst = block + i * stride;
      if (Kind == kRaw) {
        std::memcpy(dst, Source.ScanLine(first - i), size_t(stride));
      } else if (Kind == kConvert) {
        std::memcpy(dst, Band->ScanLine(rows - 1 - i), size_t(stride));
      } else if (Format == pf32bit) {
        std::memcpy(dst, Source.ScanLine(first - i), size_t(stride));
      } else {
        // 32-bit B, G, R, x to 24-bit B, G, R: the colour the blit keeps.
        const uint8_t* src = Source.ScanLine(first - i);
        for (int x = 0; x < w; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
        std::memset(dst + 3 * int64_t(w), 0, size_t(stride - 3 * int64_t(w)));
      }
    }
  }

private:
  const TBitmap& Source;
  TPixelFormat Format;
  HPALETTE Palette;
  enum { kRaw, kDirect, kConvert } Kind;
  std::unique_ptr<TBitmap> Band;
};

}  // namespace

void WriteBmp(TStream& stream, const TBitmap& source) {
  WriteBmp(stream, source, source.PixelFormat(), source.Palette());
}

void WriteBmp(TStream& stream, const TBitmap& source, TPixelFormat format, const HPALETTE& palette,
              TBmpAlpha alpha, uint8_t fourthByte) {
  const int bits = FileBits(format);
  if (bits != 32) alpha = TBmpAlpha::None;
  const bool v5 = alpha == TBmpAlpha::Mask;
  const int64_t headerSize = v5 ? 124 : 40;
  const int64_t w = source.Width(), h = source.Height();
  const int64_t stride = RowBytes(w, bits);

  std::vector<TPaletteEntry> table;
  if (bits <= 8) {
    HPALETTE pal = palette;
    if (PaletteEntryCount(pal) == 0) pal = DefaultPaletteForBits(bits);
    table.resize(size_t(std::min(PaletteEntryCount(pal), 1 << bits)));
    GetPaletteEntries(pal, 0, int(table.size()), table.data());
  }
  const int64_t maskBytes = format == pf16bit ? 12 : 0;
  const int64_t offBits = 14 + headerSize + maskBytes + int64_t(table.size()) * 4;
  const int64_t imageSize = stride * h;

  std::vector<uint8_t> head(size_t(offBits), 0);
  uint8_t* p = head.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, uint32_t(offBits + imageSize));
  Put32(p + 10, uint32_t(offBits));
  p += 14;
  Put32(p, uint32_t(headerSize));
  Put32(p + 4, uint32_t(w));
  Put32(p + 8, uint32_t(h));
  Put16(p + 12, 1);
  Put16(p + 14, uint32_t(bits));
  Put32(p + 16, format == pf16bit || v5 ? BI_BITFIELDS : BI_RGB);
  Put32(p + 20, uint32_t(imageSize));
  Put32(p + 32, uint32_t(table.size()));
  if (v5) {
    Put32(p + 40, 0x00FF0000);
    Put32(p + 44, 0x0000FF00);
    Put32(p + 48, 0x000000FF);
    Put32(p + 52, 0xFF000000);
    Put32(p + 56, 0x73524742);  // 'sRGB'
    Put32(p + 108, 4);          // rendering intent: pictures
  }
  p += headerSize;
  if (format == pf16bit) {
    Put32(p, 0xF800);
    Put32(p + 4, 0x07E0);
    Put32(p + 8, 0x001F);
    p += 12;
  }
  for (const TPaletteEntry& e : table) {
    p[0] = e.peBlue;
    p[1] = e.peGreen;
    p[2] = e.peRed;
    p += 4;
  }
  stream.WriteBuffer(head.data(), int64_t(head.size()));

  if (stride == 0 || h == 0) return;
  // Bottom-up rows, written in blocks.
  TRowFiller filler(source, format, palette);
  const int64_t rowsPerBlock = std::max<int64_t>(1, (int64_t(1) << 20) / stride);
  std::vector<uint8_t> block(size_t(std::min(rowsPerBlock, h) * stride));
  for (int64_t r0 = 0; r0 < h; r0 += rowsPerBlock) {
    const int64_t rows = std::min(rowsPerBlock, h - r0);
    filler.Fill(block.data(), stride, int(h - 1 - r0), int(rows));
    for (int64_t i = 0; i < rows; ++i) {
      uint8_t* dst = block.data() + i * stride;
      if (bits == 32) {
        for (int64_t x = 0; x < w; ++x)
          dst[4 * x + 3] = alpha == TBmpAlpha::None ? fourthByte : uint8_t(255 - dst[4 * x + 3]);
      } else if (format == pf15bit) {
        for (int64_t x = 0; x < w; ++x) dst[2 * x + 1] &= 0x7F;
      }
    }
    stream.WriteBuffer(block.data(), rows * stride);
  }
}

namespace {

// A channel of 8 bits into its bit field, scaled as the reader scales back.
uint32_t ToField(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint64_t max = (uint64_t(1) << std::bit_width(mask >> shift)) - 1;
  return (uint32_t((uint64_t(value) * max + 127) / 255) << shift) & mask;
}

// The format of rows without bit fields: 16 bits are 5-5-5.
TPixelFormat PlainFormat(int bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf15bit;
    case 24: return pf24bit;
    default: return pf32bit;
  }
}

// Stores a changed pixel (B, G, R, top byte) as the layout stores pixels.
class TPixelStorer {
public:
  explicit TPixelStorer(const TBmpLayout& l) : L(l), Encoder(PlainFormat(l.Bits), l.Palette) {}
  uint32_t Store(uint32_t pixel) {
    const uint32_t top = pixel >> 24;
    if (L.BitFields)
      return ToField((pixel >> 16) & 0xFF, L.Masks[0]) | ToField((pixel >> 8) & 0xFF, L.Masks[1]) |
             ToField(pixel & 0xFF, L.Masks[2]) | ToField(255 - top, L.Masks[3]);
    if (L.Bits != 32) return Encoder.Encode(SwapRB(pixel & 0xFFFFFF));
    return (pixel & 0xFFFFFF) | (L.Alpha == TBmpAlpha::None ? L.FourthByte : 255 - top) << 24;
  }

private:
  const TBmpLayout& L;
  pixels::TEncoder Encoder;
};

}  // namespace

void WriteBmpInPlace(TStream& stream, const TBitmap& picture, const TBitmap& asRead,
                     std::span<const uint8_t> file, const TBmpLayout& layout) {
  // Pixels still shared: nothing changed.
  if (picture.Bits() == asRead.Bits()) return stream.WriteBuffer(file.data(), int64_t(file.size()));
  const int64_t stride = RowBytes(layout.Width, layout.Bits), h = layout.Height;
  const size_t rowBytes = size_t(layout.Width) * 4;
  TPixelStorer storer(layout);
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  // Runs of rows no edit reached go straight from the file.
  size_t kept = 0;
  for (int64_t r = 0; r < h && stride > 0; ++r) {
    const int y = int(layout.TopDown ? r : h - 1 - r);
    const uint32_t* now = picture.Row32(y);
    const uint32_t* was = asRead.Row32(y);
    if (std::memcmp(now, was, rowBytes) == 0) continue;
    const size_t at = size_t(layout.PixelOffset + r * stride);
    stream.WriteBuffer(file.data() + kept, int64_t(at - kept));
    std::memcpy(row.data(), file.data() + at, size_t(stride));
    for (int x = 0; x < int(layout.Width); ++x)
      if (now[x] != was[x]) pixels::PutRaw(row.data(), x, layout.Bits, storer.Store(now[x]));
    stream.WriteBuffer(row.data(), stride);
    kept = at + size_t(stride);
  }
  stream.WriteBuffer(file.data() + kept, int64_t(file.size() - kept));
}

}  // namespace plat
