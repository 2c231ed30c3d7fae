// The mask choice's string chooser: the pixels it picks and the bytes it says
// the encoder codes them to, which the choice takes instead of coding them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gif/GIFCoding.h"
#include "gif/GIFMaskChoice.h"
#include "platform/system/Stream.h"

namespace mask_strings {

using TBytes = std::vector<uint8_t>;

uint32_t Hash(int64_t i, int seed) { return (uint32_t(i) * 2654435761u ^ uint32_t(seed) * 40503u) >> 11; }

int64_t Coded(const TBytes& pixels, int depth) {
  plat::TCountingStream out;
  WriteGIFFramePixels(out, pixels.data(), int(pixels.size()), 1, false, depth, 256, 0, nullptr);
  return out.Size();
}

struct TCase {
  const char* Name;
  int Depth;
  int64_t Count;
  int Colors;      // own values below this
  int FreeEvery;   // a pixel in every FreeEvery is free, in runs of Run
  int Run;
  bool Flat;       // own values in runs of one colour
};

// Few and many pixels, small and full tables, tables cleared several times.
const TCase kCases[] = {
    {"one pixel", 8, 1, 200, 1, 1, false},
    {"noise, nothing free", 8, 5000, 255, 0, 0, false},
    {"noise on 8 bits, runs free", 8, 60000, 255, 3, 400, false},
    {"flat colours on 8 bits, scattered free pixels", 8, 60000, 255, 2, 1, true},
    {"noise on 4 bits, clears often", 4, 40000, 15, 2, 30, false},
    {"two colours, mostly free", 2, 30000, 3, 1, 50, true},
    {"every pixel free", 6, 20000, 63, 1, 1, false},
};

TEST(MaskStrings, TheChosenPixelsCodeToTheCountedBytesAndTheLimitStopsTheCount) {
  for (const TCase& c : kCases) {
    const uint8_t t = uint8_t(c.Colors);
    TBytes own(size_t(c.Count)), free(size_t(c.Count)), out(size_t(c.Count));
    for (int64_t i = 0; i < c.Count; ++i) {
      own[size_t(i)] = uint8_t(Hash(c.Flat ? i / 37 : i, 1) % uint32_t(c.Colors));
      free[size_t(i)] = c.FreeEvery > 0 && (i / c.Run) % c.FreeEvery == 0;
    }
    for (const bool prefer : {true, false}) {
      const int64_t counted = ChooseForStrings(own.data(), free.data(), c.Count, t, c.Depth, prefer, INT64_MAX, out.data());
      for (int64_t i = 0; i < c.Count; ++i)
        ASSERT_TRUE(out[size_t(i)] == own[size_t(i)] || (free[size_t(i)] && out[size_t(i)] == t)) << c.Name << " " << i;
      ASSERT_EQ(counted, Coded(out, c.Depth)) << c.Name << ", prefer " << prefer;
      TBytes again(out.size());
      EXPECT_EQ(ChooseForStrings(own.data(), free.data(), c.Count, t, c.Depth, prefer, counted, again.data()), INT64_MAX)
          << c.Name;
      EXPECT_EQ(ChooseForStrings(own.data(), free.data(), c.Count, t, c.Depth, prefer, counted + 1, again.data()), counted)
          << c.Name;
      EXPECT_EQ(again, out) << c.Name;
    }
  }
}

}  // namespace mask_strings
