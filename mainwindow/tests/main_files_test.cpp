/*
 * Tests the main window's file commands against the fixture's scripted dialogs and message boxes.
 * Each test queues its answers in Dialogs.Answers or Messages.Answers before it triggers an
 * action. It then checks what was recorded in Dialogs.Shown and Messages.Calls, the navigator's
 * nodes, the recent-files list and the files on disk. Open, reopen, Save, Save As with its format
 * and replace rules, error boxes, and the Close and Close All questions are covered.
 */
#include "MainFixture.h"
#include "platform/system/Files.h"

using FileCommandsTest = MainFixture;

TEST_F(FileCommandsTest, OpenStopsAtTheFirstFileThatFails) {
  TMainForm& f = MakeForm();
  // The third name is never written and has an extension that cannot be read, so files 1 and 2
  // open, the box names file 3, and files 4 and 5 are never tried.
  std::vector<std::string> files = {WriteBmp("1.bmp"), WriteBmp("2.bmp"), Dir + "3.png", WriteBmp("4.bmp"),
                                    WriteBmp("5.bmp")};
  OpenThroughDialog(files);
  ASSERT_EQ(Nodes(), 2);
  EXPECT_EQ(Navigator(f)->Node(1)->text(0), "2.bmp");
  EXPECT_EQ(Navigator(f)->Selected(), Navigator(f)->Node(1));
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, "Cannot open \"" + files[2] + "\".\nUnknown extension type.");
  EXPECT_EQ(Messages.Calls[0].Caption, "Brixel");
  ASSERT_EQ(f.MRUFiles.Count(), 2);
  EXPECT_EQ(f.MRUFiles.Item(0), files[1]);
  // The open dialog: its filters, the second chosen at first, and it starts
  // in the folder of the last file confirmed.
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Title, "Open image");
  EXPECT_EQ(Dialogs.Shown[0].FilterIndex, 2);
  // Six filter pairs here, against the five that Save As offers further down.
  EXPECT_EQ(plat::TOpenDialog::FilterPairs(f.OpenDlg.Filter).size(), 6u);
  EXPECT_EQ(f.OpenDlg.InitialDir, Dir);
}

TEST_F(FileCommandsTest, ReopenMovesTheEntryUpAndKeepsAVanishedOne) {
  TMainForm& f = MakeForm();
  const std::string a = WriteBmp("a.bmp"), b = WriteBmp("b.bmp");
  f.MRUFiles.Add(a);
  f.MRUFiles.Add(b);
  MRUMenu(f)->actions()[3]->trigger();  // "&1 a.bmp"
  ASSERT_EQ(Nodes(), 1);
  EXPECT_EQ(f.MRUFiles.Item(0), a);
  EXPECT_EQ(f.OpenDlg.InitialDir, Dir);

  // A recent entry whose file has gone shows an error but stays in the list; only Cleanup drops
  // it, and it also leaves the settings text.
  std::filesystem::remove(b);
  MRUMenu(f)->actions()[3]->trigger();  // "&1 b.bmp", gone
  EXPECT_EQ(Nodes(), 1);
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Kind, plat::mkError);
  EXPECT_EQ(f.MRUFiles.Count(), 2);
  Trigger(CleanupMRUAct(f));
  ASSERT_EQ(f.MRUFiles.Count(), 1);
  EXPECT_EQ(f.MRUFiles.Item(0), a);
  EXPECT_EQ(Ini().find("b.bmp"), std::string::npos);
}

TEST_F(FileCommandsTest, SaveWritesUnderTheDocumentsName) {
  TMainForm& f = MakeForm();
  const std::string a = WriteBmp("a.bmp", 4, 3, 0x0000FF);
  OpenThroughDialog({a});
  // Right after opening, the document is unmodified, so Save is off.
  SaveAct(f)->Update();
  EXPECT_FALSE(SaveAct(f)->isEnabled());
  // The pixels are painted directly and Save is triggered anyway; reading the file back shows the
  // new colour was written to the same path without a dialog.
  plat::FillRect(*f.CurrentImage->Image, plat::Rect(0, 0, 4, 3), 0x00FF00);
  Trigger(SaveAct(f));
  EXPECT_FALSE(f.CurrentImage->Modified);
  EXPECT_TRUE(Dialogs.Shown.size() == 1u);  // only the open dialog
  plat::TBitmap back;
  back.LoadFromFile(a);
  EXPECT_EQ(back.PixelColor(1, 1), 0x00FF00u);
}

// "NoName" anywhere in the name, whatever its case, sends Save to Save As; the empty answer
// cancels it, and the document stays modified.
TEST_F(FileCommandsTest, NonameNamesGoToSaveAs) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("my_NoName.bmp")});
  f.CurrentImage->Modified = true;
  Dialogs.Answers.push_back({});  // cancelled
  Trigger(SaveAct(f));
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_TRUE(Dialogs.Shown[1].Save);
  EXPECT_EQ(Dialogs.Shown[1].Title, "Save As");
  EXPECT_TRUE(f.CurrentImage->Modified);
}

TEST_F(FileCommandsTest, SaveAsKeepsTheFormatAndRenamesTheNode) {
  TMainForm& f = MakeForm();
  f.show();
  const std::string sub = Dir + "sub/";
  std::filesystem::create_directory(sub);
  // A new document has no folder: the dialog starts where Open would.
  Navigator(f)->NewImage("Noname1.bmp", 3, 2, 24, false, nullptr);
  f.OpenDlg.InitialDir = sub;
  ASSERT_TRUE(f.CurrentImage && f.CurrentImage->Modified);
  // The dialog's answer has a .jpg extension, but the document keeps its bitmap format: the
  // extension becomes .bmp and no .jpg is written.
  Dialogs.Answers.push_back({sub + "out.jpg"});
  Trigger(SaveAct(f));  // "noname": Save As
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].InitialDir, sub);
  EXPECT_EQ(Dialogs.Shown[0].FileName, "Noname1.bmp");
  EXPECT_EQ(Dialogs.Shown[0].DefaultExt, ".bmp");
  EXPECT_EQ(Dialogs.Shown[0].FilterIndex, 4);  // "Bitmaps (*.bmp)"
  EXPECT_TRUE(plat::FileExists(sub + "out.bmp"));
  EXPECT_FALSE(plat::FileExists(sub + "out.jpg"));
  EXPECT_EQ(f.SaveDlg.FileName, sub + "out.bmp");
  EXPECT_EQ(f.CurrentImage->GetFileName(), sub + "out.bmp");
  EXPECT_FALSE(f.CurrentImage->Modified);
  // The edit buffer's flag is cleared along with the document's.
  EXPECT_FALSE(EditBuffer->Modified);
  EXPECT_EQ(Navigator(f)->Node(0)->text(0), "out.bmp");
  EXPECT_EQ(f.windowTitle().toStdString(), "Brixel: " + sub + "out.bmp");
  EXPECT_EQ(f.MRUFiles.Item(0), sub + "out.bmp");
  // Open's starting folder follows the folder just saved to.
  EXPECT_EQ(f.OpenDlg.InitialDir, sub);
  // The file opens again as it was saved.
  OpenThroughDialog({sub + "out.bmp"});
  EXPECT_EQ(Doc(1)->Width, 3);
}

// Whatever failed, the box says which file: the reader's and the writer's
// own messages name no file, the stream's already do (and once is enough).
TEST_F(FileCommandsTest, ErrorBoxesNameTheFileThatCannotBeOpenedOrSaved) {
  TMainForm& f = MakeForm();
  // Text bytes under a .bmp name, so the extension is known but no reader accepts the content.
  std::ofstream(Dir + "bad.bmp") << "not a bitmap";
  const struct {
    const char* Name;
    std::string Path;
    bool Save;
  } cases[] = {
      {"bytes no reader takes", Dir + "bad.bmp", false},
      {"a file that is not there", Dir + "gone.gif", false},
      {"a folder that is not there", Dir + "none/out.bmp", true},
  };
  // A document must exist for Save As to have something to save.
  Navigator(f)->NewImage("Noname1.bmp", 3, 2, 24, false, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Calls.clear();
    if (c.Save) {
      Dialogs.Answers.push_back({c.Path});
      Trigger(SaveAsAct(f));
    } else {
      OpenThroughDialog({c.Path});
    }
    ASSERT_EQ(Messages.Calls.size(), 1u);
    const std::string& text = Messages.Calls[0].Text;
    EXPECT_EQ(Messages.Calls[0].Kind, plat::mkError);
    const size_t at = text.find(c.Path);
    ASSERT_NE(at, std::string::npos) << text;
    // A second search starting one past the first match checks that the path appears exactly once.
    EXPECT_EQ(text.find(c.Path, at + 1), std::string::npos) << text;
  }
  // No failed open added a node; only the new image remains.
  EXPECT_EQ(Nodes(), 1);
}

TEST_F(FileCommandsTest, SaveAsOfAJpegKeepsJpeg) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({JpegFile("in.jpg")});
  Dialogs.Answers.push_back({Dir + "out.bmp"});
  Trigger(SaveAsAct(f));
  // The other way round from bitmaps: a JPEG document answered as out.bmp is saved as out.jpg.
  EXPECT_EQ(Dialogs.Shown.back().FilterIndex, 3);  // "JPEG Image File (*.jpg; *.jpeg)"
  EXPECT_FALSE(plat::FileExists(Dir + "out.bmp"));
  ASSERT_TRUE(plat::FileExists(Dir + "out.jpg"));
  EXPECT_TRUE(Messages.Calls.empty());  // nothing there to replace
  EXPECT_EQ(Navigator(f)->Node(0)->text(0), "out.jpg");
  std::ifstream in(Dir + "out.jpg", std::ios::binary);
  EXPECT_EQ(in.get(), 0xFF);
  EXPECT_EQ(in.get(), 0xD8);  // a JPEG stream
}

TEST_F(FileCommandsTest, SaveAsAsksAboutTheFileItWillReplace) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({JpegFile("in.jpg")});
  const std::string victim = Dir + "victim.jpg";
  { std::ofstream(victim) << "keep me"; }
  auto contents = [&] {
    std::ifstream in(victim, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Typed as "victim.bmp", which does not exist: the question names victim.jpg.
  for (plat::TMsgResult answer : {plat::mrNo, plat::mrYes}) {
    SCOPED_TRACE(answer);
    Messages.Calls.clear();
    Messages.Answers.push_back(answer);
    Dialogs.Answers.push_back({Dir + "victim.bmp"});
    Trigger(SaveAsAct(f));
    ASSERT_EQ(Messages.Calls.size(), 1u);
    EXPECT_EQ(Messages.Calls[0].Text, victim + " already exists.\nDo you want to replace it?");
    EXPECT_FALSE(plat::FileExists(Dir + "victim.bmp"));
  }
  EXPECT_EQ(contents().substr(0, 2), "\xFF\xD8");  // replaced only after Yes
  EXPECT_EQ(Navigator(f)->Node(0)->text(0), "victim.jpg");
}

// The Save As filter list is always the same five entries. Only the chosen index depends on the
// extension: .jpg and .jpeg both give 3, and the match ignores case, so a.BMP gives 4.
TEST_F(FileCommandsTest, SaveAsOffersEveryKindWithTheDocumentsChosen) {
  struct TCase {
    const char* Name;
    int Index;  // the document's kind in the list
  } cases[] = {{"a.bmp", 4}, {"a.gif", 2}, {"a.jpg", 3}, {"a.jpeg", 3}, {"a.ico", 5}, {"a.BMP", 4}};
  const std::vector<std::pair<std::string, std::string>> five = {
      {"All graphics files (*.gif;*.jpg;*.jpeg;*.bmp;*.ico)", "*.gif;*.jpg;*.jpeg;*.bmp;*.ico"},
      {"CompuServe GIF Image (*.gif)", "*.gif"},
      {"JPEG Image File (*.jpg; *.jpeg)", "*.jpg;*.jpeg"},
      {"Bitmaps (*.bmp)", "*.bmp"},
      {"Icons (*.ico)", "*.ico"}};
  TMainForm& f = MakeForm();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The document belongs to this loop pass, so CurrentImage is reset to nullptr below before the
    // document is destroyed.
    auto doc = std::make_unique<TWorkBitmap>();
    doc->SetFileName(Dir + c.Name);
    f.CurrentImage = doc.get();
    Dialogs.Answers.push_back({});
    f.SaveAsActExecute();
    f.CurrentImage = nullptr;
    EXPECT_EQ(plat::TOpenDialog::FilterPairs(Dialogs.Shown.back().Filter), five);
    EXPECT_EQ(Dialogs.Shown.back().FilterIndex, c.Index);
  }
}

class CloseTest : public MainFixture {
protected:
  // Three open documents, each modified.
  void OpenThree() {
    MakeForm().show();
    OpenThroughDialog({WriteBmp("a.bmp"), WriteBmp("b.bmp"), WriteBmp("c.bmp")});
    // Marked modified so that every close asks the save question.
    for (int i = 0; i < 3; ++i) Doc(i)->Modified = true;
  }
  std::string Question(const std::string& name) const {
    return "Image \"" + Dir + name + "\" is not saved. Do you want to save it before close?";
  }
};

// Cancel on b.bmp leaves all three documents open.
TEST_F(CloseTest, QuestionAnswers) {
  OpenThree();
  TMainForm& f = *Form;
  Navigator(f)->Select(Navigator(f)->Node(1));
  Messages.Answers = {plat::mrCancel};
  Trigger(CloseAct(f));
  EXPECT_EQ(Nodes(), 3);
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, Question("b.bmp"));
  EXPECT_EQ(Messages.Calls[0].Kind, plat::mkConfirmation);
  EXPECT_EQ(Messages.Calls[0].Buttons, plat::mbYesNoCancel);

  // Yes saves under the document's name, then closes.
  Messages.Answers = {plat::mrYes};
  // Yes saves b.bmp and closes it, so c.bmp moves to index 1.
  Trigger(CloseAct(f));
  ASSERT_EQ(Nodes(), 2);
  EXPECT_EQ(Navigator(f)->Node(1)->text(0), "c.bmp");
  // The next node became current at once.
  EXPECT_EQ(Navigator(f)->Selected(), Navigator(f)->Node(1));
  EXPECT_EQ(f.CurrentImage, Doc(1));
  EXPECT_EQ(f.windowTitle().toStdString(), "Brixel: " + Dir + "c.bmp");

  // No closes without saving; closing the last document empties the window.
  Messages.Answers = {plat::mrNo, plat::mrNo};
  // Each No closes without saving, first c.bmp, then a.bmp.
  Trigger(CloseAct(f));
  Trigger(CloseAct(f));
  EXPECT_EQ(Nodes(), 0);
  EXPECT_EQ(f.CurrentImage, nullptr);
  EXPECT_EQ(EditBuffer, nullptr);
  EXPECT_FALSE(Panel1(f)->isVisible());
  EXPECT_EQ(f.windowTitle(), "Brixel: ");
  CloseAct(f)->Update();
  EXPECT_FALSE(CloseAct(f)->isEnabled());
}

// Close All asks about each document in turn. Yes on Noname1 runs a Save As that is cancelled, so
// that document stays and the loop goes on. No closes b.bmp, and Cancel keeps c.bmp, which leaves
// two nodes after three questions.
TEST_F(CloseTest, CloseAllAnsweredYesWithoutSavingNoAndCancel) {
  OpenThree();
  TMainForm& f = *Form;
  Doc(0)->SetFileName(Dir + "Noname1.bmp");  // Yes runs Save As, which is cancelled
  Dialogs.Answers.push_back({});
  Messages.Answers = {plat::mrYes, plat::mrNo, plat::mrCancel};
  Trigger(CloseAllAct(f));
  ASSERT_EQ(Messages.Calls.size(), 3u);
  ASSERT_EQ(Nodes(), 2);
  EXPECT_EQ(Doc(0)->GetFileName(), Dir + "Noname1.bmp");
  EXPECT_EQ(Doc(1)->GetFileName(), Dir + "c.bmp");
}

TEST_F(CloseTest, FailedSaveKeepsTheDocument) {
  OpenThree();
  TMainForm& f = *Form;
  Navigator(f)->Select(Navigator(f)->Node(0));
  std::filesystem::remove_all(Dir + "a.bmp");
  // A folder under the document's name makes the write fail. The error becomes the second message,
  // the document stays modified, and nothing is closed.
  std::filesystem::create_directory(Dir + "a.bmp");  // cannot be written
  Messages.Answers = {plat::mrYes};
  Trigger(CloseAct(f));
  EXPECT_EQ(Nodes(), 3);
  ASSERT_EQ(Messages.Calls.size(), 2u);
  EXPECT_EQ(Messages.Calls[1].Kind, plat::mkError);
  EXPECT_TRUE(Doc(0)->Modified);
}
