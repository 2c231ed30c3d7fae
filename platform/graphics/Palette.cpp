/*
 * Builds, copies and reads shared immutable palettes, and picks the nearest entry by squared RGB
 * distance. Every creation path ends in CreatePalette, which copies the entries into a new shared
 * object. The fixed palettes are built once in function-local statics, so every call returns the
 * same handle.
 */
#include "platform/graphics/Palette.h"

#include <algorithm>
#include <cstring>

namespace plat {

HPALETTE CreatePalette(const TPaletteEntry* entries, int count) {
  // A zero or negative count, or null entries, yields nullptr, so no palette is ever empty.
  if (count <= 0 || entries == nullptr) return nullptr;
  return std::make_shared<const TPaletteData>(std::vector<TPaletteEntry>(entries, entries + count));
}

HPALETTE CreatePalette(const std::vector<TPaletteEntry>& entries) {
  return CreatePalette(entries.data(), int(entries.size()));
}

HPALETTE CreatePaletteFromRecord(const void* record, int maxEntries) {
  if (record == nullptr) return nullptr;
  const auto* p = static_cast<const uint8_t*>(record);
  // The count is a little-endian 16-bit value at bytes 2-3: bytes 0x10, 0x01 give 272. It is then
  // capped by maxEntries, with a negative cap treated as 0; a count of 0 ends as nullptr.
  int count = p[2] | (p[3] << 8);
  count = std::min(count, std::max(maxEntries, 0));
  std::vector<TPaletteEntry> entries(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = p + 4 + 4 * i;
    entries[size_t(i)] = TPaletteEntry{e[0], e[1], e[2], e[3]};
  }
  return CreatePalette(entries);
}

HPALETTE CopyPalette(const HPALETTE& p) {
  if (!p) return nullptr;
  // The entries are copied into a new object, so the copy's handle compares unequal to p.
  return std::make_shared<const TPaletteData>(p->Entries);
}

int PaletteEntryCount(const HPALETTE& p) { return p ? p->Count() : 0; }

int GetPaletteEntries(const HPALETTE& p, int start, int count, TPaletteEntry* out) {
  if (!p || start < 0 || count <= 0 || start >= p->Count()) return 0;
  // With start 3 and count 10 on a 5-entry palette, n is 2.
  int n = std::min(count, p->Count() - start);
  std::copy_n(p->Entries.begin() + start, n, out);
  return n;
}

int NearestPaletteIndex(const TPaletteEntry* entries, int count, uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  int bestDist = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i) {
    int dr = int(entries[i].peRed) - r, dg = int(entries[i].peGreen) - g, db = int(entries[i].peBlue) - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
      // Only a strictly smaller distance replaces best, so the lowest index wins a tie, and an
      // exact match ends the scan early.
      if (d == 0) break;
    }
  }
  return best;
}

namespace {

constexpr uint8_t kClassic20[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

TPaletteEntry Classic(int i) { return TPaletteEntry{kClassic20[i][0], kClassic20[i][1], kClassic20[i][2], 0}; }

// 10 classic colours, a 6x6x6 cube in steps of 51 (0 to 255), 20 greys, then the other 10 classic
// colours make 256 entries.
HPALETTE MakeHalftone() {
  std::vector<TPaletteEntry> e;
  e.reserve(256);
  for (int i = 0; i < 10; ++i) e.push_back(Classic(i));
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) e.push_back(TPaletteEntry{uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b), 0});
  for (int k = 1; k <= 20; ++k) {
    // For k=1, (510+21)/42 = 12, and 255/21 ≈ 12.14. For k=20, 10221/42 = 243, and 255*20/21 ≈
    // 242.86.
    auto v = uint8_t((255 * k * 2 + 21) / 42);  // round(255 * k / 21)
    e.push_back(TPaletteEntry{v, v, v, 0});
  }
  for (int i = 10; i < 20; ++i) e.push_back(Classic(i));
  return CreatePalette(e);
}

}  // namespace

const HPALETTE& StockDefaultPalette20() {
  static const HPALETTE p = [] {
    std::vector<TPaletteEntry> e;
    for (int i = 0; i < 20; ++i) e.push_back(Classic(i));
    return CreatePalette(e);
  }();
  return p;
}

const HPALETTE& HalftonePalette256() {
  static const HPALETTE p = MakeHalftone();
  return p;
}

// The system palette is a distinct object with the same entries.
const HPALETTE& SystemPalette256() {
  // This is a separate static from the halftone one, so the two handles differ while their entries
  // match.
  static const HPALETTE p = MakeHalftone();
  return p;
}

const HPALETTE& DefaultPaletteForBits(int bits) {
  static const HPALETTE mono = [] {
    TPaletteEntry e[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return CreatePalette(e, 2);
  }();
  static const HPALETTE sixteen = [] {
    std::vector<TPaletteEntry> e;
    for (int i = 0; i < 8; ++i) e.push_back(Classic(i));
    // The 16-colour palette is classic entries 0-7 followed by 12-19.
    for (int i = 12; i < 20; ++i) e.push_back(Classic(i));
    return CreatePalette(e);
  }();
  if (bits <= 1) return mono;
  if (bits <= 4) return sixteen;
  return HalftonePalette256();
}

}  // namespace plat
