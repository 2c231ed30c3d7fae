// The LZW and run-length encoders, checked against the reference decoder of
// the test helpers and against the unit's own decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "gif/GIFEncoders.h"
#include "gif/tests/coding_helpers.h"
#include "platform/system/Stream.h"

using namespace coding_test;

namespace {

// Pixels in the order an interlaced encoder sends them.
Bytes InPassOrder(const Bytes& pixels, int width, int height) {
  Bytes out;
  for (int row : InterlaceOrder(height))
    out.insert(out.end(), pixels.begin() + long(row) * width,
               pixels.begin() + long(row + 1) * width);
  return out;
}

void ExpectBlocksFull(const TRefResult& r) {
  ASSERT_FALSE(r.BlockSizes.empty());
  for (size_t i = 0; i + 1 < r.BlockSizes.size(); ++i) ASSERT_EQ(r.BlockSizes[i], 255) << i;
}

}  // namespace

TEST(CodingEncoder, RoundTripsEveryCodeSizeBothMethodsAndInterlace) {
  struct TSize {
    int W, H;
  };
  const TSize sizes[] = {{37, 23}, {1, 1}, {1, 5}, {64, 2}};
  for (int depth = 1; depth <= 8; ++depth)
    for (int compression : {0, 1})
      for (bool interlaced : {false, true})
        for (const char* kind : {"noise", "runs", "flat", "stripes"})
          for (TSize s : sizes) {
            SCOPED_TRACE(testing::Message()
                         << "depth " << depth << " method " << compression << " interlaced "
                         << interlaced << " " << kind << " " << s.W << "x" << s.H);
            Bytes pixels = Pattern(kind, s.W, s.H, 1 << depth, uint32_t(depth));
            Bytes frame = Encode(pixels, s.W, s.H, interlaced, depth, compression);
            TRefResult ref = RefDecode(frame);
            ASSERT_EQ(ref.Error, "");
            EXPECT_EQ(ref.CodeSize, std::max(depth, 2));
            EXPECT_EQ(ref.Consumed, frame.size());
            ExpectBlocksFull(ref);
            EXPECT_EQ(ref.Values, interlaced ? InPassOrder(pixels, s.W, s.H) : pixels);
            TDecoded own = Decode(frame, s.W, s.H, interlaced);
            EXPECT_EQ(own.Pixels, pixels);
            EXPECT_TRUE(own.Warnings.empty());
            EXPECT_EQ(own.Position, int64_t(frame.size()));
          }
}

// Large frames: the LZW table fills and restarts many times (the encoder's
// table of pairs outlives a clear), long runs need many ladders.
TEST(CodingEncoder, LargeFramesRoundTrip) {
  for (int depth : {2, 5, 8})
    for (int compression : {0, 1, 2})  // 2: LZW with late clears
      for (const char* kind : {"noise", "runs", "flat"}) {
        SCOPED_TRACE(testing::Message()
                     << "depth " << depth << " method " << compression << " " << kind);
        const int w = 400, h = 300;
        Bytes pixels = Pattern(kind, w, h, 1 << depth, 7);
        Bytes frame = Encode(pixels, w, h, false, depth, compression & 1, -1, compression == 2);
        TRefResult ref = RefDecode(frame);
        ASSERT_EQ(ref.Error, "");
        ExpectBlocksFull(ref);
        EXPECT_EQ(ref.Values, pixels);
        EXPECT_EQ(Decode(frame, w, h).Pixels, pixels);
        if (compression != 2) EXPECT_EQ(std::count(ref.Codes.begin(), ref.Codes.end(), 4095), 0);
      }
}

TEST(CodingEncoder, LzwClearsWhenTheTableReachesCode4095) {
  const int w = 256, h = 256;
  Bytes pixels = Pattern("noise", w, h, 256, 3);
  TRefResult ref = RefDecode(Encode(pixels, w, h, false, 8, 0));
  ASSERT_EQ(ref.Error, "");
  ASSERT_GT(ref.TableSizeAtClear.size(), 2u);
  // The first clear opens the data; every later one follows the code with
  // which the decoder defines entry 4094, so code 4095 is never assigned.
  for (size_t i = 1; i < ref.TableSizeAtClear.size(); ++i)
    EXPECT_EQ(ref.TableSizeAtClear[i], 4095) << i;
  EXPECT_EQ(*std::max_element(ref.Widths.begin(), ref.Widths.end()), 12);
  EXPECT_EQ(std::count(ref.Codes.begin(), ref.Codes.end(), 4095), 0);
}

// Late clears: a full table stays in use while it codes the pixels ahead
// shorter than a fresh one. A block of noise about as long as a table's worth
// of codes, seen three times, is sent in the strings of the first time; new
// noise after it brings a clear at 256 colours, where none of the table's
// strings recur. Every decoder reads the codes back.
TEST(CodingEncoder, LateClearsKeepAFullTableWhileItPays) {
  const int w = 300;
  const struct {
    int Depth, BlockRows;
  } cases[] = {{1, 130}, {4, 30}, {8, 14}};
  for (auto c : cases)
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "depth " << c.Depth << " interlaced " << interlaced);
      const Bytes block = Pattern("noise", w, c.BlockRows, 1 << c.Depth, 5);
      Bytes pixels;
      for (int i = 0; i < 3; ++i) pixels.insert(pixels.end(), block.begin(), block.end());
      const Bytes other = Pattern("noise", w, c.BlockRows, 1 << c.Depth, 6);
      pixels.insert(pixels.end(), other.begin(), other.end());
      const int h = int(pixels.size()) / w;

      const Bytes late = Encode(pixels, w, h, interlaced, c.Depth, 0, -1, true);
      TRefResult ref = RefDecode(late);
      ASSERT_EQ(ref.Error, "");
      ExpectBlocksFull(ref);
      EXPECT_EQ(ref.Values, interlaced ? InPassOrder(pixels, w, h) : pixels);
      TDecoded own = Decode(late, w, h, interlaced);
      EXPECT_EQ(own.Pixels, pixels);
      EXPECT_TRUE(own.Warnings.empty());
      EXPECT_EQ(own.Position, int64_t(late.size()));
      if (interlaced) continue;
      const Bytes plain = Encode(pixels, w, h, false, c.Depth, 0);
      EXPECT_LT(late.size(), plain.size());
      EXPECT_LT(ref.TableSizeAtClear.size(), RefDecode(plain).TableSizeAtClear.size());
      if (c.Depth == 8) {
        ASSERT_GE(ref.TableSizeAtClear.size(), 2u);
        EXPECT_EQ(ref.TableSizeAtClear.back(), 4096);
      }
    }
}

TEST(CodingEncoder, ExactCodeSequences) {
  struct TCase {
    const char* Name;
    Bytes Pixels;
    int Depth, Compression;
    std::vector<int> Codes;
  };
  std::vector<int> flatRle{256, 42};
  for (int c = 258; c <= 269; ++c) flatRle.push_back(c);  // runs of 2 to 13: 91 pixels
  flatRle.push_back(265);                                 // the last 9
  flatRle.push_back(257);
  const TCase cases[] = {
      {"two colours use code size 2", Bytes{1}, 1, 0, {4, 1, 5}},
      {"1x1 LZW", Bytes{3}, 8, 0, {256, 3, 257}},
      {"1x1 RLE", Bytes{3}, 8, 1, {256, 3, 257}},
      {"flat RLE", Bytes(100, 42), 8, 1, flatRle},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes frame = Encode(c.Pixels, int(c.Pixels.size()), 1, false, c.Depth, c.Compression);
    TRefResult ref = RefDecode(frame);
    ASSERT_EQ(ref.Error, "");
    EXPECT_EQ(ref.Codes, c.Codes);
    const int start = std::max(c.Depth, 2) + 1;
    for (int width : ref.Widths) EXPECT_EQ(width, start);
  }
}

TEST(CodingEncoder, RleWithoutRunsClearsAtAFixedPace) {
  for (int codeSize = 2; codeSize <= 8; ++codeSize) {
    SCOPED_TRACE(codeSize);
    const int colors = 1 << codeSize, n = 700;
    Bytes pixels(n);
    for (int i = 0; i < n; ++i) pixels[size_t(i)] = uint8_t(i % colors);
    TRefResult ref = RefDecode(Encode(pixels, n, 1, false, codeSize, 1));
    ASSERT_EQ(ref.Error, "");
    EXPECT_EQ(ref.Values, pixels);
    const int pace = codeSize <= 3 ? 9 : colors - 2;
    std::vector<size_t> clears;
    for (size_t i = 0; i < ref.Codes.size(); ++i)
      if (ref.Codes[i] == colors) clears.push_back(i);
    ASSERT_GT(clears.size(), 2u);
    for (size_t i = 1; i < clears.size(); ++i)
      EXPECT_EQ(clears[i] - clears[i - 1], size_t(pace + 1)) << i;
  }
}

TEST(CodingEncoder, InterlacedRowOrder) {
  const std::pair<int, std::vector<int>> cases[] = {{1, {0}},
                                                    {2, {0, 1}},
                                                    {3, {0, 2, 1}},
                                                    {5, {0, 4, 2, 1, 3}},
                                                    {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
  for (const auto& [height, order] : cases) {
    SCOPED_TRACE(height);
    Bytes pixels;
    for (int row = 0; row < height; ++row) pixels.insert(pixels.end(), 2, uint8_t(row));
    for (int compression : {0, 1}) {
      TRefResult ref = RefDecode(Encode(pixels, 2, height, true, 4, compression));
      ASSERT_EQ(ref.Error, "");
      Bytes expected;
      for (int row : order) expected.insert(expected.end(), 2, uint8_t(row));
      EXPECT_EQ(ref.Values, expected);
    }
  }
}

TEST(CodingEncoder, ColorOutsideTheTableFailsWithoutTerminator) {
  for (int compression : {0, 1, 2}) {
    SCOPED_TRACE(compression);  // 2: LZW with late clears
    Bytes pixels = Pattern("noise", 50, 20, 5, 2);
    pixels.back() = 5;  // the colour limit itself
    plat::TMemoryStream out;
    try {
      WriteGIFFramePixels(out, pixels.data(), 50, 20, false, 3, 5, compression & 1, nullptr, compression == 2);
      FAIL() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Color not in color table");
    }
    // The gathered codes went out as sub-blocks; nothing closes the frame.
    TRefResult ref = RefDecode(out.Bytes());
    EXPECT_EQ(ref.Error, "no terminator");
    EXPECT_FALSE(ref.BlockSizes.empty());
  }
}

TEST(CodingEncoder, ColorOutsideTheTableStopsTheCodesRightBeforeIt) {
  // Frames that fill their table many times over; with late clears the table
  // is weighed ahead of the codes, which must still stop at the bad pixel.
  const int w = 400, h = 300;
  for (bool late : {false, true})
    for (size_t bad : {size_t(5000), size_t(47000), size_t(90001), size_t(119999)}) {
      SCOPED_TRACE(testing::Message() << "late " << late << " at " << bad);
      // Shading with grain, as a reduced photo: the full table keeps paying.
      Bytes pixels(size_t(w) * size_t(h));
      std::mt19937 rng(11);
      for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = int(i) % w, y = int(i) / w;
        pixels[i] = uint8_t(100 + 60 * std::sin(x * 0.013) * std::cos(y * 0.021) + int(rng() % 9) - 4);
      }
      pixels[bad] = 200;
      plat::TMemoryStream out;
      EXPECT_THROW(WriteGIFFramePixels(out, pixels.data(), w, h, false, 8, 200, 0, nullptr, late), GIFException);
      Bytes frame = out.Bytes();
      frame.push_back(0);  // closed here, the codes sent so far decode
      TRefResult ref = RefDecode(frame);
      EXPECT_EQ(ref.Error, "no end code");
      ASSERT_LE(ref.Values.size(), bad);
      EXPECT_GT(ref.Values.size() + 64, bad);
      EXPECT_TRUE(std::equal(ref.Values.begin(), ref.Values.end(), pixels.begin()));
    }
}

TEST(CodingEncoder, CodesFillingOneBlockExactlyAreFollowedByTheTerminator) {
  // Widen a row of alternating values until the codes take exactly 255 bytes.
  bool found = false;
  for (int n = 150; n < 400 && !found; ++n) {
    Bytes pixels(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) pixels[size_t(i)] = uint8_t(i & 1);
    Bytes frame = Encode(pixels, n, 1, false, 8, 1);
    if (frame.size() != 1 + 1 + 255 + 1) continue;
    found = true;
    EXPECT_EQ(frame[1], 255);
    EXPECT_EQ(frame.back(), 0);
    TRefResult ref = RefDecode(frame);
    EXPECT_EQ(ref.Error, "");
    EXPECT_EQ(ref.Values, pixels);
  }
  EXPECT_TRUE(found);
}

TEST(CodingEncoder, CompressionChoice) {
  Bytes pixels(300, 9);
  Bytes lzw = Encode(pixels, 30, 10, false, 4, 0);
  EXPECT_EQ(Encode(pixels, 30, 10, false, 4, 2), lzw);
  EXPECT_EQ(Encode(pixels, 30, 10, false, 4, -1), lzw);
  EXPECT_NE(Encode(pixels, 30, 10, false, 4, 1), lzw);
  EXPECT_EQ(DefaultGIFCompression, 0);
}

TEST(CodingEncoder, EmptyFrameWritesOnlyTheEndCode) {
  plat::TMemoryStream out;
  WriteGIFFramePixels(out, nullptr, 0, 0, false, 1, 2, 0, nullptr);
  EXPECT_EQ(out.Bytes(), (Bytes{2, 1, 5, 0}));
}

namespace {
// Accepts a fixed number of bytes, then refuses.
class TShortStream : public plat::TMemoryStream {
 public:
  explicit TShortStream(int64_t room) : Room(room) {}
  int64_t Write(const void* buffer, int64_t count) override {
    int64_t n = std::min(count, Room);
    Room -= n;
    return plat::TMemoryStream::Write(buffer, n);
  }
  int64_t Room;
};
}  // namespace

TEST(CodingEncoder, PackerFailures) {
  plat::TMemoryStream target;
  TGIFWriter writer(target);
  uint8_t byte = 0;
  for (auto op : {+[](TGIFWriter&w, uint8_t*b) { w.Read(b, 1); },
                  +[](TGIFWriter&w, uint8_t*) { w.Seek(0, plat::soBeginning); }}) {
    try {
      op(writer, &byte);
      ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid stream operation");
    }
  }
  Bytes pixels = Pattern("noise", 100, 100, 256, 4);
  TShortStream shortTarget(100);
  EXPECT_THROW(WriteGIFFramePixels(shortTarget, pixels.data(), 100, 100, false, 8, 256, 0, nullptr),
               plat::EWriteError);
}

TEST(CodingEncoder, HashTable) {
  THashTable table;
  table.StoreCode(0x12345, 300);
  table.StoreCode(0x00001, 4094);
  EXPECT_EQ(table.FindCode(0x12345), 300);
  EXPECT_EQ(table.FindCode(0x00001), 4094);
  EXPECT_EQ(table.FindCode(0x12346), -1);
  table.ClearSlots();
  EXPECT_EQ(table.FindCode(0x12345), -1);

  // Doubling modulo 8009 cycles through 4004 slots only. Keys that all start
  // in that cycle fill it; storing and missing must still come back.
  std::vector<bool> inCycle(THashTable::kSlots);
  for (int i = 0, slot = 1; i < 4004; ++i, slot = THashTable::NextProbeSlot(slot))
    inCycle[size_t(slot)] = true;
  std::vector<uint32_t> keys;
  for (uint32_t key = 0; keys.size() < 4100 && key < (1u << 20); ++key)
    if (inCycle[size_t(THashTable::HashSlot(key))]) keys.push_back(key);
  ASSERT_EQ(keys.size(), 4100u);
  for (size_t i = 0; i < keys.size(); ++i) table.StoreCode(keys[i], int(i % 4095));
  EXPECT_EQ(table.FindCode(keys[0]), 0);
  EXPECT_EQ(table.FindCode(keys.back()), -1);
}

TEST(CodingEncoder, LadderCostIsTheFewestLadderCodes) {
  // Run codes of 1, 2, 3 ... pixels, at most `limit` codes before a new ladder.
  auto slow = [](int count, int limit) {
    int codes = 0;
    while (count > 0) {
      for (int n = 1; n <= limit && count > 0; ++n, ++codes) count -= std::min(n, count);
    }
    return codes;
  };
  for (int limit : {3, 10, 4089})
    for (int count = 0; count < 3000; ++count)
      ASSERT_EQ(TRLEEncoder::LadderCost(count, limit), slow(count, limit)) << count << " " << limit;
  for (int x = 0; x < 100000; x += 7) {
    int r = TRLEEncoder::IntSqrt(x);
    ASSERT_TRUE(int64_t(r) * r <= x && int64_t(r + 1) * (r + 1) > x) << x;
  }
}
