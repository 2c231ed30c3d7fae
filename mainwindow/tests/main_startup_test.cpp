/*
 * Checks what the main window does between start and close. It covers the state the window comes
 * up in without settings, what a close writes to the settings file and what the next start reads
 * back, stored values and recent-file entries the program did not write itself, and files named on
 * the command line, which open only once the window is shown. Each test builds the window with
 * MakeForm and simulates a restart with Form.reset(). Message boxes are recorded in Messages.Calls
 * and answered from Messages.Answers. Ini and WriteIni read and seed the settings file. Later
 * tests cover refused shutdowns, paths that are pipes, directories or devices, and files a killed
 * save may have left mixed.
 */
#include <sys/stat.h>

#include <QTest>

#include <filesystem>

#include "MainFixture.h"
#include "testsupport/KilledSave.h"

using StartupTest = MainFixture;

// With no settings file every control comes up at its default, and no message box is raised.
TEST_F(StartupTest, FirstStartWithoutSettingsFile) {
  TMainForm& f = MakeForm();
  EXPECT_EQ(ZoomCombo(f)->currentText(), "800%");
  EXPECT_TRUE(Navigator(f)->cbHints->isChecked());
  // Reopen is the File menu's third item and holds only its fixed part.
  QAction* reopen = FileMenu(f)->actions().at(2);
  EXPECT_EQ(reopen->menu(), MRUMenu(f));
  EXPECT_EQ(reopen->text(), "&Reopen");
  // While the list is empty, the recent-files menu holds only the cleanup item and a separator;
  // recent files are appended after these two, as a later test counts 2 + 15 actions.
  ASSERT_EQ(MRUMenu(f)->actions().size(), 2);
  EXPECT_EQ(MRUMenu(f)->actions()[0]->text(), "Cleanup &MRU list");
  EXPECT_TRUE(MRUMenu(f)->actions()[1]->isSeparator());
  EXPECT_TRUE(ctOutFillBtn(f)->isChecked());
  EXPECT_FALSE(ctFillOnlyBtn(f)->isChecked() || ctOutlineBtn(f)->isChecked());
  EXPECT_TRUE(PoorSelBtn(f)->isChecked());
  EXPECT_TRUE(SelectBtn(f)->Down());
  EXPECT_TRUE(ToggleGridAct(f)->isChecked() && ToggleSelectAct(f)->isChecked());
  EXPECT_TRUE(ShowGrid && ShowSelection && RepaintOnScroll);
  EXPECT_EQ(AdvPanel3(f)->maximumHeight(), 8);
  EXPECT_EQ(f.CurrentImage, nullptr);
  EXPECT_EQ(EditBuffer, nullptr);
  // ViewBitmap exists even with no image open, as an empty 32-bit bitmap.
  ASSERT_NE(ViewBitmap, nullptr);
  EXPECT_EQ(ViewBitmap->PixelFormat(), plat::pf32bit);
  EXPECT_TRUE(ViewBitmap->Empty());
  EXPECT_EQ(MainTestApp().HelpFile(), Dir + "BrixelHelp.html");
  EXPECT_TRUE(Messages.Calls.empty());
}

TEST_F(StartupTest, SettingsFileAfterStartAndStop) {
  const std::string bmp = WriteBmp("a.bmp");
  TMainForm& f = MakeForm();
  f.show();
  f.MRUFiles.Add(bmp);
  OpenThroughDialog({bmp});
  SetGroupedDown(XorSelBtn(f), true);
  ZoomCombo(f)->setCurrentIndex(1);
  Navigator(f)->cbHints->setChecked(false);
  // The close succeeds without a question because nothing is modified, and that successful close
  // is what writes the settings file checked below.
  ASSERT_TRUE(f.close());  // nothing modified: no question
  EXPECT_TRUE(Messages.Calls.empty());

  const std::string ini = Ini();
  // Position keys are written twice, once plain and once suffixed with the screen size, e.g.
  // "MinMaxPos(1920x1080)"; the suffix is rebuilt from the form's own screen so the check matches
  // on any display.
  const std::string screen = "(" + std::to_string(f.screen()->size().width()) + "x" +
                             std::to_string(f.screen()->size().height()) + ")";
  for (const std::string& line : std::vector<std::string>{
           "[MRU files]\nItem_0=" + bmp + "\n",
           "[Main form settings]\n",
           "FormVersion=0\n",
           "Flags=0\n",
           "ShowCmd=1\n",
           "PixelsPerInch=96\n",
           "MinMaxPos=-1,-1,-1,-1\n",
           "MinMaxPos" + screen + "=-1,-1,-1,-1\n",
           "OpenDlg_InitialDir=" + Dir + "\n",
           "ctFillOnlyBtn_Down=False\n",
           "ctOutFillBtn_Down=True\n",
           "ctOutlineBtn_Down=False\n",
           "PoorSelBtn_Down=False\n",
           "AddSelBtn_Down=False\n",
           "SubSelBtn_Down=False\n",
           "XorSelBtn_Down=True\n",
           "[Navigator]\nShowHint=0\n",
           "[Default zoom]\nIndex=1\n",
       })
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\nin\n" << ini;
  // NormPos values depend on window geometry, so only the keys are looked for, each anchored to a
  // line start by the leading newline.
  for (const std::string& key : {std::string("\nNormPos="), "\nNormPos" + screen + "="})
    EXPECT_NE(ini.find(key), std::string::npos) << key;
  // No key beginning with User_ may appear in the file.
  EXPECT_EQ(ini.find("User_"), std::string::npos);

  // The next start takes all of it back.
  Form.reset();
  // A fresh form reads the same file: zoom index 1 shows 200%, and the hint setting, XOR selection
  // mode, dialog folder and the single recent file all return.
  TMainForm& g = MakeForm();
  EXPECT_EQ(ZoomCombo(g)->currentText(), "200%");
  EXPECT_FALSE(Navigator(g)->cbHints->isChecked());
  EXPECT_TRUE(XorSelBtn(g)->isChecked());
  EXPECT_FALSE(PoorSelBtn(g)->isChecked());
  EXPECT_EQ(g.OpenDlg.InitialDir, Dir);
  ASSERT_EQ(g.MRUFiles.Count(), 1);
  EXPECT_EQ(g.MRUFiles.Item(0), bmp);
}

// In these cases only ShowHint=1 checks the hints box, so yes and True leave it unchecked rather
// than at its default of checked; Index 0 and 4 give 100% and 1600%, while 9 (out of range) and x
// (not a number) fall back to 800%.
TEST_F(StartupTest, StoredValuesOutsideWhatTheProgramWrites) {
  struct TCase {
    const char* ShowHint;
    const char* Index;
    bool Hints;
    const char* Zoom;
  } cases[] = {{"1", "0", true, "100%"}, {"0", "4", false, "1600%"}, {"yes", "9", false, "800%"},
               {"True", "x", false, "800%"}};
  for (const TCase& c : cases) {
    WriteIni(std::string("[Navigator]\nShowHint=") + c.ShowHint + "\n[Default zoom]\nIndex=" + c.Index + "\n");
    TMainForm& f = MakeForm();
    EXPECT_EQ(Navigator(f)->cbHints->isChecked(), c.Hints) << c.ShowHint;
    EXPECT_EQ(ZoomCombo(f)->currentText().toStdString(), c.Zoom) << c.Index;
    // Destroying the form lets the next MakeForm read the newly written file.
    Form.reset();
  }
}

// Sixteen entries, of which Item_2 names a file never written: at start it is dropped, the other
// 15 keep their order and are renumbered from Item_0.
TEST_F(StartupTest, VanishedRecentFilesAreDroppedAtStart) {
  std::string ini = "[MRU files]\n";
  std::vector<std::string> kept;
  for (int i = 0; i < 16; ++i) {
    std::string path = i == 2 ? Dir + "gone.bmp" : WriteBmp("f" + std::to_string(i) + ".bmp");
    if (i != 2) kept.push_back(path);
    ini += "Item_" + std::to_string(i) + "=" + path + "\n";
  }
  WriteIni(ini);
  TMainForm& f = MakeForm();
  ASSERT_EQ(f.MRUFiles.Count(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(f.MRUFiles.Item(i), kept[size_t(i)]);
  // Written back at once.
  const std::string text = Ini();
  // The pruned list is written back when the form is made, not only at close, so kept[14] is now
  // under Item_14 and no Item_15 is left.
  EXPECT_NE(text.find("Item_14=" + kept[14] + "\n"), std::string::npos);
  EXPECT_EQ(text.find("Item_15="), std::string::npos);
  EXPECT_EQ(text.find("gone.bmp"), std::string::npos);
  EXPECT_EQ(MRUMenu(f)->actions().size(), 2 + 15);
  // Recent-file actions follow the two fixed ones and are captioned with an accelerator digit from
  // &0, then the path.
  EXPECT_EQ(MRUMenu(f)->actions()[2]->text().toStdString(), "&0 " + kept[0]);
}

// Only the first argument is opened, and only when the window is shown: Nodes() is still 0 after
// construction.
TEST_F(StartupTest, CommandLineFileOpensWhenShown) {
  const std::string bmp = WriteBmp("cmd.bmp", 5, 2);
  TMainForm::Arguments() = {bmp, "ignored.bmp"};
  TMainForm& f = MakeForm();
  EXPECT_EQ(Nodes(), 0);
  f.show();
  ASSERT_EQ(Nodes(), 1);
  EXPECT_EQ(f.CurrentImage, Doc(0));
  EXPECT_EQ(f.windowTitle().toStdString(), "Brixel: " + bmp);
  ASSERT_EQ(f.MRUFiles.Count(), 1);
  EXPECT_EQ(f.MRUFiles.Item(0), bmp);
}

// A command-line file that fails to read still lets the window come up, with no image, no recent
// entry and one error box captioned Brixel.
TEST_F(StartupTest, CommandLineFileThatFailsShowsItsErrorAndOpensEmpty) {
  std::ofstream(Dir + "bad.bmp") << "not a bitmap";
  TMainForm::Arguments() = {Dir + "bad.bmp"};
  TMainForm& f = MakeForm();
  f.show();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(Nodes(), 0);
  EXPECT_EQ(f.MRUFiles.Count(), 0);
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Kind, plat::mkError);
  EXPECT_EQ(Messages.Calls[0].Caption, "Brixel");
}

// Two modified images answered No, then Cancel: one.bmp closes without saving, the cancelled
// question keeps two.bmp, and a third box, information with only OK, reports the refusal.
TEST_F(StartupTest, RefusedShutdownKeepsWindowAndWarnsOnce) {
  TMainForm& f = MakeForm();
  ASSERT_TRUE(MakeOptions().WarnBoxes->isChecked());
  f.show();
  OpenThroughDialog({WriteBmp("one.bmp"), WriteBmp("two.bmp")});
  ASSERT_EQ(Nodes(), 2);
  Doc(0)->Modified = true;
  Doc(1)->Modified = true;
  Messages.Answers = {plat::mrNo, plat::mrCancel};
  Trigger(ExitAct(f));
  EXPECT_TRUE(f.isVisible());
  ASSERT_EQ(Nodes(), 1);
  EXPECT_EQ(Doc(0)->GetFileName(), Dir + "two.bmp");
  ASSERT_EQ(Messages.Calls.size(), 3u);
  EXPECT_EQ(Messages.Calls[2].Kind, plat::mkInformation);
  EXPECT_EQ(Messages.Calls[2].Text, "Can't close Brixel with open images.");
  EXPECT_EQ(Messages.Calls[2].Buttons, plat::mbOK);
  // Nothing was written for a refused close.
  EXPECT_EQ(Ini().find("[Navigator]"), std::string::npos);

  // Without warnings the refusal is silent.
  OptionsForm->WarnBoxes->setChecked(false);
  // With WarnBoxes off, only the question for the remaining modified image is shown; the refusal
  // box is not.
  Messages.Calls.clear();
  Messages.Answers = {plat::mrCancel};
  EXPECT_FALSE(f.close());
  EXPECT_EQ(Messages.Calls.size(), 1u);
}

// A pipe would block the read for ever, a folder or device never ends: each
// is refused at once, naming it, and the window comes up.
TEST_F(StartupTest, CommandLinePathThatIsNoFileIsRefusedNamingIt) {
  // Each path carries an image extension, so only the kind of entry can cause the refusal; the
  // device is a symlink to /dev/zero, so the check goes by what the link points to.
  const std::string pipe = Dir + "p.gif", folder = Dir + "folder.bmp", device = Dir + "zero.ico";
  // mkfifo comes from <sys/stat.h>; 0600 gives the owner read and write.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  std::filesystem::create_symlink("/dev/zero", device);
  const struct {
    std::string Path, Why;
  } cases[] = {{pipe, "Is a pipe, not a file."}, {folder, "Is a directory."}, {device, "Is a device, not a file."}};
  for (const auto& c : cases) {
    // Each case starts with no window and an empty call list, so it counts only its own box.
    Form.reset();
    Messages.Calls.clear();
    TMainForm::Arguments() = {c.Path};
    TMainForm& f = MakeForm();
    f.show();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Nodes(), 0);
    EXPECT_EQ(f.MRUFiles.Count(), 0);
    ASSERT_EQ(Messages.Calls.size(), 1u) << c.Path;
    EXPECT_EQ(Messages.Calls[0].Text, "Cannot open file \"" + c.Path + "\". " + c.Why);
  }
}

// A pipe is refused the same way when it comes from the open dialog or from the recent-files menu:
// one message for each attempt, and no image opens.
TEST_F(StartupTest, APipeFromTheOpenDialogOrTheRecentFilesIsRefusedAtOnce) {
  const std::string pipe = Dir + "p.gif";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  TMainForm& f = MakeForm();
  f.show();
  OpenThroughDialog({pipe});
  f.MRUFiles.Add(pipe);
  // The failed dialog open adds nothing, so the pipe is the only recent file and the menu's last
  // action is its entry.
  MRUMenu(f)->actions().back()->trigger();
  EXPECT_EQ(Nodes(), 0);
  ASSERT_EQ(Messages.Calls.size(), 2u);
  for (const auto& call : Messages.Calls)
    EXPECT_EQ(call.Text, "Cannot open file \"" + pipe + "\". Is a pipe, not a file.");
}

// A file that a save killed part way may have left mixed is told of at start
// when it is a recent file, and as it opens otherwise; yes puts the original
// back before it is read.
TEST_F(StartupTest, AFileAKilledSaveMayHaveMixedIsToldOfAtStartOrAsItOpens) {
  // Reads a whole file as raw bytes, for exact comparisons.
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The first pass names the file as a recent entry read at start; the second opens it through the
  // dialog after start.
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "a recent file at start" : "opened");
    // Over 1 MB, so that the kill comes part way through the copy over it.
    const std::string path = WriteBmp("a.bmp", 600, 600, 0x0000FF), second = Dir + "b.bmp";
    // c.bmp exists only to supply the bytes of a second 600x600 bitmap, which the killed save
    // writes over a.bmp.
    const std::string old = bytes(path), fresh = bytes(WriteBmp("c.bmp", 600, 600, 0x00FF00));
    // b.bmp shares a.bmp's data through a hard link, so b.bmp matching old at the end shows the
    // original was put back into that same file.
    std::filesystem::create_hard_link(path, second);
    killedsave::KilledSave(path, fresh, plat::TSafeFileWriter::stInPlaceBlock, plat::TFileStream::BlockSize);
    ASSERT_NE(bytes(path), old);
    // As a recent entry the file is checked during start-up; otherwise the settings file is empty
    // and start-up raises nothing.
    WriteIni(atStart ? "[MRU files]\nItem_0=" + path + "\n" : "");
    Messages.Calls.clear();
    // The single question is answered Yes.
    Messages.Answers = {plat::mrYes};
    MakeForm().show();
    if (!atStart) {
      EXPECT_TRUE(Messages.Calls.empty());
      OpenThroughDialog({path});
      ASSERT_EQ(Nodes(), 1);
      EXPECT_EQ(Doc(0)->Image->PixelColor(0, 599), plat::TColor(0x0000FF));  // the first row the kill changed
    }
    ASSERT_EQ(Messages.Calls.size(), 1u);
    // The message must begin with the quoted path followed by "was being saved".
    EXPECT_EQ(Messages.Calls[0].Text.find("\"" + path + "\" was being saved"), 0u) << Messages.Calls[0].Text;
    EXPECT_TRUE(bytes(second) == old);
    Form.reset();
    // The files are removed so the next pass can write and link them afresh; create_hard_link
    // throws if b.bmp already exists.
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) std::filesystem::remove(Dir + name);
  }
}
