// Making a picture built from full frames smaller: sorted tables, pixels that
// repeat the previous frame made transparent, transparent borders cropped,
// blocks and frames that carry nothing dropped.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"
#include "gif/GIFMaskChoice.h"
#include "gif/GIFPicture.h"

namespace {

int DisposalOf(const TGIFSubImage* frame) {
  return frame->GraphicControl ? frame->GraphicControl->DisposalMethod() : -1;
}

bool Restores(const TGIFSubImage* frame) {
  int d = DisposalOf(frame);
  return d == 2 || d == 3;
}

int TransparentIndexOf(const TGIFSubImage* frame) { return frame->GraphicControl->TransparentIndex(); }

constexpr uint32_t kUnseen = 0x1000000;  // no colour known: nothing drawn, restored to background, or past a table

uint32_t ColourOf(const TGIFColor& c) { return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16; }

// The first index of each colour of a table.
class TColourIndex {
public:
  explicit TColourIndex(TGIFColorMap& map) {
    Keys.fill(kUnseen);
    for (int i = map.Count() - 1; i >= 0; --i) {
      const uint32_t c = ColourOf(map.Entries()[i]);
      size_t k = Slot(c);
      while (Keys[k] != kUnseen && Keys[k] != c) k = (k + 1) & (kSlots - 1);
      Keys[k] = c, Values[k] = uint8_t(i);
    }
  }
  void Add(uint32_t c, int i) {
    size_t k = Slot(c);
    while (Keys[k] != kUnseen) k = (k + 1) & (kSlots - 1);
    Keys[k] = c, Values[k] = uint8_t(i);
  }
  int Find(uint32_t c) const {
    for (size_t k = Slot(c);; k = (k + 1) & (kSlots - 1)) {
      if (Keys[k] == c) return Values[k];
      if (Keys[k] == kUnseen) return -1;
    }
  }

private:
  static constexpr size_t kSlots = 512;
  static size_t Slot(uint32_t c) { return (c * 2654435761u) >> 23; }
  std::array<uint32_t, kSlots> Keys;
  std::array<uint8_t, kSlots> Values{};
};

// What frames' pixels code to (with the table cleared when full), where a step
// has counted it: a later step that would code the same pixels again takes it.
struct TKnownSize {
  int64_t Bytes = -1;
  int Depth = 0, Width = 0, Height = 0;
};
class TKnownSizes {
public:
  void Note(const TGIFSubImage* f, const TKnownSize& size) { Sizes[f] = size; }
  // The bytes of the frame's pixels as they are at this code size, -1 when not known.
  int64_t Of(const TGIFSubImage* f, int depth) const {
    const auto k = Sizes.find(f);
    if (k == Sizes.end()) return -1;
    const TKnownSize& s = k->second;
    return s.Depth == depth && s.Width == f->BoundValue(3) && s.Height == f->BoundValue(4) ? s.Bytes : -1;
  }

private:
  std::unordered_map<const TGIFSubImage*, TKnownSize> Sizes;
};

// A frame on the global table: the indices its shown pixels hold and what its
// pixels code to at each code size. Coded sizes do not depend on which index
// stands for which colour, only on the code size, so each is worked out once.
// Its transparent pixels can take any index its shown pixels do not hold:
// after renumbering they take the lowest.
struct TGlobalFrame {
  TGIFSubImage* Frame;
  std::array<int64_t, 256> Pixels{};  // of each index, transparent pixels not counted
  int Clear = -1;                     // the transparent index, when pixels hold it
  int64_t CodedAt[9] = {};            // 0: not worked out yet
  const TKnownSizes* Known;

  TGlobalFrame(TGIFSubImage* frame, const TKnownSizes& known) : Frame(frame), Known(&known) {
    for (int64_t k = 0; k < frame->PixelBufferSize; ++k) ++Pixels[frame->PixelBuffer[size_t(k)]];
    if (frame->Transparent && frame->GraphicControl) {
      const int t = frame->GraphicControl->TransparentIndex();
      if (Pixels[size_t(t)] > 0) Clear = t, Pixels[size_t(t)] = 0;
    }
  }
  int64_t Coded(int depth) {
    if (CodedAt[depth] == 0 && Known->Of(Frame, depth) >= 0) CodedAt[depth] = Known->Of(Frame, depth) + 1;
    if (CodedAt[depth] == 0) {
      // The same pixels with their indices numbered from 0.
      uint8_t compact[256] = {};
      int next = 0;
      for (int i = 0; i < 256; ++i)
        if (Pixels[size_t(i)] > 0) compact[i] = uint8_t(next++);
      if (Clear >= 0) compact[Clear] = uint8_t(next);
      std::vector<uint8_t> px(Frame->PixelBuffer.get(), Frame->PixelBuffer.get() + Frame->PixelBufferSize);
      for (uint8_t& v : px) v = compact[v];
      CodedAt[depth] = CodedBytes(*Frame, px.data(), Frame->BoundValue(3), Frame->BoundValue(4), depth) + 1;
    }
    return CodedAt[depth];
  }
  // The transparent index after renumbering by map: the lowest one no shown pixel holds.
  int ClearAfter(const TColormapReverse& map) const {
    std::array<bool, 256> taken{};
    for (int i = 0; i < 256; ++i)
      if (Pixels[size_t(i)] > 0) taken[map[size_t(i)]] = true;
    return int(std::find(taken.begin(), taken.end(), false) - taken.begin());
  }
  // The code size it needs with the indices renumbered by map.
  int Depth(const TColormapReverse& map) const {
    int top = Clear >= 0 ? ClearAfter(map) : 0;
    for (int i = 0; i < 256; ++i)
      if (Pixels[size_t(i)] > 0) top = std::max(top, int(map[size_t(i)]));
    return std::max(2, BitsForColorCount(top + 1));
  }
  void Renumber(const TColormapReverse& map) {
    const int clear = Clear >= 0 ? ClearAfter(map) : -1;
    uint8_t* px = Frame->PixelBuffer.get();
    for (int64_t k = 0; k < Frame->PixelBufferSize; ++k)
      px[k] = int(px[k]) == Clear ? uint8_t(clear) : map[px[k]];
    if (Frame->Transparent && Frame->GraphicControl) {
      TGIFGraphicControlExtension& gce = *Frame->GraphicControl;
      gce.SetTransparentIndex(clear >= 0 ? clear : map[size_t(gce.TransparentIndex())]);
    }
  }
};

// How many frames the searches for a table order look at one by one.
constexpr size_t kSearchedFrames = 256;

TColormapReverse MapOfOrder(const std::vector<int>& order) {
  TColormapReverse map;
  for (int i = 0; i < 256; ++i) map[size_t(i)] = uint8_t(i);
  for (size_t k = 0; k < order.size(); ++k) map[size_t(order[k])] = uint8_t(k);
  return map;
}

// Orders of the n entries worth trying: as they are; by the pixels that hold
// each; by the frames that use each, then pixels; frame by frame, each time
// taking the frame that needs the fewest entries not placed yet, or the fewest
// for the bytes it codes to; and frame by frame in the order they show.
std::vector<std::vector<int>> CandidateOrders(std::vector<TGlobalFrame>& frames, int n) {
  std::array<int64_t, 256> pixels{}, users{};
  for (const TGlobalFrame& f : frames)
    for (int c = 0; c < n; ++c) pixels[size_t(c)] += f.Pixels[size_t(c)], users[size_t(c)] += f.Pixels[size_t(c)] > 0;
  std::vector<int> same(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) same[size_t(i)] = i;
  std::vector<int> byPixels(same), byUsers(same);
  auto morePixels = [&](int a, int b) { return pixels[size_t(a)] > pixels[size_t(b)]; };
  auto moreUsers = [&](int a, int b) {
    return users[size_t(a)] != users[size_t(b)] ? users[size_t(a)] > users[size_t(b)] : morePixels(a, b);
  };
  std::stable_sort(byPixels.begin(), byPixels.end(), morePixels);
  std::stable_sort(byUsers.begin(), byUsers.end(), moreUsers);
  // Entries frame by frame, the frames picked by next (done, placed), the
  // entries each adds sorted by less.
  auto frameByFrame = [&](auto next, auto less) {
    std::vector<int> order;
    std::vector<bool> placed(size_t(n), false), done(frames.size(), false);
    for (size_t round = 0; round < frames.size(); ++round) {
      const size_t pick = next(done, placed);
      done[pick] = true;
      std::vector<int> added;
      for (int c = 0; c < n; ++c)
        if (frames[pick].Pixels[size_t(c)] > 0 && !placed[size_t(c)]) added.push_back(c), placed[size_t(c)] = true;
      std::stable_sort(added.begin(), added.end(), less);
      order.insert(order.end(), added.begin(), added.end());
    }
    for (int c = 0; c < n; ++c)
      if (!placed[size_t(c)]) order.push_back(c);
    return order;
  };
  // The frame that needs fewest entries not placed yet for each byte it codes to.
  auto cheapest = [&](bool weighed) {
    return [&, weighed](const std::vector<bool>& done, const std::vector<bool>& placed) {
      size_t pick = 0;
      double fewest = 1e300;
      for (size_t f = 0; f < frames.size(); ++f) {
        if (done[f]) continue;
        int missing = 0;
        for (int c = 0; c < n; ++c) missing += frames[f].Pixels[size_t(c)] > 0 && !placed[size_t(c)];
        const double cost = weighed ? double(missing) / double(frames[f].Coded(8)) : missing;
        if (cost < fewest) fewest = cost, pick = f;
      }
      return pick;
    };
  };
  const std::vector<int> byFirstUse = frameByFrame(
      [](const std::vector<bool>& done, const std::vector<bool>&) {
        return size_t(std::find(done.begin(), done.end(), false) - done.begin());
      },
      morePixels);
  // Picking the cheapest frame each time costs frames squared: long animations go without.
  if (frames.size() > kSearchedFrames) return {same, byPixels, byUsers, byFirstUse};
  const std::vector<int> byFrames = frameByFrame(cheapest(false), morePixels);
  const std::vector<int> byBytes = frameByFrame(cheapest(true), moreUsers);
  return {same, byPixels, byUsers, byFirstUse, byFrames, byBytes};
}

// Tries, frame by frame from the largest, to bring the entries a frame holds
// at or past a power of two below it, in exchange for entries it does not
// hold that the fewest coded bytes use; keeps each exchange that pays.
template <class Total>
void LowerFrames(std::vector<TGlobalFrame>& frames, int n, TColormapReverse& map, int64_t& bytes, Total total) {
  std::array<int64_t, 256> weight{};  // the coded bytes of the frames that hold each entry
  for (TGlobalFrame& f : frames)
    for (int c = 0; c < n; ++c)
      if (f.Pixels[size_t(c)] > 0) weight[size_t(c)] += f.Coded(8);
  std::vector<size_t> bySize(frames.size());
  for (size_t i = 0; i < bySize.size(); ++i) bySize[i] = i;
  std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return frames[a].Coded(8) > frames[b].Coded(8); });
  // The largest frames only: each try weighs every frame.
  if (bySize.size() > kSearchedFrames) bySize.resize(kSearchedFrames);
  for (size_t i : bySize) {
    const TGlobalFrame& f = frames[i];
    const int limit = 1 << (f.Depth(map) - 1);
    if (limit < 2) continue;
    std::vector<int> high, low;  // entries by their index after map
    for (int c = 0; c < n; ++c) {
      if (f.Pixels[size_t(c)] > 0 && map[size_t(c)] >= limit) high.push_back(c);
      if (f.Pixels[size_t(c)] == 0 && map[size_t(c)] < limit) low.push_back(c);
    }
    if (high.empty() || high.size() > low.size()) continue;
    std::stable_sort(low.begin(), low.end(), [&](int a, int b) { return weight[size_t(a)] < weight[size_t(b)]; });
    TColormapReverse tried = map;
    for (size_t k = 0; k < high.size(); ++k) std::swap(tried[size_t(high[k])], tried[size_t(low[k])]);
    if (const int64_t b = total(tried); b < bytes) bytes = b, map = tried;
  }
}

// A frame keeps its full string table in use when that codes it shorter. A
// frame of fewer pixels than a table holds strings never fills it, nor one
// whose codes, at the narrowest width they start with, are too few. What is
// chosen stays coded for the save; a size known already spares coding the
// frame twice where late clears win.
void ChooseLateClears(TGIFOwner& picture, const TKnownSizes& known) {
  if (picture.CompressionMethod == 1) return;
  std::vector<uint8_t> whenFull, late;
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = picture.Frames.FrameAt(i);
    f->LateClears = false;
    if (f->IsEmpty() || f->PixelBufferSize < 4096 - 258) continue;
    int64_t fullBytes = -1;
    bool coded = false;
    try {
      fullBytes = known.Of(f, f->CodingDepth());
      if (fullBytes < 0) {
        f->CodePixels(whenFull);
        fullBytes = int64_t(whenFull.size()), coded = true;
      }
      const int depth = std::max(2, BitsForColorCount(*std::max_element(f->PixelBuffer.get(),
                                                                        f->PixelBuffer.get() + f->PixelBufferSize) + 1));
      if (fullBytes * 8 / (depth + 1) < 4096 - (1 << depth) - 2) {
        if (!coded) f->CodePixels(whenFull);
        continue;
      }
      f->LateClears = true;
      f->CodePixels(late);
      if (int64_t(late.size()) >= fullBytes) {
        f->LateClears = false;
        // The save codes the pixels when they were only counted.
        if (coded) f->KeepCodedPixels(whenFull);
        else f->CodePixels(whenFull);
      }
    } catch (const GIFException&) {
      // An index outside its table: saving reports it, as it did before.
      f->LateClears = false;
    }
  }
}

// Every frame is written with the code size its pixels need, and the
// transparent pixels of frames on the global table take the lowest index
// their frame does not show. With reorder the global table is renumbered in
// the order whose frames code smallest; without it the entries keep their
// indices (a document's palette comes back as it was saved). True when
// pixels were renumbered.
bool NarrowCodes(TGIFOwner& picture, bool reorder, TKnownSizes& known) {
  TGIFColorMap& global = picture.ScreenHeader.ColorMap;
  const int n = global.Count();
  std::vector<TGlobalFrame> frames;
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = picture.Frames.FrameAt(i);
    f->NarrowCodes = true;
    if (f->IsEmpty() || f->LocalColorMap.Count() > 0) continue;
    frames.emplace_back(f, known);
  }
  if (n < 2 || frames.empty()) return false;
  for (const TGlobalFrame& f : frames)
    for (int c = n; c < 256; ++c)
      if (f.Pixels[size_t(c)] > 0 || f.Clear == c) return false;  // an index past the table stays where it is
  if (!reorder) {
    // Only transparent pixels move, and coded sizes follow the code size
    // alone: worth it where a frame's code size drops, with no trial coding.
    const TColormapReverse same = MapOfOrder({});
    bool narrower = false;
    for (TGlobalFrame& f : frames) {
      const uint8_t* px = f.Frame->PixelBuffer.get();
      narrower |= f.Depth(same) < std::max(2, BitsForColorCount(*std::max_element(px, px + f.Frame->PixelBufferSize) + 1));
    }
    if (narrower)
      for (TGlobalFrame& f : frames) f.Renumber(same);
    return narrower;
  }
  auto total = [&](const TColormapReverse& map) {
    int64_t bytes = 0;
    for (TGlobalFrame& f : frames) bytes += f.Coded(f.Depth(map));
    return bytes;
  };
  TColormapReverse best = MapOfOrder({});
  int64_t bestBytes = INT64_MAX;
  const std::vector<std::vector<int>> orders = reorder ? CandidateOrders(frames, n) : std::vector<std::vector<int>>{{}};
  for (const std::vector<int>& order : orders) {
    const TColormapReverse map = MapOfOrder(order);
    if (const int64_t bytes = total(map); bytes < bestBytes) bestBytes = bytes, best = map;
  }
  if (reorder) LowerFrames(frames, n, best, bestBytes, total);
  int64_t asIs = 0;  // every frame's pixels as they are
  for (TGlobalFrame& f : frames) {
    const uint8_t* px = f.Frame->PixelBuffer.get();
    asIs += f.Coded(std::max(2, BitsForColorCount(*std::max_element(px, px + f.Frame->PixelBufferSize) + 1)));
  }
  // What each frame codes to at the code size it keeps.
  auto note = [&](const TColormapReverse* map) {
    for (TGlobalFrame& f : frames) {
      const uint8_t* px = f.Frame->PixelBuffer.get();
      const int depth = map ? f.Depth(*map)
                            : std::max(2, BitsForColorCount(*std::max_element(px, px + f.Frame->PixelBufferSize) + 1));
      known.Note(f.Frame, {f.Coded(depth) - 1, depth, f.Frame->BoundValue(3), f.Frame->BoundValue(4)});
    }
  };
  if (bestBytes >= asIs) {
    note(nullptr);
    return false;
  }
  note(&best);
  for (TGlobalFrame& f : frames) f.Renumber(best);
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = picture.Frames.FrameAt(i);
    if (f->IsEmpty() && f->LocalColorMap.Count() == 0 && f->GraphicControl)
      f->GraphicControl->SetTransparentIndex(best[f->GraphicControl->TransparentIndex()]);
  }
  std::vector<TGIFColor> old(global.Entries(), global.Entries() + n);
  for (int i = 0; i < n; ++i) global.Entries()[best[size_t(i)]] = old[size_t(i)];
  uint8_t& background = picture.ScreenHeader.ScreenDescriptor[5];
  if (background < n) background = best[background];
  global.SetSorted(false);
  global.Changed();
  return true;
}

// Whether the background colour can show: a frame restores to it, or the
// first frame leaves part of the screen or shows through.
bool BackgroundShows(TGIFOwner& picture) {
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = picture.Frames.FrameAt(i);
    if (DisposalOf(f) == 2) return true;
    if (i == 0 && (f->IsEmpty() || f->Transparent || f->BoundValue(1) > 0 || f->BoundValue(2) > 0 ||
                   f->BoundValue(3) < picture.ScreenHeader.ScreenWidth() ||
                   f->BoundValue(4) < picture.ScreenHeader.ScreenHeight()))
      return true;
  }
  return false;
}

// Frames with local tables of few colours each pay for a table apiece: the
// global table takes the colours of the first of them, in the order they
// show, where the tables dropped outweigh the global table's growth and the
// wider codes of the frames moved (each frame coded at its new code size).
// Of the sizes the global table may grow to, the one that saves most wins.
class TTableMerge {
public:
  TTableMerge(TGIFOwner& picture, TKnownSizes& known) : P(picture), Known(known) {}

  void Run() {
    TGIFColorMap& global = P.ScreenHeader.ColorMap;
    if (P.CompressionMethod == 1 || global.Count() == 0) return;
    for (int k = 0; k < P.Frames.ItemCount(); ++k) {
      TGIFSubImage* f = P.Frames.FrameAt(k);
      if (!f->IsEmpty() && f->LocalColorMap.Count() > 0) Locals.push_back(f);
    }
    if (Locals.size() < 2) return;
    const int n = global.Count();
    int64_t bestGain = 0;
    std::vector<TMove> best;
    for (int size = 1 << BitsForColorCount(n); size <= 256; size *= 2) {
      int64_t gain = int64_t(3) * ((1 << BitsForColorCount(n)) - size);
      std::vector<TMove> moves;
      std::vector<uint32_t> added;  // colours past the global table's, in order
      TColourIndex index(global);
      for (TGIFSubImage* f : Locals) {
        TMove m{f};
        if (!Plan(m, index, n, added, size)) break;
        gain += m.Gain;
        moves.push_back(std::move(m));
      }
      if (gain > bestGain) bestGain = gain, best = std::move(moves);
    }
    for (TMove& m : best) Apply(m);
  }

private:
  struct TMove {
    TGIFSubImage* Frame;
    TColormapReverse Map{};
    int Clear = -1;  // its transparent index on the global table
    std::vector<uint32_t> New;  // colours it adds
    int Depth = 0;   // its code size on the global table
    int64_t Gain = 0;
  };

  // Where the frame's colours go on the global table grown by added, within
  // size entries; the frame's gain. False when they do not fit (index and
  // added are then of no further use).
  bool Plan(TMove& m, TColourIndex& index, int n, std::vector<uint32_t>& added, int size) {
    TGIFSubImage* f = m.Frame;
    TGIFColorMap& local = f->LocalColorMap;
    const int t = f->Transparent && f->GraphicControl ? TransparentIndexOf(f) : -1;
    const uint8_t* px = f->PixelBuffer.get();
    bool used[256] = {};
    for (int64_t i = 0; i < f->PixelBufferSize; ++i) used[px[i]] = true;
    std::vector<bool> taken(256, false);
    int top = 0, before = 0;
    const size_t had = added.size();
    for (int i = 0; i < 256; ++i) {
      if (!used[i]) continue;
      before = i;
      if (i == t) continue;
      if (i >= local.Count()) return false;
      const uint32_t c = ColourOf(local.Entries()[i]);
      int g = index.Find(c);
      if (g < 0) {
        if (n + int(added.size()) >= size) return false;
        g = n + int(added.size());
        added.push_back(c);
        index.Add(c, g);
      }
      m.Map[size_t(i)] = uint8_t(g), taken[size_t(g)] = true, top = std::max(top, g);
    }
    if (t >= 0 && used[t]) {
      const int count = n + int(added.size());
      m.Clear = int(std::find(taken.begin(), taken.begin() + count, false) - taken.begin());
      if (m.Clear == count) {
        if (count >= size) return false;
        added.push_back(kUnseen);  // black, an entry no colour of a frame finds
      }
      top = std::max(top, m.Clear);
    }
    m.New.assign(added.begin() + int64_t(had), added.end());
    const int depth = std::max(2, BitsForColorCount(before + 1)), wider = std::max(2, BitsForColorCount(top + 1));
    m.Depth = wider;
    m.Gain = TableBytes(local.Count()) + Coded(f, depth) - Coded(f, wider);
    return true;
  }
  static int64_t TableBytes(int count) { return count > 0 ? int64_t(3) << BitsForColorCount(count) : 0; }
  // Each size tried weighs the same frames again: their coded sizes are kept.
  int64_t Coded(TGIFSubImage* f, int depth) {
    int64_t& kept = CodedAt[f][size_t(depth)];
    if (kept > 0) return kept - 1;
    int64_t bytes = Known.Of(f, depth);
    if (bytes < 0) bytes = CodedBytes(*f, f->PixelBuffer.get(), f->BoundValue(3), f->BoundValue(4), depth);
    kept = bytes + 1;
    return bytes;
  }
  void Apply(const TMove& m) {
    TGIFSubImage* f = m.Frame;
    // What it codes to on the global table, for the steps after.
    if (const int64_t kept = CodedAt[f][size_t(m.Depth)]; kept > 0)
      Known.Note(f, {kept - 1, m.Depth, f->BoundValue(3), f->BoundValue(4)});
    TGIFColorMap& global = P.ScreenHeader.ColorMap;
    for (const uint32_t c : m.New)
      global.AddColor(c == kUnseen ? plat::clBlack : plat::RGB(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)));
    const int t = f->Transparent && f->GraphicControl ? TransparentIndexOf(f) : -1;
    uint8_t* px = f->PixelBuffer.get();
    for (int64_t i = 0; i < f->PixelBufferSize; ++i) px[i] = int(px[i]) == t ? uint8_t(m.Clear) : m.Map[px[i]];
    if (t >= 0) {
      if (m.Clear >= 0) f->GraphicControl->SetTransparentIndex(m.Clear);
      else f->GraphicControl->SetHasTransparency(false);  // no pixel holds it
    }
    f->LocalColorMap.Reset();
    f->LocalColorMap.Changed();
    f->DiscardBitmap();
    f->DiscardMask();
    global.Changed();
  }

  TGIFOwner& P;
  TKnownSizes& Known;
  std::vector<TGIFSubImage*> Locals;
  std::unordered_map<const TGIFSubImage*, std::array<int64_t, 9>> CodedAt;  // bytes + 1, 0 not known
};

// Cuts the global table after the last entry anything can show: the pixels and
// transparent indices of the frames on it, and the background colour where it
// can show. A background past the cut becomes entry 0.
void CutGlobalTable(TGIFOwner& picture) {
  TGIFColorMap& global = picture.ScreenHeader.ColorMap;
  const int n = global.Count();
  if (n <= 2) return;
  int top = 1;
  const bool backgroundShows = BackgroundShows(picture);
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = picture.Frames.FrameAt(i);
    if (f->LocalColorMap.Count() > 0) continue;
    if (f->Transparent && f->GraphicControl) top = std::max(top, int(f->GraphicControl->TransparentIndex()));
    const uint8_t* px = f->PixelBuffer.get();
    if (px && f->PixelBufferSize > 0) top = std::max(top, int(*std::max_element(px, px + f->PixelBufferSize)));
  }
  uint8_t& background = picture.ScreenHeader.ScreenDescriptor[5];
  if (backgroundShows) top = std::max(top, int(background));
  if (top + 1 >= n || BitsForColorCount(top + 1) == BitsForColorCount(n)) return;
  if (background > top) background = 0;
  std::vector<TGIFColor> kept(global.Entries(), global.Entries() + top + 1);
  global.Reset();
  for (const TGIFColor& c : kept) global.AddColor(TripletToColor(c));
  global.Changed();
}

// A frame whose local table's colours, those its pixels show, the global
// table holds moves onto the global table where its pixels code no wider:
// the local table's bytes are saved.
void OntoGlobalTable(TGIFOwner& picture) {
  TGIFColorMap& global = picture.ScreenHeader.ColorMap;
  const int n = global.Count();
  if (n == 0) return;
  const TColourIndex index(global);
  for (int k = 0; k < picture.Frames.ItemCount(); ++k) {
    TGIFSubImage* f = picture.Frames.FrameAt(k);
    TGIFColorMap& local = f->LocalColorMap;
    if (f->IsEmpty() || local.Count() == 0) continue;
    const int t = f->Transparent && f->GraphicControl ? TransparentIndexOf(f) : -1;
    uint8_t* px = f->PixelBuffer.get();
    bool used[256] = {};
    for (int64_t i = 0; i < f->PixelBufferSize; ++i) used[px[i]] = true;
    TColormapReverse map{};
    bool taken[256] = {}, fits = true;
    int top = 0, before = 0;
    for (int i = 0; i < 256 && fits; ++i) {
      if (!used[i]) continue;
      before = i;
      if (i == t) continue;
      const int g = i < local.Count() ? index.Find(ColourOf(local.Entries()[i])) : -1;
      fits = g >= 0;
      if (fits) map[size_t(i)] = uint8_t(g), taken[g] = true, top = std::max(top, g);
    }
    if (!fits) continue;
    // A transparent index no pixel that shows holds; none is needed where no pixel holds it.
    const int clear = t < 0 ? -1 : int(std::find(taken, taken + n, false) - taken);
    if (clear == n && used[t]) continue;
    if (clear >= 0 && clear < n && used[t]) top = std::max(top, clear);
    if (std::max(2, BitsForColorCount(top + 1)) > std::max(2, BitsForColorCount(before + 1))) continue;
    for (int64_t i = 0; i < f->PixelBufferSize; ++i) px[i] = int(px[i]) == t ? uint8_t(clear) : map[px[i]];
    if (t >= 0 && clear < n) f->GraphicControl->SetTransparentIndex(clear);
    else if (t >= 0) f->GraphicControl->SetHasTransparency(false);
    local.Reset();
    local.Changed();
    f->DiscardBitmap();
    f->DiscardMask();
  }
}

// A frame trimmed to one transparent pixel shows nothing: its time goes to
// the frame before it when that one stays on the screen meanwhile (it
// neither restores nor is missing) and the frame carries nothing else;
// otherwise it stays, so its time still passes.
void DropIfItShowsNothing(TGIFImage& picture, int i) {
  TGIFSubImage* f = picture.Frames.FrameAt(i);
  if (f->BoundValue(3) != 1 || f->BoundValue(4) != 1 || f->PixelBuffer[0] != TransparentIndexOf(f)) return;
  TGIFSubImage* before = i > 0 ? picture.Frames.FrameAt(i - 1) : nullptr;
  if (!before || Restores(before) || f->ExtensionList.ItemCount() != 1) return;
  TGIFGraphicControlExtension* gce = before->GraphicControl;
  const int sum = (gce ? gce->FrameDelay() : 0) + f->GraphicControl->FrameDelay();
  if (sum > 0xFFFF) return;
  if (!gce) {
    gce = new TGIFGraphicControlExtension(before);
    before->ExtensionList.Append(gce);
  }
  gce->SetFrameDelay(uint16_t(sum));
  picture.Frames.DeleteItem(i);
}

}  // namespace

namespace {

// What the logical screen shows as the frames are drawn, each pixel a colour or kUnseen.
class TScreen {
public:
  // Only the area of the screen that frames cover is held.
  explicit TScreen(const plat::TRect& area)
      : Area(area.Width() > 0 && area.Height() > 0 ? area : plat::TRect{}), W(Area.Width()),
        Shown(size_t(W) * size_t(Area.Height()), kUnseen) {}
  const plat::TRect& Held() const { return Area; }
  // Row y of the screen from its held area's left, nullptr outside it.
  const uint32_t* Row(int y) const {
    return y < Area.Top || y >= Area.Bottom ? nullptr : &Shown[size_t(y - Area.Top) * size_t(W)];
  }
  // The frame's area once the frame is drawn, in the colours it shows now.
  std::vector<uint32_t> Over(TGIFSubImage& f) const {
    std::vector<uint32_t> out = Under(f);
    const plat::TRect r = Clipped(f);
    const int t = f.Transparent && f.GraphicControl ? TransparentIndexOf(&f) : -1;
    uint32_t colour[256];
    TableColours(f, colour);
    const int left = f.BoundValue(1), top = f.BoundValue(2);
    uint32_t* o = out.data();
    for (int y = r.Top; y < r.Bottom; ++y) {
      const uint8_t* row = f.PixelRow(y - top);
      for (int x = r.Left; x < r.Right; ++x, ++o)
        if (row[x - left] != t) *o = colour[row[x - left]];
    }
    return out;
  }
  // The frame's area as the screen shows it.
  std::vector<uint32_t> Under(TGIFSubImage& f) const {
    const plat::TRect r = Clipped(f);
    std::vector<uint32_t> out;
    out.reserve(size_t(r.Width()) * size_t(r.Height()));
    for (int y = r.Top; y < r.Bottom; ++y) {
      const uint32_t* row = At(r.Left, y);
      out.insert(out.end(), row, row + r.Width());
    }
    return out;
  }
  // Puts an area (Over's or Under's) back on the frame's, or clears it when empty.
  void Put(TGIFSubImage& f, const std::vector<uint32_t>& area) {
    const plat::TRect r = Clipped(f);
    const size_t w = size_t(r.Width());
    for (int y = r.Top; y < r.Bottom; ++y) {
      uint32_t* row = At(r.Left, y);
      if (area.empty()) std::fill(row, row + w, kUnseen);
      else std::copy_n(&area[size_t(y - r.Top) * w], w, row);
    }
  }
  // The colour of each index of the frame's table, kUnseen past it.
  static void TableColours(TGIFSubImage& f, uint32_t* colour) {
    TGIFColorMap& map = f.ActiveColorMap();
    for (int i = 0; i < 256; ++i) colour[i] = i < map.Count() ? ColourOf(map.Entries()[i]) : kUnseen;
  }

private:
  plat::TRect Clipped(const TGIFSubImage& f) const {
    const plat::TRect r = plat::IntersectRect(f.BoundsRect(), Area);
    return r.Width() > 0 && r.Height() > 0 ? r : plat::TRect{};
  }
  uint32_t* At(int x, int y) { return &Shown[size_t(y - Area.Top) * size_t(W) + size_t(x - Area.Left)]; }
  const uint32_t* At(int x, int y) const { return &Shown[size_t(y - Area.Top) * size_t(W) + size_t(x - Area.Left)]; }
  const plat::TRect Area;
  const int W;
  std::vector<uint32_t> Shown;
};

void ApplyMasking(TGIFSubImage& frame, const TMasking& m) {
  std::memcpy(frame.PixelBuffer.get(), m.Pixels.data(), m.Pixels.size());
  if (!m.Table.empty()) {
    frame.LocalColorMap.Reset();
    for (const TGIFColor& c : m.Table) frame.LocalColorMap.AddColor(TripletToColor(c));
  } else if (m.AppendEntry) {
    frame.ActiveColorMap().AddColor(plat::clBlack);
  }
  TGIFGraphicControlExtension* gce = frame.GraphicControl;
  if (!gce) {
    gce = new TGIFGraphicControlExtension(&frame);
    frame.ExtensionList.Append(gce);
  }
  gce->SetHasTransparency(true);
  gce->SetTransparentIndex(m.Transparent);
  frame.DiscardBitmap();
  frame.DiscardMask();
}

// Masks the frame's pixels that show what the screen beneath them shows. A
// transparent pixel over a colour the frame's table holds may show it
// itself, where that codes shorter. known, when given, learns what the
// chosen pixels code to.
void MaskOver(TGIFSubImage& f, const TScreen& screen, bool cropped, bool cutTables, TKnownSizes* known,
              TChoiceHistory* history) {
  if (f.IsEmpty()) return;
  const bool wasTransparent = f.Transparent && f.GraphicControl;
  if (!wasTransparent && !f.Image && f.LocalColorMap.Count() == 0) return;
  const int t = wasTransparent ? TransparentIndexOf(&f) : -1;
  uint32_t colour[256];
  TScreen::TableColours(f, colour);
  const TColourIndex index(f.ActiveColorMap());
  const int w = f.BoundValue(3), h = f.BoundValue(4), left = f.BoundValue(1), top = f.BoundValue(2);
  // The columns on the screen.
  const plat::TRect& held = screen.Held();
  const int x0 = std::clamp(held.Left - left, 0, w), x1 = std::clamp(held.Right - left, x0, w);
  std::vector<uint8_t> freedom(size_t(f.PixelBufferSize), pfKeep);
  bool any = false;
  uint32_t last = kUnseen;  // the colour looked up last, and its index
  int lastIndex = -1;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = f.PixelRow(y);
    uint8_t* free = &freedom[size_t(y) * size_t(w)];
    if (t >= 0)
      for (int x = 0; x < w; ++x)
        if (row[x] == t) free[x] = pfClear;
    const uint32_t* under = screen.Row(top + y);
    if (!under) continue;
    for (int x = x0; x < x1; ++x) {
      const int s = row[x];
      const uint32_t c = under[left + x - held.Left];
      if (s != t) {
        if (colour[s] == c && c != kUnseen) free[x] = pfFree, any = true;
      } else if (c != kUnseen) {
        if (c != last) last = c, lastIndex = index.Find(c);
        if (lastIndex >= 0 && lastIndex != t) row[x] = uint8_t(lastIndex), free[x] = pfFree, any = true;
      }
    }
  }
  if (!any) return;
  const TMasking m = ChooseMasking(f, freedom, cropped, cutTables, history);
  if (m.Pixels.empty()) return;
  ApplyMasking(f, m);
  if (known && m.Cropped.Bytes >= 0) known->Note(&f, {m.Cropped.Bytes, m.Cropped.Depth, m.CroppedWidth, m.CroppedHeight});
}

}  // namespace

void TGIFSubImage::MaskUnchangedPixels(TGIFSubImage* previous, bool cropped, bool cutTables) {
  if (IsEmpty() || !previous || previous->IsEmpty() || Restores(previous)) return;
  // What the previous frame shows where it is not transparent.
  const plat::TRect r = previous->BoundsRect();
  TScreen screen(r);
  screen.Put(*previous, screen.Over(*previous));
  MaskOver(*this, screen, cropped, cutTables, nullptr, nullptr);
  DiscardBitmap();
  DiscardMask();
}

bool MaskFreePixels(TGIFSubImage& frame, const std::vector<uint8_t>& freedom, bool cropped, bool cutTables,
                    TCodedSize* coded, bool search) {
  if (std::find(freedom.begin(), freedom.end(), uint8_t(pfFree)) == freedom.end()) return false;
  TMasking m = search ? ChooseMasking(frame, freedom, cropped, cutTables) : QuickMasking(frame, freedom);
  if (m.Pixels.empty()) return false;
  if (coded) *coded = m.Coded;
  ApplyMasking(frame, m);
  return true;
}

void FinishFrameCodes(TGIFOwner& picture, const std::vector<TCodedSize>*) {
  // The search for late clears costs three times the coding: it runs only
  // where the smallest file is asked for (OptimizeFrames).
  TKnownSizes none;
  NarrowCodes(picture, false, none);
}

void TGIFSubImage::TrimTransparentBorders() {
  // Restoring to background wipes the whole rectangle, see-through border included.
  if (IsEmpty() || !Transparent || !GraphicControl || DisposalOf(this) == 2) return;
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
  // Nothing shows: one transparent pixel keeps the frame, its time and its extensions.
  if (left > right || top > bottom) left = right = top = bottom = 0;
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

namespace {

// The optimisation's steps over a picture, each reporting its progress: every
// step stands for one pass over the frames, whether it runs or not.
class TOptimizing {
public:
  explicit TOptimizing(TGIFImage& picture) : P(picture), Total(6 * picture.Frames.ItemCount()) {}

  // Sorted tables drop unused entries, which may leave no index for masking:
  // a spare one is added and cut again at the end unless a frame still holds it.
  void SortTables(bool masking) {
    TGIFColorMap& global = P.ScreenHeader.ColorMap;
    OntoGlobalTable(P);
    if (global.Count() > 0) KeepingBackground([&] { global.Optimize(); });
    for (int i = 0; i < P.Frames.ItemCount(); ++i) {
      ++Done;
      if (Frame(i)->LocalColorMap.Count() > 0) {
        Frame(i)->LocalColorMap.Optimize();
        Report();
      }
    }
    const int n = global.Count();
    if (masking && n >= 2 && n < 256 && (n & (n - 1)) == 0) global.AddColor(plat::clBlack);
  }

  // A frame that the next one covers whole need not restore what it drew,
  // unless the next one restores the screen it found.
  void KeepWhatTheNextCovers() {
    for (int i = 0; i + 1 < P.Frames.ItemCount(); ++i) {
      ++Done;
      TGIFSubImage *f = Frame(i), *next = Frame(i + 1);
      // A transparent index that no pixel holds shows nothing underneath.
      if (!Restores(f) || DisposalOf(next) == 3 || next->IsEmpty() ||
          (next->Transparent && next->GraphicControl && FrameHoldsIndex(*next, TransparentIndexOf(next))))
        continue;
      const plat::TRect cut = plat::IntersectRect(f->BoundsRect(), next->BoundsRect());
      if (cut.Width() <= 0 || cut.Height() <= 0) continue;
      if (cut == f->BoundsRect()) f->GraphicControl->SetDisposalMethod(0);
      Report();
    }
  }

  // Pixels that show what the screen shows already, as the frames before
  // left it, may turn transparent.
  void MaskUnchanged(bool trimmed, bool cutTables) {
    const int count = P.Frames.ItemCount();
    if (count < 2) return;
    // The screen where frames draw: a screen far larger than its frames is not held whole.
    plat::TRect covered{};
    for (int i = 0; i < count; ++i) {
      const plat::TRect r = Frame(i)->BoundsRect();
      if (Frame(i)->IsEmpty() || r.Width() <= 0 || r.Height() <= 0) continue;
      covered = covered.Width() > 0 ? plat::Rect(std::min(covered.Left, r.Left), std::min(covered.Top, r.Top),
                                                 std::max(covered.Right, r.Right), std::max(covered.Bottom, r.Bottom))
                                    : r;
    }
    TScreen screen(plat::IntersectRect(
        covered, plat::Rect(0, 0, P.ScreenHeader.ScreenWidth(), P.ScreenHeader.ScreenHeight())));
    for (int i = 0; i < count; ++i) {
      TGIFSubImage* f = Frame(i);
      // What the frame's area shows once the frame is disposed of (empty: wiped),
      // taken before masking, which does not change what the frame shows.
      const int disposal = DisposalOf(f);
      const std::vector<uint32_t> after =
          disposal == 3 ? screen.Under(*f) : disposal == 2 ? std::vector<uint32_t>{} : screen.Over(*f);
      if (i > 0) {
        ++Done;
        MaskOver(*f, screen, trimmed, cutTables, &Known, &History);
        Report();
      }
      screen.Put(*f, after);
    }
  }

  void TrimBorders() {
    for (int i = P.Frames.ItemCount() - 1; i >= 0; --i) {
      ++Done;
      TGIFSubImage* f = Frame(i);
      if (f->IsEmpty() || !f->Transparent) continue;
      f->TrimTransparentBorders();
      DropIfItShowsNothing(P, i);
      Report();
    }
  }

  // After masking, which can use a transparent index no pixel holds yet:
  // transparency that nothing uses, blocks that show nothing, control blocks
  // that change nothing and frames left with nothing.
  void DropUnused() {
    for (int i = 0; i < P.Frames.ItemCount(); ++i) {
      ++Done;
      TGIFSubImage* f = Frame(i);
      if (f->Transparent && f->GraphicControl && !FrameHoldsIndex(*f, TransparentIndexOf(f))) {
        f->GraphicControl->SetHasTransparency(false);
        Report();
      }
    }
    for (int i = P.Frames.ItemCount() - 1; i >= 0; --i) {
      TGIFSubImage* f = Frame(i);
      DropBlocks(*f, i == 0 && P.Frames.ItemCount() > 1);
      const bool single = P.Frames.ItemCount() == 1;
      TGIFGraphicControlExtension* gce = f->GraphicControl;
      if (gce && (gce->FrameDelay() == 0 || single) && !gce->HasTransparency() && !gce->UserInput() &&
          (gce->DisposalMethod() < 2 || single))
        delete gce;
      if (f->IsEmpty() && f->ExtensionList.ItemCount() == 0) delete f;
    }
    Report();
  }

  // A step that does not run still counts.
  void Skip() { Done += P.Frames.ItemCount(); }

private:
  // Comments, text, unknown application blocks, and a loop where it loops nothing.
  static void DropBlocks(TGIFSubImage& f, bool loops) {
    for (int e = f.ExtensionList.ItemCount() - 1; e >= 0; --e) {
      TGIFExtension* ext = f.ExtensionList.ExtensionAt(e);
      const bool drop = dynamic_cast<TGIFCommentExtension*>(ext) || dynamic_cast<TGIFTextExtension*>(ext) ||
                        dynamic_cast<TGIFUnknownAppExtension*>(ext) || (dynamic_cast<TGIFAppExtNSLoop*>(ext) && !loops);
      if (drop) f.ExtensionList.DeleteItem(e);
    }
  }
  // Sorting moves the background colour, or drops it where no pixel shows it:
  // it is found again, and kept where it can show.
  template <class Sort>
  void KeepingBackground(Sort sort) {
    TGIFColorMap& global = P.ScreenHeader.ColorMap;
    uint8_t& background = P.ScreenHeader.ScreenDescriptor[5];
    const bool had = background < global.Count();
    const TGIFColor colour = had ? global.Entries()[background] : TGIFColor{};
    sort();
    if (!had) return;
    const TGIFColor* e = global.Entries();
    for (int i = 0; i < global.Count(); ++i)
      if (e[i].Red == colour.Red && e[i].Green == colour.Green && e[i].Blue == colour.Blue) {
        background = uint8_t(i);
        return;
      }
    background = BackgroundShows(P) ? uint8_t(global.AddColor(TripletToColor(colour))) : 0;
  }
  TGIFSubImage* Frame(int i) const { return P.Frames.FrameAt(i); }
  void Report() { P.Progress(plat::psRunning, plat::MulDiv(Done, 100, Total), false, plat::TRect{}, "Optimizing..."); }

public:
  TKnownSizes Known;
  TChoiceHistory History;

private:
  TGIFImage& P;
  int Done = 0;
  const int Total;
};

}  // namespace

void TGIFImage::OptimizeFrames(uint8_t options, uint8_t reduction, uint8_t /*ditherMode*/, int /*bits*/) {
  if (Frames.ItemCount() == 0) return;
  StopAllPainters();
  auto locked = PainterList.LockList();
  TGIFProgressSpan progress(this, "Optimizing...", nullptr);
  TOptimizing steps(*this);
  if (options & opSortColorMaps) steps.SortTables(options & opMaskUnchanged);
  if (options & opDropRedundant) steps.KeepWhatTheNextCovers();
  else steps.Skip();
  if (options & opMaskUnchanged) steps.MaskUnchanged(options & opTrimBorders, options & opSortColorMaps);
  else steps.Skip();
  if (options & opTrimBorders) steps.TrimBorders();
  else steps.Skip();
  steps.Skip();
  if (options & opDropRedundant) steps.DropUnused();
  else if ((options & opReduce) && reduction == 9) RaiseGIFError("Invalid reduction method");
  if (options & (opMaskUnchanged | opTrimBorders)) {
    if (options & opSortColorMaps) TTableMerge(*this, steps.Known).Run();
    NarrowCodes(*this, options & opSortColorMaps, steps.Known);
    if (options & opSortColorMaps) CutGlobalTable(*this);
    ChooseLateClears(*this, steps.Known);
  }
}
