#pragma once
// Palettes and graphics helpers of the image documents: the palette record and
// its files, the built-in palettes, colour-depth names, the zoomed renderer,
// the selection outline's pattern lines, rotation, mirroring and pixel filters.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Palette.h"
#include "platform/system/Types.h"

class TSelectBitmap;

// ---------------------------------------------------------------------------
// Palette record

// 264, not 256: the largest palette an image can carry.
constexpr int MaxPaletteEntries = 264;

// Same bytes in memory, in palette files and in a logical-palette record.
struct TWorkPalette {
  uint16_t Version = 0x0300;
  uint16_t Count = 0;
  plat::TPaletteEntry Entries[MaxPaletteEntries] = {};
};
static_assert(sizeof(TWorkPalette) == 1060, "palette record layout");

// Marker colours that other code gives a special meaning.
constexpr plat::TColor clMarkTransparent = 0x87A787;
constexpr plat::TColor clMarkInverting = 0x775777;
constexpr plat::TColor clMarkUnselected = 0xF707F7;

// Entries and colour values share their byte order; the flags byte is dropped.
uint32_t PaletteEntryToColor(uint32_t entry);
uint32_t ColorToPaletteEntry(plat::TColor color);
plat::TColor EntryColor(const plat::TPaletteEntry& e);
plat::TPaletteEntry ColorEntry(plat::TColor color);  // flags 0

// Colour of entry index of the image's palette in force; ERangeError
// "Out of range palette index." without an image or for a bad index.
plat::TColor GetPaletteColor(const TSelectBitmap* image, int index);

// The 264-colour default palette: 33 rows of eight hues from black to white.
void DefaultPalette(TWorkPalette& buffer);
// Reads a palette file, or the default palette for an empty path or a missing
// file. The buffer changes only when the whole read succeeded.
void LoadPalette(const std::string& path, TWorkPalette& buffer);
// Asks before overwriting; writes nothing unless the answer is Yes.
void SavePalette(const std::string& path, const TWorkPalette& buffer);
// Writes without asking (EStreamError when the file cannot be written).
void WritePaletteFile(const std::string& path, const TWorkPalette& buffer);
// Reads a palette file the user chose: EReadError with a message naming the
// file when it is shorter than its count announces, longer, or counts more
// than MaxPaletteEntries; the buffer is then unchanged. A missing file is
// EFOpenError.
void ReadPaletteFile(const std::string& path, TWorkPalette& buffer);
// A whole-record copy whose count never exceeds the record's room.
void CopyPalette(TWorkPalette& dest, const TWorkPalette& source);

plat::HPALETTE CreateMonoPalette();  // black, white
// Hue, lightness and saturation on the 0..240 scale.
plat::TColor HLSToRGB(uint16_t hue, uint16_t lightness, uint16_t saturation);
// Size, depth, palette (the built-in one for the depth when none is given) and
// the work colours of a new image.
void InitImage(TSelectBitmap& image, int width, int height, const TWorkPalette* palette,
               uint8_t bits);
// The built-in palette a new image of the depth receives: 2^bits entries for
// 1 to 8 bits, the default palette for any other depth.
void BuiltInPalette(TWorkPalette& buffer, uint8_t bits);
plat::TPixelFormat BitsToPixelFormat(uint8_t bits);
std::string ColorModeName(uint8_t bits);
// The names of the given depths joined by a carriage return.
std::string ColorModesText(std::initializer_list<uint8_t> depths);

// ---------------------------------------------------------------------------
// Zoomed rendering

// View state of the main window's zoomed view.
inline uint8_t ZoomShift = 0;
inline int32_t ZoomFactor = 1;
inline int32_t ZoomMask = -1;
inline bool ShowGrid = false;
inline bool ShowSelection = false;

// Exchanges bytes 0 and 2: colour value <-> 32-bit pixel.
constexpr uint32_t SwapRedBlue(uint32_t v) {
  return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}
// A 32-bit pixel over another: its top byte is the transparency (255 - alpha)
// an ICO or BMP file gave it; drawn pixels (top byte 0) cover what is under.
constexpr uint32_t OverPixel(uint32_t px, uint32_t under) {
  const uint32_t t = px >> 24, a = 255 - t;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= (((px >> shift & 0xFF) * a + (under >> shift & 0xFF) * t + 127) / 255) << shift;
  return out;
}
// Draws srcRect of a 32-bit src over destRect (the same size) of a 32-bit
// dest, blending pixels by their transparency; with transparent, pixels of
// the colour key leave dest as it was.
void DrawOver(plat::TBitmap& dest, const plat::TRect& destRect, const plat::TBitmap& src, const plat::TRect& srcRect,
              bool transparent, plat::TColor key);
constexpr int Sign(int v) { return v < 0 ? -1 : 1; }
// The smallest rectangle holding both points (right and bottom exclusive).
plat::TRect PointsToRect(plat::TPoint a, plat::TPoint b);
plat::TRect OrderedRect(int x1, int y1, int x2, int y2);

// Two-colour dashed runs of 32-bit pixels; the pixel at start + k takes
// pattern bit ((start mod 16) + 1 + k) mod 32.
void DrawPatternHLine(plat::TBitmap& bitmap, int x, int length, int y, uint32_t offColor,
                      uint32_t onColor, uint32_t pattern);
void DrawPatternVLine(plat::TBitmap& bitmap, int x, int y, int length, uint32_t offColor,
                      uint32_t onColor, uint32_t pattern);

// Renders source from origin into dest of view, zoom view pixels per source
// pixel. dest includes its Right column and Bottom row, which always carry the
// grid colour. Colours are colour values (red lowest).
void DrawZoomed(plat::TBitmap& source, plat::TBitmap& view, plat::TPoint origin,
                const plat::TRect& dest, int zoom, bool transparent,
                plat::TColor transparentColor, bool hatch, plat::TColor hatchColor, bool grid,
                plat::TColor gridColor);

// ---------------------------------------------------------------------------
// Rotation, mirroring and pixel filters

// One bitmap of any format; the format (and a monochrome setting) is kept.
void RotateBitmap90(plat::TBitmap& bitmap);  // clockwise
void RotateBitmap180(plat::TBitmap& bitmap);
void MirrorBitmapH(plat::TBitmap& bitmap);
void MirrorBitmapV(plat::TBitmap& bitmap);

// Image, mask and floating selection together.
void RotateImage90(TSelectBitmap& image);
void RotateImage180(TSelectBitmap& image);
void MirrorImageH(TSelectBitmap& image);
void MirrorImageV(TSelectBitmap& image);

using TPixelFilter = uint32_t (*)(uint32_t pixel);
using TGradientFilter = uint32_t (*)(uint32_t pixel, uint32_t parameter, int dx, int dy,
                                     int spanX, int spanY);
// Replace every selected pixel of the image (not the transparent colour of a
// transparent image); the floating selection is left alone.
void ApplyPixelFilter(TSelectBitmap& image, TPixelFilter filter);
// Also passes the pixel's place in the selection's bounding box and the box's
// width and height minus one.
void ApplyGradientFilter(TSelectBitmap& image, TGradientFilter filter, uint32_t parameter);
// 32 bits; pixels of the colour become white, all others black (inverted: the
// other way round).
void MaskFromColor(plat::TBitmap& bitmap, plat::TColor color, bool invert);
