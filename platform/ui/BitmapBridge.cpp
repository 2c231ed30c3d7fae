/*
 * Converts platform bitmaps and colours to Qt types and Qt images back to bitmaps. Images going to
 * Qt are always opaque, and alpha coming from Qt is dropped.
 */
#include "platform/ui/BitmapBridge.h"

#include "platform/graphics/Bitmap.h"

namespace plat {

QImage ToQImage(const TBitmap& bitmap) {
  QImage img(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    if (bitmap.PixelFormat() == pf32bit || bitmap.PixelFormat() == pfDevice) {
      const uint32_t* src = bitmap.Row32(y);
      // 32-bit rows are copied as they are, with the top byte forced to 0xFF: 0x00123456 becomes
      // 0xFF123456.
      for (int x = 0; x < bitmap.Width(); ++x) row[x] = 0xFF000000u | (src[x] & 0xFFFFFFu);
    } else {
      // Other formats go pixel by pixel, and SwapRB reorders each value ReadPixel returns into
      // QRgb's channel order.
      for (int x = 0; x < bitmap.Width(); ++x) row[x] = 0xFF000000u | SwapRB(ReadPixel(bitmap, x, y));
    }
  }
  return img;
}

void AssignQImage(TBitmap& dest, const QImage& image) {
  // Straight (not premultiplied) colours; the alpha is then dropped.
  QImage src = image.convertToFormat(QImage::Format_ARGB32);
  dest.SetPixelFormat(pf32bit);
  dest.SetSize(src.width(), src.height());
  for (int y = 0; y < src.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    uint32_t* out = dest.Row32(y);
    // The mask keeps 0x00RRGGBB, so the top byte is always zero.
    for (int x = 0; x < src.width(); ++x) out[x] = row[x] & 0xFFFFFFu;
  }
  dest.Changed();
}

QColor ToQColor(TColor c) {
  // ColorToRGB turns system colours into plain RGB before the channels are split.
  TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

}  // namespace plat
