// The zoomed renderer, the pattern lines and the small geometry helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// A pixel of alpha 127 (transparency 128 kept in the top byte) shows half its
// colour over the hatch; an opaque pixel and a key pixel show as ever. On the
// hatch's diagonal the hatch is its inverted colour, black for white.
TEST(DrawZoomed, SoftPixelsBlendWithTheHatch) {
  for (int zoom : {1, 2, 8}) {
    SCOPED_TRACE(zoom);
    plat::TBitmap src(3, 1, plat::pf32bit), view(3 * zoom + 1, zoom + 1, plat::pf32bit);
    src.Row32(0)[0] = 0x80FF0000;                               // red, alpha 127
    src.Row32(0)[1] = 0x00FF0000;                               // red, opaque
    src.Row32(0)[2] = 0x80000000 | plat::SwapRB(plat::clLime);  // the key, soft or not
    DrawZoomed(src, view, {0, 0}, plat::Rect(0, 0, 3 * zoom, zoom), zoom, true, plat::clLime, true, plat::clWhite,
               zoom >= 4, plat::clBlack);
    const int in = zoom >= 4 ? 1 : 0;  // inside the grid, on the diagonal
    EXPECT_EQ(view.Row32(in)[in] & 0xFFFFFF, 0x7F0000u);
    EXPECT_EQ(view.Row32(in)[zoom + in] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(view.Row32(in)[2 * zoom + in] & 0xFFFFFF, 0x000000u);
  }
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

// What DrawZoomed puts at view pixel (x, y), worked out for that pixel alone.
struct TZoomCase {
  int Zoom, DestLeft, DestTop, Cols, Rows;
  bool Grid, Transparent, Hatch;
};

uint32_t ExpectedPixel(const plat::TBitmap& src, plat::TPoint origin, const plat::TRect& d, const TZoomCase& c,
                       uint32_t key, uint32_t hatchPx, uint32_t gridPx, int x, int y, uint32_t before) {
  const int g = c.Zoom > 4 ? c.Zoom / 2 : 2;
  const bool gridOn = c.Grid && c.Zoom >= 4;
  const int rx = x - d.Left, ry = y - d.Top;
  if (y == d.Bottom || (gridOn && ry % c.Zoom == 0)) return gridPx;
  const int sr = ry / c.Zoom, sc = rx / c.Zoom;
  if (sr >= src.Height() - origin.Y) return before;
  if (x == d.Right) return gridPx;
  if (sc >= src.Width() - origin.X) return before;
  if (gridOn && rx % c.Zoom == 0) return gridPx;
  const uint32_t full = src.Row32(origin.Y + sr)[origin.X + sc], px = full & 0xFFFFFF;
  const uint32_t hatch = c.Hatch && x % g == y % g ? hatchPx ^ 0xFFFFFF : hatchPx;
  // A soft pixel is blended over the hatch, channel by channel, rounded.
  auto over = [&] {
    const uint32_t t = full >> 24;
    uint32_t out = 0;
    for (int b = 0; b < 24; b += 8)
      out |= uint32_t(std::lround(((px >> b & 0xFF) * (255.0 - t) + (hatch >> b & 0xFF) * t) / 255.0)) << b;
    return out;
  };
  if (!c.Transparent || px != key) return full >> 24 ? over() : px;
  if (!c.Hatch) return before;
  return hatch;
}

TEST(DrawZoomed, EveryPixelAsWorkedOutAlone) {
  // Zooms with and without a fixed-size block, rectangles cut by the view's
  // left and top edges (source pixels cut part way) and by its right and bottom.
  const TZoomCase cases[] = {
      {1, 0, 0, 40, 30, true, true, true},      {1, -7, -3, 60, 50, false, true, false},
      {2, -3, -1, 90, 40, false, true, true},   {3, -4, -2, 70, 44, true, true, true},
      {4, 0, 0, 200, 120, true, true, true},    {4, -5, -6, 200, 120, true, false, false},
      {5, -2, -9, 140, 90, true, true, true},   {6, -11, 0, 80, 300, true, true, false},
      {8, -13, -5, 250, 100, true, true, true}, {8, 0, 0, 30, 20, false, true, true},
      {16, -21, -17, 400, 150, true, true, true}, {16, -3, 0, 100, 100, false, false, true},
      {7, -1, -1, 333, 77, true, true, true},
  };
  const uint32_t key = plat::SwapRB(plat::clLime) & 0xFFFFFF, hatchPx = plat::SwapRB(plat::clYellow),
                 gridPx = plat::SwapRB(plat::clBlack), background = 0x00123456;
  const uint32_t colours[] = {key, 0x0000FF, 0x00FF00, 0xFF0000, 0x102030, 0xFFFFFF};
  plat::TBitmap src(41, 23, plat::pf32bit);
  uint32_t seed = 3;
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      // Key columns and scattered key pixels; every third pixel soft (transparency in the top byte).
      src.Row32(y)[x] = (seed % 3 == 0 ? (seed >> 24) << 24 : 0) | (x % 5 == 4 ? key : colours[(seed >> 16) % 6]);
    }
  for (const TZoomCase& c : cases) {
    const plat::TPoint origin{2, 1};
    const plat::TRect d = plat::Rect(c.DestLeft, c.DestTop, c.DestLeft + c.Cols, c.DestTop + c.Rows);
    plat::TBitmap view(std::min(c.Cols + c.DestLeft + 1, 230), std::min(c.Rows + c.DestTop + 1, 140), plat::pf32bit);
    for (int y = 0; y < view.Height(); ++y) std::fill(view.Row32(y), view.Row32(y) + view.Width(), background);
    plat::TBitmap source;
    source.Assign(src);
    DrawZoomed(source, view, origin, d, c.Zoom, c.Transparent, plat::clLime, c.Hatch, plat::clYellow, c.Grid,
               plat::clBlack);
    int wrong = 0;
    for (int y = 0; y < view.Height() && wrong < 5; ++y)
      for (int x = 0; x < view.Width() && wrong < 5; ++x) {
        const uint32_t want = ExpectedPixel(src, origin, d, c, key, hatchPx, gridPx, x, y, background);
        const uint32_t got = view.Row32(y)[x] & 0xFFFFFF;
        if (got != (want & 0xFFFFFF)) {
          ++wrong;
          ADD_FAILURE() << "zoom " << c.Zoom << " dest " << c.DestLeft << "," << c.DestTop << " at " << x << ","
                        << y << ": " << std::hex << got << " instead of " << want;
        }
      }
  }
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
