/*
 * Turns bitmaps into 8-bit pictures of palette indices. ReduceBitmapColors picks a fixed,
 * quantised or caller palette, wraps it in a colour lookup and a dither engine, and writes each
 * row through a TDIBWriter; RemapPixels32 runs the same mapping in place on 32-bit pixels.
 * QuantizedPalette feeds 24-bit rows into a TColorQuantizer octree, which merges leaves as pixels
 * arrive, and then reads the leaf means back as palette entries. The quantiser caches the leaf of
 * the previous colour and a 4096-cell table of path nodes; every merge or join makes both stale by
 * clearing the last leaf and advancing the era.
 */
#include "gif/GIFReduce.h"

#include <algorithm>
#include <vector>

#include "gif/GIFDither.h"
#include "gif/GIFException.h"

namespace {

// Only captureless lambdas can be passed here, since entry is a plain function pointer.
plat::HPALETTE PaletteOf(int count, plat::TPaletteEntry (*entry)(int)) {
  std::vector<plat::TPaletteEntry> entries(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) entries[size_t(i)] = entry(i);
  return plat::CreatePalette(entries);
}

plat::TPaletteEntry Grey(uint8_t v, uint8_t flags) { return {v, v, v, flags}; }

void AddSums(TOctreeNode& into, const TOctreeNode& from) {
  into.SumRed += from.SumRed;
  into.SumGreen += from.SumGreen;
  into.SumBlue += from.SumBlue;
  into.ColorHits += from.ColorHits;
}

// Every reduction other than the three listed, rmPalette included, gets the fast lookup.
std::unique_ptr<TColorLookup> MakeLookup(TColorReduction reduction, const plat::HPALETTE& palette) {
  switch (reduction) {
    case rmBlackWhite: return std::make_unique<TMonochromeLookup>(palette);
    case rmGray256: return std::make_unique<TGrayScaleLookup>(palette);
    case rmCube216: return std::make_unique<TNetscapeColorLookup>(palette);
    default: return std::make_unique<TFastColorLookup>(palette);
  }
}

// A mode outside the enum falls through to nullptr, which the callers turn into their empty or
// false result.
std::unique_ptr<TDitherEngine> MakeEngine(TDitherMode mode, int width, TColorLookup& lookup) {
  switch (mode) {
    case dmNearest: return std::make_unique<TDitherEngine>(width, lookup);
    case dmFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case dmStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case dmSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case dmJarvisJudiceNinke: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case dmStevensonArce: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case dmBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
  }
  return nullptr;
}

// Plain nearest colour through the fast lookup, asked directly in the order
// the engine visits the pixels (its cache cells keep the first answer).
void MapNearest(TDIBReader& reader, TDIBWriter& writer, int width, int height, TFastColorLookup& lookup) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = reader.RowPointer(y);
    uint8_t* dst = writer.RowPointer(y);
    auto map = [&](int x) { dst[x] = lookup.IndexOf(src[3 * x + 2], src[3 * x + 1], src[3 * x]); };
    if (y % 2 == 0)
      for (int x = 0; x < width; ++x) map(x);
    else
      for (int x = width - 1; x >= 0; --x) map(x);
  }
}

}  // namespace

// --- fixed palettes --------------------------------------------------------

plat::HPALETTE CubePalette216() {
  // Red changes every 36 entries, green every 6 and blue every entry, in steps of 51. For example,
  // i = 100 gives 100/36 = 2, 100/6 % 6 = 4 and 100 % 6 = 4, which is (102, 204, 204).
  return PaletteOf(216, [](int i) {
    return plat::TPaletteEntry{uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51), 0};
  });
}

plat::HPALETTE Gray256Palette() {
  return PaletteOf(256, [](int i) { return Grey(uint8_t(i), plat::PC_NOCOLLAPSE); });
}

plat::HPALETTE FourGrayPalette() {
  return PaletteOf(4, [](int i) {
    static constexpr uint8_t kGreys[4] = {0, 128, 192, 255};
    return Grey(kGreys[i], plat::PC_NOCOLLAPSE);
  });
}

plat::HPALETTE BlackWhitePalette() {
  return PaletteOf(2, [](int i) { return Grey(i ? 255 : 0, plat::PC_NOCOLLAPSE); });
}

plat::HPALETTE ScreenHalftonePalette() { return plat::CopyPalette(plat::HalftonePalette256()); }

// --- octree ----------------------------------------------------------------

TOctreeNode::TOctreeNode(int level, int treeDepth, int& leaves, TReducibleLists& reducibleLists)
    : Leaf(level == treeDepth) {
  if (Leaf) {
    ++leaves;
  } else {
    // Pushes this node onto the front of its level's list, so MergeDeepest takes the node added
    // last on that level first.
    NextReducible = reducibleLists[size_t(level)];
    reducibleLists[size_t(level)] = this;
  }
}

TOctreeNode::~TOctreeNode() {
  for (int i = 7; i >= 0; --i) delete Children[size_t(i)];
}

namespace {

constexpr int kPathLevel = 4;

}  // namespace

// 3 * kPathLevel binds before the shift, so there are 1 << 12 = 4096 path cells, one for each
// combination of the top four bits of each channel.
TColorQuantizer::TColorQuantizer(int leafLimit, int treeDepth)
    : FLeafLimit(std::max(leafLimit, 1)), FTreeDepth(std::clamp(treeDepth, 1, 8)),
      FPaths(size_t(1) << 3 * kPathLevel) {}

TColorQuantizer::~TColorQuantizer() { delete FRoot; }

inline TOctreeNode* TColorQuantizer::Descend(TOctreeNode* node, int& level, int stop, uint8_t red, uint8_t green,
                                      uint8_t blue) {
  while (!node->Leaf && level < stop) {
    const int shift = 7 - level;
    // One bit per channel at this level picks the child. At level 0 (shift 7), red 200, green 100
    // and blue 130 give 1*4 + 0*2 + 1 = 5.
    const int index = ((red >> shift) & 1) * 4 + ((green >> shift) & 1) * 2 + ((blue >> shift) & 1);
    // ServedBy redirects an index whose child was joined into a sibling, so that colour lands in
    // the surviving leaf and no new node is made for it.
    TOctreeNode*& child = node->Children[node->ServedBy[size_t(index)]];
    ++level;
    if (!child) child = new TOctreeNode(level, FTreeDepth, FLeaves, FReducibleLists);
    node = child;
  }
  return node;
}

inline void TColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue) {
  // Packs the colour only to compare it with the previous one; a run of equal pixels skips the
  // tree walk entirely.
  const uint32_t color = uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
  TOctreeNode* node;
  if (FLastLeaf && color == FLastColor) {
    node = FLastLeaf;  // the same path ends at the same leaf until a merge
  } else {
    if (!FRoot) FRoot = new TOctreeNode(0, FTreeDepth, FLeaves, FReducibleLists);
    constexpr int drop = 8 - kPathLevel;
    // Uses the top four bits of each channel. For example, red 0xAB, green 0x12 and blue 0xFF pick
    // cell 0xA1F.
    TPathCell& path = FPaths[size_t((red >> drop) << 2 * kPathLevel | (green >> drop) << kPathLevel | blue >> drop)];
    // Cells start with era 0 and FEra starts at 1, so the first use of each cell always walks the
    // tree from the root.
    if (path.Era != FEra) {
      int level = 0;
      path.Node = Descend(FRoot, level, kPathLevel, red, green, blue);
      path.Level = level;
      path.Era = FEra;
    }
    int level = path.Level;
    // Leaves sit at the tree depth, which is at most 8, or at merged nodes, so a walk that stops
    // only at 8 always ends on a leaf.
    node = Descend(path.Node, level, 8, red, green, blue);
    FLastLeaf = node;
    FLastColor = color;
  }
  node->ColorHits += 1;
  node->SumRed += red;
  node->SumGreen += green;
  node->SumBlue += blue;
}

void TColorQuantizer::AddBitmap(TDIB& reader) {
  if (reader.Bitmap().PixelFormat() != plat::pf24bit) throw GIFException("Unsupported PixelFormat");
  const int width = reader.Bitmap().Width(), height = reader.Bitmap().Height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = reader.RowPointer(y);
    for (int x = 0; x < width; ++x, p += 3) {
      InsertColor(p[2], p[1], p[0]);
      // Merging after every pixel keeps at most FLeafLimit leaves. The break stops the loop when
      // no node is left to merge or join.
      while (FLeaves > FLeafLimit)
        if (!MergeDeepest()) break;
    }
  }
}

bool TColorQuantizer::MergeDeepest() {
  // Merges delete nodes, so the cached last leaf and every path cell must be dropped here before
  // the tree changes.
  FLastLeaf = nullptr;
  ++FEra;
  // Searches from the level just above the leaves upwards. Level 0 is taken even when its list is
  // empty, in which case node is null and nothing can be merged.
  int level = FTreeDepth - 1;
  while (level > 0 && !FReducibleLists[size_t(level)]) --level;
  TOctreeNode* node = FReducibleLists[size_t(level)];
  if (!node) return false;
  // The node merged is on the deepest level with reducible nodes: its children are leaves.
  int children = 0;
  for (TOctreeNode* child : node->Children) children += child != nullptr;
  // Merging all children at once can drop the tree to half the wanted colours
  // or fewer (down to one, which then absorbs every later colour). Then only
  // the two closest children are joined, one leaf at a time; like a merge, the
  // join holds for every later colour of both.
  if (2 * (FLeaves - (children - 1)) <= FLeafLimit) return JoinClosestChildren(*node);
  FReducibleLists[size_t(level)] = node->NextReducible;
  node->NextReducible = nullptr;
  for (TOctreeNode*& child : node->Children) {
    if (!child) continue;
    AddSums(*node, *child);
    delete child;
    child = nullptr;
  }
  // The node's sums now hold all of its children's pixels; it is counted as one leaf in place of
  // its children, so FLeaves falls by children - 1.
  node->Leaf = true;
  FLeaves -= children - 1;
  return true;
}

bool TColorQuantizer::JoinClosestChildren(TOctreeNode& node) {
  // Compares integer mean colours. A child with no hits counts as black.
  auto mean = [](const TOctreeNode& n, int64_t sum) { return n.ColorHits ? sum / n.ColorHits : 0; };
  int keep = -1, drop = -1;
  int64_t best = -1;
  for (int i = 0; i < 8; ++i) {
    const TOctreeNode* a = node.Children[size_t(i)];
    if (!a) continue;
    for (int j = i + 1; j < 8; ++j) {
      const TOctreeNode* b = node.Children[size_t(j)];
      if (!b) continue;
      const int64_t dr = mean(*a, a->SumRed) - mean(*b, b->SumRed);
      const int64_t dg = mean(*a, a->SumGreen) - mean(*b, b->SumGreen);
      const int64_t db = mean(*a, a->SumBlue) - mean(*b, b->SumBlue);
      const int64_t d = dr * dr + dg * dg + db * db;
      // Strict less-than keeps the first pair in index order when distances tie.
      if (best < 0 || d < best) {
        best = d;
        keep = i;
        drop = j;
      }
    }
  }
  // Fewer than two children gives no pair, so the join reports failure.
  if (keep < 0) return false;
  TOctreeNode* a = node.Children[size_t(keep)];
  TOctreeNode*& b = node.Children[size_t(drop)];
  AddSums(*a, *b);
  delete b;
  b = nullptr;
  // Every index that led to the dropped child now leads to the kept one, including indices that
  // were already redirected to the dropped child.
  for (uint8_t& s : node.ServedBy)
    if (s == drop) s = uint8_t(keep);
  FLeaves -= 1;
  return true;
}

int TColorQuantizer::FillColorTable(TRGBQuad* table, int capacity) const {
  int count = 0;
  auto walk = [&](auto&& self, const TOctreeNode* node) -> void {
    if (!node || count >= capacity) return;
    if (node->Leaf) {
      TRGBQuad& q = table[count++];
      // Resets all four bytes, so a leaf without hits yields black with reserved 0.
      q = TRGBQuad{};
      if (node->ColorHits) {
        q.rgbRed = uint8_t(node->SumRed / node->ColorHits);
        q.rgbGreen = uint8_t(node->SumGreen / node->ColorHits);
        q.rgbBlue = uint8_t(node->SumBlue / node->ColorHits);
      }
      return;
    }
    // Visits children in index order, which fixes the palette order: a depth-first walk over red,
    // then green, then blue bits.
    for (const TOctreeNode* child : node->Children) self(self, child);
  };
  walk(walk, FRoot);
  return count;
}

plat::HPALETTE QuantizedPalette(TDIBReader& reader, int colors, int colorBits,
                                bool withSystemColors) {
  colors = std::clamp(colors, 1, 256);
  int first = 0;
  std::vector<plat::TPaletteEntry> entries(static_cast<size_t>(colors));
  if (withSystemColors) {
    // The system colours take 0-9 and 246-255: i = 10 goes to 246 and i = 19 to 255. The octree
    // then fills the 236 entries from 10 on.
    entries.assign(256, plat::TPaletteEntry{});
    plat::TPaletteEntry system[20];
    const int n = plat::GetPaletteEntries(plat::StockDefaultPalette20(), 0, 20, system);
    for (int i = 0; i < n; ++i) entries[size_t(i < 10 ? i : 236 + i)] = system[i];
    colors = 236;
    first = 10;
  }
  std::vector<TRGBQuad> table(static_cast<size_t>(colors));
  int filled;
  {
    // colorBits becomes the tree depth. The scope frees the whole tree before the palette is
    // built.
    TColorQuantizer quantizer(colors, colorBits);
    quantizer.AddBitmap(reader);
    filled = quantizer.FillColorTable(table.data(), colors);
  }
  for (int i = 0; i < colors; ++i) {
    // Unfilled entries repeat the last colour: a lookup never prefers a later duplicate.
    const TRGBQuad& q = filled ? table[size_t(std::min(i, filled - 1))] : table[0];
    entries[size_t(first + i)] = plat::TPaletteEntry{q.rgbRed, q.rgbGreen, q.rgbBlue, q.rgbReserved};
  }
  return plat::CreatePalette(entries);
}

plat::HPALETTE QuantizedPaletteOfBitmap(plat::TBitmap& bitmap, int colors, int colorBits,
                                        bool withSystemColors) {
  TDIBReader reader(bitmap, plat::pf24bit);
  return QuantizedPalette(reader, colors, colorBits, withSystemColors);
}

// --- the reduction ---------------------------------------------------------

std::unique_ptr<plat::TBitmap> ReduceBitmapColors(plat::TBitmap& bitmap, TColorReduction reduction,
                                                  TDitherMode ditherMode, int reductionBits,
                                                  const plat::HPALETTE& customPalette) {
  auto result = std::make_unique<plat::TBitmap>();
  // Method 0 returns straight away, so it never reaches the 24-bit reader.
  if (reduction == rmNone) {
    result->Assign(bitmap);
    result->SetPixelFormat(plat::pf24bit);
    return result;
  }
  const int width = bitmap.Width(), height = bitmap.Height();
  // Only the empty results of the early exits keep this format.
  if (int64_t(width) * height > 500000) result->SetPixelFormat(plat::pf1bit);
  TDIBReader reader(bitmap, plat::pf24bit);
  // Any value above rmPalette returns here with the empty bitmap.
  if (reduction > rmPalette) return result;

  plat::HPALETTE palette;
  switch (reduction) {
    case rmSystem20: palette = plat::StockDefaultPalette20(); break;
    case rmHalftone: palette = ScreenHalftonePalette(); break;
    case rmFourGrays: palette = FourGrayPalette(); break;
    case rmBlackWhite: palette = BlackWhitePalette(); break;
    case rmGray256: palette = Gray256Palette(); break;
    case rmCube216: palette = CubePalette216(); break;
    case rmQuantize:
      // The bits choose a power of two: 4 gives 16 colours, 0 gives 1 and 8 gives 256.
      palette = QuantizedPalette(reader, 1 << std::clamp(reductionBits, 0, 8), 8, false);
      break;
    case rmQuantizeSystem: palette = QuantizedPaletteOfBitmap(bitmap, 256, 8, true); break;
    // Only rmPalette can reach this case, because larger values returned earlier.
    default: palette = plat::CopyPalette(customPalette); break;
  }
  const std::unique_ptr<TColorLookup> lookup = MakeLookup(reduction, palette);
  if (lookup->ColorCount() == 0) return result;
  // The engine is made even when the fast path below ignores it, so that an unknown dither mode
  // still yields the empty result.
  const std::unique_ptr<TDitherEngine> engine = MakeEngine(ditherMode, width, *lookup);
  if (!engine) return result;

  TDIBWriter writer(*result, plat::pf8bit, width, height, palette);
  // The fast path is taken only for nearest colour with a fast lookup. Other lookups and every
  // dither mode go through the engine, which also spreads error.
  if (auto* fast = dynamic_cast<TFastColorLookup*>(lookup.get()); fast && ditherMode == dmNearest) {
    MapNearest(reader, writer, width, height, *fast);
    writer.Close();
    return result;
  }
  uint8_t r, g, b;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = reader.RowPointer(y);
    uint8_t* dst = writer.RowPointer(y);
    // The engine decides the column order and ends the row by returning a column outside
    // 0..width-1. EndRow moves its state to the next row.
    for (int x = engine->ScanColumn(); x >= 0 && x < width; x = engine->ScanColumn()) {
      const uint8_t* p = src + 3 * x;
      // 24-bit rows store blue, green, red, so p[2] is red.
      dst[x] = engine->MapPixel(p[2], p[1], p[0], r, g, b);
    }
    engine->EndRow();
  }
  writer.Close();
  return result;
}

bool RemapPixels32(plat::TBitmap& bitmap, TDitherMode ditherMode, const plat::HPALETTE& palette) {
  const int width = bitmap.Width(), height = bitmap.Height();
  if (bitmap.PixelFormat() != plat::pf32bit || width <= 0 || height <= 0) return false;
  // rmPalette always gets the fast lookup from MakeLookup, so dmNearest always takes the
  // serpentine path below.
  const std::unique_ptr<TColorLookup> lookup = MakeLookup(rmPalette, palette);
  if (lookup->ColorCount() == 0) return false;
  const std::unique_ptr<TDitherEngine> engine = MakeEngine(ditherMode, width, *lookup);
  if (!engine) return false;
  // Each index as its pixel: what the 8-bit result drawn back at 32 bits holds.
  uint32_t pixels[256] = {};
  plat::TPaletteEntry entries[256] = {};
  const int n = plat::GetPaletteEntries(palette, 0, 256, entries);
  // Indices at or above the palette's entry count stay 0, which is black. An entry (255, 128, 0)
  // becomes 0x00FF8000, with the top byte 0.
  for (int i = 0; i < n; ++i) pixels[i] = uint32_t(entries[i].peRed) << 16 | uint32_t(entries[i].peGreen) << 8 | entries[i].peBlue;
  auto* fast = dynamic_cast<TFastColorLookup*>(lookup.get());
  uint8_t r, g, b;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = bitmap.Row32(y);
    if (fast && ditherMode == dmNearest) {
      // As MapNearest: the same order of lookups, which fill the cache alike.
      auto map = [&](int x) {
        const uint32_t v = row[x];
        // In a 32-bit pixel, bits 16-23 hold red, bits 8-15 green and the low byte blue.
        row[x] = pixels[fast->IndexOf(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v))];
      };
      if (y % 2 == 0)
        for (int x = 0; x < width; ++x) map(x);
      else
        for (int x = width - 1; x >= 0; --x) map(x);
      continue;
    }
    for (int x = engine->ScanColumn(); x >= 0 && x < width; x = engine->ScanColumn()) {
      const uint32_t v = row[x];
      row[x] = pixels[engine->MapPixel(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), r, g, b)];
    }
    engine->EndRow();
  }
  // Reports the change, because the rows were written in place through Row32.
  bitmap.Changed();
  return true;
}
