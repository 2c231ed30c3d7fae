// Remapping images to a palette while the marker pixels keep their colours.
#include <algorithm>
#include <vector>

#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Canvas.h"

namespace {

// Each pixel's class is noted before the reduction, since the reduction may move marker pixels to
// other colours.
enum : uint8_t { kPlain, kTransparent, kInverting };

// Sets the bitmap back to 32 bits however the remap ends.
struct TKeep32 {
  plat::TBitmap& Bitmap;
  // This runs on every exit, including the early return and a throw from the reduction. It
  // swallows its own exception because throwing during unwinding would terminate the program.
  ~TKeep32() {
    try {
      Bitmap.SetPixelFormat(plat::pf32bit);
    } catch (...) {
    }
  }
};

}  // namespace

void RemapToPalette(plat::TBitmap& bitmap, const TWorkPalette& palette, int ditherMode, bool keep,
                    bool icon, plat::TColor& transparentColor) {
  TKeep32 keep32{bitmap};
  bitmap.SetHandleType(plat::bmDIB);
  bitmap.SetPixelFormat(plat::pf32bit);
  const int w = bitmap.Width(), h = bitmap.Height();

  // The marker pixels, taken before the reduction changes them.
  std::vector<uint8_t> marks;
  if (keep || icon) {
    marks.assign(size_t(w) * size_t(h), kPlain);
    // Rows store blue lowest while a TColor stores red lowest, so the colours are swapped to
    // compare them with row words. For example, red 0x0000FF becomes 0xFF0000. Only the low 24
    // bits are compared.
    const uint32_t tc = plat::SwapRB(transparentColor & 0xFFFFFF), inv = plat::SwapRB(clMarkInverting);
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = bitmap.Row32(y);
      uint8_t* m = &marks[size_t(y) * size_t(w)];
      for (int x = 0; x < w; ++x) {
        const uint32_t p = row[x] & 0xFFFFFF;
        // In an icon the inverting marker wins when both marker colours are equal.
        if (icon && p == inv) m[x] = kInverting;
        else if (keep && p == tc) m[x] = kTransparent;
      }
    }
  }

  // An 8-bit picture cannot index more than 256 entries.
  const int count = std::min<int>(palette.Count, 256);
  const plat::TPaletteEntry* entries = palette.Entries;
  // The direct 32-bit remap is tried first. Only if it reports failure does the general reduction
  // run, and its result is copied back over the whole bitmap. A bitmap with no pixels skips both.
  if (w > 0 && h > 0 && !RemapPixels32(bitmap, TDitherMode(ditherMode), plat::CreatePalette(entries, count))) {
    const std::unique_ptr<plat::TBitmap> reduced = ReduceBitmapColors(
        bitmap, rmPalette, TDitherMode(ditherMode), 0, plat::CreatePalette(entries, count));
    const plat::TRect area = plat::Rect(0, 0, w, h);
    // An empty reduction result leaves the pixels as they were.
    if (!reduced->Empty()) plat::BitBlt(bitmap, area, *reduced, area, plat::SRCCOPY);
    bitmap.SetPixelFormat(plat::pf32bit);
  }

  // Outside icons, the transparent colour becomes its nearest palette entry, so the restored
  // pixels match a real palette colour. The count is clamped to at least 1 so that entry 0 is
  // still searched when the palette is empty.
  if (!icon) {
    const plat::TColor c = plat::ColorToRGB(transparentColor);
    const int best = plat::NearestPaletteIndex(entries, std::clamp<int>(palette.Count, 1, MaxPaletteEntries),
                                               plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c));
    transparentColor = EntryColor(entries[best]);
  }
  if (marks.empty()) return;
  // Recomputed here because transparentColor may have changed just above.
  const uint32_t tc = plat::SwapRB(transparentColor & 0xFFFFFF), inv = plat::SwapRB(clMarkInverting);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = bitmap.Row32(y);
    const uint8_t* m = &marks[size_t(y) * size_t(w)];
    for (int x = 0; x < w; ++x)
      if (m[x] == kTransparent) row[x] = tc;
      else if (m[x] == kInverting) row[x] = inv;
  }
  // The rows were written directly, so the change is announced by hand.
  bitmap.Changed();
}

void ApplyPalette(TSelectBitmap& image, const TWorkPalette& palette, int ditherMode) {
  // The copy is skipped when the record is already the image's own palette.
  if (&palette != image.GetPalette()) CopyPalette(*image.GetPalette(), palette);
  // Above 8 bits the palette is only stored; the pixels are left unremapped.
  if (image.GetBitsPerPixel() > 8) return;
  // Both calls start from the same transparent colour, and only the main image's result is stored.
  plat::TColor tc1 = image.GetTransparentColor(), tc2 = tc1;
  const bool keep = image.GetTransparent();
  const bool icon = dynamic_cast<const TIconFrame*>(&image) != nullptr;
  const TWorkPalette& inForce = *image.GetPalette();
  RemapToPalette(*image.Image, inForce, ditherMode, keep, icon, tc1);
  if (image.Floating) RemapToPalette(*image.Floating, inForce, ditherMode, keep, icon, tc2);
  image.SetTransparentColor(tc1);
}
