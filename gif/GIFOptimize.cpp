// Making a picture built from full frames smaller: sorted tables, pixels that
// repeat the previous frame made transparent, transparent borders cropped,
// blocks and frames that carry nothing dropped.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"
#include "gif/GIFPicture.h"

namespace {

bool BufferHoldsIndex(const uint8_t* buffer, uint8_t value, int64_t length) {
  return buffer && std::memchr(buffer, value, size_t(length)) != nullptr;
}

int DisposalOf(const TGIFSubImage* frame) {
  return frame->GraphicControl ? frame->GraphicControl->DisposalMethod() : -1;
}

bool Restores(const TGIFSubImage* frame) {
  int d = DisposalOf(frame);
  return d == 2 || d == 3;
}

int TransparentIndexOf(const TGIFSubImage* frame) { return frame->GraphicControl->TransparentIndex(); }

bool HasSpareColorSlot(TGIFSubImage& frame) {
  int n = frame.LocalColorMap.Count();
  if (n == 0 && frame.Image) n = frame.Image->ScreenHeader.ColorMap.Count();
  return n >= 1 && n <= 255 && (n & (n - 1)) != 0;
}

int PickTransparentIndex(TGIFSubImage& frame) {
  if (frame.LocalColorMap.Count() > 0) return frame.LocalColorMap.AddColor(plat::clBlack);
  TGIFOwner* picture = frame.Image;
  for (int i = 0; i < picture->Frames.ItemCount(); ++i) {
    TGIFSubImage* other = picture->Frames.FrameAt(i);
    if (other != &frame && other->Transparent && other->GraphicControl && other->LocalColorMap.Count() == 0)
      return TransparentIndexOf(other);
  }
  return picture->ScreenHeader.ColorMap.AddColor(plat::clBlack);
}

}  // namespace

void TGIFSubImage::MaskUnchangedPixels(TGIFSubImage* previous) {
  if (IsEmpty() || !previous || previous->IsEmpty() || Restores(previous)) return;
  plat::TRect r = plat::IntersectRect(BoundsRect(), previous->BoundsRect());
  if (r.Width() <= 0 || r.Height() <= 0) return;
  bool wasTransparent = Transparent && GraphicControl;
  int t = -1;
  if (wasTransparent)
    t = TransparentIndexOf(this);
  else if (!Image || !HasSpareColorSlot(*this))
    return;
  bool pending = !wasTransparent;
  int pt = previous->Transparent && previous->GraphicControl ? TransparentIndexOf(previous) : -1;
  TGIFColorMap& cs = ActiveColorMap();
  TGIFColorMap& cp = previous->ActiveColorMap();
  // Entries are read only below the table's count; a pixel beyond it matches nothing by colour.
  auto entry = [](TGIFColorMap& map, int i, TGIFColor& out) {
    if (i >= map.Count()) return false;
    out = map.Entries()[i];
    return true;
  };
  int sl = BoundValue(1), st = BoundValue(2), pl = previous->BoundValue(1), ptop = previous->BoundValue(2);
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint8_t* srow = PixelRow(y - st);
    const uint8_t* prow = previous->PixelRow(y - ptop);
    for (int x = r.Left; x < r.Right; ++x) {
      uint8_t& s = srow[x - sl];
      uint8_t p = prow[x - pl];
      if (!pending && s == t) continue;
      if (p == pt) continue;
      TGIFColor a, b;
      bool same = (&cs == &cp && s == p) ||
                  (entry(cs, s, a) && entry(cp, p, b) && a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue);
      if (!same) continue;
      if (pending) {
        t = PickTransparentIndex(*this);
        pending = false;
      }
      s = uint8_t(t);
    }
  }
  if (!wasTransparent && !pending) {
    TGIFGraphicControlExtension* gce = GraphicControl;
    if (!gce) {
      gce = new TGIFGraphicControlExtension(this);
      GraphicControl = gce;
      ExtensionList.Append(gce);
    }
    gce->SetHasTransparency(true);
    gce->SetTransparentIndex(t);
  }
  DiscardBitmap();
  DiscardMask();
}

void TGIFSubImage::TrimTransparentBorders() {
  if (IsEmpty() || !Transparent || !GraphicControl) return;
  uint8_t t = uint8_t(TransparentIndexOf(this));
  int width = BoundValue(3), height = BoundValue(4);
  int left = 0, right = width - 1, top = 0, bottom = height - 1;
  const uint8_t* px = PixelBuffer.get();
  auto column = [&](int x) {
    for (int y = top; y <= bottom; ++y)
      if (px[int64_t(y) * width + x] != t) return false;
    return true;
  };
  auto row = [&](int y) {
    for (int x = left; x <= right; ++x)
      if (px[int64_t(y) * width + x] != t) return false;
    return true;
  };
  while (left <= right && column(left)) ++left;
  while (left <= right && column(right)) --right;
  if (left <= right) {
    while (top <= bottom && row(top)) ++top;
    while (top <= bottom && row(bottom)) --bottom;
  }
  if (left > right || top > bottom) {
    Clear();
    return;
  }
  int w = right - left + 1, h = bottom - top + 1;
  if (w == width && h == height) return;
  std::vector<uint8_t> kept(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(&kept[size_t(y) * w], px + int64_t(top + y) * width + left, size_t(w));
  // The new size reallocates the buffer; the screen already holds the smaller frame.
  SetBounds(BoundValue(1) + left, BoundValue(2) + top, w, h);
  std::memcpy(PixelBuffer.get(), kept.data(), kept.size());
  DiscardBitmap();
  DiscardMask();
}

void TGIFImage::OptimizeFrames(uint8_t options, uint8_t reduction, uint8_t /*ditherMode*/, int /*bits*/) {
  if (Frames.ItemCount() == 0) return;
  StopAllPainters();
  auto locked = PainterList.LockList();
  TGIFProgressSpan progress(this, "Optimizing...", nullptr);

  int p = 0, total = 6 * Frames.ItemCount();
  auto report = [&] { Progress(plat::psRunning, plat::MulDiv(p, 100, total), false, plat::TRect{}, "Optimizing..."); };
  auto frame = [&](int i) { return Frames.FrameAt(i); };

  if (options & opSortColorMaps) {
    if (ScreenHeader.ColorMap.Count() > 0) ScreenHeader.ColorMap.Optimize();
    for (int i = 0; i < Frames.ItemCount(); ++i) {
      ++p;
      if (frame(i)->LocalColorMap.Count() > 0) {
        frame(i)->LocalColorMap.Optimize();
        report();
      }
    }
  }

  if (options & opDropRedundant) {
    for (int i = 0; i < Frames.ItemCount(); ++i) {
      ++p;
      TGIFSubImage* f = frame(i);
      if (f->Transparent && f->GraphicControl &&
          !BufferHoldsIndex(f->PixelBuffer.get(), uint8_t(TransparentIndexOf(f)), f->PixelBufferSize)) {
        f->GraphicControl->SetHasTransparency(false);
        report();
      }
    }
    for (int i = 0; i + 1 < Frames.ItemCount(); ++i) {
      ++p;
      TGIFSubImage *f = frame(i), *next = frame(i + 1);
      if (Restores(f) && !next->Transparent) {
        plat::TRect cut = plat::IntersectRect(f->BoundsRect(), next->BoundsRect());
        if (cut.Width() > 0 && cut.Height() > 0) {
          if (cut == next->BoundsRect()) f->GraphicControl->SetDisposalMethod(0);
          report();
        }
      }
    }
  } else {
    p += 2 * Frames.ItemCount();
  }

  if (options & opMaskUnchanged) {
    for (int i = Frames.ItemCount() - 1; i >= 1; --i) {
      ++p;
      int k = i - 1;
      while (k > 0 && DisposalOf(frame(k)) == 3) --k;
      frame(i)->MaskUnchangedPixels(frame(k));
      report();
    }
  } else {
    p += Frames.ItemCount();
  }

  if (options & opTrimBorders) {
    for (int i = Frames.ItemCount() - 1; i >= 0; --i) {
      ++p;
      TGIFSubImage* f = frame(i);
      if (!f->IsEmpty() && f->Transparent) {
        int delay = f->GraphicControl ? f->GraphicControl->FrameDelay() : 0;
        f->TrimTransparentBorders();
        if (f->IsEmpty()) {
          if (i > 0 && frame(i - 1)->Transparent && frame(i - 1)->GraphicControl) {
            TGIFGraphicControlExtension* before = frame(i - 1)->GraphicControl;
            before->SetFrameDelay(uint16_t(before->FrameDelay() + delay));
          }
          Frames.DeleteItem(i);
        }
        report();
      }
    }
  } else {
    p += Frames.ItemCount();
  }

  p += Frames.ItemCount();

  if (options & opDropRedundant) {
    for (int i = Frames.ItemCount() - 1; i >= 0; --i) {
      TGIFSubImage* f = frame(i);
      for (int e = f->ExtensionList.ItemCount() - 1; e >= 0; --e) {
        TGIFExtension* ext = f->ExtensionList.ExtensionAt(e);
        bool drop = dynamic_cast<TGIFCommentExtension*>(ext) || dynamic_cast<TGIFTextExtension*>(ext) ||
                    dynamic_cast<TGIFUnknownAppExtension*>(ext) ||
                    (dynamic_cast<TGIFAppExtNSLoop*>(ext) && !(i == 0 && Frames.ItemCount() > 1));
        if (drop) f->ExtensionList.DeleteItem(e);
      }
      bool single = Frames.ItemCount() == 1;
      TGIFGraphicControlExtension* gce = f->GraphicControl;
      if (gce && (gce->FrameDelay() == 0 || single) && !gce->HasTransparency() && !gce->UserInput() &&
          (gce->DisposalMethod() < 2 || single))
        delete gce;
      if (f->IsEmpty() && f->ExtensionList.ItemCount() == 0) delete f;
    }
    report();
  } else if ((options & opReduce) && reduction == 9) {
    RaiseGIFError("Invalid reduction method");
  }
}
