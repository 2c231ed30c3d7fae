// The palette editor's handlers: cells, mixer, gradient strip, drags, drops
// and the palette commands.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

#include <algorithm>

#include "dialogs/PaletteEditorUnit.h"
#include "dialogs/PaletteSizeUnit.h"
#include "dialogs/SavePaletteDlgUnit.h"
#include "dialogs/ColorChoiceUnit.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Services.h"
#include "platform/system/Types.h"
#include "platform/ui/BitmapBridge.h"

using namespace plat;

// A channel one above a multiple of 8 drops onto it and one below rises onto it. For example, 33
// becomes 32, 31 becomes 32 and 30 stays. 255 is left alone because 255 + 1 would wrap to 0 in a
// uint8_t.
uint8_t SnapGradientChannel(uint8_t v) {
  if (v % 8 == 1) return uint8_t(v - 1);
  if (v % 8 == 7 && v != 255) return uint8_t(v + 1);
  return v;
}

// Each channel is interpolated as a + (b - a) * i / (n - 1) and then snapped. For example, red
// running from 0 to 255 with n = 16 gives 85 at i = 5 and exactly 255 at i = 15. eSteps keeps n at
// least 2, so n - 1 is never zero.
TColor GradientColor(TColor first, TColor last, int n, int i) {
  // Clamping i makes any step past the end produce the last colour, so a From/To range reaching
  // beyond eSteps still yields valid colours.
  if (i >= n) i = n - 1;
  auto channel = [&](int a, int b) {
    return SnapGradientChannel(uint8_t(a + MulDiv(b - a, i, n - 1)));
  };
  return RGB(channel(GetRValue(first), GetRValue(last)), channel(GetGValue(first), GetGValue(last)),
             channel(GetBValue(first), GetBValue(last)));
}

// n & (n - 1) clears the lowest set bit, so the result is zero only for a single set bit. Zero
// itself is excluded.
bool IsPowerOfTwo(unsigned n) { return n != 0 && (n & (n - 1)) == 0; }

// The widths sum to exactly 256. For example, with n = 3 (w = 85, r = 1) the bands are x = 0 width
// 86, x = 86 width 85 and x = 171 width 85. With n = 256 every band is one pixel wide.
void StripBand(int n, int i, int& x, int& width) {
  const int w = 256 / n, r = 256 % n;
  x = i * w + std::min(i, r);
  width = w + (i < r ? 1 : 0);
}

namespace {

// Formats the colour as #RRGGBB in upper-case hex, the same text the status bar and the
// information boxes show.
QString Html(TColor c) { return QString::asprintf("#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c)); }

// Fills one information box for a cell index of whichever palette is passed, so both the edited
// grid and the stored-palette grid use it.
void ShowCell(const TWorkPalette& pal, int index, QLabel* idx, QLabel* rgb, QLabel* html) {
  // The index is shown even for a cell past the entries; only the colour fields are cleared there.
  idx->setText(QString::number(index));
  if (index >= std::min<int>(pal.Count, MaxPaletteEntries)) {
    // Past the entries there is no colour to tell.
    rgb->clear();
    html->clear();
    return;
  }
  const TColor c = EntryColor(pal.Entries[index]);
  rgb->setText(QString("%1, %2, %3").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c)));
  html->setText(Html(c));
}

}  // namespace

// Count is a 16-bit field, so it is capped to the Entries array before being used as a loop bound
// or a grid size.
int TfrmPaletteEditor::EntryCount() const { return std::min<int>(Palette->Count, MaxPaletteEntries); }

// Only the first count entries are copied, and entries beyond them keep whatever the buffer held.
// Passing the editor's own buffer skips the copy and just lays the grid out again, which is how
// resizes and the commands below refresh the grid.
void TfrmPaletteEditor::SetPalette(const TWorkPalette* palette) {
  if (palette != Palette.get()) {
    const int count = std::min<int>(palette->Count, MaxPaletteEntries);
    Palette->Version = palette->Version;
    Palette->Count = uint16_t(count);
    std::copy(palette->Entries, palette->Entries + count, Palette->Entries);
  }
  LayoutColorGrid(*ColorGrid, EntryCount());
}

// A cell outside the grid is ignored. Cells are stored row by row, so col 2, row 1 in an 8-column
// grid writes entry 10. Count is not changed here.
void TfrmPaletteEditor::SetCellColor(TColor color, int col, int row) {
  if (col < 0 || col >= ColorGrid->ColCount() || row < 0 || row >= ColorGrid->RowCount()) return;
  Palette->Entries[col + row * ColorGrid->ColCount()] = ColorEntry(color);
  ColorGrid->viewport()->update();
}

// Returns 0 for a cell outside the grid, so a swap involving such a cell stores 0.
TColor TfrmPaletteEditor::GetCellColor(int col, int row) const {
  if (col < 0 || col >= ColorGrid->ColCount() || row < 0 || row >= ColorGrid->RowCount()) return 0;
  return EntryColor(Palette->Entries[col + row * ColorGrid->ColCount()]);
}

void TfrmPaletteEditor::UpdatePreviewColor() {
  pnlPreview->SetColor(RGB(uint8_t(eRed->value()), uint8_t(eGreen->value()), uint8_t(eBlue->value())));
}

void TfrmPaletteEditor::ShowColorInfo(TColor c) {
  StatPanels[0]->setText(QString("RGB: %1,%2,%3").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c)));
  StatPanels[1]->setText(Html(c));
}

void TfrmPaletteEditor::PanelMouseLeave() {
  for (QLabel* l : StatPanels) l->clear();
}

// The edited grid always asks for the selection to be outlined.
void TfrmPaletteEditor::ColorGridDrawCell(int col, int row, const QRect& rect, QPainter& p) {
  const bool selected = col == ColorGrid->Col() && row == ColorGrid->Row();
  DrawPaletteCell(*Palette, col + row * ColorGrid->ColCount(), rect, selected, true, p);
}

void TfrmPaletteEditor::ColorGridSelectCell(int col, int row) {
  ShowCell(*Palette, col + row * ColorGrid->ColCount(), lblIndexL, lblRGBL, lblHTMLL);
}

void TfrmPaletteEditor::ImportPaletteFrameColorGridSelectCell(int col, int row) {
  const TDrawGrid& g = *ImportPaletteFrame->ColorGrid;
  ShowCell(*ImportPaletteFrame->Palette, col + row * g.ColCount(), lblIndexR, lblRGBR, lblHTMLR);
}

// The coordinates panel is updated over any cell. The colour panels change only over a real entry,
// so over a silver cell they keep the last colour shown.
void TfrmPaletteEditor::ColorGridMouseMove(int x, int y) {
  int col, row;
  if (!ColorGrid->MouseToCell(x, y, col, row)) return;
  const int index = col + row * ColorGrid->ColCount();
  if (index < EntryCount()) ShowColorInfo(EntryColor(Palette->Entries[index]));
  StatPanels[2]->setText(QString("x=%1 y=%2").arg(col).arg(row));
}

// Unlike the edited grid, hovering the stored palette leaves the coordinates panel alone.
void TfrmPaletteEditor::ImportPaletteFrameColorGridMouseMove(int x, int y) {
  const TDrawGrid& g = *ImportPaletteFrame->ColorGrid;
  const TWorkPalette& pal = *ImportPaletteFrame->Palette;
  int col, row;
  if (!g.MouseToCell(x, y, col, row)) return;
  const int index = col + row * g.ColCount();
  if (index < std::min<int>(pal.Count, MaxPaletteEntries)) ShowColorInfo(EntryColor(pal.Entries[index]));
}

// The strip is redrawn from the two end swatches and eSteps on every paint; no gradient is cached.
void TfrmPaletteEditor::pbxSmoothPaint(QPainter& p) {
  const int n = eSteps->value();
  for (int i = 0; i < n; ++i) {
    int x, w;
    StripBand(n, i, x, w);
    p.fillRect(x, 0, w, pbxSmooth->height(), ToQColor(GradientColor(pnlBeginColor->Color(), pnlEndColor->Color(), n, i)));
  }
}

namespace {

// The step of the strip under x.
int StripStep(int n, int x) {
  // x is clamped to the strip's 256 pixels, so a position left or right of the strip picks the
  // first or last step. For example, with n = 3 and x = 100 the first band ends at 86 and the
  // second at 171, so step 1 is picked.
  x = std::clamp(x, 0, 255);
  for (int i = 0; i < n; ++i) {
    int left, w;
    StripBand(n, i, left, w);
    if (x < left + w) return i;
  }
  return n - 1;
}

}  // namespace

void TfrmPaletteEditor::pbxSmoothMouseDown(TMouseButton button, int x, int y) {
  if (button != mbLeft) return;
  const int n = eSteps->value();
  // The colour under the press is stored before the drag begins because pbxSmoothStartDrag reads
  // StripPickColor rather than a position.
  StripPickColor = GradientColor(pnlBeginColor->Color(), pnlEndColor->Color(), n, StripStep(n, x));
  BeginDrag(pbxSmooth, x, y);
}

void TfrmPaletteEditor::pbxSmoothMouseMove(int x, int) {
  const int n = eSteps->value();
  ShowColorInfo(GradientColor(pnlBeginColor->Color(), pnlEndColor->Color(), n, StripStep(n, x)));
}

// Runs when either end swatch or eSteps changes. It keeps To below the step count, so lowering
// Steps from 16 to 8 moves To from 15 to 7, then repaints the strip.
void TfrmPaletteEditor::pnlBeginColorColorChanged() {
  if (eToColor->value() >= eSteps->value()) eToColor->setValue(eSteps->value() - 1);
  pbxSmooth->repaint();
}

// Shared by From and To: whichever spin box changed is pulled back to the last step.
void TfrmPaletteEditor::eFromColorChange(QSpinBox& sender) {
  if (sender.value() >= eSteps->value()) sender.setValue(eSteps->value() - 1);
}

// The drag carries the grid's current cell, not the press position, and records its coordinates so
// that the drop swaps the two cells.
std::unique_ptr<TDragObject> TfrmPaletteEditor::ColorGridStartDrag() {
  const int col = ColorGrid->Col(), row = ColorGrid->Row();
  const int index = row * ColorGrid->ColCount() + col;
  // A silver cell past the entries has no colour to carry.
  if (index >= EntryCount()) return nullptr;
  auto drag = std::make_unique<TDragColor>();
  drag->Color = EntryColor(Palette->Entries[index]);
  drag->SourceCol = col;
  drag->SourceRow = row;
  return drag;
}

// SourceCol stays -1, so dropping a swatch colour on the grid only overwrites the target cell.
std::unique_ptr<TDragObject> TfrmPaletteEditor::PanelStartDrag(TAdvPanel& sender) {
  auto drag = std::make_unique<TDragColor>();
  drag->Color = sender.Color();
  return drag;
}

std::unique_ptr<TDragObject> TfrmPaletteEditor::pbxSmoothStartDrag() {
  auto drag = std::make_unique<TDragColor>();
  drag->Color = StripPickColor;
  return drag;
}

// Tag 1 (Drag as row) fills along rows, and tag 0 fills down columns. The steps run from From to
// To inclusive, so From 0 and To 15 with 16 steps carry 16 colours; From greater than To carries
// none.
std::unique_ptr<TDragObject> TfrmPaletteEditor::DragAsColumnRow(int tag) {
  auto drag = std::make_unique<TDragGroup>();
  drag->RowOrder = tag == 1;
  for (int i = eFromColor->value(); i <= eToColor->value(); ++i)
    drag->Colors.push_back(GradientColor(pnlBeginColor->Color(), pnlEndColor->Color(), eSteps->value(), i));
  return drag;
}

// Carries every entry of the palette selected in the stored list, always in row order, so dropping
// it on a cell copies that palette from there onward.
std::unique_ptr<TDragObject> TfrmPaletteEditor::DragAllPalette() {
  auto drag = std::make_unique<TDragGroup>();
  drag->RowOrder = true;
  const TWorkPalette& pal = *ImportPaletteFrame->Palette;
  for (int i = 0; i < std::min<int>(pal.Count, MaxPaletteEntries); ++i) drag->Colors.push_back(EntryColor(pal.Entries[i]));
  return drag;
}

// On leave, or when the pointer is between cells, the coordinates are cleared and the drop is
// refused. Only single colours and colour runs are accepted.
void TfrmPaletteEditor::ColorGridDragOver(TDragObject& source, int x, int y, TDragState state, bool& accept) {
  int col, row;
  const bool onCell = state != dsDragLeave && ColorGrid->MouseToCell(x, y, col, row);
  StatPanels[2]->setText(onCell ? QString("x=%1 y=%2").arg(col).arg(row) : QString());
  accept = onCell && (dynamic_cast<TDragColor*>(&source) || dynamic_cast<TDragGroup*>(&source));
}

// Dropping a grid cell onto a cell swaps the two colours. The old colour is read before the
// overwrite, so dropping a cell onto itself changes nothing.
void TfrmPaletteEditor::ColorGridDragDrop(TDragObject& source, int x, int y) {
  int col, row;
  if (!ColorGrid->MouseToCell(x, y, col, row)) return;
  if (auto* one = dynamic_cast<TDragColor*>(&source)) {
    if (one->SourceCol < 0) {
      SetCellColor(one->Color, col, row);
    } else {
      const TColor old = GetCellColor(col, row);
      SetCellColor(one->Color, col, row);
      SetCellColor(old, one->SourceCol, one->SourceRow);
    }
  } else if (auto* group = dynamic_cast<TDragGroup*>(&source)) {
    // A run fills from the drop cell, wrapping to the next row (or column) and from the last cell
    // back to (0,0). For example, in 8 columns, 4 colours in row order dropped at (6,0) land on
    // (6,0), (7,0), (0,1) and (1,1). A run longer than the grid overwrites its own start.
    const int cols = ColorGrid->ColCount(), rows = ColorGrid->RowCount();
    for (TColor c : group->Colors) {
      SetCellColor(c, col, row);
      if (group->RowOrder) {
        if (++col >= cols) {
          col = 0;
          if (++row >= rows) row = 0;
        }
      } else if (++row >= rows) {
        row = 0;
        if (++col >= cols) col = 0;
      }
    }
  }
}

// Serves every swatch. Colour runs are ignored, and SetColor fires the swatch's own colour-change
// handler.
void TfrmPaletteEditor::pnlPreviewDragDrop(TAdvPanel& sender, TDragObject& source) {
  if (auto* one = dynamic_cast<TDragColor*>(&source)) sender.SetColor(one->Color);
}

// For a 1 to 8 bit image the size list starts at the image's size (item ImageBits - 1) and the
// warning label is shown; otherwise item 8 is preselected.
void TfrmPaletteEditor::NewPaletteActExecute() {
  TfrmNewPalette dialog(this);
  const bool warn = ImageBits >= 1 && ImageBits <= 8;
  dialog.Label2->setVisible(warn);
  dialog.cbPaletteSize->setCurrentIndex(warn ? ImageBits - 1 : 8);
  if (dialog.exec() != QDialog::Accepted) return;
  const int n = PaletteSizeOfItem(dialog.cbPaletteSize->currentIndex());
  static constexpr uint8_t Greys[3] = {128, 168, 192};
  Palette->Count = uint16_t(n);
  // The new entries cycle through three greys, so 4 entries give 128, 168, 192, 128.
  for (int i = 0; i < n; ++i) Palette->Entries[i] = {Greys[i % 3], Greys[i % 3], Greys[i % 3], 0};
  SetPalette(Palette.get());
}

void TfrmPaletteEditor::SavePaletteActExecute() {
  TfrmOpenPaletteDlg dialog(this);
  dialog.SetOpenMode(false);
  // The extension carries the entry count only for a power of two, so 16 entries give ".plt16" and
  // 20 entries give ".plt".
  const std::string ext = ".plt" + (IsPowerOfTwo(unsigned(EntryCount())) ? std::to_string(EntryCount()) : "");
  dialog.lblExtension->setText(QString::fromStdString(ext));
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string name = dialog.ePaletteName->text().toStdString();
  if (!PaletteNameError(name).empty()) return;  // the dialog refuses such names
  SavePalette(dialog.frmStoredPalettes->PalettesFolder + name + ext, *Palette);
  // The stored-palette list is refreshed so the new file appears in it.
  ImportPaletteFrame->lbPalettes->Update();
}

void TfrmPaletteEditor::OpenPaletteActExecute() {
  TfrmOpenPaletteDlg dialog(this);
  dialog.SetOpenMode(true);
  dialog.lblExtension->clear();
  // The name field is disabled, so the name comes from the dialog's palette choice rather than
  // from typing.
  dialog.ePaletteName->setEnabled(false);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string name = dialog.ePaletteName->text().toStdString();
  const std::string path = dialog.frmStoredPalettes->PalettesFolder + name + dialog.PaletteExtension;
  // A refused name and a missing file give the same "not found" message.
  if (!PaletteNameError(name).empty() || !FileExists(path)) {
    MessageDlg("Error: palette \"" + path + "\" not found.", mkError, mbOK);
    return;
  }
  ReadPaletteFile(path, *Palette);
  SetPalette(Palette.get());
}

// A deeper image takes any palette. An image of 1 to 8 bits needs exactly 2^bits entries, so a
// 4-bit image needs 16.
void TfrmPaletteEditor::OKActUpdate(TAction& action) {
  // Without an image there is nothing to apply the palette to.
  action.setEnabled(ImageBits > 8 || (ImageBits >= 1 && (1 << ImageBits) == EntryCount()));
}
