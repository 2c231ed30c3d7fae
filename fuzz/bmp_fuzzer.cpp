// BMP reader on any bytes; whatever it accepts must survive a write and a re-read
// unchanged, and its widened read must refuse and accept alike and equal its conversion.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TBufferStream in(data, int64_t(size));
  plat::TBufferStream again(data, int64_t(size));
  plat::TBitmap bmp, wide;
  bool read = true, widened = true;
  try {
    plat::ReadBmp(in, bmp);
  } catch (const plat::Exception&) {
    read = false;
  }
  try {
    plat::ReadBmp(again, wide, plat::TBmpPixels::Widened);
  } catch (const plat::Exception&) {
    widened = false;
  }
  if (read != widened) std::abort();
  if (!read) return 0;
  plat::TMemoryStream out;
  plat::WriteBmp(out, bmp);
  out.SetPosition(0);
  plat::TBitmap back;
  plat::ReadBmp(out, back);
  if (back.Width() != bmp.Width() || back.Height() != bmp.Height()) std::abort();
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (back.PixelColor(x, y) != bmp.PixelColor(x, y)) std::abort();
  // The widened read is the stored picture converted, top byte included.
  bmp.SetPixelFormat(plat::pf32bit);
  if (!plat::BitmapsEqual(wide, bmp)) std::abort();
  for (int y = 0; !bmp.Empty() && y < bmp.Height(); ++y)
    if (std::memcmp(wide.ScanLine(y), bmp.ScanLine(y), size_t(bmp.Stride())) != 0) std::abort();
  return 0;
}
