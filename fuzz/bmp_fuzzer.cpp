// BMP reader on any bytes; whatever it accepts must survive a write and a re-read
// unchanged, and its widened read must refuse and accept alike and equal its conversion;
// written into its own bytes, what no edit reached must read back as it was read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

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
  plat::TBmpAlpha alpha = plat::TBmpAlpha::None;
  plat::TBmpLayout layout;
  try {
    plat::ReadBmp(again, wide, plat::TBmpPixels::Widened, &alpha, &layout);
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

  // Written into its own bytes: unchanged, the file itself; with one pixel
  // changed, every other pixel reads back as it was read.
  if (!layout.InPlace) return 0;
  const std::span<const uint8_t> file(data, size);
  plat::TMemoryStream same;
  plat::WriteBmpInPlace(same, wide, wide, file, layout);
  if (same.Bytes().size() != size || std::memcmp(same.Memory(), data, size) != 0) std::abort();
  if (wide.Empty()) return 0;
  plat::TBitmap edited;
  edited.Assign(wide);
  edited.Row32(0)[0] ^= 0xFFFFFF;
  plat::TMemoryStream kept;
  plat::WriteBmpInPlace(kept, edited, wide, file, layout);
  kept.SetPosition(0);
  plat::TBitmap back32;
  plat::TBmpAlpha alphaBack = plat::TBmpAlpha::None;
  plat::ReadBmp(kept, back32, plat::TBmpPixels::Widened, &alphaBack);
  // One pixel can make the fourth bytes all alike, and so no alpha.
  const uint32_t compared = alphaBack == alpha ? 0xFFFFFFFF : 0xFFFFFF;
  for (int y = 0; y < wide.Height(); ++y)
    for (int x = y ? 0 : 1; x < wide.Width(); ++x)
      if ((back32.Row32(y)[x] ^ wide.Row32(y)[x]) & compared) std::abort();
  return 0;
}
