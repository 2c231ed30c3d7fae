/*
 * Lets the user pick a colour from a work palette shown as a grid of swatches, or from a standard
 * colour dialog opened by More. ChoosePaletteColor builds the dialog and gives it the palette, the
 * More state and the start colour. It runs the dialog modally and returns ChosenColor, or
 * NoChosenColor when the dialog is not accepted. SetPalette lays out the grid for the entry count,
 * which is capped at MaxPaletteEntries. Picking a cell and picking in More both go through
 * SetColor, which updates the swatch panel and the RGB and HTML labels.
 */
#include "dialogs/ColorChoiceUnit.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Help.h"

using namespace plat;

TColor ChoosePaletteColor(const TWorkPalette* palette, TColor color, bool moreEnabled) {
  // The main form owns the dialog when an application object exists; otherwise the dialog has no
  // owner.
  QWidget* owner = TApplication::Instance() ? TApplication::Instance()->MainForm() : nullptr;
  TfrmColorChoice dialog(owner);
  dialog.SetPalette(palette);
  dialog.btnMore->setEnabled(moreEnabled);
  dialog.SetColor(color);
  // Cancel and closing the window both give NoChosenColor.
  if (plat::ExecModal(dialog) != QDialog::Accepted) return NoChosenColor;
  return dialog.ChosenColor;
}

void PaletteGridLayout(int entries, int& cols, int& rows) {
  // 16 entries or fewer get 2 columns, up to 32 get 4, and more get 8. For example, 20 entries
  // give 4 columns.
  cols = entries <= 16 ? 2 : entries <= 32 ? 4 : 8;
  // Rounds up: 20 entries in 4 columns give 5 rows, and 0 entries give 0 rows.
  rows = entries / cols + (entries % cols > 0 ? 1 : 0);
}

void LayoutColorGrid(TDrawGrid& grid, int count) {
  int cols, rows;
  PaletteGridLayout(count, cols, rows);
  // At least one row, so the divisions below never divide by zero and an empty palette still shows
  // one silver row.
  rows = std::max(1, rows);
  grid.SetColCount(cols);
  grid.SetRowCount(rows);
  // Without frame and scroll bars the client area is the whole control.
  const QSize client = grid.contentsRect().size();
  grid.SetDefaultColWidth(client.width() / cols);
  grid.SetDefaultRowHeight(client.height() / rows);
  // Spreads the leftover pixels over the first columns and rows. A width of 149 in 4 columns gives
  // 37 each with column 0 at 38. A height of 304 in 5 rows gives 60 each with the first 4 rows at
  // 61.
  for (int c = 0; c < client.width() % cols; ++c) grid.SetColWidth(c, grid.DefaultColWidth() + 1);
  for (int r = 0; r < client.height() % rows; ++r) grid.SetRowHeight(r, grid.DefaultRowHeight() + 1);
  grid.viewport()->update();
}

TDrawGrid* MakePaletteGrid(QWidget* parent) {
  auto* grid = new TDrawGrid(parent);
  grid->setObjectName("ColorGrid");
  grid->setToolTip("Color palette");
  grid->SetFixedCols(0);
  grid->SetFixedRows(0);
  grid->SetOptions(goThumbTracking);
  grid->SetScrollBars(ssNone);
  grid->SetColor(clSilver);
  // Turned off so that OnDrawCell paints every cell itself.
  grid->DefaultDrawing = false;
  grid->SetCol(0);
  grid->SetRow(0);
  return grid;
}

TColor ContrastColor(TColor color) {
  // Each channel flips to the opposite extreme: RGB(200, 40, 128) becomes (0, 255, 0), since 128
  // is not below 128.
  auto flip = [](uint8_t v) { return uint8_t(v < 128 ? 255 : 0); };
  return RGB(flip(GetRValue(color)), flip(GetGValue(color)), flip(GetBValue(color)));
}

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w = 0) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  // With a width, the label is fixed at that width and one line high; otherwise it is sized to its
  // text.
  if (w > 0)
    label->resize(w, label->sizeHint().height());
  else
    label->adjustSize();
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, w, 26);
  // Auto-default is off, so Enter goes only to OK, the one default button.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TfrmColorChoice::TfrmColorChoice(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Choice color");
  setFixedSize(324, 304);
  SetHelpContext(this, 110);
  // Needed so the silver window colour is actually painted.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clSilver));
  setPalette(pal);

  Panel2 = new TPanel(this);
  Panel2->setObjectName("Panel2");
  Panel2->SetColor(clSilver);
  Panel2->SetBevelOuter(bvNone);
  Panel2->setGeometry(0, 0, 324, 304);

  // Cell (0, 0) before the handlers: the start colour stays.
  ColorGrid = MakePaletteGrid(Panel2);
  ColorGrid->setGeometry(0, 0, 149, 304);
  ColorGrid->OnDrawCell = [this](TDrawGrid&, int col, int row, const QRect& rect, TGridDrawState state,
                                 QPainter& p) { ColorGridDrawCell(col, row, rect, state, p); };
  ColorGrid->OnSelectCell = [this](TDrawGrid&, int col, int row, bool& can) {
    ColorGridSelectCell(col, row, can);
  };

  pnlColor = new TPanel(Panel2);
  pnlColor->setObjectName("pnlColor");
  pnlColor->SetBevelOuter(bvLowered);
  pnlColor->setGeometry(160, 8, 154, 90);

  Panel3 = new TPanel(Panel2);
  Panel3->setObjectName("Panel3");
  Panel3->SetColor(clSilver);
  Panel3->setGeometry(160, 106, 154, 58);
  MakeLabel(Panel3, "RGB:", 8, 8);
  MakeLabel(Panel3, "HTML:", 8, 32);
  lblRGBL = MakeLabel(Panel3, "", 56, 8, 92);
  lblRGBL->setObjectName("lblRGBL");
  lblHTMLL = MakeLabel(Panel3, "", 56, 32, 92);
  lblHTMLL->setObjectName("lblHTMLL");

  btnMore = MakeButton(Panel2, "btnMore", "More...", 160, 176, 154);
  btnMore->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  OKBtn = MakeButton(Panel2, "OKBtn", "OK", 160, 268, 74);
  OKBtn->setDefault(true);
  CancelBtn = MakeButton(Panel2, "CancelBtn", "Cancel", 240, 268, 74);
  connect(btnMore, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnMoreClick(); }); });
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // Made once with the dialog as its parent and reused on each click of More.
  ColorModal = new QColorDialog(this);
  ColorModal->setObjectName("ColorModal");
}

TfrmColorChoice::~TfrmColorChoice() = default;

int TfrmColorChoice::EntryCount() const {
  // A null palette gives 0 entries, and larger palettes are capped.
  return Palette ? std::min<int>(Palette->Count, MaxPaletteEntries) : 0;
}

void TfrmColorChoice::SetPalette(const TWorkPalette* palette) {
  Palette = palette;
  // The grid is laid out again for each new palette.
  LayoutColorGrid(*ColorGrid, EntryCount());
}

void TfrmColorChoice::SetColor(TColor color) {
  ChosenColor = color;
  pnlColor->SetColor(color);
  // The labels show the colour's RGB form, while ChosenColor and pnlColor keep the value as
  // passed.
  const TColor rgb = ColorToRGB(color);
  const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  lblRGBL->setText(QString("%1, %2, %3").arg(r).arg(g).arg(b));
  // Two upper-case hex digits per channel, in red, green, blue order.
  lblHTMLL->setText(QString::asprintf("#%02X%02X%02X", r, g, b));
}

void TfrmColorChoice::ColorGridDrawCell(int col, int row, const QRect& rect, TGridDrawState,
                                        QPainter& p) {
  // Index in reading order: with 4 columns, cell (1, 2) is entry 9.
  const int index = col + row * ColorGrid->ColCount();
  // Cells past the entries are painted silver.
  const TColor brush = index < EntryCount() ? EntryColor(Palette->Entries[index]) : clSilver;
  p.fillRect(rect, ToQColor(brush));
  if (col == ColorGrid->Col() && row == ColorGrid->Row()) {
    // A width-0 pen draws a one-pixel outline, and the rectangle is shrunk by one so the outline
    // stays inside the cell.
    p.setPen(QPen(ToQColor(ContrastColor(brush)), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

void TfrmColorChoice::ColorGridSelectCell(int col, int row, bool& canSelect) {
  const int index = col + row * ColorGrid->ColCount();
  // A silver cell past the entries holds no colour of the palette.
  canSelect = index < EntryCount();
  // A selected cell becomes the chosen colour at once.
  if (canSelect) SetColor(EntryColor(Palette->Entries[index]));
}

void TfrmColorChoice::btnMoreClick() {
  // The standard dialog opens on the colour chosen so far.
  ColorModal->setCurrentColor(ToQColor(ChosenColor));
  if (plat::ExecModal(*ColorModal) != QDialog::Accepted) return;
  const QColor c = ColorModal->selectedColor();
  // Only the red, green and blue channels are kept; alpha is dropped.
  SetColor(RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
}
