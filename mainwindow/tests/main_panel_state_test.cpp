// What the window shows of the current document: the title with a frame or
// a group selected, the property panel of a new JPEG, of no document and
// after switching documents, and the preview's current cell after Add and Insert.
#include <QComboBox>

#include <cstdlib>

#include "MainFixture.h"
#include "controls/IntegerEdit.h"
#include "controls/PicDrawGrid.h"
#include "testsupport/PeerTools.h"

class PanelStateTest : public MainFixture {
protected:
  TMainForm& Shown() {
    TMainForm& f = MakeForm();
    f.resize(800, 600);
    f.show();
    return f;
  }
  // Three frames of 8 x 6, written by ImageMagick.
  std::string ThreeFrameGif() {
    EXPECT_TRUE(fixtures::HaveTool("convert")) << "ImageMagick is not installed";
    const std::string gif = Dir + "three.gif";
    EXPECT_EQ(std::system(("convert -delay 20 -size 8x6 xc:red xc:lime xc:blue '" + gif + "'").c_str()), 0);
    return gif;
  }
  std::string Title() const { return Form->windowTitle().toStdString(); }
  bool ApplyEnabled() const { return Act(*Form, "ApplyAct")->isEnabled(); }
  int CurrentCell() const { return Preview(*Form)->GetCellIndex(Preview(*Form)->Col(), Preview(*Form)->Row()); }
};

TEST_F(PanelStateTest, TheTitleNamesTheFileOfTheFrameOrGroupShown) {
  TMainForm& f = Shown();
  const std::string gif = ThreeFrameGif();
  OpenThroughDialog({WriteBmp("a.bmp"), gif});
  // Nodes: a.bmp, the group, its three frames.
  ASSERT_EQ(Nodes(), 5);
  ASSERT_NE(f.CurrentGroup, nullptr);
  EXPECT_EQ(Title(), "Brixel: " + gif);
  Navigator(f)->Select(Navigator(f)->Node(0));
  EXPECT_EQ(Title(), "Brixel: " + Dir + "a.bmp");
  Navigator(f)->Select(Navigator(f)->Node(3));
  ASSERT_EQ(f.CurrentImage, Doc(3));
  EXPECT_EQ(Title(), "Brixel: " + gif);
}

TEST_F(PanelStateTest, TheShownPanelHasNoStaleValuesAndNothingToApply) {
  TMainForm& f = Shown();
  const std::string gif = ThreeFrameGif();
  OpenThroughDialog({WriteBmp("a.bmp", 7, 5), gif});
  Trigger(Act(f, "PropEditAct"));
  for (int node : {0, 1, 2, 0}) {
    Navigator(f)->Select(Navigator(f)->Node(node));
    EXPECT_FALSE(ApplyEnabled()) << node;
  }
  EXPECT_EQ(Child<TIntegerEdit>(f, "eXSize")->Value(), 7);

  // A new JPEG shows the quality it is saved at.
  TWorkImage* jpeg = dynamic_cast<TWorkImage*>(Navigator(f)->NewImage("Noname1.jpg", 8, 8, 24, false, nullptr));
  ASSERT_NE(jpeg, nullptr);
  ASSERT_EQ(f.CurrentImage, jpeg);
  EXPECT_EQ(Child<TIntegerEdit>(f, "QEdit")->Value(), 90);
  EXPECT_FALSE(ApplyEnabled());

  // With the last document closed the panel holds nothing of it.
  for (int open = Nodes(); open > 0 && Nodes() > 0; --open) {
    jpeg->Modified = false;
    Navigator(f)->Select(Navigator(f)->Node(0));
    Trigger(Act(f, "CloseAct"));
  }
  ASSERT_EQ(Nodes(), 0) << "a Close left its document open";
  EXPECT_EQ(f.CurrentImage, nullptr);
  EXPECT_EQ(Child<TIntegerEdit>(f, "eXSize")->text(), "");
  EXPECT_EQ(Child<QComboBox>(f, "cbColorMode")->count(), 0);
  EXPECT_FALSE(ApplyEnabled());
}

TEST_F(PanelStateTest, AddAndInsertMakeTheNewFrameTheCurrentCell) {
  TMainForm& f = Shown();
  OpenThroughDialog({ThreeFrameGif()});
  ASSERT_NE(f.CurrentGroup, nullptr);
  Trigger(Act(f, "AddFrameAct"));
  EXPECT_EQ(CurrentCell(), 3);
  // Insert before the second frame: the new one is the second.
  Preview(f)->SetCol(2);
  Preview(f)->SetRow(1);
  ASSERT_EQ(CurrentCell(), 1);
  TWorkFrame* second = f.CurrentGroup->GetFrame(1);
  Trigger(Act(f, "InsertFrameAct"));
  EXPECT_EQ(CurrentCell(), 1);
  EXPECT_NE(f.CurrentGroup->GetFrame(1), second);
  EXPECT_EQ(f.CurrentGroup->GetFrame(2), second);
}
