// Rotation, mirroring, the pixel filters and MaskFromColor.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"

using namespace fixtures;

namespace {

// Builds a 24-bit bitmap from non-empty rows, transforms it in place and checks that the format
// survived before reading the rows back.
Rows Transformed(const Rows& rows, void (*op)(plat::TBitmap&)) {
  plat::TBitmap b(int(rows[0].size()), int(rows.size()), plat::pf24bit);
  FillBitmap(b, rows);
  op(b);
  EXPECT_EQ(b.PixelFormat(), plat::pf24bit);
  return RowsOf(b);
}

// Turning 90 and then 180 makes 270, the opposite way to RotateBitmap90. For example, "rgb" on one
// row becomes the column b, g, r.
void RotateCcw(plat::TBitmap& b) {
  RotateBitmap90(b);
  RotateBitmap180(b);
}

TEST(Transforms, OneBitmapOnOddAndOnePixelSizes) {
  struct Case {
    Rows in;
    void (*op)(plat::TBitmap&);
    Rows out;
  } cases[] = {
      {{"rgb", "kyy"}, RotateBitmap90, {"kr", "yg", "yb"}},
      {{"rgb", "kyy"}, RotateCcw, {"by", "gy", "rk"}},
      {{"r", "g", "b"}, RotateBitmap90, {"bgr"}},
      {{"r", "g", "b"}, RotateCcw, {"rgb"}},
      {{"rgb"}, RotateCcw, {"b", "g", "r"}},
      {{"r"}, RotateBitmap90, {"r"}},
      {{"r", "g", "b"}, RotateBitmap180, {"b", "g", "r"}},
      {{"rgb"}, RotateBitmap180, {"bgr"}},
      {{"rgb", "kyt", "m.r"}, RotateBitmap180, {"r.m", "tyk", "bgr"}},
      {{"rg", "by"}, RotateBitmap180, {"yb", "gr"}},
      {{"r"}, RotateBitmap180, {"r"}},
      {{"rgb", "kyt"}, MirrorBitmapH, {"bgr", "tyk"}},
      {{"r", "g"}, MirrorBitmapH, {"r", "g"}},
      {{"rgb", "kyt", "m.r"}, MirrorBitmapV, {"m.r", "kyt", "rgb"}},
      {{"rgb"}, MirrorBitmapV, {"rgb"}},
  };
  for (const Case& c : cases) {
    // The first row and the row count name the case in a failure message.
    SCOPED_TRACE(c.in[0] + "/" + std::to_string(c.in.size()));
    EXPECT_EQ(Transformed(c.in, c.op), c.out);
  }
}

// Sizes across the tile edges of the turning code, square and not.
TEST(Transforms, RotationMovesEveryPixelOfLargerBitmaps) {
  // Every pixel holds the unique value y*1000+x. After a clockwise turn, the pixel from (x,y) must
  // sit in row x at column h-1-y. For example, at 70 x 3, (0,2) with value 2000 goes to row 0,
  // column 0. Mismatches are counted rather than reported one by one.
  for (auto [w, h] : {std::pair{70, 70}, std::pair{67, 67}, std::pair{70, 3}, std::pair{3, 131}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    plat::TBitmap b(w, h, plat::pf32bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.Row32(y)[x] = uint32_t(y * 1000 + x);
    RotateBitmap90(b);
    ASSERT_EQ(b.Width(), h);
    ASSERT_EQ(b.Height(), w);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) wrong += b.Row32(x)[h - 1 - y] != uint32_t(y * 1000 + x);
    EXPECT_EQ(wrong, 0);
  }
}

// A rotated 1-bit mask keeps its format and the very same palette handle.
TEST(Transforms, IndexedBitmapsKeepFormatAndPalette) {
  plat::TBitmap mask(3, 2, plat::pf1bit);
  mask.SetPalette(CreateMonoPalette());
  FillBitmap(mask, {"k..", "..."});
  const plat::HPALETTE palette = mask.Palette();
  RotateBitmap90(mask);
  EXPECT_EQ(mask.PixelFormat(), plat::pf1bit);
  EXPECT_EQ(mask.Palette(), palette);
  EXPECT_EQ(RowsOf(mask), (Rows{".k", "..", ".."}));

  // Two of the three entries are equal red, yet after mirroring the palette still has three
  // entries. Index 1 (blue) now comes first and index 2 (red) second.
  const plat::TPaletteEntry twins[3] = {{255, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
  plat::TBitmap b(2, 1, plat::pf8bit);
  b.SetPalette(plat::CreatePalette(twins, 3));
  b.ScanLine(0)[0] = 2;
  b.ScanLine(0)[1] = 1;
  MirrorBitmapH(b);
  EXPECT_EQ(b.PixelFormat(), plat::pf8bit);
  EXPECT_EQ(plat::PaletteEntryCount(b.Palette()), 3);
  EXPECT_EQ(RowsOf(b), (Rows{"br"}));
}

// Turning a document turns Image, mask and Floating together. It keeps FloatX and does not touch
// Modified.
TEST(Transforms, DocumentsTurnImageMaskAndFloatingTogether) {
  auto doc = Picture<TWorkImage>({"rgb", "kyy"});
  Select(*doc, {"#..", "..."});
  doc->FloatSelection(false, plat::clBlack);
  doc->FloatX = 1;
  doc->Modified = false;
  RotateImage90(*doc);
  EXPECT_EQ(doc->Width, 2);
  EXPECT_EQ(doc->Height, 3);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{"kr", "yg", "yb"}));
  EXPECT_EQ(Selected(*doc), (Rows{".#", "..", ".."}));
  EXPECT_EQ(RowsOf(*doc->Floating), (Rows{".r", "..", ".."}));
  EXPECT_EQ(doc->Mask->PixelFormat(), plat::pf1bit);
  EXPECT_EQ(doc->FloatX, 1);
  EXPECT_FALSE(doc->Modified);

  RotateImage180(*doc);
  MirrorImageH(*doc);
  MirrorImageV(*doc);  // together the identity
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{"kr", "yg", "yb"}));
  EXPECT_EQ(Selected(*doc), (Rows{".#", "..", ".."}));
  MirrorImageH(*doc);
  EXPECT_EQ(RowsOf(*doc->Floating), (Rows{"r.", "..", ".."}));
  EXPECT_FALSE(doc->Modified);
}

// Maps every pixel to 0, which shows up as black.
uint32_t ToBlack(uint32_t) { return 0; }

TEST(Filters, PixelFilterSkipsUnselectedAndTransparentPixels) {
  auto doc = Picture({"rgbg", "gyrg"});
  Select(*doc, {"###.", "##.."});
  doc->FloatSelection(false, plat::clBlack);
  doc->SetTransparent(true);
  doc->SetTransparentColor(plat::clLime);
  // The filter changes only selected Image pixels that are not the transparent colour: the g
  // places match lime and are skipped. Row 0 "rgbg" with mask "###." gives "kgkg". Floating is not
  // touched.
  ApplyPixelFilter(*doc, ToBlack);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{"kgkg", "gkrg"}));
  EXPECT_EQ(RowsOf(*doc->Floating), (Rows{"rgb.", "gy.."}));
  // Without transparency the green pixels take part too.
  doc->SetTransparent(false);
  ApplyPixelFilter(*doc, ToBlack);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{"kkkg", "kkrg"}));
}

// One record per callback, in call order: parameter, dx, dy, spanX, spanY.
std::vector<std::array<int, 5>> GradientCalls;

// Returns the pixel unchanged, so only the calls are observed.
uint32_t Record(uint32_t pixel, uint32_t parameter, int dx, int dy, int spanX, int spanY) {
  GradientCalls.push_back({int(parameter), dx, dy, spanX, spanY});
  return pixel;
}

// The selection box covers columns 2 to 5 and rows 0 to 1. That gives spans of width-1 = 3 and
// height-1 = 1, and dx and dy count from the box's top-left corner, row by row. The lime g at
// (3,1) is skipped, so call 5 has dx 2.
TEST(Filters, GradientFilterPassesPlaceInTheSelectionBox) {
  auto doc = Picture({"rrrrrrr", "rrrgrrr", "rrrrrrr"});
  Select(*doc, {"..####.", "..####.", "......."});
  doc->SetTransparent(true);
  doc->SetTransparentColor(plat::clLime);
  GradientCalls.clear();
  ApplyGradientFilter(*doc, Record, 77);
  // Eight selected pixels, one of them the transparent colour.
  ASSERT_EQ(GradientCalls.size(), 7u);
  EXPECT_EQ(GradientCalls[0], (std::array<int, 5>{77, 0, 0, 3, 1}));
  EXPECT_EQ(GradientCalls[3], (std::array<int, 5>{77, 3, 0, 3, 1}));
  EXPECT_EQ(GradientCalls[4], (std::array<int, 5>{77, 0, 1, 3, 1}));
  EXPECT_EQ(GradientCalls[5], (std::array<int, 5>{77, 2, 1, 3, 1}));

  // A one-column selection gives a span of 0; none at all calls nothing.
  Select(*doc, {".......", ".....#.", "......."});
  GradientCalls.clear();
  ApplyGradientFilter(*doc, Record, 0);
  EXPECT_EQ(GradientCalls, (std::vector<std::array<int, 5>>{{0, 0, 0, 0, 0}}));
  doc->ClearSelection();
  GradientCalls.clear();
  ApplyGradientFilter(*doc, Record, 0);
  EXPECT_TRUE(GradientCalls.empty());
}

TEST(Filters, MaskFromColor) {
  plat::TBitmap b(3, 1, plat::pf24bit);
  FillBitmap(b, {"brb"});
  // The result is 32-bit. With false, the matching red pixel becomes "." and the others black.
  MaskFromColor(b, plat::clRed, false);
  EXPECT_EQ(b.PixelFormat(), plat::pf32bit);
  EXPECT_EQ(RowsOf(b), (Rows{"k.k"}));
  // The bitmap now holds the mask, so the colours are filled in again before the second call.
  FillBitmap(b, {"brb"});
  b.Row32(0)[0] |= 0xAB000000;  // the top byte takes no part and ends as 0
  // With true, the matching blue pixels become 0 and the red one 0xFFFFFF. The set top byte did
  // not stop (0,0) from matching.
  MaskFromColor(b, plat::clBlue, true);
  EXPECT_EQ(b.Row32(0)[0], 0u);
  EXPECT_EQ(b.Row32(0)[1], 0xFFFFFFu);
}

}  // namespace
