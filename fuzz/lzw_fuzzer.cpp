// The frame decoder alone on any bytes, and encoder round trips on any pixels.
// Input: width, height, flags (bit 0 interlaced, bit 1 round trip, bit 2
// run-length, bit 3 late clears, bits 4-6 depth - 1, bit 7 a round trip
// eight times as wide, past the encoder's size for large frames), fill
// value, then the frame data or pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gif/GIFCoding.h"
#include "platform/system/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t flags = data[2], fill = data[3];
  const int width = data[0] % 97 * ((flags & 0x82) == 0x82 ? 8 : 1), height = data[1] % 97;
  const bool interlaced = flags & 1;
  data += 4;
  size -= 4;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height));

  if (flags & 2) {
    const int depth = ((flags >> 4) & 7) + 1;
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = size ? uint8_t(data[i % size] & ((1 << depth) - 1)) : 0;
    plat::TMemoryStream coded;
    WriteGIFFramePixels(coded, pixels.data(), width, height, interlaced, depth, 1 << depth,
                        flags & 4 ? 1 : 0, nullptr, flags & 8);
    std::vector<uint8_t> back(pixels.size());
    coded.SetPosition(0);
    ReadGIFFramePixels(coded, back.data(), width, height, interlaced, fill, nullptr);
    if (back != pixels || coded.Position() != coded.Size()) abort();
    return 0;
  }

  plat::TBufferStream in(data, int64_t(size));
  try {
    ReadGIFFramePixels(in, pixels.data(), width, height, interlaced, fill,
                       [](int, const std::string&) {});
  } catch (const GIFException&) {
  }
  if (in.Position() > int64_t(size)) abort();
  return 0;
}
