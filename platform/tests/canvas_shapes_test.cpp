/*
 * Checks TCanvas rectangles, ellipses, lines, clipping, flood fill and banded gradients on
 * TBitmap. Each case draws on a fresh Sheet, whose pen is Ink and brush Fill, then compares the
 * Draw picture with an expected one, compares against a reference drawn another way (a larger
 * sheet, the reversed line, a 32-bit sheet), or checks symmetry, thinness and extent over every
 * size in a range. A new bitmap is expected to read as Paper everywhere.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Types.h"

using namespace plat;

namespace {

// Three distinct colours let Draw tell pen, brush and paper apart; any other value shows as '?'.
constexpr TColor Paper = clWhite, Ink = clBlack, Fill = clRed;

using Drawing = std::vector<std::string>;

// '#' pen, 'o' brush, '.' paper, '?' anything else.
Drawing Draw(const TBitmap& b) {
  Drawing p;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      TColor c = b.PixelColor(x, y);
      row += c == Ink ? '#' : c == Fill ? 'o' : c == Paper ? '.' : '?';
    }
    p.push_back(row);
  }
  return p;
}

std::unique_ptr<TBitmap> Sheet(int w, int h, TPixelFormat f = pf32bit) {
  auto b = std::make_unique<TBitmap>(w, h, f);
  TCanvas& c = b->Canvas();
  c.Pen.Color = Ink;
  c.Brush.SetColor(Fill);
  return b;
}

enum TShape { Rect_, Ellipse_ };

void Shape(TCanvas& c, TShape s, int x1, int y1, int x2, int y2) {
  if (s == Rect_) c.Rectangle(x1, y1, x2, y2);
  else c.Ellipse(x1, y1, x2, y2);
}

// Counts the eight surrounding pixels of colour c, or only the four sharing an edge when diagonals
// is false.
int Neighbours(const TBitmap& b, int x, int y, TColor c, bool diagonals) {
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if ((dx || dy) && (diagonals || !dx || !dy) && b.PixelColor(x + dx, y + dy) == c) ++n;
  return n;
}

}  // namespace

TEST(CanvasShapes, SmallShapesPixelByPixel) {
  struct Case {
    const char* what;
    TShape shape;
    int x1, y1, x2, y2;
    bool clear;
    Drawing want;
  };
  // Right and bottom are exclusive: (1,1,5,4) outlines columns 1–4 and rows 1–3, leaving brush
  // only at (2,2) and (3,2); a box two high has no inside and is all outline, one of width zero
  // draws nothing, and reversed corners give the same shape.
  const Case cases[] = {
      {"rectangle", Rect_, 1, 1, 5, 4, false, {".....", ".####", ".#oo#", ".####", "....."}},
      {"reversed corners", Rect_, 5, 4, 1, 1, false, {".....", ".####", ".#oo#", ".####", "....."}},
      {"clear brush", Rect_, 1, 1, 5, 4, true, {".....", ".####", ".#..#", ".####", "....."}},
      {"two high: all outline", Rect_, 0, 1, 4, 3, false, {".....", "####.", "####.", ".....", "....."}},
      {"one wide", Rect_, 2, 0, 3, 3, false, {"..#..", "..#..", "..#..", ".....", "....."}},
      {"empty", Rect_, 2, 0, 2, 3, false, {".....", ".....", ".....", ".....", "....."}},
      {"ellipse 5x5", Ellipse_, 0, 0, 5, 5, false, {".###.", "#ooo#", "#ooo#", "#ooo#", ".###."}},
      {"ellipse 3x3", Ellipse_, 1, 1, 4, 4, false, {".....", "..#..", ".#o#.", "..#..", "....."}},
      {"ellipse 2x2 reversed", Ellipse_, 4, 4, 2, 2, false, {".....", ".....", "..##.", "..##.", "....."}},
      {"ellipse 1x1", Ellipse_, 3, 2, 4, 3, false, {".....", ".....", "...#.", ".....", "....."}},
      {"ellipse 1 high", Ellipse_, 0, 3, 5, 4, false, {".....", ".....", ".....", "#####", "....."}},
      {"ellipse empty", Ellipse_, 1, 1, 4, 1, false, {".....", ".....", ".....", ".....", "....."}},
  };
  for (const Case& c : cases) {
    auto b = Sheet(5, 5);
    if (c.clear) b->Canvas().Brush.Style = bsClear;
    Shape(b->Canvas(), c.shape, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Draw(*b), c.want) << c.what;
  }

  const Drawing wider[] = {
      {"..###....", ".#ooo#...", "#ooooo#..", ".#ooo#...", "..###....", "........."},
      {"...####..", "..#....#.", ".#......#", ".#......#", "..#....#.", "...####.."},
      {".#######.", "#ooooooo#", ".#######.", ".........", ".........", "........."},
      {".#.......", "#o#......", "#o#......", "#o#......", "#o#......", ".#......."},
  };
  // Boxes of 7 x 5, 8 x 6 (drawn with a clear brush), 9 x 3 and 3 x 6 try wider and taller
  // ellipses than the 5 x 5 cases.
  const TRect boxes[] = {Rect(0, 0, 7, 5), Rect(1, 0, 9, 6), Rect(0, 0, 9, 3), Rect(0, 0, 3, 6)};
  for (int i = 0; i < 4; ++i) {
    auto b = Sheet(9, 6);
    if (i == 1) b->Canvas().Brush.Style = bsClear;
    b->Canvas().Ellipse(boxes[i]);
    EXPECT_EQ(Draw(*b), wider[i]) << "ellipse " << i;
  }
}

// Every box from 1 x 1 to 32 x 32: the shape fills exactly its box, is
// symmetric, its outline is one closed curve one pixel thin, the brush stays
// inside it, and the outline does not depend on the brush.
TEST(CanvasShapes, OutlinesAreClosedThinCurvesFillingTheirBox) {
  // The box sits kPad pixels in from every edge, so the mirror 2*kPad + w - 1 - x of any sheet
  // pixel is again on the sheet: with w 3, column 2 mirrors to 4, the box's other edge.
  constexpr int kMax = 32, kPad = 2;
  for (TShape shape : {Rect_, Ellipse_}) {
    for (int w = 1; w <= kMax; ++w) {
      for (int h = 1; h <= kMax; ++h) {
        auto solid = Sheet(w + 2 * kPad, h + 2 * kPad), clear = Sheet(w + 2 * kPad, h + 2 * kPad);
        clear->Canvas().Brush.Style = bsClear;
        Shape(solid->Canvas(), shape, kPad, kPad, kPad + w, kPad + h);
        Shape(clear->Canvas(), shape, kPad, kPad, kPad + w, kPad + h);
        std::string where = std::string(shape == Rect_ ? "rectangle " : "ellipse ") + std::to_string(w) + "x" +
                            std::to_string(h);
        int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
        for (int y = 0; y < solid->Height(); ++y) {
          for (int x = 0; x < solid->Width(); ++x) {
            TColor s = solid->PixelColor(x, y), c = clear->PixelColor(x, y);
            // Ink must lie in the same places with either brush, and the clear image may hold no
            // brush colour at all.
            ASSERT_EQ(s == Ink, c == Ink) << where << " at " << x << "," << y;
            ASSERT_NE(c, Fill) << where;
            int mx = 2 * kPad + w - 1 - x, my = 2 * kPad + h - 1 - y;
            ASSERT_EQ(s, solid->PixelColor(mx, y)) << where << " mirrored left-right at " << x << "," << y;
            ASSERT_EQ(s, solid->PixelColor(x, my)) << where << " mirrored top-bottom at " << x << "," << y;
            if (s == Paper) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            // A brush pixel with a paper 4-neighbour would mean the fill escaped; outline pixels
            // are checked only from 3 x 3 on, since a box two high is all outline and its pixels
            // have more than two ink neighbours.
            if (s == Fill) {
              ASSERT_EQ(Neighbours(*solid, x, y, Paper, false), 0) << where << " brush leaks at " << x << "," << y;
            } else if (w >= 3 && h >= 3) {
              // Rectangles turn their corners 4-connected, ellipses are 8-connected chains.
              ASSERT_EQ(Neighbours(*clear, x, y, Ink, shape == Ellipse_), 2) << where << " at " << x << "," << y;
            }
          }
        }
        // The non-paper pixels span exactly the requested box, so the shape neither falls short of
        // it nor spills past it by a pixel.
        ASSERT_EQ(Rect(minX, minY, maxX + 1, maxY + 1), Rect(kPad, kPad, kPad + w, kPad + h)) << where;
      }
    }
  }
}

TEST(CanvasShapes, LinesLeaveOutTheirEndPixel) {
  struct Case {
    TPoint from, to;
    Drawing want;
  };
  // LineTo leaves out its end point: (0,0) to (7,3) stops at (6,3), drawn back it stops at (1,0);
  // a zero-length line draws nothing, and one reaching far past the sheet is clipped, not shifted.
  const Case cases[] = {
      {{0, 0}, {7, 3}, {"##......", "..##....", "....##..", "......#.", "........"}},
      {{7, 3}, {0, 0}, {".#......", "..##....", "....##..", "......##", "........"}},
      {{1, 4}, {3, 0}, {"........", "..#.....", "..#.....", ".#......", ".#......"}},
      {{2, 2}, {2, 2}, {"........", "........", "........", "........", "........"}},
      {{-5, -2}, {20, 5}, {".###....", "....####", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    auto b = Sheet(8, 5);
    b->Canvas().MoveTo(c.from.X, c.from.Y);
    b->Canvas().LineTo(c.to.X, c.to.Y);
    EXPECT_EQ(Draw(*b), c.want) << c.from.X << "," << c.from.Y << " to " << c.to.X << "," << c.to.Y;
    // The pen ends at the target even though that pixel stays unpainted.
    EXPECT_EQ(b->Canvas().PenPos(), c.to);
  }

  // Every line from the centre of a 17 x 17 sheet: one pixel per step along the
  // longer axis, each 8-adjacent to the one before, and the same pixels
  // drawn back from the end.
  const TPoint centre{8, 8};
  for (int ex = 0; ex < 17; ++ex) {
    for (int ey = 0; ey < 17; ++ey) {
      const TPoint end{ex, ey};
      auto out = Sheet(17, 17), back = Sheet(17, 17);
      out->Canvas().MoveTo(centre.X, centre.Y);
      out->Canvas().LineTo(end.X, end.Y);
      back->Canvas().MoveTo(end.X, end.Y);
      back->Canvas().LineTo(centre.X, centre.Y);
      // Adding each line's skipped end pixel turns both images into the full line, which must then
      // match pixel for pixel.
      out->SetPixelColor(end.X, end.Y, Ink);
      back->SetPixelColor(centre.X, centre.Y, Ink);
      EXPECT_TRUE(BitmapsEqual(*out, *back)) << "to " << ex << "," << ey;
      // steps is the larger of the two distances; the line has one pixel per step plus the added
      // end, so to (0,3) it is max(8,5) = 8 steps and 9 pixels.
      int steps = std::max(std::abs(ex - centre.X), std::abs(ey - centre.Y)), count = 0;
      for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
          if (out->PixelColor(x, y) != Ink) continue;
          ++count;
          // A single pixel has no neighbour to check; otherwise every ink pixel touching another
          // rules out gaps.
          if (steps > 0) {
            EXPECT_GE(Neighbours(*out, x, y, Ink, true), 1) << "to " << ex << "," << ey;
          }
        }
      }
      EXPECT_EQ(count, steps + 1) << "to " << ex << "," << ey;
    }
  }
}

// Shapes reaching past the edges draw what a larger bitmap shows through the
// same window; extreme coordinates neither overflow nor hang.
TEST(CanvasShapes, DrawingClipsToTheBitmap) {
  // With a 20-pixel offset every drawing lies wholly inside the 50 x 48 sheet, so the copied
  // window shows it unclipped, to compare with the clipped small sheet.
  constexpr int kOff = 20;
  const std::vector<std::function<void(TCanvas&, int)>> draws = {
      [](TCanvas& c, int o) { c.Rectangle(o - 3, o - 2, o + 6, o + 12); },
      [](TCanvas& c, int o) { c.Ellipse(o - 7, o + 2, o + 13, o + 9); },
      [](TCanvas& c, int o) { c.Ellipse(o + 4, o - 9, o + 15, o + 5); },
      [](TCanvas& c, int o) {
        c.MoveTo(o - 10, o + 9);
        c.LineTo(o + 14, o - 3);
      },
  };
  for (size_t i = 0; i < draws.size(); ++i) {
    auto small = Sheet(10, 8), large = Sheet(10 + 2 * kOff, 8 + 2 * kOff);
    draws[i](small->Canvas(), 0);
    draws[i](large->Canvas(), kOff);
    auto window = Sheet(10, 8);
    BitBlt(*window, Rect(0, 0, 10, 8), *large, Rect(kOff, kOff, kOff + 10, kOff + 8), SRCCOPY);
    EXPECT_EQ(Draw(*small), Draw(*window)) << "drawing " << i;
  }

  auto b = Sheet(6, 4);
  // The outline lies far beyond every edge, so the whole 6 x 4 sheet is brush.
  b->Canvas().Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(Draw(*b), Drawing(4, "oooooo"));
  // Centred at (3,2), the sheet's centre, and so large that the sheet lies wholly inside it.
  b->Canvas().Ellipse(-100000, -100000, 100006, 100004);
  EXPECT_EQ(Draw(*b), Drawing(4, "oooooo"));
  // Coordinates at the int limits must not overflow; the line through the middle crosses the sheet
  // as the diagonal from (0,0).
  b->Canvas().Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  b->Canvas().MoveTo(INT_MIN, INT_MIN);
  b->Canvas().LineTo(INT_MAX, INT_MAX);
  EXPECT_EQ(Draw(*b), (Drawing{"#ooooo", "o#oooo", "oo#ooo", "ooo#oo"}));
}

TEST(CanvasShapes, SameCoverageOnEveryFormat) {
  // The gradient shapes draw their masks on one-bit bitmaps.
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit}) {
    for (TShape shape : {Rect_, Ellipse_}) {
      auto ref = Sheet(12, 9), b = Sheet(12, 9, f);
      // A black brush keeps every pixel black or white, so the pictures can match even on one-bit
      // sheets.
      ref->Canvas().Brush.SetColor(Ink);
      b->Canvas().Brush.SetColor(Ink);
      Shape(ref->Canvas(), shape, 1, 2, 11, 9);
      Shape(b->Canvas(), shape, 1, 2, 11, 9);
      b->Canvas().MoveTo(0, 8);
      ref->Canvas().MoveTo(0, 8);
      b->Canvas().LineTo(11, 0);
      ref->Canvas().LineTo(11, 0);
      EXPECT_EQ(Draw(*b), Draw(*ref)) << "format " << f << " shape " << shape;
    }
  }
}

TEST(CanvasShapes, FloodFillStopsAtExactColourAndClosedOutlines) {
  // An ellipse outline: the fill inside gives exactly the solid ellipse.
  auto solid = Sheet(14, 10);
  solid->Canvas().Ellipse(1, 1, 13, 9);
  for (TPixelFormat f : {pf1bit, pf8bit, pf24bit, pf32bit}) {
    // On pf1bit the brush is Ink; want maps the reference's brush pixels to whichever brush this
    // format used.
    const TColor fill = f == pf1bit ? Ink : Fill;
    auto closed = Sheet(14, 10, f);
    closed->Canvas().Brush.Style = bsClear;
    closed->Canvas().Ellipse(1, 1, 13, 9);
    closed->Canvas().Brush.SetColor(fill);
    // Fills the Paper region joined to (7,5), the ellipse's centre, up to the outline.
    closed->Canvas().FloodFill(7, 5, Paper, fsSurface);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 14; ++x) {
        TColor want = solid->PixelColor(x, y) == Fill ? fill : solid->PixelColor(x, y);
        ASSERT_EQ(closed->PixelColor(x, y), want) << "format " << f << " at " << x << "," << y;
      }

    // One pixel out of the outline: the fill runs out through the gap.
    auto open = Sheet(14, 10, f);
    open->Canvas().Brush.Style = bsClear;
    open->Canvas().Ellipse(1, 1, 13, 9);
    // (1,4) is on the outline's left edge; turning it back to paper opens a gap, after which the
    // fill also reaches the outside corners.
    open->SetPixelColor(1, 4, Paper);
    open->Canvas().Brush.SetColor(fill);
    open->Canvas().FloodFill(7, 5, Paper, fsSurface);
    EXPECT_EQ(open->PixelColor(0, 0), fill) << "format " << f;
    EXPECT_EQ(open->PixelColor(13, 9), fill) << "format " << f;
  }

  // Near colours do not connect; the top byte of a 32-bit pixel is no part of
  // its colour.
  auto b = Sheet(5, 3);
  // Near-white pixels in column 2 and ink at (1,2) and (2,2) wall off the left; only the exact
  // Paper of columns 3–4 fills, (4,0) included although its top byte is set.
  b->SetPixelColor(2, 0, RGB(255, 255, 254));
  b->SetPixelColor(2, 1, RGB(255, 254, 255));
  b->SetPixelColor(1, 2, Ink);
  b->SetPixelColor(2, 2, Ink);
  b->Row32(0)[4] |= 0xFF000000u;
  b->Canvas().FloodFill(4, 1, Paper, fsSurface);
  EXPECT_EQ(Draw(*b), (Drawing{"..?oo", "..?oo", ".##oo"}));

  // Nothing when the start pixel has another colour, lies outside, or the
  // brush is clear; a brush of the surface colour leaves the image as it is.
  auto before = Sheet(5, 3);
  before->Assign(*b);
  // The start pixel (0,0) is Paper, not Ink, so nothing fills.
  b->Canvas().FloodFill(0, 0, Ink, fsSurface);
  b->Canvas().FloodFill(-1, 0, Paper, fsSurface);
  b->Canvas().FloodFill(5, 0, Paper, fsSurface);
  b->Canvas().Brush.Style = bsClear;
  b->Canvas().FloodFill(0, 0, Paper, fsSurface);
  b->Canvas().Brush.SetColor(Paper);
  b->Canvas().FloodFill(0, 0, Paper, fsSurface);
  EXPECT_TRUE(BitmapsEqual(*b, *before));
}

TEST(CanvasShapes, FloodFillFollowsALongWindingPath) {
  // Walls in every odd column with a gap alternately at the bottom and the
  // top: one corridor of about half a million pixels.
  constexpr int kW = 1001, kH = 1000;
  auto b = Sheet(kW, kH);
  int walls = 0;
  // Walls stand at every odd x, 500 of them; wall 0 opens at the bottom, wall 1 at the top and so
  // on, so the corridor snakes through all 501 open columns.
  for (int x = 1; x < kW; x += 2, ++walls) {
    int gap = walls % 2 ? 0 : kH - 1;
    for (int y = 0; y < kH; ++y)
      if (y != gap) b->SetPixelColor(x, y, Ink);
  }
  b->Canvas().FloodFill(0, 0, Paper, fsSurface);
  int64_t filled = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) filled += b->PixelColor(x, y) == Fill;
  // 501 full open columns of 1000 pixels plus one gap pixel per wall: 501 * 1000 + 500 = 501500.
  EXPECT_EQ(filled, int64_t(kW / 2 + 1) * kH + walls);
  // (1000,0) lies in the last open column, reached through the top gap of wall 499.
  EXPECT_EQ(b->PixelColor(kW - 1, 0), Fill);
}

TEST(CanvasShapes, BandedGradientBands) {
  const TColor black = RGB(0, 0, 0), white = RGB(255, 255, 255), grey = RGB(128, 128, 128);
  struct Case {
    int extent;
    int colors;
    TColor from, to;
    std::vector<TColor> want;  // along the direction
  };
  // Ten pixels in three colours give bands of 10 / 3 = 3 and the leftover pixel the end colour;
  // the middle band lies 127.5 from either end and is wanted as 128 from black but 127 from white.
  // Seven pixels in four colours give one pixel per band, then the end colour. 255 colours over 4
  // pixels give 0, 85, 170, 255; one or zero colours keep the start colour, and a one-pixel extent
  // of five colours shows the end colour.
  const Case cases[] = {
      {10, 3, black, white, {black, black, black, grey, grey, grey, white, white, white, white}},
      {10, 3, white, black, {white, white, white, RGB(127, 127, 127), RGB(127, 127, 127), RGB(127, 127, 127), black,
                             black, black, black}},
      {7, 4, RGB(0, 30, 200), RGB(90, 0, 50), {RGB(0, 30, 200), RGB(30, 20, 150), RGB(60, 10, 100), RGB(90, 0, 50),
                                               RGB(90, 0, 50), RGB(90, 0, 50), RGB(90, 0, 50)}},
      {4, 255, black, white, {black, RGB(85, 85, 85), RGB(170, 170, 170), white}},
      {4, 1, RGB(1, 2, 3), white, std::vector<TColor>(4, RGB(1, 2, 3))},
      {4, 0, RGB(1, 2, 3), white, std::vector<TColor>(4, RGB(1, 2, 3))},
      {1, 1, RGB(1, 2, 3), white, {RGB(1, 2, 3)}},
      {1, 5, RGB(1, 2, 3), white, {white}},
  };
  for (const Case& c : cases) {
    for (TFillDirection d : {fdLeftToRight, fdTopToBottom}) {
      bool across = d == fdLeftToRight;
      // One pixel of margin on each side stays untouched.
      auto b = across ? Sheet(c.extent + 2, 3) : Sheet(3, c.extent + 2);
      TRect r = across ? Rect(1, 1, c.extent + 1, 2) : Rect(1, 1, 2, c.extent + 1);
      FillBandedGradient(b->Canvas(), r, c.from, c.to, d, uint8_t(c.colors));
      std::vector<TColor> got;
      int touchedOutside = 0;
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) {
          bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
          if (inside) got.push_back(b->PixelColor(x, y));
          else touchedOutside += b->PixelColor(x, y) != Paper;
        }
      EXPECT_EQ(got, c.want) << "extent " << c.extent << " colours " << c.colors << " direction " << d;
      // The margin pixels must stay Paper, so the gradient never writes outside r.
      EXPECT_EQ(touchedOutside, 0);
    }
  }

  // 300 columns with 255 colours: a full ramp over 255 columns, then the end colour.
  auto b = Sheet(300, 1);
  // 300 / 255 gives one-pixel bands: red climbs 254 over 254 steps, one per column, and blue at
  // column 127 is 10 + 190 * 127 / 254 = 105; columns 255–299 are the leftover in the end colour.
  FillBandedGradient(b->Canvas(), Rect(0, 0, 300, 1), RGB(0, 255, 10), RGB(254, 0, 200), fdLeftToRight, 255);
  EXPECT_EQ(b->PixelColor(0, 0), RGB(0, 255, 10));
  EXPECT_EQ(b->PixelColor(127, 0), RGB(127, 127, 105));
  EXPECT_EQ(b->PixelColor(254, 0), RGB(254, 0, 200));
  for (int x = 1; x < 255; ++x) EXPECT_EQ(GetRValue(b->PixelColor(x, 0)), x);
  for (int x = 255; x < 300; ++x) EXPECT_EQ(b->PixelColor(x, 0), RGB(254, 0, 200)) << x;

  // Bands count from the rectangle's edge, also where it starts off the bitmap.
  auto clipped = Sheet(4, 2);
  // The rectangle starts at x = -6, so column 0 is band 6 of 10 and gets 90 * 6 / 9 = 60; row 1
  // lies below the exclusive bottom and stays paper.
  FillBandedGradient(clipped->Canvas(), Rect(-6, -1, 4, 1), black, RGB(90, 90, 90), fdLeftToRight, 10);
  EXPECT_EQ(clipped->PixelColor(0, 0), RGB(60, 60, 60));
  EXPECT_EQ(clipped->PixelColor(3, 1), Paper);
  EXPECT_EQ(clipped->PixelColor(3, 0), RGB(90, 90, 90));
}
