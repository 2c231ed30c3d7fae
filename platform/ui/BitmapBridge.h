#pragma once
// Bitmaps of the platform layer to and from Qt images.
#include <QImage>

namespace plat {

class TBitmap;

// An opaque RGB32 copy of any bitmap format.
QImage ToQImage(const TBitmap& bitmap);
// dest becomes a 32-bit copy of the image; alpha is dropped.
void AssignQImage(TBitmap& dest, const QImage& image);

}  // namespace plat
