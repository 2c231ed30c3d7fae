#include "platform/graphics/PixelRules.h"

#include <algorithm>
#include <cstring>

namespace plat::pixels {

const HPALETTE& EffectivePalette(TPixelFormat f, const HPALETTE& attached) {
  if (attached && attached->Count() > 0) return attached;
  return DefaultPaletteForBits(StorageBits(f));
}

TDecoder::TDecoder(TPixelFormat f, const HPALETTE& palette) : Bits(StorageBits(f)) {
  switch (f) {
    case pf1bit: case pf4bit: case pf8bit: {
      Kind = kIndexed;
      const HPALETTE& p = EffectivePalette(f, palette);
      // Indices beyond the palette read as black (the table starts zeroed).
      int n = std::min(p->Count(), 256);
      for (int i = 0; i < n; ++i) {
        const TPaletteEntry& e = (*p)[i];
        Table[size_t(i)] = RGB(e.peRed, e.peGreen, e.peBlue);
      }
      break;
    }
    case pf15bit: Kind = k15; break;
    case pf16bit: Kind = k16; break;
    default: Kind = kDirect;
  }
}

void TDecoder::ReadRow(const uint8_t* row, int x, int n, TColor* out) const {
  switch (Bits) {
    case 8:
      for (int i = 0; i < n; ++i) out[i] = Table[row[x + i]];
      return;
    case 24:
      for (int i = 0; i < n; ++i) {
        const uint8_t* p = row + 3 * size_t(x + i);
        out[i] = RGB(p[2], p[1], p[0]);
      }
      return;
    case 32: {
      const uint8_t* p = row + 4 * size_t(x);
      for (int i = 0; i < n; ++i, p += 4) out[i] = RGB(p[2], p[1], p[0]);
      return;
    }
    default:
      for (int i = 0; i < n; ++i) out[i] = Decode(GetRaw(row, x + i, Bits));
  }
}

namespace {
constexpr size_t kCacheSize = 4096;
inline size_t CacheSlot(TColor c) { return ((c * 2654435761u) >> 20) & (kCacheSize - 1); }
}  // namespace

TEncoder::TEncoder(TPixelFormat f, const HPALETTE& palette) : Bits(StorageBits(f)) {
  switch (f) {
    case pf1bit: case pf4bit: case pf8bit: {
      Kind = kIndexed;
      const HPALETTE& p = EffectivePalette(f, palette);
      int n = std::min(p->Count(), 1 << Bits);
      Entries.assign(p->Entries.begin(), p->Entries.begin() + n);
      CacheKey.assign(kCacheSize, 0xFFFFFFFFu);
      CacheValue.assign(kCacheSize, 0);
      break;
    }
    case pf15bit: Kind = k15; break;
    case pf16bit: Kind = k16; break;
    default: Kind = kDirect;
  }
}

uint32_t TEncoder::Nearest(TColor c) {
  size_t slot = CacheSlot(c);
  if (CacheKey[slot] == c) return CacheValue[slot];
  auto v = uint32_t(NearestPaletteIndex(Entries.data(), int(Entries.size()), GetRValue(c), GetGValue(c),
                                        GetBValue(c)));
  CacheKey[slot] = c;
  CacheValue[slot] = v;
  return v;
}

void TEncoder::WriteRow(uint8_t* row, int x, int n, const TColor* in) {
  switch (Bits) {
    case 24:
      for (int i = 0; i < n; ++i) {
        uint8_t* p = row + 3 * size_t(x + i);
        TColor c = in[i];
        p[0] = GetBValue(c); p[1] = GetGValue(c); p[2] = GetRValue(c);
      }
      return;
    case 32: {
      uint8_t* p = row + 4 * size_t(x);
      for (int i = 0; i < n; ++i, p += 4) {
        TColor c = in[i];
        p[0] = GetBValue(c); p[1] = GetGValue(c); p[2] = GetRValue(c); p[3] = 0;
      }
      return;
    }
    default:
      for (int i = 0; i < n; ++i) PutRaw(row, x + i, Bits, Encode(in[i]));
  }
}

}  // namespace plat::pixels

namespace plat::pixels {

void FillRaw(uint8_t* row, int x0, int x1, int bits, uint32_t v) {
  if (x0 >= x1) return;
  switch (bits) {
    case 8: std::memset(row + x0, int(v), size_t(x1 - x0)); return;
    case 32: {
      uint8_t* p = row + 4 * size_t(x0);
      for (int x = x0; x < x1; ++x, p += 4) std::memcpy(p, &v, 4);
      return;
    }
    default:
      for (int x = x0; x < x1; ++x) PutRaw(row, x, bits, v);
  }
}

}  // namespace plat::pixels
