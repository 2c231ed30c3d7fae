#include "platform/graphics/PixelRules.h"

#include <algorithm>
#include <cstring>

namespace plat::pixels {

HPALETTE EffectivePalette(TPixelFormat f, const HPALETTE& attached) {
  if (attached && attached->Count() > 0) return attached;
  return DefaultPaletteForBits(StorageBits(f));
}

TDecoder::TDecoder(TPixelFormat f, const HPALETTE& palette) : Bits(StorageBits(f)) {
  switch (f) {
    case pf1bit: case pf4bit: case pf8bit: {
      Kind = kIndexed;
      HPALETTE p = EffectivePalette(f, palette);
      // Indices beyond the palette read as black.
      Table.fill(clBlack);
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
      HPALETTE p = EffectivePalette(f, palette);
      int n = std::min(p->Count(), 1 << Bits);
      for (int i = 0; i < n; ++i) {
        const TPaletteEntry& e = (*p)[i];
        Sorted.push_back(TSorted{e.peGreen, e.peRed, e.peBlue, i});
      }
      std::sort(Sorted.begin(), Sorted.end(),
                [](const TSorted& a, const TSorted& b) { return a.G != b.G ? a.G < b.G : a.Index < b.Index; });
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
  uint32_t v = Search(c);
  CacheKey[slot] = c;
  CacheValue[slot] = v;
  return v;
}

// Same result as NearestPaletteIndex: the smallest distance, the lowest index on a tie.
uint32_t TEncoder::Search(TColor c) const {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  int n = int(Sorted.size());
  int hi = int(std::lower_bound(Sorted.begin(), Sorted.end(), g, [](const TSorted& e, int v) { return e.G < v; }) -
               Sorted.begin());
  int lo = hi - 1;
  int best = 0, bestDist = 0x7FFFFFFF;
  auto consider = [&](const TSorted& e) {
    int dr = e.R - r, dg = e.G - g, db = e.B - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDist || (d == bestDist && e.Index < best)) {
      bestDist = d;
      best = e.Index;
    }
  };
  while (hi < n || lo >= 0) {
    if (hi < n) {
      int dg = Sorted[size_t(hi)].G - g;
      if (dg * dg <= bestDist) consider(Sorted[size_t(hi++)]);
      else hi = n;
    }
    if (lo >= 0) {
      int dg = g - Sorted[size_t(lo)].G;
      if (dg * dg <= bestDist) consider(Sorted[size_t(lo--)]);
      else lo = -1;
    }
  }
  return uint32_t(best);
}

uint32_t EncodeOne(TPixelFormat f, const HPALETTE& palette, TColor c) {
  c &= 0xFFFFFF;
  if (!IsIndexed(f)) return TEncoder(f, palette).Encode(c);
  HPALETTE p = EffectivePalette(f, palette);
  int n = std::min(p->Count(), 1 << StorageBits(f));
  return uint32_t(NearestPaletteIndex(p->Entries.data(), n, GetRValue(c), GetGValue(c), GetBValue(c)));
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
