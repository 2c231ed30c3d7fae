// The tables and pixels a masked frame can be written with, and the choice
// among them by coded size.
#include "gif/GIFMaskChoice.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFCoding.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"
#include "platform/system/Stream.h"

namespace {

using TPixels = std::vector<uint8_t>;

// Where the transparent index for masking comes from. Appending within the
// table's padding costs nothing; growing a full local table doubles it, which
// masking has to pay for.
struct TTransparentChoice {
  int Index = -1;
  bool Append = false;  // the index is a new black entry
  bool Grows = false;   // the new entry doubles the local table
};

// An index no pixel of the frame holds.
int UnusedIndex(const TGIFSubImage& frame, int count) {
  bool used[256] = {};
  const uint8_t* px = frame.PixelBuffer.get();
  for (int64_t i = 0; i < frame.PixelBufferSize; ++i) used[px[i]] = true;
  for (int i = 0; i < count && i < 256; ++i)
    if (!used[i]) return i;
  return -1;
}

TTransparentChoice ChooseTransparentIndex(TGIFSubImage& frame) {
  TTransparentChoice c;
  const bool local = frame.LocalColorMap.Count() > 0;
  TGIFOwner* picture = frame.Image;
  if (!local && !picture) return c;
  if (!local)
    // Frames on the global table share one transparent index where they can.
    for (int i = 0; i < picture->Frames.ItemCount(); ++i) {
      TGIFSubImage* other = picture->Frames.FrameAt(i);
      if (other != &frame && other->Transparent && other->GraphicControl && other->LocalColorMap.Count() == 0 &&
          !FrameHoldsIndex(frame, other->GraphicControl->TransparentIndex()))
        return {other->GraphicControl->TransparentIndex(), false, false};
    }
  const int n = local ? frame.LocalColorMap.Count() : picture->ScreenHeader.ColorMap.Count();
  if (n >= 1 && n <= 255 && (n & (n - 1)) != 0) return {n, true, false};
  if (int unused = UnusedIndex(frame, n); unused >= 0) return {unused, false, false};
  // A full global table stays: growing it would widen the codes of every frame on it.
  if (local && n < 256) return {n, true, true};
  return c;
}

struct TArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The bounds of the pixels that are not transparent (t), or the whole frame.
TArea CodedArea(const uint8_t* px, int w, int h, int t, bool cropped) {
  if (!cropped) return {0, 0, w, h};
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[size_t(y) * size_t(w) + size_t(x)] != t) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The size of the frame's pixel data with these pixels, cropped to the area
// (CodedSize: to what is not transparent when the frame is to be cropped).
int64_t CodedSizeIn(TGIFSubImage& frame, const uint8_t* px, const TArea& a, int depth) {
  const int w = frame.BoundValue(3);
  if (a.Width == 0) return 0;
  if (a.Width == w && a.Height == frame.BoundValue(4)) return CodedBytes(frame, px, a.Width, a.Height, depth);
  TPixels crop(size_t(a.Width) * size_t(a.Height));
  for (int y = 0; y < a.Height; ++y)
    std::memcpy(&crop[size_t(y) * size_t(a.Width)], &px[size_t(a.Top + y) * size_t(w) + size_t(a.Left)],
                size_t(a.Width));
  return CodedBytes(frame, crop.data(), a.Width, a.Height, depth);
}

int64_t CodedSize(TGIFSubImage& frame, const uint8_t* px, int transparent, bool cropped, int depth) {
  return CodedSizeIn(frame, px, CodedArea(px, frame.BoundValue(3), frame.BoundValue(4), transparent, cropped), depth);
}

// The fewest bytes LZW codes count pixels to: the k-th code stands for at
// most k pixels, and every code takes more bits than the code size.
int64_t LeastLZWBytes(int64_t count, int depth) {
  int64_t codes = 0;
  while (codes * (codes + 1) / 2 < count) ++codes;
  const int64_t data = ((codes + 2) * (std::max(depth, 2) + 1) + 7) / 8;  // with the clear and end codes
  return 1 + data + (data + 254) / 255 + 1;
}

// How often a pixel's value differs from the one before it.
int64_t Changes(const TPixels& p) {
  int64_t n = 0;
  for (size_t i = 1; i < p.size(); ++i) n += p[i] != p[i - 1];
  return n;
}
constexpr double kFewerChanges = 0.97;

int64_t TableBytes(int count) { return count > 0 ? int64_t(3) << BitsForColorCount(count) : 0; }

// A table the frame can be written with, and its pixels in that table's indices.
struct TPlan {
  TPixels Own;   // the transparent index where a pixel must be transparent
  TPixels Free;  // 1: the pixel may show Own or be transparent
  int Depth = 0;
  int64_t TableBytes = 0;
  TMasking Result;  // all but the pixels
};

// Free pixels inside the coded area chosen by choose (own, free, count, out:
// pixels in coding order); the rest as in all.
template <class Choose>
TPixels ChosenInArea(TGIFSubImage& frame, const TPlan& plan, const TPixels& all, const TArea& a, Choose choose) {
  const int w = frame.BoundValue(3);
  TPixels out(all);
  if (!frame.IsInterlaced() && a.Left == 0 && a.Width == w) {
    // Whole rows top to bottom: the coding order is the frame's own.
    const size_t first = size_t(a.Top) * size_t(w);
    choose(&plan.Own[first], &plan.Free[first], int64_t(a.Width) * a.Height, &out[first]);
    return out;
  }
  TPixels own, free, chosen(size_t(a.Width) * size_t(a.Height));
  std::vector<size_t> at;  // frame position of each pixel in coding order
  at.reserve(chosen.size()), own.reserve(chosen.size()), free.reserve(chosen.size());
  for (int y : GIFRowOrder(a.Height, frame.IsInterlaced()))
    for (int x = 0; x < a.Width; ++x) {
      at.push_back(size_t(a.Top + y) * size_t(w) + size_t(a.Left + x));
      own.push_back(plan.Own[at.back()]);
      free.push_back(plan.Free[at.back()]);
    }
  choose(own.data(), free.data(), int64_t(own.size()), chosen.data());
  for (size_t k = 0; k < at.size(); ++k) out[at[k]] = chosen[k];
  return out;
}

// The plan's smallest pixels and their bytes, table included, or INT64_MAX
// when none comes below bound, and the area they code. Candidates: every
// free pixel transparent, chosen for the strings either way on a tie, and
// chosen for the fewest changes of value. (Measured on animations of every
// kind: the choice by colour runs, and none masked inside the coded area, win
// almost never and by a few bytes when they do; each cost a trial coding.)
int64_t BestPixels(TGIFSubImage& frame, const TPlan& plan, bool cropped, int64_t bound, TPixels& best, TArea& area,
                   TChoiceHistory* history) {
  const int w = frame.BoundValue(3);
  const uint8_t t = uint8_t(plan.Result.Transparent);
  TPixels all(plan.Own);
  for (size_t i = 0; i < all.size(); ++i)
    if (plan.Free[i]) all[i] = t;
  const TArea a = CodedArea(all.data(), w, frame.BoundValue(4), t, cropped);
  const bool skipped[2] = {history && !history->Worth(0), history && !history->Worth(1)};
  // Every free pixel transparent seldom wins: mostly it bounds the choices for strings.
  const bool tryAll = !history || history->Worth(2) || (skipped[0] && skipped[1]);
  int64_t bytes = tryAll ? CodedSizeIn(frame, all.data(), a, plan.Depth) + plan.TableBytes : INT64_MAX;
  TPixels chosen;
  // The chooser counts the bytes of LZW codes as it goes and gives up once
  // they cannot come below the smallest so far; the pixels are coded for a
  // count only where it cannot count them.
  const bool lzw = !frame.Image || frame.Image->CompressionMethod != 1;
  int won = 2;  // the smallest so far, numbered as TChoiceHistory numbers them; -1 the fewest changes
  for (const bool preferTransparent : {true, false}) {
    if (skipped[preferTransparent]) continue;
    const int64_t limit = lzw ? std::min(bytes, bound) - plan.TableBytes : INT64_MAX;
    int64_t counted = -1;
    TPixels c = ChosenInArea(frame, plan, all, a, [&](const uint8_t* own, const uint8_t* free, int64_t n, uint8_t* out) {
      counted = ChooseForStrings(own, free, n, t, plan.Depth, preferTransparent, limit, out);
    });
    if (counted == INT64_MAX) continue;
    const int64_t coded = lzw && counted >= 0 ? counted : CodedSizeIn(frame, c.data(), a, plan.Depth);
    if (const int64_t size = coded + plan.TableBytes; size < bytes)
      bytes = size, chosen = std::move(c), won = preferTransparent;
  }
  // Where runs of a colour cross what may be transparent, as a ball moving
  // over its own colour does, the strings miss the long runs. The fewest
  // changes of value won only where they were 3% fewer or more than the best
  // choice's (measured on animations of every kind), so it is coded only then.
  TPixels c = ChosenInArea(frame, plan, all, a, [&](const uint8_t* own, const uint8_t* free, int64_t n, uint8_t* out) {
    ChooseFewestRuns(own, free, n, t, out);
  });
  if (double(Changes(c)) < kFewerChanges * double(Changes(chosen.empty() ? all : chosen)))
    if (const int64_t size = CodedSizeIn(frame, c.data(), a, plan.Depth) + plan.TableBytes; size < bytes)
      bytes = size, chosen = std::move(c), won = -1;
  if (history)
    for (int k = 0; k < 3; ++k)
      if (k == 2 ? tryAll : !skipped[k]) history->Losses[k] = won == k ? 0 : history->Losses[k] + 1;
  if (bytes >= bound) return INT64_MAX;
  best = chosen.empty() ? std::move(all) : std::move(chosen);
  area = a;
  return bytes;
}

}  // namespace

int64_t CodedBytes(const TGIFSubImage& frame, const uint8_t* pixels, int width, int height, int depth) {
  plat::TCountingStream out;
  WriteGIFFramePixels(out, pixels, width, height, frame.IsInterlaced(), depth, 256,
                      frame.Image ? frame.Image->CompressionMethod : 0, nullptr);
  return out.Size();
}

bool FrameHoldsIndex(const TGIFSubImage& frame, int index) {
  const uint8_t* px = frame.PixelBuffer.get();
  return px && std::memchr(px, index, size_t(frame.PixelBufferSize)) != nullptr;
}

namespace {

int CurrentDepth(const TGIFSubImage& frame) {
  if (frame.LocalColorMap.Count() > 0) return frame.LocalColorMap.BitDepth();
  return frame.Image ? frame.Image->MaxColorDepth() : 0;
}

// The frame's own table with a transparent index it has or can take.
bool SameTablePlan(TGIFSubImage& frame, const TPixels& freedom, TPlan& plan) {
  TTransparentChoice choice;
  if (frame.Transparent && frame.GraphicControl)
    choice.Index = frame.GraphicControl->TransparentIndex();
  else if (choice = ChooseTransparentIndex(frame); choice.Index < 0)
    return false;
  const uint8_t* px = frame.PixelBuffer.get();
  plan.Own.assign(px, px + frame.PixelBufferSize);
  plan.Free.resize(freedom.size());
  for (size_t i = 0; i < freedom.size(); ++i) plan.Free[i] = freedom[i] == pfFree;
  plan.Depth = CurrentDepth(frame) + (choice.Grows ? 1 : 0);
  plan.TableBytes = frame.LocalColorMap.Count() > 0 ? int64_t(3) << plan.Depth : 0;
  plan.Result.Transparent = choice.Index;
  plan.Result.AppendEntry = choice.Append;
  return true;
}

// The frame's local table with an entry that no pixel which must show holds
// as the transparent index (free pixels holding it turn transparent); with
// cut, the table ends at the last entry still in use. Entries keep their indices.
bool FreedIndexPlan(TGIFSubImage& frame, const TPixels& freedom, bool cut, TPlan& plan) {
  const int n = frame.LocalColorMap.Count();
  if (!frame.Image || n == 0) return false;
  const uint8_t* px = frame.PixelBuffer.get();
  bool kept[256] = {};
  for (size_t i = 0; i < freedom.size(); ++i)
    if (freedom[i] == pfKeep) {
      if (px[i] >= n) return false;
      kept[px[i]] = true;
    }
  const int t = int(std::find(kept, kept + n, false) - kept);
  if (t == n) return false;
  plan.Own.assign(freedom.size(), uint8_t(t));
  plan.Free.assign(freedom.size(), 0);
  int top = t;
  for (size_t i = 0; i < freedom.size(); ++i)
    if (freedom[i] != pfClear && px[i] != t && px[i] < n) {
      plan.Own[i] = px[i];
      plan.Free[i] = freedom[i] == pfFree;
      top = std::max(top, int(px[i]));
    }
  if (!cut) top = n - 1;
  plan.Result.Table.assign(frame.LocalColorMap.Entries(), frame.LocalColorMap.Entries() + top + 1);
  plan.Depth = BitsForColorCount(top + 1);
  plan.TableBytes = TableBytes(top + 1);
  plan.Result.Transparent = t;
  return true;
}

}  // namespace

TMasking ChooseMasking(TGIFSubImage& frame, const std::vector<uint8_t>& freedom, bool cropped, bool cutTables,
                       TChoiceHistory* history) {
  if (history) ++history->Frames;
  TMasking best;
  int64_t bestBytes = INT64_MAX;
  bool sameTableKept = false;  // the frame's own table serves unchanged
  for (int kind = 0; kind < 2; ++kind) {
    TPlan plan;
    // A freed entry keeping the whole table only narrows the choice the
    // frame's own table leaves (it never won on any animation measured).
    if (kind == 1 && sameTableKept && !cutTables) break;
    if (!(kind == 0 ? SameTablePlan(frame, freedom, plan) : FreedIndexPlan(frame, freedom, cutTables, plan))) continue;
    if (kind == 0) sameTableKept = plan.Depth == CurrentDepth(frame);
    TPixels pixels;
    TArea area;
    if (const int64_t bytes = BestPixels(frame, plan, cropped, bestBytes, pixels, area, history); bytes < bestBytes) {
      bestBytes = bytes;
      best = std::move(plan.Result);
      best.Pixels = std::move(pixels);
      if (!frame.Image || frame.Image->CompressionMethod != 1) {
        best.Cropped = {bytes - plan.TableBytes, std::clamp(plan.Depth, 2, 8)};
        best.CroppedWidth = area.Width, best.CroppedHeight = area.Height;
        if (!cropped) best.Coded = best.Cropped;
      }
    }
  }
  if (best.Pixels.empty() || (frame.Transparent && frame.GraphicControl)) return best;
  const bool lzw = !frame.Image || frame.Image->CompressionMethod != 1;
  // The frame as it is cannot code shorter than the masking: no trial coding of it.
  if (lzw && LeastLZWBytes(frame.PixelBufferSize, CurrentDepth(frame)) + TableBytes(frame.LocalColorMap.Count()) >=
                 bestBytes)
    return best;
  const int64_t asIs = CodedSize(frame, frame.PixelBuffer.get(), -1, false, CurrentDepth(frame)) +
                       TableBytes(frame.LocalColorMap.Count());
  return asIs < bestBytes ? TMasking{} : best;
}

TMasking QuickMasking(TGIFSubImage& frame, const std::vector<uint8_t>& freedom) {
  TPlan plan;
  if (!SameTablePlan(frame, freedom, plan)) return {};
  const uint8_t t = uint8_t(plan.Result.Transparent);
  TMasking m = std::move(plan.Result);
  const bool lzw = !frame.Image || frame.Image->CompressionMethod != 1;
  int64_t counted = -1;
  const TArea whole{0, 0, frame.BoundValue(3), frame.BoundValue(4)};
  if (lzw) {
    m.Pixels = ChosenInArea(frame, plan, plan.Own, whole, [&](const uint8_t* own, const uint8_t* free, int64_t n, uint8_t* out) {
      counted = ChooseForStrings(own, free, n, t, plan.Depth, true, INT64_MAX, out);
    });
  } else {
    // The run-length coder gains nothing from the choice: every free pixel goes.
    m.Pixels.assign(plan.Own.size(), t);
    for (size_t i = 0; i < m.Pixels.size(); ++i) m.Pixels[i] = plan.Free[i] ? t : plan.Own[i];
  }
  if (counted >= 0) m.Coded = {counted, std::clamp(plan.Depth, 2, 8)};
  return m;
}
