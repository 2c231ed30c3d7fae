#pragma once
// Palettes are shared immutable values: "create" makes a new object (a new
// identity), "delete" drops the reference, "none" is nullptr, and handle
// equality is pointer equality.
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

struct TPaletteEntry {
  uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};
constexpr uint8_t PC_NOCOLLAPSE = 4;

class TPaletteData {
public:
  explicit TPaletteData(std::vector<TPaletteEntry> entries) : Entries(std::move(entries)) {}
  int Count() const { return int(Entries.size()); }
  const TPaletteEntry& operator[](int i) const { return Entries[size_t(i)]; }
  const std::vector<TPaletteEntry> Entries;
};
using HPALETTE = std::shared_ptr<const TPaletteData>;

// nullptr for count 0; otherwise a new palette holding the entries with their flags.
HPALETTE CreatePalette(const TPaletteEntry* entries, int count);
HPALETTE CreatePalette(const std::vector<TPaletteEntry>& entries);
// From a logical-palette record: 16-bit version, 16-bit count, then 4-byte entries.
// maxEntries bounds what is read from the record.
HPALETTE CreatePaletteFromRecord(const void* record, int maxEntries);
HPALETTE CopyPalette(const HPALETTE& p);  // new identity; nullptr stays nullptr
int PaletteEntryCount(const HPALETTE& p);
// Copies up to count entries from start; returns how many were copied (0 for nullptr).
int GetPaletteEntries(const HPALETTE& p, int start, int count, TPaletteEntry* out);

// Squared Euclidean RGB distance; the lowest index wins a tie; flags ignored.
// Returns 0 for an empty list.
int NearestPaletteIndex(const TPaletteEntry* entries, int count, uint8_t r, uint8_t g, uint8_t b);

// The fixed palettes, the same everywhere (single objects, flags 0).
const HPALETTE& StockDefaultPalette20();  // the 20 classic system colours
const HPALETTE& HalftonePalette256();     // 0-9 default, 10-225 cube, 226-245 greys, 246-255 default
const HPALETTE& SystemPalette256();       // the same entries as the halftone palette
const HPALETTE& DefaultPaletteForBits(int bits);  // 1: black, white; 4: 16 classic; 8: halftone

}  // namespace plat
