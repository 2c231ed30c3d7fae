#pragma once
// The document side of the edit commands: what each does to the pixels, the
// mask and the floating layer. The undo snapshot, the modified flag and the
// refreshes are the caller's.
#include <cstdint>

#include "platform/graphics/Color.h"

class TSelectBitmap;

// The grey (2 red + green + blue) / 4 in all three colour bytes of a 32-bit
// pixel (blue lowest); the fourth byte is kept.
uint32_t GrayPixel(uint32_t pixel);
// Each colour byte ((w - x) * pixel + x * colour) / w for x in 0..w, colour in
// pixel byte order: unchanged at x 0, the colour at x w. With w 0 (a
// selection one column wide) the pixel stays as it is. y and h take no part.
uint32_t BlendPixel(uint32_t pixel, uint32_t colour, int x, int y, int w, int h);

// Merges a floating layer first; the selected pixels take the colour and stay selected.
void FillSelection(TSelectBitmap& image, plat::TColor colour);
// A floating layer is thrown away with the selection (the image under it
// shows again); without one the selected pixels take the colour.
void DeleteSelection(TSelectBitmap& image, plat::TColor colour);
// Merges a floating layer, then selects every pixel or none.
void SelectWhole(TSelectBitmap& image, bool selected);
// Counter-clockwise: clockwise, then half a turn.
void RotateImage90ccw(TSelectBitmap& image);
// False for a frame whose size is its group's while the group is not square:
// turning it would resize and crop every other frame.
bool CanRotate90(const TSelectBitmap& image);
