// Making a picture built from full frames smaller: sorted tables, pixels that
// repeat the previous frame made transparent, transparent borders cropped,
// blocks and frames that carry nothing dropped.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <vector>

#include "gif/GIFCoding.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"
#include "gif/GIFMaskChoice.h"
#include "gif/GIFPicture.h"
#include "platform/system/Stream.h"

namespace {

int DisposalOf(const TGIFSubImage* frame) {
  return frame->GraphicControl ? frame->GraphicControl->DisposalMethod() : -1;
}

bool Restores(const TGIFSubImage* frame) {
  int d = DisposalOf(frame);
  return d == 2 || d == 3;
}

int TransparentIndexOf(const TGIFSubImage* frame) { return frame->GraphicControl->TransparentIndex(); }

// The code bits a frame on the global table needs with its indices renumbered.
int NeededDepth(const std::array<bool, 256>& used, const TColormapReverse& map) {
  int top = 0;
  for (int i = 0; i < 256; ++i)
    if (used[size_t(i)]) top = std::max(top, int(map[size_t(i)]));
  return BitsForColorCount(top + 1);
}

// Renumbers the global table so that the colours of the most frames that can
// do with fewer code bits come first, when that narrows the codes; every
// frame is then written with the code size its pixels need.
void NarrowCodes(TGIFOwner& picture) {
  TGIFColorMap& global = picture.ScreenHeader.ColorMap;
  const int n = global.Count();
  std::vector<std::array<bool, 256>> used;
  int64_t score[256] = {};  // frames that use the colour, then its pixels
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = picture.Frames.FrameAt(i);
    f->NarrowCodes = true;
    if (f->IsEmpty() || f->LocalColorMap.Count() > 0) continue;
    std::array<bool, 256>& u = used.emplace_back();
    u.fill(false);
    int64_t pixels[256] = {};
    for (int64_t k = 0; k < f->PixelBufferSize; ++k) ++pixels[f->PixelBuffer[size_t(k)]];
    // A transparent index no pixel holds needs no code.
    for (int c = 0; c < 256; ++c) u[size_t(c)] = pixels[c] > 0;
    for (int c = 0; c < 256; ++c) score[c] += pixels[c];
  }
  if (n < 2 || used.empty()) return;
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return score[a] > score[b]; });
  TColormapReverse map, same;
  for (int i = 0; i < 256; ++i) map[size_t(i)] = same[size_t(i)] = uint8_t(i);
  for (int k = 0; k < n; ++k) map[size_t(order[size_t(k)])] = uint8_t(k);
  int before = 0, after = 0;
  for (const auto& u : used) {
    before += std::max(2, NeededDepth(u, same));
    after += std::max(2, NeededDepth(u, map));
  }
  if (after >= before) return;
  global.RemapPixels(map);
  std::vector<TGIFColor> old(global.Entries(), global.Entries() + n);
  for (int i = 0; i < n; ++i) global.Entries()[map[size_t(i)]] = old[size_t(i)];
  uint8_t& background = picture.ScreenHeader.ScreenDescriptor[5];
  if (background < n) background = map[background];
  global.SetSorted(false);
  global.Changed();
}

}  // namespace

void TGIFSubImage::MaskUnchangedPixels(TGIFSubImage* previous, bool cropped) {
  if (IsEmpty() || !previous || previous->IsEmpty() || Restores(previous)) return;
  plat::TRect r = plat::IntersectRect(BoundsRect(), previous->BoundsRect());
  if (r.Width() <= 0 || r.Height() <= 0) return;
  const bool wasTransparent = Transparent && GraphicControl;
  if (!wasTransparent && !Image && LocalColorMap.Count() == 0) return;
  const int t = wasTransparent ? TransparentIndexOf(this) : -1;
  const int pt = previous->Transparent && previous->GraphicControl ? TransparentIndexOf(previous) : -1;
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
  // Pixels that show what the previous frame already shows may turn transparent.
  std::vector<uint8_t> freedom(size_t(PixelBufferSize), pfKeep);
  if (t >= 0)
    for (size_t i = 0; i < freedom.size(); ++i)
      if (PixelBuffer[i] == t) freedom[i] = pfClear;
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
      freedom[size_t(y - st) * size_t(w) + size_t(x - sl)] = pfFree;
      any = true;
    }
  }
  if (!any) return;
  TMasking m = ChooseMasking(*this, freedom, cropped);
  if (m.Pixels.empty()) return;
  std::memcpy(PixelBuffer.get(), m.Pixels.data(), m.Pixels.size());
  if (!m.Table.empty()) {
    LocalColorMap.Reset();
    for (const TGIFColor& c : m.Table) LocalColorMap.AddColor(TripletToColor(c));
  } else if (m.AppendEntry) {
    ActiveColorMap().AddColor(plat::clBlack);
  }
  TGIFGraphicControlExtension* gce = GraphicControl;
  if (!gce) {
    gce = new TGIFGraphicControlExtension(this);
    GraphicControl = gce;
    ExtensionList.Append(gce);
  }
  gce->SetHasTransparency(true);
  gce->SetTransparentIndex(m.Transparent);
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
      if (Restores(f) && !(next->Transparent && next->GraphicControl && FrameHoldsIndex(*next, TransparentIndexOf(next)))) {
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
      if (f->Transparent && f->GraphicControl && !FrameHoldsIndex(*f, TransparentIndexOf(f))) {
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
  if (options & (opMaskUnchanged | opTrimBorders)) NarrowCodes(*this);
}
