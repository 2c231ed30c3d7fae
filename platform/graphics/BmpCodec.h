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

// Reads one BMP file (with its file header) from the stream into dest and
// returns the file's own pixel format. On failure raises EInvalidGraphic (or a
// stream error) and leaves dest as it was.
TPixelFormat ReadBmp(TStream& stream, TBitmap& dest, TBmpPixels pixels = TBmpPixels::AsStored);
void WriteBmp(TStream& stream, const TBitmap& source);
// The file of a copy of source in `format` with `palette` attached, as BitBlt
// onto such a bitmap fills it, written a block of rows at a time without
// making the copy.
void WriteBmp(TStream& stream, const TBitmap& source, TPixelFormat format, const HPALETTE& palette);

}  // namespace plat
