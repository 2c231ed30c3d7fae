// A palette file as the palette chooser loads it (and as the strict reader of
// a chosen file reads it), then put to work: a new image takes it, and an
// image is remapped to it in every dither mode. What loads saves back to the
// same record bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "documents/PaletteRemap.h"
#include "fuzz/FuzzOpen.h"
#include "platform/system/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TInputFile file(".plt"), saved(".saved.plt");
  fuzz::TRun run;
  TWorkPalette palette;
  DefaultPalette(palette);
  try {
    LoadPalette(file.Write(data, size), palette);
  } catch (const plat::Exception& e) {
    if (!fuzz::Refusal(e)) std::abort();
    return 0;
  }
  if (palette.Count > MaxPaletteEntries) std::abort();
  // The strict reader of a chosen file takes nothing the lenient one reads otherwise.
  TWorkPalette strict;
  try {
    ReadPaletteFile(file.Path, strict);
    if (std::memcmp(&strict, &palette, 4 + 4 * size_t(palette.Count)) != 0) std::abort();
  } catch (const plat::EStreamError&) {
  }

  std::remove(saved.Path.c_str());
  SavePalette(saved.Path, palette);
  TWorkPalette back;
  LoadPalette(saved.Path, back);
  if (std::memcmp(&back, &palette, 4 + 4 * size_t(palette.Count)) != 0) std::abort();

  for (uint8_t bits : {uint8_t(1), uint8_t(8), uint8_t(24)}) {
    TSelectBitmap image;
    InitImage(image, 7, 5, &palette, bits);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) image.Image->SetPixelColor(x, y, plat::TColor(0x2A1B3C * uint32_t(x + 7 * y)));
    image.SetForeColor(plat::clRed);
    for (int dither = 0; dither <= 6; ++dither) ApplyPalette(image, palette, dither);
    fuzz::Show(run, image);
  }
  return 0;
}
