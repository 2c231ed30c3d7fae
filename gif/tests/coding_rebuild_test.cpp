// The rebuilt coders against the coders they replaced: the same bytes out of
// the encoder, and from the decoder the same pixels, warnings, errors and
// stream position on good, damaged and hostile data.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "gif/GIFEncoders.h"
#include "gif/tests/coding_helpers.h"
#include "gif/tests/coding_reference.h"

using namespace coding_test;

namespace {

struct TOutcome {
  Bytes Pixels;
  std::vector<std::string> Warnings;
  int64_t Position = 0;
  std::string Error;
};

template <class Reader>
TOutcome Run(Reader read, const Bytes& data, int width, int height, bool interlaced, uint8_t fill) {
  TOutcome r;
  r.Pixels.assign(size_t(width) * size_t(height), 0xA5);
  plat::TBufferStream in(data.data(), int64_t(data.size()));
  try {
    read(in, r.Pixels.empty() ? nullptr : r.Pixels.data(), width, height, interlaced, fill,
         [&](int, const std::string& m) { r.Warnings.push_back(m); });
  } catch (const GIFException& e) {
    r.Error = e.what();
  }
  r.Position = in.Position();
  return r;
}

void ExpectSameDecoding(const Bytes& data, int width, int height, bool interlaced, uint8_t fill,
                        const std::string& what) {
  TOutcome want = Run(coding_reference::ReadFramePixels, data, width, height, interlaced, fill);
  TOutcome got = Run(ReadGIFFramePixels, data, width, height, interlaced, fill);
  ASSERT_EQ(got.Error, want.Error) << what;
  ASSERT_EQ(got.Warnings, want.Warnings) << what;
  ASSERT_EQ(got.Position, want.Position) << what;
  ASSERT_EQ(got.Pixels, want.Pixels) << what;
}

// Codes at the decoder's widths, with clears, undefined codes and early ends.
Bytes RandomCodes(std::mt19937& rng, int codeSize) {
  TCodeWriter w(codeSize);
  const int n = int(rng() % 300);
  for (int i = 0; i < n; ++i) {
    int top = std::min(1 << w.Width, 4096);
    int kind = int(rng() % 20);
    if (kind == 0)
      w.Clear();
    else if (kind == 1 && rng() % 8 == 0)
      w.End();
    else if (kind < 5)
      w.Code(int(rng() % uint32_t(top)));  // often beyond the next free code
    else
      w.Code(int(rng() % uint32_t(1 << codeSize)));
  }
  return w.Frame(int(rng() % 255) + 1, rng() % 4 != 0);
}

}  // namespace

TEST(CodingRebuild, DecoderMatchesOnGoodAndDamagedData) {
  std::mt19937 rng(20);
  for (int round = 0; round < 1500; ++round) {
    const int w = int(rng() % 60), h = int(rng() % 40);
    const bool interlaced = rng() % 2;
    const uint8_t fill = uint8_t(rng());
    Bytes data;
    switch (round % 4) {
      case 0: {  // good data, cut or with bits flipped
        int depth = int(rng() % 8) + 1;
        const char* kinds[] = {"noise", "runs", "flat", "stripes"};
        Bytes px = Pattern(kinds[rng() % 4], std::max(w, 1), std::max(h, 1), 1 << depth, rng());
        data = Encode(px, std::max(w, 1), std::max(h, 1), interlaced, depth, int(rng() % 2));
        if (rng() % 2) data.resize(rng() % data.size());
        for (int k = int(rng() % 4); k > 0 && !data.empty(); --k)
          data[rng() % data.size()] ^= uint8_t(1 << (rng() % 8));
        break;
      }
      case 1:
      case 2:
        data = RandomCodes(rng, int(rng() % 12));
        break;
      default:
        data.resize(rng() % 400);
        for (uint8_t& b : data) b = uint8_t(rng());
        if (!data.empty()) data[0] = uint8_t(data[0] % 13);
    }
    ExpectSameDecoding(data, w, h, interlaced, fill, "round " + std::to_string(round));
  }
}

TEST(CodingRebuild, DecoderMatchesOnLargeFrames) {
  // Long strings near the frame's end, full tables, a string cut by the last pixel.
  for (const char* kind : {"noise", "runs", "flat", "stripes"})
    for (int cut : {0, 1, 17}) {
      Bytes px = Pattern(kind, 640, 300, 256, 7);
      Bytes data = Encode(px, 640, 300, false, 8, 0);
      ExpectSameDecoding(data, 640, 300 - cut, false, 3, kind);
      ExpectSameDecoding(data, 640, 300, true, 3, kind);
      data.resize(data.size() * size_t(10 - cut % 9) / 10);
      ExpectSameDecoding(data, 640, 300, false, 3, kind);
    }
}

TEST(CodingRebuild, DecoderMatchesOnDataCutBetweenSubBlocks) {
  // Every cut that ends the data on a sub-block's edge, the terminator's included.
  for (int blockSize : {255, 7}) {
    Bytes px = Pattern("noise", 48, 30, 16, 9);
    TCodeWriter w(4);
    w.Clear();
    for (uint8_t v : px) w.Code(v % 16);
    w.End();
    const Bytes data = w.Frame(blockSize, true);
    for (size_t at = 1; at < data.size(); at += size_t(blockSize) + 1) {
      const Bytes cut(data.begin(), data.begin() + int64_t(at));
      ExpectSameDecoding(cut, 48, 30, false, 5, "cut at " + std::to_string(at));
      ExpectSameDecoding(cut, 48, 30, true, 5, "interlaced, cut at " + std::to_string(at));
    }
  }
}

TEST(CodingRebuild, EncoderWritesTheSameBytes) {
  struct TSize {
    int W, H;
  };
  const TSize sizes[] = {{1, 1}, {5, 3}, {37, 23}, {320, 240}, {1165, 37}};
  for (int depth = 1; depth <= 8; ++depth)
    for (bool interlaced : {false, true})
      for (const char* kind : {"noise", "runs", "flat", "stripes"})
        for (TSize s : sizes) {
          Bytes px = Pattern(kind, s.W, s.H, 1 << depth, uint32_t(depth * 7 + s.W));
          plat::TMemoryStream want;
          coding_reference::WriteFramePixelsLZW(want, px.data(), s.W, s.H, interlaced, depth,
                                                1 << depth);
          ASSERT_EQ(Encode(px, s.W, s.H, interlaced, depth, 0), want.Bytes())
              << depth << " " << interlaced << " " << kind << " " << s.W << "x" << s.H;
        }
}

TEST(CodingRebuild, EncoderFailsAtTheSamePixel) {
  // An index beyond the table: the same codes have gone out when it throws.
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    Bytes px = Pattern(round % 2 ? "noise" : "runs", 200, 60, 16, uint32_t(round));
    const size_t bad = rng() % px.size();
    px[bad] = 16;
    plat::TMemoryStream want, got;
    EXPECT_THROW(coding_reference::WriteFramePixelsLZW(want, px.data(), 200, 60, round % 3 == 0, 4, 16),
                 GIFException);
    EXPECT_THROW(WriteGIFFramePixels(got, px.data(), 200, 60, round % 3 == 0, 4, 16, 0, nullptr),
                 GIFException);
    ASSERT_EQ(got.Bytes(), want.Bytes()) << round;
  }
}

namespace {

// Pixels whose new strings nearly all start their probe in the doubling cycle
// through slot 1 (keys starting at slot 0 first), so that between two clears
// it fills: at depth 6 and below a table takes more strings than a cycle holds.
Bytes CrowdingPixels(int depth, int count, std::vector<int>& cycleFills) {
  std::vector<bool> inCycle(THashTable::kSlots);
  for (int i = 0, slot = 1; i < 4004; ++i, slot = THashTable::NextProbeSlot(slot)) inCycle[size_t(slot)] = true;
  const int colors = 1 << depth, first = colors + 2;
  std::map<uint32_t, int> strings;
  int next = first, fill = 0, match = 0;
  Bytes px(static_cast<size_t>(count));
  for (size_t k = 0; k < px.size(); ++k) {
    int pick = -1, extend = -1;
    for (int p = 0; p < colors; ++p) {
      const uint32_t key = uint32_t(match) << 8 | uint32_t(p);
      const int h = THashTable::HashSlot(key);
      if (strings.count(key)) extend = p;
      else if (h == 0 || (inCycle[size_t(h)] && pick < 0)) pick = p;
    }
    const int p = k == 0 ? 0 : pick >= 0 ? pick : extend >= 0 ? extend : int(k % uint32_t(colors));
    px[k] = uint8_t(p);
    if (k == 0) continue;
    const uint32_t key = uint32_t(match) << 8 | uint32_t(p);
    if (auto found = strings.find(key); found != strings.end()) {
      match = found->second;
      continue;
    }
    match = p;
    if (next < 4095) {
      strings.emplace(key, next++);
      fill += inCycle[size_t(THashTable::HashSlot(key))];
    } else {
      cycleFills.push_back(fill);
      strings.clear();
      next = first;
      fill = 0;
    }
  }
  return px;
}

}  // namespace

TEST(CodingRebuild, EncoderKeepsWhatTheOldTableKeptWhenACycleFills) {
  for (int depth : {5, 6})
    for (bool interlaced : {false, true}) {
      std::vector<int> fills;
      Bytes px = CrowdingPixels(depth, 60000, fills);
      ASSERT_GE(fills.size(), 2u) << depth;
      EXPECT_GT(*std::max_element(fills.begin(), fills.end()), 4004) << depth;
      plat::TMemoryStream want;
      coding_reference::WriteFramePixelsLZW(want, px.data(), 300, 200, interlaced, depth, 1 << depth);
      ASSERT_EQ(Encode(px, 300, 200, interlaced, depth, 0), want.Bytes()) << depth << " " << interlaced;
    }
}

TEST(CodingRebuild, StringTableKeepsWhatTheOldTableKept) {
  // Keys that crowd one doubling cycle past its room, keys starting at slot 0,
  // then keys anywhere: both tables find the same keys with the same codes.
  std::vector<bool> inCycle(THashTable::kSlots);
  for (int i = 0, slot = 1; i < 4004; ++i, slot = THashTable::NextProbeSlot(slot))
    inCycle[size_t(slot)] = true;
  std::vector<uint32_t> keys;
  for (uint32_t key = 0; key < (1u << 20); ++key) {
    int h = THashTable::HashSlot(key);
    if ((inCycle[size_t(h)] && keys.size() < 4300) || h == 0) keys.push_back(key);
  }
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) keys.push_back(rng() & 0xFFFFF);
  std::shuffle(keys.begin() + 100, keys.end(), rng);
  THashTable table;
  coding_reference::TTable old;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (table.FindCode(keys[i]) >= 0) continue;  // the encoder stores only new strings
    table.StoreCode(keys[i], int(i % 4095));
    int slot = old.Probe(keys[i]);
    if (slot >= 0) old.Put(slot, keys[i], int(i % 4095));
  }
  for (uint32_t key : keys) {
    int slot = old.Probe(key);
    ASSERT_EQ(table.FindCode(key), slot >= 0 && old.Occupied(slot) ? old.CodeAt(slot) : -1) << key;
  }
}
