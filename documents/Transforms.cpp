// Rotation, mirroring and the pixel filters, on rows of 32-bit pixels.
#include <algorithm>

#include "documents/GraphUtils.h"
#include "documents/PixelRows.h"
#include "documents/WorkBitmaps.h"

using plat::TBitmap;

namespace {

// Works on 32-bit rows and gives the bitmap its format back on every way out,
// so a 1-bit mask comes back as a 1-bit mask. Formats already stored in 32-bit
// words are moved as they are.
class TWorkOn32 {
public:
  explicit TWorkOn32(TBitmap& b) : B(b), Format(b.PixelFormat()), Mono(b.Monochrome()) {
    if (plat::StorageBits(Format) != 32) B.SetPixelFormat(plat::pf32bit);
  }
  ~TWorkOn32() {
    try {
      if (B.PixelFormat() != Format) B.SetPixelFormat(Format);
      if (Mono && !B.Monochrome()) B.SetMonochrome(true);
    } catch (...) {
      // A destructor must not throw; the bitmap then stays at 32 bits.
    }
  }
  TWorkOn32(const TWorkOn32&) = delete;
  TWorkOn32& operator=(const TWorkOn32&) = delete;

private:
  TBitmap& B;
  plat::TPixelFormat Format;
  bool Mono;
};

// Runs filter over the pixels of columns x0..x1 and rows y0..y1 that are
// selected and, in a transparent image, not of the transparent colour.
template <class Filter>
void EachFilteredPixel(TSelectBitmap& image, int x0, int x1, int y0, int y1, Filter filter) {
  TBitmap& bitmap = *image.Image;
  const TBitmap& mask = *image.Mask;
  const bool transparent = image.GetTransparent();
  const uint32_t key = SwapRedBlue(image.GetTransparentColor()) & 0xFFFFFF;
  const bool bits = mask.PixelFormat() == plat::pf1bit;
  for (int y = y0; y <= y1; ++y) {
    uint32_t* row = PixelRow(bitmap, y);
    const uint8_t* maskRow = mask.ScanLine(y);
    for (int x = x0; x <= x1; ++x) {
      // Eight unselected pixels at once.
      if (bits && (x & 7) == 0 && x + 7 <= x1 && maskRow[x >> 3] == 0xFF) {
        x += 7;
        continue;
      }
      if (!MaskSelected(mask, maskRow, x, y)) continue;
      if (transparent && (row[x] & 0xFFFFFF) == key) continue;
      row[x] = filter(row[x], x, y);
    }
  }
}

constexpr int Tile = 64;

// Copies the tile at (x0, y0) of at most Tile x Tile pixels into buf.
void LoadTile(TBitmap& b, int x0, int y0, int w, int h, uint32_t (&buf)[Tile][Tile]) {
  for (int y = 0; y < h; ++y) std::copy_n(PixelRow(b, y0 + y) + x0, w, buf[y]);
}

// Writes buf, w columns by h rows, transposed at (x0, y0): column x of buf
// becomes row y0 + x.
void StoreTransposed(TBitmap& b, int x0, int y0, int w, int h, const uint32_t (&buf)[Tile][Tile]) {
  for (int x = 0; x < w; ++x) {
    uint32_t* row = PixelRow(b, y0 + x) + x0;
    for (int y = 0; y < h; ++y) row[y] = buf[y][x];
  }
}

// A square turns in place: transposed tile by tile through two small buffers
// (a power-of-two row length makes direct column walks thrash the cache),
// then every row reversed.
void RotateSquare90(TBitmap& bitmap) {
  const int n = bitmap.Width();
  static thread_local uint32_t a[Tile][Tile], b[Tile][Tile];
  for (int t0 = 0; t0 < n; t0 += Tile)
    for (int u0 = t0; u0 < n; u0 += Tile) {
      const int th = std::min(Tile, n - t0), uw = std::min(Tile, n - u0);
      // Tile A at columns u0.., rows t0..; its mirror B at columns t0.., rows u0...
      LoadTile(bitmap, u0, t0, uw, th, a);
      if (u0 != t0) LoadTile(bitmap, t0, u0, th, uw, b);
      StoreTransposed(bitmap, t0, u0, uw, th, a);
      if (u0 != t0) StoreTransposed(bitmap, u0, t0, th, uw, b);
    }
  for (int y = 0; y < n; ++y) std::reverse(PixelRow(bitmap, y), PixelRow(bitmap, y) + n);
}

}  // namespace

void RotateBitmap90(TBitmap& bitmap) {
  TWorkOn32 keep(bitmap);
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w == h) {
    RotateSquare90(bitmap);
    return;
  }
  TBitmap rotated(h, w, bitmap.PixelFormat());
  rotated.SetPalette(bitmap.Palette());
  // In tiles, so that neither side walks the memory a column at a time.
  for (int y0 = 0; y0 < h; y0 += Tile)
    for (int x0 = 0; x0 < w; x0 += Tile) {
      const int y1 = std::min(h, y0 + Tile), x1 = std::min(w, x0 + Tile);
      for (int y = y0; y < y1; ++y) {
        const uint32_t* src = PixelRow(bitmap, y);
        for (int x = x0; x < x1; ++x) PixelRow(rotated, x)[h - 1 - y] = src[x];
      }
    }
  bitmap.SwapContents(rotated);
}

void RotateBitmap180(TBitmap& bitmap) {
  TWorkOn32 keep(bitmap);
  const int w = bitmap.Width(), h = bitmap.Height();
  for (int y = 0; y < h / 2; ++y) {
    uint32_t *a = PixelRow(bitmap, y), *b = PixelRow(bitmap, h - 1 - y);
    std::reverse(a, a + w);
    std::reverse(b, b + w);
    std::swap_ranges(a, a + w, b);
  }
  if (h % 2) {
    uint32_t* mid = PixelRow(bitmap, h / 2);
    std::reverse(mid, mid + w);
  }
}

void MirrorBitmapH(TBitmap& bitmap) {
  if (bitmap.Width() <= 1) return;
  TWorkOn32 keep(bitmap);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint32_t* r = PixelRow(bitmap, y);
    std::reverse(r, r + bitmap.Width());
  }
}

void MirrorBitmapV(TBitmap& bitmap) {
  const int h = bitmap.Height();
  if (h <= 1) return;
  TWorkOn32 keep(bitmap);
  for (int y = 0; y < h / 2; ++y)
    std::swap_ranges(PixelRow(bitmap, y), PixelRow(bitmap, y) + bitmap.Width(), PixelRow(bitmap, h - 1 - y));
}

namespace {

template <class Op>
void EachBitmap(TSelectBitmap& image, Op op) {
  op(*image.Image);
  op(*image.Mask);
  if (image.Floating) op(*image.Floating);
}

}  // namespace

void RotateImage90(TSelectBitmap& image) {
  EachBitmap(image, RotateBitmap90);
  image.Edits.Then({{}, false, plat::trRotate90});
  const int oldWidth = image.Width, oldHeight = image.Height;
  image.SetWidth(oldHeight);
  image.SetHeight(oldWidth);
}

// Each notes its turn in the edits, for a save that turns the file's own blocks.
void RotateImage180(TSelectBitmap& image) {
  EachBitmap(image, RotateBitmap180);
  image.Edits.Then({{}, false, plat::trRotate180});
}
void MirrorImageH(TSelectBitmap& image) {
  EachBitmap(image, MirrorBitmapH);
  image.Edits.Then({{}, false, plat::trMirrorX});
}
void MirrorImageV(TSelectBitmap& image) {
  EachBitmap(image, MirrorBitmapV);
  image.Edits.Then({{}, false, plat::trMirrorY});
}

void ApplyPixelFilter(TSelectBitmap& image, TPixelFilter filter) {
  MakePixels32(*image.Image);
  const int w = std::min(image.Image->Width(), image.Mask->Width());
  const int h = std::min(image.Image->Height(), image.Mask->Height());
  EachFilteredPixel(image, 0, w - 1, 0, h - 1, [filter](uint32_t p, int, int) { return filter(p); });
}

void ApplyGradientFilter(TSelectBitmap& image, TGradientFilter filter, uint32_t parameter) {
  MakePixels32(*image.Image);
  plat::TRect box;
  if (!SelectionBounds(*image.Mask, box)) return;
  const int spanX = box.Right - box.Left, spanY = box.Bottom - box.Top;
  const int x1 = std::min(box.Right, image.Image->Width() - 1);
  const int y1 = std::min(box.Bottom, image.Image->Height() - 1);
  EachFilteredPixel(image, box.Left, x1, box.Top, y1, [&](uint32_t p, int x, int y) {
    return filter(p, parameter, x - box.Left, y - box.Top, spanX, spanY);
  });
}

void MaskFromColor(TBitmap& bitmap, plat::TColor color, bool invert) {
  MakePixels32(bitmap);
  const uint32_t key = SwapRedBlue(color) & 0xFFFFFF;
  const uint32_t match = invert ? 0x000000 : 0xFFFFFF, other = match ^ 0xFFFFFF;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint32_t* row = PixelRow(bitmap, y);
    for (int x = 0; x < bitmap.Width(); ++x) row[x] = (row[x] & 0xFFFFFF) == key ? match : other;
  }
}
