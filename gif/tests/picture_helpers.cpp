/*
 * Builds test fixtures and reads rendered bitmaps back for comparison. IndexedBitmap packs a
 * repeating index pattern into a paletted bitmap of any indexed depth. NewPicture makes a
 * screen-sized picture with a global table and dithering switched off, and AddControl attaches a
 * graphic control extension to a frame. BitmapIndices and BitmapColors turn a bitmap into plain
 * vectors, row by row, so tests can compare them directly.
 */
#include "gif/tests/picture_helpers.h"

std::unique_ptr<plat::TBitmap> IndexedBitmap(plat::TPixelFormat format, int width, int height,
                                             std::initializer_list<plat::TColor> colors,
                                             const std::vector<int>& indices) {
  std::vector<plat::TPaletteEntry> entries;
  // The red, green and blue of each colour go into the entry, and the fourth byte is zero.
  for (plat::TColor c : colors) entries.push_back({plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c), 0});
  auto bitmap = std::make_unique<plat::TBitmap>(width, height, format);
  bitmap->SetPalette(plat::CreatePalette(entries));
  int bits = plat::FormatBits(format);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    // The whole stride is cleared, padding included, because pixels are ORed into the row below.
    std::fill(row, row + bitmap->Stride(), 0);
    for (int x = 0; x < width; ++x) {
      // The pattern repeats over the bitmap: at width 2 with three indices, pixel (1,1) is
      // position 3 and takes indices[0].
      int v = indices[size_t(y * width + x) % indices.size()];
      int bit = x * bits;
      // Pixels are packed most significant bits first. At 4 bits, x=1 lands in the low nibble of
      // byte 0 (shift 8-4-4=0). At 1 bit, x=10 sets 0x20 of byte 1 (shift 8-1-2=5).
      row[bit >> 3] |= uint8_t(v << (8 - bits - (bit & 7)));
    }
  }
  return bitmap;
}

std::unique_ptr<TGIFImage> NewPicture(int width, int height, std::initializer_list<plat::TColor> colors) {
  auto picture = std::make_unique<TGIFImage>();
  // With dfDither cleared, rendering stays on the picture's own tables.
  picture->PaintOptions &= uint16_t(~dfDither);
  picture->SetWidth(width);
  picture->SetHeight(height);
  SetColors(picture->ScreenHeader.ColorMap, colors);
  return picture;
}

TGIFGraphicControlExtension* AddControl(TGIFSubImage& frame, int disposal, int delay, int transparent) {
  auto* gce = new TGIFGraphicControlExtension(&frame);
  frame.ExtensionList.Append(gce);
  gce->SetDisposalMethod(disposal);
  gce->SetFrameDelay(delay);
  // The default of -1 leaves the frame opaque.
  if (transparent >= 0) {
    gce->SetTransparentIndex(transparent);
    gce->SetHasTransparency(true);
  }
  return gce;
}

std::vector<int> BitmapIndices(const plat::TBitmap& bitmap) {
  std::vector<int> out;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.ScanLine(y)[x]);
  return out;
}

std::vector<plat::TColor> BitmapColors(const plat::TBitmap& bitmap) {
  std::vector<plat::TColor> out;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.PixelColor(x, y));
  return out;
}
