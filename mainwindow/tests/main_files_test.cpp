#include "MainFixture.h"
#include "platform/system/Files.h"

using FileCommandsTest = MainFixture;

TEST_F(FileCommandsTest, OpenStopsAtTheFirstFileThatFails) {
  TMainForm& f = MakeForm();
  std::vector<std::string> files = {WriteBmp("1.bmp"), WriteBmp("2.bmp"), Dir + "3.png", WriteBmp("4.bmp"),
                                    WriteBmp("5.bmp")};
  OpenThroughDialog(files);
  ASSERT_EQ(Nodes(), 2);
  EXPECT_EQ(Navigator(f)->Node(1)->text(0), "2.bmp");
  EXPECT_EQ(Navigator(f)->Selected(), Navigator(f)->Node(1));
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, "Unknown extension type.");
  EXPECT_EQ(Messages.Calls[0].Caption, "Brixel");
  ASSERT_EQ(f.MRUFiles.Count(), 2);
  EXPECT_EQ(f.MRUFiles.Item(0), files[1]);
  // The open dialog: its filters, the second chosen at first, and it starts
  // in the folder of the last file confirmed.
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Title, "Open image");
  EXPECT_EQ(Dialogs.Shown[0].FilterIndex, 2);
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
  SaveAct(f)->Update();
  EXPECT_FALSE(SaveAct(f)->isEnabled());
  plat::FillRect(*f.CurrentImage->Image, plat::Rect(0, 0, 4, 3), 0x00FF00);
  Trigger(SaveAct(f));
  EXPECT_FALSE(f.CurrentImage->Modified);
  EXPECT_TRUE(Dialogs.Shown.size() == 1u);  // only the open dialog
  plat::TBitmap back;
  back.LoadFromFile(a);
  EXPECT_EQ(back.PixelColor(1, 1), 0x00FF00u);
}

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
  EXPECT_FALSE(EditBuffer->Modified);
  EXPECT_EQ(Navigator(f)->Node(0)->text(0), "out.bmp");
  EXPECT_EQ(f.windowTitle().toStdString(), "Brixel: " + sub + "out.bmp");
  EXPECT_EQ(f.MRUFiles.Item(0), sub + "out.bmp");
  EXPECT_EQ(f.OpenDlg.InitialDir, sub);
  // The file opens again as it was saved.
  OpenThroughDialog({sub + "out.bmp"});
  EXPECT_EQ(Doc(1)->Width, 3);
}

TEST_F(FileCommandsTest, SaveAsOfAJpegKeepsJpeg) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({JpegFile("in.jpg")});
  Dialogs.Answers.push_back({Dir + "out.bmp"});
  Trigger(SaveAsAct(f));
  EXPECT_EQ(Dialogs.Shown.back().FilterIndex, 3);
  EXPECT_FALSE(plat::FileExists(Dir + "out.bmp"));
  ASSERT_TRUE(plat::FileExists(Dir + "out.jpg"));
  EXPECT_EQ(Navigator(f)->Node(0)->text(0), "out.jpg");
  std::ifstream in(Dir + "out.jpg", std::ios::binary);
  EXPECT_EQ(in.get(), 0xFF);
  EXPECT_EQ(in.get(), 0xD8);  // a JPEG stream
}

TEST_F(FileCommandsTest, SaveAsPicksTheLastFilterNamingTheExtension) {
  struct TCase {
    const char* Name;
    int Index;
  } cases[] = {{"a.bmp", 4}, {"a.gif", 2}, {"a.jpg", 3}, {"a.jpeg", 3}, {"a.ico", 5}, {"a.BMP", 7}};
  TMainForm& f = MakeForm();
  for (const TCase& c : cases) {
    auto doc = std::make_unique<TWorkBitmap>();
    doc->SetFileName(Dir + c.Name);
    f.SaveDlg.FilterIndex = 7;  // what the dialog had: an unknown extension leaves it
    f.CurrentImage = doc.get();
    Dialogs.Answers.push_back({});
    f.SaveAsActExecute();
    f.CurrentImage = nullptr;
    EXPECT_EQ(Dialogs.Shown.back().FilterIndex, c.Index) << c.Name;
  }
}

class CloseTest : public MainFixture {
protected:
  // Three open documents, each modified.
  void OpenThree() {
    MakeForm().show();
    OpenThroughDialog({WriteBmp("a.bmp"), WriteBmp("b.bmp"), WriteBmp("c.bmp")});
    for (int i = 0; i < 3; ++i) Doc(i)->Modified = true;
  }
  std::string Question(const std::string& name) const {
    return "Image \"" + Dir + name + "\" is not saved. Do you want to save it before close?";
  }
};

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
  Trigger(CloseAct(f));
  ASSERT_EQ(Nodes(), 2);
  EXPECT_EQ(Navigator(f)->Node(1)->text(0), "c.bmp");
  // The next node became current at once.
  EXPECT_EQ(Navigator(f)->Selected(), Navigator(f)->Node(1));
  EXPECT_EQ(f.CurrentImage, Doc(1));
  EXPECT_EQ(f.windowTitle().toStdString(), "Brixel: " + Dir + "c.bmp");

  // No closes without saving; closing the last document empties the window.
  Messages.Answers = {plat::mrNo, plat::mrNo};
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
  std::filesystem::create_directory(Dir + "a.bmp");  // cannot be written
  Messages.Answers = {plat::mrYes};
  Trigger(CloseAct(f));
  EXPECT_EQ(Nodes(), 3);
  ASSERT_EQ(Messages.Calls.size(), 2u);
  EXPECT_EQ(Messages.Calls[1].Kind, plat::mkError);
  EXPECT_TRUE(Doc(0)->Modified);
}
