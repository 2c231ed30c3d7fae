#pragma once
// Row access for the documents' pixel loops: 32-bit pixel rows and the 1-bit
// selection mask, whose bit 0 (black) is selected.
#include <cstddef>

#include "platform/graphics/Bitmap.h"
#include "platform/system/Types.h"

// Row y as 32-bit words, for bitmaps stored in 32-bit words; no range check.
inline uint32_t* PixelRow(plat::TBitmap& b, int y) {
  return reinterpret_cast<uint32_t*>(b.Bits() + size_t(y) * size_t(b.Stride()));
}
// For reading: pixels shared with another bitmap stay shared.
inline const uint32_t* PixelRow(const plat::TBitmap& b, int y) {
  return reinterpret_cast<const uint32_t*>(b.Bits() + size_t(y) * size_t(b.Stride()));
}

// Makes the bitmap a device-independent 32-bit one (blue lowest).
inline void MakePixels32(plat::TBitmap& b) {
  if (b.PixelFormat() == plat::pf32bit) return;
  b.SetHandleType(plat::bmDIB);
  if (b.PixelFormat() != plat::pf32bit) b.SetPixelFormat(plat::pf32bit);
}

// A mask of another format (never made by the documents) is read by colour.
inline bool MaskSelected(const plat::TBitmap& mask, const uint8_t* row, int x, int y) {
  if (mask.PixelFormat() == plat::pf1bit) return !(row[x >> 3] & (0x80 >> (x & 7)));
  return plat::ReadPixel(mask, x, y) == plat::clBlack;
}

// The inclusive bounding box of the selected pixels as Left..Right, Top..Bottom;
// false when nothing is selected.
bool SelectionBounds(const plat::TBitmap& mask, plat::TRect& box);
