/*
 * Tests TDrawGrid's mapping between cells and pixels, its selection through OnSelectCell from
 * code, mouse and keys, and scrolling to the current cell. Also tests TPanel's click, double-click
 * and mouse-down events. All are driven with QTest, and the grid is shown only where scrolling
 * needs an exposed window. TGrid gives each test the same grid of 5 by 4 cells with a 16-pixel
 * fixed column.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "platform/system/Exceptions.h"
#include "platform/ui/DrawGrid.h"
#include "platform/ui/Panel.h"
#include "testsupport/QtTestApp.h"

using namespace plat;

namespace {

struct TGrid {
  TGrid() {
    grid.SetColCount(5);
    grid.SetRowCount(4);
    grid.SetDefaultColWidth(20);
    grid.SetDefaultRowHeight(10);
    grid.SetColWidth(0, 16);
    // The fixed column and its line (16 + 1) plus four columns of 20 + 1 give 101 pixels; four
    // rows of 10 + 1 give 44, so every cell is exactly visible.
    grid.resize(16 + 1 + 21 * 4, 11 * 4);
  }
  TDrawGrid grid;
};

}  // namespace

TEST(ShellDrawGrid, CellsAndPointsAgree) {
  TestApp();
  TGrid g;
  EXPECT_EQ(g.grid.CellRect(0, 0), QRect(0, 0, 16, 10));
  // Cell (2,1) starts after column 0 and its line (17) and column 1 and its line (21): x 38. y is
  // row 0 plus its line: 11.
  EXPECT_EQ(g.grid.CellRect(2, 1), QRect(38, 11, 20, 10));
  // A point on the line after a cell maps to that cell, so (16,10) stays in (0,0) and (58,21) in
  // (2,1); points outside 101 x 44 give -1, -1.
  struct Case {
    int x, y, col, row;
  } cases[] = {{0, 0, 0, 0}, {16, 10, 0, 0}, {17, 11, 1, 1}, {58, 21, 2, 1},
               {101, 5, -1, -1}, {-1, 5, -1, -1}, {5, 44, -1, -1}};
  for (const auto& c : cases) {
    int col = 9, row = 9;
    g.grid.MouseToCell(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
  g.grid.SetOptions(0);  // no lines, no line width
  EXPECT_EQ(g.grid.GridLineWidth(), 0);
  // With no lines, x is 16 + 20 = 36 and y is 10.
  EXPECT_EQ(g.grid.CellRect(2, 1), QRect(36, 10, 20, 10));
  g.grid.SetDefaultColWidth(30);  // resets the fixed column's own width too
  EXPECT_EQ(g.grid.ColWidth(0), 30);
  g.grid.SetColCount(0);
  EXPECT_EQ(g.grid.ColCount(), 1);
  EXPECT_EQ(g.grid.FixedCols(), 0);
}

TEST(ShellDrawGrid, SelectionAsksFirstFromCodeMouseAndKeys) {
  TestApp();
  TGrid g;
  std::vector<std::pair<int, int>> asked;
  bool allow = true;
  g.grid.OnSelectCell = [&](TDrawGrid&, int c, int r, bool& can) {
    asked.push_back({c, r});
    can = allow;
  };
  // The handler sees each request before it applies; a refused one is still recorded but leaves
  // Row at 1.
  g.grid.SetCol(3);
  EXPECT_EQ(g.grid.Col(), 3);
  allow = false;
  g.grid.SetRow(2);
  EXPECT_EQ(g.grid.Row(), 1);  // refused
  allow = true;
  // (40,25) lies in column 2 (x 38 to 57) and row 2 (y 22 to 31).
  QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, QPoint(40, 25));
  EXPECT_EQ(std::make_pair(g.grid.Col(), g.grid.Row()), std::make_pair(2, 2));
  QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, QPoint(5, 5));  // fixed: no selection
  QTest::keyClick(&g.grid, Qt::Key_Down);
  QTest::keyClick(&g.grid, Qt::Key_Left);
  QTest::keyClick(&g.grid, Qt::Key_Left);  // stops at the fixed column
  EXPECT_EQ(std::make_pair(g.grid.Col(), g.grid.Row()), std::make_pair(1, 3));
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}}));
  EXPECT_THROW(g.grid.SetCol(5), plat::Exception);
  EXPECT_THROW(g.grid.SetRow(0), plat::Exception);
}

TEST(ShellDrawGrid, TheCurrentCellIsScrolledIntoView) {
  TestApp();
  TGrid g;
  g.grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.grid));
  g.grid.SetScrollBars(ssNone);
  g.grid.SetRowCount(20);
  // Only four rows fit in 44 pixels, so selecting row 10 moves TopRow, and rows out of view report
  // an empty CellRect.
  g.grid.SetRow(10);
  EXPECT_GT(g.grid.TopRow(), 1);
  EXPECT_FALSE(g.grid.CellRect(1, 10).isEmpty());
  EXPECT_TRUE(g.grid.CellRect(1, 1).isEmpty());
  g.grid.SetRow(1);
  EXPECT_EQ(g.grid.TopRow(), 1);
}

TEST(ShellPanel, SecondPressOfADoubleClickIsNoSecondClick) {
  TestApp();
  TPanel panel;
  panel.resize(50, 50);
  std::vector<std::string> log;
  panel.OnClick = [&](TPanel&) { log.push_back("click"); };
  panel.OnDblClick = [&](TPanel&) { log.push_back("dblclick"); };
  panel.OnMouseDown = [&](TPanel&, TMouseButton b, TShiftState s, int, int) {
    log.push_back(std::string("down") + (b == mbLeft ? "L" : "R") + (s & ssDouble ? "2" : ""));
  };
  QTest::mouseClick(&panel, Qt::LeftButton);
  QTest::mouseDClick(&panel, Qt::LeftButton);
  // The double click adds dblclick and then a down flagged ssDouble, with no second click after
  // it.
  EXPECT_EQ(log, (std::vector<std::string>{"downL", "click", "dblclick", "downL2"}));
  log.clear();
  QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(60, 10));  // released outside
  QTest::mouseClick(&panel, Qt::RightButton);
  // A release outside the panel and a right-button click give only their down events, with no
  // click.
  EXPECT_EQ(log, (std::vector<std::string>{"downL", "downR"}));
}
