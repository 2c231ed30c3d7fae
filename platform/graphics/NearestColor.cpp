#include "platform/graphics/NearestColor.h"

#include <algorithm>

namespace plat {

namespace {

// Lists this short are scanned whole: a cell would save nothing.
constexpr int kScanAtMost = 8;

// One channel's share of the distance, for a difference of v.
template <TColorDistance Distance>
int Share(int v) {
  if constexpr (Distance == TColorDistance::Squares) return v * v;
  else return v < 0 ? -v : v;
}

}  // namespace

template <TColorDistance D>
TNearestIndexOf<D>::TNearestIndexOf(const TPaletteEntry* entries, int count) {
  for (int i = 0; i < count; ++i) All.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue, i});
  if (count > kScanAtMost) CoarseCells.resize(size_t(1) << 3 * (8 - kCoarseShift));
}

template <TColorDistance D>
int TNearestIndexOf<D>::Nearest(const TCandidate* list, int count, int r, int g, int b) {
  int best = 0, bestDist = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i) {  // lists keep index order, so the first of equals wins
    const int d = Share<D>(list[i].Red - r) + Share<D>(list[i].Green - g) + Share<D>(list[i].Blue - b);
    if (d < bestDist) {
      bestDist = d;
      best = list[i].Index;
    }
  }
  return best;
}

// The entries of `from` that can be nearest to a colour of the cell of
// 1 << shift values per side around (r, g, b). For the entry whose farthest
// corner of the cell is nearest, that distance bounds the answer for every
// colour in the cell; an entry farther than it from the whole cell never wins.
// `from` may be Pool itself, so it is read by position while Pool grows.
template <TColorDistance D>
uint32_t TNearestIndexOf<D>::FillCell(const std::vector<TCandidate>& from, size_t start, int count, int shift,
                                      int r, int g, int b) const {
  const int hi = (1 << shift) - 1, r0 = r & ~hi, g0 = g & ~hi, b0 = b & ~hi;
  // Per axis, v is the entry's offset from the cell's low side.
  auto farthest = [hi](int v) { return Share<D>(v > hi - v ? v : hi - v); };
  auto nearest = [hi](int v) { return Share<D>(v < 0 ? -v : v > hi ? v - hi : 0); };
  int bound = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i) {
    const TCandidate& e = from[start + size_t(i)];
    const int d = farthest(e.Red - r0) + farthest(e.Green - g0) + farthest(e.Blue - b0);
    if (d < bound) bound = d;
  }
  const size_t header = Pool.size();
  Pool.push_back({0, 0, 0, 0});
  for (int i = 0; i < count; ++i) {
    const TCandidate e = from[start + size_t(i)];
    if (nearest(e.Red - r0) + nearest(e.Green - g0) + nearest(e.Blue - b0) <= bound) Pool.push_back(e);
  }
  Pool[header].Index = int(Pool.size() - header - 1);
  return uint32_t(header + 1);
}

template <TColorDistance D>
typename TNearestIndexOf<D>::TCoarseCell& TNearestIndexOf<D>::Coarse(int r, int g, int b) const {
  constexpr int outer = 8 - kCoarseShift;
  TCoarseCell& coarse =
      CoarseCells[size_t((r >> kCoarseShift) << 2 * outer | (g >> kCoarseShift) << outer | b >> kCoarseShift)];
  if (!coarse.List) coarse.List = FillCell(All, 0, int(All.size()), kCoarseShift, r, g, b);
  return coarse;
}

template <TColorDistance D>
int TNearestIndexOf<D>::Find(uint8_t r, uint8_t g, uint8_t b) const {
  const int count = int(All.size());
  if (count <= kScanAtMost) return count ? Nearest(All.data(), count, r, g, b) : 0;
  constexpr int inner = kCoarseShift - kFineShift, innerMask = (1 << inner) - 1;
  TCoarseCell& coarse = Coarse(r, g, b);
  if (!coarse.Fine) {
    // Fine cells start past a first unused one, so 0 can mean "none yet".
    if (FineCells.empty()) FineCells.push_back(0);
    coarse.Fine = uint32_t(FineCells.size());
    FineCells.resize(FineCells.size() + (size_t(1) << 3 * inner), 0);
  }
  const int fr = r >> kFineShift & innerMask, fg = g >> kFineShift & innerMask, fb = b >> kFineShift & innerMask;
  uint32_t& fine = FineCells[coarse.Fine + uint32_t(fr << 2 * inner | fg << inner | fb)];
  if (!fine) fine = FillCell(Pool, coarse.List, Pool[coarse.List - 1].Index, kFineShift, r, g, b);
  return Nearest(&Pool[fine], Pool[fine - 1].Index, r, g, b);
}

template <TColorDistance D>
int TNearestIndexOf<D>::FindOnce(uint8_t r, uint8_t g, uint8_t b) const {
  const int count = int(All.size());
  if (count <= kScanAtMost) return count ? Nearest(All.data(), count, r, g, b) : 0;
  const TCoarseCell& coarse = Coarse(r, g, b);
  return Nearest(&Pool[coarse.List], Pool[coarse.List - 1].Index, r, g, b);
}

template class TNearestIndexOf<TColorDistance::Squares>;
template class TNearestIndexOf<TColorDistance::Absolute>;

}  // namespace plat
