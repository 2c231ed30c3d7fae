// A JPEG file opened as a user opens it: the document's LoadFromFile, then the
// edit buffer and the zoomed view. Any size the file claims goes through.
// Then a pixel edited and a quarter turn, each saved from the file's own
// blocks where it can be: what is written opens again at the size it had.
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

  static fuzz::TInputFile saved(".saved.jpg");
  const auto saveAndOpen = [&] {
    document.SaveToFile(saved.Path);
    TWorkJpeg back;
    back.LoadFromFile(saved.Path);
    if (back.Width != document.Width || back.Height != document.Height) std::abort();
  };
  const auto step = [&](void (*act)(TWorkJpeg&)) {
    auto before = document.UndoState();
    act(document);
    document.PushUndoState(std::move(before));
  };
  step([](TWorkJpeg& d) { d.Image->SetPixelColor(d.Width / 2, d.Height / 2, plat::clRed); });
  saveAndOpen();
  step([](TWorkJpeg& d) { RotateImage90(d); });
  saveAndOpen();
  return 0;
}
