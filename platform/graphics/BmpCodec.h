#pragma once
// BMP/DIB decoding and encoding behind TBitmap::LoadFromStream/SaveToStream.
#include "platform/system/Stream.h"

namespace plat {

class TBitmap;

// Reads one BMP file (with its file header) from the stream into dest. On
// failure raises EInvalidGraphic (or a stream error) and leaves dest as it was.
void ReadBmp(TStream& stream, TBitmap& dest);
void WriteBmp(TStream& stream, const TBitmap& source);

}  // namespace plat
