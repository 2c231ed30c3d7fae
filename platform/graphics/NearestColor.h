#pragma once
#include <vector>

#include "platform/graphics/Palette.h"

namespace plat {

// NearestPaletteIndex for many colours against one list, with the same
// answers: the list sorted by green is searched outward from the colour's
// green, and the search stops where green alone is farther than the best.
class TNearestIndex {
public:
  TNearestIndex(const TPaletteEntry* entries, int count);
  int Find(uint8_t r, uint8_t g, uint8_t b) const;

private:
  struct TEntry {
    int Green, Red, Blue, Index;
  };
  std::vector<TEntry> Sorted;
  int FirstAtOrAbove[257];  // per green value, the first sorted entry not below it
};

}  // namespace plat
