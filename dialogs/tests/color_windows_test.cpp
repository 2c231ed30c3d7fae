// The colour picker and the gradient-colour window, headless, with a small
// stand-in for the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/SmoothColorUnit.h"
#include "dialogs/tests/FakeHost.h"
#include "documents/WorkBitmaps.h"

using namespace plat;

namespace {

// Entry i is RGB(i, 100, 255 - i), so a cell's colour gives away its index: entry 5 is RGB(5, 100,
// 250) and entry 14 is RGB(14, 100, 241).
TWorkPalette Ramp(int count) {
  TWorkPalette pal;
  pal.Count = uint16_t(count);
  for (int i = 0; i < count; ++i) pal.Entries[i] = ColorEntry(RGB(uint8_t(i), uint8_t(100), uint8_t(255 - i)));
  return pal;
}

// Runs the picker and drives its modal window with `drive` once it is up.
TColor RunPicker(const TWorkPalette& pal, TColor start, bool more,
                 std::function<void(TfrmColorChoice&)> drive) {
  // The zero-delay timer fires only once an event loop runs, which is the picker's modal loop, so
  // the active modal widget is then the picker window. The ASSERT leaves only this lambda, not the
  // test.
  QTimer::singleShot(0, [drive] {
    auto* dialog = dynamic_cast<TfrmColorChoice*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    drive(*dialog);
  });
  // ChoosePaletteColor blocks until drive closes the window, then returns the chosen colour or
  // NoChosenColor.
  return ChoosePaletteColor(&pal, start, more);
}

// The click goes to the grid's viewport, which takes the mouse input, at the centre of the cell's
// rectangle.
void ClickCell(TfrmColorChoice& d, int col, int row) {
  QTest::mouseClick(d.ColorGrid->viewport(), Qt::LeftButton, {}, d.ColorGrid->CellRect(col, row).center());
}

}  // namespace

// Each case gives the entry count, the grid size, the expected column and row counts and the
// expected column widths. 16 entries give 2 columns, 17 give 4, 33 and up give 8, and the rows are
// the entries over the columns rounded up: 17 / 4 gives 5 and 264 / 8 gives 33. 0 entries still
// give one row. Spare pixels go to the leftmost columns: 149 / 8 is 18 remainder 5, so five 19s
// then three 18s; 53 / 4 gives 14, 13, 13, 13.
TEST(ColorGridLayout, ColumnsByEntryCountAndCellsFillTheClientArea) {
  TestApp();
  struct Case {
    int count, width, height, cols, rows;
    std::vector<int> firstWidths;
  } cases[] = {
      {16, 149, 304, 2, 8, {75, 74}},
      {17, 149, 304, 4, 5, {38, 37, 37, 37}},
      {33, 149, 304, 8, 5, {19, 19, 19, 19, 19, 18, 18, 18}},
      {264, 149, 304, 8, 33, {19, 19, 19, 19, 19, 18, 18, 18}},
      {0, 149, 304, 2, 1, {75, 74}},
      {20, 53, 40, 4, 5, {14, 13, 13, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // No fixed rows or columns and no scroll bars, so the column and row sums can be compared with
    // the widget's own width and height.
    TDrawGrid grid;
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    grid.SetScrollBars(ssNone);
    grid.resize(c.width, c.height);
    LayoutColorGrid(grid, c.count);
    ASSERT_EQ(grid.ColCount(), c.cols);
    ASSERT_EQ(grid.RowCount(), c.rows);
    int w = 0, h = 0;
    for (int i = 0; i < c.cols; ++i) {
      EXPECT_EQ(grid.ColWidth(i), c.firstWidths[size_t(i)]);
      w += grid.ColWidth(i);
    }
    for (int i = 0; i < c.rows; ++i) {
      // Each row is compared with the last one: none is shorter and none is more than one pixel
      // taller, so leftover pixels are spread one per row.
      EXPECT_LE(grid.RowHeight(i) - grid.RowHeight(c.rows - 1), 1);
      EXPECT_GE(grid.RowHeight(i), grid.RowHeight(c.rows - 1));
      h += grid.RowHeight(i);
    }
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

TEST(ColorChoice, LabelsAndContrastOutline) {
  TestApp();
  TfrmColorChoice d;
  // The RGB label shows decimal components and the HTML label shows uppercase two-digit hex after
  // '#': 10, 20, 255 gives "#0A14FF".
  d.SetColor(RGB(10, 20, 255));
  EXPECT_EQ(d.lblRGBL->text(), "10, 20, 255");
  EXPECT_EQ(d.lblHTMLL->text(), "#0A14FF");
  EXPECT_EQ(d.pnlColor->Color(), RGB(10, 20, 255));
  d.SetColor(clWhite);
  EXPECT_EQ(d.lblRGBL->text(), "255, 255, 255");
  EXPECT_EQ(d.lblHTMLL->text(), "#FFFFFF");

  // Each channel of 128 or more becomes 0 and each channel below 128 becomes 255. RGB(200, 100,
  // 50) gives RGB(0, 255, 255), RGB(127, 128, 0) gives RGB(255, 0, 255), and silver (192 per
  // channel) gives black.
  EXPECT_EQ(ContrastColor(clBlack), clWhite);
  EXPECT_EQ(ContrastColor(clSilver), clBlack);
  EXPECT_EQ(ContrastColor(RGB(200, 100, 50)), RGB(0, 255, 255));
  EXPECT_EQ(ContrastColor(RGB(127, 128, 0)), RGB(255, 0, 255));

  // The selected cell carries the outline; others are plain, silver past the entries.
  TWorkPalette pal = Ramp(17);
  // Entry 0 is made black so that its white outline stands out from its fill.
  pal.Entries[0] = ColorEntry(clBlack);
  d.SetPalette(&pal);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // The grab reads the grid as drawn. A cell's top-left corner shows its outline and its centre
  // shows the fill. Cells are numbered row by row, so with 4 columns cell (3, 4) is index 19, past
  // the 17 entries, and is silver. Cell (1, 0) is entry 1 and has no outline.
  const QImage shot = d.ColorGrid->viewport()->grab().toImage();
  const QRect first = d.ColorGrid->CellRect(0, 0), last = d.ColorGrid->CellRect(3, 4);
  EXPECT_EQ(shot.pixelColor(first.topLeft()), QColor(255, 255, 255));
  EXPECT_EQ(shot.pixelColor(first.center()), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(last.topLeft()), QColor(192, 192, 192));
  EXPECT_EQ(shot.pixelColor(d.ColorGrid->CellRect(1, 0).topLeft()), QColor(1, 100, 254));
}

TEST(ColorChoice, CancelGivesMinusOneEvenAfterACellWasChosen) {
  TestApp();
  const TWorkPalette pal = Ramp(16);
  // With more false, btnMore is disabled. The start colour clRed shows as "#FF0000". With 16
  // entries in 2 columns, cell (1, 2) is entry 2 * 2 + 1 = 5.
  const TColor result = RunPicker(pal, clRed, false, [](TfrmColorChoice& d) {
    EXPECT_FALSE(d.btnMore->isEnabled());
    EXPECT_EQ(d.lblHTMLL->text(), "#FF0000");
    ClickCell(d, 1, 2);
    EXPECT_EQ(d.ChosenColor, RGB(5, 100, 250));
    d.CancelBtn->click();
  });
  EXPECT_EQ(result, NoChosenColor);
  EXPECT_EQ(int(result), -1);
}

TEST(ColorChoice, OkGivesTheClickedEntryAndSilverCellsAreRefused) {
  TestApp();
  const TWorkPalette pal = Ramp(17);
  const TColor result = RunPicker(pal, clRed, true, [](TfrmColorChoice& d) {
    EXPECT_TRUE(d.btnMore->isEnabled());
    // With 4 columns, (2, 3) is entry 3 * 4 + 2 = 14 and (3, 4) is index 19, so the refused second
    // click leaves (2, 3) selected.
    ClickCell(d, 2, 3);  // entry 14
    ClickCell(d, 3, 4);  // past the 17 entries
    EXPECT_EQ(d.ColorGrid->Col(), 2);
    EXPECT_EQ(d.ColorGrid->Row(), 3);
    d.OKBtn->click();
  });
  EXPECT_EQ(result, RGB(14, 100, 241));
}

TEST(ColorChoice, MoreStartsAtTheChosenColourAndTakesTheConfirmedOne) {
  TestApp();
  const TWorkPalette pal = Ramp(2);
  QColor seen;
  const TColor result = RunPicker(pal, RGB(1, 2, 3), true, [&seen](TfrmColorChoice& d) {
    // This timer is queued before btnMore's click opens the colour dialog modally, so it runs
    // inside that dialog's loop. The dialog opens at the picker's colour, RGB(1, 2, 3), and the
    // colour it accepts becomes the picker's.
    QTimer::singleShot(0, [&seen] {
      auto* colors = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(colors, nullptr);
      seen = colors->currentColor();
      colors->setCurrentColor(QColor(40, 50, 60));
      colors->accept();
    });
    d.btnMore->click();
    EXPECT_EQ(d.lblRGBL->text(), "40, 50, 60");
    d.OKBtn->click();
  });
  EXPECT_EQ(seen, QColor(1, 2, 3));
  EXPECT_EQ(result, RGB(40, 50, 60));
}

// Each case gives the left and right colours, the step count, the step set, the step expected
// after, and the colour expected. With black to white in 16 steps, step 5 is 255 * 5 / 15 = 85.
// Step 20 is pulled back to 15, the last step. With 3 steps, step 1 is 127.5, which rounds to 128.
TEST(SmoothColor, NextColourStepsFromLeftToRight) {
  TestApp();
  TFakeHost host;
  TSmoothColorForm form;
  struct Case {
    TColor left, right;
    int steps, step, stepAfter;
    TColor next;
  } cases[] = {
      {clBlack, clWhite, 16, 0, 0, clBlack},
      {clBlack, clWhite, 16, 5, 5, RGB(85, 85, 85)},
      {clBlack, clWhite, 16, 15, 15, clWhite},
      {clBlack, clWhite, 16, 20, 15, clWhite},  // pulled back below the count
      {RGB(10, 200, 30), RGB(250, 0, 99), 2, 0, 0, RGB(10, 200, 30)},
      {RGB(10, 200, 30), RGB(250, 0, 99), 2, 1, 1, RGB(250, 0, 99)},
      {clWhite, clBlack, 256, 255, 255, clBlack},
      {clBlack, clWhite, 3, 1, 1, RGB(128, 128, 128)},  // 127.5 rounds up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << " steps, step " << c.step);
    host.Left = c.left;
    host.Right = c.right;
    form.CurentStepEdit->setValue(0);
    form.StepCountEdit->setValue(c.steps);
    form.CurentStepEdit->setValue(c.step);
    form.CurentStepEditChange();  // the step may not have changed
    EXPECT_EQ(form.CurentStepEdit->value(), c.stepAfter);
    EXPECT_EQ(form.NextColor->Color(), c.next);
  }
  // The step count alone does not recompute.
  const TColor before = form.NextColor->Color();
  form.StepCountEdit->setValue(100);
  EXPECT_EQ(form.NextColor->Color(), before);
}

TEST(SmoothColor, FourBitImageSnapsEveryStepToItsPalette) {
  TestApp();
  TFakeHost host;
  TWorkBitmap image;
  // The 4 by 4 image made with no palette given has 16 distinct palette colours, as asserted
  // below. Every one of the 16 steps must land on one of them.
  InitImage(image, 4, 4, nullptr, 4);
  host.Image = &image;
  host.Left = RGB(20, 90, 200);
  host.Right = RGB(240, 10, 60);
  std::set<TColor> palette;
  for (int i = 0; i < image.GetPalette()->Count; ++i) palette.insert(EntryColor(image.GetPalette()->Entries[i]));
  ASSERT_EQ(palette.size(), 16u);
  TSmoothColorForm form;
  std::set<TColor> seen;
  for (int step = 0; step < 16; ++step) {
    form.CurentStepEdit->setValue(step);
    form.CurentStepEditChange();
    EXPECT_TRUE(palette.count(form.NextColor->Color())) << "step " << step;
    seen.insert(form.NextColor->Color());
  }
  EXPECT_GT(seen.size(), 2u);  // it does move along the way
}

TEST(SmoothColor, WideEnoughForItsWholeTitle) {
  TSmoothColorForm form;
  QFont bold = QApplication::font();
  bold.setBold(true);
  // The room for the icon and the three title-bar buttons is reckoned as four line heights of the
  // normal font.
  const QFontMetrics fm(QApplication::font());
  // The title in bold, an icon and three title-bar buttons.
  EXPECT_GE(form.width(), QFontMetrics(bold).horizontalAdvance(form.windowTitle()) + 4 * fm.height());
  EXPECT_EQ(form.Notebook1->width(), form.width());
}

TEST(SmoothColor, NextAndPrevKeysStepWithinTheBox) {
  TestApp();
  TFakeHost host;
  host.Left = clBlack;
  host.Right = clWhite;
  TSmoothColorForm form;
  form.Notebook1->SetActivePage("Pixel");
  EXPECT_EQ(form.Notebook1->ActivePage(), "Pixel");
  // An unknown page name leaves the active page as it was.
  form.Notebook1->SetActivePage("Nothing");
  EXPECT_EQ(form.Notebook1->ActivePage(), "Pixel");
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // F12 steps forward and F11 steps back. Step 2 of black to white gives 34, which is 255 * 2 /
  // 15, the result with 16 steps.
  QTest::keyClick(&form, Qt::Key_F12);
  QTest::keyClick(&form, Qt::Key_F12);
  EXPECT_EQ(form.CurentStepEdit->value(), 2);
  EXPECT_EQ(form.NextColor->Color(), RGB(34, 34, 34));
  QTest::keyClick(&form, Qt::Key_F11);
  EXPECT_EQ(form.CurentStepEdit->value(), 1);
  form.ResetAct->Execute();
  EXPECT_EQ(form.CurentStepEdit->value(), 0);
  // Decrementing at step 0 stays at 0, and incrementing at the last step of 256 stays at 255.
  form.DecColorAct->Execute();
  EXPECT_EQ(form.CurentStepEdit->value(), 0);
  EXPECT_EQ(form.NextColor->Color(), clBlack);
  form.StepCountEdit->setValue(256);
  form.CurentStepEdit->setValue(255);
  form.IncColorAct->Execute();
  EXPECT_EQ(form.CurentStepEdit->value(), 255);
  EXPECT_EQ(form.NextColor->Color(), clWhite);
}

TEST(SmoothColor, PlacedInTheZoomPanelsCornerAndReportsToTheHost) {
  TestApp();
  TFakeHost host;
  host.ZoomPanel = QRect(300, 200, 400, 300);
  TSmoothColorForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The frame's top-right corner meets the zoom panel's top-right corner: x is 300 + 400 minus the
  // frame width, and y is 200.
  EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(300 + 400 - form.frameGeometry().width(), 200));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);

  form.NextColor->SetColor(clTeal);
  form.NextColor->MouseEnter();
  form.NextColor->MouseLeave();
  form.hide();  // the main window's own toggle: no report
  form.show();
  form.close();
  // The host hears the swatch enter with its colour, then the leave, then one "closed" from
  // close() alone.
  EXPECT_EQ(host.Log, (std::vector<std::string>{"enter " + std::to_string(clTeal), "leave", "closed"}));
  EXPECT_FALSE(form.isVisible());
}
