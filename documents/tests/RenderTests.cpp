// The zoomed renderer, the pattern lines and the small geometry helpers.
#include <gtest/gtest.h>

#include "documents/GraphUtils.h"
#include "documents/tests/Fixtures.h"
#include "platform/graphics/Canvas.h"

using namespace fixtures;

namespace {

// Grid black, hatch yellow (inverted: blue), transparent colour green.
Rows Render(const Rows& source, int zoom, bool grid, bool transparent, bool hatch,
            plat::TPoint origin = {0, 0}, int cols = 0, int rows = 0, char background = 'm') {
  plat::TBitmap src(int(source[0].size()), int(source.size()), plat::pf24bit);
  FillBitmap(src, source);
  if (!cols) cols = (src.Width() - origin.X) * zoom;
  if (!rows) rows = (src.Height() - origin.Y) * zoom;
  plat::TBitmap view(cols + 1, rows + 1, plat::pf32bit);
  plat::FillRect(view, plat::Rect(0, 0, cols + 1, rows + 1), ColorOf(background));
  DrawZoomed(src, view, origin, plat::Rect(0, 0, cols, rows), zoom, transparent, plat::clLime,
             hatch, plat::clYellow, grid, plat::clBlack);
  EXPECT_EQ(src.PixelFormat(), plat::pf32bit);
  return RowsOf(view);
}

TEST(DrawZoomed, ZoomOneHasOnlyTheClosingLines) {
  EXPECT_EQ(Render({"rg.", "byr"}, 1, true, false, false), (Rows{"rg.k", "byrk", "kkkk"}));
}

TEST(DrawZoomed, ZoomFourGridFramesEachPixel) {
  EXPECT_EQ(Render({"rb"}, 4, true, false, false),
            (Rows{"kkkkkkkkk", "krrrkbbbk", "krrrkbbbk", "krrrkbbbk", "kkkkkkkkk"}));
  // Without the grid the blocks fill their whole cells.
  EXPECT_EQ(Render({"rb"}, 4, false, false, false),
            (Rows{"rrrrbbbbk", "rrrrbbbbk", "rrrrbbbbk", "rrrrbbbbk", "kkkkkkkkk"}));
}

TEST(DrawZoomed, HatchMarksTransparentPixels) {
  EXPECT_EQ(Render({"g"}, 8, false, true, true),
            (Rows{"byyybyyyk", "ybyyybyyk", "yybyyybyk", "yyybyyybk", "byyybyyyk", "ybyyybyyk",
                  "yybyyybyk", "yyybyyybk", "kkkkkkkkk"}));
  // Zoom 1 and 4 hatch every second pixel, within the grid at 4.
  EXPECT_EQ(Render({"gr"}, 1, false, true, true), (Rows{"brk", "kkk"}));
  EXPECT_EQ(Render({"g"}, 4, true, true, true),
            (Rows{"kkkkk", "kbybk", "kybyk", "kbybk", "kkkkk"}));
}

TEST(DrawZoomed, TransparentPixelsWithoutHatchKeepTheView) {
  EXPECT_EQ(Render({"gr"}, 2, false, true, false), (Rows{"mmrrk", "mmrrk", "kkkkk"}));
  // With transparency off the key colour is an ordinary colour.
  EXPECT_EQ(Render({"gr"}, 2, false, false, true), (Rows{"ggrrk", "ggrrk", "kkkkk"}));
}

TEST(DrawZoomed, StartsAtTheOriginAndStaysInsideTheView) {
  EXPECT_EQ(Render({"kkk", "kbr", "kgy"}, 2, false, false, false, {1, 1}),
            (Rows{"bbrrk", "bbrrk", "ggyyk", "ggyyk", "kkkkk"}));
  // A rectangle larger than the view and the source draws what fits.
  plat::TBitmap src(1, 1, plat::pf32bit), view(3, 3, plat::pf32bit);
  FillBitmap(src, {"r"});
  DrawZoomed(src, view, {0, 0}, plat::Rect(0, 0, 50, 50), 2, false, 0, false, 0, false, 0);
  EXPECT_EQ(RowsOf(view), (Rows{"rr.", "rr.", "..."}));
}

TEST(PatternLines, PixelsFollowTheRotatedPatternBits) {
  struct Case {
    int start, bit;
  } cases[] = {{0, 1}, {15, 16}, {16, 1}, {17, 2}, {31, 16}};
  for (const Case& c : cases) {
    for (bool vertical : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.start << (vertical ? " v" : " h"));
      plat::TBitmap b(vertical ? 1 : 40, vertical ? 40 : 1, plat::pf32bit);
      const uint32_t pattern = 1u << c.bit;
      if (vertical) {
        DrawPatternVLine(b, 0, c.start, 2, 0x111111, 0x222222, pattern);
        EXPECT_EQ(b.Row32(c.start)[0], 0x222222u);
        EXPECT_EQ(b.Row32(c.start + 1)[0], 0x111111u);
      } else {
        DrawPatternHLine(b, c.start, 2, 0, 0x111111, 0x222222, pattern);
        EXPECT_EQ(b.Row32(0)[c.start], 0x222222u);
        EXPECT_EQ(b.Row32(0)[c.start + 1], 0x111111u);
      }
    }
  }
}

TEST(PatternLines, MarchingAntsRunAndEmptyRun) {
  plat::TBitmap b(18, 1, plat::pf32bit);
  plat::FillRect(b, plat::Rect(0, 0, 18, 1), plat::clRed);
  DrawPatternHLine(b, 0, 16, 0, SwapRedBlue(plat::clWhite), SwapRedBlue(plat::clBlack), 0xF0F0F0F0);
  DrawPatternHLine(b, 16, 0, 0, 0, 0, 0xFFFFFFFF);
  EXPECT_EQ(RowsOf(b), (Rows{"...kkkk....kkkk.rr"}));
  // A start left of the bitmap: the pixel at 0 takes bit 1 as for start 0.
  DrawPatternHLine(b, -1, 2, 0, 0, SwapRedBlue(plat::clBlue), 2);
  EXPECT_EQ(RowsOf(b)[0].substr(0, 2), "b.");
}

TEST(Geometry, SmallHelpers) {
  EXPECT_EQ(SwapRedBlue(0x281E140A), 0x280A141Eu);
  EXPECT_EQ(SwapRedBlue(SwapRedBlue(0x12345678)), 0x12345678u);
  EXPECT_EQ(PointsToRect({5, 2}, {1, 7}), plat::Rect(1, 2, 6, 8));
  EXPECT_EQ(OrderedRect(5, 2, 1, 7), plat::Rect(1, 2, 6, 8));
  EXPECT_EQ(OrderedRect(3, 3, 3, 3), plat::Rect(3, 3, 4, 4));
  EXPECT_EQ(Sign(0), 1);
  EXPECT_EQ(Sign(7), 1);
  EXPECT_EQ(Sign(-7), -1);
}

}  // namespace
