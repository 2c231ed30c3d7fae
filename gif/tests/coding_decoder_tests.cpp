// The LZW decoder on hand-built code streams: its tolerance rules, its
// position after the frame, and damaged or hostile data.
#include <gtest/gtest.h>

#include <random>

#include "gif/tests/coding_helpers.h"
#include "platform/system/Stream.h"

using namespace coding_test;

namespace {

const char* kUnderRun = "Decoder bit buffer under-run";
const char* kPremature = "Premature end of data";

}  // namespace

TEST(CodingDecoder, ToleratedCodeStreams) {
  struct TCase {
    const char* Name;
    Bytes Frame;
    Bytes Expected;  // 6 pixels
    uint8_t Fill;
  };
  auto w3 = [] { return TCodeWriter(3); };  // clear 8, end 9
  const TCase cases[] = {
      {"with a leading clear",
       w3().Clear().Code(1).Code(2).Code(10).Code(3).Code(3).End().Frame(),
       {1, 2, 1, 2, 3, 3},
       0},
      {"without a leading clear",
       w3().Code(1).Code(2).Code(10).Code(3).Code(3).End().Frame(),
       {1, 2, 1, 2, 3, 3},
       0},
      {"repeated clears are skipped",
       w3().Clear().Clear().Code(5).Code(5).End().Frame(),
       {5, 5, 0, 0, 0, 0},
       0},
      {"end right after the clear keeps the fill", w3().Clear().End().Frame(), Bytes(6, 7), 7},
      {"a code equal to the next free code",
       w3().Clear().Code(1).Code(10).Code(11).End().Frame(),
       {1, 1, 1, 1, 1, 1},
       0},
      {"short data keeps the transparent index",
       w3().Clear().Code(4).Code(4).End().Frame(),
       {4, 4, 9, 9, 9, 9},
       9},
      {"short data without transparency keeps 0",
       w3().Clear().Code(4).Code(4).End().Frame(),
       {4, 4, 0, 0, 0, 0},
       0},
      {"code size 9 stores the low 8 bits",
       TCodeWriter(9).Clear().Code(300).Code(511).Code(2).End().Frame(),
       {44, 255, 2, 0, 0, 0},
       0},
      {"code size 0",
       TCodeWriter(0).Clear().Code(0).Code(0).Code(3).Code(4).End().Frame(),
       {0, 0, 0, 0, 0, 0},
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDecoded d = Decode(c.Frame, 3, 2, false, c.Fill);
    EXPECT_EQ(d.Pixels, c.Expected);
    EXPECT_TRUE(d.Warnings.empty());
    EXPECT_EQ(d.Position, int64_t(c.Frame.size()));
  }
}

TEST(CodingDecoder, FullTableStaysUnchangedAtTwelveBits) {
  // Code size 2: 4090 root codes define entries 6 to 4095 (2 values each).
  TCodeWriter w(2);
  w.Clear();
  Bytes expected;
  for (int i = 0; i < 4091; ++i) {
    w.Code(i % 4);
    expected.push_back(uint8_t(i % 4));
  }
  ASSERT_EQ(w.Width, 12);
  // Entry 4095 holds values 1 and 2; read twice it must not have changed, and
  // a decoder that went on growing would read these codes at 13 bits.
  w.Code(4095).Code(4095).Code(3).End();
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), {1, 2});
  expected.push_back(3);
  Bytes frame = w.Frame();
  TDecoded d = Decode(frame, int(expected.size()), 1);
  EXPECT_EQ(d.Pixels, expected);
  EXPECT_EQ(d.Position, int64_t(frame.size()));
}

TEST(CodingDecoder, InterlacedRows) {
  // A column whose k-th value is k lands on the k-th row of the pass order.
  for (int height : {1, 2, 5, 9}) {
    SCOPED_TRACE(height);
    Bytes column(static_cast<size_t>(height));
    for (int k = 0; k < height; ++k) column[size_t(k)] = uint8_t(k);
    Bytes frame = Encode(column, 1, height, false, 4, 0);
    Bytes expected(static_cast<size_t>(height));
    std::vector<int> order = InterlaceOrder(height);
    for (int k = 0; k < height; ++k) expected[size_t(order[size_t(k)])] = uint8_t(k);
    EXPECT_EQ(Decode(frame, 1, height, true).Pixels, expected);
  }
  EXPECT_EQ(InterlaceOrder(5), (std::vector<int>{0, 4, 2, 1, 3}));
}

TEST(CodingDecoder, StreamPositionAfterTheFrame) {
  struct TCase {
    const char* Name;
    Bytes Frame;
  };
  Bytes big = Pattern("noise", 120, 90, 256, 5);
  Bytes coded = Encode(big, 120, 90, false, 8, 0);
  TRefResult ref = RefDecode(coded);
  Bytes data;  // the bare code bytes, for other block layouts
  for (size_t pos = 1; coded[pos] != 0; pos += coded[pos] + 1u)
    data.insert(data.end(), coded.begin() + long(pos) + 1,
                coded.begin() + long(pos) + 1 + coded[pos]);
  const TCase cases[] = {
      {"255-byte blocks", coded},
      // 12-bit codes then span up to three sub-blocks.
      {"1-byte blocks", Frame(8, data, 1)},
      {"7-byte blocks", Frame(8, data, 7)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes stream = c.Frame;
    stream.push_back(0x3B);  // the next block must stay unread
    TDecoded d = Decode(stream, 120, 90);
    EXPECT_EQ(d.Pixels, big);
    EXPECT_TRUE(d.Warnings.empty());
    EXPECT_EQ(d.Position, int64_t(stream.size()) - 1);
  }
  // Data with more values than pixels: the rest of the frame is still skipped.
  Bytes stream = TCodeWriter(3).Clear().Code(1).Code(2).Code(3).Code(4).End().Frame(1);
  stream.push_back(0x3B);
  TDecoded d = Decode(stream, 2, 1);
  EXPECT_EQ(d.Pixels, (Bytes{1, 2}));
  EXPECT_EQ(d.Position, int64_t(stream.size()) - 1);
}

TEST(CodingDecoder, DataThatEndsEarly) {
  auto codes = [] { return TCodeWriter(3).Clear().Code(1).Code(2).Code(3); };
  struct TCase {
    const char* Name;
    Bytes Frame;
    Bytes Expected;
    std::vector<std::string> Warnings;
  };
  Bytes claimsMore = codes().Frame(255, false);
  claimsMore[1] = 50;  // the block claims 50 bytes, the stream holds 2
  const TCase cases[] = {
      {"no code-size byte", Bytes{}, Bytes(5, 6), {}},
      // Reported again by the request after the last pixel.
      {"terminator without end code", codes().Frame(), {1, 2, 3, 6, 6}, {kUnderRun, kUnderRun}},
      {"stream ends after the codes", codes().Frame(255, false), {1, 2, 3, 6, 6}, {kPremature}},
      {"block longer than the stream", claimsMore, {1, 2, 3, 6, 6}, {kPremature}},
      {"code size 12", Frame(12, Bytes{1, 2, 3}), Bytes(5, 6), {}},
      {"code size 255", Frame(255, Bytes{1, 2, 3}), Bytes(5, 6), {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDecoded d = Decode(c.Frame, 5, 1, false, 6);
    EXPECT_EQ(d.Pixels, c.Expected);
    EXPECT_EQ(d.Warnings, c.Warnings);
    EXPECT_EQ(d.Position, int64_t(c.Frame.size()));
  }
}

TEST(CodingDecoder, CircularTableEntries) {
  struct TCase {
    const char* Name;
    Bytes Frame;
  };
  const TCase cases[] = {
      // Code 7 arrives before it exists, so entry 7 becomes its own prefix.
      {"self reference", TCodeWriter(2).Clear().Code(0).Code(7).Code(7).Code(7).End().Frame()},
      // Entries 6 and 7 end up as each other's prefix.
      {"two-entry loop", TCodeWriter(2).Clear().Code(7).Code(6).Code(6).Code(6).End().Frame()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      Decode(c.Frame, 50, 1);
      FAIL() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Circular decoder table entry");
    }
  }
}

TEST(CodingDecoder, SurvivesDamagedData) {
  Bytes pixels = Pattern("runs", 23, 17, 32, 1);
  Bytes good = Encode(pixels, 23, 17, true, 5, 0);
  // Every truncation decodes what it can without an error.
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + long(n));
    TDecoded d;
    ASSERT_NO_THROW(d = Decode(cut, 23, 17, true, 3)) << n;
    ASSERT_LE(d.Position, int64_t(n));
  }
  // Garbage of every kind: at most a GIFException, never past the data.
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    Bytes junk(rng() % 600);
    for (uint8_t& b : junk) b = uint8_t(rng());
    if (!junk.empty() && round % 2) junk[0] = uint8_t(junk[0] % 12);
    // Flip bits in good data as well.
    if (round % 3 == 0) {
      junk = good;
      for (int k = 0; k < 4; ++k) junk[rng() % junk.size()] ^= uint8_t(1 << (rng() % 8));
    }
    const int w = int(rng() % 40), h = int(rng() % 40);
    plat::TBufferStream in(junk.data(), int64_t(junk.size()));
    Bytes buffer(size_t(w) * size_t(h));
    try {
      ReadGIFFramePixels(in, buffer.data(), w, h, rng() % 2, 0, nullptr);
    } catch (const GIFException&) {
    }
    ASSERT_LE(in.Position(), int64_t(junk.size())) << round;
  }
}
