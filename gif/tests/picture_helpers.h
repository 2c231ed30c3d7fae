#pragma once
// Fixtures of the picture, rendering, optimisation and painter tests.
#include <initializer_list>
#include <memory>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/tests/stream_helpers.h"

const plat::TColor kRed = plat::RGB(255, 0, 0), kGreen = plat::RGB(0, 255, 0), kBlue = plat::RGB(0, 0, 255);

// An indexed bitmap with a palette of the given colours and the given index rows.
std::unique_ptr<plat::TBitmap> IndexedBitmap(plat::TPixelFormat format, int width, int height,
                                             std::initializer_list<plat::TColor> colors,
                                             const std::vector<int>& indices);
// A picture on a screen of the given size with a global table.
std::unique_ptr<TGIFImage> NewPicture(int width, int height, std::initializer_list<plat::TColor> colors);
// Adds a graphic control extension to the frame.
TGIFGraphicControlExtension* AddControl(TGIFSubImage& frame, int disposal, int delay, int transparent = -1);
// Indices of the pixels of a rendered 8-bit bitmap.
std::vector<int> BitmapIndices(const plat::TBitmap& bitmap);
// Colours of a bitmap, row by row.
std::vector<plat::TColor> BitmapColors(const plat::TBitmap& bitmap);
