/*
 * Tests TIniFile, which keeps named sections of key=value lines in a file on disk, using the
 * TTestDir, Slurp and CostOf helpers from testsupport. Each case starts in a fresh folder, writes
 * through the object or plants raw bytes, then checks what reads return and the exact bytes left
 * on disk. The tests expect section and key names to match without regard to case, and each write
 * to save the file at once, so other objects and later reads see it. They also expect over-long
 * values and oversized files to read as missing, within bounded time and memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/IniFile.h"
#include "testsupport/CaseCost.h"
#include "testsupport/ShellTestDir.h"

using plat::TIniFile;

namespace {

// Writes text as the file's whole content in binary mode, so planted \r\n endings reach the disk
// unchanged. The temporary stream is closed, and its bytes flushed, at the end of the statement.
void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(IniFile, WritesKeepOrderAndGiveExactBytes) {
  TTestDir dir;
  // The file does not exist yet, so the first write creates it.
  TIniFile ini(dir.Path("Brixel.ini"));
  ini.WriteString("MRU files", "Item_0", "/home/u/a.bmp");
  ini.WriteString("Navigator", "ShowHint", "1");
  // A new key joins its own section after Item_0 rather than going to the end of the file.
  ini.WriteString("MRU files", "Item_1", "/home/u/b.gif");
  // The integer is stored as decimal text, so "Index=3" appears in the file.
  ini.WriteInteger("Default zoom", "Index", 3);
  // The key takes the spelling of this write, "SHOWHINT", while the section header keeps its first
  // spelling, "Navigator".
  ini.WriteString("navigator", "SHOWHINT", "0");  // replaced in place, whatever the case
  ini.WriteBool("Options", "Flag", true);
  // Sections appear in the order they were first written, and each section but the last is
  // followed by one blank line.
  EXPECT_EQ(Slurp(ini.FileName()),
            "[MRU files]\nItem_0=/home/u/a.bmp\nItem_1=/home/u/b.gif\n\n"
            "[Navigator]\nSHOWHINT=0\n\n[Default zoom]\nIndex=3\n\n[Options]\nFlag=1\n");
}

TEST(IniFile, ReadsForeignFilesAndKeepsWhatItDoesNotKnow) {
  TTestDir dir;
  std::string path = dir.Path("x.ini");
  // The planted file has \r\n endings, a comment, a header and a key padded with spaces, a line
  // with no '=', a quoted value and no final newline.
  Put(path, "; comment\r\n[ Main form settings ]\r\n  NormPos(1024x768) = 10,10,642,480 \r\n"
            "odd line\r\nQuoted=\"  spaced  \"\r\n\r\n[Other]\r\nk=v");
  TIniFile ini(path);
  // Both names are trimmed and compared without case, and the value loses its surrounding spaces.
  EXPECT_EQ(ini.ReadString("main FORM settings", "normpos(1024x768)", "-"), "10,10,642,480");
  // The quotes are removed and the spaces inside them are kept.
  EXPECT_EQ(ini.ReadString("Main form settings", "Quoted", "-"), "  spaced  ");
  EXPECT_EQ(ini.ReadString("Main form settings", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Nowhere", "k", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Other", "k", ""), "v");
  // Key names come back as spelled in the file, and the comment and the odd line are skipped.
  EXPECT_EQ(ini.ReadSection("Main form settings"),
            (std::vector<std::string>{"NormPos(1024x768)", "Quoted"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main form settings", "Other"}));

  ini.WriteString("Main form settings", "New", "1");  // before the blank line ending the section
  // After the save every \r\n has become \n, a final newline has been added, and the comment, odd
  // line, padding and quotes survive as they were read.
  EXPECT_EQ(Slurp(path), "; comment\n[ Main form settings ]\n  NormPos(1024x768) = 10,10,642,480 \n"
                         "odd line\nQuoted=\"  spaced  \"\nNew=1\n\n[Other]\nk=v\n");
}

TEST(IniFile, EraseAndDeleteKeepTheRest) {
  TTestDir dir;
  TIniFile ini(dir.Path("e.ini"));
  ini.WriteString("A", "a", "1");
  ini.WriteString("MRU files", "Item_0", "x");
  ini.WriteString("MRU files", "User_0", "5");
  ini.WriteString("C", "c", "3");
  // The erase ignores case and removes the header, its keys and the blank line after them.
  ini.EraseSection("mru FILES");
  EXPECT_EQ(Slurp(ini.FileName()), "[A]\na=1\n\n[C]\nc=3\n");
  ini.WriteString("MRU files", "Item_0", "y");  // a rewritten section goes to the end
  // Deleting the only key leaves the "[A]" header in place.
  ini.DeleteKey("A", "a");
  ini.EraseSection("MRU files");
  // The emptied section keeps its blank separator line before "[C]".
  EXPECT_EQ(Slurp(ini.FileName()), "[A]\n\n[C]\nc=3\n");
  EXPECT_FALSE(ini.SectionExists("MRU files"));
  // SectionExists ignores case, and a section with no keys still counts.
  EXPECT_TRUE(ini.SectionExists("a"));
  EXPECT_FALSE(ini.ValueExists("A", "a"));
}

TEST(IniFile, TwoObjectsOnOneFileSeeEachOther) {
  TTestDir dir;
  TIniFile first(dir.Path("s.ini")), second(dir.Path("s.ini"));
  first.WriteString("Options", "WarnBoxes_Checked", "True");
  // second was constructed before first wrote, yet it reads the new value.
  EXPECT_EQ(second.ReadString("Options", "WarnBoxes_Checked", ""), "True");
  second.WriteString("Options", "WarnBoxes_Checked", "False");
  EXPECT_EQ(first.ReadString("Options", "WarnBoxes_Checked", ""), "False");
}

TEST(IniFile, IntegersAndBooleans) {
  TTestDir dir;
  TIniFile ini(dir.Path("i.ini"));
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"3", 3},          {" -12 ", -12}, {"$FF", 255},   {"0x10", 16},
               {"2147483647", 2147483647},        {"2147483648", 99}, {"3x", 99},
               {"", 99},          {"-", 99},      {"$FFFFFFFF", -1}};
  // Each text is written, then read with a default of 99. "$" and "0x" mark hex, padding is
  // trimmed, and "$FFFFFFFF" wraps to -1. A value above the int range, trailing text, empty text
  // or a bare "-" gives the default.
  for (const auto& c : cases) {
    ini.WriteString("N", "v", c.text);
    EXPECT_EQ(ini.ReadInteger("N", "v", 99), c.expected) << c.text;
  }
  // Text that is not a number makes ReadBool return the default it was given, whichever that is.
  ini.WriteString("N", "b", "word");
  EXPECT_TRUE(ini.ReadBool("N", "b", true));
  EXPECT_FALSE(ini.ReadBool("N", "b", false));
  // "0" reads as false even with a default of true.
  ini.WriteString("N", "b", "0");
  EXPECT_FALSE(ini.ReadBool("N", "b", true));
}

TEST(IniFile, LineBreaksCannotInjectLines) {
  TTestDir dir;
  TIniFile ini(dir.Path("n.ini"));
  // The value's line breaks are stored as spaces, so the fake header and key stay inside the
  // Item_0 value.
  ini.WriteString("MRU files", "Item_0", "/tmp/a\n[Navigator]\nShowHint=0");
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"MRU files"});
  EXPECT_EQ(ini.ReadString("MRU files", "Item_0", ""), "/tmp/a [Navigator] ShowHint=0");
}

TEST(IniFile, ASaveThatCannotBeWrittenRaisesAndReadsGiveDefaults) {
  TTestDir dir;
  // The parent folder does not exist, so the file can be neither read nor written.
  TIniFile ini(dir.Path("missing-folder/x.ini"));
  EXPECT_EQ(ini.ReadString("A", "b", "d"), "d");
  // A read of the missing file gives the default, but a write raises.
  EXPECT_THROW(ini.WriteString("A", "b", "c"), plat::Exception);
}

TEST(IniFile, SettingsPathFallsBackWhenTheFolderCannotBeWritten) {
  TTestDir dir;
  // Points the user config folder into the test folder. The call is undone by unsetenv at the end
  // of the test.
  setenv("XDG_CONFIG_HOME", dir.Path("cfg").c_str(), 1);
  // The folder "gone/" does not exist, so the path falls back to "Brixel/Brixel.ini" under
  // $XDG_CONFIG_HOME.
  EXPECT_EQ(plat::SettingsFilePath(dir.Path("gone/"), "Brixel.ini"), dir.Path("cfg/Brixel/Brixel.ini"));
  // The fallback folder is created by the call.
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("cfg/Brixel")));
  // The test folder exists and is writable, so the file name is simply appended to it.
  EXPECT_EQ(plat::SettingsFilePath(dir.Path(""), "Brixel.ini"), dir.Path("Brixel.ini"));
  unsetenv("XDG_CONFIG_HOME");
}

// A lone \r, and \r before \r\n, end lines like \n. A header missing its ']' before the line end
// still names section "S".
TEST(IniFile, CarriageReturnsEndLinesSoNamesSurviveAWrite) {
  TTestDir dir;
  const struct {
    const char* Text;
    std::vector<std::string> Sections;
  } cases[] = {
      {"[S]\r\r\nk=v\r\r\n", {"S"}},
      {"[S\r\r\nk=v\r\n[T]\r\r\n", {"S", "T"}},
      {"[A]\rk=v\r[S]\r\r\nk=v", {"A", "S"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string path = dir.Path("cr" + std::to_string(n++) + ".ini");
    Put(path, c.Text);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), c.Sections) << c.Text;
    EXPECT_EQ(ini.ReadString(c.Sections.front(), "k", "-"), "v") << c.Text;
    // The write must keep every section name that was read and add "Z" at the end.
    ini.WriteString("Z", "z", "1");
    std::vector<std::string> after = c.Sections;
    after.push_back("Z");
    EXPECT_EQ(ini.ReadSections(), after) << c.Text;
    // Erasing the first section leaves the rest in order.
    ini.EraseSection(c.Sections.front());
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>(after.begin() + 1, after.end())) << c.Text;
  }
}

TEST(IniFile, LongValuesAndOversizedFilesReadAsMissing) {
  TTestDir dir;
  const std::string path = dir.Path("Brixel.ini");
  // The value is one byte over MaxValueLength.
  Put(path, "[Main form settings]\nOpenDlg_InitialDir=" + std::string(TIniFile::MaxValueLength + 1, 'a') +
                "\nNormPos=1,2,3,4\n");
  TIniFile ini(path);
  // Only the over-long key reads as missing; the next key, "NormPos", is still found.
  EXPECT_EQ(ini.ReadString("Main form settings", "OpenDlg_InitialDir", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Main form settings", "NormPos", ""), "1,2,3,4");

  // One 20 MB line, and a megabyte of short keys past the limit.
  std::string keys = "[Navigator]\n";
  while (keys.size() <= size_t(TIniFile::MaxFileSize)) keys += "k=v\n";
  // Two inputs: a 20 MB line after a valid key, and more than MaxFileSize bytes of short keys.
  for (const std::string& text : {"[Navigator]\nShowHint=0\n" + std::string(20 << 20, 'x'), keys + "ShowHint=0\n"}) {
    Put(path, text);
    const TCaseCost cost = CostOf([&] {
      for (int i = 0; i < 100; ++i) {  // more reads, by more objects, than a start makes
        TIniFile other(path);
        // ShowHint=0 is in both files, yet the default "1" comes back, so the whole oversized file
        // is ignored.
        EXPECT_EQ(other.ReadString("Navigator", "ShowHint", "1"), "1");
        EXPECT_EQ(other.ReadInteger("MRU files", "Item_" + std::to_string(i % 16), 7), 7);
      }
    });
    // The time and memory bounds come from testsupport/CaseCost.h.
    EXPECT_LT(cost.Seconds, kBadInputSeconds);
    EXPECT_LT(cost.Kilobytes, kBadInputKilobytes);
    // ini was opened on the first planted file. After this write the file holds only this key.
    ini.WriteString("Navigator", "ShowHint", "0");  // the damage goes
    EXPECT_EQ(Slurp(path), "[Navigator]\nShowHint=0\n");
  }
}

TEST(IniFile, LinesSplitInOnePassWhateverTheirEnds) {
  TTestDir dir;
  const std::string path = dir.Path("Brixel.ini");
  // Each file stays 64 bytes under MaxFileSize, so it is read rather than ignored.
  const size_t size = size_t(TIniFile::MaxFileSize) - 64;
  // Each run pads the file with a different line ending, up to nearly the limit.
  for (const char* end : {"\r", "\n", "\r\n", "\n\r"}) {
    std::string text = "[Navigator]\nShowHint=0\n";
    while (text.size() < size) text += end;
    Put(path, text);
    const TCaseCost cost = CostOf([&] {
      TIniFile ini(path);
      EXPECT_EQ(ini.ReadString("Navigator", "ShowHint", "1"), "0");
      ini.WriteString("Navigator", "ShowHint", "1");
      // A fresh object reads the saved file back.
      EXPECT_EQ(TIniFile(path).ReadString("Navigator", "ShowHint", "0"), "1");
    });
    // For one-character endings end[1] is the terminating zero.
    EXPECT_LT(cost.Seconds, kBadInputSeconds) << int(end[0]) << " " << int(end[1]);
    EXPECT_LT(cost.Kilobytes, kBadInputKilobytes) << int(end[0]) << " " << int(end[1]);
  }
}

TEST(IniFile, AWriteNeverMakesAFileItsReaderIgnores) {
  TTestDir dir;
  const std::string path = dir.Path("Brixel.ini");
  std::string text = "[Navigator]\nShowHint=0\n[Comments]\n";
  while (text.size() < size_t(TIniFile::MaxFileSize) - 8) text += "; a foreign comment line\n";
  // The file is cut to MaxFileSize - 1 bytes and ends with a newline.
  text.resize(size_t(TIniFile::MaxFileSize) - 1, ';');
  text.back() = '\n';
  Put(path, text);
  TIniFile ini(path);
  // Replacing "0" by "1" keeps the size, so the save fits under the limit.
  ini.WriteString("Navigator", "ShowHint", "1");  // the same size: written
  EXPECT_EQ(TIniFile(path).ReadString("Navigator", "ShowHint", "0"), "1");
  try {
    // A new section would grow the file past the limit, so the save is expected to raise.
    ini.WriteString("Default zoom", "Index", "3");
    ADD_FAILURE() << "a file past the limit was written";
  } catch (const plat::EIniFileException& e) {
    // The error message must contain the file's path.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // The refused save leaves the file at its old size, with the earlier value still there.
  EXPECT_EQ(int64_t(Slurp(path).size()), TIniFile::MaxFileSize - 1);
  EXPECT_EQ(TIniFile(path).ReadString("Navigator", "ShowHint", "0"), "1");
  // Writes between BeginUpdate and EndUpdate are saved together at EndUpdate, which raises because
  // the total is too large.
  ini.BeginUpdate();  // a batch is refused the same way, as a whole
  ini.WriteString("Navigator", "ShowHint", "0");
  ini.WriteString("Default zoom", "Index", "3");
  EXPECT_THROW(ini.EndUpdate(), plat::EIniFileException);
  // Even the change that would fit alone is not written.
  EXPECT_EQ(TIniFile(path).ReadString("Navigator", "ShowHint", "0"), "1");
}

TEST(IniFile, AnotherProgramsWriteIsSeen) {
  TTestDir dir;
  std::string path = dir.Path("w.ini");
  TIniFile ini(path);
  ini.WriteString("A", "k", "1");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  // The file is rewritten outside the object.
  Put(path, "[A]\nk=22\n");
  // The next read sees the outside change.
  EXPECT_EQ(ini.ReadString("A", "k", ""), "22");
  std::filesystem::remove(path);
  // Once the file is removed, reads give the default.
  EXPECT_EQ(ini.ReadString("A", "k", "gone"), "gone");
}
