// A GIF file opened as a user opens it: probed for its frames the way the
// navigator does, then a single picture as a GIF image and more as an
// animated group; then what opening shows: the edit buffer and the zoomed
// view of the image or of every frame.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "documents/GifDocuments.h"
#include "fuzz/FuzzOpen.h"
#include "gif/GIFImage.h"

namespace {

// The window shows one frame at a time; a few cover what frames differ in.
constexpr int kShownFrames = 8;

// False when the file is refused.
template <class F>
bool Opened(F&& open) {
  try {
    open();
    return true;
  } catch (const plat::Exception& e) {
    if (!fuzz::Refusal(e)) std::abort();
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TInputFile file(".gif");
  fuzz::TRun run;
  const std::string& path = file.Write(data, size);
  int frames = 0;
  if (!Opened([&] {
        TGIFImage probe;
        probe.LoadFromFile(path);
        for (int i = 0; i < probe.Frames.ItemCount(); ++i) frames += !probe.Frames.FrameAt(i)->IsEmpty();
      }))
    return 0;
  if (frames > 1) {
    TGifImageGroup group;
    if (Opened([&] { group.LoadFromFile(path); }))
      for (int i = 0; i < group.Count(); ++i) {
        if (i < kShownFrames) fuzz::Show(run, *group.GetFrame(i));
        else run.Holds(*group.GetFrame(i));
      }
  } else {
    TWorkGifImage image;
    if (Opened([&] { image.LoadFromFile(path); })) fuzz::Show(run, image);
  }
  return 0;
}
