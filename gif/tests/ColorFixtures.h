/*
 * Builds small 24-bit test pictures from lists of colours or greys, reads back the palette indices
 * of 8-bit bitmaps, and makes palettes and reads their entries as colours. Picture and Indices
 * both run row by row, left to right, so the indices line up with the colours given.
 */
#pragma once
// Small pictures and palettes for the colour-reduction tests.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Palette.h"

namespace colortest {

// A 24-bit bitmap of the colours, row by row.
inline std::unique_ptr<plat::TBitmap> Picture(int width, int height,
                                              const std::vector<plat::TColor>& colors) {
  // The colours list needs at least width × height entries. The pixel at (x, y) takes entry y ×
  // width + x.
  auto b = std::make_unique<plat::TBitmap>(width, height, plat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b->SetPixelColor(x, y, colors[size_t(y * width + x)]);
  return b;
}

inline std::unique_ptr<plat::TBitmap> GreyPicture(int width, int height,
                                                  const std::vector<int>& greys) {
  std::vector<plat::TColor> colors;
  // Each grey becomes equal red, green and blue. Values outside 0 to 255 wrap through the uint8_t
  // cast, so 256 becomes 0.
  for (int v : greys) colors.push_back(plat::RGB(uint8_t(v), uint8_t(v), uint8_t(v)));
  return Picture(width, height, colors);
}

// The palette indices of an 8-bit bitmap, row by row.
inline std::vector<int> Indices(const plat::TBitmap& b) {
  std::vector<int> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.ScanLine(y)[x]);
  return out;
}

inline plat::HPALETTE Palette(std::initializer_list<plat::TColor> colors) {
  std::vector<plat::TPaletteEntry> e;
  for (plat::TColor c : colors)
    e.push_back({plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c), 0});
  return plat::CreatePalette(e);
}

inline plat::TColor EntryColor(const plat::HPALETTE& p, int i) {
  // The entry is read with no bounds check against i.
  const plat::TPaletteEntry& e = (*p)[i];
  return plat::RGB(e.peRed, e.peGreen, e.peBlue);
}

}  // namespace colortest
