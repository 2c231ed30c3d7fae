/*
 * Byte-level stream helpers for the GIF code: exact reads that throw GIFException on short data,
 * lenient byte reads and skips, text split into sub-blocks of at most 255 bytes, and bit-count
 * arithmetic.
 */
#include "gif/GIFBase.h"

#include <algorithm>

void RaiseGIFError(const std::string& message) { throw GIFException(message); }

void ReadExact(plat::TStream& stream, void* buffer, int64_t count) {
  if (count <= 0) return;
  if (stream.Read(buffer, count) != count) RaiseGIFError("Premature end of data");
}

uint8_t ReadStreamByte(plat::TStream& stream) {
  uint8_t b = 0;
  // A short read gives 0, the same as a stored 0 byte.
  if (stream.Read(&b, 1) != 1) return 0;
  return b;
}

void WriteStreamByte(plat::TStream& stream, uint8_t value) { stream.WriteBuffer(&value, 1); }

void SkipBytes(plat::TStream& stream, int64_t count) {
  if (count <= 0) return;
  int64_t pos = stream.Position();
  int64_t left = std::max<int64_t>(0, stream.Size() - pos);
  // Clamped at the end: with 10 bytes left and count 50, it moves 10.
  stream.Seek(std::min(count, left), plat::soCurrent);
}

void WriteTextBlocks(plat::TStream& stream, const plat::TStringList& lines) {
  for (const std::string& line : lines) {
    size_t done = 0;
    while (done < line.size()) {
      size_t n = std::min<size_t>(255, line.size() - done);
      WriteStreamByte(stream, uint8_t(n));
      stream.WriteBuffer(line.data() + done, int64_t(n));
      done += n;
    }
  }
  WriteStreamByte(stream, 0);
}

void ReadTextBlocks(plat::TStream& stream, plat::TStringList& lines) {
  lines.Clear();
  uint8_t size = 0;
  char buf[255];
  while (stream.Read(&size, 1) == 1 && size != 0) {
    // A sub-block shorter than its size byte throws here, and the lines read so far stay in the
    // list.
    ReadExact(stream, buf, size);
    size_t n = std::find(buf, buf + size, '\0') - buf;
    lines.Add(std::string(buf, n));
  }
}

int BitsForColorCount(int n) {
  if (n <= 0) return 0;
  // For n = 5: 2 bits hold 4 < 5, so the answer is 3.
  int b = 1;
  while ((1 << b) < n) ++b;
  return b;
}

int AlignedRowBytes(int width, int bitsPerPixel, int alignBits) {
  int64_t bits = int64_t(width) * bitsPerPixel + alignBits - 1;
  // For width 5, 4 bits and alignment 32: 20 + 31 = 51, masked to 32 bits, which is 4 bytes.
  bits &= ~int64_t(alignBits - 1);
  return int(bits / 8);
}
