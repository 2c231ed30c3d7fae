// Palette record, palette files, built-in palettes and colour-depth names.
#include <gtest/gtest.h>

#include <cstring>

#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"

using fixtures::TempDir;
using plat::RGB;

namespace {

// Reads an entry back as a colour so checks can compare with RGB values.
plat::TColor Entry(const TWorkPalette& p, int i) { return EntryColor(p.Entries[i]); }

// The inputs run on a 0-240 scale: lightness 120 with saturation 240 gives a pure hue, lightness
// 240 gives white, and saturation 0 gives a grey of the lightness.
TEST(HLSToRGB, CheckValues) {
  struct Case {
    uint16_t h, l, s;
    plat::TColor rgb;
  } cases[] = {
      {0, 120, 60, RGB(159, 96, 96)},   {0, 120, 240, RGB(255, 0, 0)},
      {90, 120, 240, RGB(0, 255, 64)},  {210, 120, 180, RGB(223, 32, 175)},
      {0, 240, 0, RGB(255, 255, 255)},  {100, 60, 0, RGB(63, 63, 63)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HLSToRGB(c.h, c.l, c.s), c.rgb) << c.h << "," << c.l << "," << c.s;
}

TEST(DefaultPalette, RowsFromBlackToWhite) {
  TWorkPalette p;
  // Version starts at 0 so the check below shows that DefaultPalette sets it.
  p.Version = 0;
  DefaultPalette(p);
  EXPECT_EQ(p.Version, 0x0300);
  EXPECT_EQ(p.Count, 264);
  // The 264 entries sit in rows of eight: row 0 is all black, row 32 (entries 256-263) all white,
  // and the sampled rows between run from half intensity through the pure hues to tints.
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(Entry(p, j), plat::clBlack);
    EXPECT_EQ(Entry(p, 256 + j), plat::clWhite);
  }
  EXPECT_EQ(Entry(p, 64), RGB(128, 0, 0));      // row 8: half intensity
  EXPECT_EQ(Entry(p, 65), RGB(128, 64, 0));
  EXPECT_EQ(Entry(p, 71), RGB(64, 64, 64));
  EXPECT_EQ(Entry(p, 128), RGB(255, 0, 0));     // row 16: the hues
  EXPECT_EQ(Entry(p, 135), RGB(128, 128, 128));
  EXPECT_EQ(Entry(p, 192), RGB(255, 128, 128)); // row 24: tints
  EXPECT_EQ(Entry(p, 193), RGB(255, 192, 128));
  EXPECT_EQ(Entry(p, 196), RGB(128, 255, 255));
  EXPECT_EQ(Entry(p, 199), RGB(192, 192, 192));
  for (int i = 0; i < 264; ++i) EXPECT_EQ(p.Entries[i].peFlags, 0);
}

// Depths up to 8 get a built-in palette of 2^bits entries; 16, 24 and 0 bits get the 264-entry
// default. In the 7-bit palette the first 64 entries are the 6-bit colours at half intensity, the
// next 64 the 6-bit colours themselves.
TEST(InitImage, BuiltInPalettesAndWorkColours) {
  struct Case {
    uint8_t bits;
    int count;
    std::vector<std::pair<int, plat::TColor>> entries;
  } cases[] = {
      {1, 2, {{0, plat::clBlack}, {1, plat::clWhite}}},
      {2, 4, {{1, RGB(0, 0, 255)}, {2, RGB(255, 0, 0)}, {3, plat::clWhite}}},
      {3, 8, {{1, RGB(0, 0, 255)}, {2, RGB(0, 255, 0)}, {3, RGB(0, 255, 255)}, {6, RGB(255, 255, 0)}}},
      {4, 16, {{1, RGB(0, 0, 128)}, {7, RGB(192, 192, 192)}, {8, RGB(128, 128, 128)}, {13, RGB(255, 0, 255)}}},
      {5, 32, {{0, HLSToRGB(0, 120, 60)}, {31, HLSToRGB(210, 120, 240)}, {9, HLSToRGB(60, 120, 120)}}},
      {6, 64, {{0, plat::clBlack}, {0x1B, RGB(128, 192, 255)}, {63, plat::clWhite}}},
      {7, 128, {{0x1B, RGB(64, 96, 127)}, {63, RGB(127, 127, 127)}, {64 + 0x1B, RGB(128, 192, 255)}}},
      {8, 256, {}},
      {16, 264, {{128, RGB(255, 0, 0)}}},
      {24, 264, {{135, RGB(128, 128, 128)}}},
      {0, 264, {{263, plat::clWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bits));
    TSelectBitmap image;
    // A null palette makes InitImage choose the built-in palette for the depth.
    InitImage(image, 5, 3, nullptr, c.bits);
    EXPECT_EQ(image.Width, 5);
    EXPECT_EQ(image.Height, 3);
    EXPECT_EQ(image.Image->Width(), 5);
    EXPECT_EQ(image.Mask->Height(), 3);
    EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
    EXPECT_EQ(image.GetPalette()->Count, c.count);
    for (auto [i, color] : c.entries) EXPECT_EQ(Entry(*image.GetPalette(), i), color) << i;
    // The work colours snap; every built-in palette but the 5-bit one holds
    // black and white.
    EXPECT_EQ(image.GetForeColor(), c.bits == 5 ? HLSToRGB(0, 120, 60) : plat::clBlack);
    EXPECT_EQ(image.GetBackColor(), c.bits == 5 ? HLSToRGB(120, 120, 60) : plat::clWhite);
  }
}

// The given palette is copied as a whole record, entries past Count included, as entry 200 shows.
TEST(InitImage, GivenPaletteIsCopiedWhole) {
  TWorkPalette given;
  given.Count = 3;
  given.Entries[0] = {10, 10, 10, 0};
  given.Entries[1] = {250, 250, 250, 0};
  given.Entries[2] = {0, 0, 0, 0};
  given.Entries[200] = {1, 2, 3, 4};
  TSelectBitmap image;
  InitImage(image, 2, 2, &given, 2);
  // memcmp covers the whole record, so an entry left out of the copy would show here.
  EXPECT_EQ(std::memcmp(image.GetPalette(), &given, sizeof given), 0);
  // Work colours snap: the nearest to black is entry 2, to white entry 1.
  EXPECT_EQ(image.GetForeColor(), plat::clBlack);
  EXPECT_EQ(image.GetBackColor(), RGB(250, 250, 250));
}

// Depths such as 1, 7, 8 and 15 are named with their colour count, 16 as High color, 24 and 32 as
// True color, and other depths such as 20 as Custom.
TEST(ColorModes, NamesAndFormats) {
  EXPECT_EQ(ColorModeName(1), "1 bit (2colors)");
  EXPECT_EQ(ColorModeName(7), "7 bit (128colors)");
  EXPECT_EQ(ColorModeName(8), "8 bit (256colors)");
  EXPECT_EQ(ColorModeName(15), "15 bit (32768colors)");
  EXPECT_EQ(ColorModeName(16), "16 bit (High color)");
  EXPECT_EQ(ColorModeName(24), "24 bit (True color)");
  EXPECT_EQ(ColorModeName(32), "32 bit (True color)");
  EXPECT_EQ(ColorModeName(20), "20 bit (Custom)");
  // TWorkBitmap offers six modes joined by '\r'; TSelectBitmap's list also has 2 bits.
  EXPECT_EQ(TWorkBitmap().GetColorModes(),
            "1 bit (2colors)\r4 bit (16colors)\r8 bit (256colors)\r16 bit (High color)\r"
            "24 bit (True color)\r32 bit (True color)");
  EXPECT_EQ(TSelectBitmap().GetColorModes().substr(0, 32), "1 bit (2colors)\r2 bit (4colors)\r");

  // Depths round up to the next pixel format: 2 to 4 bits, 5 to 8, 9-12 to 15, 17 to 24, 25 to 32,
  // and 0 goes to 32.
  const std::pair<uint8_t, plat::TPixelFormat> formats[] = {
      {0, plat::pf32bit},  {1, plat::pf1bit},   {2, plat::pf4bit},  {4, plat::pf4bit},
      {5, plat::pf8bit},   {8, plat::pf8bit},   {9, plat::pf15bit}, {12, plat::pf15bit},
      {16, plat::pf16bit}, {17, plat::pf24bit}, {24, plat::pf24bit}, {25, plat::pf32bit}};
  for (auto [bits, format] : formats) EXPECT_EQ(BitsToPixelFormat(bits), format) << int(bits);
}

TEST(PaletteColors, EntriesAndRangeErrors) {
  // Both conversions drop the top byte and keep the low three.
  EXPECT_EQ(PaletteEntryToColor(0x04030201), 0x030201u);
  EXPECT_EQ(ColorToPaletteEntry(0xFF123456), 0x123456u);
  TSelectBitmap image;
  InitImage(image, 1, 1, nullptr, 2);
  // A 2-bit image has entries 0-3; -1, 4 and a null image all raise ERangeError.
  EXPECT_EQ(GetPaletteColor(&image, 2), RGB(255, 0, 0));
  for (int bad : {-1, 4}) EXPECT_THROW(GetPaletteColor(&image, bad), plat::ERangeError);
  try {
    GetPaletteColor(nullptr, 0);
    FAIL();
  } catch (const plat::ERangeError& e) {
    EXPECT_STREQ(e.what(), "Out of range palette index.");
  }
  const plat::HPALETTE mono = CreateMonoPalette();
  ASSERT_EQ(plat::PaletteEntryCount(mono), 2);
  EXPECT_EQ((*mono)[0], (plat::TPaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ((*mono)[1], (plat::TPaletteEntry{255, 255, 255, 0}));
}

class PaletteFiles : public ::testing::Test {
protected:
  // Scripted messages answer the overwrite question from Answers and record each call; TearDown
  // removes them so other tests don't use them.
  void SetUp() override { plat::Services::Install(&Messages); }
  void TearDown() override { plat::Services::Install(static_cast<plat::TMessageService*>(nullptr)); }
  plat::TScriptedMessages Messages;
  TempDir Dir;
};

// An empty path and a missing file both leave the default palette.
TEST_F(PaletteFiles, EmptyPathOrMissingFileGivesDefault) {
  for (const std::string& path : {std::string(), Dir.File("missing.plt")}) {
    TWorkPalette p;
    LoadPalette(path, p);
    EXPECT_EQ(p.Count, 264);
    EXPECT_EQ(Entry(p, 128), RGB(255, 0, 0));
  }
}

// The file is a four-byte header and four bytes per used entry, so Count 2 gives 12 bytes; nothing
// is asked because the file is new.
TEST_F(PaletteFiles, RoundTripWritesOnlyTheUsedEntries) {
  TWorkPalette p;
  p.Count = 2;
  p.Entries[0] = {1, 2, 3, 7};
  p.Entries[1] = {4, 5, 6, 0};
  const std::string path = Dir.File("Two.plt2");
  SavePalette(path, p);
  EXPECT_EQ(fixtures::ReadAll(path), (std::vector<uint8_t>{0, 3, 2, 0, 1, 2, 3, 7, 4, 5, 6, 0}));
  EXPECT_TRUE(Messages.Calls.empty());

  TWorkPalette loaded;
  // Loading over a default palette shows that only the file's entries are replaced.
  DefaultPalette(loaded);
  LoadPalette(path, loaded);
  EXPECT_EQ(loaded.Count, 2);
  EXPECT_EQ(loaded.Entries[0], (plat::TPaletteEntry{1, 2, 3, 7}));  // flags kept as stored
  EXPECT_EQ(Entry(loaded, 2), plat::clBlack);                        // rest untouched
  EXPECT_EQ(Entry(loaded, 263), plat::clWhite);
}

TEST_F(PaletteFiles, ShortAndOversizedFiles) {
  struct Case {
    std::vector<uint8_t> bytes;
    int count;
    plat::TColor entry1;
  } cases[] = {
      // Announces 3 entries, holds one and a half: the rest keeps its old colours.
      {{0, 3, 3, 0, 9, 9, 9, 0, 8, 8}, 3, RGB(8, 8, 0)},
      // Only the header.
      {{0, 3, 5, 0}, 5, plat::clBlack},
      // A count beyond the record is cut to 264 entries.
      {{0, 3, 0xFF, 0xFF, 1, 1, 1, 0, 2, 2, 2, 0}, 264, RGB(2, 2, 2)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    // Only the oversized case is padded out to 300 entries, more than the record's 264, so the
    // load has to stop at 264.
    if (c.count == 264) bytes.resize(4 + 4 * 300, 0x55);
    const std::string path = Dir.File("short.plt");
    fixtures::WriteAll(path, bytes);
    TWorkPalette p;
    DefaultPalette(p);
    LoadPalette(path, p);
    EXPECT_EQ(p.Count, c.count);
    // Entry 1 shows how far the file replaced the default: half an entry mixes new and old bytes,
    // and a bare header leaves it black.
    EXPECT_EQ(Entry(p, 1), c.entry1);
  }
}

TEST_F(PaletteFiles, OverwriteAsksAndOnlyYesWrites) {
  const std::string path = Dir.File("Old.plt");
  const std::vector<uint8_t> old = {0, 3, 1, 0, 9, 9, 9, 0};
  TWorkPalette p;
  p.Count = 1;
  p.Entries[0] = {1, 1, 1, 0};
  const std::pair<plat::TMsgResult, bool> answers[] = {
      {plat::mrNo, false}, {plat::mrCancel, false}, {plat::mrYes, true}};
  for (auto [answer, written] : answers) {
    // Each answer starts from the old bytes; only mrYes changes the file, while mrNo and mrCancel
    // leave it as it was.
    fixtures::WriteAll(path, old);
    Messages.Answers = {answer};
    Messages.Calls.clear();
    SavePalette(path, p);
    ASSERT_EQ(Messages.Calls.size(), 1u);
    EXPECT_EQ(Messages.Calls[0].Kind, plat::mkWarning);
    EXPECT_EQ(Messages.Calls[0].Caption, "Warning");
    EXPECT_EQ(Messages.Calls[0].Buttons, plat::mbYesNoCancel);
    EXPECT_EQ(Messages.Calls[0].Text,
              "The palette " + path + " already exists. Do you want to overwrite it?");
    EXPECT_EQ(fixtures::ReadAll(path) != old, written);
  }
}

// A folder under a palette's name loads as the default palette, and saving into a folder that
// doesn't exist throws EStreamError without creating the file.
TEST_F(PaletteFiles, FolderIsNoPaletteAndMissingFolderCannotBeWritten) {
  const std::string folder = Dir.File("folder.plt");
  std::filesystem::create_directory(folder);
  TWorkPalette p;
  LoadPalette(folder, p);
  EXPECT_EQ(p.Count, 264);
  const std::string path = Dir.File("nofolder/x.plt");
  EXPECT_THROW(SavePalette(path, p), plat::EStreamError);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
