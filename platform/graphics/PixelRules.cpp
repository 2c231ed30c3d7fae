/*
 * Decoders turn stored pixel values into 24-bit colours and encoders do the reverse. Each is set
 * up once per format and palette, so a row loop only switches on the depth. Indexed formats decode
 * through a 256-slot table built from the effective palette. They encode to the nearest palette
 * entry: a palette of up to sixteen entries is searched whole, and a larger one is searched
 * through a list of candidates per colour cell and a direct-mapped cache. Alongside these sit a
 * widening of 24-bit rows to 32 bits and a fill of raw values.
 */
#include "platform/graphics/PixelRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace plat::pixels {

// The attached palette counts only when it is present and has at least one entry; otherwise the
// default for the storage depth is used.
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
      // The table has 256 slots, so a longer palette is cut there, and its later entries are never
      // read.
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

// The 24- and 32-bit cases read bytes B, G, R straight into a colour, and the fourth 32-bit byte
// is ignored. The 8-bit case indexes the table directly; every other depth goes through GetRaw and
// Decode.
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
// Multiplies the colour and keeps twelve bits from bit 20 of the product, giving a slot in
// 0..4095.
inline size_t CacheSlot(TColor c) { return ((c * 2654435761u) >> 20) & (kCacheSize - 1); }
}  // namespace

TEncoder::TEncoder(TPixelFormat f, const HPALETTE& palette) : Bits(StorageBits(f)) {
  switch (f) {
    case pf1bit: case pf4bit: case pf8bit: {
      Kind = kIndexed;
      HPALETTE p = EffectivePalette(f, palette);
      // Keeps no more entries than the depth can index: a 4-bit format with a 20-entry palette
      // keeps 16.
      int n = std::min(p->Count(), 1 << Bits);
      Entries.assign(p->Entries.begin(), p->Entries.begin() + n);
      break;
    }
    case pf15bit: Kind = k15; break;
    case pf16bit: Kind = k16; break;
    default: Kind = kDirect;
  }
}

namespace {
constexpr int kSmallPalette = 16;
inline int Sq(int v) { return v * v; }
}  // namespace

// The cell's candidates: every entry whose nearest possible distance to the
// cell is within the smallest farthest distance of any entry. Kept in index
// order, so a plain scan over them gives the same winner as a scan over all.
const uint16_t* TEncoder::Candidates(TColor c) {
  // Each channel is rounded down to a multiple of 8 and its top five bits are packed into 15 bits.
  // For example, (200, 100, 50) gives 25600 | 384 | 6, which is cell 25990 of 32768.
  int r0 = GetRValue(c) & ~7, g0 = GetGValue(c) & ~7, b0 = GetBValue(c) & ~7;
  size_t cell = size_t((r0 << 7) | (g0 << 2) | (b0 >> 3));
  if (CellOffset.empty()) CellOffset.assign(32768, -1);
  if (CellOffset[cell] < 0) {
    // nearDist is the distance from v to the closest value of lo..lo+7, and farDist is the
    // distance to the farthest.
    auto nearDist = [](int v, int lo) { return v < lo ? lo - v : v > lo + 7 ? v - lo - 7 : 0; };
    auto farDist = [](int v, int lo) { return std::max(std::abs(v - lo), std::abs(v - lo - 7)); };
    int bound = 0x7FFFFFFF;
    for (const TPaletteEntry& e : Entries)
      bound = std::min(bound, Sq(farDist(e.peRed, r0)) + Sq(farDist(e.peGreen, g0)) + Sq(farDist(e.peBlue, b0)));
    // The list is stored in Pool as its count followed by the indices. The returned pointer points
    // into Pool, so it is only good until another cell is built.
    size_t start = Pool.size();
    Pool.push_back(0);
    for (size_t i = 0; i < Entries.size(); ++i) {
      const TPaletteEntry& e = Entries[i];
      // An entry whose closest possible distance exceeds the bound always loses to the entry that
      // set it; using <= keeps ties.
      if (Sq(nearDist(e.peRed, r0)) + Sq(nearDist(e.peGreen, g0)) + Sq(nearDist(e.peBlue, b0)) <= bound) {
        Pool.push_back(uint16_t(i));
        ++Pool[start];
      }
    }
    CellOffset[cell] = int32_t(start);
  }
  return Pool.data() + CellOffset[cell];
}

uint32_t TEncoder::Nearest(TColor c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  // Small palettes skip the cell lists and the cache and scan every entry.
  if (Entries.size() <= kSmallPalette)
    return uint32_t(NearestPaletteIndex(Entries.data(), int(Entries.size()), uint8_t(r), uint8_t(g), uint8_t(b)));
  if (CacheKey.empty()) {
    // A free slot's key cannot match, because Encode masks the colour to 24 bits before calling
    // here.
    CacheKey.assign(kCacheSize, 0xFFFFFFFFu);
    CacheValue.assign(kCacheSize, 0);
  }
  size_t slot = CacheSlot(c);
  // Direct-mapped: a hit needs the exact colour, and a miss overwrites whatever the slot held.
  if (CacheKey[slot] == c) return CacheValue[slot];
  uint32_t best = 0;
  int bestDist = 0x7FFFFFFF;
  const uint16_t* list = Candidates(c);
  for (int k = 1; k <= list[0]; ++k) {
    uint16_t i = list[k];
    const TPaletteEntry& e = Entries[i];
    int d = Sq(e.peRed - r) + Sq(e.peGreen - g) + Sq(e.peBlue - b);
    // Strict < keeps the lowest index among equally near entries.
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  CacheKey[slot] = c;
  CacheValue[slot] = best;
  return best;
}

uint32_t EncodeOne(TPixelFormat f, const HPALETTE& palette, TColor c) {
  c &= 0xFFFFFF;
  // Direct formats need no palette; indexed ones skip the encoder's cell lists and cache for one
  // pixel.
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
      // Blue, green, red, 0 as one word: the bytes of SwapRB of the colour.
      uint8_t* p = row + 4 * size_t(x);
      for (int i = 0; i < n; ++i, p += 4) {
        const uint32_t v = SwapRB(in[i]);
        std::memcpy(p, &v, 4);
      }
      return;
    }
    default:
      for (int i = 0; i < n; ++i) PutRaw(row, x + i, Bits, Encode(in[i]));
  }
}

}  // namespace plat::pixels

namespace plat::pixels {

namespace {

// Four pixels from three words, then the few left one at a time.
void WidenRow24Words(uint8_t* dst, const uint8_t* src, int64_t n, int64_t x) {
  for (; x + 4 <= n; x += 4) {
    uint32_t a, b, c;
    std::memcpy(&a, src + 3 * x, 4);
    std::memcpy(&b, src + 3 * x + 4, 4);
    std::memcpy(&c, src + 3 * x + 8, 4);
    // Treats the twelve bytes as words a, b, c. Pixel 0 is the low three bytes of a; pixel 1 is
    // the top byte of a with the low two of b; pixel 2 is the top two of b with the low byte of c;
    // pixel 3 is the top three of c. Each result has a zero top byte.
    const uint32_t p[4] = {a & 0xFFFFFFu, (a >> 24) | ((b & 0xFFFFu) << 8), (b >> 16) | ((c & 0xFFu) << 16), c >> 8};
    std::memcpy(dst + 4 * x, p, 16);
  }
  // Also finishes the pixels that the shuffle left, starting from the x it passes in.
  for (; x < n; ++x) {
    dst[4 * x] = src[3 * x];
    dst[4 * x + 1] = src[3 * x + 1];
    dst[4 * x + 2] = src[3 * x + 2];
    dst[4 * x + 3] = 0;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// One byte shuffle per four pixels, several times faster than the words on a
// large picture. Loads 16 bytes, so it stops while a whole load still lies
// inside the row.
__attribute__((target("ssse3"))) void WidenRow24Shuffle(uint8_t* dst, const uint8_t* src, int64_t n) {
  // Each output byte names its source byte, and -1 writes zero, so every fourth byte becomes 0.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int64_t x = 0;
  // A load at x reads source bytes 3x..3x+15, which needs x+6 <= n. With n = 10, loads are made at
  // x = 0 and x = 4, and the words finish 8 and 9.
  for (; x + 6 <= n; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), _mm_shuffle_epi8(v, spread));
  }
  WidenRow24Words(dst, src, n, x);
}
#endif

}  // namespace

void WidenRow24(uint8_t* dst, const uint8_t* src, int64_t n) {
#if defined(__x86_64__) || defined(__i386__)
  // The CPU is checked once, on the first call.
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) {
    WidenRow24Shuffle(dst, src, n);
    return;
  }
#endif
  WidenRow24Words(dst, src, n, 0);
}

void FillRaw(uint8_t* row, int x0, int x1, int bits, uint32_t v) {
  if (x0 >= x1) return;
  switch (bits) {
    case 8: std::memset(row + x0, int(v), size_t(x1 - x0)); return;
    case 1:
    case 4: {
      // Whole bytes at once (a selection mask is cleared on every new picture);
      // the pixels at either end may share their byte with others.
      const int perByte = 8 / bits;
      while (x0 < x1 && x0 % perByte) PutRaw(row, x0++, bits, v);
      while (x1 > x0 && x1 % perByte) PutRaw(row, --x1, bits, v);
      // A 1-bit pattern is all ones or all zeros; a 4-bit value repeats its nibble, so 0xA gives
      // 0xAA.
      const int pattern = bits == 1 ? (v & 1 ? 0xFF : 0) : int((v & 0x0F) * 0x11);
      // For 4 bits with x0 = 3 and x1 = 10, pixel 3 is put alone and bytes 2..4 cover pixels 4..9.
      std::memset(row + x0 / perByte, pattern, size_t((x1 - x0) / perByte));
      return;
    }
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
