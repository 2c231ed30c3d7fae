// What a GIF save keeps: an animation opened as the navigator opens it, then
// for each kind of edit (a pixel, a pixel erased, a delay, delete, insert,
// loop count, compression, interlace, disposal) one made as the commands
// make it, saved, opened again; a frame lost or an untouched frame that
// shows another picture or delay aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzOpen.h"
#include "gif/GIFImage.h"
#include "testsupport/GifEditOracle.h"

namespace {

// Larger animations cost the fuzzer more than they find; the document
// fuzz target opens them.
constexpr int kMaxFrames = 64;
constexpr int64_t kMaxScreenPixels = 1 << 16;

uint32_t Hash(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TInputFile file(".gif"), saved("-saved.gif");
  fuzz::TRun run;
  const std::string& path = file.Write(data, size);
  int frames = 0;
  try {
    TGIFImage probe;
    probe.LoadFromFile(path);
    if (int64_t(probe.Width()) * probe.Height() > kMaxScreenPixels) return 0;
    for (int i = 0; i < probe.Frames.ItemCount() && frames <= kMaxFrames; ++i)
      frames += !probe.Frames.FrameAt(i)->IsEmpty();
  } catch (const plat::Exception& e) {
    if (!fuzz::Refusal(e)) std::abort();
    return 0;
  }
  // One picture opens as an image, not an animation.
  if (frames < 2 || frames > kMaxFrames) return 0;
  const uint32_t seed = Hash(data, size);
  for (giforacle::TEditKind kind : giforacle::kEditKinds) {
    giforacle::TOutcome out;
    try {
      out = giforacle::RunEdit(path, saved.Path, kind, seed + uint32_t(kind));
    } catch (const plat::Exception& e) {
      if (!fuzz::Refusal(e)) std::abort();
      return 0;
    }
    if (!out.Fault.empty()) {
      std::fprintf(stderr, "%s: %s\n", out.Edit.Describe().c_str(), out.Fault.c_str());
#ifdef BRIXEL_FUZZ_REPLAY
      // Replayed in the test builds, every seed runs on and the run ends in
      // a plain failure, which the seed test tells from a crash.
      static const bool failing = std::atexit([] {
        std::fflush(nullptr);
        std::_Exit(1);
      }) == 0;
      (void)failing;
      continue;
#else
      std::abort();
#endif
    }
  }
  return 0;
}
