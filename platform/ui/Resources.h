#pragma once
// The program's own pictures: the BMP files of resources/ (tool glyphs and
// cursors), built into the program and read with our BMP codec.
#include <QIcon>
#include <QImage>

#include <string>

#include "platform/graphics/Color.h"

namespace plat {

class TBitmap;

// Reads "glyphs/pencil" or "cursors/CR_PEN" into dest; raises plat::Exception
// when the program has no such picture, and leaves dest as it was.
void LoadResourceBitmap(const std::string& name, TBitmap& dest);

// The glyph with its transparent colour made transparent.
QImage KeyedImage(const TBitmap& glyph, TColor transparent);
// The disabled look of a glyph, as the platform's buttons draw it: every
// pixel that is not the transparent colour becomes button shadow, with a
// highlight one pixel down and right; the rest is button face.
void MakeDisabled(TBitmap& glyph, TColor transparent);

// A 16x16 glyph of resources/glyphs as an icon, its bottom-left pixel's
// colour transparent, with its disabled look.
QIcon GlyphIcon(const std::string& name);

}  // namespace plat
