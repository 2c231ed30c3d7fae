// Selection operations: whole-bitmap block transfers of the mask, the image and
// the floating selection, and the clipboard transfer of a selection.
#include <algorithm>
#include <cstdint>

#include "documents/PaletteRemap.h"
#include "documents/PixelRows.h"
#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Services.h"

using plat::TBitmap;
using plat::TRect;

namespace {

// Bytes of a 1-bit mask that are all white (0xFF) or all selected (0) are
// taken whole.
void RowBounds(const TBitmap& mask, const uint8_t* row, int y, int width, int& first, int& last) {
  first = -1;
  last = -1;
  const bool bits = mask.PixelFormat() == plat::pf1bit;
  for (int x = 0; x < width; ++x) {
    if (bits && (x & 7) == 0 && x + 8 <= width && (row[x >> 3] == 0xFF || row[x >> 3] == 0)) {
      if (row[x >> 3] == 0) {
        if (first < 0) first = x;
        last = x + 7;
      }
      x += 7;
      continue;
    }
    if (MaskSelected(mask, row, x, y)) {
      if (first < 0) first = x;
      last = x;
    }
  }
}

}  // namespace

bool SelectionBounds(const TBitmap& mask, TRect& box) {
  bool any = false;
  for (int y = 0; y < mask.Height(); ++y) {
    int first, last;
    RowBounds(mask, mask.ScanLine(y), y, mask.Width(), first, last);
    if (first < 0) continue;
    if (!any) {
      box = plat::Rect(first, y, last, y);
      any = true;
    } else {
      box.Left = std::min(box.Left, first);
      box.Right = std::max(box.Right, last);
      box.Bottom = y;
    }
  }
  return any;
}

std::unique_ptr<plat::TBitmap> NewUnselectedMask(int w, int h) {
  auto mask = std::make_unique<plat::TBitmap>();
  mask->SetPalette(CreateMonoPalette());
  mask->AllocateUnfilled(w, h, plat::pf1bit);
  plat::FillRect(*mask, plat::Rect(0, 0, w, h), plat::clWhite);
  return mask;
}

void TSelectBitmap::ClearSelection() {
  plat::FillRect(*Mask, plat::Rect(0, 0, Mask->Width(), Mask->Height()), plat::clWhite);
}

namespace {

constexpr uint32_t kWhitePixel = 0xFFFFFF;

// The pixel loops below read the mask row by row; rows and columns past it
// count as unselected.
struct TMaskRows {
  explicit TMaskRows(const TBitmap& mask) : Mask(mask) {}
  bool Selected(const uint8_t* row, int x, int y) const {
    return row && x < Mask.Width() && MaskSelected(Mask, row, x, y);
  }
  const uint8_t* Row(int y) const { return y < Mask.Height() ? Mask.ScanLine(y) : nullptr; }
  const TBitmap& Mask;
};

// Selects pixel x of the mask's row y (bit 0 of a 1-bit mask, else black).
inline void SelectPixel(TBitmap& mask, uint8_t* row, int x, int y) {
  if (mask.PixelFormat() == plat::pf1bit) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
  else mask.SetPixelColor(x, y, plat::clBlack);
}

}  // namespace

// Each of these goes over the pixels once, as the raster operations they
// stand for would in several passes: on a large picture the difference is seconds.
void TSelectBitmap::FloatSelection(bool erase, plat::TColor fill) {
  FloatX = 0;
  FloatY = 0;
  Floating.reset();
  MakePixels32(*Image);
  // The image's size, format, palette and transparency, with pixels of its own.
  auto f = std::make_unique<TBitmap>();
  f->Assign(*Image);
  f->AllocateUnfilled(Image->Width(), Image->Height(), Image->PixelFormat());
  const TMaskRows mask(*Mask);
  for (int y = 0; y < f->Height(); ++y) {
    const uint32_t* from = PixelRow(std::as_const(*Image), y);
    uint32_t* to = PixelRow(*f, y);
    const uint8_t* m = mask.Row(y);
    for (int x = 0; x < f->Width(); ++x) to[x] = mask.Selected(m, x, y) ? from[x] : kWhitePixel;
  }
  Floating = std::move(f);
  if (erase) EraseSelection(fill);
}

void TSelectBitmap::EraseSelection(plat::TColor fill) {
  MakePixels32(*Image);
  const uint32_t pixel = SwapRedBlue(plat::ColorToRGB(fill)) & 0xFFFFFF;
  const TMaskRows mask(*Mask);
  for (int y = 0; y < Image->Height(); ++y) {
    const uint8_t* m = mask.Row(y);
    if (!m) break;
    uint32_t* row = PixelRow(*Image, y);
    for (int x = 0; x < Image->Width(); ++x)
      if (mask.Selected(m, x, y)) row[x] = pixel;
  }
  Image->Changed();
}

void TSelectBitmap::DropSelection() {
  if (!Floating) return;
  // Gone on every way out.
  const std::unique_ptr<TBitmap> f = std::move(Floating);
  MakePixels32(*Image);
  MakePixels32(*f);
  TBitmap moved;
  moved.Assign(*Mask);
  ClearSelection();
  const TMaskRows was(moved);
  // The layer's pixels and selection land at (FloatX, FloatY); what falls
  // outside the picture is lost.
  const int64_t fx = FloatX, fy = FloatY;  // any offset, however far out
  const int x0 = int(std::min<int64_t>(std::max<int64_t>(0, -fx), f->Width()));
  const int x1 = int(std::max<int64_t>(x0, std::min<int64_t>({f->Width(), moved.Width(), Image->Width() - fx})));
  const int y0 = int(std::min<int64_t>(std::max<int64_t>(0, -fy), f->Height()));
  const int y1 = int(std::max<int64_t>(y0, std::min<int64_t>({f->Height(), moved.Height(), Image->Height() - fy})));
  for (int y = y0; y < y1; ++y) {
    const uint8_t* m = was.Row(y);
    const uint32_t* from = PixelRow(std::as_const(*f), y);
    uint32_t* to = PixelRow(*Image, y + FloatY);
    uint8_t* maskRow = Mask->ScanLine(y + FloatY);
    for (int x = x0; x < x1; ++x) {
      // The merge is what the view shows: the layer's unselected pixels are
      // and-ed in (they are white).
      if (!was.Selected(m, x, y)) {
        to[x + FloatX] &= from[x];
        continue;
      }
      to[x + FloatX] = from[x];
      SelectPixel(*Mask, maskRow, x + FloatX, y + FloatY);
    }
  }
  Image->Changed();
  Mask->Changed();
  FloatX = 0;
  FloatY = 0;
}

void TSelectBitmap::CopySelection(bool cut, plat::TColor fill) {
  TRect box;
  if (!SelectionBounds(*Mask, box)) return;
  const int w = box.Right - box.Left + 1, h = box.Bottom - box.Top + 1;
  MakePixels32(*Image);
  if (Floating) MakePixels32(*Floating);
  // The box of the selection: its pixels, of the layer when there is one; the
  // rest of the box marked as unselected.
  const TBitmap& source = Floating ? *Floating : *Image;
  const uint32_t unselected = SwapRedBlue(clMarkUnselected);
  TBitmap clipped;
  clipped.AllocateUnfilled(w, h, plat::pf32bit);
  const TMaskRows mask(*Mask);
  for (int y = 0; y < h; ++y) {
    const int sy = box.Top + y;
    const uint8_t* m = mask.Row(sy);
    uint32_t* to = PixelRow(clipped, y);
    const uint32_t* from = sy < source.Height() ? PixelRow(source, sy) : nullptr;
    for (int x = 0; x < w; ++x) {
      const int sx = box.Left + x;
      const uint32_t p = from && sx < source.Width() ? from[sx] : kWhitePixel;
      to[x] = mask.Selected(m, sx, sy) ? p : unselected & (Floating ? p : kWhitePixel);
    }
  }

  // The clipboard first: when it fails, a cut has not removed anything yet.
  plat::Services::Clipboard().SetBitmap(clipped);
  if (!cut) return;
  if (Floating) {
    ClearSelection();
    FloatX = 0;
    FloatY = 0;
    Floating.reset();
  } else {
    EraseSelection(fill);
  }
}

bool TSelectBitmap::PasteFromClipboard(int ditherMode) {
  plat::TClipboardService& clipboard = plat::Services::Clipboard();
  if (!clipboard.HasBitmap()) return false;
  std::unique_ptr<TBitmap> pasted = clipboard.GetBitmap();
  if (!pasted) return false;
  pasted->SetHandleType(plat::bmDIB);
  pasted->SetPixelFormat(plat::pf32bit);
  pasted->SetPalette(nullptr);

  DropSelection();
  ClearSelection();
  // A white layer with the pasted pixels at its top left; those marked as
  // unselected stay out of the layer and the selection.
  FloatSelection(false, plat::clWhite);
  const uint32_t mark = SwapRedBlue(clMarkUnselected);
  const int w = std::min({pasted->Width(), Floating->Width(), Mask->Width()});
  const int h = std::min({pasted->Height(), Floating->Height(), Mask->Height()});
  for (int y = 0; y < h; ++y) {
    const uint32_t* from = PixelRow(std::as_const(*pasted), y);
    uint32_t* to = PixelRow(*Floating, y);
    uint8_t* maskRow = Mask->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = from[x] & 0xFFFFFF;
      if (p == mark) continue;
      to[x] = p;
      SelectPixel(*Mask, maskRow, x, y);
    }
  }
  Floating->Changed();
  Mask->Changed();
  // The pasted pixels take the palette; transparent (and an icon's inverting)
  // pixels keep their exact colour.
  if (GetBitsPerPixel() <= 8) {
    plat::TColor keep = clMarkTransparent;
    RemapToPalette(*Floating, *GetPalette(), ditherMode, true, dynamic_cast<TIconFrame*>(this) != nullptr, keep);
  }
  return true;
}

void TSelectBitmap::ClearFloating() {
  if (Floating) plat::FillRect(*Floating, plat::Rect(0, 0, Floating->Width(), Floating->Height()), plat::clWhite);
}

void TSelectBitmap::DiscardFloating() { Floating.reset(); }
