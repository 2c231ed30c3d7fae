// An animated GIF in the main window, headless: thumbnails, Add, Insert and
// Delete saved and counted by ImageMagick; delay, disposal and loop count
// applied and read back by gifsicle; the player.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "MainFixture.h"
#include "controls/IntegerEdit.h"
#include "controls/PicDrawGrid.h"
#include "dialogs/CommentEditor.h"
#include "dialogs/MoviePlayer.h"
#include "dialogs/TextPadUnit.h"
#include "documents/GifDocuments.h"
#include "testsupport/PeerTools.h"
#include "testsupport/WhenModal.h"

namespace {

std::string Output(const std::string& command) { return fixtures::StdoutOf(command); }

}  // namespace

class GifFramesTest : public MainFixture {
protected:
  void SetUp() override {
    MainFixture::SetUp();
    if (!fixtures::HaveTool("convert")) GTEST_FAIL() << "ImageMagick is not installed";
    Gif = Dir + "three.gif";
    std::system(("convert -delay 20 -size 8x6 xc:red xc:lime xc:blue -loop 0 '" + Gif + "'").c_str());
  }
  TMainForm& OpenGif() {
    TMainForm& f = MakeForm();
    f.resize(700, 500);
    f.show();
    OpenThroughDialog({Gif});
    return f;
  }
  std::string Gif;
};

TEST_F(GifFramesTest, AddInsertAndDeleteAreSavedAndCounted) {
  TMainForm& f = OpenGif();
  auto* group = dynamic_cast<TGifImageGroup*>(f.CurrentGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Preview(f)->PictureList().size(), 3u);

  Trigger(Act(f, "AddFrameAct"));
  EXPECT_EQ(group->Count(), 4);
  EXPECT_EQ(Preview(f)->PictureList().size(), 4u);
  // Insert at the second cell: the new frame is Frame1, the others move on.
  TWorkFrame* second = group->GetFrame(1);
  Preview(f)->SetCol(2);
  Trigger(Act(f, "InsertFrameAct"));
  ASSERT_EQ(group->Count(), 5);
  EXPECT_EQ(NodeTexts(*Navigator(f)),
            (std::vector<std::string>{"three.gif", "Frame0", "Frame1", "Frame2", "Frame3", "Frame4"}));
  EXPECT_EQ(Navigator(f)->Node(3)->Image(), second);
  EXPECT_EQ(Navigator(f)->Node(2)->Image(), group->GetFrame(1));

  MakeOptions().WarnBoxes->setChecked(true);
  Preview(f)->SetCol(1);
  Messages.Answers = {plat::mrYes};
  Trigger(Act(f, "DelFrameAct"));
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, "Do you really want to delete the frame?");
  EXPECT_EQ(group->Count(), 4);
  EXPECT_EQ(NodeTexts(*Navigator(f)).back(), "Frame3");

  Trigger(SaveAct(f));
  if (!fixtures::HaveTool("identify")) GTEST_FAIL() << "ImageMagick is not installed";
  EXPECT_EQ(Output("identify -format '%w %h\\n' '" + Gif + "' | wc -l"), "4\n");
}

TEST_F(GifFramesTest, DelayDisposalAndLoopCountReachTheFile) {
  TMainForm& f = OpenGif();
  Trigger(Act(f, "PropEditAct"));
  auto* loops = Child<TIntegerEdit>(f, "PlayCntEdit");
  EXPECT_EQ(Child<QStackedWidget>(f, "TypePages")->currentWidget()->objectName(), "TGifImageGroup");
  loops->setText("3");
  Trigger(Act(f, "ApplyAct"));
  EXPECT_EQ(static_cast<TGifImageGroup*>(f.CurrentGroup)->LoopCount, 3);

  Navigator(f)->Select(Navigator(f)->Node(2));
  EXPECT_EQ(Child<QStackedWidget>(f, "TypePages")->currentWidget()->objectName(), "TWorkGifFrame");
  EXPECT_EQ(Child<TIntegerEdit>(f, "IntervalEdit")->Value(), 200);
  Child<TIntegerEdit>(f, "IntervalEdit")->setText("70");
  Child<QComboBox>(f, "cbDisposeMethod")->setCurrentIndex(3);
  Trigger(Act(f, "ApplyAct"));
  auto* frame = static_cast<TWorkGifFrame*>(f.CurrentImage);
  EXPECT_EQ(frame->Delay, 70);
  EXPECT_EQ(frame->Disposal, 3);
  // One undo step takes both back.
  frame->Undo();
  EXPECT_EQ(frame->Delay, 200);
  EXPECT_EQ(frame->Disposal, 0);
  frame->Redo();
  EXPECT_EQ(frame->Delay, 70);

  Trigger(SaveAct(f));
  if (!fixtures::HaveTool("gifsicle")) GTEST_FAIL() << "gifsicle is not installed";
  const std::string info = Output("gifsicle --info '" + Gif + "'");
  EXPECT_NE(info.find("loop count 3"), std::string::npos) << info;
  EXPECT_NE(info.find("disposal previous delay 0.07s"), std::string::npos) << info;
}

TEST_F(GifFramesTest, AClickOnTheCommentEditsItAndApplyKeepsIt) {
  TMainForm& f = OpenGif();
  Trigger(Act(f, "PropEditAct"));
  Navigator(f)->Select(Navigator(f)->Node(1));
  auto* memo = Child<QPlainTextEdit>(f, "GifFrameComment");
  // Cancel gives the text back unchanged: Apply stays off.
  WhenModal<TfrmCommentEditor>([](TfrmCommentEditor& e) {
    e.Memo1->setPlainText("dropped");
    e.Button2->click();
  });
  QTest::mouseClick(memo->viewport(), Qt::LeftButton);
  EXPECT_EQ(memo->toPlainText(), "");
  Act(f, "ApplyAct")->Update();
  EXPECT_FALSE(Act(f, "ApplyAct")->isEnabled());

  WhenModal<TfrmCommentEditor>([](TfrmCommentEditor& e) {
    e.Memo1->setPlainText("made by\nBrixel");
    e.Button1->click();
  });
  QTest::mouseClick(memo->viewport(), Qt::LeftButton);
  EXPECT_EQ(memo->toPlainText(), "made by\nBrixel");
  Act(f, "ApplyAct")->Update();
  ASSERT_TRUE(Act(f, "ApplyAct")->isEnabled());
  Trigger(Act(f, "ApplyAct"));
  auto* frame = static_cast<TWorkGifFrame*>(f.CurrentImage);
  ASSERT_EQ(frame->Comments.Count(), 2);
  EXPECT_EQ(frame->Comments[1], "Brixel");
}

// A narrow strip takes the frame's page below the fields; the window grows
// only as far as Apply and Reset need, and gives that back with the panel.
TEST_F(GifFramesTest, TheWindowGrowsSoThatApplyAndResetStayInReach) {
  TMainForm& f = OpenGif();
  f.resize(632, 434);
  QTRY_VERIFY(f.width() < 700);
  const int before = f.width();  // the narrowest the window goes
  Navigator(f)->Select(Navigator(f)->Node(2));
  Trigger(Act(f, "PropEditAct"));
  QApplication::processEvents();
  for (const char* name : {"ApplyBtn", "ResetBtn"}) {
    auto* b = Child<QToolButton>(f, name);
    const QRect inForm(b->mapTo(&f, QPoint(0, 0)), b->size());
    EXPECT_TRUE(f.rect().contains(inForm)) << name << " at " << inForm.x() << "+" << inForm.width() << " of "
                                           << f.width();
  }
  auto* fields = Child<QWidget>(f, "pnlStandart");
  auto* page = Child<QWidget>(f, "TypePages");
  EXPECT_GE(page->mapTo(&f, QPoint()).y(), fields->mapTo(&f, QPoint()).y() + fields->height());
  // Fields and page side by side would not fit even the grown window.
  EXPECT_LT(f.width(), before + page->width());
  Trigger(Act(f, "PropEditAct"));
  QTRY_COMPARE(f.width(), before);
}

// Back from a frame, the preview marks that frame, not the first.
TEST_F(GifFramesTest, ViewAllFramesMarksTheFrameComeFrom) {
  TMainForm& f = OpenGif();
  for (int frame : {2, 0, 1}) {
    SCOPED_TRACE(frame);
    Navigator(f)->Select(Navigator(f)->Node(1 + frame));
    f.CurrentImage->Modified = true;
    Trigger(Act(f, "GoParentAct"));
    ASSERT_EQ(f.CurrentGroup, Navigator(f)->Selected()->Group());
    auto* preview = Child<TPicDrawGrid>(f, "GroupPreview");
    EXPECT_EQ(preview->GetCellIndex(preview->Col(), preview->Row()), frame);
    // A new layout, as the window's resize after the switch brings, keeps it.
    f.resize(f.width() + 8, f.height());
    QApplication::processEvents();
    EXPECT_EQ(preview->GetCellIndex(preview->Col(), preview->Row()), frame);
  }
}

// After Apply the keys go to the picture again, so that Ctrl+A selects
// pixels, not the delay field's text.
TEST_F(GifFramesTest, ApplyGivesTheFocusBackToThePicture) {
  TMainForm& f = OpenGif();
  QApplication::setActiveWindow(&f);
  Navigator(f)->Select(Navigator(f)->Node(1));
  Trigger(Act(f, "PropEditAct"));
  auto* delay = Child<TIntegerEdit>(f, "IntervalEdit");
  delay->setFocus();
  delay->setText("70");
  QTest::keyClick(delay, Qt::Key_Return);
  Trigger(Act(f, "ApplyAct"));
  EXPECT_EQ(static_cast<TWorkGifFrame*>(f.CurrentImage)->Delay, 70);
  EXPECT_EQ(QApplication::focusWidget(), Child<QWidget>(f, "ZoomPanel"));
}

TEST_F(GifFramesTest, PlayShowsTheGroupInThePlayer) {
  TMainForm& f = OpenGif();
  std::string label, caption;
  int frames = 0;
  QTimer::singleShot(0, [&] {
    auto* p = dynamic_cast<TfrmPlayer*>(QApplication::activeModalWidget());
    ASSERT_NE(p, nullptr);
    frames = p->GroupPreview->FrameCount();
    label = p->FrameLabel->text().toStdString();
    caption = p->windowTitle().toStdString();
    QTest::keyClick(p, Qt::Key_Escape);
  });
  Trigger(Act(f, "MovieAct"));
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(label, " 1 of 3 ");
  EXPECT_EQ(caption, "three.gif");
}
