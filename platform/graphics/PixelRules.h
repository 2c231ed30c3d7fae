#pragma once
// Row-level reading and writing of colours by the rules of each pixel format,
// shared by the bitmap, its conversions and the raster operations.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

namespace plat::pixels {

// Raw stored value of pixel x in a row of the given storage bits.
inline uint32_t GetRaw(const uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: return uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
    case 24: return uint32_t(row[3 * x]) | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
    default: {
      const uint8_t* p = row + 4 * size_t(x);
      return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
  }
}

inline void PutRaw(uint8_t* row, int x, int bits, uint32_t v) {
  switch (bits) {
    case 1: {
      uint8_t m = uint8_t(0x80u >> (x & 7));
      if (v & 1) row[x >> 3] |= m; else row[x >> 3] &= uint8_t(~m);
      break;
    }
    case 4:
      if (x & 1) row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
      else row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
      break;
    case 8: row[x] = uint8_t(v); break;
    case 16: row[2 * x] = uint8_t(v); row[2 * x + 1] = uint8_t(v >> 8); break;
    case 24: row[3 * x] = uint8_t(v); row[3 * x + 1] = uint8_t(v >> 8); row[3 * x + 2] = uint8_t(v >> 16); break;
    default: {
      uint8_t* p = row + 4 * size_t(x);
      p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
    }
  }
}

// Colour values (24 bits) from stored values of one bitmap.
class TDecoder {
public:
  TDecoder(TPixelFormat f, const HPALETTE& palette);
  explicit TDecoder(const TBitmap& b) : TDecoder(b.PixelFormat(), b.Palette()) {}
  TColor Decode(uint32_t v) const {
    switch (Kind) {
      case kIndexed: return Table[v & 0xFF];
      case k15: {
        uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, bl = v & 31;
        return RGB(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 3) | (g >> 2)), uint8_t((bl << 3) | (bl >> 2)));
      }
      case k16: {
        uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, bl = v & 31;
        return RGB(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((bl << 3) | (bl >> 2)));
      }
      default: return SwapRB(v & 0xFFFFFF);
    }
  }
  void ReadRow(const uint8_t* row, int x, int n, TColor* out) const;

private:
  enum { kIndexed, k15, k16, kDirect } Kind;
  int Bits;
  std::array<TColor, 256> Table;  // indexed formats only
};

// The stored value of one colour (a single pixel write).
uint32_t EncodeOne(TPixelFormat f, const HPALETTE& palette, TColor c);

// Stored values from colour values for many pixels of one bitmap (nearest
// palette index for indexed formats, cached per colour).
class TEncoder {
public:
  TEncoder(TPixelFormat f, const HPALETTE& palette);
  explicit TEncoder(const TBitmap& b) : TEncoder(b.PixelFormat(), b.Palette()) {}
  uint32_t Encode(TColor c) {
    c &= 0xFFFFFF;
    switch (Kind) {
      case kIndexed: return Nearest(c);
      case k15: return ((GetRValue(c) >> 3u) << 10) | ((GetGValue(c) >> 3u) << 5) | (GetBValue(c) >> 3u);
      case k16: return ((GetRValue(c) >> 3u) << 11) | ((GetGValue(c) >> 2u) << 5) | (GetBValue(c) >> 3u);
      default: return SwapRB(c);
    }
  }
  void WriteRow(uint8_t* row, int x, int n, const TColor* in);

private:
  uint32_t Nearest(TColor c);
  const uint16_t* Candidates(TColor c);  // count, then the indices
  enum { kIndexed, k15, k16, kDirect } Kind;
  int Bits;
  std::vector<TPaletteEntry> Entries;
  // Large palettes: per cell of 8 x 8 x 8 colours, the entries that can be
  // nearest to some colour of the cell (built on first use), and a
  // direct-mapped cache of colour -> index (key 0xFFFFFFFF: free slot).
  std::vector<int32_t> CellOffset;  // into Pool; -1 until built
  std::vector<uint16_t> Pool;
  std::vector<uint32_t> CacheKey, CacheValue;
};

// The palette an indexed format reads and writes by: the attached one, or the
// default of the depth when none or an empty one is attached.
HPALETTE EffectivePalette(TPixelFormat f, const HPALETTE& attached);

// 24-bit pixels B,G,R to 32-bit B,G,R,0: the common load, without colours.
void WidenRow24(uint8_t* dst, const uint8_t* src, int64_t n);

// Sets pixels [x0, x1) of a row to the stored value v.
void FillRaw(uint8_t* row, int x0, int x1, int bits, uint32_t v);

// What a transfer does besides the raster operation.
struct TTransferOptions {
  TRasterOp Rop = SRCCOPY;
  bool Keyed = false;          // source pixels of colour Key leave the destination alone
  bool Replace = false;        // source pixels of colour Key count as Replacement
  TColor Key = 0, Replacement = 0;
  const TBitmap* Mask = nullptr;  // bit 1 keeps the destination
  TPoint MaskOrigin;
};

// The one block-transfer engine: clipping, nearest-neighbour stretch, colour
// rules of both formats. Fires no event.
void Transfer(TBitmap& dest, const TRect& destRect, const TBitmap& src, const TRect& srcRect,
              const TTransferOptions& options);

}  // namespace plat::pixels
