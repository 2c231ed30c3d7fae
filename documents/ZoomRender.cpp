// The zoomed view renderer and the dashed lines of the selection outline. Both
// write straight into 32-bit rows: the view is redrawn on every mouse move.
#include <algorithm>
#include <bit>
#include <cstring>

#include "documents/GraphUtils.h"

using plat::TBitmap;

plat::TRect PointsToRect(plat::TPoint a, plat::TPoint b) {
  return plat::Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1,
                    std::max(a.Y, b.Y) + 1);
}

plat::TRect OrderedRect(int x1, int y1, int x2, int y2) {
  return PointsToRect(plat::Point(x1, y1), plat::Point(x2, y2));
}

namespace {

uint32_t* Row(TBitmap& b, int y) { return reinterpret_cast<uint32_t*>(b.Bits() + size_t(y) * b.Stride()); }

void Make32(TBitmap& b) {
  if (b.PixelFormat() != plat::pf32bit) {
    b.SetHandleType(plat::bmDIB);
    b.SetPixelFormat(plat::pf32bit);
  }
}

// Start mask of a run: the signed remainder of a 16-bit start, the shift taken
// modulo 32, so the first pixel uses bit (start mod 16) + 1.
uint32_t StartMask(int start) { return 1u << (((int16_t(start) % 16) + 32) % 32); }

}  // namespace

void DrawPatternHLine(TBitmap& bitmap, int x, int length, int y, uint32_t offColor,
                      uint32_t onColor, uint32_t pattern) {
  Make32(bitmap);
  if (y < 0 || y >= bitmap.Height()) return;
  uint32_t m = StartMask(x);
  uint32_t* row = Row(bitmap, y);
  const int w = bitmap.Width();
  for (int k = 0; k < length; ++k) {
    m = std::rotl(m, 1);
    const int px = x + k;
    if (px >= 0 && px < w) row[px] = (m & pattern) ? onColor : offColor;
  }
}

void DrawPatternVLine(TBitmap& bitmap, int x, int y, int length, uint32_t offColor,
                      uint32_t onColor, uint32_t pattern) {
  Make32(bitmap);
  if (x < 0 || x >= bitmap.Width()) return;
  uint32_t m = StartMask(y);
  const int h = bitmap.Height();
  for (int k = 0; k < length; ++k) {
    m = std::rotl(m, 1);
    const int py = y + k;
    if (py >= 0 && py < h) Row(bitmap, py)[x] = (m & pattern) ? onColor : offColor;
  }
}

void DrawZoomed(TBitmap& source, TBitmap& view, plat::TPoint origin, const plat::TRect& dest,
                int zoom, bool transparent, plat::TColor transparentColor, bool hatch,
                plat::TColor hatchColor, bool grid, plat::TColor gridColor) {
  Make32(source);
  Make32(view);
  if (zoom < 1) return;
  const int g = zoom > 4 ? zoom / 2 : 2;
  const bool gridOn = grid && zoom >= 4;
  const uint32_t gridPx = SwapRedBlue(gridColor);
  const uint32_t hatchPx = SwapRedBlue(hatchColor), hatchInv = hatchPx ^ 0xFFFFFF;
  const uint32_t key = SwapRedBlue(transparentColor) & 0xFFFFFF;

  // Never write outside the view nor read outside the source; the closing
  // lines belong to the rectangle's own right column and bottom row.
  const int left = std::max(dest.Left, 0), top = std::max(dest.Top, 0);
  const int right = std::min(dest.Right, view.Width() - 1);
  const int bottom = std::min(dest.Bottom, view.Height() - 1);
  if (left > right || top > bottom || origin.X < 0 || origin.Y < 0) return;
  const bool closeRight = right == dest.Right;
  const int srcCols = source.Width() - origin.X, srcRows = source.Height() - origin.Y;
  const int lastCol = std::min({dest.Right - 1, right, dest.Left + srcCols * zoom - 1});

  const uint32_t* copyFrom = nullptr;  // last rendered row, when it can be repeated
  int copyRow = -1;
  for (int y = top; y <= bottom; ++y) {
    uint32_t* row = Row(view, y);
    const int ry = y - dest.Top;
    if (y == dest.Bottom || (gridOn && ry % zoom == 0)) {
      std::fill(row + left, row + right + 1, gridPx);
      continue;
    }
    const int sr = ry / zoom;
    if (sr >= srcRows) continue;
    if (copyFrom && copyRow == sr) {
      if (lastCol >= left) std::memcpy(row + left, copyFrom + left, size_t(lastCol - left + 1) * 4);
      if (closeRight) row[right] = gridPx;
      continue;
    }
    const uint32_t* src = Row(source, origin.Y + sr) + origin.X;
    bool repeatable = true;
    if (zoom == 1) {
      for (int x = left; x <= lastCol; ++x) {
        const uint32_t px = src[x - dest.Left] & 0xFFFFFF;
        if (!transparent || px != key) row[x] = px;
        else if (hatch) row[x] = (x % g) == (y % g) ? hatchInv : hatchPx;
      }
      if (closeRight) row[right] = gridPx;
      continue;
    }
    for (int x = left; x <= lastCol;) {
      const int rx = x - dest.Left;
      const int sc = rx / zoom;
      const int spanEnd = std::min(lastCol + 1, dest.Left + (sc + 1) * zoom);
      int k = x;
      if (gridOn && rx % zoom == 0) row[k++] = gridPx;
      const uint32_t px = src[sc] & 0xFFFFFF;
      if (!transparent || px != key) {
        std::fill(row + k, row + spanEnd, px);
      } else {
        // Transparent pixels differ from row to row (hatch) or keep what the
        // view had, so such a row is never repeated by copying.
        repeatable = false;
        if (hatch)
          for (; k < spanEnd; ++k) row[k] = (k % g) == (y % g) ? hatchInv : hatchPx;
      }
      x = spanEnd;
    }
    if (closeRight) row[right] = gridPx;
    copyFrom = repeatable ? row : nullptr;
    copyRow = sr;
  }
}
