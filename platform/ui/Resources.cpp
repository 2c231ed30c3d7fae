/*
 * Reads the program's built-in BMPs from the Qt resource path and builds tool icons from them.
 * GlyphIcon loads a glyph, converts it to 32 bits and takes its bottom-left pixel as the
 * transparent key. It adds the keyed image as the normal icon, redraws the glyph in place in its
 * disabled look, and adds that image, keyed again, as the disabled icon.
 */
#include "platform/ui/Resources.h"

#include <QFile>

#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"
#include "platform/ui/BitmapBridge.h"

namespace plat {

void LoadResourceBitmap(const std::string& name, TBitmap& dest) {
  // For example, "glyphs/pencil" opens ":/brixel/glyphs/pencil.bmp".
  QFile file(QString::fromStdString(":/brixel/" + name + ".bmp"));
  if (!file.open(QIODevice::ReadOnly)) throw Exception("Resource " + name + " not found");
  const QByteArray bytes = file.readAll();
  TBufferStream stream(bytes.constData(), bytes.size());
  ReadBmp(stream, dest);
}

QImage KeyedImage(const TBitmap& glyph, TColor transparent) {
  QImage img = ToQImage(glyph).convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ToQColor(transparent).rgb();
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (row[x] == key) row[x] = 0;
  }
  return img;
}

void MakeDisabled(TBitmap& glyph, TColor transparent) {
  const int w = glyph.Width(), h = glyph.Height();
  // The ink mask is taken before the fill overwrites every pixel.
  std::vector<bool> ink(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink[size_t(y * w + x)] = glyph.PixelColor(x, y) != transparent;
  const TColor face = ColorToRGB(clBtnFace), light = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
  FillRect(glyph, Rect(0, 0, w, h), face);
  // Highlights are drawn first so that the shadow pass covers any highlight that lands on ink.
  // Offsets past the right or bottom edge are dropped.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ink[size_t(y * w + x)] && x + 1 < w && y + 1 < h) glyph.SetPixelColor(x + 1, y + 1, light);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ink[size_t(y * w + x)]) glyph.SetPixelColor(x, y, shadow);
}

QIcon GlyphIcon(const std::string& name) {
  TBitmap glyph;
  LoadResourceBitmap("glyphs/" + name, glyph);
  glyph.SetPixelFormat(pf32bit);
  const TColor transparent = glyph.PixelColor(0, glyph.Height() - 1);
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(KeyedImage(glyph, transparent)), QIcon::Normal);
  MakeDisabled(glyph, transparent);
  // The key is read again after MakeDisabled. The bottom-left pixel is never ink and no highlight
  // can reach it, so it is now button face, and the face becomes transparent, leaving only shadow
  // and highlight.
  icon.addPixmap(QPixmap::fromImage(KeyedImage(glyph, glyph.PixelColor(0, glyph.Height() - 1))), QIcon::Disabled);
  return icon;
}

}  // namespace plat
