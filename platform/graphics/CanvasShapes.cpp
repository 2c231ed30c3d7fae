// Lines, rectangles, ellipses, the surface flood fill and the banded gradient.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelRules.h"

namespace plat {

namespace {

using i128 = __int128;

// Writes runs of one colour, clipped to the bitmap; coordinates are 64-bit so
// that shape arithmetic never overflows before clipping.
class TPlotter {
public:
  TPlotter(TBitmap& b, TColor c)
      : FBitmap(b), FBits(StorageBits(b.PixelFormat())),
        FValue(pixels::EncodeOne(b.PixelFormat(), b.Palette(), ColorToRGB(c))) {}

  // Pixels [x0, x1] of row y.
  void Span(int64_t y, int64_t x0, int64_t x1) const {
    if (y < 0 || y >= FBitmap.Height()) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, int64_t(FBitmap.Width()) - 1);
    if (x0 <= x1) pixels::FillRaw(FBitmap.ScanLine(int(y)), int(x0), int(x1) + 1, FBits, FValue);
  }
  void Dot(int64_t x, int64_t y) const { Span(y, x, x); }

private:
  TBitmap& FBitmap;
  int FBits;
  uint32_t FValue;
};

int64_t FloorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return int64_t(q);
}

struct TQuadrantRow {
  int64_t Y, Lo, Hi;
};

// Rows of the first quadrant of the ellipse through the centres of the edge
// pixels of a w x h box. Coordinates are doubled and relative to the centre,
// so that even sizes (a centre between pixels) stay integral: X runs over
// values of the parity of w - 1, Y over those of h - 1. Each row of the
// quadrant, from the top row (Y = h - 1) down to the middle one, is reported
// once with the run [Lo, Hi] of its outline pixels.
template <typename TRowFn>
void EllipseQuadrant(int64_t w, int64_t h, TRowFn report) {
  const i128 a = w - 1, b = h - 1, aa = a * a, bb = b * b;
  auto outside = [&](i128 x, i128 y) { return x * x * bb + y * y * aa - aa * bb; };
  const int64_t x0 = int64_t(a % 2), y0 = int64_t(b % 2), right = int64_t(a);

  // The midpoint walk yields a thin curve within the quadrant; where it meets
  // its mirror images (the top column and the middle row) a run of two or
  // more pixels would make the outline two pixels thick. Those pixels move
  // outwards: below the top row off the centre column, and out of the middle
  // row into the row above, keeping a single pixel on each side edge.
  std::optional<TQuadrantRow> held;
  auto row = [&](int64_t y, int64_t lo, int64_t hi) {
    if (held && lo == x0 && x0 + 2 <= right) {
      lo = x0 + 2;
      hi = std::max(hi, lo);
    }
    if (held) report(*held);
    held = TQuadrantRow{y, lo, hi};
  };
  auto middle = [&](int64_t y, int64_t lo, int64_t hi) {
    hi = std::max(hi, right);
    if (held) {
      if (lo == x0 && x0 + 2 <= right) lo = x0 + 2;
      if (lo < right) {
        held->Hi = std::max(held->Hi, right - 2);
        lo = right;
      }
      report(*held);
    }
    report(TQuadrantRow{y, lo, hi});
  };

  int64_t x = x0, y = int64_t(b), lo = x, hi = x;
  bool lastRight = false;
  // Shallow part: one column further each step, down a row when the curve
  // passes below the midpoint.
  while (x < a && bb * x <= aa * y) {
    if (y > y0 && outside(x + 2, y - 1) > 0) {
      row(y, lo, hi);
      x += 2;
      y -= 2;
      lo = hi = x;
      lastRight = false;
    } else {
      x += 2;
      hi = x;
      lastRight = true;
    }
  }
  // Steep part: one row down each step, a column further when the curve
  // passes right of the midpoint.
  bool first = true;
  while (y > y0) {
    bool diagonal = x < a && outside(x + 1, y - 2) < 0;
    // A step right followed by a step down leaves a corner pixel that makes
    // the outline two pixels thick there.
    if (first && lastRight && !diagonal) hi -= 2;
    first = false;
    row(y, lo, hi);
    if (diagonal) x += 2;
    y -= 2;
    lo = hi = x;
  }
  middle(y, lo, hi);
}

// Corners in any order; false when the box holds no pixel.
bool Normalize(int x1, int y1, int x2, int y2, int64_t& l, int64_t& t, int64_t& r, int64_t& b) {
  l = std::min(x1, x2);
  r = std::max(x1, x2);
  t = std::min(y1, y2);
  b = std::max(y1, y2);
  return l < r && t < b;
}

// Ellipse boxes beyond this extent would overflow the exact arithmetic; they
// are far larger than any bitmap.
constexpr int64_t kMaxEllipseExtent = int64_t(1) << 30;

}  // namespace

void TCanvas::LineTo(int x, int y) {
  const int64_t x0 = FPenPos.X, y0 = FPenPos.Y, dx = int64_t(x) - x0, dy = int64_t(y) - y0;
  FPenPos = TPoint{x, y};
  const int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (n > 0) {
    TPlotter pen(*FTarget, Pen.Color);
    const bool xMajor = (dx < 0 ? -dx : dx) == n;
    const int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    const int64_t step = (xMajor ? dx : dy) < 0 ? -1 : 1, dMinor = xMajor ? dy : dx;
    // Only the steps whose major coordinate lies on the bitmap.
    const int64_t size = xMajor ? FTarget->Width() : FTarget->Height();
    int64_t first = 0, last = n;  // [first, last)
    if (step > 0) {
      first = std::max<int64_t>(first, -major0);
      last = std::min<int64_t>(last, size - major0);
    } else {
      first = std::max<int64_t>(first, major0 - size + 1);
      last = std::min<int64_t>(last, major0 + 1);
    }
    for (int64_t i = first; i < last; ++i) {
      // The minor coordinate nearest the exact line, halves rounded down:
      // ceil(minor0 + i * dMinor / n - 1/2), the same from either end.
      int64_t minor = minor0 - FloorDiv(-(i128(2) * i * dMinor - n), i128(2) * n);
      int64_t major = major0 + step * i;
      if (xMajor) pen.Dot(major, minor);
      else pen.Dot(minor, major);
    }
  }
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  int64_t l, t, r, b;
  if (Normalize(x1, y1, x2, y2, l, t, r, b)) {
    TPlotter pen(*FTarget, Pen.Color);
    pen.Span(t, l, r - 1);
    if (b - t > 1) pen.Span(b - 1, l, r - 1);
    for (int64_t y = std::max<int64_t>(t + 1, 0); y < std::min<int64_t>(b - 1, FTarget->Height()); ++y) {
      pen.Dot(l, y);
      pen.Dot(r - 1, y);
    }
    if (Brush.Style != bsClear && r - l > 2 && b - t > 2) {
      plat::FillRect(*FTarget, TRect{int(l + 1), int(t + 1), int(r - 1), int(b - 1)}, Brush.Color);
      return;  // FillRect fired the change event
    }
  }
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  int64_t l, t, r, b;
  if (Normalize(x1, y1, x2, y2, l, t, r, b) && r - l <= kMaxEllipseExtent && b - t <= kMaxEllipseExtent) {
    TPlotter pen(*FTarget, Pen.Color);
    TPlotter brush(*FTarget, Brush.Color);
    const bool fill = Brush.Style != bsClear;
    const int64_t cx = l + r - 1, cy = t + b - 1;  // doubled centre
    EllipseQuadrant(r - l, b - t, [&](const TQuadrantRow& q) {
      const int64_t y = q.Y, lo = q.Lo, hi = q.Hi;
      const int64_t rows[2] = {(cy - y) / 2, (cy + y) / 2};
      for (int k = 0; k < (y == 0 ? 1 : 2); ++k) {
        const int64_t py = rows[k];
        if (py < 0 || py >= FTarget->Height()) continue;
        if (lo == 0) {
          pen.Span(py, (cx - hi) / 2, (cx + hi) / 2);
        } else {
          pen.Span(py, (cx - hi) / 2, (cx - lo) / 2);
          pen.Span(py, (cx + lo) / 2, (cx + hi) / 2);
        }
        if (fill) brush.Span(py, (cx - lo) / 2 + 1, (cx + lo) / 2 - 1);
      }
    });
  }
  Changed();
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle) {
  const int w = FTarget->Width(), h = FTarget->Height();
  const TColor target = ColorToRGB(color);
  if (Brush.Style == bsClear || x < 0 || y < 0 || x >= w || y >= h || ReadPixel(*FTarget, x, y) != target) {
    Changed();
    return;
  }
  const TBitmap& bitmap = *FTarget;
  const int bits = StorageBits(bitmap.PixelFormat());
  const pixels::TDecoder decoder(bitmap);
  const uint32_t raw32 = SwapRB(target);
  auto matches = [&](const uint8_t* row, int px) {
    if (bits == 32) return (reinterpret_cast<const uint32_t*>(row)[px] & 0xFFFFFF) == raw32;
    return decoder.Decode(pixels::GetRaw(row, px, bits)) == target;
  };
  // Filled pixels may keep matching (the brush can have the target colour),
  // so reached pixels are remembered rather than recognised by colour.
  std::vector<bool> reached(size_t(w) * size_t(h));
  auto fresh = [&](const uint8_t* row, int px, int py) {
    return !reached[size_t(py) * size_t(w) + size_t(px)] && matches(row, px);
  };
  TPlotter brush(*FTarget, Brush.Color);
  std::vector<TPoint> seeds{TPoint{x, y}};
  while (!seeds.empty()) {
    const TPoint s = seeds.back();
    seeds.pop_back();
    const uint8_t* row = bitmap.ScanLine(s.Y);
    if (!fresh(row, s.X, s.Y)) continue;
    int left = s.X, right = s.X + 1;
    while (left > 0 && fresh(row, left - 1, s.Y)) --left;
    while (right < w && fresh(row, right, s.Y)) ++right;
    std::fill(reached.begin() + ptrdiff_t(size_t(s.Y) * size_t(w) + size_t(left)),
              reached.begin() + ptrdiff_t(size_t(s.Y) * size_t(w) + size_t(right)), true);
    brush.Span(s.Y, left, right - 1);
    // One seed for each run of open pixels above and below the span.
    for (int ny : {s.Y - 1, s.Y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint8_t* nrow = bitmap.ScanLine(ny);
      for (int px = left; px < right;) {
        if (!fresh(nrow, px, ny)) {
          ++px;
          continue;
        }
        seeds.push_back(TPoint{px, ny});
        while (px < right && fresh(nrow, px, ny)) ++px;
      }
    }
  }
  Changed();
}

void FillBandedGradient(TCanvas& canvas, const TRect& r, TColor startColor, TColor endColor,
                        TFillDirection direction, uint8_t colors) {
  TBitmap& target = canvas.Target();
  if (r.IsEmpty()) {
    canvas.Changed();
    return;
  }
  const TColor from = ColorToRGB(startColor), to = ColorToRGB(endColor);
  const bool horizontal = direction == fdLeftToRight;
  const int64_t extent = horizontal ? int64_t(r.Right) - r.Left : int64_t(r.Bottom) - r.Top;
  // Lines [a, b) from the near edge in one colour.
  auto band = [&](int64_t a, int64_t b, TColor c) {
    if (a >= b) return;
    TPlotter p(target, c);
    int64_t x0 = r.Left, x1 = r.Right, y0 = r.Top, y1 = r.Bottom;
    if (horizontal) {
      x1 = x0 + b;
      x0 += a;
    } else {
      y1 = y0 + b;
      y0 += a;
    }
    for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, target.Height()); ++y) p.Span(y, x0, x1 - 1);
  };
  if (colors < 2) {
    band(0, extent, from);
  } else {
    const int n = int(std::max<int64_t>(2, std::min<int64_t>(colors, extent)));
    const int64_t lines = extent / n;
    auto channel = [&](int shift, int i) {
      int s = int((from >> shift) & 0xFF), e = int((to >> shift) & 0xFF);
      return TColor(s + MulDiv(i, e - s, n - 1)) << shift;
    };
    for (int i = 0; i < n; ++i) band(i * lines, (i + 1) * lines, channel(0, i) | channel(8, i) | channel(16, i));
    band(n * lines, extent, to);
  }
  canvas.Changed();
}

}  // namespace plat
