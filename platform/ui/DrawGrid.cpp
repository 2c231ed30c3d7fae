#include "platform/ui/DrawGrid.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/system/Exceptions.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"

namespace plat {

// Starts with 5 columns of 64 and 5 rows of 24 pixels; with one fixed row and column, the current
// cell (1, 1) is the first selectable one.
TDrawGrid::TDrawGrid(QWidget* parent)
    : QAbstractScrollArea(parent), FColWidths(5, 64), FRowHeights(5, 24) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  UpdateScrollBars();
}

void TDrawGrid::Changed() {
  // Keeps Col, Row, LeftCol and TopRow at or past the fixed cells and inside the counts; FixedCols
  // stays below ColCount, so the bounds never cross.
  FCol = std::clamp(FCol, FFixedCols, ColCount() - 1);
  FRow = std::clamp(FRow, FFixedRows, RowCount() - 1);
  FLeftCol = std::clamp(FLeftCol, FFixedCols, ColCount() - 1);
  FTopRow = std::clamp(FTopRow, FFixedRows, RowCount() - 1);
  UpdateScrollBars();
  viewport()->update();
}

void TDrawGrid::SetColCount(int n) {
  // A count below 1 becomes 1 and fixed columns shrink to leave one scrollable column, so
  // SetColCount(0) leaves one column and none fixed.
  n = std::max(n, 1);
  FColWidths.resize(size_t(n), FDefaultColWidth);
  if (FFixedCols >= n) FFixedCols = n - 1;
  Changed();
}

void TDrawGrid::SetRowCount(int n) {
  n = std::max(n, 1);
  FRowHeights.resize(size_t(n), FDefaultRowHeight);
  if (FFixedRows >= n) FFixedRows = n - 1;
  Changed();
}

void TDrawGrid::SetFixedCols(int n) {
  FFixedCols = std::clamp(n, 0, ColCount() - 1);
  Changed();
}

void TDrawGrid::SetFixedRows(int n) {
  FFixedRows = std::clamp(n, 0, RowCount() - 1);
  Changed();
}

void TDrawGrid::SetDefaultColWidth(int w) {
  FDefaultColWidth = std::max(w, 0);
  std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
  Changed();
}

void TDrawGrid::SetDefaultRowHeight(int h) {
  FDefaultRowHeight = std::max(h, 0);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  Changed();
}

int TDrawGrid::ColWidth(int col) const {
  if (col < 0 || col >= ColCount()) throw Exception("Grid index out of range");
  return FColWidths[size_t(col)];
}

void TDrawGrid::SetColWidth(int col, int w) {
  if (col < 0 || col >= ColCount()) throw Exception("Grid index out of range");
  FColWidths[size_t(col)] = std::max(w, 0);
  Changed();
}

int TDrawGrid::RowHeight(int row) const {
  if (row < 0 || row >= RowCount()) throw Exception("Grid index out of range");
  return FRowHeights[size_t(row)];
}

void TDrawGrid::SetRowHeight(int row, int h) {
  if (row < 0 || row >= RowCount()) throw Exception("Grid index out of range");
  FRowHeights[size_t(row)] = std::max(h, 0);
  Changed();
}

void TDrawGrid::SetOptions(TGridOptions o) {
  FOptions = o;
  Changed();
}

int TDrawGrid::GridLineWidth() const {
  // Any of the four line options gives a 1-pixel line after every cell, even where that kind of
  // line is not drawn, so fixed and scrolled cells share one geometry.
  return FOptions & (goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine) ? 1 : 0;
}

void TDrawGrid::SetScrollBars(TScrollStyle s) {
  FScrollBars = s;
  UpdateScrollBars();
}

void TDrawGrid::SetColor(TColor c) {
  FColor = c;
  viewport()->update();
}

void TDrawGrid::SetFixedColor(TColor c) {
  FFixedColor = c;
  viewport()->update();
}

int TDrawGrid::Start(bool cols, int index) const {
  const auto& sizes = cols ? FColWidths : FRowHeights;
  int fixed = cols ? FFixedCols : FFixedRows, first = cols ? FLeftCol : FTopRow;
  int lw = GridLineWidth(), pos = 0;
  // Cells scrolled off between the fixed ones and the first shown have no position and give -1.
  if (index >= fixed && index < first) return -1;
  // Example: widths of 64, a line of 1, one fixed column and LeftCol 3 put column 4 at 65 + 65 =
  // 130.
  for (int i = 0; i < fixed && i < index; ++i) pos += sizes[size_t(i)] + lw;
  for (int i = first; i < index; ++i) pos += sizes[size_t(i)] + lw;
  return pos;
}

QRect TDrawGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return QRect();
  int x = Start(true, col), y = Start(false, row);
  // A cell that starts inside the client area keeps its full size even when it runs past the edge.
  if (x < 0 || y < 0 || x >= viewport()->width() || y >= viewport()->height()) return QRect();
  return QRect(x, y, FColWidths[size_t(col)], FRowHeights[size_t(row)]);
}

bool TDrawGrid::MouseToCell(int x, int y, int& col, int& row) const {
  auto find = [this](bool cols, int p) {
    const auto& sizes = cols ? FColWidths : FRowHeights;
    int fixed = cols ? FFixedCols : FFixedRows, first = cols ? FLeftCol : FTopRow;
    int lw = GridLineWidth(), pos = 0;
    if (p < 0) return -1;
    // Each step covers a cell and its trailing line: with widths of 64 and a line of 1, x = 64 is
    // still column 0 and x = 65 the first scrolled column.
    auto step = [&](int i) {
      int end = pos + sizes[size_t(i)] + lw;
      bool hit = p < end;
      pos = end;
      return hit;
    };
    for (int i = 0; i < fixed; ++i)
      if (step(i)) return i;
    for (int i = first; i < int(sizes.size()); ++i)
      if (step(i)) return i;
    return -1;
  };
  col = find(true, x);
  row = find(false, y);
  // A miss on either axis reports both as -1.
  if (col < 0 || row < 0) {
    col = row = -1;
    return false;
  }
  return true;
}

void TDrawGrid::InvalidateCell(int col, int row) {
  QRect r = CellRect(col, row);
  // Widened by the line width so the line after the cell, which is drawn with it, repaints too.
  if (!r.isEmpty()) viewport()->update(r.adjusted(0, 0, GridLineWidth(), GridLineWidth()));
}

void TDrawGrid::DrawCell(int col, int row, const QRect& rect, TGridDrawState state, QPainter& p) {
  if (DefaultDrawing) p.fillRect(rect, ToQColor(state & gdFixed ? FFixedColor : FColor));
  if (OnDrawCell) RunGuarded([&] { OnDrawCell(*this, col, row, rect, state, p); });
}

bool TDrawGrid::SelectCell(int col, int row) {
  bool can = true;
  // OnSelectCell is called unguarded; an exception from it reaches FocusCell's caller, which the
  // mouse and key handlers guard.
  if (OnSelectCell) OnSelectCell(*this, col, row, can);
  return can;
}

void TDrawGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), ToQColor(FColor));
  int lw = GridLineWidth();
  QColor fixedLine = ToQColor(clBlack), line = ToQColor(clSilver);
  auto rows = [&](auto&& fn) {
    for (int r = 0; r < FFixedRows; ++r) fn(r);
    // Fixed rows come first, then rows from TopRow until one starts at or past the bottom edge.
    for (int r = FTopRow; r < RowCount() && Start(false, r) < viewport()->height(); ++r) fn(r);
  };
  rows([&](int r) {
    auto cell = [&](int c) {
      QRect rect = CellRect(c, r);
      // Cells of zero width or height are skipped and draw neither content nor lines.
      if (rect.isEmpty() && (FColWidths[size_t(c)] == 0 || FRowHeights[size_t(r)] == 0)) return;
      bool fixed = c < FFixedCols || r < FFixedRows;
      TGridDrawState st = fixed ? gdFixed : 0;
      // Only a non-fixed current cell is drawn selected, and focused only while the grid has
      // focus.
      if (!fixed && c == FCol && r == FRow) st |= gdSelected | (hasFocus() ? gdFocused : 0);
      p.save();
      // The clip keeps OnDrawCell off the cell's lines and its neighbours.
      p.setClipRect(rect);
      DrawCell(c, r, rect, st, p);
      p.restore();
      if (lw == 0) return;
      bool vert = FOptions & (fixed ? goFixedVertLine : goVertLine);
      bool horz = FOptions & (fixed ? goFixedHorzLine : goHorzLine);
      QColor lc = fixed ? fixedLine : line;
      // The vertical line runs lw past the bottom so it also fills the corner where the two lines
      // meet.
      if (vert) p.fillRect(rect.x() + rect.width(), rect.y(), lw, rect.height() + lw, lc);
      if (horz) p.fillRect(rect.x(), rect.y() + rect.height(), rect.width() + lw, lw, lc);
    };
    for (int c = 0; c < FFixedCols; ++c) cell(c);
    for (int c = FLeftCol; c < ColCount() && Start(true, c) < viewport()->width(); ++c) cell(c);
  });
}

void TDrawGrid::FocusCell(int col, int row) {
  // Reselecting the current cell does nothing and does not ask OnSelectCell.
  if (col == FCol && row == FRow) return;
  // Fixed cells count as out of range here.
  if (col < FFixedCols || col >= ColCount() || row < FFixedRows || row >= RowCount())
    throw Exception("Grid index out of range");
  if (!SelectCell(col, row)) return;
  MoveTo(col, row);
}

void TDrawGrid::MoveTo(int col, int row) {
  InvalidateCell(FCol, FRow);
  FCol = col;
  FRow = row;
  // Scroll the new current cell into view.
  if (FCol < FLeftCol) FLeftCol = FCol;
  while (FLeftCol < FCol && LastFullyVisible(true) < FCol) ++FLeftCol;
  // A row above the view becomes TopRow at once. For a row below, TopRow advances one row at a
  // time until the row is fully visible or at the top. Columns above work the same way.
  if (FRow < FTopRow) FTopRow = FRow;
  while (FTopRow < FRow && LastFullyVisible(false) < FRow) ++FTopRow;
  UpdateScrollBars();
  viewport()->update();
}

int TDrawGrid::LastFullyVisible(bool cols) const {
  const auto& sizes = cols ? FColWidths : FRowHeights;
  int extent = cols ? viewport()->width() : viewport()->height();
  int first = cols ? FLeftCol : FTopRow, last = first;
  for (int i = first; i < int(sizes.size()); ++i) {
    // Start counts the fixed cells too, and the first shown cell is returned even when it alone
    // does not fit.
    if (Start(cols, i) + sizes[size_t(i)] > extent) break;
    last = i;
  }
  return last;
}

void TDrawGrid::SetLeftCol(int col) {
  FLeftCol = std::clamp(col, FFixedCols, ColCount() - 1);
  UpdateScrollBars();
  viewport()->update();
}

void TDrawGrid::SetTopRow(int row) {
  FTopRow = std::clamp(row, FFixedRows, RowCount() - 1);
  UpdateScrollBars();
  viewport()->update();
}

void TDrawGrid::UpdateScrollBars() {
  // The last first-cell that still fills the client area.
  auto maxFirst = [this](bool cols) {
    const auto& sizes = cols ? FColWidths : FRowHeights;
    int fixed = cols ? FFixedCols : FFixedRows, lw = GridLineWidth();
    int extent = cols ? viewport()->width() : viewport()->height();
    for (int i = 0; i < fixed; ++i) extent -= sizes[size_t(i)] + lw;
    int first = int(sizes.size()) - 1, used = 0;
    while (first >= fixed) {
      used += sizes[size_t(first)] + lw;
      if (used > extent) break;
      --first;
    }
    // Example: five columns of 64, a line of 1, one fixed column and a width of 200 leave 135
    // pixels. Columns 4 and 3 fit in 130 and column 2 overflows, so the answer is 3. When every
    // cell fits, the answer is the first scrollable cell.
    return std::max(fixed, std::min(first + 1, int(sizes.size()) - 1));
  };
  // setRange and setValue can call scrollContentsBy; the flag stops it from overwriting FLeftCol
  // and FTopRow from half-updated bars.
  FSyncing = true;
  int mc = maxFirst(true), mr = maxFirst(false);
  // Bar values count scrollable cells after the fixed ones, not pixels.
  horizontalScrollBar()->setRange(0, mc - FFixedCols);
  horizontalScrollBar()->setValue(FLeftCol - FFixedCols);
  verticalScrollBar()->setRange(0, mr - FFixedRows);
  verticalScrollBar()->setValue(FTopRow - FFixedRows);
  bool h = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
  bool v = FScrollBars == ssVertical || FScrollBars == ssBoth;
  setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  FSyncing = false;
}

void TDrawGrid::scrollContentsBy(int, int) {
  if (FSyncing) return;
  // The pixel deltas are ignored; the bar values give the first shown cells directly.
  FLeftCol = FFixedCols + horizontalScrollBar()->value();
  FTopRow = FFixedRows + verticalScrollBar()->value();
  viewport()->update();
}

void TDrawGrid::mousePressEvent(QMouseEvent* e) {
  int x = e->pos().x(), y = e->pos().y();
  if (e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    FClicked = true;
    int c, r;
    // A press on a fixed cell or outside every cell focuses the grid but leaves the selection.
    if (MouseToCell(x, y, c, r) && c >= FFixedCols && r >= FFixedRows)
      RunGuarded([&] { FocusCell(c, r); });
  }
  SendMouseButton(OnMouseDown, *this, *e);
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnDblClick) RunGuarded([&] { OnDblClick(*this); });
  SendMouseButton(OnMouseDown, *this, *e);
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* e) { SendMouseMove(OnMouseMove, *this, *e); }

void TDrawGrid::mouseReleaseEvent(QMouseEvent* e) {
  QPoint at = e->pos();
  SendMouseButton(OnMouseUp, *this, *e);
  // OnMouseUp comes first; OnClick needs a left press on this grid and a release inside the client
  // area.
  if (e->button() == Qt::LeftButton && FClicked) {
    FClicked = false;
    if (viewport()->rect().contains(at) && OnClick) RunGuarded([&] { OnClick(*this); });
  }
}

void TDrawGrid::keyPressEvent(QKeyEvent* e) {
  int c = FCol, r = FRow;
  switch (e->key()) {
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    // Home and End move within the current row only.
    case Qt::Key_Home: c = FFixedCols; break;
    case Qt::Key_End: c = ColCount() - 1; break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
  // At an edge the clamp keeps the same cell, which FocusCell then ignores.
  c = std::clamp(c, FFixedCols, ColCount() - 1);
  r = std::clamp(r, FFixedRows, RowCount() - 1);
  RunGuarded([&] { FocusCell(c, r); });
}

void TDrawGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The scroll ranges depend on the viewport size.
  UpdateScrollBars();
}

void TDrawGrid::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  // The current cell's gdFocused state changes with focus, so it repaints.
  InvalidateCell(FCol, FRow);
}

void TDrawGrid::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  InvalidateCell(FCol, FRow);
}

}  // namespace plat
