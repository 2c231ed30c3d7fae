#pragma once
// BMP/DIB decoding and encoding behind TBitmap::LoadFromStream/SaveToStream.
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

// Reads one BMP file (with its file header) from the stream into dest and
// returns the file's own pixel format. On failure raises EInvalidGraphic (or a
// stream error) and leaves dest as it was. A 32-bit file with an alpha mask,
// or whose fourth bytes are not all the same, has alpha: the top byte of its
// pixels is then 255 - alpha (0 is opaque, as drawn pixels are), and alpha
// tells where the file kept it.
TPixelFormat ReadBmp(TStream& stream, TBitmap& dest, TBmpPixels pixels = TBmpPixels::AsStored,
                     TBmpAlpha* alpha = nullptr);
void WriteBmp(TStream& stream, const TBitmap& source);
// The file of a copy of source in `format` with `palette` attached, as BitBlt
// onto such a bitmap fills it, written a block of rows at a time without
// making the copy. At 32 bits, alpha other than None writes the top bytes
// back as alpha where ReadBmp found it.
void WriteBmp(TStream& stream, const TBitmap& source, TPixelFormat format, const HPALETTE& palette,
              TBmpAlpha alpha = TBmpAlpha::None);

}  // namespace plat
