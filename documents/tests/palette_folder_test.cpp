// The palettes folder, its default files and the reader of chosen palette files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "documents/GraphUtils.h"
#include "documents/PaletteFolder.h"
#include "documents/tests/Fixtures.h"
#include "platform/system/Exceptions.h"

using fixtures::TempDir;

namespace {

// The record's own bytes as a palette file holds them: a 4-byte header, then 4 bytes for each of
// the first Count entries. Two colours give 4 + 8 = 12 bytes.
std::vector<uint8_t> FileForm(const TWorkPalette& p) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
  return {bytes, bytes + 4 + 4 * p.Count};
}

// The bytes that seeding must write for a palette of bits bits.
std::vector<uint8_t> Expected(int bits) {
  TWorkPalette p;
  SeedPalette(p, bits);
  return FileForm(p);
}

class PalettesFolder : public ::testing::Test {
protected:
  // Points the user data folder into the temporary directory, so that the fallback folder is made
  // there and removed with it.
  void SetUp() override { setenv("XDG_DATA_HOME", (Dir.Path / "data").c_str(), 1); }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
  void ExpectSeeded(const std::string& folder) {
    ASSERT_EQ(std::size(SeedPalettes), 9u);  // 1 to 8 bits and the 264 colours
    for (const TSeedPalette& seed : SeedPalettes) {
      SCOPED_TRACE(seed.Name);
      const std::vector<uint8_t> bytes = fixtures::ReadAll(folder + seed.Name);
      // Bits 0 stands for the 264-colour palette, named plain "Default.plt"; any other depth has 1
      // << Bits colours and that count in its name. At 4 bits this gives 16 colours,
      // "Default.plt16" and 4 + 64 = 68 bytes.
      const size_t colors = seed.Bits == 0 ? 264 : size_t(1) << seed.Bits;
      EXPECT_EQ(seed.Name, "Default.plt" + (seed.Bits == 0 ? std::string() : std::to_string(colors)));
      EXPECT_EQ(bytes.size(), 4 + 4 * colors);
      EXPECT_EQ(bytes, Expected(seed.Bits));
    }
  }
  TempDir Dir;
};

TEST_F(PalettesFolder, BesideTheProgramSeededWithTheDefaultFiles) {
  const std::string program = Dir.File("bin/");
  std::filesystem::create_directories(program);
  const std::string folder = PalettesFolderFor(program);
  EXPECT_EQ(folder, program + "Palettes/");
  SeedPalettesFolder(folder);
  ExpectSeeded(folder);
  // Entry 7 starts after the header and seven entries, at byte 4 + 28 = 32.
  EXPECT_EQ(Expected(4)[4 + 4 * 7], 192);  // entry 7 of 16 colours: silver

  // A file the user changed is kept; only missing ones come back.
  fixtures::WriteAll(folder + "Default.plt16", {0, 3, 1, 0, 1, 2, 3, 0});
  // With the 16-colour file changed and the 264-colour file gone, seeding again must rewrite only
  // the missing file.
  std::filesystem::remove(folder + "Default.plt");
  SeedPalettesFolder(folder);
  EXPECT_EQ(fixtures::ReadAll(folder + "Default.plt16"), (std::vector<uint8_t>{0, 3, 1, 0, 1, 2, 3, 0}));
  EXPECT_EQ(fixtures::ReadAll(folder + "Default.plt"), Expected(0));
}

// A new image of any depth starts with a palette it can draw black and white
// with, and greys from 16 colours on.
TEST(SeededPalettes, EveryOneHoldsBlackAndWhiteAndGreysWhereThereIsRoom) {
  // An entry counts only if its red, green and blue are equal: 0 is black, 255 is white and any
  // other value is a grey.
  for (const TSeedPalette& seed : SeedPalettes) {
    SCOPED_TRACE(seed.Name);
    TWorkPalette p;
    SeedPalette(p, seed.Bits);
    bool black = false, white = false;
    int greys = 0;
    for (int i = 0; i < p.Count; ++i) {
      const plat::TPaletteEntry& e = p.Entries[i];
      if (e.peRed != e.peGreen || e.peGreen != e.peBlue) continue;
      black |= e.peRed == 0;
      white |= e.peRed == 255;
      greys += e.peRed != 0 && e.peRed != 255;
    }
    EXPECT_TRUE(black);
    EXPECT_TRUE(white);
    if (p.Count >= 16) {
      EXPECT_GE(greys, 2);
    }
  }
  // At 5 bits the greys run from black to white in the first column, and the
  // hues keep their three brightest saturations.
  TWorkPalette seeded, builtIn;
  SeedPalette(seeded, 5);
  BuiltInPalette(builtIn, 5);
  ASSERT_EQ(seeded.Count, 32);
  for (int i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    const plat::TPaletteEntry& e = seeded.Entries[i];
    if (i % 4 == 0) {
      // The k-th grey in the column, for k from 0 to 7, is 255 * k / 7 rounded: k = 1 gives 258 /
      // 7 = 36, and k = 7 gives 1788 / 7 = 255.
      EXPECT_EQ(e.peRed, (255 * (i / 4) + 3) / 7);
      EXPECT_TRUE(e.peRed == e.peGreen && e.peGreen == e.peBlue);
    } else {
      // The other 24 entries equal the built-in 5-bit palette at the same index.
      const plat::TPaletteEntry& b = builtIn.Entries[i];
      EXPECT_TRUE(e.peRed == b.peRed && e.peGreen == b.peGreen && e.peBlue == b.peBlue);
    }
  }
}

// A 5-bit file seeded before the greys, never edited, takes the new seed; an
// edited one stays.
TEST_F(PalettesFolder, TheFormerFiveBitSeedIsReplacedAndAnEditedOneKept) {
  std::filesystem::create_directories(Dir.File("bin/"));
  const std::string folder = PalettesFolderFor(Dir.File("bin/"));
  TWorkPalette former;
  BuiltInPalette(former, 5);
  // A file that holds exactly the built-in 5-bit palette is taken for the former seed and is
  // overwritten with the new one.
  WritePaletteFile(folder + "Default.plt32", former);
  SeedPalettesFolder(folder);
  EXPECT_EQ(fixtures::ReadAll(folder + "Default.plt32"), Expected(5));
  // Flipping the low bit of one red makes the file differ from the former seed, so the next
  // seeding has to leave it as written.
  former.Entries[3].peRed ^= 1;
  WritePaletteFile(folder + "Default.plt32", former);
  SeedPalettesFolder(folder);
  EXPECT_EQ(fixtures::ReadAll(folder + "Default.plt32"), FileForm(former));
}

TEST_F(PalettesFolder, UnwritableProgramFolderFallsBackToTheUserDataFolder) {
  // A program folder below a plain file cannot be written, not even by root.
  fixtures::WriteAll(Dir.File("file"), {1});
  // No folder can be made below a plain file, so the palettes folder moves under XDG_DATA_HOME.
  const std::string folder = PalettesFolderFor(Dir.File("file/bin/"));
  EXPECT_EQ(folder, (Dir.Path / "data" / "Brixel" / "Palettes").string() + "/");
  SeedPalettesFolder(folder);
  ExpectSeeded(folder);
}

TEST(PaletteFileReader, RefusesDamagedFilesAndKeepsTheBuffer) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;  // null: read
  } cases[] = {
      {"two entries", {0, 3, 2, 0, 1, 2, 3, 0, 4, 5, 6, 0}, nullptr},
      {"empty", {}, "is truncated."},
      {"half a header", {0, 3}, "is truncated."},
      {"entries missing", {0, 3, 3, 0, 1, 2, 3, 0}, "is truncated."},
      {"more than 264", {0, 3, 9, 1}, "holds more than 264 colors."},
      {"bytes after the entries", {0, 3, 1, 0, 1, 2, 3, 0, 9}, "is not a palette file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("p.plt16");
    std::vector<uint8_t> bytes = c.bytes;
    // The header alone would be refused as truncated, so 265 whole entries are added; the refusal
    // then comes from the count.
    if (std::string(c.what) == "more than 264") bytes.resize(4 + 4 * 265, 7);
    fixtures::WriteAll(path, bytes);
    TWorkPalette p;
    // The buffer starts as the default palette, with 264 entries, entry 128 red and entry 2 black.
    // A refused file must leave all of this as it was.
    DefaultPalette(p);
    if (!c.message) {
      // A good read sets Count and the entries the file holds, and leaves the entries after them
      // untouched.
      ReadPaletteFile(path, p);
      EXPECT_EQ(p.Count, 2);
      EXPECT_EQ(EntryColor(p.Entries[1]), plat::RGB(4, 5, 6));
      EXPECT_EQ(EntryColor(p.Entries[2]), plat::RGB(0, 0, 0));  // as it was
      continue;
    }
    try {
      ReadPaletteFile(path, p);
      ADD_FAILURE() << "read";
    } catch (const plat::EReadError& e) {
      EXPECT_EQ(std::string(e.what()), "The palette file \"" + path + "\" " + c.message);
    }
    EXPECT_EQ(p.Count, 264);
    EXPECT_EQ(EntryColor(p.Entries[128]), plat::RGB(255, 0, 0));
  }
  TWorkPalette p;
  // A missing file fails on opening, with EFOpenError, not with the read error raised for damaged
  // files.
  EXPECT_THROW(ReadPaletteFile(dir.File("missing.plt"), p), plat::EFOpenError);
}

TEST(PaletteCopy, CountNeverExceedsTheRecord) {
  TWorkPalette big, copy;
  big.Count = 9999;
  big.Entries[263] = {1, 2, 3, 0};
  // A Count of 9999 is cut to MaxPaletteEntries, and entry 263, the last of the 264, is still
  // copied.
  CopyPalette(copy, big);
  EXPECT_EQ(copy.Count, MaxPaletteEntries);
  EXPECT_EQ(EntryColor(copy.Entries[263]), plat::RGB(1, 2, 3));
}

}  // namespace
