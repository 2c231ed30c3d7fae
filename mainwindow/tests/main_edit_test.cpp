// The edit commands through the window: undo and redo of strokes, paste at the
// visible top left, selection commands, rotations and mirrors against
// ImageMagick, and the two filters.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "MainFixture.h"
#include "dialogs/ColorChoiceUnit.h"
#include "testsupport/PeerTools.h"

namespace {

// Reads a whole file as raw bytes so saved files can be compared byte for byte.
std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compares size first, then the colour of each pixel rather than the stored bytes. This lets a
// result be checked against a file another program wrote.
bool SamePixels(const plat::TBitmap& a, const plat::TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelColor(x, y) != b.PixelColor(x, y)) return false;
  return true;
}

// Fixture helpers drive the canvas with mouse events and read the selection mask.
class EditTest : public MainFixture {
protected:
  // A shown window on the picture file at 800 %, left colour Ink, right Paper.
  TMainForm& Editor(const std::string& file) {
    TMainForm& f = OpenShown(file);
    f.SetLeftColor(Ink);
    f.SetRightColor(Paper);
    return f;
  }
  plat::TAction* Act(const char* name) const { return Child<plat::TAction>(*Form, name); }
  bool Enabled(const char* name) const {
    // Update re-runs the action's enabling check before its state is read.
    Act(name)->Update();
    return Act(name)->isEnabled();
  }

  // Maps an image pixel to the centre of its canvas cell, allowing for the scroll position. With
  // the view scrolled to (20,10), pixel (22,11) sits two cells across and one down.
  static QPoint At(int x, int y) {
    return QPoint((x - HScr(*MainForm)->value()) * ZoomFactor + ZoomFactor / 2,
                  (y - VScr(*MainForm)->value()) * ZoomFactor + ZoomFactor / 2);
  }
  // Pressed, moved and released through real mouse events on the canvas.
  void DragOnCanvas(plat::TPoint from, plat::TPoint to, Qt::MouseButton b = Qt::LeftButton,
                    Qt::KeyboardModifiers m = {}) {
    // The stored pointer position is moved before each event, since the tools read it as well.
    PointerTo(At(from.X, from.Y));
    QTest::mousePress(ZoomBox(*Form), b, m, At(from.X, from.Y));
    PointerTo(At(to.X, to.Y));
    QTest::mouseMove(ZoomBox(*Form), At(to.X, to.Y));
    QTest::mouseRelease(ZoomBox(*Form), b, m, At(to.X, to.Y));
  }
  void PointerTo(QPoint canvas) {
    const QPoint g = ZoomBox(*Form)->mapToGlobal(canvas);
    // Stores the global position of a canvas point as the mouse position the tools read.
    Mouse.Position = plat::Point(g.x(), g.y());
  }
  // A rubber band over the pixels from..to with the select tool; the band
  // follows moves only, so a one-pixel band passes a neighbour first.
  void SelectBand(plat::TPoint from, plat::TPoint to) {
    SelectBtn(*Form)->SetDown(true);
    PointerTo(At(from.X, from.Y));
    QTest::mousePress(ZoomBox(*Form), Qt::LeftButton, {}, At(from.X, from.Y));
    // The first move goes one pixel right of the start and the second to the target, so even a
    // band whose start and end are equal gets moves.
    for (plat::TPoint p : {plat::Point(from.X + 1, from.Y), to}) {
      PointerTo(At(p.X, p.Y));
      QTest::mouseMove(ZoomBox(*Form), At(p.X, p.Y));
    }
    QTest::mouseRelease(ZoomBox(*Form), Qt::LeftButton, {}, At(to.X, to.Y));
  }
  // The command bound to the key, given as the user gives it.
  void Key(const char* action, const QKeySequence& key) {
    // Checks that the shortcut is the one given, then fires the action directly rather than
    // sending the key.
    ASSERT_EQ(Act(action)->shortcut(), key) << action;
    Trigger(Act(action));
  }
  std::string Selection(const TSelectBitmap& b) const {
    std::string s;
    for (int y = 0; y < b.Height; ++y) {
      // Draws the mask as text, with '#' for black (selected) and '.' otherwise, one row per line,
      // so whole masks compare as strings.
      for (int x = 0; x < b.Width; ++x) s += b.Mask->PixelColor(x, y) == plat::clBlack ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

TEST_F(EditTest, PencilStrokeUndoneAndRedoneByTheKeys) {
  const std::string original = WriteBmp("a.bmp", 6, 4, White);
  TMainForm& f = Editor(original);
  TWorkImage* doc = f.CurrentImage;
  // A fresh image has nothing to undo or redo.
  EXPECT_FALSE(Enabled("UndoAct"));
  EXPECT_FALSE(Enabled("RedoAct"));
  PencilBtn(f)->SetDown(true);
  DragOnCanvas(plat::Point(1, 1), plat::Point(4, 2));
  ASSERT_EQ(doc->Image->PixelColor(4, 2), Ink);

  Key("UndoAct", QKeySequence("Ctrl+Z"));
  doc->SaveToFile(Dir + "undone.bmp");
  // After the undo, the saved file equals the original byte for byte, so undo restores the pixels
  // exactly.
  EXPECT_EQ(FileBytes(Dir + "undone.bmp"), FileBytes(original));
  // Undo reaches the edit buffer too, not only the document.
  EXPECT_EQ(EditBuffer->Image->PixelColor(4, 2), White);
  EXPECT_FALSE(Enabled("UndoAct"));
  EXPECT_TRUE(Enabled("RedoAct"));

  Key("RedoAct", QKeySequence("Ctrl+Shift+Z"));
  EXPECT_EQ(doc->Image->PixelColor(4, 2), Ink);
  EXPECT_EQ(EditBuffer->Image->PixelColor(1, 1), Ink);
  EXPECT_TRUE(Enabled("UndoAct"));
}

// Undo after a save once left Save greyed and Close silent: the file kept the
// pixel the user took back.
TEST_F(EditTest, AStrokeUndoneAfterASaveIsSavedAndAskedAboutOnClose) {
  const std::string file = WriteBmp("a.bmp", 6, 4, White);
  const std::vector<char> original = FileBytes(file);
  TMainForm& f = Editor(file);
  PencilBtn(f)->SetDown(true);
  // A drag that starts and ends on one pixel paints a single dot.
  DragOnCanvas(plat::Point(2, 1), plat::Point(2, 1));
  ASSERT_EQ(f.CurrentImage->Image->PixelColor(2, 1), Ink);
  Key("SaveAct", QKeySequence("Ctrl+S"));
  ASSERT_NE(FileBytes(file), original);
  // The save turns Save off until something changes.
  EXPECT_FALSE(Enabled("SaveAct"));

  Key("UndoAct", QKeySequence("Ctrl+Z"));
  EXPECT_TRUE(Enabled("SaveAct"));
  // Cancel on the close prompt keeps the document open.
  Messages.Answers.push_back(plat::mrCancel);
  Key("CloseAct", QKeySequence("Ctrl+F4"));
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, "Image \"" + file + "\" is not saved. Do you want to save it before close?");
  // The document is still in the tree after the cancelled close.
  ASSERT_EQ(Nodes(), 1);
  Key("SaveAct", QKeySequence("Ctrl+S"));
  // Saving the undone state writes the original bytes back.
  EXPECT_EQ(FileBytes(file), original);

  // Forward past the save and back to it.
  Key("RedoAct", QKeySequence("Shift+Ctrl+Z"));
  // Save follows the saved point on the undo stack in both directions.
  EXPECT_TRUE(Enabled("SaveAct"));
  Key("UndoAct", QKeySequence("Ctrl+Z"));
  EXPECT_FALSE(Enabled("SaveAct"));
  // The buffer a stroke commits was refilled at the save point.
  DragOnCanvas(plat::Point(3, 2), plat::Point(3, 2));
  EXPECT_TRUE(Enabled("SaveAct"));
  Key("UndoAct", QKeySequence("Ctrl+Z"));
  EXPECT_FALSE(Enabled("SaveAct"));
  Key("CloseAct", QKeySequence("Ctrl+F4"));
  // At the saved point Close asks nothing: the message count stays at one and the document goes.
  EXPECT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Nodes(), 0);
}

TEST_F(EditTest, NineStrokesLeaveAsManyUndosAsTheStackHolds) {
  TMainForm& f = Editor(WriteBmp("a.bmp", 9, 2, White));
  PencilBtn(f)->SetDown(true);
  // Nine vertical strokes, one per column.
  for (int x = 0; x < 9; ++x) DragOnCanvas(plat::Point(x, 0), plat::Point(x, 1));
  int undos = 0;
  // Undo runs until the action turns off; the cap of 20 stops the loop if it never does.
  while (Enabled("UndoAct") && undos < 20) {
    Trigger(Act("UndoAct"));
    ++undos;
  }
  EXPECT_EQ(undos, MaxUndoSnapshots);
  // The first stroke's snapshot fell off the stack: the stroke stays.
  EXPECT_EQ(EditBuffer->Image->PixelColor(0, 1), Ink);
  EXPECT_EQ(EditBuffer->Image->PixelColor(1, 1), White);
}

TEST_F(EditTest, SelectionCommands) {
  TMainForm& f = Editor(WriteBmp("a.bmp", 5, 3, White));
  TWorkImage* doc = f.CurrentImage;
  // Select all and Unselect all are pure selection changes: undoable, never a modification.
  Key("SelectAllAct", QKeySequence("Ctrl+A"));
  EXPECT_EQ(Selection(*doc), "#####\n#####\n#####\n");
  // SelectionExists reports the full mask just made.
  EXPECT_TRUE(f.SelectionExists());
  EXPECT_FALSE(doc->Modified);
  Key("UnselectAct", QKeySequence("Ctrl+Shift+A"));
  EXPECT_EQ(Selection(*doc), ".....\n.....\n.....\n");
  EXPECT_FALSE(doc->Modified);
  // With nothing selected, Copy is off.
  EXPECT_FALSE(Enabled("CopyAct"));

  // Ins: the selection takes the left colour; one undo gives pixels and mask back.
  SelectBand(plat::Point(1, 0), plat::Point(2, 1));
  // The band covers (1,0) to (2,1), four pixels, and filling it adds exactly one step.
  const int steps = doc->UndoStack.Count();
  Key("FillSelectionAct", QKeySequence(Qt::Key_Insert));
  EXPECT_EQ(doc->Image->PixelColor(2, 1), Ink);
  EXPECT_EQ(EditBuffer->Image->PixelColor(1, 0), Ink);
  EXPECT_EQ(doc->Image->PixelColor(3, 1), White);
  EXPECT_EQ(Selection(*doc), ".##..\n.##..\n.....\n");
  EXPECT_TRUE(doc->Modified);
  EXPECT_EQ(doc->UndoStack.Count(), steps + 1);
  Trigger(Act("UndoAct"));
  EXPECT_EQ(doc->Image->PixelColor(2, 1), White);
  EXPECT_EQ(Selection(*doc), ".##..\n.##..\n.....\n");

  // Del without a layer paints the right colour; with one it removes the layer.
  Key("DelSelctionAct", QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(doc->Image->PixelColor(1, 1), Paper);
  // A 2x1 blue bitmap goes on the clipboard and is pasted as a floating layer.
  plat::TBitmap pasted(2, 1, plat::pf24bit);
  plat::FillRect(pasted, plat::Rect(0, 0, 2, 1), plat::clBlue);
  plat::Services::Clipboard().SetBitmap(pasted);
  Trigger(Act("PasteAct"));
  ASSERT_TRUE(doc->Floating);
  Key("DelSelctionAct", QKeySequence(Qt::Key_Delete));
  EXPECT_FALSE(doc->Floating);
  EXPECT_FALSE(EditBuffer->Floating);
  // Removing the layer leaves the white image underneath and clears the mask.
  EXPECT_EQ(doc->Image->PixelColor(0, 0), White);
  EXPECT_EQ(Selection(*doc), ".....\n.....\n.....\n");

  // A click on the grey area around the canvas unselects.
  SelectBand(plat::Point(0, 0), plat::Point(1, 1));
  // A point 10 pixels past the canvas's bottom-right corner, yet inside the panel, lies on the
  // grey area.
  const QPoint grey = ZoomBox(f)->geometry().bottomRight() + QPoint(10, 10);
  ASSERT_TRUE(ZoomPanel(f)->rect().contains(grey));
  QTest::mouseClick(ZoomPanel(f), Qt::LeftButton, {}, grey);
  EXPECT_EQ(Selection(*doc), ".....\n.....\n.....\n");
  EXPECT_EQ(Selection(*EditBuffer), ".....\n.....\n.....\n");
}

TEST_F(EditTest, UnselectAfterMovingALiftedSelectionMergesAndMarksModified) {
  TMainForm& f = Editor(WriteBmp("a.bmp", 5, 3, White));
  TWorkImage* doc = f.CurrentImage;
  doc->Image->SetPixelColor(0, 0, plat::clBlue);
  // The blue pixel is set on the document directly. Re-running the tree-change handler then
  // refreshes the buffer from it.
  f.NavigatorPicTreeChange(Navigator(f)->Selected());
  // Modified is cleared so that only the move and the merge can set it.
  doc->Modified = false;
  SelectBand(plat::Point(0, 0), plat::Point(0, 0));
  DragOnCanvas(plat::Point(0, 0), plat::Point(2, 1), Qt::RightButton);  // moves the lifted pixel
  ASSERT_TRUE(EditBuffer->Floating);
  Trigger(Act("UnselectAct"));
  EXPECT_FALSE(doc->Floating);
  // The pixel merges where it was dropped, moved from (0,0) to (2,1).
  EXPECT_EQ(doc->Image->PixelColor(2, 1), plat::clBlue);
  EXPECT_TRUE(doc->Modified);
}

TEST_F(EditTest, PasteLandsAtTheVisibleTopLeftWithASelectTool) {
  TMainForm& f = Editor(WriteBmp("a.bmp", 64, 48, White));
  // Zoom index 4 is applied so that the view can scroll; the asserts confirm it reached (20,10).
  ZoomCombo(f)->setCurrentIndex(4);
  f.ApplyZoom();
  HScr(f)->setValue(20);
  VScr(f)->setValue(10);
  ASSERT_EQ(HScr(f)->value(), 20);
  ASSERT_EQ(VScr(f)->value(), 10);
  plat::TBitmap pasted(3, 2, plat::pf24bit);
  plat::FillRect(pasted, plat::Rect(0, 0, 3, 2), plat::clBlue);
  plat::Services::Clipboard().SetBitmap(pasted);
  struct TCase {
    TAdvSpeedButton* Before;
    TAdvSpeedButton* After;
  } cases[] = {{PencilBtn(f), SelectBtn(f)}, {WandBtn(f), WandBtn(f)}};
  for (const TCase& c : cases) {
    c.Before->SetDown(true);
    ASSERT_TRUE(Enabled("PasteAct"));
    Trigger(Act("PasteAct"));
    EXPECT_TRUE(c.After->Down());
    TWorkImage* doc = f.CurrentImage;
    ASSERT_TRUE(doc->Floating);
    // The layer lands at the scroll position, the top-left visible pixel, in both the document and
    // the buffer.
    EXPECT_EQ(plat::Point(doc->FloatX, doc->FloatY), plat::Point(20, 10));
    EXPECT_EQ(plat::Point(EditBuffer->FloatX, EditBuffer->FloatY), plat::Point(20, 10));
    Trigger(Act("UnselectAct"));
    // The 3x2 blue block runs from (20,10), so (22,11) is its last pixel and (23,11) lies outside.
    EXPECT_EQ(doc->Image->PixelColor(22, 11), plat::clBlue);
    EXPECT_EQ(doc->Image->PixelColor(23, 11), White);
  }
  // A paste over a pasted layer first merges that layer where it lies.
  TWorkImage* doc = f.CurrentImage;
  plat::FillRect(*doc->Image, plat::Rect(0, 0, 64, 48), White);
  // The 3x2 blue block is pasted again, then a 1x1 red one on top of it.
  Trigger(Act("PasteAct"));
  plat::TBitmap red(1, 1, plat::pf24bit);
  plat::FillRect(red, plat::Rect(0, 0, 1, 1), plat::clRed);
  plat::Services::Clipboard().SetBitmap(red);
  Trigger(Act("PasteAct"));
  // The blue layer was merged into the image when the red paste arrived.
  EXPECT_EQ(doc->Image->PixelColor(22, 11), plat::clBlue);
  Trigger(Act("UnselectAct"));
  EXPECT_EQ(doc->Image->PixelColor(20, 10), plat::clRed);
  // Red sits at the top left, with the earlier blue still beside it.
  EXPECT_EQ(doc->Image->PixelColor(21, 10), plat::clBlue);
}

TEST_F(EditTest, UndoThatBringsBackALayerChoosesTheSelectTool) {
  TMainForm& f = Editor(WriteBmp("a.bmp", 5, 3, White));
  plat::TBitmap pasted(1, 1, plat::pf24bit);
  // The bitmap's content does not matter; only that a paste makes a layer.
  plat::Services::Clipboard().SetBitmap(pasted);
  Trigger(Act("PasteAct"));
  PencilBtn(f)->SetDown(true);  // merges the layer as its own undo step
  ASSERT_FALSE(f.CurrentImage->Floating);
  Trigger(Act("UndoAct"));
  // Undo of the merge brings the layer back and, with it, the select tool.
  EXPECT_TRUE(f.CurrentImage->Floating);
  EXPECT_TRUE(SelectBtn(f)->Down());
}

TEST_F(EditTest, RotationsAndMirrorsMatchImageMagick) {
  // The test fails rather than skips when ImageMagick is missing.
  if (!fixtures::HaveTool("convert")) GTEST_FAIL() << "ImageMagick is not installed";
  plat::TBitmap pattern(16, 32, plat::pf24bit);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x) pattern.SetPixelColor(x, y, plat::RGB(x * 16, y * 8, (x * 7 + y * 13) & 0xFF));
  pattern.SaveToFile(Dir + "in.bmp");
  struct TCase {
    const char* Action;
    const char* Convert;
    int W, H;
  } cases[] = {{"Rotate90Act", "-rotate 90", 32, 16},
               {"Rotate90ccwAct", "-rotate -90", 32, 16},
               {"Rotate180Act", "-rotate 180", 16, 32},
               {"HMirrorAct", "-flop", 16, 32},
               {"VMirrorAct", "-flip", 16, 32}};
  TMainForm& f = Editor(Dir + "in.bmp");
  TWorkImage* doc = f.CurrentImage;
  // Each case is applied and then undone, so every case starts from the pattern.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    Trigger(Act(c.Action));
    EXPECT_EQ(doc->Width, c.W);
    EXPECT_EQ(doc->Height, c.H);
    EXPECT_EQ(EditBuffer->Width, c.W);
    EXPECT_EQ(ViewImg(f)->width(), c.W);
    EXPECT_TRUE(doc->Modified);
    // BMP3: makes ImageMagick write the older BMP header version.
    ASSERT_EQ(std::system(("convert '" + Dir + "in.bmp' " + c.Convert + " BMP3:'" + Dir + "want.bmp'").c_str()), 0);
    plat::TBitmap want;
    want.LoadFromFile(Dir + "want.bmp");
    EXPECT_TRUE(SamePixels(*doc->Image, want));
    EXPECT_TRUE(SamePixels(*EditBuffer->Image, want));
    Trigger(Act("UndoAct"));  // one step back to the picture as it was
    EXPECT_TRUE(SamePixels(*doc->Image, pattern));
    EXPECT_EQ(ViewImg(f)->width(), 16);
    EXPECT_FALSE(doc->Modified);
  }
}

TEST_F(EditTest, FiltersOnASmallSelection) {
  TMainForm& f = Editor(WriteBmp("a.bmp", 13, 2, plat::clBlack));
  TWorkImage* doc = f.CurrentImage;
  doc->Image->SetPixelColor(0, 1, plat::RGB(200, 100, 50));
  doc->Image->SetPixelColor(1, 1, plat::RGB(200, 100, 50));
  // Two pixels are set to (200,100,50) directly, then the handler refreshes the buffer.
  f.NavigatorPicTreeChange(Navigator(f)->Selected());
  SelectBand(plat::Point(0, 1), plat::Point(0, 1));
  ASSERT_TRUE(Enabled("GrayscaleAct"));
  Trigger(Act("GrayscaleAct"));
  // Only the selected pixel turns grey (137); its neighbour at (1,1) keeps its colour.
  EXPECT_EQ(doc->Image->PixelColor(0, 1), plat::RGB(137, 137, 137));
  EXPECT_EQ(doc->Image->PixelColor(1, 1), plat::RGB(200, 100, 50));
  EXPECT_EQ(EditBuffer->Image->PixelColor(0, 1), plat::RGB(137, 137, 137));

  // Eleven black columns towards white; then a cancelled choice changes
  // nothing and takes no step.
  SelectBand(plat::Point(1, 0), plat::Point(11, 0));
  for (bool accept : {true, false}) {
    const int steps = doc->UndoStack.Count();
    doc->Modified = false;
    bool shown = false;
    // The timer fires once the modal dialog runs, then checks and answers it.
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<TfrmColorChoice*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      shown = true;
      EXPECT_EQ(d->ChosenColor, plat::clSilver);
      EXPECT_TRUE(d->btnMore->isEnabled());
      // White is chosen either way, but only accept applies it.
      d->ChosenColor = plat::clWhite;
      if (accept) d->accept();
      else d->reject();
    });
    Trigger(Act("GrayAndBlendAct"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc->UndoStack.Count(), steps + (accept ? 1 : 0));
    EXPECT_EQ(doc->Modified, accept);
  }
  EXPECT_EQ(doc->Image->PixelColor(1, 0), plat::clBlack);
  // After the one accepted blend, the 11 columns step by 25.5 from black at column 1 to white at
  // column 11. Column 6 gets 5 x 25.5 = 127.5, stored as 127, and column 12, outside the band,
  // stays black.
  EXPECT_EQ(doc->Image->PixelColor(6, 0), plat::RGB(127, 127, 127));
  EXPECT_EQ(doc->Image->PixelColor(11, 0), plat::clWhite);
  EXPECT_EQ(doc->Image->PixelColor(12, 0), plat::clBlack);
}

TEST_F(EditTest, FiltersNeedMoreThanEightBits) {
  TMainForm& f = MakeForm();
  f.show();
  // With no image, these commands are off.
  EXPECT_FALSE(Enabled("GrayscaleAct"));
  EXPECT_FALSE(Enabled("Rotate180Act"));
  EXPECT_FALSE(Enabled("SelectAllAct"));
  // Nothing happens on the grey area without an image.
  QTest::mouseClick(ZoomPanel(f), Qt::LeftButton, {}, QPoint(2, 2));
  Navigator(f)->NewImage("Noname1.bmp", 4, 4, 8, false, nullptr);
  // An 8-bit image allows rotation and select-all but neither filter; a 24-bit one allows
  // Grayscale.
  EXPECT_FALSE(Enabled("GrayscaleAct"));
  EXPECT_FALSE(Enabled("GrayAndBlendAct"));
  EXPECT_TRUE(Enabled("Rotate90Act"));
  EXPECT_TRUE(Enabled("SelectAllAct"));
  Navigator(f)->NewImage("Noname2.bmp", 4, 4, 24, false, nullptr);
  EXPECT_TRUE(Enabled("GrayscaleAct"));
}

// The grid line past the last column maps to the last pixel, for the
// selection tools too.
TEST_F(EditTest, SelectionToolPressesStayInsideTheImage) {
  TMainForm& f = Editor(WriteBmp("a.bmp", 4, 3, plat::clBlue));
  // At x = 4 x ZoomFactor lies the grid line just past column 3, still inside the canvas widget.
  const QPoint gridLine(4 * ZoomFactor, ZoomFactor / 2);
  ASSERT_LT(gridLine.x(), ZoomBox(f)->width());
  PointerTo(gridLine);
  // A Ctrl+click there reads the last pixel's blue into the left colour.
  QTest::mouseClick(ZoomBox(f), Qt::LeftButton, Qt::ControlModifier, gridLine);
  EXPECT_EQ(f.GetLeftColor(), plat::clBlue);

  SelectBand(plat::Point(0, 0), plat::Point(1, 1));
  WandBtn(f)->SetDown(true);
  // A Shift+click with the wand from the grid line adds the blue region, so the whole image ends
  // up selected.
  QTest::mouseClick(ZoomBox(f), Qt::LeftButton, Qt::ShiftModifier, gridLine);
  EXPECT_EQ(Selection(*f.CurrentImage), "####\n####\n####\n");
}

}  // namespace
