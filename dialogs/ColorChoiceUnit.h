#pragma once
// The "Choice color" picker: one colour from a palette grid, or any colour
// through the system colour dialog when the caller allows it. Made for one
// use by ChoosePaletteColor.
#include <QDialog>

#include "documents/GraphUtils.h"
#include "platform/graphics/Color.h"
#include "platform/ui/DrawGrid.h"
#include "platform/ui/Panel.h"

class QColorDialog;
class QLabel;
class QPushButton;

// Returned by ChoosePaletteColor when the user cancels.
constexpr plat::TColor NoChosenColor = plat::TColor(-1);

// The chosen colour after OK, NoChosenColor (-1) after Cancel. The palette is
// only read; null counts as empty.
plat::TColor ChoosePaletteColor(const TWorkPalette* palette, plat::TColor color, bool moreEnabled);

// Columns and rows of a palette grid: 2 columns up to 16 entries, 4 up to 32,
// 8 above; as many rows as the entries need.
void PaletteGridLayout(int entries, int& cols, int& rows);
// Lays the grid out by PaletteGridLayout (at least one row); the cells fill the
// grid's client area exactly, the leftover pixels going to the first columns and rows.
void LayoutColorGrid(plat::TDrawGrid& grid, int count);
// A palette grid: no fixed cells, lines or scroll bars, silver, drawn by its
// owner, cell (0, 0) current; hint "Color palette".
plat::TDrawGrid* MakePaletteGrid(QWidget* parent);
// Each channel below 128 becomes 255, the others 0.
plat::TColor ContrastColor(plat::TColor color);

class TfrmColorChoice : public QDialog {
public:
  explicit TfrmColorChoice(QWidget* owner = nullptr);
  ~TfrmColorChoice() override;

  plat::TPanel* Panel2;
  plat::TDrawGrid* ColorGrid;
  plat::TPanel* pnlColor;
  plat::TPanel* Panel3;
  QLabel* lblRGBL;
  QLabel* lblHTMLL;
  QPushButton* btnMore;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QColorDialog* ColorModal;

  const TWorkPalette* Palette = nullptr;  // the caller's
  plat::TColor ChosenColor = plat::clBlack;

  void SetPalette(const TWorkPalette* palette);
  void SetColor(plat::TColor color);

  void ColorGridDrawCell(int col, int row, const QRect& rect, plat::TGridDrawState state,
                         QPainter& p);
  void ColorGridSelectCell(int col, int row, bool& canSelect);
  void btnMoreClick();

private:
  // A count past the record's room is read as the room.
  int EntryCount() const;
};
