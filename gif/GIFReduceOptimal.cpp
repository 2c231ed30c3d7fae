// The "Optimal" palette: found from the pictures' colours alone, by cutting
// their colour histogram into boxes of least squared error.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/GIFReduce.h"

namespace {

// Colours seen, with how often and their exact sums: one per colour when the
// pictures hold few, else one per cell of five bits a channel.
struct TPoint {
  uint8_t At[3];  // red, green, blue cell (8 bits: the colour itself)
  int64_t Count;
  int64_t Sum[3];
};

// Exact colours up to a limit, in a small open-addressing set.
class TExactColors {
 public:
  explicit TExactColors(size_t limit) : Limit(limit), Slots(4096, kEmpty), Counts(4096, 0) {}
  // False once there are more than the limit.
  bool Add(uint32_t rgb) {
    size_t i = Hash(rgb);
    while (Slots[i] != kEmpty && Slots[i] != rgb) i = (i + 1) & (Slots.size() - 1);
    if (Slots[i] == rgb) {
      ++Counts[i];
      return true;
    }
    if (++Used > Limit) return false;
    Slots[i] = rgb;
    Counts[i] = 1;
    if (2 * Used > Slots.size()) Grow();
    return true;
  }
  std::vector<TPoint> Points() const {
    std::vector<TPoint> points;
    for (size_t i = 0; i < Slots.size(); ++i) {
      if (Slots[i] == kEmpty) continue;
      const uint32_t c = Slots[i];
      const uint8_t r = uint8_t(c), g = uint8_t(c >> 8), b = uint8_t(c >> 16);
      const int64_t n = Counts[i];
      points.push_back({{r, g, b}, n, {r * n, g * n, b * n}});
    }
    return points;
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  size_t Hash(uint32_t rgb) const { return (rgb * 0x9E3779B1u >> 8) & (Slots.size() - 1); }
  void Grow() {
    std::vector<uint32_t> slots(Slots.size() * 2, kEmpty);
    std::vector<int64_t> counts(slots.size(), 0);
    slots.swap(Slots), counts.swap(Counts);
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] == kEmpty) continue;
      size_t j = Hash(slots[i]);
      while (Slots[j] != kEmpty) j = (j + 1) & (Slots.size() - 1);
      Slots[j] = slots[i];
      Counts[j] = counts[i];
    }
  }
  size_t Limit, Used = 0;
  std::vector<uint32_t> Slots;
  std::vector<int64_t> Counts;
};

// A box of points [Begin, End) and its totals.
struct TBox {
  size_t Begin, End;
  int64_t Count = 0;
  double Sum[3] = {}, Squares = 0;
  double Error() const {
    return Count ? Squares - (Sum[0] * Sum[0] + Sum[1] * Sum[1] + Sum[2] * Sum[2]) / double(Count) : 0;
  }
};

// A point's squared values are taken at its mean: what lies within a cell
// weighs alike in every cut.
void Total(const std::vector<TPoint>& points, TBox& box) {
  box.Count = 0;
  box.Sum[0] = box.Sum[1] = box.Sum[2] = box.Squares = 0;
  for (size_t i = box.Begin; i < box.End; ++i) {
    const TPoint& p = points[i];
    box.Count += p.Count;
    for (int c = 0; c < 3; ++c) {
      box.Sum[c] += double(p.Sum[c]);
      box.Squares += double(p.Sum[c]) * double(p.Sum[c]) / double(p.Count);
    }
  }
}

// Cuts the box where the two halves have the least squared error together:
// on each channel, between two cell values. False when it holds one cell.
bool Cut(std::vector<TPoint>& points, TBox& box, TBox& other, int cells) {
  double best = box.Error();
  int bestChannel = -1, bestAt = 0;
  struct TCell {
    int64_t Count = 0;
    double Sum[3] = {}, Squares = 0;
  };
  std::vector<TCell> byCell(static_cast<size_t>(cells));
  for (int channel = 0; channel < 3; ++channel) {
    std::fill(byCell.begin(), byCell.end(), TCell{});
    for (size_t i = box.Begin; i < box.End; ++i) {
      const TPoint& p = points[i];
      TCell& cell = byCell[p.At[channel]];
      cell.Count += p.Count;
      for (int c = 0; c < 3; ++c) {
        cell.Sum[c] += double(p.Sum[c]);
        cell.Squares += double(p.Sum[c]) * double(p.Sum[c]) / double(p.Count);
      }
    }
    TCell low;
    for (int at = 0; at + 1 < cells; ++at) {
      const TCell& cell = byCell[size_t(at)];
      low.Count += cell.Count;
      for (int c = 0; c < 3; ++c) low.Sum[c] += cell.Sum[c];
      low.Squares += cell.Squares;
      const int64_t high = box.Count - low.Count;
      if (low.Count == 0 || high == 0) continue;
      double lowSum2 = 0, highSum2 = 0;
      for (int c = 0; c < 3; ++c) {
        lowSum2 += low.Sum[c] * low.Sum[c];
        const double h = box.Sum[c] - low.Sum[c];
        highSum2 += h * h;
      }
      // Both halves' errors: the squares are the box's either way.
      const double error = box.Squares - lowSum2 / double(low.Count) - highSum2 / double(high);
      if (error < best) best = error, bestChannel = channel, bestAt = at;
    }
  }
  if (bestChannel < 0) return false;
  const auto middle = std::partition(points.begin() + int64_t(box.Begin), points.begin() + int64_t(box.End),
                                     [&](const TPoint& p) { return p.At[bestChannel] <= bestAt; });
  other.Begin = size_t(middle - points.begin());
  other.End = box.End;
  box.End = other.Begin;
  Total(points, box);
  Total(points, other);
  return true;
}

uint8_t Mean(int64_t sum, int64_t count) { return uint8_t((sum + count / 2) / count); }

}  // namespace

std::vector<plat::TPaletteEntry> OptimalPaletteEntries(const std::vector<const plat::TBitmap*>& pictures,
                                                       int colors) {
  colors = std::clamp(colors, 1, 256);
  // Documents hold 32-bit pixels; any other picture is read from a copy.
  std::vector<std::unique_ptr<plat::TBitmap>> copies;
  std::vector<const plat::TBitmap*> wide;
  for (const plat::TBitmap* p : pictures) {
    if (p->PixelFormat() == plat::pf32bit) {
      wide.push_back(p);
      continue;
    }
    copies.push_back(std::make_unique<plat::TBitmap>());
    copies.back()->Assign(*p);
    copies.back()->SetPixelFormat(plat::pf32bit);
    wide.push_back(copies.back().get());
  }
  // Up to a few thousand colours each is a point of its own; past that, cells.
  constexpr size_t kExactColors = 4096;
  TExactColors exact(kExactColors);
  bool exactly = true;
  for (const plat::TBitmap* p : wide) {
    for (int y = 0; y < p->Height() && exactly; ++y) {
      const uint32_t* row = p->Row32(y);
      for (int x = 0; x < p->Width() && exactly; ++x) exactly = exact.Add(plat::SwapRB(row[x] & 0xFFFFFF));
    }
  }
  std::vector<TPoint> points;
  int cells = 256;
  if (exactly) {
    points = exact.Points();
  } else {
    cells = 32;
    std::vector<TPoint> grid(size_t(1) << 15, TPoint{{0, 0, 0}, 0, {0, 0, 0}});
    for (const plat::TBitmap* p : wide)
      for (int y = 0; y < p->Height(); ++y) {
        const uint32_t* row = p->Row32(y);
        for (int x = 0; x < p->Width(); ++x) {
          const uint32_t v = row[x];  // blue in the lowest byte
          const uint32_t b = v & 0xFF, g = v >> 8 & 0xFF, r = v >> 16 & 0xFF;
          TPoint& cell = grid[(r >> 3) << 10 | (g >> 3) << 5 | b >> 3];
          ++cell.Count;
          cell.Sum[0] += r, cell.Sum[1] += g, cell.Sum[2] += b;
        }
      }
    for (size_t i = 0; i < grid.size(); ++i)
      if (grid[i].Count) {
        TPoint p = grid[i];
        p.At[0] = uint8_t(i >> 10), p.At[1] = uint8_t(i >> 5 & 31), p.At[2] = uint8_t(i & 31);
        points.push_back(p);
      }
  }
  std::vector<plat::TPaletteEntry> entries;
  if (!points.empty()) {
    std::vector<TBox> boxes(1, TBox{0, points.size()});
    Total(points, boxes[0]);
    while (int(boxes.size()) < colors) {
      size_t worst = boxes.size();
      double most = 0;
      for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].End - boxes[i].Begin > 1 && boxes[i].Error() > most) most = boxes[i].Error(), worst = i;
      if (worst == boxes.size()) break;
      TBox other{0, 0};
      if (!Cut(points, boxes[worst], other, cells)) break;
      boxes.push_back(other);
    }
    // Boxes hold cells apart on some channel, so their means differ.
    for (const TBox& box : boxes) {
      int64_t sum[3] = {0, 0, 0}, count = 0;
      for (size_t i = box.Begin; i < box.End; ++i) {
        count += points[i].Count;
        for (int c = 0; c < 3; ++c) sum[c] += points[i].Sum[c];
      }
      entries.push_back({Mean(sum[0], count), Mean(sum[1], count), Mean(sum[2], count), 0});
    }
  }
  // Fewer colours than entries: then each is an entry, and the rest are
  // colours no entry is, which no pixel is nearer to than to its own.
  for (uint32_t v = 0; int(entries.size()) < colors; ++v) {
    const plat::TPaletteEntry e{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0};
    if (std::none_of(entries.begin(), entries.end(), [&](const plat::TPaletteEntry& f) {
          return f.peRed == e.peRed && f.peGreen == e.peGreen && f.peBlue == e.peBlue;
        }))
      entries.push_back(e);
  }
  return entries;
}
