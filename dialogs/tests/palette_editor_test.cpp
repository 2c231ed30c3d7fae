// The palette editor: gradient steps, drops on the edited grid, the palette
// commands and when OK may apply.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/PaletteEditorUnit.h"
#include "dialogs/PaletteSizeUnit.h"
#include "dialogs/SavePaletteDlgUnit.h"
#include "dialogs/tests/PaletteFixture.h"
#include "platform/system/Exceptions.h"

using namespace plat;

namespace {

// Tests the palette editor: the gradient arithmetic, drag and drop between its mixer, gradient
// handles, stored-palette frame and edited grid, the new, save and open commands, and when OK is
// enabled. The PaletteEditor fixture puts a shown 524 × 400 editor on top of the palette folder
// fixture. It creates the editor after the folder is set up and destroys it before the folder is
// torn down. Load fills a palette of count entries from a colour function and passes it to
// SetPalette. DragOnto drags from a point on any widget to the centre of an edited-grid cell,
// moving five pixels on each axis first so that the drag starts.
TEST(PaletteGradient, StepsSnapAndBands) {
  std::vector<int> greys;
  // Black to white in 16 steps: each grey is 17 × i, except where that value lies one away from a
  // multiple of 8, such as 17 → 16, 119 → 120 and 153 → 152, in line with the snap cases below.
  for (int i = 0; i < 16; ++i) greys.push_back(GetRValue(GradientColor(clBlack, clWhite, 16, i)));
  EXPECT_EQ(greys, (std::vector<int>{0, 16, 34, 51, 68, 85, 102, 120, 136, 152, 170, 187, 204, 221, 238, 255}));
  EXPECT_EQ(GradientColor(clBlack, clWhite, 16, 99), clWhite);  // past the end: the last step
  // Halfway between 255 and 0 is 127.5, which comes out as 128.
  EXPECT_EQ(GradientColor(clWhite, clBlack, 3, 1), RGB(128, 128, 128));
  // A channel one away from a multiple of 8 moves onto it, but 255 stays rather than becoming 256.
  const std::pair<int, int> snaps[] = {{1, 0}, {7, 8}, {15, 16}, {17, 16}, {249, 248}, {255, 255}, {128, 128}};
  for (auto [v, s] : snaps) EXPECT_EQ(SnapGradientChannel(uint8_t(v)), s) << v;
  int x, w;
  std::vector<int> widths;
  for (int i = 0; i < 3; ++i) {
    StripBand(3, i, x, w);
    widths.push_back(w);
  }
  // 256 split into three leaves one over, which goes to the first band: 86 + 85 + 85 = 256.
  EXPECT_EQ(widths, (std::vector<int>{86, 85, 85}));
  StripBand(256, 255, x, w);
  // The last band ends exactly at 256, so rounding leaves no gap on the right.
  EXPECT_EQ(x + w, 256);
  EXPECT_TRUE(IsPowerOfTwo(256));
  EXPECT_FALSE(IsPowerOfTwo(264));
  EXPECT_FALSE(IsPowerOfTwo(0));
}

class PaletteEditor : public PaletteFolderTest {
protected:
  void SetUp() override {
    PaletteFolderTest::SetUp();
    Editor = std::make_unique<TfrmPaletteEditor>();
    Editor->resize(524, 400);
    Editor->show();
  }
  void TearDown() override {
    Editor.reset();
    PaletteFolderTest::TearDown();
  }
  void Load(int count, TColor (*colour)(int)) {
    TWorkPalette p;
    p.Count = uint16_t(count);
    for (int i = 0; i < count; ++i) p.Entries[i] = ColorEntry(colour(i));
    Editor->SetPalette(&p);
  }
  TColor Cell(int col, int row) { return Editor->GetCellColor(col, row); }
  QPoint CellCentre(int col, int row) { return Editor->ColorGrid->CellRect(col, row).center(); }
  // A point of w in the edited grid's coordinates.
  QPoint OnGrid(QWidget* w, QPoint p) {
    return Editor->ColorGrid->viewport()->mapFromGlobal(w->mapToGlobal(p));
  }
  void DragOnto(QWidget* source, QPoint from, int col, int row) {
    const QPoint to = source->mapFromGlobal(Editor->ColorGrid->viewport()->mapToGlobal(CellCentre(col, row)));
    DragAlong(source, from, {from + QPoint(5, 5), to});
  }
  std::unique_ptr<TfrmPaletteEditor> Editor;
};

TColor Black(int) { return clBlack; }

TEST_F(PaletteEditor, MixerColourOntoCellZeroAndASwapInsideTheGrid) {
  Load(256, Black);
  // The three mixer controls set the preview colour together.
  Editor->eRed->setValue(10);
  Editor->sbGreen->setValue(20);
  Editor->eBlue->setValue(30);
  EXPECT_EQ(Editor->pnlPreview->Color(), RGB(10, 20, 30));
  DragOnto(Editor->pnlPreview, QPoint(10, 10), 0, 0);
  EXPECT_EQ(Cell(0, 0), RGB(10, 20, 30));

  Editor->SetCellColor(clRed, 1, 0);
  QWidget* cells = Editor->ColorGrid->viewport();
  // A nine-pixel move starts the drag; dropping one grid cell onto another swaps them, so (1, 0)
  // gets the black that was at (0, 2).
  DragAlong(cells, CellCentre(1, 0), {CellCentre(1, 0) + QPoint(0, 9), CellCentre(0, 2)});
  EXPECT_EQ(Cell(0, 2), clRed);
  EXPECT_EQ(Cell(1, 0), clBlack);
  // Back onto itself: nothing changes.
  DragAlong(cells, CellCentre(0, 2), {CellCentre(0, 2) + QPoint(9, 0), CellCentre(0, 2)});
  EXPECT_EQ(Cell(0, 2), clRed);
  // A preview swatch takes a dropped colour and moves the mixer.
  DragAlong(cells, CellCentre(0, 2), {CellCentre(0, 2) + QPoint(9, 0),
                                      cells->mapFromGlobal(Editor->pnlPreview->mapToGlobal(QPoint(5, 5)))});
  // Dropping on the preview loads the red cell into the mixer: red 255, green 0.
  EXPECT_EQ(Editor->eRed->value(), 255);
  EXPECT_EQ(Editor->sbGreen->value(), 0);
}

TEST_F(PaletteEditor, GradientRunAlongARowAndDownAColumn) {
  Editor->pnlEndColor->SetColor(clWhite);
  Editor->pnlBeginColor->SetColor(clBlack);
  // eToColor starts at 15, the last of sixteen steps.
  ASSERT_EQ(Editor->eToColor->value(), 15);
  // Panel4 fills along the rows of the eight-column 256 grid, wrapping from (7, 0) to (0, 1);
  // Panel1 fills down its 32-row columns, wrapping from (6, 31) to (7, 0).
  struct Case {
    TAdvPanel* handle;
    int col, row;
    std::vector<std::pair<int, int>> cells;  // the first few, in fill order
  } cases[] = {
      {Editor->Panel4, 6, 0, {{6, 0}, {7, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {Editor->Panel1, 6, 30, {{6, 30}, {6, 31}, {7, 0}, {7, 1}, {7, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle->objectName().toStdString());
    Load(256, Black);
    DragOnto(c.handle, QPoint(10, 10), c.col, c.row);
    for (size_t i = 0; i < c.cells.size(); ++i)
      EXPECT_EQ(Cell(c.cells[i].first, c.cells[i].second), GradientColor(clBlack, clWhite, 16, int(i))) << i;
  }
  // Sixteen steps from (6, 0) along rows end at (5, 2); the cell after stays.
  Load(256, Black);
  DragOnto(Editor->Panel4, QPoint(10, 10), 6, 0);
  // Index 6 + 15 = 21 is row 2, column 5 when there are eight columns.
  EXPECT_EQ(Cell(5, 2), clWhite);
  EXPECT_EQ(Cell(6, 2), clBlack);
  // From above To: an empty run.
  Editor->eFromColor->setValue(9);
  Editor->eToColor->setValue(3);
  Load(256, Black);
  DragOnto(Editor->Panel4, QPoint(10, 10), 0, 0);
  // With From at 9, above To at 3, not even the cell dropped on changes.
  EXPECT_EQ(Cell(0, 0), clBlack);
}

TEST_F(PaletteEditor, StoredPaletteDroppedWholeWrapsAndAStripColour) {
  Load(16, Black);
  TPaletteChoiceFrame& stored = *Editor->ImportPaletteFrame;
  Choose(*stored.lbPalettes, "Default.plt16");
  ASSERT_EQ(stored.Palette->Count, 16);
  Editor->SetCellColor(clRed, 0, 0);
  // The 16 stored entries start at the drop cell, index 15, and wrap: entry k lands at (15 + k)
  // mod 16, so entry 1 goes to index 0 and entry 14 to index 13, which is (1, 6).
  DragOnto(Editor->Panel6, QPoint(40, 10), 1, 7);  // the last cell of 2 x 8
  EXPECT_EQ(Cell(1, 7), clBlack);                   // entry 0 of the classic 16
  EXPECT_EQ(Cell(0, 0), clNavy);                    // entry 1 wrapped to the top
  EXPECT_EQ(Cell(1, 6), clYellow);                  // entry 14
  EXPECT_EQ(Cell(0, 7), clWhite);                   // entry 15
  // One stored cell on its own.
  DragOnto(stored.ColorGrid->viewport(), stored.ColorGrid->CellRect(1, 6).center(), 0, 3);
  EXPECT_EQ(Cell(0, 3), clFuchsia);  // entry 13

  Editor->eSteps->setValue(2);
  EXPECT_EQ(Editor->eToColor->value(), 1);  // kept below the steps
  Editor->pnlEndColor->SetColor(clLime);
  // With two steps, the right-hand point falls in the band of the last step, which is the end
  // colour.
  DragOnto(Editor->pbxSmooth, QPoint(200, 10), 1, 1);
  EXPECT_EQ(Cell(1, 1), clLime);
}

TEST_F(PaletteEditor, DropsOffTheCellsAndOtherObjectsChangeNothing) {
  Load(4, Black);
  bool accept = true;
  TDragColor colour;
  colour.Color = clRed;
  // Negative coordinates lie off every cell, so the colour is refused.
  Editor->ColorGridDragOver(colour, -5, -5, dsDragMove, accept);
  EXPECT_FALSE(accept);
  Editor->ColorGridDragOver(colour, 2, 2, dsDragMove, accept);
  EXPECT_TRUE(accept);
  // Accepting a colour also shows the cell under the pointer in the status bar.
  EXPECT_EQ(Editor->StatPanels[2]->text(), "x=0 y=0");
  // Any drag object other than a colour is refused, and dropping it changes nothing.
  struct TOther : TDragObject {} other;
  Editor->ColorGridDragOver(other, 2, 2, dsDragMove, accept);
  EXPECT_FALSE(accept);
  Editor->ColorGridDragDrop(other, 2, 2);
  EXPECT_EQ(Cell(0, 0), clBlack);
  // A silver cell past the entries gives no drag.
  Editor->ColorGrid->SetCol(1);
  Editor->ColorGrid->SetRow(1);
  Editor->SetPalette(Editor->Palette.get());
  Editor->Palette->Count = 3;
  EXPECT_EQ(Editor->ColorGridStartDrag(), nullptr);
}

TEST_F(PaletteEditor, NewPaletteOfEachSize) {
  struct Case {
    uint8_t bits;
    int item;
    bool warning;
  } cases[] = {{0, 8, false}, {1, 0, true}, {4, 3, true}, {8, 7, true}, {24, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bits));
    Editor->ImageBits = c.bits;
    WhenModal<TfrmNewPalette>([&](TfrmNewPalette& d) {
      EXPECT_EQ(d.cbPaletteSize->currentIndex(), c.item);
      EXPECT_EQ(d.Label2->isVisibleTo(&d), c.warning);
      d.reject();
    });
    Load(2, Black);
    Editor->NewPaletteAct->Execute();
    // Rejecting the dialog leaves the palette as it was loaded.
    EXPECT_EQ(Editor->Palette->Count, 2);  // cancelled
  }
  for (int item = 0; item < 9; ++item) {
    WhenModal<TfrmNewPalette>([&](TfrmNewPalette& d) {
      d.cbPaletteSize->setCurrentIndex(item);
      d.OKBtn->click();
    });
    Editor->NewPaletteActExecute();
    const int n = PaletteSizeOfItem(item);
    ASSERT_EQ(Editor->Palette->Count, n);
    const TColor greys[3] = {RGB(128, 128, 128), RGB(168, 168, 168), RGB(192, 192, 192)};
    // A new palette of any size repeats three greys, 128, 168 and 192, entry after entry.
    for (int i = 0; i < n; ++i) ASSERT_EQ(EntryColor(Editor->Palette->Entries[i]), greys[i % 3]) << i;
    int cols, rows;
    // The grid must take the shape that PaletteGridLayout gives for that count.
    PaletteGridLayout(n, cols, rows);
    EXPECT_EQ(Editor->ColorGrid->ColCount(), cols);
    EXPECT_EQ(Editor->ColorGrid->RowCount(), rows);
  }
}

TEST_F(PaletteEditor, SaveAsMyAndImportIt) {
  TWorkPalette pal;
  pal.Count = 256;
  for (int i = 0; i < 256; ++i) pal.Entries[i] = ColorEntry(RGB(uint8_t(i), 7, uint8_t(255 - i)));
  Editor->SetPalette(&pal);
  WhenModal<TfrmOpenPaletteDlg>([](TfrmOpenPaletteDlg& d) {
    EXPECT_EQ(d.windowTitle(), "Save palette");
    EXPECT_EQ(d.lblExtension->text(), ".plt256");
    d.ePaletteName->setText("My");
    d.btnOK->click();
  });
  Editor->SavePaletteActExecute();
  // 4 header bytes plus 4 bytes per entry: 4 + 4 × 256 = 1028.
  EXPECT_EQ(std::filesystem::file_size(Folder + "My.plt256"), 1028u);
  const auto& listed = Listed(*Editor->ImportPaletteFrame->lbPalettes);
  // The saved file appears in the import list while the editor stays open.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "My.plt256"), listed.end());

  // A 264-colour palette is saved without a count; an existing file is asked about.
  Load(264, Black);
  // Default.plt already exists, so exactly one question is expected, and it is answered No.
  Messages.Answers = {mrNo};
  WhenModal<TfrmOpenPaletteDlg>([](TfrmOpenPaletteDlg& d) {
    d.ePaletteName->setText("Default");
    d.btnOK->click();
  });
  Editor->SavePaletteActExecute();
  ASSERT_EQ(Messages.Calls.size(), 1u);
  // 1060 is 4 + 4 × 264.
  EXPECT_EQ(std::filesystem::file_size(Folder + "Default.plt"), 1060u);

  WhenModal<TfrmOpenPaletteDlg>([](TfrmOpenPaletteDlg& d) {
    EXPECT_EQ(d.windowTitle(), "Open palette");
    // In open mode the name comes only from the list, so the name field is disabled.
    EXPECT_FALSE(d.ePaletteName->isEnabled());
    Choose(*d.frmStoredPalettes->lbPalettes, "My.plt256");
    d.btnOK->click();
  });
  Editor->OpenPaletteActExecute();
  ASSERT_EQ(Editor->Palette->Count, 256);
  EXPECT_EQ(Cell(1, 0), RGB(1, 7, 254));
}

TEST_F(PaletteEditor, ImportOfAMissingOrDamagedFileKeepsThePalette) {
  Load(2, Black);
  Write("Bad.plt16", {0, 3, 16, 0});
  WhenModal<TfrmOpenPaletteDlg>([this](TfrmOpenPaletteDlg& d) {
    // The file is removed after it is chosen, so the dialog confirms a name that no longer exists.
    Choose(*d.frmStoredPalettes->lbPalettes, "Default.plt");  // removed below
    std::filesystem::remove(Folder + "Default.plt");
    d.btnOK->click();
  });
  Editor->OpenPaletteActExecute();
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, "Error: palette \"" + Folder + "Default.plt\" not found.");
  EXPECT_EQ(Editor->Palette->Count, 2);

  // The damaged file is refused by the list already; forced through, by the reader.
  WhenModal<TfrmOpenPaletteDlg>([](TfrmOpenPaletteDlg& d) {
    d.ePaletteName->setText("Bad");
    d.PaletteExtension = ".plt16";
    d.btnOK->click();
  });
  // The reader's EReadError reaches the caller, no further message is shown and the palette is
  // kept.
  EXPECT_THROW(Editor->OpenPaletteActExecute(), EReadError);
  EXPECT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Editor->Palette->Count, 2);
}

TEST_F(PaletteEditor, OkNeedsAnImageAndAMatchingSize) {
  // With no image (0 bits) OK stays disabled; 8 bits needs exactly 256 entries, 4 bits takes 16,
  // and 24 bits takes every count listed.
  struct Case {
    uint8_t bits;
    int count;
    bool enabled;
  } cases[] = {{0, 1, false}, {0, 264, false}, {8, 256, true}, {8, 264, false},
               {4, 16, true}, {24, 2, true},   {24, 264, true}};
  for (const Case& c : cases) {
    Editor->ImageBits = c.bits;
    Load(c.count, Black);
    // Update re-evaluates the action, so isEnabled reflects the new bits and count.
    Editor->OKAct->Update();
    EXPECT_EQ(Editor->OKAct->isEnabled(), c.enabled) << int(c.bits) << " " << c.count;
  }
  // A count past the record's room is cut to it.
  TWorkPalette big;
  big.Count = 4000;
  Editor->SetPalette(&big);
  EXPECT_EQ(Editor->Palette->Count, MaxPaletteEntries);
}

TEST_F(PaletteEditor, ColourInformation) {
  Load(16, [](int i) { return RGB(uint8_t(i), 128, 255); });
  // Cell (1, 1) of a 16-entry, two-column grid is index 3, so red is 3, shown as 03 in #0380FF.
  Editor->ColorGridMouseMove(CellCentre(1, 1).x(), CellCentre(1, 1).y());
  EXPECT_EQ(Editor->StatPanels[0]->text(), "RGB: 3,128,255");
  EXPECT_EQ(Editor->StatPanels[1]->text(), "#0380FF");
  EXPECT_EQ(Editor->StatPanels[2]->text(), "x=1 y=1");
  Editor->ColorGrid->SetCol(1);
  // Column 1 on row 0 shows entry 1, whose red is 1.
  EXPECT_EQ(Editor->lblIndexL->text(), "1");
  EXPECT_EQ(Editor->lblRGBL->text(), "1, 128, 255");
  EXPECT_EQ(Editor->lblHTMLL->text(), "#0180FF");
  // Leaving the grid clears the hover readout in the status bar.
  Editor->PanelMouseLeave();
  EXPECT_EQ(Editor->StatPanels[0]->text(), "");
}

}  // namespace
