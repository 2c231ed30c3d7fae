// BMP reader on any bytes; whatever it accepts must survive a write and a re-read unchanged.
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::MaxPicturePixels = int64_t(1) << 22;  // as the document targets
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
