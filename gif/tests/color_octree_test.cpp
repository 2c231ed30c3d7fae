/*
 * Tests the octree colour quantiser, both directly through TColorQuantizer and through
 * ReduceBitmapColors with the quantising methods. Helpers build a picture one pixel high from a
 * colour list, feed it to a quantiser and read back the colour table it fills. Each test then
 * compares palette entries, pixel indices, or counts of distinct indices with fixed values.
 */
#include <gtest/gtest.h>

#include <set>

#include "gif/GIFException.h"
#include "gif/GIFReduce.h"
#include "gif/tests/ColorFixtures.h"

using namespace colortest;

namespace {

// Ten colours in eight different octants, no two in one cache cell of the fast lookup.
const std::vector<plat::TColor> kTen = {
    plat::RGB(200, 30, 30),  plat::RGB(30, 200, 30),   plat::RGB(30, 30, 200),
    plat::RGB(250, 250, 250), plat::RGB(0, 0, 0),       plat::RGB(130, 130, 130),
    plat::RGB(60, 60, 60),    plat::RGB(200, 200, 30),  plat::RGB(30, 200, 200),
    plat::RGB(200, 30, 200)};

// Reads count consecutive entries from index first through EntryColor, so first + count must stay
// within the palette.
std::vector<plat::TColor> Colours(const plat::HPALETTE& p, int first, int count) {
  std::vector<plat::TColor> out;
  for (int i = first; i < first + count; ++i) out.push_back(EntryColor(p, i));
  return out;
}

// Adds the one-row picture as 24-bit rows and returns only the n entries FillColorTable reports,
// so the rest of the 256-entry table is never read and no pixels give an empty vector.
std::vector<plat::TColor> Quantize(const std::vector<plat::TColor>& pixels, int colors) {
  auto picture = Picture(int(pixels.size()), 1, pixels);
  TColorQuantizer q(colors, 8);
  TDIBReader reader(*picture, plat::pf24bit);
  q.AddBitmap(reader);
  std::vector<TRGBQuad> table(256);
  std::vector<plat::TColor> out;
  for (int i = 0, n = q.FillColorTable(table.data(), 256); i < n; ++i)
    out.push_back(plat::RGB(table[size_t(i)].rgbRed, table[size_t(i)].rgbGreen, table[size_t(i)].rgbBlue));
  return out;
}

}  // namespace

TEST(ColorOctree, FewColoursComeOutExactlyInChildOrder) {
  auto source = Picture(10, 1, kTen);
  // Ten distinct colours fit in 8 bits, so each comes out unmerged; the palette follows the tree's
  // child order, not the input order.
  auto result = ReduceBitmapColors(*source, rmQuantize, dmNearest, 8, nullptr);
  const std::vector<plat::TColor> order = {
      plat::RGB(0, 0, 0),     plat::RGB(60, 60, 60),    plat::RGB(30, 30, 200),
      plat::RGB(30, 200, 30), plat::RGB(30, 200, 200),  plat::RGB(200, 30, 30),
      plat::RGB(200, 30, 200), plat::RGB(200, 200, 30), plat::RGB(130, 130, 130),
      plat::RGB(250, 250, 250)};
  EXPECT_EQ(Colours(result->Palette(), 0, 10), order);
  // The declared entries the tree does not fill repeat the last colour.
  EXPECT_EQ(Colours(result->Palette(), 10, 246), std::vector<plat::TColor>(246, order.back()));
  // Each pixel's index must lead back to its own input colour, so no colour was merged or swapped.
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(EntryColor(result->Palette(), result->ScanLine(0)[x]), kTen[size_t(x)]);
}

TEST(ColorOctree, MergedColoursAreHitWeightedIntegerAverages) {
  const plat::TColor a = plat::RGB(10, 10, 10), b = plat::RGB(21, 21, 21), w = plat::RGB(250, 250, 250);
  // Merges weigh each colour by its pixel count and truncate: a three times and b once give (3*10
  // + 21) / 4 = 12.75, stored as 12.
  EXPECT_EQ(Quantize({a, a, a, b, w, w}, 2),
            (std::vector<plat::TColor>{plat::RGB(12, 12, 12), w}));
  // A spread of greys keeps the plain octree result.
  std::vector<plat::TColor> greys;
  // Ten greys, 0 to 252 in steps of 28.
  for (int v = 0; v < 256; v += 28) greys.push_back(plat::RGB(uint8_t(v), uint8_t(v), uint8_t(v)));
  // Four entries: (0+28+56)/3 = 28, (84+112)/2 = 98, (140+168)/2 = 154 and (196+224+252)/3 = 224.
  EXPECT_EQ(Quantize(greys, 4), (std::vector<plat::TColor>{plat::RGB(28, 28, 28), plat::RGB(98, 98, 98),
                                                        plat::RGB(154, 154, 154),
                                                        plat::RGB(224, 224, 224)}));
  // Two entries average five greys each: 280/5 = 56 and 980/5 = 196.
  EXPECT_EQ(Quantize(greys, 2),
            (std::vector<plat::TColor>{plat::RGB(56, 56, 56), plat::RGB(196, 196, 196)}));
  EXPECT_TRUE(Quantize({}, 4).empty());
}

TEST(ColorOctree, RefusesRowsThatAreNot24Bit) {
  plat::TBitmap indexed(4, 4, plat::pf8bit);
  TDIBReader reader(indexed, plat::pf8bit);
  TColorQuantizer q(4, 8);
  // An 8-bit reader handed to AddBitmap must raise GIFException.
  EXPECT_THROW(q.AddBitmap(reader), GIFException);
}

// Merging a whole node whose children lie in many octants used to leave one
// colour (the root as the only leaf) where four were asked for.
TEST(ColorOctree, SmallPalettesDoNotCollapseToOneColour) {
  // The first entry averages blue, black and dark grey: red (30+0+60)/3 = 30, blue (200+0+60)/3 =
  // 86. The second averages five colours: red (30+30+200+130+250)/5 = 128.
  EXPECT_EQ(Quantize(kTen, 4),
            (std::vector<plat::TColor>{plat::RGB(30, 30, 86), plat::RGB(128, 196, 128),
                                       plat::RGB(200, 30, 30), plat::RGB(200, 30, 200)}));
  for (int bits = 1; bits <= 3; ++bits) {
    auto source = Picture(10, 1, kTen);
    auto result = ReduceBitmapColors(*source, rmQuantize, dmFloydSteinberg, bits, nullptr);
    const std::vector<int> indices = Indices(*result);
    // The distinct indices must number exactly 2^bits, so every palette entry is used by at least
    // one pixel.
    EXPECT_EQ(std::set<int>(indices.begin(), indices.end()).size(), size_t(1) << bits) << bits;
  }
}

TEST(ColorOctree, SystemColoursFrameTheQuantisedOnes) {
  auto source = Picture(10, 1, kTen);
  auto result = ReduceBitmapColors(*source, rmQuantizeSystem, dmNearest, 0, nullptr);
  const plat::HPALETTE& system = plat::StockDefaultPalette20();
  // The first ten system colours open the palette and the last ten close it at 246..255.
  EXPECT_EQ(Colours(result->Palette(), 0, 10), Colours(system, 0, 10));
  EXPECT_EQ(Colours(result->Palette(), 246, 10), Colours(system, 10, 10));
  // Entries 10..19 must hold the ten source colours, in any order.
  const std::vector<plat::TColor> quantised = Colours(result->Palette(), 10, 10);
  EXPECT_EQ(std::set<plat::TColor>(quantised.begin(), quantised.end()),
            std::set<plat::TColor>(kTen.begin(), kTen.end()));
  // Black is system colour 0, so every pixel maps into 0..245 and black to 0.
  for (int x = 0; x < 10; ++x) EXPECT_LT(result->ScanLine(0)[x], 246);
  // Pixel 4 is black in kTen.
  EXPECT_EQ(result->ScanLine(0)[4], 0);
}
