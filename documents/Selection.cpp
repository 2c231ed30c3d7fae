// Selection operations: whole-bitmap block transfers of the mask, the image and
// the floating selection, and the clipboard transfer of a selection.
#include "documents/PixelRows.h"
#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Services.h"

using plat::TBitmap;
using plat::TRect;

namespace {

// The white rows of a 1-bit mask are 0xFF bytes; skip those quickly.
void RowBounds(const TBitmap& mask, const uint8_t* row, int y, int width, int& first, int& last) {
  first = -1;
  last = -1;
  const bool bits = mask.PixelFormat() == plat::pf1bit;
  for (int x = 0; x < width; ++x) {
    if (bits && (x & 7) == 0 && x + 8 <= width && row[x >> 3] == 0xFF) {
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

void TSelectBitmap::ClearSelection() {
  plat::FillRect(*Mask, plat::Rect(0, 0, Mask->Width(), Mask->Height()), plat::clWhite);
}

void TSelectBitmap::FloatSelection(bool erase, plat::TColor fill) {
  const TRect all = plat::Rect(0, 0, Width, Height);
  FloatX = 0;
  FloatY = 0;
  Floating.reset();
  auto f = std::make_unique<TBitmap>();
  f->Assign(*Image);
  plat::BitBlt(*f, all, *Mask, all, plat::SRCPAINT);
  Floating = std::move(f);
  if (erase) EraseSelection(fill);
}

void TSelectBitmap::EraseSelection(plat::TColor fill) {
  const TRect all = plat::Rect(0, 0, Width, Height);
  TBitmap filled(Width, Height, plat::pf32bit);
  plat::FillRect(filled, all, plat::ColorToRGB(fill));
  plat::BitBlt(filled, all, *Mask, all, plat::SRCPAINT);
  plat::BitBlt(*Image, all, *Mask, all, plat::MERGEPAINT);
  plat::BitBlt(*Image, all, filled, all, plat::SRCAND);
}

void TSelectBitmap::DropSelection() {
  if (!Floating) return;
  const TRect all = plat::Rect(0, 0, Width, Height);
  const TRect at = plat::Rect(FloatX, FloatY, FloatX + Width, FloatY + Height);
  {
    // Gone on every way out.
    const std::unique_ptr<TBitmap> f = std::move(Floating);
    plat::BitBlt(*Image, at, *Mask, all, plat::MERGEPAINT);
    plat::BitBlt(*Image, at, *f, all, plat::SRCAND);
  }
  TBitmap moved;
  moved.Assign(*Mask);
  ClearSelection();
  plat::BitBlt(*Mask, at, moved, all, plat::SRCCOPY);
  FloatX = 0;
  FloatY = 0;
}

void TSelectBitmap::CopySelection(bool cut, plat::TColor fill) {
  TRect box;
  if (!SelectionBounds(*Mask, box)) return;
  const int w = box.Right - box.Left + 1, h = box.Bottom - box.Top + 1;
  const TRect clip = plat::Rect(0, 0, w, h);
  const TRect all = plat::Rect(0, 0, Width, Height);
  const TRect at = plat::Rect(-box.Left, -box.Top, Width - box.Left, Height - box.Top);

  // Selected pixels white, the rest of the box clMarkUnselected, then the
  // selected pixels take the floating colours.
  TBitmap clipped(w, h, plat::pf32bit);
  plat::BrushCopy(clipped, clip, *Mask, plat::Rect(box.Left, box.Top, box.Right + 1, box.Bottom + 1),
                  plat::clWhite, 0x08F808);
  plat::BitBlt(clipped, clip, clipped, clip, plat::DSTINVERT);
  const bool wasFloating = Floating != nullptr;
  if (wasFloating) {
    plat::BitBlt(clipped, at, *Floating, all, plat::SRCAND);
  } else {
    FloatSelection(false, fill);
    const std::unique_ptr<TBitmap> f = std::move(Floating);
    plat::BitBlt(clipped, at, *f, all, plat::SRCAND);
  }

  // The clipboard first: when it fails, a cut has not removed anything yet.
  plat::Services::Clipboard().SetBitmap(clipped);
  if (!cut) return;
  if (wasFloating) {
    ClearSelection();
    FloatX = 0;
    FloatY = 0;
    Floating.reset();
  } else {
    EraseSelection(fill);
  }
}

void TSelectBitmap::PasteFromClipboard(int ditherMode) {
  plat::TClipboardService& clipboard = plat::Services::Clipboard();
  if (!clipboard.HasBitmap()) return;
  std::unique_ptr<TBitmap> pasted = clipboard.GetBitmap();
  if (!pasted) return;
  pasted->SetHandleType(plat::bmDIB);
  pasted->SetPixelFormat(plat::pf32bit);
  pasted->SetPalette(nullptr);

  DropSelection();
  ClearSelection();
  FloatSelection(false, plat::clWhite);
  const TRect area = plat::Rect(0, 0, pasted->Width(), pasted->Height());
  plat::DrawKeyed(*Floating, area, *pasted, area, clMarkUnselected);
  MaskFromColor(*pasted, clMarkUnselected, false);
  plat::BitBlt(*Mask, area, *pasted, area, plat::SRCCOPY);
  // The pasted pixels take the palette; transparent (and an icon's inverting)
  // pixels keep their exact colour.
  if (GetBitsPerPixel() <= 8) {
    plat::TColor keep = clMarkTransparent;
    RemapToPalette(*Floating, *GetPalette(), ditherMode, true, dynamic_cast<TIconFrame*>(this) != nullptr, keep);
  }
}

void TSelectBitmap::ClearFloating() {
  if (Floating) plat::FillRect(*Floating, plat::Rect(0, 0, Floating->Width(), Floating->Height()), plat::clWhite);
}

void TSelectBitmap::DiscardFloating() { Floating.reset(); }
