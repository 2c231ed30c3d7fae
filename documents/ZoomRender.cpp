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

// out = the source's colours, with under where a colour is the key; returns
// the source pixels or'ed, whose top byte tells whether any is soft.
BRIXEL_VECTOR_CLONES uint32_t KeyOver(uint32_t* out, const uint32_t* __restrict src,
                                      const uint32_t* under, size_t n, uint32_t key) {
  uint32_t any = 0;
  for (size_t i = 0; i < n; ++i) {
    any |= src[i];
    const uint32_t px = src[i] & 0xFFFFFF;
    const uint32_t isKey = 0u - uint32_t(px == key);
    out[i] = (px & ~isKey) | (under[i] & isKey);
  }
  return any;
}

// out = the source's colours; returns the source pixels or'ed, as KeyOver.
BRIXEL_VECTOR_CLONES uint32_t CopyColours(uint32_t* __restrict out, const uint32_t* __restrict src, size_t n) {
  uint32_t any = 0;
  for (size_t i = 0; i < n; ++i) {
    any |= src[i];
    out[i] = src[i] & 0xFFFFFF;
  }
  return any;
}

}  // namespace

void DrawPatternHLine(TBitmap& bitmap, int x, int length, int y, uint32_t offColor,
                      uint32_t onColor, uint32_t pattern) {
  MakePixels32(bitmap);
  if (y < 0 || y >= bitmap.Height()) return;
  uint32_t* row = PixelRow(bitmap, y);
  // Only the part inside the bitmap is written.
  const int k0 = std::max(0, -x), k1 = std::min(length, bitmap.Width() - x);
  if (k1 - k0 < 32) {
    const int first = (int16_t(x) % 16) + 1 + 32;
    for (int k = k0; k < k1; ++k) row[x + k] = (pattern >> ((first + (k & 31)) % 32)) & 1 ? onColor : offColor;
    return;
  }
  const TPatternBlock block(x, offColor, onColor, pattern);
  int k = k0;
  for (; k < k1 && (k & 31); ++k) row[x + k] = block.Pixels[k & 31];
  for (; k + 32 <= k1; k += 32) std::memcpy(row + x + k, block.Pixels, sizeof block.Pixels);
  for (; k < k1; ++k) row[x + k] = block.Pixels[k & 31];
}

void DrawPatternVLine(TBitmap& bitmap, int x, int y, int length, uint32_t offColor,
                      uint32_t onColor, uint32_t pattern) {
  MakePixels32(bitmap);
  if (x < 0 || x >= bitmap.Width()) return;
  // Pixel k as TPatternBlock has it: the outline draws lines of one pixel
  // by the thousand, which a whole block would cost 32 times over.
  const int first = (int16_t(y) % 16) + 1 + 32;
  const int k0 = std::max(0, -y), k1 = std::min(length, bitmap.Height() - y);
  for (int k = k0; k < k1; ++k)
    PixelRow(bitmap, y + k)[x] = (pattern >> ((first + (k & 31)) % 32)) & 1 ? onColor : offColor;
}

namespace {

// One paint of the zoomed view: the destination clipped to the view, the
// colours as pixels, and the rows the view rows share. One source row is
// expanded once into Line (grid columns included), its transparent pixels
// marked by a set top bit; each of its view rows is then a copy, or a blend
// with the hatch row of its phase or the view's own pixels.
class TZoomPaint {
public:
  TZoomPaint(TBitmap& source, TBitmap& view, plat::TPoint origin, const plat::TRect& dest, int zoom,
             bool transparent, plat::TColor transparentColor, bool hatch, plat::TColor hatchColor, bool grid,
             plat::TColor gridColor)
      : Source(source), View(view), Origin(origin), Dest(dest), Zoom(zoom), Transparent(transparent),
        Hatch(hatch), GridOn(grid && zoom >= 4), Phases(zoom > 4 ? zoom / 2 : 2), GridPx(SwapRedBlue(gridColor)),
        HatchPx(SwapRedBlue(hatchColor)), Key(SwapRedBlue(transparentColor) & 0xFFFFFF) {}

  void Paint() {
    if (!Clip()) return;
    if (LastCol < Left) {
      PaintClosingLines();  // nothing of the source is visible
      return;
    }
    N = size_t(LastCol - Left + 1);
    Line.resize(N);
    Marked.resize(N / size_t(Zoom) + 1);
    if (Transparent && Hatch) MakeHatchRows();
    PhaseRows.assign(size_t(Phases), nullptr);
    for (int y = Top; y <= Bottom; ++y) {
      uint32_t* row = PixelRow(View, y);
      if (IsGridRow(y)) {
        std::fill(row + Left, row + Right + 1, GridPx);
        continue;
      }
      const int sr = (y - Dest.Top) / Zoom;
      if (sr >= SrcRows) continue;
      if (Zoom == 1) {
        CopyUnzoomed(row + Left, y, sr);
      } else {
        if (sr != LineRow) ExpandLine(sr);
        WriteLine(row + Left, y);
        if (LineHasSoft) BlendSoft(row + Left, y);
      }
      if (CloseRight) row[Right] = GridPx;
    }
  }

private:
  static constexpr uint32_t KeyMark = 0x80000000u;

  // Never write outside the view nor read outside the source; the closing
  // lines belong to the rectangle's own right column and bottom row. False
  // when nothing is to be written.
  bool Clip() {
    Left = std::max(Dest.Left, 0);
    Top = std::max(Dest.Top, 0);
    Right = std::min(Dest.Right, View.Width() - 1);
    Bottom = std::min(Dest.Bottom, View.Height() - 1);
    if (Left > Right || Top > Bottom || Origin.X < 0 || Origin.Y < 0) return false;
    CloseRight = Right == Dest.Right;
    const int srcCols = Source.Width() - Origin.X;
    SrcRows = Source.Height() - Origin.Y;
    // A wide source at a high zoom reaches past any int.
    LastCol = int(std::min<int64_t>({Dest.Right - 1, Right, Dest.Left + int64_t(srcCols) * Zoom - 1}));
    return true;
  }

  bool IsGridRow(int y) const { return y == Dest.Bottom || (GridOn && (y - Dest.Top) % Zoom == 0); }

  void PaintClosingLines() {
    for (int y = Top; y <= Bottom; ++y) {
      uint32_t* row = PixelRow(View, y);
      if (IsGridRow(y))
        std::fill(row + Left, row + Right + 1, GridPx);
      else if (CloseRight)
        row[Right] = GridPx;
    }
  }

  // One row per phase of the hatch's diagonal.
  void MakeHatchRows() {
    const uint32_t hatchInv = HatchPx ^ 0xFFFFFF;
    HatchRows.resize(size_t(Phases) * N);
    for (int p = 0; p < Phases; ++p)
      for (size_t i = 0; i < N; ++i)
        HatchRows[size_t(p) * N + i] = int((Left + int(i)) % Phases) == p ? hatchInv : HatchPx;
  }

  const uint32_t* HatchRow(int y) const { return &HatchRows[size_t(y % Phases) * N]; }

  // One view pixel per source pixel: straight into the row.
  void CopyUnzoomed(uint32_t* out, int y, int sr) const {
    const uint32_t* src = PixelRow(std::as_const(Source), Origin.Y + sr) + Origin.X + (Left - Dest.Left);
    const uint32_t any =
        Transparent ? KeyOver(out, src, HatchRows.empty() ? out : HatchRow(y), N, Key) : CopyColours(out, src, N);
    if (any >> 24) {
      for (size_t i = 0; i < N; ++i)
        if (IsSoft(src[i])) out[i] = OverPixel(src[i], Under(i, y));
    }
  }

  // Pixels with a transparency of their own (a soft edge of an icon) are
  // blended over the hatch; rows without any take the fast paths alone.
  static bool AnySoft(const uint32_t* src, size_t n) {
    uint32_t any = 0;
    for (size_t i = 0; i < n; ++i) any |= src[i];
    return any >> 24;
  }
  bool IsSoft(uint32_t px) const { return (px >> 24) && !(Transparent && (px & 0xFFFFFF) == Key); }
  uint32_t Under(size_t i, int y) const {
    return Hatch && int((Left + int(i)) % Phases) == y % Phases ? HatchPx ^ 0xFFFFFF : HatchPx;
  }

  // The soft pixels of the expanded line's source row into a written view row.
  void BlendSoft(uint32_t* out, int y) const {
    const uint32_t* src = PixelRow(std::as_const(Source), Origin.Y + LineRow) + Origin.X;
    const int rx0 = Left - Dest.Left;
    for (size_t i = 0; i < N; ++i) {
      const int r = rx0 + int(i);
      const uint32_t px = src[r / Zoom];
      if (IsSoft(px) && !(GridOn && r % Zoom == 0)) out[i] = OverPixel(px, Under(i, y));
    }
  }

  // Source row sr into Line: a source pixel cut by the left edge, the whole
  // ones, and one cut by the right.
  void ExpandLine(int sr) {
    LineRow = sr;
    std::fill(PhaseRows.begin(), PhaseRows.end(), nullptr);
    const uint32_t* src = PixelRow(std::as_const(Source), Origin.Y + sr) + Origin.X;
    const int rx0 = Left - Dest.Left;
    int sc = rx0 / Zoom;
    const int off = rx0 % Zoom;
    LineHasKey = false;
    LineHasSoft = AnySoft(src + (Left - Dest.Left) / Zoom, size_t((LastCol - Dest.Left) / Zoom - (Left - Dest.Left) / Zoom + 1));
    size_t i = 0;
    auto part = [&](int from) {
      uint32_t px = src[sc] & 0xFFFFFF;
      if (Transparent && px == Key) {
        px = KeyMark;
        LineHasKey = true;
      }
      const size_t end = std::min(N, i + size_t(Zoom - from));
      if (GridOn && from == 0 && i < end) Line[i++] = GridPx & ~KeyMark;
      for (; i < end; ++i) Line[i] = px;
      ++sc;
    };
    if (off != 0) part(off);
    const size_t whole = (N - i) / size_t(Zoom);
    i = size_t(ExpandWhole(Zoom, Line.data() + i, src + sc, whole, Transparent, Key, KeyMark, GridOn,
                           GridPx & ~KeyMark, LineHasKey, Marked.data()) -
               Line.data());
    sc += int(whole);
    if (i < N) part(0);
  }

  // The expanded line into a view row, over the hatch or the view's pixels
  // where it is marked; rows of one hatch phase are blended once.
  void WriteLine(uint32_t* out, int y) {
    if (!LineHasKey) {
      std::memcpy(out, Line.data(), N * 4);
    } else if (HatchRows.empty()) {
      for (size_t i = 0; i < N; ++i) {
        const uint32_t isKey = 0u - (Line[i] >> 31);
        out[i] = (Line[i] & ~isKey) | (out[i] & isKey);
      }
    } else if (const uint32_t* same = PhaseRows[size_t(y % Phases)]) {
      std::memcpy(out, same, N * 4);
    } else {
      Blend(out, Line.data(), HatchRow(y), N);
      PhaseRows[size_t(y % Phases)] = out;
    }
  }

  TBitmap& Source;
  TBitmap& View;
  const plat::TPoint Origin;
  const plat::TRect Dest;
  const int Zoom;
  const bool Transparent, Hatch, GridOn;
  const int Phases;  // of the hatch
  const uint32_t GridPx, HatchPx, Key;

  int Left = 0, Top = 0, Right = 0, Bottom = 0, LastCol = 0, SrcRows = 0;
  bool CloseRight = false;
  size_t N = 0;  // view pixels written per row
  std::vector<uint32_t> Line, Marked, HatchRows;
  std::vector<const uint32_t*> PhaseRows;  // view rows of the current line blended with each phase
  int LineRow = -1;
  bool LineHasKey = false, LineHasSoft = false;
};

}  // namespace

void DrawOver(TBitmap& dest, const plat::TRect& destRect, const TBitmap& src, const plat::TRect& srcRect,
              bool transparent, plat::TColor key) {
  const uint32_t k = SwapRedBlue(plat::ColorToRGB(key)) & 0xFFFFFF;
  const int w = std::min(destRect.Width(), srcRect.Width()), h = std::min(destRect.Height(), srcRect.Height());
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = PixelRow(src, srcRect.Top + y) + srcRect.Left;
    uint32_t* d = PixelRow(dest, destRect.Top + y) + destRect.Left;
    for (int x = 0; x < w; ++x)
      if (!(transparent && (s[x] & 0xFFFFFF) == k)) d[x] = OverPixel(s[x], d[x]);
  }
  dest.Changed();
}

void DrawZoomed(TBitmap& source, TBitmap& view, plat::TPoint origin, const plat::TRect& dest,
                int zoom, bool transparent, plat::TColor transparentColor, bool hatch,
                plat::TColor hatchColor, bool grid, plat::TColor gridColor) {
  MakePixels32(source);
  MakePixels32(view);
  if (zoom < 1) return;
  TZoomPaint(source, view, origin, dest, zoom, transparent, transparentColor, hatch, hatchColor, grid, gridColor)
      .Paint();
}
