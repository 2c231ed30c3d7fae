// The palette chooser, the drag manager under it and the palette-name and
// new-palette dialogs.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>

#include "dialogs/PaletteSizeUnit.h"
#include "dialogs/SavePaletteDlgUnit.h"
#include "dialogs/tests/PaletteFixture.h"
#include "platform/system/Files.h"

using namespace plat;

namespace {

// Tests the palette chooser frame's file list, colour grid and drag-out, the open/save palette
// dialog and the new-palette size list. The shared fixture gives a palette folder holding the
// Default palettes, Write for raw palette files, and Errors and Messages for captured messages.
// Listed and Choose read and pick list rows by name, and ColorOfPixel turns a grabbed pixel into a
// TColor for checking what the grid draws. The files written here share one layout: four header
// bytes with the entry count in bytes 2 and 3, low byte first, then four bytes per entry with red
// first.
TColor ColorOfPixel(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
}

using PaletteChooser = PaletteFolderTest;

TEST_F(PaletteChooser, ListsPaletteFilesByFullPathWithoutTouchingTheCurrentFolder) {
  // The working folder is saved to show that listing and choosing go by full path without changing
  // it.
  const std::string cwd = GetCurrentDir();
  Write("b.PLT16", {0, 3, 1, 0, 1, 2, 3, 0});
  Write("notes.txt", {1});
  // A folder named like a palette must not be listed, and neither may the .txt file.
  std::filesystem::create_directory(Folder + "sub.plt");
  TPaletteChoiceFrame frame;
  EXPECT_EQ(frame.PalettesFolder, Program.string() + "/Palettes/");
  // Names sort without regard to case: in plain byte order 'D' (68) would put Default ahead of 'b'
  // (98).
  EXPECT_EQ(Listed(*frame.lbPalettes),
            (std::vector<std::string>{"b.PLT16", "Default.plt", "Default.plt128", "Default.plt16", "Default.plt2",
                                      "Default.plt256", "Default.plt32", "Default.plt4", "Default.plt64",
                                      "Default.plt8"}));
  EXPECT_EQ(frame.lbPalettes->FileName(), "");
  // Nothing chosen yet: an empty palette, one row of two silver cells.
  EXPECT_EQ(frame.Palette->Count, 0);
  EXPECT_EQ(frame.ColorGrid->ColCount() * frame.ColorGrid->RowCount(), 2);

  // The mask matches b.PLT16 despite its upper-case extension.
  frame.lbPalettes->SetMask("*.plt16");
  EXPECT_EQ(Listed(*frame.lbPalettes), (std::vector<std::string>{"b.PLT16", "Default.plt16"}));
  frame.lbPalettes->SetItemIndex(0);
  EXPECT_EQ(frame.lbPalettes->FileName(), Folder + "b.PLT16");
  EXPECT_EQ(frame.Palette->Count, 1);
  // b.PLT16 declares one entry in byte 2, followed by 1, 2, 3, 0: red 1, green 2, blue 3.
  EXPECT_EQ(EntryColor(frame.Palette->Entries[0]), RGB(1, 2, 3));
  frame.lbPalettes->SetItemIndex(-1);
  // Clearing a choice is not the same as never choosing: the count is 264 here, but 0 at the
  // start.
  EXPECT_EQ(frame.Palette->Count, 264);  // no selection: the default palette
  EXPECT_EQ(GetCurrentDir(), cwd);
}

TEST_F(PaletteChooser, DamagedFilesAreListedButRefusedWithAMessage) {
  // Cut.plt16 claims 16 entries but holds only one.
  Write("Cut.plt16", {0, 3, 16, 0, 1, 2, 3, 0});
  std::vector<uint8_t> big(4 + 4 * 300, 9);
  // 0x012C is 300, and all 1200 entry bytes are present, so nothing but the count can cause the
  // refusal.
  big[2] = 0x2C, big[3] = 0x01;  // 300 entries
  Write("Big.plt", big);
  TPaletteChoiceFrame frame;
  for (const char* name : {"Big.plt", "Cut.plt16"}) {
    SCOPED_TRACE(name);
    Errors.clear();
    const auto names = Listed(*frame.lbPalettes);
    const int at = int(std::find(names.begin(), names.end(), name) - names.begin());
    ASSERT_LT(at, int(names.size()));
    // Choosing a sound palette first shows that a refused file brings back the default rather than
    // keeping the previous palette.
    Choose(*frame.lbPalettes, "Default.plt16");  // a sound one first
    frame.lbPalettes->SetItemIndex(at);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find(Folder + name), std::string::npos) << Errors[0];
    // The refused row is not kept as the chosen file.
    EXPECT_EQ(frame.lbPalettes->FileName(), "");
    EXPECT_EQ(frame.Palette->Count, 264);
  }
}

TEST_F(PaletteChooser, CellsAndTheMarkedSelection) {
  TPaletteChoiceFrame frame;
  frame.resize(140, 132);
  Choose(*frame.lbPalettes, "Default.plt16");
  ASSERT_EQ(frame.Palette->Count, 16);
  EXPECT_EQ(frame.ColorGrid->ColCount(), 2);
  EXPECT_EQ(frame.ColorGrid->RowCount(), 8);
  // Grabs the drawn viewport and reads one pixel at an offset from a cell's top-left corner.
  auto pixel = [&](int col, int row, int dx, int dy) {
    const QRect r = frame.ColorGrid->CellRect(col, row);
    const QImage img = frame.ColorGrid->viewport()->grab().toImage();
    return ColorOfPixel(img, r.left() + dx, r.top() + dy);
  };
  // The selected cell (0, 0) is black; unmarked its outline is black too.
  EXPECT_EQ(pixel(0, 0, 0, 0), clBlack);
  // With two columns, entry 7 sits at column 1, row 3, since 7 = 3 × 2 + 1.
  EXPECT_EQ(pixel(1, 3, 2, 2), RGB(192, 192, 192));  // entry 7: silver
  frame.SetMarkSelection(true);
  // Marking draws a white outline at the corner, with the black fill still showing three pixels
  // in.
  EXPECT_EQ(pixel(0, 0, 0, 0), clWhite);
  EXPECT_EQ(pixel(0, 0, 3, 3), clBlack);
}

TEST_F(PaletteChooser, LeftDragOfEightPixelsCarriesTheCellsColour) {
  TPaletteChoiceFrame frame;
  frame.resize(140, 132);
  frame.show();
  Choose(*frame.lbPalettes, "Default.plt16");  // 2 columns
  QWidget* cells = frame.ColorGrid->viewport();
  // The object the drag carries when it reaches the list beside the grid.
  TColor carried = clNone;
  int drops = 0;
  // The palette list serves as the drop target: it records the colour it is offered and accepts
  // only colour drags.
  TDragControl& target = DragControl(frame.lbPalettes->viewport());
  target.OnDragOver = [&](TDragObject& s, int, int, TDragState, bool& accept) {
    auto* c = dynamic_cast<TDragColor*>(&s);
    accept = c != nullptr;
    if (c) {
      carried = c->Color;
      EXPECT_EQ(c->SourceCol, -1);
    }
  };
  target.OnDragDrop = [&](TDragObject&, int, int) { ++drops; };
  const QPoint cell = frame.ColorGrid->CellRect(1, 0).center();  // entry 1: navy
  const QPoint list = cells->mapFromGlobal(frame.lbPalettes->viewport()->mapToGlobal(QPoint(20, 20)));

  // A move of 3 + 4 = 7 pixels across both axes stays short of eight, so this is a click that only
  // selects column 1.
  DragAlong(cells, cell, {cell + QPoint(3, 4)});  // 7 pixels: a click
  EXPECT_EQ(drops, 0);
  EXPECT_EQ(frame.ColorGrid->Col(), 1);
  // A right-button press and release never starts a drag, even when it ends over the list.
  QTest::mousePress(cells, Qt::RightButton, {}, cell);
  QTest::mouseRelease(cells, Qt::RightButton, {}, list);
  EXPECT_FALSE(Dragging());
  // The cursor tells whether the control under the pointer would take it.
  std::vector<Qt::CursorShape> shapes;
  DragControl(frame.lbPalettes->viewport()).OnDragDrop = [&](TDragObject&, int, int) {
    ++drops;
    shapes.push_back(QGuiApplication::overrideCursor()->shape());
  };
  auto* grid = frame.ColorGrid;
  // While a drag is running, mouse moves must not reach the grid's own handler.
  grid->OnMouseMove = [&](TDrawGrid&, TShiftState, int, int) { ADD_FAILURE() << "moves go to the drag"; };
  // The grid is made to refuse the colour, so the cursor shows the forbidden shape over it.
  DragControl(cells).OnDragOver = [&](TDragObject&, int, int, TDragState, bool& accept) {
    accept = false;
    shapes.push_back(QGuiApplication::overrideCursor()->shape());
  };
  // The first move of 4 + 4 = 8 pixels starts the drag; a move over the grid and the release over
  // the list follow.
  DragAlong(cells, cell, {cell + QPoint(4, 4), cell + QPoint(4, 6), list});
  EXPECT_EQ(drops, 1);
  // Entering, moving over and leaving the refusing grid, then the drop.
  EXPECT_EQ(shapes, (std::vector<Qt::CursorShape>{Qt::ForbiddenCursor, Qt::ForbiddenCursor, Qt::ForbiddenCursor,
                                                  Qt::DragCopyCursor}));
  EXPECT_EQ(carried, clNavy);
  EXPECT_FALSE(Dragging());
  // The override cursor set for the drag is removed once the drag ends.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PaletteChooser, NameDialogSplitsTheSelectedFileName) {
  // The first dot splits the name from the extension, so my.blue.plt16 gives my and .blue.plt16.
  Write("my.blue.plt16", {0, 3, 1, 0, 1, 2, 3, 0});
  Write("plain", {0, 3, 1, 0, 1, 2, 3, 0});
  struct Case {
    bool open;
    const char* file;
    const char* name;
    const char* ext;
    const char* label;
  } cases[] = {
      {true, "Default.plt256", "Default", ".plt256", ".plt256"},
      {true, "my.blue.plt16", "my", ".blue.plt16", ".blue.plt16"},
      {false, "Default.plt256", "Default", ".plt256", ".plt16"},  // save mode keeps its label
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TfrmOpenPaletteDlg dialog;
    dialog.SetOpenMode(c.open);
    EXPECT_EQ(dialog.windowTitle(), c.open ? "Open palette" : "Save palette");
    // The label is preset so that save mode can be seen to leave it alone while open mode replaces
    // it with the chosen extension.
    dialog.lblExtension->setText(".plt16");
    Choose(*dialog.frmStoredPalettes->lbPalettes, c.file);
    EXPECT_EQ(dialog.ePaletteName->text().toStdString(), c.name);
    EXPECT_EQ(dialog.PaletteExtension, c.ext);
    EXPECT_EQ(dialog.lblExtension->text().toStdString(), c.label);
  }
  // A name without a dot, then nothing selected: the typed name stays.
  TfrmOpenPaletteDlg dialog;
  // The mask names the one file exactly, so row 0 is the file without a dot.
  dialog.frmStoredPalettes->lbPalettes->SetMask("plain");
  dialog.frmStoredPalettes->lbPalettes->SetItemIndex(0);
  EXPECT_EQ(dialog.ePaletteName->text(), "plain");
  EXPECT_EQ(dialog.PaletteExtension, "");
  dialog.ePaletteName->setText("Typed");
  dialog.frmStoredPalettes->lbPalettes->SetItemIndex(-1);
  EXPECT_EQ(dialog.ePaletteName->text(), "Typed");
}

TEST_F(PaletteChooser, NameDialogRefusesNamesThatLeaveTheFolder) {
  const std::pair<const char*, bool> names[] = {
      {"My", true},      {"My palette 2", true}, {"", false},    {"a/b", false}, {"..", false},
      {".hidden", false}, {"a\\b", false},       {"a*", false},  {"a?", false},  {"a\tb", false},
  };
  for (auto [name, ok] : names) {
    SCOPED_TRACE(name);
    // PaletteNameError is empty for an accepted name and non-empty for a refused one, and the
    // dialog's OK must agree with it.
    EXPECT_EQ(PaletteNameError(name).empty(), ok);
    TfrmOpenPaletteDlg dialog;
    dialog.SetOpenMode(false);
    dialog.ePaletteName->setText(name);
    Messages.Calls.clear();
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    dialog.btnOK->click();
    EXPECT_EQ(accepted, ok);
    // A refused name shows exactly one message and does not close the dialog.
    EXPECT_EQ(Messages.Calls.size(), ok ? 0u : 1u);
  }
}

TEST_F(PaletteChooser, DoubleClickOnAListedPaletteConfirms) {
  TfrmOpenPaletteDlg dialog;
  dialog.show();
  QListWidget* list = dialog.frmStoredPalettes->lbPalettes;
  const QRect r = list->visualItemRect(list->item(1));
  bool accepted = false;
  QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
  // The single click selects the row first, and the double click then confirms it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_TRUE(accepted);
  // Only the part before the first dot goes into the name field.
  EXPECT_EQ(dialog.ePaletteName->text(), "Default");
}

TEST(NewPaletteDialog, SizesOfTheItems) {
  TestApp();
  TfrmNewPalette dialog;
  ASSERT_EQ(dialog.cbPaletteSize->count(), 9);
  EXPECT_EQ(dialog.cbPaletteSize->itemText(0), "2 colors  (2x1)");
  // Every size is a power of two up to 256 except the last, 264.
  const int sizes[9] = {2, 4, 8, 16, 32, 64, 128, 256, 264};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(PaletteSizeOfItem(i), sizes[i]);
}

}  // namespace
