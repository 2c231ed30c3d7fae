/*
 * Checks the colour table on its own and through the frames that use it. It covers how a table is
 * padded when written, how capacity grows and overflows, which way lookups search under the sorted
 * flag, reads outside the table, and deletion. It also covers use-count optimisation with pixel
 * remapping for local and global tables, imports from quads, log palettes, palette handles and
 * bitmaps, assignment, short reads, and the bit-count and row-alignment helpers. Every test owns a
 * TTestPicture, so warnings and palette drops land in its counters.
 */
#include <gtest/gtest.h>

#include "gif/tests/stream_helpers.h"

namespace {

// Writes the table alone, with no header around it, so the result is exactly the bytes
// SaveToStream emits for the entries and their padding.
TBytes Written(const TGIFColorMap& map) {
  plat::TMemoryStream s;
  map.SaveToStream(s);
  return s.Bytes();
}

// Gives the frame's local table the colours 0..n-1 and pixel counts per entry.
TGIFSubImage* FrameWithUse(TTestPicture& pic, const std::vector<int>& counts) {
  TBytes pixels;
  // Pixels are grouped by entry, so entry i is used exactly counts[i] times: {5, 9} gives five 0s
  // then nine 1s, and a zero count adds no pixel.
  for (size_t i = 0; i < counts.size(); ++i) pixels.insert(pixels.end(), size_t(counts[i]), uint8_t(i));
  // One row as wide as the total pixel count, so AddFrame copies the list once instead of
  // repeating it.
  auto* f = AddFrame(pic, 0, 0, int(pixels.size()), 1, pixels);
  // Entry i gets red 10*i, which lets a test tell which old entry ended up where after Optimize.
  for (size_t i = 0; i < counts.size(); ++i) f->LocalColorMap.AddColor(plat::RGB(uint8_t(10 * i), 1, 2));
  return f;
}

}  // namespace

TEST(StreamColorMap, WrittenPaddedWithBlackToAPowerOfTwo) {
  struct Case {
    int count, bytes;
  } cases[] = {{0, 0}, {1, 6}, {2, 6}, {3, 12}, {5, 24}, {200, 768}, {256, 768}};
  for (const Case& c : cases) {
    TTestPicture pic;
    TGIFColorMap& map = pic.ScreenHeader.ColorMap;
    for (int i = 0; i < c.count; ++i) map.AddColor(plat::RGB(1, 2, 3));
    TBytes out = Written(map);
    ASSERT_EQ(int(out.size()), c.bytes) << c.count;
    // Every byte after the real entries is padding and must be zero, that is black.
    for (size_t i = size_t(c.count) * 3; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << c.count;
    if (c.count) {
      // The first written byte is the red value 1 of RGB(1, 2, 3).
      EXPECT_EQ(out[0], 1);
    }
  }
}

TEST(StreamColorMap, CapacityGrowsIn16Then32Steps) {
  TTestPicture pic;
  TGIFColorMap& map = pic.ScreenHeader.ColorMap;
  // EnsureCapacity rounds up: 1 and 16 give 16, 17 gives 32, 33 gives 64 and 250 gives 256.
  std::pair<int, int> steps[] = {{1, 16}, {16, 16}, {17, 32}, {33, 64}, {250, 256}};
  for (auto [n, cap] : steps) {
    map.EnsureCapacity(n);
    EXPECT_EQ(map.Capacity(), cap) << n;
  }
  map.Reset();
  for (int i = 0; i < 256; ++i) map.AddColor(plat::TColor(i));
  EXPECT_EQ(map.Capacity(), 256);
  // A 257th colour throws, and the count stays at 256 afterwards.
  try {
    map.AddColor(0);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  EXPECT_EQ(map.Count(), 256);
}

TEST(StreamColorMap, FindColorDirectionFollowsSortedFlag) {
  TTestPicture pic;
  TGIFColorMap& map = pic.ScreenHeader.ColorMap;
  SetColors(map, {plat::clRed, plat::clLime, plat::clBlue, plat::clBlack, plat::clWhite, plat::clBlue});
  // Unsorted, the lookup answers the last match: blue sits at both 2 and 5, and 5 comes back.
  EXPECT_EQ(map.FindColor(plat::clBlue), 5);
  map.SetSorted(true);
  // Sorted, the lookup answers the first match instead, and a colour not in the table gives -1.
  EXPECT_EQ(map.FindColor(plat::clBlue), 2);
  EXPECT_EQ(map.FindColor(plat::clYellow), -1);
  // AddUniqueColor answers an existing index without adding; a new colour is appended at Count,
  // and appending clears the sorted flag.
  EXPECT_EQ(map.AddUniqueColor(plat::clBlue), 2);
  EXPECT_EQ(map.AddUniqueColor(plat::clYellow), 6);
  EXPECT_FALSE(map.Sorted());
}

TEST(StreamColorMap, ColorAtOutsideWarnsThenAnswersEntryZeroOrFails) {
  TTestPicture pic;
  TGIFColorMap& map = pic.ScreenHeader.ColorMap;
  try {
    // An empty table records the warning "Invalid color index" before it throws, so the warning is
    // kept even though the call fails.
    map.ColorAt(0);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table is empty");
  }
  EXPECT_EQ(pic.Warnings, std::vector<std::string>{"Invalid color index"});
  SetColors(map, {plat::clRed, plat::clLime});
  // Index 9 is outside two entries: it warns again and answers entry 0 (red) instead of throwing.
  EXPECT_EQ(map.ColorAt(9), plat::clRed);
  EXPECT_EQ(map.ColorAt(1), plat::clLime);
  // The valid read at 1 adds no warning, which leaves two in all.
  EXPECT_EQ(pic.Warnings.size(), 2u);
}

TEST(StreamColorMap, DeleteColorMovesEntriesDown) {
  TTestPicture pic;
  TGIFColorMap& map = pic.ScreenHeader.ColorMap;
  SetColors(map, {plat::clRed, plat::clLime, plat::clBlue});
  map.SetSorted(true);
  // Removing entry 0 moves lime and blue down by one and clears the sorted flag.
  map.DeleteColor(0);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.ColorAt(0), plat::clLime);
  EXPECT_FALSE(map.Sorted());
  // An index equal to Count and a negative index both throw and leave the two entries in place.
  EXPECT_THROW(map.DeleteColor(2), GIFException);
  EXPECT_THROW(map.DeleteColor(-1), GIFException);
  EXPECT_EQ(map.Count(), 2);
}

TEST(StreamColorMap, OptimizeSortsByUseAndDropsUnused) {
  TTestPicture pic;
  // Use counts 5, 9, 9, 0 and 3 for old entries 0 to 4.
  TGIFSubImage* f = FrameWithUse(pic, {5, 9, 9, 0, 3});
  auto* gce = new TGIFGraphicControlExtension(f);
  f->ExtensionList.Append(gce);
  gce->SetHasTransparency(true);
  gce->SetTransparentIndex(3);  // used by no pixel
  TBytes before(f->PixelBuffer.get(), f->PixelBuffer.get() + f->PixelBufferSize);

  ASSERT_TRUE(f->LocalColorMap.Optimize());
  TGIFColorMap& map = f->LocalColorMap;
  EXPECT_TRUE(map.Sorted());
  ASSERT_EQ(map.Count(), 4);
  // New order by use: old 2 then old 1 (both used 9 times), then old 0 (5), then old 4 (3). Old 3
  // is unused and dropped.
  int expectedOld[] = {2, 1, 0, 4};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(map.ColorAt(k), plat::RGB(uint8_t(10 * expectedOld[k]), 1, 2)) << k;
  // Old index to new: 0 to 2, 1 to 1, 2 to 0 and 4 to 3. The unused old 3 maps to 4, after the
  // kept entries.
  uint8_t newIndex[] = {2, 1, 0, 4, 3};
  for (int64_t i = 0; i < f->PixelBufferSize; ++i) EXPECT_EQ(f->PixelBuffer[size_t(i)], newIndex[before[size_t(i)]]);
  // Remapped before the table was shortened: it lands beyond the new count.
  EXPECT_EQ(gce->TransparentIndex(), 4);
}

TEST(StreamColorMap, OptimizeInOrderChangesNothingButTheFlag) {
  TTestPicture pic;
  // Counts 7, 5 and 0 are already in descending order: no pixel moves, all three entries stay, and
  // Optimize still answers true and sets the sorted flag.
  TGIFSubImage* f = FrameWithUse(pic, {7, 5, 0});
  TBytes before(f->PixelBuffer.get(), f->PixelBuffer.get() + f->PixelBufferSize);
  EXPECT_TRUE(f->LocalColorMap.Optimize());
  EXPECT_EQ(f->LocalColorMap.Count(), 3);
  EXPECT_TRUE(f->LocalColorMap.Sorted());
  EXPECT_EQ(TBytes(f->PixelBuffer.get(), f->PixelBuffer.get() + f->PixelBufferSize), before);
}

TEST(StreamColorMap, OptimizeGlobalTable) {
  TTestPicture pic;
  TGIFColorMap& global = pic.ScreenHeader.ColorMap;
  SetColors(global, {plat::clRed, plat::clLime, plat::clBlue});
  // With no frames there is no use to count, and Optimize answers false.
  EXPECT_FALSE(global.Optimize());  // no frames

  // Frames on the global table are counted and remapped; a frame with its own table is not.
  TGIFSubImage* a = AddFrame(pic, 0, 0, 3, 1, Bytes({2, 2, 1}));
  TGIFSubImage* b = AddFrame(pic, 0, 0, 2, 1, Bytes({0, 0}));
  // b has its own table, so its index-0 pixels neither count against the global table nor get
  // remapped.
  SetColors(b->LocalColorMap, {plat::clBlack, plat::clWhite});
  // a uses index 2 twice and 1 once, so blue comes first, lime second, and red, which is unused,
  // is dropped.
  ASSERT_TRUE(global.Optimize());
  EXPECT_EQ(global.Count(), 2);
  EXPECT_EQ(global.ColorAt(0), plat::clBlue);
  EXPECT_EQ(global.ColorAt(1), plat::clLime);
  // a's pixels 2, 2, 1 become 0, 0, 1.
  EXPECT_EQ(a->PixelAt(0, 0), 0);
  EXPECT_EQ(a->PixelAt(2, 0), 1);
  EXPECT_EQ(b->PixelAt(0, 0), 0);

  // A global table that no frame uses ends empty; one entry is never optimised.
  SetColors(a->LocalColorMap, {plat::clBlack});
  // Now that a has a local table, no frame uses the global one: every entry counts zero and all
  // are dropped, yet Optimize answers true.
  EXPECT_TRUE(global.Optimize());
  EXPECT_EQ(global.Count(), 0);
  // A local table with a single entry is not optimised, and the call answers false.
  EXPECT_FALSE(a->LocalColorMap.Optimize());
}

TEST(StreamColorMap, ImportsAndPaletteHandle) {
  TTestPicture pic;
  TGIFColorMap& map = pic.ScreenHeader.ColorMap;
  uint8_t quads[] = {1, 2, 3, 0, 4, 5, 6, 0};
  // Quads are read as blue, green, red and a spare byte, so bytes 4, 5, 6 become RGB(6, 5, 4).
  map.ImportRGBQuads(quads, 2);
  EXPECT_EQ(map.ColorAt(1), plat::RGB(6, 5, 4));

  uint8_t record[4 + 8] = {0x00, 0x03, 2, 0, 10, 20, 30, 0, 40, 50, 60, 0};
  // The record's count field is 2, and each entry follows as red, green, blue plus one more byte.
  map.LoadLogPalette(record);
  ASSERT_EQ(map.Count(), 2);
  EXPECT_EQ(map.ColorAt(0), plat::RGB(10, 20, 30));

  // Entry 1 of the handle carries PC_NOCOLLAPSE next to its colour.
  plat::HPALETTE pal = map.MakePaletteHandle();
  ASSERT_EQ(plat::PaletteEntryCount(pal), 2);
  EXPECT_EQ((*pal)[1], (plat::TPaletteEntry{40, 50, 60, plat::PC_NOCOLLAPSE}));

  // Reading the 1-bit default palette replaces the table with its two entries, with white second.
  map.ReadPaletteHandle(plat::DefaultPaletteForBits(1));
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.ColorAt(1), plat::clWhite);

  // A bitmap without a colour table empties the table and signals once.
  int drops = pic.PaletteDrops;
  plat::TBitmap deep(2, 2, plat::pf24bit);
  // A 24-bit bitmap has no colour table, so the map empties and the owner's SetPalette is called
  // once, which TTestPicture counts in PaletteDrops.
  map.ReadDIBColorTable(deep);
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(pic.PaletteDrops, drops + 1);
  plat::TBitmap mono(2, 2, plat::pf1bit);
  mono.SetPalette(plat::DefaultPaletteForBits(1));
  // A 1-bit bitmap with a palette fills the table with two entries.
  map.ReadDIBColorTable(mono);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.MakePaletteHandle() == nullptr, false);
  map.Reset();
  // An empty table gives no palette handle.
  EXPECT_EQ(map.MakePaletteHandle(), nullptr);
}

TEST(StreamColorMap, AssignCopiesEntriesAndFlag) {
  TTestPicture pic;
  TGIFSubImage* f = AddFrame(pic, 0, 0, 1, 1, {});
  SetColors(pic.ScreenHeader.ColorMap, {plat::clRed, plat::clBlue});
  pic.ScreenHeader.ColorMap.SetSorted(true);
  // The entries and the sorted flag are both copied from the source table.
  f->LocalColorMap.Assign(pic.ScreenHeader.ColorMap);
  EXPECT_EQ(f->LocalColorMap.Count(), 2);
  EXPECT_TRUE(f->LocalColorMap.Sorted());
  EXPECT_EQ(f->LocalColorMap.ColorAt(1), plat::clBlue);
  plat::TBitmap other;
  // A bitmap is not a colour table source, so Assign throws EConvertError.
  EXPECT_THROW(f->LocalColorMap.Assign(other), plat::EConvertError);
}

TEST(StreamColorMap, ShortStreamLeavesTableEmpty) {
  TTestPicture pic;
  TBytes data(10, 7);
  plat::TBufferStream s(data.data(), int64_t(data.size()));
  // Ten bytes are too few for the requested table, so the load throws and Count stays 0 rather
  // than holding part of the data.
  EXPECT_THROW(pic.ScreenHeader.ColorMap.LoadFromStream(s, 4), GIFException);
  EXPECT_EQ(pic.ScreenHeader.ColorMap.Count(), 0);
}

TEST(StreamColorMap, BitsForColorCount) {
  // The smallest bit count whose power of two holds n: 5 needs 3 (8 slots), 129 needs 8, 1 still
  // needs 1, and 0 gives 0.
  std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {129, 8}, {256, 8}};
  for (auto [n, bits] : cases) EXPECT_EQ(BitsForColorCount(n), bits) << n;
  // Row bytes for width, bits per pixel and alignment in bits: 17 one-bit pixels round up to 32
  // bits, which is 4 bytes. Three 8-bit pixels (24 bits) also give 4 bytes. 17 bits aligned to 16
  // become 32 bits (4 bytes), while exactly 16 bits stay 2 bytes.
  EXPECT_EQ(AlignedRowBytes(17, 1, 32), 4);
  EXPECT_EQ(AlignedRowBytes(3, 8, 32), 4);
  EXPECT_EQ(AlignedRowBytes(17, 1, 16), 4);
  EXPECT_EQ(AlignedRowBytes(16, 1, 16), 2);
}
