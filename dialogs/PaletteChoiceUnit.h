#pragma once
// The palette chooser: the stored palette files of the palettes folder in a
// list, the selected one shown as a grid of colour cells from which a colour
// can be dragged. Embedded by the palette windows. Also the two objects that
// carry colours between the palette windows.
#include <QFrame>

#include <memory>
#include <string>
#include <vector>

#include "documents/GraphUtils.h"
#include "platform/graphics/Color.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/DrawGrid.h"
#include "platform/ui/FileListBox.h"

class QBoxLayout;

// The palettes folder (documents/PaletteFolder.h) of this program, with its
// trailing separator.
std::string PalettesFolder();

// One colour; SourceCol and SourceRow name the cell of the palette editor's
// own grid it comes from, -1 when it comes from elsewhere.
class TDragColor : public plat::TDragObject {
public:
  plat::TColor Color = plat::clBlack;
  int SourceRow = -1;
  int SourceCol = -1;
};

// A run of colours, filled along the rows (RowOrder) or down the columns.
class TDragGroup : public plat::TDragObject {
public:
  bool RowOrder = false;
  std::vector<plat::TColor> Colors;
};

class TPaletteChoiceFrame : public QFrame {
public:
  explicit TPaletteChoiceFrame(QWidget* owner = nullptr);
  ~TPaletteChoiceFrame() override;

  plat::TDrawGrid* ColorGrid;    // 53 pixels wide beside the list
  plat::TFileListBox* lbPalettes;  // mask "*.plt*"

  std::unique_ptr<TWorkPalette> Palette;  // version 0x0300, count 0 at first
  std::string PalettesFolder;             // full path, trailing separator
  bool MarkSelection = false;

  // Loads the selected file (the default palette when none is), then lays
  // the grid out. A damaged file is refused: the selection is dropped, the
  // default palette shown and the error raised.
  void lbPalettesChange();
  void LayoutGrid();
  void SetMarkSelection(bool value);
  // The list above the grid (the palette editor's arrangement), listHeight
  // pixels high; by default the grid stands left of the list.
  void SetListOnTop(int listHeight);

  void ColorGridDrawCell(int col, int row, const QRect& rect, QPainter& p);
  void ColorGridMouseDown(plat::TMouseButton button, int x, int y);
  // A cell past the palette's entries holds no colour: no drag.
  std::unique_ptr<plat::TDragObject> ColorGridStartDrag();

protected:
  // The grid's resize (FrameResize) lays it out again.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  int EntryCount() const;
  QBoxLayout* FLayout;
};

// Draws a palette cell: the entry's colour below count, silver beyond; the
// selected cell outlined in the contrasting colour when marked.
void DrawPaletteCell(const TWorkPalette& palette, int index, const QRect& rect, bool selected,
                     bool mark, QPainter& p);
