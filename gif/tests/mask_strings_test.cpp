// The mask choice: the pixels its string chooser picks and the bytes it says
// the encoder codes them to, which the choice takes instead of coding them,
// and the size a masked frame is said to code to.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gif/GIFCoding.h"
#include "gif/GIFMaskChoice.h"
#include "gif/tests/picture_helpers.h"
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

// Free pixels take their own value or the transparent one (here 9, shown
// as '.'), whichever leaves fewer changes of value; a tie goes to transparent.
TEST(MaskStrings, FewestRunsJoinsRunsAcrossFreePixels) {
  struct TRunCase {
    const char *Own, *Free, *Want;
  } const cases[] = {
      {"11111", "01110", "11111"},         // a run of one colour stays whole
      {"12221", "01110", "1...1"},         // as many changes either way
      {"1...1", "00000", "1...1"},         // transparent already
      {"21112", "11111", "....."},         // all free: one value throughout
      {"11.2222", "0100110", "1..2222"},   // either run may take it
      {"33..3344", "10000011", "33..33.."},  // the free run joins the transparent one
  };
  for (const TRunCase& c : cases) {
    const size_t n = std::char_traits<char>::length(c.Own);
    TBytes own(n), free(n), out(n);
    for (size_t i = 0; i < n; ++i) {
      own[i] = c.Own[i] == '.' ? 9 : uint8_t(c.Own[i] - '0');
      free[i] = c.Free[i] == '1';
    }
    ChooseFewestRuns(own.data(), free.data(), int64_t(n), 9, out.data());
    std::string got;
    for (uint8_t v : out) got += v == 9 ? '.' : char('0' + v);
    EXPECT_EQ(got, c.Want) << c.Own << " " << c.Free;
  }
}

// Frames on tables that masking keeps, grows by an entry, or exchanges for
// one of its own; 96 x 64 pixels fill the string table, and clear it.
TEST(MaskStrings, AMaskedFrameCodesToTheSizeTheMaskingGives) {
  struct TFrameCase {
    const char* Name;
    int Colors;
    bool Local, Interlaced;
  } const cases[] = {
      {"global table of 256, some unused", 256, false, false},
      {"global table of 5: an entry is added", 5, false, false},
      {"full local table of 16: it doubles", 16, true, false},
      {"local table of 200, interlaced", 200, true, true},
  };
  constexpr int kW = 96, kH = 64;
  for (const TFrameCase& c : cases) {
    auto picture = NewPicture(kW, kH, {});
    for (int i = 0; i < c.Colors; ++i) picture->ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(i), uint8_t(3 * i), uint8_t(255 - i)));
    TGIFSubImage* frame = AddFrame(*picture, 0, 0, kW, kH, {});
    if (c.Local)
      for (int i = 0; i < c.Colors; ++i) frame->LocalColorMap.AddColor(plat::RGB(uint8_t(i), 7, uint8_t(i / 2)));
    frame->SetInterlacedFlag(c.Interlaced);
    const int used = c.Colors == 256 ? 250 : c.Colors;
    std::vector<uint8_t> freedom(size_t(kW * kH), pfKeep);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const size_t k = size_t(y * kW + x);
        frame->PixelBuffer[k] = uint8_t(Hash(x / 3 + y / 5 * 40, y) % uint32_t(used));
        if ((x / 8 + y / 4) % 3 != 0) freedom[k] = pfFree;
      }
    TCodedSize coded;
    ASSERT_TRUE(MaskFreePixels(*frame, freedom, false, false, &coded)) << c.Name;
    ASSERT_GE(coded.Bytes, 0) << c.Name;
    EXPECT_EQ(coded.Depth, std::max(2, frame->CodingDepth())) << c.Name;
    EXPECT_EQ(coded.Bytes, CodedBytes(*frame, frame->PixelBuffer.get(), kW, kH, coded.Depth)) << c.Name;
  }
}

}  // namespace mask_strings
