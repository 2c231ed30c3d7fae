/*
 * A frame that pairs a palette file list with a colour grid of the chosen file's entries. Choosing
 * a file reads it into the palette the frame owns and lays the grid out again; cells are painted
 * from that palette, and a left press on the grid can start dragging an entry's colour out. The
 * grid starts left of the list, SetListOnTop stacks the list above it, and the event filter lays
 * the grid out on each resize.
 */
#include "dialogs/PaletteChoiceUnit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/DialogBuild.h"
#include "documents/PaletteFolder.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Places.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapBridge.h"

using namespace plat;

// The palettes folder is derived from the Data place of the program's folder.
std::string PalettesFolder() { return PalettesFolderFor(plat::ProgramPlaces(plat::ProgramFolder()).Data); }

void DrawPaletteCell(const TWorkPalette& palette, int index, const QRect& rect, bool selected,
                     bool mark, QPainter& p) {
  // At most MaxPaletteEntries entries are drawn; any cell past the count is painted silver. The
  // outline in a contrasting colour appears only when the cell is selected and marking is on.
  const int count = std::min<int>(palette.Count, MaxPaletteEntries);
  const TColor brush = index >= 0 && index < count ? EntryColor(palette.Entries[index]) : clSilver;
  p.fillRect(rect, ToQColor(brush));
  if (selected && mark) {
    p.setPen(QPen(ToQColor(ContrastColor(brush)), 0));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one keeps the outline inside the cell.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

TPaletteChoiceFrame::TPaletteChoiceFrame(QWidget* owner)
    : QFrame(owner), Palette(std::make_unique<TWorkPalette>()) {
  setObjectName("TPaletteChoiceFrame");
  SilverBackground(this);

  ColorGrid = MakePaletteGrid(this);
  ColorGrid->setFocusPolicy(Qt::NoFocus);
  ColorGrid->setFixedWidth(53);
  ColorGrid->installEventFilter(this);
  ColorGrid->OnDrawCell = [this](TDrawGrid&, int col, int row, const QRect& rect, TGridDrawState,
                                 QPainter& p) { ColorGridDrawCell(col, row, rect, p); };
  ColorGrid->OnMouseDown = [this](TDrawGrid&, TMouseButton b, TShiftState, int x, int y) {
    ColorGridMouseDown(b, x, y);
  };
  DragControl(ColorGrid->viewport()).OnStartDrag = [this] { return ColorGridStartDrag(); };

  lbPalettes = new TFileListBox(this);
  lbPalettes->setObjectName("lbPalettes");
  QPalette white = lbPalettes->palette();
  white.setColor(QPalette::Base, Qt::white);
  lbPalettes->setPalette(white);
  lbPalettes->OnChange = [this](TFileListBox&) { lbPalettesChange(); };
  // The longest default name shows whole at the user's font, beside a scroll bar.
  lbPalettes->setMinimumWidth(lbPalettes->fontMetrics().horizontalAdvance("Default.plt256") +
                              2 * lbPalettes->frameWidth() +
                              lbPalettes->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);

  FLayout = new QBoxLayout(QBoxLayout::LeftToRight, this);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
  FLayout->addWidget(ColorGrid);
  FLayout->addWidget(lbPalettes, 1);

  PalettesFolder = ::PalettesFolder();
  // Until a colour mode narrows it, the "*.plt*" mask lists palette files of every depth.
  lbPalettes->SetMask("*.plt*");
  lbPalettes->SetDirectory(PalettesFolder);
  // Starts without a marked selection, and this also lays out the grid once.
  SetMarkSelection(false);
}

TPaletteChoiceFrame::~TPaletteChoiceFrame() = default;

int TPaletteChoiceFrame::EntryCount() const { return std::min<int>(Palette->Count, MaxPaletteEntries); }

void TPaletteChoiceFrame::lbPalettesChange() {
  const std::string file = lbPalettes->FileName();
  // With no file chosen, or a file that no longer exists, LoadPalette is used instead of reading a
  // file.
  if (file.empty() || !FileExists(file)) {
    LoadPalette("", *Palette);
  } else {
    try {
      ReadPaletteFile(file, *Palette);
    } catch (const EStreamError&) {
      // Refused: nothing stays chosen, so no dialog goes on with this file.
      lbPalettes->blockSignals(true);
      // Signals are blocked so that clearing the pick does not run this method again; the grid is
      // laid out for the reset palette before the error goes on to the caller.
      lbPalettes->SetItemIndex(-1);
      lbPalettes->blockSignals(false);
      LoadPalette("", *Palette);
      LayoutGrid();
      throw;
    }
  }
  LayoutGrid();
}

void TPaletteChoiceFrame::LayoutGrid() { LayoutColorGrid(*ColorGrid, EntryCount()); }

void TPaletteChoiceFrame::SetMarkSelection(bool value) {
  MarkSelection = value;
  LayoutGrid();
}

void TPaletteChoiceFrame::SetListOnTop(int listHeight) {
  // The list goes on top at a fixed height, and the grid loses its fixed 53-pixel width so it
  // takes the rest of the space.
  FLayout->setDirection(QBoxLayout::TopToBottom);
  ColorGrid->setMinimumWidth(0);
  ColorGrid->setMaximumWidth(QWIDGETSIZE_MAX);
  lbPalettes->setFixedHeight(listHeight);
  FLayout->removeWidget(lbPalettes);
  FLayout->insertWidget(0, lbPalettes);
  FLayout->setStretchFactor(lbPalettes, 0);
  FLayout->setStretchFactor(ColorGrid, 1);
}

void TPaletteChoiceFrame::ColorGridDrawCell(int col, int row, const QRect& rect, QPainter& p) {
  const bool selected = col == ColorGrid->Col() && row == ColorGrid->Row();
  DrawPaletteCell(*Palette, col + row * ColorGrid->ColCount(), rect, selected, MarkSelection, p);
}

void TPaletteChoiceFrame::ColorGridMouseDown(TMouseButton button, int x, int y) {
  if (button == mbLeft) BeginDrag(ColorGrid->viewport(), x, y);
}

std::unique_ptr<TDragObject> TPaletteChoiceFrame::ColorGridStartDrag() {
  // The cell's index is its row times the column count plus its column; a cell past the entry
  // count starts no drag.
  const int index = ColorGrid->Row() * ColorGrid->ColCount() + ColorGrid->Col();
  if (index >= EntryCount()) return nullptr;
  auto drag = std::make_unique<TDragColor>();
  // The colour goes through a palette entry and back, so the dragged colour is in the palette's
  // own form.
  drag->Color = PaletteEntryToColor(ColorToPaletteEntry(EntryColor(Palette->Entries[index])));
  return drag;
}

bool TPaletteChoiceFrame::eventFilter(QObject* watched, QEvent* e) {
  // The cells are laid out again on every grid resize so they fit the new size; the event still
  // goes on to QFrame.
  if (watched == ColorGrid && e->type() == QEvent::Resize) LayoutGrid();
  return QFrame::eventFilter(watched, e);
}
