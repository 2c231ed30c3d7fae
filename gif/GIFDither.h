#pragma once
// Colour lookups (an RGB colour -> a palette index and the colour chosen) and
// the dither engines that drive them over the rows of a picture in serpentine
// order, spreading the error of each pixel over pixels not yet visited.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/NearestColor.h"
#include "platform/graphics/Palette.h"

class TColorLookup {
public:
  virtual ~TColorLookup() = default;
  int ColorCount() const { return FColorCount; }
  // Returns the palette index; r, g, b receive that entry's colour.
  virtual uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                           uint8_t& b) = 0;

protected:
  int FColorCount = 0;
};

// Nearest colour of any palette (up to its first 256 entries) by the sum of
// absolute channel differences, the lowest index winning a tie. Answers are
// cached per 15-bit colour: whichever colour of a cell is mapped first decides
// the cell, so results depend on the order of the pixels.
class TFastColorLookup : public TColorLookup {
public:
  explicit TFastColorLookup(const plat::HPALETTE& palette);
  uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override;
  // MapColor's index alone.
  uint8_t IndexOf(uint8_t red, uint8_t green, uint8_t blue) {
    const size_t key = size_t(CacheKey(red, green, blue));
    if (!Known(key)) Learn(key, red, green, blue);
    return FNearestCache[key];
  }
  static int CacheKey(uint8_t red, uint8_t green, uint8_t blue) {
    return (blue >> 3) << 10 | (green >> 3) << 5 | (red >> 3);
  }

protected:
  bool Known(size_t key) const { return FKnown[key / 64] >> (key % 64) & 1; }
  void Learn(size_t key, uint8_t red, uint8_t green, uint8_t blue);

  std::array<plat::TPaletteEntry, 256> FPaletteCopy{};
  // 32768 cells of one byte and a bit each (set once known): small enough to
  // stay in the first-level cache.
  std::array<uint8_t, 1 << 15> FNearestCache{};
  std::array<uint64_t, (1 << 15) / 64> FKnown{};
  std::optional<plat::TNearestIndexOf<plat::TColorDistance::Absolute>> FNearest;
};

// The 216-colour cube; each channel level is (value + 3) div 51.
class TNetscapeColorLookup : public TColorLookup {
public:
  explicit TNetscapeColorLookup(const plat::HPALETTE& palette = nullptr);
  uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override;
};

// 256 greys: index (77 r + 150 g + 29 b) shr 8.
class TGrayScaleLookup : public TColorLookup {
public:
  explicit TGrayScaleLookup(const plat::HPALETTE& palette = nullptr);
  uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override;
};

// Index 0 black, 1 white.
class TMonochromeLookup : public TColorLookup {
public:
  explicit TMonochromeLookup(const plat::HPALETTE& palette = nullptr);
  uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override;
};

// Plain nearest colour, and the driver every kind shares. For each row the
// caller maps the pixel at ScanColumn() until it leaves 0..RowWidth()-1, then
// calls EndRow(); rows alternate direction, the first left to right.
class TDitherEngine {
public:
  TDitherEngine(int width, TColorLookup& lookup);
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  virtual uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                           uint8_t& b);
  virtual void EndRow();
  // Steps over a pixel: it neither takes nor spreads an error.
  void AdvanceColumn() { FScanColumn += FScanDirection; }

  int ScanColumn() const { return FScanColumn; }
  int ScanDirection() const { return FScanDirection; }
  int RowWidth() const { return FRowWidth; }
  TColorLookup& ColorLookup() const { return *FColorLookup; }

protected:
  int FScanDirection = 1;
  int FScanColumn = 0;
  TColorLookup* FColorLookup;
  int FRowWidth;
};

class TFloydSteinbergDitherer : public TDitherEngine {
public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
  uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override;
  void EndRow() override;

private:
  void PlaceCursor();
  // Per channel (red, green, blue): one row of next-row errors and running sums.
  std::array<std::vector<int32_t>, 3> FRowErrors;
  int FRowCursor = 0;
  std::array<int32_t, 3> FCarryError{}, FBelowError{}, FBelowBehindError{};
};

// Error rows of the multi-row kernels: one buffer per row and channel with a
// margin on both sides; while pixel x is mapped the cursor is at entry x + margin.
class TErrorRows {
public:
  TErrorRows(int width, int rows, int margin);
  int32_t* At(int row, int channel) const { return FRows[size_t(row)][size_t(channel)] + FCursor; }
  void Step(int direction) { FCursor += direction; }
  // Clears row 0, makes it the last row and places the cursor for the new direction.
  void NextRow(int direction);

private:
  int FWidth, FMargin, FCursor;
  std::vector<int32_t> FStorage;
  std::vector<std::array<int32_t*, 3>> FRows;
};

// Kernels over the current row and the two below.
class T5by3Ditherer : public TDitherEngine {
public:
  T5by3Ditherer(int width, TColorLookup& lookup);
  uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override;
  void EndRow() override;

protected:
  // Each pointer stands on the current pixel's entry of its row.
  virtual void SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int32_t error) = 0;
  TErrorRows FErrorRows;
  int FDivisor = 1;
};

class TStuckiDitherer : public T5by3Ditherer {
public:
  TStuckiDitherer(int width, TColorLookup& lookup);

protected:
  void SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int32_t error) override;
};

class TSierraDitherer : public T5by3Ditherer {
public:
  TSierraDitherer(int width, TColorLookup& lookup);

protected:
  void SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int32_t error) override;
};

class TJaJuNiDitherer : public T5by3Ditherer {
public:
  TJaJuNiDitherer(int width, TColorLookup& lookup);

protected:
  void SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int32_t error) override;
};

class TSteveArcheDitherer : public TDitherEngine {
public:
  TSteveArcheDitherer(int width, TColorLookup& lookup);
  uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override;
  void EndRow() override;

private:
  TErrorRows FErrorRows;
};

class TBurkesDitherer : public TDitherEngine {
public:
  TBurkesDitherer(int width, TColorLookup& lookup);
  uint8_t MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override;
  void EndRow() override;

private:
  TErrorRows FErrorRows;
};
