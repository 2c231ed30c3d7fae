#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics/Palette.h"

namespace plat {

// How far two colours are: the sum over the channels of the difference's
// square (NearestPaletteIndex) or of its absolute value.
enum class TColorDistance { Squares, Absolute };

// The nearest of a list of colours to many colours, with the answers of a
// scan of the whole list (lowest index on a tie). The colour cube is cut into
// cells, and each cell keeps the few entries that can be nearest to some
// colour in it: those no farther from the cell than the farthest corner of the
// cell is from the entry closest to all of it. Cells are filled the first time
// a colour falls in them, fine ones from the list of the coarse one around them.
template <TColorDistance Distance>
class TNearestIndexOf {
public:
  TNearestIndexOf(const TPaletteEntry* entries, int count);
  int Find(uint8_t r, uint8_t g, uint8_t b) const;
  // The same from the coarse cell's list alone: for a caller that keeps its
  // own answers and asks once per fine cell.
  int FindOnce(uint8_t r, uint8_t g, uint8_t b) const;

private:
  struct TCandidate {
    int Red, Green, Blue, Index;
  };
  // A cell's list in Pool: a header whose Index is the count, then the entries.
  static constexpr int kCoarseShift = 5, kFineShift = 3;
  struct TCoarseCell {
    uint32_t List = 0;
    uint32_t Fine = 0;  // where the fine cells inside it start in FineCells
  };
  uint32_t FillCell(const std::vector<TCandidate>& from, size_t start, int count, int shift, int r, int g,
                    int b) const;
  TCoarseCell& Coarse(int r, int g, int b) const;
  static int Nearest(const TCandidate* list, int count, int r, int g, int b);

  std::vector<TCandidate> All;
  // Cells are filled lazily by Find; one index is not shared between threads.
  // Offsets are one past a header in Pool, or 0 for a cell not filled yet.
  mutable std::vector<TCoarseCell> CoarseCells;
  mutable std::vector<uint32_t> FineCells;
  mutable std::vector<TCandidate> Pool;
};

using TNearestIndex = TNearestIndexOf<TColorDistance::Squares>;

}  // namespace plat
