#pragma once
// A grid of cells that its owner draws: fixed rows and columns at the top and
// left, one selected cell (Col, Row) among the others, cell-wise scrolling.
// Geometry: cells lie side by side with GridLineWidth pixels of line after
// each; a point on the line after a cell belongs to that cell.
#include <QAbstractScrollArea>

#include <functional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/Input.h"

class QPainter;

namespace plat {

using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1, gdFocused = 2, gdFixed = 4;

using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8,
                       goDrawFocusSelected = 16, goThumbTracking = 32;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TDrawGrid : public QAbstractScrollArea {
public:
  explicit TDrawGrid(QWidget* parent = nullptr);

  int ColCount() const { return int(FColWidths.size()); }
  void SetColCount(int n);  // at least 1, and more than FixedCols
  int RowCount() const { return int(FRowHeights.size()); }
  void SetRowCount(int n);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int n);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int n);
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int w);  // resets every column's width
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int h);
  int ColWidth(int col) const;
  void SetColWidth(int col, int w);
  int RowHeight(int row) const;
  void SetRowHeight(int row, int h);
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions o);
  // 1, or 0 when no lines at all are drawn.
  int GridLineWidth() const;
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle s);

  int Col() const { return FCol; }
  int Row() const { return FRow; }
  // Ask OnSelectCell first; a refused or fixed cell leaves the selection.
  void SetCol(int col) { FocusCell(col, FRow); }
  void SetRow(int row) { FocusCell(FCol, row); }
  int LeftCol() const { return FLeftCol; }
  void SetLeftCol(int col);
  int TopRow() const { return FTopRow; }
  void SetTopRow(int row);

  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor c);
  bool DefaultDrawing = true;

  // The cell's rectangle in the grid's client area (right and bottom
  // exclusive); empty when the cell is not visible.
  QRect CellRect(int col, int row) const;
  // The cell under a client point; false (and -1, -1) outside every cell.
  bool MouseToCell(int x, int y, int& col, int& row) const;
  void InvalidateCell(int col, int row);

  std::function<void(TDrawGrid& sender, int col, int row, const QRect& rect, TGridDrawState state,
                     QPainter& painter)>
      OnDrawCell;
  std::function<void(TDrawGrid& sender, int col, int row, bool& canSelect)> OnSelectCell;
  std::function<void(TDrawGrid& sender)> OnClick, OnDblClick;
  TMouseButtonEvent<TDrawGrid> OnMouseDown, OnMouseUp;
  TMouseMoveEvent<TDrawGrid> OnMouseMove;

protected:
  // Draws one cell; fills it by default and hands it to OnDrawCell.
  virtual void DrawCell(int col, int row, const QRect& rect, TGridDrawState state, QPainter& p);
  virtual bool SelectCell(int col, int row);

  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  void FocusCell(int col, int row);
  void MoveTo(int col, int row);
  void Changed();
  void UpdateScrollBars();
  int LastFullyVisible(bool cols) const;
  // Client x (or y) of where a scrolled column (row) starts.
  int Start(bool cols, int index) const;

  std::vector<int> FColWidths, FRowHeights;
  int FFixedCols = 1, FFixedRows = 1;
  int FDefaultColWidth = 64, FDefaultRowHeight = 24;
  TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
  TScrollStyle FScrollBars = ssBoth;
  int FCol = 1, FRow = 1, FLeftCol = 1, FTopRow = 1;
  TColor FColor = clWindow, FFixedColor = clBtnFace;
  bool FClicked = false, FSyncing = false;
};

}  // namespace plat
