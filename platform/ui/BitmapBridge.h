#pragma once
// Bitmaps and colours of the platform layer to and from Qt.
#include <QColor>
#include <QImage>

#include "platform/graphics/Color.h"

namespace plat {

class TBitmap;

// An opaque RGB32 copy of any bitmap format.
QImage ToQImage(const TBitmap& bitmap);
// dest becomes a 32-bit copy of the image's straight colours; alpha is dropped.
void AssignQImage(TBitmap& dest, const QImage& image);
// System colours resolved through the display service.
QColor ToQColor(TColor c);

}  // namespace plat
