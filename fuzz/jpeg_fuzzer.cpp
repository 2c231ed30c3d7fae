// JPEG decoder on any bytes; whatever it accepts must encode and decode again.
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/JpegImage.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"

namespace {

// Large pictures are legal but slow; the size checks have their own tests.
bool TooLarge(const uint8_t* d, size_t n) {
  for (size_t i = 0; i + 9 <= n; ++i) {
    if (d[i] != 0xFF || d[i + 1] < 0xC0 || d[i + 1] > 0xCF) continue;
    if (d[i + 1] == 0xC4 || d[i + 1] == 0xC8 || d[i + 1] == 0xCC) continue;
    int64_t h = d[i + 5] << 8 | d[i + 6], w = d[i + 7] << 8 | d[i + 8];
    if (w * h > (int64_t(1) << 14)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (TooLarge(data, size)) return 0;
  plat::TBufferStream in(data, int64_t(size));
  plat::TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream(in);
  } catch (const plat::Exception&) {
    return 0;
  }
  if (jpeg.Empty()) std::abort();  // libjpeg never yields an empty picture
  jpeg.SetQuality(jpeg.Quality() == 75 ? 76 : 75);  // forces a fresh encoding
  plat::TMemoryStream out;
  jpeg.SaveToStream(out);
  out.SetPosition(0);
  plat::TJPEGImage back;
  back.LoadFromStream(out);
  if (back.Width() != jpeg.Width() || back.Height() != jpeg.Height()) std::abort();
  return 0;
}
