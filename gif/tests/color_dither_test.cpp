/*
 * Tests ReduceBitmapColors across the dither modes. A fixed grey picture reduced to black and
 * white must give each mode's own pattern. Exact palette colours must map to their own indices in
 * every mode, and a one-pixel-wide column must come through without its width changing.
 */
#include <gtest/gtest.h>

#include <string>

#include "gif/GIFDither.h"
#include "gif/GIFReduce.h"
#include "gif/tests/ColorFixtures.h"

using namespace colortest;

namespace {

// 7 x 4 greys chosen so that every engine gives a different black-and-white pattern.
const std::vector<int> kGreys = {
    37, 5,   10,  52,  20,  25,  67,   //
    33, 38,  80,  48,  53,  95,  63,   //
    66, 108, 76,  81,  123, 91,  96,   //
    136, 104, 109, 151, 119, 124, 166,
};

// Spells each row's indices as digits ('0' + index), so a black-and-white result reads as strings
// of 0 and 1.
std::vector<std::string> Rows(const plat::TBitmap& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) row += char('0' + b.ScanLine(y)[x]);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(ColorDither, EachEngineSpreadsItsKernelInSerpentineOrder) {
  struct Case {
    TDitherMode mode;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {dmNearest, {"0000000", "0000000", "0000000", "1001001"}},
      {dmFloydSteinberg, {"0000000", "0010010", "0100100", "0101011"}},
      {dmStucki, {"0000000", "0000010", "0101100", "1101001"}},
      {dmSierra, {"0000000", "0000010", "0100100", "1101111"}},
      {dmJarvisJudiceNinke, {"0000000", "0000000", "0101101", "1011011"}},
      {dmStevensonArce, {"0000000", "0000000", "0100110", "0111011"}},
      {dmBurkes, {"0000000", "0000010", "0110100", "1001011"}},
  };
  for (const Case& c : cases) {
    // Each mode gets a fresh source, so no mode's result can depend on another's run.
    auto source = GreyPicture(7, 4, kGreys);
    auto result = ReduceBitmapColors(*source, rmBlackWhite, c.mode, 0, nullptr);
    EXPECT_EQ(Rows(*result), c.rows) << "mode " << int(c.mode);
  }
}

TEST(ColorDither, PalettePicturesComeOutUnchangedAndNarrowRowsStayInside) {
  const std::vector<plat::TColor> colors = {plat::clRed, plat::clWhite, plat::clBlack,
                                            plat::clLime, plat::clBlue, plat::clRed};
  // Covers the mode values 0 through 6 by cast.
  for (int mode = 0; mode <= 6; ++mode) {
    auto source = Picture(3, 2, colors);
    auto result = ReduceBitmapColors(*source, rmPalette, TDitherMode(mode), 0,
                                     Palette({plat::clBlack, plat::clWhite, plat::clRed,
                                              plat::clLime, plat::clBlue}));
    // Every pixel is an exact palette colour, so no error arises to spread: red is 2, white 1,
    // black 0, lime 3 and blue 4.
    EXPECT_EQ(Indices(*result), (std::vector<int>{2, 1, 0, 3, 4, 2})) << mode;
    auto column = GreyPicture(1, 5, {100, 200, 30, 128, 250});
    // With width 1, every neighbour an error kernel reaches sideways is outside the row.
    EXPECT_EQ(ReduceBitmapColors(*column, rmBlackWhite, TDitherMode(mode), 0, nullptr)->Width(), 1);
  }
}
