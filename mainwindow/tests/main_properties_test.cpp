// The property panel, headless: filling from each kind, Reset, Apply with
// its clamps, one undo step, the colour-depth change and its Cancel, and the
// files that come out, as ImageMagick reads them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <set>

#include "documents/FrameGroups.h"
#include "controls/IntegerEdit.h"
#include "dialogs/PixelFormatUnit.h"
#include "MainFixture.h"
#include "testsupport/PeerTools.h"

namespace {

// Tests of the property panel on a shown main form. Each test opens a file through the dialog
// fixture with OpenWithPanel, which also shows the panel; it then types into fields found by
// object name and triggers ApplyAct through Apply. Results are read back from the document, its
// undo stack, the Messages record of shown messages and the ini text. After a save they are also
// read from the file itself with ImageMagick's identify. A colour-depth change opens a modal
// dialog, so AnswerReduction must be queued before the Apply that opens it.
TIntegerEdit* Edit(QObject& f, const char* name) { return Child<TIntegerEdit>(f, name); }
QComboBox* Combo(QObject& f, const char* name) { return Child<QComboBox>(f, name); }
QString Page(QObject& f) { return Child<QStackedWidget>(f, "TypePages")->currentWidget()->objectName(); }

// Runs the command and returns what it printed, for reading identify's answers.
std::string Shell(const std::string& command) { return fixtures::StdoutOf(command); }


// Picks the entry whose text is ColorModeName(bits); findText gives -1 when none matches, which
// leaves the box with no current entry.
void SelectMode(QObject& f, uint8_t bits) {
  QComboBox* c = Combo(f, "cbColorMode");
  c->setCurrentIndex(c->findText(QString::fromStdString(ColorModeName(bits))));
}

// Drives the colour-reduction dialog once it is up; false: cancel.
void AnswerReduction(bool ok, int method, int dither) {
  // A zero-delay single shot runs only once the event loop turns, which happens inside the modal
  // dialog's own loop; that is why it must be queued before Apply. A failing ASSERT here returns
  // from this lambda only, so the dialog is then left open.
  QTimer::singleShot(0, [=] {
    auto* d = dynamic_cast<TfrmPixelFormat*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->rgColorReduction->SetItemIndex(method);
    d->rgDitherMode->SetItemIndex(dither);
    if (ok)
      d->accept();
    else
      d->reject();
  });
}

}  // namespace

class PropertyPanelTest : public MainFixture {
protected:
  // Opens a file and shows the panel.
  TMainForm& OpenWithPanel(const std::string& path) {
    TMainForm& f = MakeForm();
    // Shown before anything is checked, since the children of a hidden window never report
    // themselves visible.
    f.show();
    OpenThroughDialog({path});
    Trigger(Act(f, "PropEditAct"));
    return f;
  }
  // Acts on *Form, the form that MakeForm last made.
  void Apply() { Trigger(Act(*Form, "ApplyAct")); }
};

// Only a leading number counts: text with none, or with any other character in front of the
// digits, gives -1, and "24 bits" still gives 24.
TEST(ParseColorModeBits, TheNumberBeforeBit) {
  struct Case {
    const char* text;
    int bits;
  } cases[] = {{"8 bit (256colors)", 8}, {"32 bit (True color)", 32}, {"1 bit (2colors)", 1},
               {"bit", -1},              {"x bit", -1},                {"", -1},
               {"$10 bit", -1},          {"24 bits", 24}};
  for (const Case& c : cases) EXPECT_EQ(ParseColorModeBits(c.text), c.bits) << c.text;
}

TEST_F(PropertyPanelTest, ShowsTheBitmapAndResetUndoesEdits) {
  TMainForm& f = OpenWithPanel(WriteBmp("a.bmp", 6, 5));
  EXPECT_TRUE(Child<QWidget>(f, "pnlProperties")->isVisible());
  EXPECT_EQ(Page(f), "TWorkBitmap");
  EXPECT_EQ(Edit(f, "eXSize")->Value(), 6);
  EXPECT_EQ(Edit(f, "eYSize")->Value(), 5);
  EXPECT_EQ(Combo(f, "cbColorMode")->currentText().toStdString(), ColorModeName(24));
  EXPECT_EQ(Combo(f, "cbColorMode")->count(), 6);
  EXPECT_FALSE(Act(f, "ApplyAct")->isEnabled());
  Edit(f, "eXSize")->setText("9");
  EXPECT_TRUE(Act(f, "ApplyAct")->isEnabled());
  // CancelAct refills the fields from the document and turns Apply off again.
  Trigger(Act(f, "CancelAct"));
  EXPECT_EQ(Edit(f, "eXSize")->Value(), 6);
  EXPECT_FALSE(Act(f, "ApplyAct")->isEnabled());
  // Properties again hides the panel.
  Trigger(Act(f, "PropEditAct"));
  EXPECT_FALSE(Child<QWidget>(f, "pnlProperties")->isVisible());
}

// Width 0 is raised to 1 and height 99999 is lowered to 16384. A single message reports both
// values with their ranges, and the whole Apply is one undo step, so a single Undo brings back 6 x
// 5.
TEST_F(PropertyPanelTest, ApplyClampsSaysSoAndIsOneUndoStep) {
  TMainForm& f = OpenWithPanel(WriteBmp("a.bmp", 6, 5));
  Edit(f, "eXSize")->setText("0");
  Edit(f, "eYSize")->setText("99999");
  Apply();
  EXPECT_EQ(f.CurrentImage->Width, 1);
  EXPECT_EQ(f.CurrentImage->Height, 16384);
  EXPECT_EQ(EditBuffer->Height, 16384);
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_NE(Messages.Calls[0].Text.find("Width: 1 (1 to 16384)"), std::string::npos);
  EXPECT_NE(Messages.Calls[0].Text.find("Height: 16384 (1 to 16384)"), std::string::npos);
  EXPECT_EQ(Edit(f, "eXSize")->Value(), 1);
  EXPECT_FALSE(Act(f, "ApplyAct")->isEnabled());
  EXPECT_EQ(f.CurrentImage->UndoStack.Count(), 1);
  f.CurrentImage->Undo();
  EXPECT_EQ(f.CurrentImage->Width, 6);
  EXPECT_EQ(f.CurrentImage->Height, 5);
}

TEST_F(PropertyPanelTest, UndoAndRedoRefillTheShownPanel) {
  TMainForm& f = OpenWithPanel(WriteBmp("a.bmp", 6, 5));
  Edit(f, "eXSize")->setText("9");
  Apply();
  ASSERT_EQ(f.CurrentImage->Width, 9);
  Trigger(Act(f, "UndoAct"));
  EXPECT_EQ(f.CurrentImage->Width, 6);
  EXPECT_EQ(Edit(f, "eXSize")->Value(), 6);
  Trigger(Act(f, "RedoAct"));
  EXPECT_EQ(Edit(f, "eXSize")->Value(), 9);
}

// Red is x*10 (0 to 230) and green is y*16 (0 to 240), so each of the 384 pixels has its own
// colour, far more than 4 bits can hold.
TEST_F(PropertyPanelTest, BitmapTo4BitsOptimalFloydSteinbergAndCancel) {
  // A picture of many colours.
  plat::TBitmap b(24, 16, plat::pf24bit);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) b.Canvas().SetPixel(x, y, plat::RGB(uint8_t(x * 10), uint8_t(y * 16), 90));
  b.SaveToFile(Dir + "many.bmp");
  TMainForm& f = OpenWithPanel(Dir + "many.bmp");

  // Size and a lower depth, then Cancel: the size stays, the depth does not,
  // one undo step takes the size back and Apply stays available, the asked
  // mode still in its box.
  Edit(f, "eXSize")->setText("20");
  SelectMode(f, 4);
  // Queued to cancel, with method 0 and dither 1 set first.
  AnswerReduction(false, 0, 1);
  Apply();
  EXPECT_EQ(f.CurrentImage->Width, 20);
  EXPECT_EQ(f.CurrentImage->GetBitsPerPixel(), 24);
  EXPECT_TRUE(Act(f, "ApplyAct")->isEnabled());
  EXPECT_EQ(Combo(f, "cbColorMode")->currentText().toStdString(), ColorModeName(4));
  EXPECT_EQ(Edit(f, "eXSize")->Value(), 20);
  f.CurrentImage->Undo();
  EXPECT_EQ(f.CurrentImage->Width, 24);
  // Selecting the node again and running the change handler refills the panel; the Cancel then
  // drops the 4-bit mode left in the box before the second try.
  Navigator(f)->Select(Navigator(f)->Node(0));
  f.NavigatorPicTreeChange(Navigator(f)->Node(0));
  Trigger(Act(f, "CancelAct"));

  SelectMode(f, 4);
  // Accepted this time; the chosen method and dither must then show up under [Pixel format] in the
  // ini.
  AnswerReduction(true, 0, 1);
  Apply();
  EXPECT_EQ(f.CurrentImage->GetBitsPerPixel(), 4);
  EXPECT_EQ(f.CurrentImage->GetPalette()->Count, 16);
  EXPECT_FALSE(Act(f, "ApplyAct")->isEnabled());
  EXPECT_NE(Ini().find("[Pixel format]"), std::string::npos);
  EXPECT_NE(Ini().find("rgColorReduction_ItemIndex=0"), std::string::npos);
  EXPECT_NE(Ini().find("rgDitherMode_ItemIndex=1"), std::string::npos);
  Trigger(SaveAct(f));
  if (!fixtures::HaveTool("identify")) GTEST_FAIL() << "ImageMagick is not installed";
  // %k is the number of colours, %z the depth and %w the width. The width is 24 again because the
  // resize was undone, and the count must lie between 5 and 16.
  const std::string out = Shell("identify -format '%k %z %w' '" + Dir + "many.bmp'");
  int colours = 0, depth = 0, width = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d", &colours, &depth, &width), 3) << out;
  EXPECT_LE(colours, 16);
  EXPECT_GT(colours, 4);
  EXPECT_EQ(width, 24);
}

// 300 is clamped to 100 and reported; 50 is then applied, saved and read back from the file by
// identify's %Q.
TEST_F(PropertyPanelTest, JpegQualityIsAppliedSavedAndClamped) {
  TMainForm& f = OpenWithPanel(JpegFile("q.jpg"));
  EXPECT_EQ(Page(f), "TWorkJpeg");
  Edit(f, "QEdit")->setText("300");
  Apply();
  EXPECT_EQ(static_cast<TWorkJpeg*>(f.CurrentImage)->Quality, 100);
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_NE(Messages.Calls[0].Text.find("Quality: 100 (1 to 100)"), std::string::npos);
  Edit(f, "QEdit")->setText("50");
  Apply();
  EXPECT_EQ(static_cast<TWorkJpeg*>(f.CurrentImage)->Quality, 50);
  Trigger(SaveAct(f));
  if (!fixtures::HaveTool("identify")) GTEST_FAIL() << "ImageMagick is not installed";
  EXPECT_EQ(Shell("identify -format %Q '" + Dir + "q.jpg'"), "50");
}

// A JPEG file keeps no transparency: neither the toggle nor the swatch shows,
// and the command does nothing, so Apply never claims one.
TEST_F(PropertyPanelTest, AJpegOffersNoTransparency) {
  TMainForm& f = OpenWithPanel(JpegFile("t.jpg"));
  ASSERT_EQ(Page(f), "TWorkJpeg");
  EXPECT_FALSE(Child<QWidget>(f, "chbTransparent")->isVisible());
  EXPECT_FALSE(Child<QWidget>(f, "TranspCol")->isVisible());
  // Update comes first, so the state read is the one that fits the JPEG now shown.
  Act(f, "ChgTranspAct")->Update();
  EXPECT_FALSE(Act(f, "ChgTranspAct")->isEnabled());
  // Triggering the disabled command and applying must still leave the document without
  // transparency.
  Trigger(Act(f, "ChgTranspAct"));
  Apply();
  EXPECT_FALSE(f.CurrentImage->GetTransparent());
  // Back on a bitmap the toggle is there again.
  OpenThroughDialog({WriteBmp("b.bmp")});
  EXPECT_TRUE(Child<QWidget>(f, "chbTransparent")->isVisible());
}

TEST_F(PropertyPanelTest, IconGroupShowsOnlyItsLabelAndSubIconsStayTransparent) {
  TMainForm& f = MakeForm();
  f.show();
  Navigator(f)->NewImage("Noname1.ico", 16, 16, 4, true, nullptr);
  Trigger(Act(f, "PropEditAct"));
  EXPECT_EQ(Page(f), "TIconGroup");
  EXPECT_FALSE(Child<QWidget>(f, "pnlStandart")->isVisible());
  Act(f, "ChgTranspAct")->Update();
  EXPECT_FALSE(Act(f, "ChgTranspAct")->isEnabled());
  // The sub-icon: its own page, always transparent.
  Navigator(f)->Select(Navigator(f)->Node(1));
  EXPECT_EQ(Page(f), "TIconFrame");
  EXPECT_TRUE(Child<QWidget>(f, "pnlStandart")->isVisible());
  EXPECT_TRUE(Act(f, "ChgTranspAct")->isChecked());
  EXPECT_FALSE(Child<QWidget>(f, "chbTransparent")->isEnabled());
}

TEST_F(PropertyPanelTest, TransparencyToggleAndTheSetTransparentToolRefillThePanel) {
  // A 4 x 3 bitmap in Red, so that the colour the tool picks is known.
  TMainForm& f = OpenWithPanel(WriteBmp("a.bmp", 4, 3, 0x0000FF));
  auto* swatch = Child<TAdvPanel>(f, "TranspCol");
  EXPECT_FALSE(Act(f, "ChgTranspAct")->isChecked());
  EXPECT_FALSE(swatch->isVisible());
  Child<TAdvSpeedButton>(f, "chbTransparent")->Click();
  EXPECT_TRUE(Act(f, "ChgTranspAct")->isChecked());
  EXPECT_TRUE(swatch->isVisible());
  EXPECT_TRUE(Act(f, "ApplyAct")->isEnabled());
  Trigger(Act(f, "CancelAct"));
  EXPECT_FALSE(Act(f, "ChgTranspAct")->isChecked());

  // A click of the set-transparent tool changes the document; the panel follows.
  SetTransparentBtn(f)->SetDown(true);
  // One pixel in plus half a pixel lands on the middle of image pixel (1, 1); Mouse.Position is
  // set too, in global coordinates, alongside the press.
  const QPoint at(ZoomFactor + ZoomFactor / 2, ZoomFactor + ZoomFactor / 2);  // pixel (1, 1)
  const QPoint g = ZoomBox(f)->mapToGlobal(at);
  Mouse.Position = plat::Point(g.x(), g.y());
  QTest::mousePress(ZoomBox(f), Qt::LeftButton, {}, at);
  QTest::mouseRelease(ZoomBox(f), Qt::LeftButton, {}, at);
  EXPECT_TRUE(f.CurrentImage->GetTransparent());
  EXPECT_TRUE(Act(f, "ChgTranspAct")->isChecked());
  EXPECT_EQ(swatch->Color(), plat::TColor(0x0000FF));
  // The change came from the document, not from the panel, so the panel holds nothing to apply.
  EXPECT_FALSE(Act(f, "ApplyAct")->isEnabled());
}
