/*
 * Carries out the edit commands on a TSelectBitmap through its own steps: selection changes first
 * merge the floating layer with DropSelection, or throw it away with DiscardFloating, before the
 * image or mask is touched. The pixel helpers work byte by byte on 32-bit values.
 */
#include "documents/EditSteps.h"

#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Canvas.h"

uint32_t GrayPixel(uint32_t pixel) {
  // Red counts twice: 0x80FF4020 gives (510 + 64 + 32) >> 2 = 151, so the result is 0x80979797.
  const uint32_t gray = (2 * ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) >> 2;
  return (pixel & 0xFF000000u) | gray << 16 | gray << 8 | gray;
}

uint32_t BlendPixel(uint32_t pixel, uint32_t colour, int x, int, int w, int) {
  if (w == 0) return pixel;
  uint32_t result = pixel & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int p = int(pixel >> shift) & 0xFF, c = int(colour >> shift) & 0xFF;
    // For example, x 1 of w 4 with pixel byte 200 and colour byte 0 gives (3 * 200 + 0) / 4 = 150.
    result |= uint32_t(((w - x) * p + x * c) / w) << shift;
  }
  return result;
}

void FillSelection(TSelectBitmap& image, plat::TColor colour) {
  image.DropSelection();
  image.EraseSelection(colour);
}

void DeleteSelection(TSelectBitmap& image, plat::TColor colour) {
  if (!image.Floating) {
    FillSelection(image, colour);
    return;
  }
  image.ClearSelection();
  image.FloatX = 0;
  image.FloatY = 0;
  image.DiscardFloating();
}

void SelectWhole(TSelectBitmap& image, bool selected) {
  image.DropSelection();
  plat::FillRect(*image.Mask, plat::Rect(0, 0, image.Mask->Width(), image.Mask->Height()),
                 selected ? plat::clBlack : plat::clWhite);
}

void RotateImage90ccw(TSelectBitmap& image) {
  RotateImage90(image);
  RotateImage180(image);
}

bool CanRotate90(const TSelectBitmap& image) {
  const auto* frame = dynamic_cast<const TUniformFrame*>(&image);
  return !frame || !frame->Group || frame->Group->Width == frame->Group->Height;
}
