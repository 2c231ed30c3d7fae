/*
 * Exercises palette handles: creating and copying entry lists, reading entries out, building a
 * palette from a logical-palette byte record, the nearest-colour searches and the fixed stock
 * palettes. The indexed search classes are checked against plain linear scans on random palettes,
 * so they must return exactly the scan's answer, ties included. Handles compare by identity, while
 * Entries compare by value, flags included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/NearestColor.h"
#include "platform/graphics/Palette.h"

using namespace plat;

namespace {

TPaletteEntry E(uint8_t r, uint8_t g, uint8_t b, uint8_t f = 0) { return TPaletteEntry{r, g, b, f}; }

}  // namespace

TEST(GraphicsPalette, CreationCopyAndEntries) {
  // An empty entry list yields a null handle, not an empty palette.
  EXPECT_EQ(CreatePalette(nullptr, 0), nullptr);
  EXPECT_EQ(CreatePalette(std::vector<TPaletteEntry>{}), nullptr);
  std::vector<TPaletteEntry> e = {E(1, 2, 3, PC_NOCOLLAPSE), E(4, 5, 6)};
  HPALETTE p = CreatePalette(e), q = CreatePalette(e);
  EXPECT_NE(p, q);  // every creation is a new identity
  EXPECT_EQ(p->Entries, e);  // flags kept
  HPALETTE c = CopyPalette(p);
  EXPECT_NE(c, p);
  EXPECT_EQ(c->Entries, e);
  EXPECT_EQ(CopyPalette(nullptr), nullptr);
  // A null handle reads as zero entries instead of failing.
  EXPECT_EQ(PaletteEntryCount(p), 2);
  EXPECT_EQ(PaletteEntryCount(nullptr), 0);

  TPaletteEntry out[4] = {};
  // Reading from index 1 with room for 4 copies only the one entry left and returns that count;
  // starting at the end copies nothing and returns 0.
  EXPECT_EQ(GetPaletteEntries(p, 1, 4, out), 1);
  EXPECT_EQ(out[0], E(4, 5, 6));
  EXPECT_EQ(GetPaletteEntries(p, 2, 4, out), 0);
  EXPECT_EQ(GetPaletteEntries(nullptr, 0, 4, out), 0);
}

TEST(GraphicsPalette, FromLogicalPaletteRecord) {
  // Version 0x0300, count 3, then r, g, b, flags per entry.
  const uint8_t rec[] = {0x00, 0x03, 3, 0, 10, 20, 30, 0, 40, 50, 60, 4, 70, 80, 90, 0};
  // Here the record's own count of 3 decides how many entries are built.
  HPALETTE p = CreatePaletteFromRecord(rec, 264);
  ASSERT_EQ(PaletteEntryCount(p), 3);
  EXPECT_EQ((*p)[1], E(40, 50, 60, 4));
  EXPECT_EQ(PaletteEntryCount(CreatePaletteFromRecord(rec, 2)), 2);  // bounded by the caller
  const uint8_t none[] = {0x00, 0x03, 0, 0};
  // A record announcing zero entries gives a null handle, as CreatePalette does for an empty list.
  EXPECT_EQ(CreatePaletteFromRecord(none, 264), nullptr);
}

TEST(GraphicsPalette, NearestIndex) {
  const TPaletteEntry e[] = {E(0, 0, 0), E(255, 0, 0, 4), E(255, 0, 0), E(100, 100, 100)};
  // Entries 1 and 2 share a colour and differ only in flags, so their distances to (250,5,5) are
  // equal and the first wins; flags play no part in the distance.
  EXPECT_EQ(NearestPaletteIndex(e, 4, 250, 5, 5), 1);  // tie between 1 and 2: the lower
  EXPECT_EQ(NearestPaletteIndex(e, 4, 90, 90, 120), 3);
  EXPECT_EQ(NearestPaletteIndex(e, 1, 255, 255, 255), 0);
  // With a count of 0 the search still returns 0, not an error value.
  EXPECT_EQ(NearestPaletteIndex(e, 0, 1, 2, 3), 0);
}

namespace {

// The first entry of least sum of absolute channel differences.
int AbsoluteScan(const std::vector<TPaletteEntry>& pal, int r, int g, int b) {
  // Strict less-than keeps the first of equal distances, matching the lowest-index tie rule; an
  // empty palette returns 0.
  int best = 0, bestDist = INT_MAX;
  for (size_t i = 0; i < pal.size(); ++i) {
    const int d = std::abs(pal[i].peRed - r) + std::abs(pal[i].peGreen - g) + std::abs(pal[i].peBlue - b);
    if (d < bestDist) bestDist = d, best = int(i);
  }
  return best;
}

}  // namespace

TEST(GraphicsPalette, IndexedSearchGivesTheScansAnswers) {
  // Coarse palettes make many ties (and duplicates), which the lowest index wins.
  // A palette crowded into one corner leaves most cells with far-off entries only.
  std::mt19937 rng(8);
  for (int round = 0; round < 60; ++round) {
    const bool crowded = round % 4 == 3;
    // The fixed seed makes every round repeatable. Round 0 tests the empty palette; other rounds
    // hold 1 to 256 entries, or 1 to 40 when crowded.
    const int count = round == 0 ? 0 : int(rng() % (crowded ? 40 : 256)) + 1;
    // Rounds 0 and 1 mod 4 round channels down to multiples of 64 or 16, leaving at most 4 or 16
    // levels per channel; crowded rounds do not use step.
    const uint32_t step = round % 4 == 0 ? 64 : round % 4 == 1 ? 16 : 1;
    std::vector<TPaletteEntry> pal;
    for (int i = 0; i < count; ++i)
      if (crowded)
        pal.push_back(E(uint8_t(100 + rng() % 9), uint8_t(100 + rng() % 9), uint8_t(200 + rng() % 9)));
      else
        pal.push_back(E(uint8_t(rng() % 256 / step * step), uint8_t(rng() % 256 / step * step),
                        uint8_t(rng() % 256 / step * step)));
    // Both index objects are built once per palette and reused for all 400 lookups, so lookups
    // landing in cells already filled by earlier ones are exercised.
    const TNearestIndex nearest(pal.data(), count);
    const TNearestIndexOf<TColorDistance::Absolute> absolute(pal.data(), count);
    uint8_t r = 0, g = 0, b = 0;
    for (int k = 0; k < 400; ++k) {
      // Every other colour is a neighbour of the one before, often in a cell already filled.
      auto step = [&](uint8_t v) { return k % 2 ? uint8_t(std::clamp(int(v) + int(rng() % 9) - 4, 0, 255)) : uint8_t(rng()); };
      r = step(r), g = step(g), b = step(b);
      SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
      // The default index must agree with NearestPaletteIndex, and the Absolute one with the
      // sum-of-differences scan; FindOnce is held to the same answer as Find.
      ASSERT_EQ(nearest.Find(r, g, b), NearestPaletteIndex(pal.data(), count, r, g, b));
      const int scan = AbsoluteScan(pal, r, g, b);
      ASSERT_EQ(absolute.Find(r, g, b), scan);
      ASSERT_EQ(absolute.FindOnce(r, g, b), scan);
    }
  }
}

TEST(GraphicsPalette, FixedPalettes) {
  const HPALETTE& d20 = StockDefaultPalette20();
  // Stock palettes come back as references to a stored handle.
  ASSERT_EQ(d20->Count(), 20);
  EXPECT_EQ((*d20)[8], E(192, 220, 192));
  EXPECT_EQ((*d20)[11], E(160, 160, 164));
  EXPECT_EQ((*d20)[19], E(255, 255, 255));
  // Comparing the addresses of the returned references shows both calls give the same stored
  // handle.
  EXPECT_EQ(&StockDefaultPalette20(), &d20);  // a single object

  const HPALETTE& h = HalftonePalette256();
  ASSERT_EQ(h->Count(), 256);
  // The halftone palette carries the first ten stock entries at its start and the last ten at 246
  // to 255.
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*h)[i], (*d20)[i]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*h)[246 + i], (*d20)[10 + i]);
  EXPECT_EQ((*h)[10], E(0, 0, 0));
  // Index 10 + 36*5 + 6*2 + 1 reads as red 5, green 2, blue 1 in a six-level cube starting at 10,
  // and the expected entry is those levels times 51; index 225 = 10 + 215 is the cube's last
  // entry, white.
  EXPECT_EQ((*h)[10 + 36 * 5 + 6 * 2 + 1], E(255, 102, 51));
  EXPECT_EQ((*h)[225], E(255, 255, 255));
  const uint8_t greys[] = {12, 24, 36, 49, 61, 73, 85, 97, 109, 121, 134, 146, 158, 170, 182, 194, 206, 219, 231, 243};
  // Entries 226 to 245 hold twenty greys, between the cube and the upper ten stock colours.
  for (int k = 0; k < 20; ++k) EXPECT_EQ((*h)[226 + k], E(greys[k], greys[k], greys[k])) << k;
  for (const TPaletteEntry& x : h->Entries) EXPECT_EQ(x.peFlags, 0);
  // The system palette matches the halftone entries by value only.
  EXPECT_EQ(SystemPalette256()->Entries, h->Entries);

  EXPECT_EQ(DefaultPaletteForBits(1)->Entries, (std::vector<TPaletteEntry>{E(0, 0, 0), E(255, 255, 255)}));
  const HPALETTE& p16 = DefaultPaletteForBits(4);
  ASSERT_EQ(p16->Count(), 16);
  EXPECT_EQ((*p16)[7], E(192, 192, 192));
  EXPECT_EQ((*p16)[8], E(128, 128, 128));
  EXPECT_EQ((*p16)[15], E(255, 255, 255));
  // For 8 bits the very same handle as the halftone palette comes back, not an equal copy.
  EXPECT_EQ(DefaultPaletteForBits(8), h);
}
