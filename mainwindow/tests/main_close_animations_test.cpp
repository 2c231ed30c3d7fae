// Closing several animations at once, as Close All and Exit do, in a shown
// window whose tree has painted its nodes: the modified one is asked about,
// every one goes, and nothing reads a frame that was freed (the sanitizer
// build checks that).
#include <QApplication>

#include "Animations.h"
#include "MainFixture.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"

namespace {

class CloseAnimationsTest : public MainFixture {
protected:
  // Opens count animations of 8 frames in a shown window too low for all
  // their nodes (the tree scrolls: removing rows lays it out again), then
  // adds a frame to the one at index modified, as the Add frame command does.
  TMainForm& OpenAnimations(int count, int modified, bool maximised = false) {
    TMainForm& f = MakeForm();
    f.resize(700, 400);
    if (maximised) f.showMaximized();
    else f.show();
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(Dir + "anim" + std::to_string(i) + ".gif");
      WriteAnimation(files.back(), 8);
    }
    OpenThroughDialog(files);
    EXPECT_EQ(Nodes(), 9 * count);
    TImageBrowseFrm& nav = *Navigator(f);
    nav.Select(nav.Node(9 * modified));
    Trigger(Act(f, "AddFrameAct"));
    EXPECT_TRUE(f.CurrentGroup && f.CurrentGroup->IsModified());
    // Every node painted, a frame node current, as after the user's clicks.
    nav.Select(nav.Node(9 * (count - 1) + 2));
    QApplication::processEvents();
    nav.PicTree->viewport()->repaint();
    return f;
  }
  std::string Question(int i) const {
    return "Multi framed Image \"" + Dir + "anim" + std::to_string(i) +
           ".gif\" is not saved. Do you want to save it before close?";
  }
};

TEST_F(CloseAnimationsTest, CloseAllAsksAboutTheModifiedOneAndClosesTheOthers) {
  for (int count : {2, 3, 5}) {
    SCOPED_TRACE(count);
    TMainForm& f = OpenAnimations(count, 1);
    Messages.Calls.clear();
    Messages.Answers = {plat::mrCancel};
    Trigger(CloseAllAct(f));
    ASSERT_EQ(Messages.Calls.size(), 1u);
    EXPECT_EQ(Messages.Calls[0].Text, Question(1));
    // The kept one stays whole and current.
    ASSERT_EQ(Nodes(), 10);
    EXPECT_EQ(Navigator(f)->Node(0)->text(0), "anim1.gif");
    EXPECT_EQ(f.CurrentGroup, Navigator(f)->Node(0)->Group());
    EXPECT_EQ(f.CurrentGroup->Count(), 9);
    QApplication::processEvents();
    Navigator(f)->PicTree->viewport()->repaint();

    Messages.Answers = {plat::mrNo};
    Trigger(CloseAllAct(f));
    EXPECT_EQ(Nodes(), 0);
    EXPECT_EQ(f.CurrentGroup, nullptr);
    EXPECT_EQ(f.CurrentImage, nullptr);
    Form.reset();
  }
}

TEST_F(CloseAnimationsTest, ExitAsksAboutTheModifiedOneThenClosesAndKeepsTheSettings) {
  for (bool maximised : {false, true}) {
    SCOPED_TRACE(maximised);
    std::filesystem::remove(Dir + "Brixel.ini");
    TMainForm& f = OpenAnimations(maximised ? 5 : 3, maximised ? 4 : 0, maximised);
    Messages.Calls.clear();
    // Cancel keeps the window and the document.
    Messages.Answers = {plat::mrCancel};
    Trigger(ExitAct(f));
    ASSERT_EQ(Messages.Calls.size(), 1u);
    EXPECT_EQ(Messages.Calls[0].Text, Question(maximised ? 4 : 0));
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(Nodes(), 10);

    Messages.Calls.clear();
    Messages.Answers = {plat::mrNo};
    Trigger(ExitAct(f));
    ASSERT_EQ(Messages.Calls.size(), 1u);
    EXPECT_EQ(Messages.Calls[0].Text, Question(maximised ? 4 : 0));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Nodes(), 0);
    // The settings were written as the window closed.
    EXPECT_NE(Ini().find("anim"), std::string::npos);
    Form.reset();
  }
}

// Yes saves the modified animation with its added frame before it closes.
TEST_F(CloseAnimationsTest, ExitSavesTheModifiedOneWhenAskedTo) {
  TMainForm& f = OpenAnimations(3, 2);
  Messages.Calls.clear();
  Messages.Answers = {plat::mrYes};
  Trigger(ExitAct(f));
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Nodes(), 0);
  EXPECT_FALSE(f.isVisible());
  TGifImageGroup back;
  back.LoadFromFile(Dir + "anim2.gif");
  EXPECT_EQ(back.Count(), 9);
}

}  // namespace
