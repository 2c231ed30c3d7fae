// BMP reader on any bytes; whatever it accepts must survive a write and a re-read unchanged.
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"

namespace {

uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Large pictures are legal but slow; the size checks have their own tests.
bool TooLarge(const uint8_t* d, size_t n) {
  if (n < 26) return false;
  int64_t w, h;
  if (Le(d + 14, 4) == 12) {
    w = Le(d + 18, 2);
    h = Le(d + 20, 2);
  } else {
    w = int32_t(Le(d + 18, 4));
    h = int32_t(Le(d + 22, 4));
  }
  return std::llabs(w) * std::llabs(h) > (int64_t(1) << 14);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (TooLarge(data, size)) return 0;
  plat::TBufferStream in(data, int64_t(size));
  plat::TBitmap bmp;
  try {
    plat::ReadBmp(in, bmp);
  } catch (const plat::Exception&) {
    return 0;
  }
  plat::TMemoryStream out;
  plat::WriteBmp(out, bmp);
  out.SetPosition(0);
  plat::TBitmap back;
  plat::ReadBmp(out, back);
  if (back.Width() != bmp.Width() || back.Height() != bmp.Height()) std::abort();
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (back.PixelColor(x, y) != bmp.PixelColor(x, y)) std::abort();
  return 0;
}
