/*
 * Tests ReduceBitmapColors over its methods, dither modes, source pixel formats and palettes, and
 * also OptimalPaletteEntries and RemapPixels32. Most tests build a small picture from a colour
 * list, reduce it, and compare the 8-bit result's palette or indices with fixed values. The
 * nearest-colour test instead rebuilds every expected index with its own cell cache and scan, and
 * the remap test checks one function against the other. Pseudo-random inputs come from fixed-seed
 * generators, so every run sees the same pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

#include "gif/GIFException.h"
#include "gif/GIFReduce.h"
#include "gif/tests/ColorFixtures.h"

using namespace colortest;

namespace {

// The two greys are one level apart: rmBlackWhite and rmGray256 give them different indices, while
// rmCube216 and rmFourGrays give them the same one.
const std::vector<plat::TColor> kSix = {plat::clWhite, plat::clBlack, plat::RGB(255, 0, 0),
                                        plat::RGB(0, 0, 255), plat::RGB(127, 127, 127),
                                        plat::RGB(128, 128, 128)};

std::vector<plat::TPaletteEntry> Entries(const plat::HPALETTE& p) {
  // A null palette counts as having no entries, so every result entry is then compared with a
  // default entry.
  return p ? p->Entries : std::vector<plat::TPaletteEntry>{};
}

// Colours only: the fixed palettes carry the no-collapse flag, a bitmap's palette none.
bool SameColours(const plat::TPaletteEntry& a, const plat::TPaletteEntry& b) {
  // Flags are ignored, since the fixed palettes and the result palette differ in them.
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

}  // namespace

TEST(ColorReduce, FixedPaletteMethodsGive8BitsWithTheirPaletteFirst) {
  const plat::HPALETTE custom = Palette({plat::clLime, plat::clBlack, plat::clWhite});
  struct Case {
    TColorReduction method;
    plat::HPALETTE palette;
  };
  const Case cases[] = {
      {rmSystem20, plat::StockDefaultPalette20()},
      {rmHalftone, plat::HalftonePalette256()},
      {rmFourGrays, FourGrayPalette()},
      {rmBlackWhite, BlackWhitePalette()},
      {rmGray256, Gray256Palette()},
      {rmCube216, CubePalette216()},
      {rmPalette, custom},
  };
  for (const Case& c : cases) {
    auto source = Picture(3, 2, kSix);
    // custom is passed in every case, but only the rmPalette case expects its colours.
    auto result = ReduceBitmapColors(*source, c.method, dmNearest, 0, custom);
    // The call leaves a 24-bit source in its own format.
    EXPECT_EQ(source->PixelFormat(), plat::pf24bit);
    ASSERT_EQ(result->PixelFormat(), plat::pf8bit) << int(c.method);
    EXPECT_EQ(result->Width(), 3);
    EXPECT_EQ(result->Height(), 2);
    const std::vector<plat::TPaletteEntry> want = Entries(c.palette), got = Entries(result->Palette());
    ASSERT_EQ(got.size(), 256u);
    // Entries past the method's own palette must be default-coloured up to the declared 256.
    for (size_t i = 0; i < 256; ++i)
      EXPECT_TRUE(SameColours(got[i], i < want.size() ? want[i] : plat::TPaletteEntry{}))
          << int(c.method) << " entry " << i;
  }
}

TEST(ColorReduce, FixedLookupsPickTheirIndices) {
  struct Case {
    TColorReduction method;
    std::vector<int> indices;  // for kSix
  };
  // Expected indices are per pixel of kSix in row order, e.g. white gives 215 and black 0 on the
  // 216-entry cube.
  const Case cases[] = {
      {rmBlackWhite, {1, 0, 0, 0, 0, 1}},
      {rmGray256, {255, 0, 76, 28, 127, 128}},
      {rmCube216, {215, 0, 180, 5, 86, 86}},
      {rmFourGrays, {3, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    auto source = Picture(3, 2, kSix);
    EXPECT_EQ(Indices(*ReduceBitmapColors(*source, c.method, dmNearest, 0, nullptr)), c.indices)
        << int(c.method);
  }
}

TEST(ColorReduce, NoReductionCopiesTo24BitsAndLeavesTheSource) {
  auto source = Picture(3, 2, kSix);
  source->SetPixelFormat(plat::pf32bit);
  // rmNone with a 32-bit source gives a 24-bit copy that keeps every colour, while the source
  // stays 32-bit.
  auto copy = ReduceBitmapColors(*source, rmNone, dmFloydSteinberg, 0, nullptr);
  EXPECT_EQ(source->PixelFormat(), plat::pf32bit);
  ASSERT_EQ(copy->PixelFormat(), plat::pf24bit);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(copy->PixelColor(i % 3, i / 3), kSix[size_t(i)]);
}

TEST(ColorReduce, EarlyExitsReturnAnEmptyBitmap) {
  auto source = Picture(3, 2, kSix);
  source->SetPixelFormat(plat::pf32bit);
  // An unknown method still converts the 32-bit source to 24 bits in place before returning an
  // empty bitmap.
  EXPECT_TRUE(ReduceBitmapColors(*source, TColorReduction(12), dmNearest, 0, nullptr)->Empty());
  EXPECT_EQ(source->PixelFormat(), plat::pf24bit);
  // rmPalette without a palette gives an empty result.
  EXPECT_TRUE(ReduceBitmapColors(*source, rmPalette, dmNearest, 0, nullptr)->Empty());
  // An unknown dither mode also gives an empty result.
  EXPECT_TRUE(ReduceBitmapColors(*source, rmCube216, TDitherMode(7), 0, nullptr)->Empty());
  plat::TBitmap large(1000, 1000, plat::pf24bit);
  auto empty = ReduceBitmapColors(large, TColorReduction(12), dmNearest, 0, nullptr);
  EXPECT_TRUE(empty->Empty());
  // The empty result of a large source is 1-bit.
  EXPECT_EQ(empty->PixelFormat(), plat::pf1bit);
}

TEST(ColorReduce, SourceWithoutPixelsRaises) {
  // Every method from 1 to 9 must throw on a zero-width source with this exact message;
  // ADD_FAILURE records a call that returns instead.
  for (int method = 1; method <= 9; ++method) {
    plat::TBitmap source(0, 4, plat::pf24bit);
    try {
      ReduceBitmapColors(source, TColorReduction(method), dmFloydSteinberg, 4,
                         Palette({plat::clRed}));
      ADD_FAILURE() << method;
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Invalid image dimensions");
    }
  }
}

TEST(ColorReduce, EverySourceFormatIsRead) {
  for (plat::TPixelFormat f : {plat::pfDevice, plat::pf1bit, plat::pf4bit, plat::pf8bit,
                               plat::pf15bit, plat::pf16bit, plat::pf24bit, plat::pf32bit}) {
    auto source = Picture(3, 1, {plat::clWhite, plat::clBlack, plat::clWhite});
    source->SetPixelFormat(f);
    // White and black must survive each format conversion and Stucki dithering to land on cube
    // entries 215 and 0.
    auto result = ReduceBitmapColors(*source, rmCube216, dmStucki, 0, nullptr);
    EXPECT_EQ(Indices(*result), (std::vector<int>{215, 0, 215})) << int(f);
  }
}

TEST(ColorReduce, CustomPaletteOfMoreThan256EntriesUsesTheFirst256) {
  std::vector<plat::TPaletteEntry> big(264, plat::TPaletteEntry{0, 0, 0, 0});
  big[255] = {255, 255, 255, 0};
  big[263] = {255, 0, 0, 0};
  auto source = Picture(2, 1, {plat::clWhite, plat::clRed});
  auto result = ReduceBitmapColors(*source, rmPalette, dmNearest, 0, plat::CreatePalette(big));
  // Entry 263 (red) is past the first 256, so red falls to the nearest kept entry: the black
  // entries 0..254 all tie and the lowest index wins.
  EXPECT_EQ(Indices(*result), (std::vector<int>{255, 0}));
  EXPECT_EQ(EntryColor(result->Palette(), 255), plat::clWhite);
}

TEST(ColorReduce, EveryMethodAndModeWritesOnlyIndicesOfItsPalette) {
  std::vector<plat::TColor> noise;
  uint32_t seed = 7;
  for (int i = 0; i < 17 * 13; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Each pixel takes bits 8..31 of a linear congruential step as a 24-bit colour.
    noise.push_back(seed >> 8 & 0xFFFFFF);
  }
  const plat::HPALETTE custom = Palette({plat::clRed, plat::clGreen, plat::clNavy, plat::clSilver});
  // Indices a method may give: its palette's size (the quantised ones declare 2^bits or 256).
  const int limit[] = {0, 20, 256, 4, 2, 256, 216, 8, 256, 4};
  for (int method = 1; method <= 9; ++method)
    for (int mode = 0; mode <= 6; ++mode) {
      auto source = Picture(17, 13, noise);
      // Bits = 3 is passed to every method, which sets the quantised palettes' declared size of 8.
      auto result = ReduceBitmapColors(*source, TColorReduction(method), TDitherMode(mode), 3, custom);
      ASSERT_EQ(result->PixelFormat(), plat::pf8bit) << method << "/" << mode;
      for (int index : Indices(*result)) ASSERT_LT(index, limit[method]) << method << "/" << mode;
    }
}

// Without dithering, pixels are visited in serpentine order and each 15-bit
// cell keeps the answer for its first colour: a scan by the sum of absolute
// differences, lowest index on ties; a palette colour's cell starts with the
// first entry in it.
TEST(ColorReduce, NearestColourFollowsTheScanInSerpentineOrder) {
  const int w = 40, h = 30;
  std::vector<plat::TColor> colours;
  std::vector<plat::TPaletteEntry> entries;
  uint32_t seed = 11;
  // Each call advances the generator and returns bits 16..23.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, int(seed >> 16 & 0xFF); };
  // Red is rounded down to a multiple of 16, so several entries can share a cell.
  for (int i = 0; i < 200; ++i) entries.push_back({uint8_t(next() / 16 * 16), uint8_t(next()), uint8_t(next()), 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)  // neighbours share cells, so the order shows
      colours.push_back(plat::RGB(uint8_t(6 * x + next() % 12), uint8_t(8 * y + next() % 12), uint8_t(next() % 24)));
  std::vector<int> cells(1 << 15, -1);
  // Packs the top five bits of each channel, blue highest: (200, 30, 30) gives 3<<10 | 3<<5 | 25 =
  // 3193.
  auto key = [](plat::TColor c) { return plat::GetBValue(c) >> 3 << 10 | plat::GetGValue(c) >> 3 << 5 | plat::GetRValue(c) >> 3; };
  for (int i = 0; i < 200; ++i) {
    int& cell = cells[size_t(key(plat::RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue)))];
    // Palette colours claim their own cells first, and the earliest entry in a cell keeps it.
    if (cell < 0) cell = i;
  }
  std::vector<int> expected(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < w; ++k) {
      // Odd rows run right to left, so a cell shared across a row end is filled by whichever pixel
      // the serpentine reaches first.
      const int x = y % 2 ? w - 1 - k : k;
      const plat::TColor c = colours[size_t(y * w + x)];
      int& cell = cells[size_t(key(c))];
      if (cell < 0) {
        int best = INT_MAX;
        for (int i = 0; i < 200; ++i) {
          const int d = std::abs(entries[i].peRed - plat::GetRValue(c)) + std::abs(entries[i].peGreen - plat::GetGValue(c)) +
                        std::abs(entries[i].peBlue - plat::GetBValue(c));
          // A strict less-than keeps the lowest index on ties.
          if (d < best) best = d, cell = i;
        }
      }
      expected[size_t(y * w + x)] = cell;
    }
  auto source = Picture(w, h, colours);
  auto result = ReduceBitmapColors(*source, rmPalette, dmNearest, 0, plat::CreatePalette(entries));
  EXPECT_EQ(Indices(*result), expected);
}

namespace {

// A 32-bit picture of w x h whose pixel at x, y is colour(x, y).
template <class Colour>
std::unique_ptr<plat::TBitmap> Picture32(int w, int h, Colour colour) {
  auto b = std::make_unique<plat::TBitmap>(w, h, plat::pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->Row32(y)[x] = plat::SwapRB(colour(x, y));
  return b;
}

plat::TColor Noisy(int x, int y) {
  const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  // Red climbs 4 per column and green 3 per row, each with a small hashed offset, and blue follows
  // x + y, so neighbouring pixels differ slightly.
  return plat::RGB(uint8_t(x * 4 + (h >> 7) % 13), uint8_t(y * 3 + (h >> 11) % 7), uint8_t((x + y) * 2));
}

}  // namespace

// The "Optimal" palette: as many entries as asked, all distinct; a picture
// of no more colours than entries gets exactly its colours; a photo's
// entries lie within its colours and bring it close.
TEST(ColorReduce, OptimalPaletteEntriesAreDistinctAndFitThePicture) {
  // Three colours: the left half is red, the right half lime on row 0 and blue on row 1.
  const auto few = Picture32(8, 2, [](int x, int y) { return x < 4 ? plat::clRed : y ? plat::clBlue : plat::clLime; });
  // 65 colours: at 16 entries the octree used to repeat one entry four times.
  const auto sixtyFive = Picture32(65, 3, [](int x, int) { return plat::RGB(uint8_t(x * 3), uint8_t(255 - x), 40); });
  const auto photo = Picture32(64, 48, Noisy);
  struct Case {
    const char* Name;
    std::vector<const plat::TBitmap*> Pictures;
    int Colors;
  };
  const Case cases[] = {
      {"three colours, sixteen entries", {few.get()}, 16},
      {"sixty-five colours, sixteen entries", {sixtyFive.get()}, 16},
      {"a photo, 256 entries", {photo.get()}, 256},
      {"a photo and more, two entries", {photo.get(), few.get()}, 2},
      {"one entry", {few.get()}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<plat::TPaletteEntry> entries = OptimalPaletteEntries(c.Pictures, c.Colors);
    // Entries number exactly the colours asked for, even when the pictures hold fewer.
    ASSERT_EQ(int(entries.size()), c.Colors);
    std::set<plat::TColor> distinct;
    for (const plat::TPaletteEntry& e : entries) distinct.insert(plat::RGB(e.peRed, e.peGreen, e.peBlue));
    EXPECT_EQ(int(distinct.size()), c.Colors);
    std::set<plat::TColor> held;
    for (const plat::TBitmap* p : c.Pictures)
      for (int y = 0; y < p->Height(); ++y)
        for (int x = 0; x < p->Width(); ++x) held.insert(plat::SwapRB(p->Row32(y)[x] & 0xFFFFFF));
    // Only when every held colour fits must each one appear among the entries.
    if (int(held.size()) <= c.Colors)
      for (plat::TColor h : held) EXPECT_EQ(distinct.count(h), 1u) << std::hex << h;
  }
  // Each pixel of the photo has an entry within a few levels a channel.
  const std::vector<plat::TPaletteEntry> entries = OptimalPaletteEntries({photo.get()}, 256);
  int worst = 0;
  for (int y = 0; y < photo->Height(); ++y)
    for (int x = 0; x < photo->Width(); ++x) {
      const plat::TColor c = Noisy(x, y);
      int nearest = INT_MAX;
      // Distance is the largest single-channel difference, and each pixel keeps the smallest over
      // all entries.
      for (const plat::TPaletteEntry& e : entries)
        nearest = std::min(nearest, std::max({std::abs(e.peRed - int(plat::GetRValue(c))),
                                              std::abs(e.peGreen - int(plat::GetGValue(c))),
                                              std::abs(e.peBlue - int(plat::GetBValue(c)))}));
      worst = std::max(worst, nearest);
    }
  EXPECT_LE(worst, 16);
}

// The in-place remap writes what the reduction with the palette, drawn back
// at 32 bits, shows: for every dither mode.
TEST(ColorReduce, RemapPixels32ShowsWhatTheReductionShows) {
  const plat::HPALETTE palette = Palette({plat::clRed, plat::clBlack, plat::clWhite, plat::RGB(20, 120, 200),
                                          plat::RGB(200, 180, 40)});
  for (int mode = dmNearest; mode <= dmBurkes; ++mode) {
    SCOPED_TRACE(mode);
    const auto picture = Picture32(37, 9, Noisy);
    plat::TBitmap source;
    // The copy is taken before RemapPixels32 overwrites picture, so the reduction sees the
    // original pixels.
    source.Assign(*picture);
    const std::unique_ptr<plat::TBitmap> reduced = ReduceBitmapColors(source, rmPalette, TDitherMode(mode), 0, palette);
    ASSERT_TRUE(RemapPixels32(*picture, TDitherMode(mode), palette));
    for (int y = 0; y < picture->Height(); ++y)
      for (int x = 0; x < picture->Width(); ++x)
        ASSERT_EQ(picture->Row32(y)[x], plat::SwapRB(reduced->PixelColor(x, y))) << x << "," << y;
  }
  plat::TBitmap deep(3, 3, plat::pf24bit);
  // A 24-bit bitmap is refused with false.
  EXPECT_FALSE(RemapPixels32(deep, dmNearest, palette));
}
