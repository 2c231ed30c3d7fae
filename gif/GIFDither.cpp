/*
 * Maps RGB pixels to palette indices through interchangeable colour lookups, and on top of the
 * plain engine spreads each pixel's quantisation error onto pixels not yet visited. Every ditherer
 * maps through TDitherEngine::MapPixel, which asks the lookup and advances the scan column, so
 * ScanColumn stays in step whatever kernel runs. Floyd-Steinberg keeps one error row plus three
 * running sums per channel. The other kernels keep a TErrorRows window whose row 0 is the current
 * row, add weighted shares from a table, and rotate the window in EndRow after the direction has
 * flipped. Errors are stored scaled by the kernel's divisor and rounded back only when read.
 */
#include "gif/GIFDither.h"

#include <algorithm>
#include <cstdlib>

namespace {

inline uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Accumulated errors are kept in units of 1/divisor; reading rounds by adding
// half the divisor and truncating toward zero.
inline int Unscale(int32_t sum, int divisor) { return (sum + divisor / 2) / divisor; }

// The step all multi-row kernels share: add the row-0 error under the cursor,
// map, spread each channel's nonzero error, move the cursor.
template <class Spread>
uint8_t DiffusePixel(TDitherEngine& engine, TErrorRows& rows, int divisor, uint8_t red,
                     uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b,
                     Spread spread) {
  // The stored error is unscaled before clamping, so the next error is measured from the colour
  // actually asked for; e.g. red 250 with 672 stored at divisor 42 gives 250 + 16 = 266, clamped
  // to 255.
  const uint8_t want[3] = {Clamp255(red + Unscale(*rows.At(0, 0), divisor)),
                           Clamp255(green + Unscale(*rows.At(0, 1), divisor)),
                           Clamp255(blue + Unscale(*rows.At(0, 2), divisor))};
  // Qualified call: a virtual call would re-enter the derived MapPixel, while the base one maps
  // through the lookup and advances ScanColumn.
  const uint8_t index = engine.TDitherEngine::MapPixel(want[0], want[1], want[2], r, g, b);
  const uint8_t got[3] = {r, g, b};
  for (int c = 0; c < 3; ++c)
    if (const int e = int(want[c]) - int(got[c])) spread(c, e);
  // Steps only after spreading, because the shares were placed relative to the entry of the pixel
  // just mapped.
  rows.Step(engine.ScanDirection());
  return index;
}

// One share of a kernel: error row (0 = current), position counted in the
// direction of travel, weight.
struct TShare {
  int row, position, weight;
};

// Sum of the weights = divisor.
constexpr TShare kStucki[] = {{0, 1, 8}, {0, 2, 4},                                        // /42
                              {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                              {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}};
constexpr TShare kSierra[] = {{0, 1, 5}, {0, 2, 3},                                        // /32
                              {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                              {2, -1, 2}, {2, 0, 3}, {2, 1, 2}};
constexpr TShare kJarvisJudiceNinke[] = {{0, 1, 7}, {0, 2, 5},                             // /48
                                         {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                                         {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}};
// Reaches three pixels to each side and three rows down, hence a TErrorRows of 4 rows with margin
// 3; its positions skip every other column.
constexpr TShare kStevensonArce[] = {{0, 2, 32},                                           // /200
                                     {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
                                     {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
                                     {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
// Only the current row and the next, hence 2 rows in its TErrorRows.
constexpr TShare kBurkes[] = {{0, 1, 8}, {0, 2, 4},                                        // /32
                              {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};

// rows[r] stands on the current pixel's entry of error row r.
template <size_t N>
inline void AddShares(int32_t* const* rows, int direction, const TShare (&kernel)[N], int32_t e) {
  // Multiplying by direction makes +1 the next pixel to be visited, left or right. Shares past a
  // row end land in the margin, which the cursor never visits and which is cleared when the row is
  // recycled.
  for (const TShare& s : kernel) rows[s.row][s.position * direction] += s.weight * e;
}

}  // namespace

// --- lookups ---------------------------------------------------------------

TFastColorLookup::TFastColorLookup(const plat::HPALETTE& palette) {
  // The returned count is the number of usable entries; at most 256 are copied, the size of
  // FPaletteCopy.
  FColorCount = plat::GetPaletteEntries(palette, 0, 256, FPaletteCopy.data());
  FNearest.emplace(FPaletteCopy.data(), FColorCount);
  // An exact palette colour's cell points to the first entry of that cell.
  for (int i = 0; i < FColorCount; ++i) {
    const plat::TPaletteEntry& e = FPaletteCopy[size_t(i)];
    // CacheKey keeps the top five bits of each channel: (8, 16, 255) gives 31 << 10 | 2 << 5 | 1 =
    // 31809.
    const size_t key = size_t(CacheKey(e.peRed, e.peGreen, e.peBlue));
    // With duplicate colours, or several in one cell, the lowest index keeps the cell.
    if (Known(key)) continue;
    FNearestCache[key] = uint8_t(i);
    FKnown[key / 64] |= uint64_t(1) << (key % 64);
  }
}

void TFastColorLookup::Learn(size_t key, uint8_t red, uint8_t green, uint8_t blue) {
  // FindOnce runs only on a cache miss; every later colour of this cell reuses the index found
  // here.
  FNearestCache[key] = uint8_t(FNearest->FindOnce(red, green, blue));
  FKnown[key / 64] |= uint64_t(1) << (key % 64);
}

uint8_t TFastColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r,
                                   uint8_t& g, uint8_t& b) {
  // The palette entry's colour is returned, not the request, so a ditherer measures its error
  // against what is actually written.
  const uint8_t index = IndexOf(red, green, blue);
  const plat::TPaletteEntry& e = FPaletteCopy[index];
  r = e.peRed;
  g = e.peGreen;
  b = e.peBlue;
  return index;
}

// The palette is ignored; indices are computed arithmetically.
TNetscapeColorLookup::TNetscapeColorLookup(const plat::HPALETTE&) { FColorCount = 216; }

uint8_t TNetscapeColorLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r,
                                       uint8_t& g, uint8_t& b) {
  // Not rounding to the nearest level: 48 is already level 1.
  const int lr = (red + 3) / 51, lg = (green + 3) / 51, lb = (blue + 3) / 51;
  // Each level maps back to a multiple of 51; e.g. 200 gives 203 / 51 = 3, so 153.
  r = uint8_t(lr * 51);
  g = uint8_t(lg * 51);
  b = uint8_t(lb * 51);
  // Red varies slowest: from 0 for black to 5 × 36 + 5 × 6 + 5 = 215 for white.
  return uint8_t(lr * 36 + lg * 6 + lb);
}

// The palette is ignored; the index equals the grey level.
TGrayScaleLookup::TGrayScaleLookup(const plat::HPALETTE&) { FColorCount = 256; }

uint8_t TGrayScaleLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r,
                                   uint8_t& g, uint8_t& b) {
  // The weights sum to 256, so the shift keeps white at 255 and black at 0.
  const uint8_t grey = uint8_t((77 * red + 150 * green + 29 * blue) >> 8);
  r = g = b = grey;
  return grey;
}

TMonochromeLookup::TMonochromeLookup(const plat::HPALETTE&) { FColorCount = 2; }

uint8_t TMonochromeLookup::MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r,
                                    uint8_t& g, uint8_t& b) {
  // 0x7F00 is 127 × 256: grey 128 becomes white, grey 127 black.
  const bool white = 77 * red + 150 * green + 29 * blue > 0x7F00;
  r = g = b = white ? 255 : 0;
  return white ? 1 : 0;
}

// --- nearest colour --------------------------------------------------------

TDitherEngine::TDitherEngine(int width, TColorLookup& lookup)
    : FColorLookup(&lookup), FRowWidth(std::max(width, 0)) {}

uint8_t TDitherEngine::MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r,
                                uint8_t& g, uint8_t& b) {
  const uint8_t index = FColorLookup->MapColor(red, green, blue, r, g, b);
  // Every mapped pixel advances ScanColumn here, which is how callers see the row end whatever
  // kernel is used.
  AdvanceColumn();
  return index;
}

void TDitherEngine::EndRow() {
  // The new row starts at the end where the last one stopped; with width 0 the column is already
  // outside 0..-1, so no pixel is mapped.
  FScanDirection = -FScanDirection;
  FScanColumn = FScanDirection > 0 ? 0 : FRowWidth - 1;
}

// --- Floyd-Steinberg -------------------------------------------------------

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup) {
  // Two extra entries per channel: the cursor runs from 0 up or from width + 1 down, and EndRow
  // writes one step past the last pixel.
  for (auto& row : FRowErrors) row.assign(size_t(FRowWidth) + 2, 0);
  PlaceCursor();
}

void TFloydSteinbergDitherer::PlaceCursor() {
  FRowCursor = FScanDirection > 0 ? 0 : FRowWidth + 1;
}

uint8_t TFloydSteinbergDitherer::MapPixel(uint8_t red, uint8_t green, uint8_t blue,
                                          uint8_t& r, uint8_t& g, uint8_t& b) {
  const size_t at = size_t(FRowCursor);
  const uint8_t in[3] = {red, green, blue};
  uint8_t want[3];
  for (int c = 0; c < 3; ++c)
    want[c] = Clamp255(in[c] + Unscale(FRowErrors[size_t(c)][at] + FCarryError[size_t(c)], 16));
  const uint8_t index = TDitherEngine::MapPixel(want[0], want[1], want[2], r, g, b);
  const uint8_t got[3] = {r, g, b};
  for (size_t c = 0; c < 3; ++c) {
    const int e = int(want[c]) - int(got[c]);
    if (e == 0) {
      // The entry under the cursor and the running sums stay as they are.
      FCarryError[c] = 0;
      continue;
    }
    // Through the two running sums an error enters the entry written now with 3, the one written
    // at the next pixel with 5 and the one after that with 1; the entry is read before it is
    // overwritten.
    FRowErrors[c][at] = FBelowBehindError[c] + 3 * e;
    FBelowBehindError[c] = FBelowError[c] + 5 * e;
    FBelowError[c] = e;
    // The 7 goes only to the next pixel of this row, through the next MapPixel.
    FCarryError[c] = 7 * e;
  }
  FRowCursor += FScanDirection;
  return index;
}

void TFloydSteinbergDitherer::EndRow() {
  for (size_t c = 0; c < 3; ++c) {
    // The pending sum still holds trailing errors for the next row; it is stored before the sums
    // are zeroed for the opposite direction.
    FRowErrors[c][size_t(FRowCursor)] = FBelowBehindError[c];
    FCarryError[c] = FBelowError[c] = FBelowBehindError[c] = 0;
  }
  // The base flips the direction first, which PlaceCursor then reads.
  TDitherEngine::EndRow();
  PlaceCursor();
}

// --- multi-row kernels -----------------------------------------------------

TErrorRows::TErrorRows(int width, int rows, int margin)
    : FWidth(std::max(width, 0)), FMargin(margin), FCursor(margin),
      FStorage(size_t(rows) * 3 * size_t(FWidth + 2 * margin), 0), FRows(size_t(rows)) {
  // All rows share one zero-filled buffer of rows × 3 × (width + 2 × margin) entries; each pointer
  // marks the start of its row and channel, margin included.
  int32_t* p = FStorage.data();
  for (auto& row : FRows)
    for (auto& channel : row) {
      channel = p;
      p += FWidth + 2 * margin;
    }
}

void TErrorRows::NextRow(int direction) {
  // The finished row 0 is cleared, margins too, before it rotates to the bottom, so the furthest
  // row always starts empty.
  for (int32_t* channel : FRows.front()) std::fill_n(channel, FWidth + 2 * FMargin, 0);
  std::rotate(FRows.begin(), FRows.begin() + 1, FRows.end());
  // The cursor lands on the first pixel of the new direction: entry margin going right, width +
  // margin - 1 going left.
  FCursor = direction > 0 ? FMargin : FWidth + FMargin - 1;
}

// Three rows with margin 2 fit the 5-wide, 3-deep tables; FRowWidth is already set because the
// base is built first.
T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), FErrorRows(FRowWidth, 3, 2) {}

uint8_t T5by3Ditherer::MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r,
                                uint8_t& g, uint8_t& b) {
  // SpreadError is virtual, so each subclass supplies its table, and FDivisor must equal that
  // table's weight sum.
  return DiffusePixel(*this, FErrorRows, FDivisor, red, green, blue, r, g, b, [this](int c, int e) {
    SpreadError(FErrorRows.At(0, c), FErrorRows.At(1, c), FErrorRows.At(2, c), e);
  });
}

void T5by3Ditherer::EndRow() {
  // The direction flips first because NextRow places the cursor for the new direction.
  TDitherEngine::EndRow();
  FErrorRows.NextRow(FScanDirection);
}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup) {
  // 42 is the sum of kStucki's weights.
  FDivisor = 42;
}

void TStuckiDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int32_t e) {
  int32_t* const rows[] = {row0, row1, row2};
  AddShares(rows, FScanDirection, kStucki, e);
}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup) {
  FDivisor = 32;
}

void TSierraDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int32_t e) {
  int32_t* const rows[] = {row0, row1, row2};
  AddShares(rows, FScanDirection, kSierra, e);
}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup) {
  FDivisor = 48;
}

void TJaJuNiDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int32_t e) {
  int32_t* const rows[] = {row0, row1, row2};
  AddShares(rows, FScanDirection, kJarvisJudiceNinke, e);
}

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), FErrorRows(FRowWidth, 4, 3) {}

uint8_t TSteveArcheDitherer::MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r,
                                      uint8_t& g, uint8_t& b) {
  // 200 is the sum of kStevensonArce's weights.
  return DiffusePixel(*this, FErrorRows, 200, red, green, blue, r, g, b, [this](int c, int e) {
    int32_t* const rows[] = {FErrorRows.At(0, c), FErrorRows.At(1, c), FErrorRows.At(2, c),
                             FErrorRows.At(3, c)};
    AddShares(rows, FScanDirection, kStevensonArce, e);
  });
}

void TSteveArcheDitherer::EndRow() {
  TDitherEngine::EndRow();
  FErrorRows.NextRow(FScanDirection);
}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), FErrorRows(FRowWidth, 2, 2) {}

uint8_t TBurkesDitherer::MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r,
                                  uint8_t& g, uint8_t& b) {
  // 32 is the sum of kBurkes's weights.
  return DiffusePixel(*this, FErrorRows, 32, red, green, blue, r, g, b, [this](int c, int e) {
    int32_t* const rows[] = {FErrorRows.At(0, c), FErrorRows.At(1, c)};
    AddShares(rows, FScanDirection, kBurkes, e);
  });
}

void TBurkesDitherer::EndRow() {
  TDitherEngine::EndRow();
  FErrorRows.NextRow(FScanDirection);
}
