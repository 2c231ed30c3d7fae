#pragma once
// Colour reduction: any bitmap to an 8-bit picture with exact palette indices,
// by a reduction method (which palette) and a dither mode (how pixels map to
// it); the fixed palettes the methods use; the octree quantiser.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/GIFDIB.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Palette.h"

// Values outside the lists are allowed and make the reduction return an empty bitmap.
enum TColorReduction : uint8_t {
  rmNone,            // a 24-bit copy
  rmSystem20,        // the 20 system colours
  rmHalftone,        // the screen's halftone palette
  rmFourGrays,
  rmBlackWhite,
  rmGray256,
  rmCube216,         // CubePalette216
  rmQuantize,        // octree to 2^bits colours
  rmQuantizeSystem,  // octree to 236 colours between the 20 system colours
  rmPalette          // the caller's palette
};

// The order every list of the program shows.
enum TDitherMode : uint8_t {
  dmNearest,
  dmFloydSteinberg,
  dmStucki,
  dmSierra,
  dmJarvisJudiceNinke,
  dmStevensonArce,
  dmBurkes
};

// Returns a new bitmap: method 0 a 24-bit copy (the source is left alone);
// methods 1 to 9 an 8-bit bitmap of palette indices whose palette has 256
// entries, the method's first and black after them. Every method but 0
// converts the source to 24 bits in place first. A method above 9, a dither
// mode above 6 or a palette without colours gives an empty bitmap; a source
// without pixels raises GIFException "Invalid image dimensions" (methods 1-9).
// reductionBits (method 7, clamped to 0..8) and customPalette (method 9, copied)
// are read only by their method.
std::unique_ptr<plat::TBitmap> ReduceBitmapColors(plat::TBitmap& bitmap, TColorReduction reduction,
                                                  TDitherMode ditherMode, int reductionBits,
                                                  const plat::HPALETTE& customPalette);

// ReduceBitmapColors with the caller's palette (method 9) on a 32-bit bitmap,
// drawn back into it: each pixel becomes its entry's colour (top byte 0),
// without the 24-bit and 8-bit copies. False, the bitmap untouched, where
// that reduction gives an empty bitmap or the bitmap is not 32-bit or empty.
bool RemapPixels32(plat::TBitmap& bitmap, TDitherMode ditherMode, const plat::HPALETTE& palette);

// The fixed palettes, each a new handle.
plat::HPALETTE CubePalette216();         // entry 36r + 6g + b = (51r, 51g, 51b)
plat::HPALETTE Gray256Palette();         // entry i = (i, i, i)
plat::HPALETTE FourGrayPalette();        // 0, 128, 192, 255
plat::HPALETTE BlackWhitePalette();
plat::HPALETTE ScreenHalftonePalette();

// An octree palette of the reader's picture (24-bit rows) declaring `colors`
// entries (1 to 256), or 256 with the system colours in 0-9 and 246-255 and
// 236 quantised colours between them. Entries the tree cannot fill repeat the
// last quantised colour (black when there is none), so they never attract a
// pixel away from the entry they copy.
plat::HPALETTE QuantizedPalette(TDIBReader& reader, int colors, int colorBits,
                                bool withSystemColors);
// The same through a 24-bit reader on the bitmap (converting it).
plat::HPALETTE QuantizedPaletteOfBitmap(plat::TBitmap& bitmap, int colors, int colorBits,
                                        bool withSystemColors);

// The "Optimal" palette of pictures of 32-bit pixels (top bytes not looked
// at), colors entries (1 to 256): each colour they hold when they hold no
// more, else the means of boxes cut from their colour histogram, each cut
// where the two halves have the least squared error, the box of most error
// first. Entries are distinct; when the pictures hold fewer colours, the
// rest are colours none of them holds.
std::vector<plat::TPaletteEntry> OptimalPaletteEntries(const std::vector<const plat::TBitmap*>& pictures,
                                                       int colors);

struct TRGBQuad {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

class TOctreeNode;
using TReducibleLists = std::array<TOctreeNode*, 8>;

class TOctreeNode {
public:
  // A leaf at the tree depth (counted in leaves); otherwise put at the front of
  // its level's reducible list.
  TOctreeNode(int level, int treeDepth, int& leaves, TReducibleLists& reducibleLists);
  ~TOctreeNode();  // frees the subtree
  TOctreeNode(const TOctreeNode&) = delete;
  TOctreeNode& operator=(const TOctreeNode&) = delete;

  bool Leaf;
  int64_t ColorHits = 0;
  int64_t SumRed = 0, SumGreen = 0, SumBlue = 0;
  TOctreeNode* NextReducible = nullptr;
  std::array<TOctreeNode*, 8> Children{};  // index: red bit * 4 + green bit * 2 + blue bit
  // The child that serves each index: itself, or the sibling it was joined into.
  std::array<uint8_t, 8> ServedBy{0, 1, 2, 3, 4, 5, 6, 7};
};

// Keeps at most leafLimit leaves after every pixel by merging as it goes.
class TColorQuantizer {
public:
  TColorQuantizer(int leafLimit, int treeDepth);  // limit >= 1, depth 1..8
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  void AddBitmap(TDIB& reader);  // GIFException "Unsupported PixelFormat" unless 24-bit
  // Leaf colours (integer averages) in depth-first child order; returns how
  // many were written, at most capacity.
  int FillColorTable(TRGBQuad* table, int capacity) const;
  int Leaves() const { return FLeaves; }

private:
  void InsertColor(uint8_t red, uint8_t green, uint8_t blue);
  // Follows the colour's path from node, at level, down to level stop or a
  // leaf above it, adding the nodes missing; level ends at the node returned.
  TOctreeNode* Descend(TOctreeNode* node, int& level, int stop, uint8_t red, uint8_t green, uint8_t blue);
  bool MergeDeepest();
  bool JoinClosestChildren(TOctreeNode& node);

  TOctreeNode* FRoot = nullptr;
  int FLeaves = 0;
  TReducibleLists FReducibleLists{};
  int FLeafLimit;
  int FTreeDepth;
  TOctreeNode* FLastLeaf = nullptr;  // leaf of the previous colour while the tree holds still
  uint32_t FLastColor = 0;
  // Per top four bits of each channel, where the path reaches level four (or
  // the leaf it ends at above it), kept while no merge has changed the tree:
  // a cell holds only when its Era is FEra.
  struct TPathCell {
    TOctreeNode* Node = nullptr;
    uint32_t Era = 0;
    int Level = 0;
  };
  std::vector<TPathCell> FPaths;
  uint32_t FEra = 1;
};
