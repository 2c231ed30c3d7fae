// JPEG decoder on any bytes; whatever it accepts must encode and decode again.
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/JpegImage.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
