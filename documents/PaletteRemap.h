#pragma once
// Bringing images onto a new palette without losing the pixels that carry a
// meaning: the transparent colour and an icon's screen-inverting marker.
#include <cstdint>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"

class TSelectBitmap;
struct TWorkPalette;

// Remaps the bitmap in place to the palette's colours by the colour reduction
// with a dither mode (0..6). With keep, the pixels of transparentColor come
// out exactly in transparentColor, which (but for an icon) becomes its nearest
// palette colour first; for an icon clMarkInverting pixels stay too. The
// bitmap ends at 32 bits per pixel, also when the reduction fails.
void RemapToPalette(plat::TBitmap& bitmap, const TWorkPalette& palette, int ditherMode, bool keep,
                    bool icon, plat::TColor& transparentColor);
// Makes the record the image's palette in force and, at 8 bits or less,
// remaps the image and its floating selection to it.
void ApplyPalette(TSelectBitmap& image, const TWorkPalette& palette, int ditherMode);
