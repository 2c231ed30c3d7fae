// The zoomed view renderer and the dashed lines of the selection outline. Both
// write straight into 32-bit rows: the view is redrawn on every mouse move.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "documents/GraphUtils.h"
#include "documents/PixelRows.h"

using plat::TBitmap;

plat::TRect PointsToRect(plat::TPoint a, plat::TPoint b) {
  return plat::Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1,
                    std::max(a.Y, b.Y) + 1);
}

plat::TRect OrderedRect(int x1, int y1, int x2, int y2) {
  return PointsToRect(plat::Point(x1, y1), plat::Point(x2, y2));
}

namespace {

// The 32 pixels a run repeats: pixel k of a run from start takes pattern bit
// ((start mod 16) + 1 + k) mod 32, with mod the signed remainder of a 16-bit
// start.
struct TPatternBlock {
  TPatternBlock(int start, uint32_t offColor, uint32_t onColor, uint32_t pattern) {
    const int first = (int16_t(start) % 16) + 1 + 32;
    for (int k = 0; k < 32; ++k) Pixels[k] = (pattern >> ((first + k) % 32)) & 1 ? onColor : offColor;
  }
  uint32_t Pixels[32];
};

// Expanding rows and blending them with the hatch is most of a zoomed paint:
// with wider vectors, where the processor has them, it runs near the speed of
// a plain fill.
#define BRIXEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))

// Zoom copies of each pixel, the first a grid column with the grid; a fixed
// zoom makes each block one vector store.
template <int Zoom, bool Grid>
void Repeat(uint32_t* __restrict out, const uint32_t* __restrict pixels, size_t count, uint32_t gridPx) {
  for (size_t k = 0; k < count; ++k)
    for (int i = 0; i < Zoom; ++i) out[k * Zoom + i] = Grid && i == 0 ? gridPx : pixels[k];
}

template <int Zoom>
void Repeat(uint32_t* out, const uint32_t* pixels, size_t count, bool grid, uint32_t gridPx) {
  if (grid) Repeat<Zoom, true>(out, pixels, count, gridPx);
  else Repeat<Zoom, false>(out, pixels, count, gridPx);
}

// Whole source pixels into the line: key pixels become mark, each pixel takes
// zoom view pixels, and with the grid the first of them is a grid column.
// Marking and repeating are separate loops, so both vectorise.
BRIXEL_VECTOR_CLONES uint32_t* ExpandWhole(int zoom, uint32_t* __restrict out, const uint32_t* src, size_t count,
                                           bool transparent, uint32_t key, uint32_t mark, bool grid, uint32_t gridPx,
                                           bool& hasKey, uint32_t* __restrict marked) {
  uint32_t anyKey = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint32_t colour = src[k] & 0xFFFFFF;
    const uint32_t isKey = 0u - (uint32_t(transparent) & uint32_t(colour == key));
    anyKey |= isKey;
    marked[k] = (colour & ~isKey) | (mark & isKey);
  }
  if (anyKey) hasKey = true;
  switch (zoom) {
    case 2: Repeat<2>(out, marked, count, grid, gridPx); break;
    case 4: Repeat<4>(out, marked, count, grid, gridPx); break;
    case 8: Repeat<8>(out, marked, count, grid, gridPx); break;
    case 16: Repeat<16>(out, marked, count, grid, gridPx); break;
    default:
      for (size_t k = 0; k < count; ++k) {
        uint32_t* block = out + k * size_t(zoom);
        std::fill(block, block + zoom, marked[k]);
        if (grid) block[0] = gridPx;
      }
  }
  return out + count * size_t(zoom);
}

// out = line where line has no mark, else under (all rows n long).
BRIXEL_VECTOR_CLONES void Blend(uint32_t* __restrict out, const uint32_t* __restrict line,
                                const uint32_t* __restrict under, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t isKey = 0u - (line[i] >> 31);
    out[i] = (line[i] & ~isKey) | (under[i] & isKey);
  }
}

// out = the source's colours, with under where a colour is the key.
BRIXEL_VECTOR_CLONES void KeyOver(uint32_t* out, const uint32_t* __restrict src,
                                  const uint32_t* under, size_t n, uint32_t key) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t px = src[i] & 0xFFFFFF;
    const uint32_t isKey = 0u - uint32_t(px == key);
    out[i] = (px & ~isKey) | (under[i] & isKey);
  }
}

}  // namespace

void DrawPatternHLine(TBitmap& bitmap, int x, int length, int y, uint32_t offColor,
                      uint32_t onColor, uint32_t pattern) {
  MakePixels32(bitmap);
  if (y < 0 || y >= bitmap.Height()) return;
  const TPatternBlock block(x, offColor, onColor, pattern);
  uint32_t* row = PixelRow(bitmap, y);
  // Only the part inside the bitmap is written.
  const int k0 = std::max(0, -x), k1 = std::min(length, bitmap.Width() - x);
  int k = k0;
  for (; k < k1 && (k & 31); ++k) row[x + k] = block.Pixels[k & 31];
  for (; k + 32 <= k1; k += 32) std::memcpy(row + x + k, block.Pixels, sizeof block.Pixels);
  for (; k < k1; ++k) row[x + k] = block.Pixels[k & 31];
}

void DrawPatternVLine(TBitmap& bitmap, int x, int y, int length, uint32_t offColor,
                      uint32_t onColor, uint32_t pattern) {
  MakePixels32(bitmap);
  if (x < 0 || x >= bitmap.Width()) return;
  const TPatternBlock block(y, offColor, onColor, pattern);
  const int k0 = std::max(0, -y), k1 = std::min(length, bitmap.Height() - y);
  for (int k = k0; k < k1; ++k) PixelRow(bitmap, y + k)[x] = block.Pixels[k & 31];
}

void DrawZoomed(TBitmap& source, TBitmap& view, plat::TPoint origin, const plat::TRect& dest,
                int zoom, bool transparent, plat::TColor transparentColor, bool hatch,
                plat::TColor hatchColor, bool grid, plat::TColor gridColor) {
  MakePixels32(source);
  MakePixels32(view);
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
  // A wide source at a high zoom reaches past any int.
  const int lastCol = int(std::min<int64_t>({dest.Right - 1, right, dest.Left + int64_t(srcCols) * zoom - 1}));

  if (lastCol < left) {
    // Nothing of the source is visible: only the closing lines.
    for (int y = top; y <= bottom; ++y) {
      uint32_t* row = PixelRow(view, y);
      if (y == dest.Bottom || (gridOn && (y - dest.Top) % zoom == 0))
        std::fill(row + left, row + right + 1, gridPx);
      else if (closeRight)
        row[right] = gridPx;
    }
    return;
  }

  // One source row is expanded once into line (grid columns included), its
  // transparent pixels marked by a set top bit; each of its view rows is then a
  // copy, or a blend with the hatch row of its phase or the view's own pixels.
  constexpr uint32_t KeyMark = 0x80000000u;
  const size_t n = size_t(lastCol - left + 1);
  std::vector<uint32_t> line(n), marked(n / size_t(zoom) + 1);
  std::vector<uint32_t> hatchRows;
  if (transparent && hatch) {
    hatchRows.resize(size_t(g) * n);
    for (int p = 0; p < g; ++p)
      for (size_t i = 0; i < n; ++i)
        hatchRows[size_t(p) * n + i] = int((left + int(i)) % g) == p ? hatchInv : hatchPx;
  }
  // View rows of the current line already blended with each hatch phase.
  std::vector<const uint32_t*> phaseRows(size_t(g), nullptr);
  int lineRow = -1;
  bool lineHasKey = false;
  for (int y = top; y <= bottom; ++y) {
    uint32_t* row = PixelRow(view, y);
    const int ry = y - dest.Top;
    if (y == dest.Bottom || (gridOn && ry % zoom == 0)) {
      std::fill(row + left, row + right + 1, gridPx);
      continue;
    }
    const int sr = ry / zoom;
    if (sr >= srcRows) continue;
    if (zoom == 1) {
      // One view pixel per source pixel: straight into the row.
      const uint32_t* src = PixelRow(std::as_const(source), origin.Y + sr) + origin.X + (left - dest.Left);
      uint32_t* out = row + left;
      if (!transparent) {
        for (size_t i = 0; i < n; ++i) out[i] = src[i] & 0xFFFFFF;
      } else {
        KeyOver(out, src, hatchRows.empty() ? out : &hatchRows[size_t(y % g) * n], n, key);
      }
      if (closeRight) row[right] = gridPx;
      continue;
    }
    if (sr != lineRow) {
      lineRow = sr;
      std::fill(phaseRows.begin(), phaseRows.end(), nullptr);
      const uint32_t* src = PixelRow(std::as_const(source), origin.Y + sr) + origin.X;
      const int rx0 = left - dest.Left;
      int sc = rx0 / zoom, off = rx0 % zoom;
      lineHasKey = false;
      size_t i = 0;
      // A source pixel cut by the left edge, the whole ones, and one cut by the right.
      auto part = [&](int from, size_t upTo) {
        uint32_t px = src[sc] & 0xFFFFFF;
        if (transparent && px == key) {
          px = KeyMark;
          lineHasKey = true;
        }
        const size_t end = std::min(upTo, i + size_t(zoom - from));
        if (gridOn && from == 0 && i < end) line[i++] = gridPx & ~KeyMark;
        for (; i < end; ++i) line[i] = px;
        ++sc;
      };
      if (off != 0) part(off, n);
      const size_t whole = (n - i) / size_t(zoom);
      i = size_t(ExpandWhole(zoom, line.data() + i, src + sc, whole, transparent, key, KeyMark, gridOn,
                             gridPx & ~KeyMark, lineHasKey, marked.data()) -
                 line.data());
      sc += int(whole);
      if (i < n) part(0, n);
    }
    uint32_t* out = row + left;
    if (!lineHasKey) {
      std::memcpy(out, line.data(), n * 4);
    } else if (hatchRows.empty()) {
      for (size_t i = 0; i < n; ++i) {
        const uint32_t isKey = 0u - (line[i] >> 31);
        out[i] = (line[i] & ~isKey) | (out[i] & isKey);
      }
    } else if (const uint32_t* same = phaseRows[size_t(y % g)]) {
      std::memcpy(out, same, n * 4);
    } else {
      Blend(out, line.data(), &hatchRows[size_t(y % g) * n], n);
      phaseRows[size_t(y % g)] = out;
    }
    if (closeRight) row[right] = gridPx;
  }
}
