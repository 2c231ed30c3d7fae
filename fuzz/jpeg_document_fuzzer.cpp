// A JPEG file opened as a user opens it: the document's LoadFromFile, then the
// edit buffer and the zoomed view. Any size the file claims goes through.
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzOpen.h"
#include "platform/system/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TInputFile file(".jpg");
  fuzz::TRun run;
  TWorkJpeg document;
  try {
    document.LoadFromFile(file.Write(data, size));
  } catch (const plat::Exception& e) {  // "Out of memory." is a finding
    if (!fuzz::Refusal(e)) std::abort();
    return 0;
  }
  if (document.Width < 1 || document.GetBitsPerPixel() != 24) std::abort();
  fuzz::Show(run, document);
  return 0;
}
