#pragma once
// BMP/DIB decoding and encoding behind TBitmap::LoadFromStream/SaveToStream.
#include <cstdint>
#include <span>

#include "platform/graphics/Bitmap.h"
#include "platform/system/Stream.h"

namespace plat {

// How ReadBmp stores the pixels it reads.
enum class TBmpPixels {
  AsStored,  // in the file's own pixel format
  Widened,   // as pf32bit, the file's palette still attached: the pixels the
             // stored picture's SetPixelFormat(pf32bit) would give, without
             // holding the stored picture beside them
};

// Where a 32-bit file keeps an alpha channel: in the fourth byte of a plain
// 32-bit pixel, or under an alpha mask (a version 5 header).
enum class TBmpAlpha { None, FourthByte, Mask };

// How a file that ReadBmp read stores its pixels, so that changed pixels can
// be written back into the file's own bytes.
struct TBmpLayout {
  int64_t PixelOffset = 0;  // of the first stored row, from the file's start
  int64_t Width = 0, Height = 0;
  int Bits = 0;
  bool TopDown = false;
  bool BitFields = false;
  uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  TBmpAlpha Alpha = TBmpAlpha::None;
  uint8_t FourthByte = 0;  // a plain 32-bit file without alpha: what its fourth bytes hold
  HPALETTE Palette;        // the colour table at 8 bits or less
  // Changed pixels can be written into the rows: they are not compressed,
  // and at 8 bits or less there is a colour table.
  bool InPlace = false;
};

// Reads one BMP file (with its file header) from the stream into dest and
// returns the file's own pixel format. On failure raises EInvalidGraphic (or a
// stream error) and leaves dest as it was. A 32-bit file with an alpha mask,
// or whose fourth bytes are not all the same, has alpha: the top byte of its
// pixels is then 255 - alpha (0 is opaque, as drawn pixels are), and alpha
// tells where the file kept it. Otherwise the top byte is the fourth byte as
// stored. layout, when given, tells how the file stores its pixels.
TPixelFormat ReadBmp(TStream& stream, TBitmap& dest, TBmpPixels pixels = TBmpPixels::AsStored,
                     TBmpAlpha* alpha = nullptr, TBmpLayout* layout = nullptr);
void WriteBmp(TStream& stream, const TBitmap& source);
// The file of a copy of source in `format` with `palette` attached, as BitBlt
// onto such a bitmap fills it, written a block of rows at a time without
// making the copy. At 32 bits, alpha other than None writes the top bytes
// back as alpha where ReadBmp found it; None writes fourthByte in every pixel.
void WriteBmp(TStream& stream, const TBitmap& source, TPixelFormat format, const HPALETTE& palette,
              TBmpAlpha alpha = TBmpAlpha::None, uint8_t fourthByte = 0);
// The file that ReadBmp read as `layout` (InPlace) from `file`, with the
// pixels of picture, a 32-bit bitmap of the file's size: the file's own bytes
// wherever picture still holds what the read gave (asRead, widened), and each
// pixel that differs stored as the file stores pixels, as near as its bit
// fields or colour table come.
void WriteBmpInPlace(TStream& stream, const TBitmap& picture, const TBitmap& asRead,
                     std::span<const uint8_t> file, const TBmpLayout& layout);

}  // namespace plat
