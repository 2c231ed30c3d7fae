/*
 * Tests the TColorLookup family through MapColor, which returns an index and writes back the
 * colour chosen. The fixed lookups (colour cube, grey and monochrome) are checked by value. The
 * palette-based TFastColorLookup is checked for its nearest-colour rule and its tie-breaking. Its
 * cache answers later colours in a cell the way the cell's first colour was answered.
 */
#include <gtest/gtest.h>

#include "gif/GIFDither.h"
#include "gif/tests/ColorFixtures.h"

using namespace colortest;

namespace {

struct Mapped {
  int index;
  plat::TColor color;
};

// Splits the colour into channels and packs the channels that MapColor writes back into one
// colour.
Mapped Map(TColorLookup& lookup, plat::TColor c) {
  uint8_t r, g, b;
  int index = lookup.MapColor(plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c), r, g, b);
  return {index, plat::RGB(r, g, b)};
}

}  // namespace

TEST(ColorLookup, FixedLookupsCheckValues) {
  TNetscapeColorLookup cube(nullptr);
  TGrayScaleLookup grey(nullptr);
  TMonochromeLookup mono(nullptr);
  struct Case {
    TColorLookup* lookup;
    plat::TColor in;
    int index;
    plat::TColor out;
  };
  // Cube index is red level * 36 + green level * 6 + blue level over levels 0..5 in steps of 51:
  // 250 lands on level 4 (index 172, value 204) and only 255 reaches 5. Grey weighs pure red as 76
  // and pure blue as 28. Monochrome switches between 127 and 128.
  const Case cases[] = {
      {&cube, plat::RGB(47, 0, 0), 0, plat::RGB(0, 0, 0)},
      {&cube, plat::RGB(48, 0, 0), 36, plat::RGB(51, 0, 0)},
      {&cube, plat::RGB(0, 149, 150), 2 * 6 + 3, plat::RGB(0, 102, 153)},
      {&cube, plat::RGB(250, 250, 250), 172, plat::RGB(204, 204, 204)},
      {&cube, plat::RGB(255, 255, 255), 215, plat::RGB(255, 255, 255)},
      {&grey, plat::RGB(255, 255, 255), 255, plat::RGB(255, 255, 255)},
      {&grey, plat::RGB(255, 0, 0), 76, plat::RGB(76, 76, 76)},
      {&grey, plat::RGB(0, 0, 255), 28, plat::RGB(28, 28, 28)},
      {&mono, plat::RGB(127, 127, 127), 0, plat::RGB(0, 0, 0)},
      {&mono, plat::RGB(128, 128, 128), 1, plat::RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    Mapped m = Map(*c.lookup, c.in);
    EXPECT_EQ(m.index, c.index) << std::hex << c.in;
    EXPECT_EQ(m.color, c.out) << std::hex << c.in;
  }
  EXPECT_EQ(cube.ColorCount(), 216);
  EXPECT_EQ(grey.ColorCount(), 256);
  EXPECT_EQ(mono.ColorCount(), 2);
}

TEST(ColorFastLookup, NearestBySumOfAbsoluteDifferencesLowestIndexOnTies) {
  // (5,0,5) is 10 from both entries; the tie goes to index 0.
  TFastColorLookup tie(Palette({plat::RGB(0, 0, 10), plat::RGB(10, 0, 0)}));
  EXPECT_EQ(Map(tie, plat::RGB(5, 0, 5)).index, 0);
  // (12,12,12) is nearer by squared distance, (30,0,0) by absolute sum.
  TFastColorLookup l1(Palette({plat::RGB(12, 12, 12), plat::RGB(30, 0, 0)}));
  Mapped m = Map(l1, plat::RGB(0, 0, 0));
  EXPECT_EQ(m.index, 1);
  EXPECT_EQ(m.color, plat::RGB(30, 0, 0));
  TFastColorLookup bw(Palette({plat::clBlack, plat::clWhite}));
  // (103,101,100) is 304 from black and 461 from white by absolute sum.
  EXPECT_EQ(Map(bw, plat::RGB(100, 100, 100)).index, 0);
  EXPECT_EQ(Map(bw, plat::RGB(103, 101, 100)).index, 0);
}

TEST(ColorFastLookup, FirstColourOfACacheCellDecidesIt) {
  const plat::HPALETTE p = Palette({plat::RGB(0, 0, 0), plat::RGB(16, 16, 16)});
  TFastColorLookup fresh(p);
  // A fresh lookup measures (15,15,15) as 3 from index 1 and 45 from index 0.
  EXPECT_EQ(Map(fresh, plat::RGB(15, 15, 15)).index, 1);
  TFastColorLookup used(p);
  EXPECT_EQ(Map(used, plat::RGB(8, 8, 8)).index, 0);  // a tie: the lower index
  EXPECT_EQ(Map(used, plat::RGB(15, 15, 15)).index, 0);  // same cell, answered from it
  // Two palette colours in one cell: the later one's colour takes the first's index.
  TFastColorLookup shared(Palette({plat::RGB(0, 0, 0), plat::RGB(7, 7, 7)}));
  Mapped m = Map(shared, plat::RGB(7, 7, 7));
  EXPECT_EQ(m.index, 0);
  EXPECT_EQ(m.color, plat::RGB(0, 0, 0));
}

TEST(ColorFastLookup, ReadsAtMostTheFirst256Entries) {
  std::vector<plat::TPaletteEntry> big(300, plat::TPaletteEntry{9, 9, 9, 0});
  big[299] = {200, 100, 50, 0};
  // 300 entries, of which only the first 256 are read; entry 299 is never a candidate, so its
  // colour maps to the grey (9,9,9).
  TFastColorLookup lookup(plat::CreatePalette(big));
  EXPECT_EQ(lookup.ColorCount(), 256);
  EXPECT_EQ(Map(lookup, plat::RGB(200, 100, 50)).color, plat::RGB(9, 9, 9));
  // A null palette gives no colours, while a one-entry palette answers index 0 for any input.
  EXPECT_EQ(TFastColorLookup(nullptr).ColorCount(), 0);
  TFastColorLookup one(Palette({plat::RGB(1, 2, 3)}));
  EXPECT_EQ(Map(one, plat::clWhite).index, 0);
}
