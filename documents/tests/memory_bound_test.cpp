// The memory one document may take bounds the whole open: a file the bound
// admits is read within it, the copies the reading makes beside the
// document's pictures included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/GifDocuments.h"
#include "documents/tests/Fixtures.h"
#include "documents/tests/GifFixtures.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"
#include "testsupport/CaseCost.h"

using namespace fixtures;

namespace {

// What the process may grow by beyond the document's bound: its own small
// allocations and the allocator's rounding (pictures go on 2 MB pages), and
// under the sanitizers their shadow and red zones.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
long SlackKilobytes(long neededKilobytes) { return 16 * 1024 + neededKilobytes / 4; }
#else
long SlackKilobytes(long neededKilobytes) { return 16 * 1024 + neededKilobytes / 8; }
#endif

struct TBoundCase {
  const char* Name;
  int Width, Height;
  std::vector<TGifFrameSpec> Frames;
  bool Animation;
};

// A frame that fills the screen, then strips across it.
std::vector<TGifFrameSpec> FullThenStrips(int w, int h, int strips, int disposal) {
  std::vector<TGifFrameSpec> frames;
  frames.emplace_back(0, 0, w, h, std::string(size_t(w) * size_t(h), 'r'), disposal, 10);
  for (int i = 0; i < strips; ++i)
    frames.emplace_back(0, i * (h / strips), w, 16, std::string(size_t(w) * 16, 'k'), disposal, 10);
  return frames;
}

void Load(const TBoundCase& c, const std::string& path) {
  if (c.Animation) {
    TGifImageGroup group;
    group.LoadFromFile(path);
  } else {
    TWorkGifImage image;
    image.LoadFromFile(path);
  }
}

// "... would need <n> MB of memory ...": the document's own reckoning.
long NeededMegabytes(const TBoundCase& c, const std::string& path) {
  const int64_t saved = plat::MaxDocumentBytes;
  plat::MaxDocumentBytes = 0;
  std::string message;
  try {
    Load(c, path);
  } catch (const plat::Exception& e) {
    message = e.what();
  }
  plat::MaxDocumentBytes = saved;
  const size_t at = message.find("would need ");
  if (at == std::string::npos) return -1;
  return std::stol(message.substr(at + 11));
}

// Each file is admitted by a bound of what it says it needs, and its open
// then stays within that bound.
TEST(MemoryBound, AFileTheBoundAdmitsOpensWithinIt) {
  const std::vector<TBoundCase> cases = {
      {"a picture of 4096 x 4096", 4096, 4096, FullThenStrips(4096, 4096, 0, -1), false},
      {"an animation of a full frame and a strip", 4096, 4096, FullThenStrips(4096, 4096, 1, 1), true},
      {"an animation of a full frame and ten strips", 2048, 2048, FullThenStrips(2048, 2048, 10, 1), true},
      {"an animation whose frames restore what they covered", 2048, 2048, FullThenStrips(2048, 2048, 1, 3), true},
  };
  TempDir dir;
  for (const TBoundCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = WriteGif(dir, "bound.gif", *GifPicture(c.Width, c.Height, "rk", c.Frames));
    const long needed = NeededMegabytes(c, path);
    ASSERT_GT(needed, 0);
    const int64_t saved = plat::MaxDocumentBytes;
    plat::MaxDocumentBytes = int64_t(needed) << 20;
    const TCaseCost cost = CostOf([&] { Load(c, path); });
    plat::MaxDocumentBytes = saved;
    EXPECT_LE(cost.Kilobytes, needed * 1024 + SlackKilobytes(needed * 1024)) << "needs " << needed << " MB";
  }
}

}  // namespace
