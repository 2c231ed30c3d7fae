// The frame preview, headless: its layout and thumbnails, opening a frame,
// its context menu from the mouse and the keyboard, deleting frames with and
// without the question, and what the frame commands allow.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "MainFixture.h"
#include "controls/PicDrawGrid.h"
#include "dialogs/NewImageDialog.h"
#include "documents/FrameGroups.h"
#include "testsupport/WhenModal.h"

TEST(GroupPreviewGeometry, CellsColumnsAndRows) {
  struct Case {
    int w, h, frames, client;
    TGroupPreviewGeometry want;
  } cases[] = {
      {40, 30, 5, 200, {56, 46, 4, 3}},
      {40, 30, 1, 200, {56, 46, 2, 2}},     // never more picture columns than frames
      {300, 250, 3, 100, {272, 208, 2, 4}},  // at least one picture column
      {16, 16, 0, 200, {32, 32, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    const TGroupPreviewGeometry g = GroupPreviewGeometry(c.w, c.h, c.frames, c.client);
    EXPECT_EQ(g.CellWidth, c.want.CellWidth);
    EXPECT_EQ(g.CellHeight, c.want.CellHeight);
    EXPECT_EQ(g.Cols, c.want.Cols);
    EXPECT_EQ(g.Rows, c.want.Rows);
  }
}

class FramesTest : public MainFixture {
protected:
  // An icon file of square sub-icons of the given sides, opened in a window of the given size.
  TMainForm& OpenIcons(std::initializer_list<int> sides = {16, 32, 24}, uint8_t bits = 8,
                       QSize window = {700, 500}) {
    TIconGroup icons;
    for (int side : sides) {
      TSelectBitmap& frame = *icons.AddFrame();
      InitImage(frame, side, side, nullptr, bits);
      if (bits == 24) plat::FillRect(*frame.Image, plat::Rect(0, 0, side, side), plat::clWhite);
    }
    icons.SaveToFile(Dir + "icons.ico");
    TMainForm& f = MakeForm();
    f.resize(window);
    f.show();
    OpenThroughDialog({Dir + "icons.ico"});
    return f;
  }
};

TEST_F(FramesTest, AnIconGroupShowsOneThumbnailPerSubIcon) {
  TMainForm& f = OpenIcons();
  ASSERT_NE(f.CurrentGroup, nullptr);
  EXPECT_TRUE(pnlGroup(f)->isVisible());
  TPicDrawGrid* grid = Preview(f);
  ASSERT_EQ(grid->PictureList().size(), 3u);
  // Laid out for the largest sub-icon.
  EXPECT_EQ(grid->DefaultColWidth(), 48);
  EXPECT_EQ(grid->ColWidth(0), 16);
  EXPECT_EQ(grid->RowHeight(0), 16);
  EXPECT_EQ(grid->PictureList()[1]->Width(), 32);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);

  // Enter opens the current frame.
  grid->SetCol(2);
  ASSERT_EQ(grid->GetCellIndex(grid->Col(), grid->Row()), 1);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(f.CurrentImage, Navigator(f)->Node(2)->Image());
  EXPECT_EQ(f.CurrentImage->Width, 32);
}

// Frames too large for their cells are scaled without an edge: a white one
// must still stand out from an empty cell.
TEST_F(FramesTest, AWhiteFrameIsNotTakenForAnEmptyCell) {
  TMainForm& f = OpenIcons({256, 256, 256}, 24, {900, 700});  // white
  TPicDrawGrid* grid = Preview(f);
  ASSERT_EQ(grid->PictureList().size(), 3u);
  const int perRow = grid->ColCount() - 1;
  ASSERT_EQ(3 % perRow, 1) << "the last row needs an empty cell";
  const QImage shot = grid->grab().toImage();
  auto centre = [&](int col, int row) { return shot.pixel(grid->CellRect(col, row).center()); };
  EXPECT_EQ(QColor(centre(1, 1)), QColor(Qt::white));
  EXPECT_NE(centre(1, 1), centre(2, 3 / perRow + 1));

  // Only cells with a picture can become current, from the keyboard too.
  grid->SetRow(2);
  ASSERT_EQ(grid->GetCellIndex(grid->Col(), grid->Row()), 2);
  grid->SetCol(2);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->GetCellIndex(grid->Col(), grid->Row()), 2);
}

// A right press as the window system delivers it: through the window, to
// the widget under the point, which also raises the context-menu event.
void RightPress(QWidget* w, QPoint at) {
  QWindow* window = w->window()->windowHandle();
  QTest::mousePress(window, Qt::RightButton, {}, window->mapFromGlobal(w->mapToGlobal(at)));
  QTest::mouseRelease(window, Qt::RightButton, {}, window->mapFromGlobal(w->mapToGlobal(at)));
}

TEST_F(FramesTest, TheMenuOpensAtTheMouseAndFromTheKeyboardAndEmptyCellsPickNoFrame) {
  // Seven frames never fill every row of two to six picture columns.
  TMainForm& f = OpenIcons({100, 100, 100, 100, 100, 100, 100});
  TPicDrawGrid* grid = Preview(f);
  auto* menu = Child<QMenu>(f, "pmPreview");
  const int perRow = grid->ColCount() - 1;
  ASSERT_GE(perRow, 2);
  ASSERT_NE(7 % perRow, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  auto centre = [&](int index) {
    return grid->CellRect(1 + index % perRow, 1 + index / perRow).center();
  };

  RightPress(grid->viewport(), centre(2));
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(grid->GetCellIndex(grid->Col(), grid->Row()), 2);
  EXPECT_EQ(menu->actions().size(), 7);  // Cut, Copy, Paste, a separator, Add, Insert, Delete
  menu->hide();

  // Past the last frame: the menu opens, the current frame stays, and
  // Delete deletes nothing. A press there picks nothing either.
  const QPoint empty = grid->CellRect(grid->ColCount() - 1, grid->RowCount() - 1).center();
  RightPress(grid->viewport(), empty);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(grid->GetCellIndex(grid->Col(), grid->Row()), 2);
  plat::TAction* del = Act(f, "DelFrameAct");
  EXPECT_FALSE(del->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(del).center());
  EXPECT_FALSE(del->Execute());
  EXPECT_EQ(f.CurrentGroup->Count(), 7);
  menu->hide();
  QCoreApplication::processEvents();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, empty);
  EXPECT_EQ(grid->GetCellIndex(grid->Col(), grid->Row()), 2);
  del->Update();
  EXPECT_TRUE(del->isEnabled());

  // Shift+F10 and the menu key, for the current frame.
  TWorkFrame* next = f.CurrentGroup->GetFrame(3);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), grid->mapToGlobal(QPoint(0, 0)));
  QCoreApplication::sendEvent(grid, &key);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(del->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(del).center());
  QCoreApplication::processEvents();
  EXPECT_EQ(f.CurrentGroup->Count(), 6);
  EXPECT_EQ(f.CurrentGroup->GetFrame(2), next);
}

TEST_F(FramesTest, DeleteAsksWhileWarningsAreOnAndRenumbers) {
  TMainForm& f = OpenIcons();
  Preview(f)->SetCol(2);
  MakeOptions().WarnBoxes->setChecked(true);
  Messages.Answers = {plat::mrNo};
  Trigger(Act(f, "DelFrameAct"));
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, "Do you really want to delete the frame?");
  EXPECT_EQ(f.CurrentGroup->Count(), 3);

  TWorkImage* last = f.CurrentGroup->GetFrame(2);
  Messages.Answers = {plat::mrYes};
  Trigger(Act(f, "DelFrameAct"));
  ASSERT_EQ(f.CurrentGroup->Count(), 2);
  EXPECT_EQ(NodeTexts(*Navigator(f)), (std::vector<std::string>{"icons.ico", "SubIcon0", "SubIcon1"}));
  EXPECT_EQ(Navigator(f)->Node(2)->Image(), last);
  EXPECT_EQ(Preview(f)->PictureList().size(), 2u);
  EXPECT_TRUE(f.CurrentGroup->IsModified());

  // Without warnings nothing is asked; one frame is never deleted.
  OptionsForm->WarnBoxes->setChecked(false);
  Messages.Calls.clear();
  Trigger(Act(f, "DelFrameAct"));
  EXPECT_TRUE(Messages.Calls.empty());
  EXPECT_EQ(f.CurrentGroup->Count(), 1);
  Act(f, "DelFrameAct")->Update();
  EXPECT_FALSE(Act(f, "DelFrameAct")->isEnabled());
}

TEST_F(FramesTest, ANewSubIconTakesTheDialogsSizeAndModeAndCancelAddsNothing) {
  TMainForm& f = OpenIcons();
  bool shaped = false;
  WhenModal<TNewImageForm>([&](TNewImageForm& d) {
    shaped = d.windowTitle() == "New sub icon" && !d.gType->isVisible() && d.ImageKind == 5;
    d.CancelBtn->click();
  });
  Trigger(Act(f, "AddFrameAct"));
  EXPECT_TRUE(shaped);
  EXPECT_EQ(f.CurrentGroup->Count(), 3);

  Preview(f)->SetCol(1);
  WhenModal<TNewImageForm>([](TNewImageForm& d) {
    d.rMiddle->click();
    d.cbColorMode->setCurrentIndex(1);  // 4 bits
    d.OKBtn->click();
  });
  Trigger(Act(f, "InsertFrameAct"));
  ASSERT_EQ(f.CurrentGroup->Count(), 4);
  TWorkFrame* added = f.CurrentGroup->GetFrame(0);
  EXPECT_EQ(added->Width, 32);
  EXPECT_EQ(added->GetBitsPerPixel(), 4);
  EXPECT_EQ(added->GetPalette()->Count, 16);
  EXPECT_EQ(NodeTexts(*Navigator(f)),
            (std::vector<std::string>{"icons.ico", "SubIcon0", "SubIcon1", "SubIcon2", "SubIcon3"}));
  EXPECT_EQ(Navigator(f)->Node(1)->Image(), added);
  EXPECT_EQ(Preview(f)->PictureList().size(), 4u);
}

TEST_F(FramesTest, FrameCommandsNeedThePreview) {
  TMainForm& f = MakeForm();
  f.show();
  OpenThroughDialog({WriteBmp("a.bmp")});
  for (const char* name : {"AddFrameAct", "InsertFrameAct", "DelFrameAct", "MovieAct"}) {
    SCOPED_TRACE(name);
    Act(f, name)->Update();
    EXPECT_FALSE(Act(f, name)->isEnabled());
  }
}
