// Making a picture built from full frames smaller: sorted tables, pixels that
// repeat the previous frame made transparent, transparent borders cropped,
// blocks and frames that carry nothing dropped.
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <vector>

#include "gif/GIFCoding.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"
#include "gif/GIFPicture.h"
#include "platform/system/Stream.h"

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

// An index no pixel of the frame holds.
int UnusedIndex(const TGIFSubImage& frame, int count) {
  bool used[256] = {};
  const uint8_t* px = frame.PixelBuffer.get();
  for (int64_t i = 0; i < frame.PixelBufferSize; ++i) used[px[i]] = true;
  for (int i = 0; i < count && i < 256; ++i)
    if (!used[i]) return i;
  return -1;
}

bool HoldsIndex(const TGIFSubImage& frame, int index) {
  return BufferHoldsIndex(frame.PixelBuffer.get(), uint8_t(index), frame.PixelBufferSize);
}

// Where the transparent index for masking comes from. Appending within the
// table's padding costs nothing; growing a full local table doubles it, which
// masking has to pay for.
struct TTransparentChoice {
  int Index = -1;
  bool Append = false;  // the index is a new black entry
  bool Grows = false;   // the new entry doubles the local table
};

TTransparentChoice ChooseTransparentIndex(TGIFSubImage& frame) {
  TTransparentChoice c;
  const bool local = frame.LocalColorMap.Count() > 0;
  TGIFOwner* picture = frame.Image;
  if (!local && !picture) return c;
  if (!local)
    // Frames on the global table share one transparent index where they can.
    for (int i = 0; i < picture->Frames.ItemCount(); ++i) {
      TGIFSubImage* other = picture->Frames.FrameAt(i);
      if (other != &frame && other->Transparent && other->GraphicControl &&
          other->LocalColorMap.Count() == 0 && !HoldsIndex(frame, TransparentIndexOf(other)))
        return {TransparentIndexOf(other), false, false};
    }
  const int n = local ? frame.LocalColorMap.Count() : picture->ScreenHeader.ColorMap.Count();
  if (n >= 1 && n <= 255 && (n & (n - 1)) != 0) return {n, true, false};
  if (int unused = UnusedIndex(frame, n); unused >= 0) return {unused, false, false};
  // A full global table stays: growing it would widen the codes of every frame on it.
  if (local && n < 256) return {n, true, true};
  return c;
}

// The size of the frame's pixel data with these pixels, cropped to what is not
// transparent when the frame is to be cropped.
int64_t CodedSize(TGIFSubImage& frame, const uint8_t* px, int transparent, bool cropped,
                  int extraDepth) {
  const int w = frame.BoundValue(3), h = frame.BoundValue(4);
  int left = 0, top = 0, right = w - 1, bottom = h - 1;
  if (cropped) {
    left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[size_t(y) * size_t(w) + size_t(x)] != transparent) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return 0;
  }
  const int cw = right - left + 1, ch = bottom - top + 1;
  std::vector<uint8_t> crop(size_t(cw) * size_t(ch));
  for (int y = 0; y < ch; ++y)
    std::memcpy(&crop[size_t(y) * size_t(cw)], &px[size_t(top + y) * size_t(w) + size_t(left)], size_t(cw));
  const bool local = frame.LocalColorMap.Count() > 0;
  const int depth = (local ? frame.LocalColorMap.BitDepth() : frame.Image->MaxColorDepth()) + extraDepth;
  plat::TMemoryStream out;
  WriteGIFFramePixels(out, crop.data(), cw, ch, frame.IsInterlaced(), depth, 256,
                      frame.Image ? frame.Image->CompressionMethod : 0, nullptr);
  return out.Size();
}

}  // namespace

void TGIFSubImage::MaskUnchangedPixels(TGIFSubImage* previous, bool cropped) {
  if (IsEmpty() || !previous || previous->IsEmpty() || Restores(previous)) return;
  plat::TRect r = plat::IntersectRect(BoundsRect(), previous->BoundsRect());
  if (r.Width() <= 0 || r.Height() <= 0) return;
  const bool wasTransparent = Transparent && GraphicControl;
  if (!wasTransparent && !Image && LocalColorMap.Count() == 0) return;
  int t = wasTransparent ? TransparentIndexOf(this) : -1;
  int pt = previous->Transparent && previous->GraphicControl ? TransparentIndexOf(previous) : -1;
  TGIFColorMap& cs = ActiveColorMap();
  TGIFColorMap& cp = previous->ActiveColorMap();
  // Entries are read only below the table's count; a pixel beyond it matches nothing by colour.
  auto entry = [](TGIFColorMap& map, int i, TGIFColor& out) {
    if (i >= map.Count()) return false;
    out = map.Entries()[i];
    return true;
  };
  const int w = BoundValue(3);
  const int sl = BoundValue(1), st = BoundValue(2), pl = previous->BoundValue(1), ptop = previous->BoundValue(2);
  // Pixels that show what the previous frame already shows.
  std::vector<uint8_t> unchanged(size_t(PixelBufferSize), 0);
  bool any = false;
  for (int y = r.Top; y < r.Bottom; ++y) {
    const uint8_t* srow = PixelRow(y - st);
    const uint8_t* prow = previous->PixelRow(y - ptop);
    for (int x = r.Left; x < r.Right; ++x) {
      const uint8_t s = srow[x - sl], p = prow[x - pl];
      if (s == t || p == pt) continue;
      TGIFColor a, b;
      bool same = (&cs == &cp && s == p) ||
                  (entry(cs, s, a) && entry(cp, p, b) && a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue);
      if (!same) continue;
      unchanged[size_t(y - st) * size_t(w) + size_t(x - sl)] = 1;
      any = true;
    }
  }
  if (!any) return;
  TTransparentChoice choice;
  if (!wasTransparent) {
    choice = ChooseTransparentIndex(*this);
    if (choice.Index < 0) return;
    t = choice.Index;
  }

  // Every unchanged pixel masked, or only those that do not continue the colour
  // run on their left (long runs code as well as transparency does and keep
  // the frame's rows whole); the frame as it is competes too when masking
  // would need a new transparent index.
  const uint8_t* px = PixelBuffer.get();
  std::vector<uint8_t> all(px, px + PixelBufferSize), runs(all);
  for (size_t i = 0; i < all.size(); ++i)
    if (unchanged[i]) {
      all[i] = uint8_t(t);
      if (i % size_t(w) == 0 || px[i - 1] != px[i] || runs[i - 1] == uint8_t(t)) runs[i] = uint8_t(t);
    }
  const int extra = choice.Grows ? 1 : 0;
  const int64_t tableCost = choice.Grows ? 3 * LocalColorMap.Count() : 0;
  const int64_t sizeAll = CodedSize(*this, all.data(), t, cropped, extra) + tableCost;
  const int64_t sizeRuns = CodedSize(*this, runs.data(), t, cropped, extra) + tableCost;
  const int64_t sizeAsIs = wasTransparent ? INT64_MAX : CodedSize(*this, px, -1, false, 0);
  if (sizeAsIs < std::min(sizeAll, sizeRuns)) return;
  std::memcpy(PixelBuffer.get(), (sizeRuns < sizeAll ? runs : all).data(), all.size());

  if (choice.Append) {
    if (LocalColorMap.Count() > 0)
      LocalColorMap.AddColor(plat::clBlack);
    else
      Image->ScreenHeader.ColorMap.AddColor(plat::clBlack);
  }
  if (!wasTransparent) {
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
    for (int i = 0; i + 1 < Frames.ItemCount(); ++i) {
      ++p;
      TGIFSubImage *f = frame(i), *next = frame(i + 1);
      // A transparent index that no pixel holds shows nothing underneath.
      if (Restores(f) && !(next->Transparent && next->GraphicControl && HoldsIndex(*next, TransparentIndexOf(next)))) {
        plat::TRect cut = plat::IntersectRect(f->BoundsRect(), next->BoundsRect());
        if (cut.Width() > 0 && cut.Height() > 0) {
          if (cut == next->BoundsRect()) f->GraphicControl->SetDisposalMethod(0);
          report();
        }
      }
    }
  } else {
    p += Frames.ItemCount();
  }

  if (options & opMaskUnchanged) {
    for (int i = Frames.ItemCount() - 1; i >= 1; --i) {
      ++p;
      int k = i - 1;
      while (k > 0 && DisposalOf(frame(k)) == 3) --k;
      frame(i)->MaskUnchangedPixels(frame(k), options & opTrimBorders);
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
    // After masking, which can use a transparent index no pixel holds yet.
    for (int i = 0; i < Frames.ItemCount(); ++i) {
      ++p;
      TGIFSubImage* f = frame(i);
      if (f->Transparent && f->GraphicControl && !HoldsIndex(*f, TransparentIndexOf(f))) {
        f->GraphicControl->SetHasTransparency(false);
        report();
      }
    }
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
