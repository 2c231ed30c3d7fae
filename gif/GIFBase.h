#pragma once
// Small helpers of the GIF unit: its exception, exact reads, single bytes,
// text carried in data sub-blocks and a few numeric helpers.
#include <cstdint>
#include <string>
#include <vector>

#include "gif/GIFException.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Containers.h"
#include "platform/system/Stream.h"

[[noreturn]] void RaiseGIFError(const std::string& message);

// Reads count bytes; "Premature end of data" when the stream delivers fewer.
void ReadExact(plat::TStream& stream, void* buffer, int64_t count);
// Answers 0 when the stream has ended; callers that must tell the end apart
// read themselves.
uint8_t ReadStreamByte(plat::TStream& stream);
void WriteStreamByte(plat::TStream& stream, uint8_t value);
// Moves forward by count bytes, never beyond the end of the stream.
void SkipBytes(plat::TStream& stream, int64_t count);

// Each line as sub-blocks of at most 255 bytes, then one terminator.
void WriteTextBlocks(plat::TStream& stream, const plat::TStringList& lines);
// One line per sub-block, cut at an embedded 0; the end of the stream where a
// size byte is expected ends the text quietly.
void ReadTextBlocks(plat::TStream& stream, plat::TStringList& lines);

// 0 for 0, else the smallest b >= 1 with 2^b >= n.
int BitsForColorCount(int n);
// Row bytes for rows padded to alignBits (a power of two).
int AlignedRowBytes(int width, int bitsPerPixel, int alignBits);

// Bitmap and palette helpers report a failed creation as a null result.
template <class T>
T CheckGDIResult(T value) {
  if (!value) throw plat::EOutOfResources("Out of system resources");
  return value;
}

inline plat::TPixelFormat BitmapPixelFormat(const plat::TBitmap& bitmap) { return bitmap.PixelFormat(); }
inline void SetBitmapPixelFormat(plat::TBitmap& bitmap, plat::TPixelFormat format) {
  bitmap.SetPixelFormat(format);
}

// Little-endian 16-bit fields inside descriptor blocks.
inline int GetLE16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline void PutLE16(uint8_t* p, int v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
