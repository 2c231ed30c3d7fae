#pragma once
// Reading the 1-bit selection mask by rows: bit 0 (black) is selected.
#include "platform/graphics/Bitmap.h"
#include "platform/system/Types.h"

// A mask of another format (never made by the documents) is read by colour.
inline bool MaskSelected(const plat::TBitmap& mask, const uint8_t* row, int x, int y) {
  if (mask.PixelFormat() == plat::pf1bit) return !(row[x >> 3] & (0x80 >> (x & 7)));
  return plat::ReadPixel(mask, x, y) == plat::clBlack;
}

// The inclusive bounding box of the selected pixels as Left..Right, Top..Bottom;
// false when nothing is selected.
bool SelectionBounds(const plat::TBitmap& mask, plat::TRect& box);
