#include <gtest/gtest.h>

#include <QTest>

#include "controls/PicDrawGrid.h"
#include "controls/tests/ControlsTestApp.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

using namespace plat;

namespace {

std::unique_ptr<TBitmap> Solid(int w, int h, TColor c) {
  auto b = std::make_unique<TBitmap>(w, h, pf24bit);
  FillRect(*b, Rect(0, 0, w, h), c);
  return b;
}

// The grid of the frame preview: one fixed row and column of 16 pixels.
struct TPreview {
  TPreview(int cols, int rows, int cell) {
    grid.SetColCount(cols);
    grid.SetRowCount(rows);
    grid.SetDefaultColWidth(cell);
    grid.SetDefaultRowHeight(cell);
    grid.SetColWidth(0, 16);
    grid.SetRowHeight(0, 16);
    grid.SetColor(clTeal);
    grid.resize(16 + 1 + (cell + 1) * (cols - 1), 16 + 1 + (cell + 1) * (rows - 1));
  }
  // Colour of pixel (x, y) of the cell's own coordinates.
  TColor At(const QImage& shot, int col, int row, int x, int y) {
    QRect r = grid.CellRect(col, row);
    return SwapRB(shot.pixel(r.x() + x, r.y() + y) & 0xFFFFFF);
  }
  TPicDrawGrid grid;
};

}  // namespace

TEST(PicDrawGrid, CellIndexInReadingOrder) {
  ControlsApp();
  TPicDrawGrid grid;
  grid.SetColCount(4);
  grid.SetRowCount(3);
  std::vector<std::unique_ptr<TBitmap>> pics;
  for (int i = 0; i < 6; ++i) pics.push_back(Solid(2, 2, clRed));
  struct Case {
    int col, row, count, index;
  } cases[] = {{1, 1, 1, 0}, {3, 2, 6, 5}, {3, 2, 5, -1}, {1, 2, 6, 3}, {2, 1, 0, -1}};
  for (const auto& c : cases) {
    grid.PictureList().clear();
    for (int i = 0; i < c.count; ++i) grid.PictureList().push_back(pics[size_t(i)].get());
    EXPECT_EQ(grid.GetCellIndex(c.col, c.row), c.index) << c.col << "," << c.row;
  }
}

TEST(PicDrawGrid, SmallPictureCentredWithRaisedEdgeLargeOnesScaled) {
  ControlsApp();
  TPreview p(4, 2, 32);
  auto small = Solid(16, 16, clRed), exact = Solid(26, 26, clLime), wide = Solid(52, 26, clBlue);
  p.grid.PictureList() = {small.get(), exact.get(), wide.get()};
  QImage shot = p.grid.grab().toImage();

  // 16 x 16 at (8, 8): offset (5, 5) from the 26 x 26 inner area at (3, 3).
  EXPECT_EQ(p.At(shot, 1, 1, 8, 8), clRed);
  EXPECT_EQ(p.At(shot, 1, 1, 23, 23), clRed);
  EXPECT_EQ(p.At(shot, 1, 1, 5, 10), ColorToRGB(SysColor(COLOR_3DLIGHT)));  // inner edge
  EXPECT_EQ(p.At(shot, 1, 1, 7, 8), clTeal);
  EXPECT_EQ(p.At(shot, 1, 1, 4, 5), ColorToRGB(clBtnHighlight));           // outer edge
  EXPECT_EQ(p.At(shot, 1, 1, 27, 26), ColorToRGB(SysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(p.At(shot, 1, 1, 26, 25), ColorToRGB(clBtnShadow));
  EXPECT_EQ(p.At(shot, 1, 1, 3, 3), clTeal);
  // Selected without the focus: a navy frame.
  EXPECT_EQ(p.At(shot, 1, 1, 0, 0), clNavy);
  EXPECT_EQ(p.At(shot, 1, 1, 31, 31), clNavy);

  // 26 x 26 does not fit: stretched at ratio 1, no edge.
  EXPECT_EQ(p.At(shot, 2, 1, 3, 3), clLime);
  EXPECT_EQ(p.At(shot, 2, 1, 28, 28), clLime);
  EXPECT_EQ(p.At(shot, 2, 1, 2, 2), clTeal);
  EXPECT_EQ(p.At(shot, 2, 1, 0, 0), clTeal);  // not selected: frame in the grid colour

  // 52 x 26 becomes 26 x 13, centred vertically: rows 9 to 21.
  EXPECT_EQ(p.At(shot, 3, 1, 3, 9), clBlue);
  EXPECT_EQ(p.At(shot, 3, 1, 28, 21), clBlue);
  EXPECT_EQ(p.At(shot, 3, 1, 10, 8), clTeal);
  EXPECT_EQ(p.At(shot, 3, 1, 10, 22), clTeal);
}

TEST(PicDrawGrid, EmptyCellShowsBackgroundAndFrameAndTheFocusMarks) {
  ControlsApp();
  QWidget window;
  TPreview p(2, 2, 32);
  p.grid.setParent(&window);
  p.grid.SetMarkColor(clRed);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  p.grid.setFocus();
  ASSERT_TRUE(p.grid.hasFocus());
  QImage shot = p.grid.grab().toImage();
  EXPECT_EQ(p.At(shot, 1, 1, 0, 0), clRed);
  EXPECT_EQ(p.At(shot, 1, 1, 31, 16), clRed);
  EXPECT_EQ(p.At(shot, 1, 1, 16, 16), clTeal);
  EXPECT_EQ(p.At(shot, 0, 0, 5, 5), ColorToRGB(clBtnFace));  // fixed cells: the fixed colour only
}
