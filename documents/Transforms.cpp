// Rotation, mirroring and the pixel filters, on rows of 32-bit pixels.
#include <algorithm>
#include <vector>

#include "documents/GraphUtils.h"
#include "documents/MaskRows.h"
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

uint32_t* Row(TBitmap& b, int y) { return reinterpret_cast<uint32_t*>(b.Bits() + size_t(y) * b.Stride()); }

void Make32(TBitmap& b) {
  if (plat::StorageBits(b.PixelFormat()) != 32) b.SetPixelFormat(plat::pf32bit);
}

// Whether the filters may touch a pixel: selected, and not the transparent
// colour of a transparent image.
struct TFilterTest {
  explicit TFilterTest(const TSelectBitmap& image)
      : Mask(*image.Mask),
        Transparent(image.GetTransparent()),
        Key(SwapRedBlue(image.GetTransparentColor()) & 0xFFFFFF) {}
  bool operator()(const uint8_t* maskRow, int x, int y, uint32_t pixel) const {
    return MaskSelected(Mask, maskRow, x, y) && !(Transparent && (pixel & 0xFFFFFF) == Key);
  }
  const TBitmap& Mask;
  bool Transparent;
  uint32_t Key;
};

}  // namespace

void RotateBitmap90(TBitmap& bitmap) {
  TWorkOn32 keep(bitmap);
  const int w = bitmap.Width(), h = bitmap.Height();
  TBitmap rotated(h, w, bitmap.PixelFormat());
  rotated.SetPalette(bitmap.Palette());
  // In tiles, so that neither side walks the memory a column at a time.
  constexpr int Tile = 32;
  for (int y0 = 0; y0 < h; y0 += Tile)
    for (int x0 = 0; x0 < w; x0 += Tile) {
      const int y1 = std::min(h, y0 + Tile), x1 = std::min(w, x0 + Tile);
      for (int x = x0; x < x1; ++x) {
        uint32_t* dst = Row(rotated, x);
        for (int y = y0; y < y1; ++y) dst[h - 1 - y] = Row(bitmap, y)[x];
      }
    }
  bitmap.SwapContents(rotated);
}

void RotateBitmap180(TBitmap& bitmap) {
  TWorkOn32 keep(bitmap);
  const int w = bitmap.Width(), h = bitmap.Height();
  for (int y = 0; y < h / 2; ++y) {
    uint32_t *a = Row(bitmap, y), *b = Row(bitmap, h - 1 - y);
    std::reverse(a, a + w);
    std::reverse(b, b + w);
    std::swap_ranges(a, a + w, b);
  }
  if (h % 2) {
    uint32_t* mid = Row(bitmap, h / 2);
    std::reverse(mid, mid + w);
  }
}

void MirrorBitmapH(TBitmap& bitmap) {
  if (bitmap.Width() <= 1) return;
  TWorkOn32 keep(bitmap);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint32_t* r = Row(bitmap, y);
    std::reverse(r, r + bitmap.Width());
  }
}

void MirrorBitmapV(TBitmap& bitmap) {
  const int h = bitmap.Height();
  if (h <= 1) return;
  TWorkOn32 keep(bitmap);
  for (int y = 0; y < h / 2; ++y)
    std::swap_ranges(Row(bitmap, y), Row(bitmap, y) + bitmap.Width(), Row(bitmap, h - 1 - y));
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
  const int oldWidth = image.Width, oldHeight = image.Height;
  image.SetWidth(oldHeight);
  image.SetHeight(oldWidth);
}

void RotateImage180(TSelectBitmap& image) { EachBitmap(image, RotateBitmap180); }
void MirrorImageH(TSelectBitmap& image) { EachBitmap(image, MirrorBitmapH); }
void MirrorImageV(TSelectBitmap& image) { EachBitmap(image, MirrorBitmapV); }

void ApplyPixelFilter(TSelectBitmap& image, TPixelFilter filter) {
  TBitmap& bitmap = *image.Image;
  Make32(bitmap);
  const TFilterTest takesPart(image);
  const int w = std::min(bitmap.Width(), image.Mask->Width());
  const int h = std::min(bitmap.Height(), image.Mask->Height());
  for (int y = 0; y < h; ++y) {
    uint32_t* row = Row(bitmap, y);
    const uint8_t* maskRow = image.Mask->ScanLine(y);
    for (int x = 0; x < w; ++x)
      if (takesPart(maskRow, x, y, row[x])) row[x] = filter(row[x]);
  }
}

void ApplyGradientFilter(TSelectBitmap& image, TGradientFilter filter, uint32_t parameter) {
  TBitmap& bitmap = *image.Image;
  Make32(bitmap);
  plat::TRect box;
  if (!SelectionBounds(*image.Mask, box)) return;
  box.Right = std::min(box.Right, bitmap.Width() - 1);
  box.Bottom = std::min(box.Bottom, bitmap.Height() - 1);
  const TFilterTest takesPart(image);
  const int spanX = box.Right - box.Left, spanY = box.Bottom - box.Top;
  for (int y = box.Top; y <= box.Bottom; ++y) {
    uint32_t* row = Row(bitmap, y);
    const uint8_t* maskRow = image.Mask->ScanLine(y);
    for (int x = box.Left; x <= box.Right; ++x)
      if (takesPart(maskRow, x, y, row[x]))
        row[x] = filter(row[x], parameter, x - box.Left, y - box.Top, spanX, spanY);
  }
}

void MaskFromColor(TBitmap& bitmap, plat::TColor color, bool invert) {
  bitmap.SetHandleType(plat::bmDIB);
  bitmap.SetPixelFormat(plat::pf32bit);
  const uint32_t key = SwapRedBlue(color) & 0xFFFFFF;
  const uint32_t match = invert ? 0x000000 : 0xFFFFFF, other = match ^ 0xFFFFFF;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint32_t* row = Row(bitmap, y);
    for (int x = 0; x < bitmap.Width(); ++x) row[x] = (row[x] & 0xFFFFFF) == key ? match : other;
  }
}
