#include "platform/graphics/NearestColor.h"

#include <algorithm>

namespace plat {

TNearestIndex::TNearestIndex(const TPaletteEntry* entries, int count) {
  for (int i = 0; i < count; ++i)
    Sorted.push_back({entries[i].peGreen, entries[i].peRed, entries[i].peBlue, i});
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const TEntry& a, const TEntry& b) { return a.Green < b.Green; });
  size_t k = 0;
  for (int g = 0; g <= 256; ++g) {
    while (k < Sorted.size() && Sorted[k].Green < g) ++k;
    FirstAtOrAbove[g] = int(k);
  }
}

int TNearestIndex::Find(uint8_t r, uint8_t g, uint8_t b) const {
  if (Sorted.empty()) return 0;
  int bestDist = 0x7FFFFFFF, best = 0;
  auto consider = [&](const TEntry& e) {
    const int dr = e.Red - r, db = e.Blue - b, dg = e.Green - g;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDist || (d == bestDist && e.Index < best)) {
      bestDist = d;
      best = e.Index;
    }
  };
  const int n = int(Sorted.size());
  int up = FirstAtOrAbove[g], down = up - 1;
  // An entry as far in green alone as the best may still tie it with a lower index.
  auto reachable = [&](int i) {
    const int dg = Sorted[size_t(i)].Green - g;
    return dg * dg <= bestDist;
  };
  while (true) {
    const bool goUp = up < n && reachable(up), goDown = down >= 0 && reachable(down);
    if (!goUp && !goDown) break;
    if (goUp) consider(Sorted[size_t(up++)]);
    if (goDown) consider(Sorted[size_t(down--)]);
  }
  return best;
}

}  // namespace plat
