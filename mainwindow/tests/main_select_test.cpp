/*
 * Tests of the select, magic wand and text tools, driven through the mouse handlers that the
 * current tool installs on ZoomBox. OpenPicture turns rows of characters into a bitmap, saves it
 * and opens it in a new shown form. Press, Move and Release hit the centre of an image pixel,
 * after the scroll bars' offsets are taken off, and they report the held button as part of the
 * shift state. Selections are compared as text made by MaskText, both in EditBuffer and in the
 * document. Cases that loop call Form.reset() at the end, so that each case gets a fresh form and
 * document.
 */
#include <QCheckBox>
#include <QLabel>

#include "MainFixture.h"
#include "dialogs/SmoothColorUnit.h"
#include "dialogs/TextPadUnit.h"
#include "platform/ui/Pointer.h"

namespace {

// '#' selected, '.' not, one row per line.
std::string MaskText(const plat::TBitmap& mask) {
  std::string s;
  for (int y = 0; y < mask.Height(); ++y) {
    // Only black mask pixels count as selected.
    for (int x = 0; x < mask.Width(); ++x) s += mask.PixelColor(x, y) == plat::clBlack ? '#' : '.';
    s += '\n';
  }
  return s;
}

std::string Rows(std::initializer_list<const char*> rows) {
  std::string s;
  // Every row ends in a newline, as in MaskText, so the two strings compare as they are.
  for (const char* r : rows) s += std::string(r) + '\n';
  return s;
}

constexpr plat::TColor Red = 0x0000FF, Blue = 0xFF0000;

class SelectToolTest : public MainFixture {
protected:
  // One character per pixel: '.' white, 'r' red, 'b' blue.
  TMainForm& OpenPicture(std::initializer_list<const char*> rows) {
    // The width comes from the first row, so every row must be as long as the first.
    const int h = int(rows.size()), w = int(std::string(*rows.begin()).size());
    plat::TBitmap b(w, h, plat::pf24bit);
    int y = 0;
    for (const char* r : rows) {
      // Any character other than 'r' or 'b' becomes white.
      for (int x = 0; x < w; ++x) b.SetPixelColor(x, y, r[x] == 'r' ? Red : r[x] == 'b' ? Blue : plat::clWhite);
      ++y;
    }
    b.SaveToFile(Dir + "pic.bmp");
    return OpenFile(Dir + "pic.bmp");
  }
  TMainForm& OpenFile(const std::string& path) {
    TMainForm& f = MakeForm();
    f.resize(600, 400);
    f.show();
    OpenThroughDialog({path});
    return f;
  }
  TMainForm& OpenPlain() {
    return OpenPicture({"........", "........", "........", "........", "........", "........"});
  }

  // The canvas point at the middle of an image pixel.
  QPoint Canvas(int x, int y) const {
    // The image pixel less the scroll offset, shifted by ZoomShift, plus half of ZoomFactor. For
    // example, pixel 3 with the bar at 1 gives (2 << ZoomShift) + ZoomFactor / 2.
    return QPoint(((x - HScr(*Form)->value()) << ZoomShift) + ZoomFactor / 2,
                  ((y - VScr(*Form)->value()) << ZoomShift) + ZoomFactor / 2);
  }
  static plat::TShiftState Held(plat::TMouseButton b) {
    // The flag of the held button; any button other than left or right counts as the middle one.
    return b == plat::mbLeft ? plat::ssLeft : b == plat::mbRight ? plat::ssRight : plat::ssMiddle;
  }
  // Through the handlers the tool installed on the canvas.
  void Press(int x, int y, plat::TMouseButton b = plat::mbLeft, plat::TShiftState shift = 0) {
    const QPoint c = Canvas(x, y);
    // The handler gets the given shift state plus the flag of the button pressed, as during a real
    // press.
    ZoomBox(*Form)->OnMouseDown(*ZoomBox(*Form), b, shift | Held(b), c.x(), c.y());
  }
  void Move(int x, int y, plat::TShiftState shift = 0) {
    const QPoint c = Canvas(x, y);
    const QPoint g = ZoomBox(*Form)->mapToGlobal(c);
    // The global pointer position is set as well before each move, alongside the canvas
    // coordinates.
    Mouse.Position = plat::Point(g.x(), g.y());
    ZoomBox(*Form)->OnMouseMove(*ZoomBox(*Form), shift, c.x(), c.y());
  }
  void Release(int x, int y, plat::TMouseButton b = plat::mbLeft) {
    const QPoint c = Canvas(x, y);
    ZoomBox(*Form)->OnMouseUp(*ZoomBox(*Form), b, 0, c.x(), c.y());
  }
  void Drag(int x0, int y0, int x1, int y1, plat::TMouseButton b = plat::mbLeft, plat::TShiftState shift = 0) {
    Press(x0, y0, b, shift);
    // One move straight to the end point; no point in between is visited.
    Move(x1, y1, shift | Held(b));
    Release(x1, y1, b);
  }
  std::string Status(int panel) const { return StatPanel(*Form, panel)->text().toStdString(); }
  // Presses the mode button within its group, the way a click would.
  void Mode(QToolButton* b) const { SetGroupedDown(b, true); }
};

TEST_F(SelectToolTest, StartsWithTheSelectToolInstalled) {
  TMainForm& f = MakeForm();
  TSmoothColorForm gradient;
  // The tool changes below reset this form's page, so the global must point at it for the checks.
  SmoothColorForm = &gradient;
  EXPECT_TRUE(SelectBtn(f)->Down());
  EXPECT_EQ(ZoomBox(f)->Cursor(), 1);
  EXPECT_TRUE(ZoomBox(f)->OnMouseDown && ZoomBox(f)->OnMouseMove && ZoomBox(f)->OnMouseUp);
  EXPECT_TRUE(SelModeBar(f)->isVisibleTo(Panel1(f)));

  struct TCase {
    const char* Item;
    TAdvSpeedButton* Button;
    plat::TCursor Cursor;
    bool ModeBar;
  } cases[] = {{"Magicwand1", WandBtn(f), 8, true}, {"Text1", TextBtn(f), plat::crSizeAll, false},
               {"Select1", SelectBtn(f), 1, true}};
  for (const TCase& c : cases) {
    Trigger(f.findChild<plat::TAction*>(c.Item));
    EXPECT_TRUE(c.Button->Down()) << c.Item;
    EXPECT_EQ(ZoomBox(f)->Cursor(), c.Cursor) << c.Item;
    EXPECT_EQ(SelModeBar(f)->isVisibleTo(Panel1(f)), c.ModeBar) << c.Item;
    // Each tool change leaves the gradient notebook on "None"; setting "Pixel" after each case
    // shows that the next change resets it again.
    EXPECT_EQ(gradient.Notebook1->ActivePage().toStdString(), "None") << c.Item;
    gradient.Notebook1->SetActivePage("Pixel");
  }
  // The text item on a down text tool leaves it down.
  TextBtn(f)->SetDown(true);
  Trigger(f.findChild<plat::TAction*>("Text1"));
  EXPECT_TRUE(TextBtn(f)->Down());
  // The form is a local, so the global must not outlive it.
  SmoothColorForm = nullptr;
}

// Two overlapping rectangles: the first selected in Normal mode, the second in
// the mode of the case.
TEST_F(SelectToolTest, RubberBandModes) {
  // The first band, from (1,1) to (4,3), covers columns 1 to 4 of rows 1 to 3.
  const std::string first = Rows({"........", ".####...", ".####...", ".####...", "........", "........"});
  // The second band's corners (6,4) and (3,2) span columns 3 to 6 of rows 2 to 4, overlapping the
  // first in columns 3 to 4 of rows 2 to 3. Normal replaces the selection, and Normal with Shift
  // adds to it. Subtractive removes the overlap, Xor keeps only what lies in one band, and Xor
  // done twice gives the first band back.
  struct TCase {
    const char* Name;
    const char* Mode;
    plat::TShiftState Shift;
    int Times;
    std::string Mask;
  } cases[] = {
      {"normal", "PoorSelBtn", 0, 1,
       Rows({"........", "........", "...####.", "...####.", "...####.", "........"})},
      {"normal+shift", "PoorSelBtn", plat::ssShift, 1,
       Rows({"........", ".####...", ".######.", ".######.", "...####.", "........"})},
      {"additive", "AddSelBtn", 0, 1,
       Rows({"........", ".####...", ".######.", ".######.", "...####.", "........"})},
      {"subtractive", "SubSelBtn", plat::ssShift, 1,
       Rows({"........", ".####...", ".##.....", ".##.....", "........", "........"})},
      {"xor", "XorSelBtn", plat::ssShift, 1,
       Rows({"........", ".####...", ".##..##.", ".##..##.", "...####.", "........"})},
      {"xor twice", "XorSelBtn", 0, 2, first},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMainForm& f = OpenPlain();
    TWorkImage* doc = f.CurrentImage;
    Drag(1, 1, 4, 3);
    ASSERT_EQ(MaskText(*EditBuffer->Mask), first);
    Mode(Child<QToolButton>(f, c.Mode));
    for (int i = 0; i < c.Times; ++i) {
      // Dragged from the far corner: the band spans both points either way.
      Press(6, 4, plat::mbLeft, c.Shift);
      Move(3, 2);
      // Columns 3 to 6 and rows 2 to 4, counted inclusively, give 4 by 3; the position shown is
      // the point under the mouse.
      EXPECT_EQ(Status(2), "W: 4      H: 3");
      EXPECT_EQ(Status(1), "X: 3  Y: 2");
      Move(3, 2);  // the same point again changes nothing
      Release(3, 2);
    }
    EXPECT_EQ(MaskText(*EditBuffer->Mask), c.Mask);
    EXPECT_EQ(MaskText(*doc->Mask), c.Mask);
    // The size panel is cleared once the band is released.
    EXPECT_EQ(Status(2), "");
    // A pure selection change: undo steps, but the document stays clean.
    EXPECT_FALSE(doc->Modified);
    // One step for the first band and one for each further band.
    EXPECT_EQ(doc->UndoStack.Count(), 1 + c.Times);
    EXPECT_FALSE(::Drag.Drawing);
    // A fresh form and document for the next case.
    Form.reset();
  }
}

// The flag set here must survive; the 3 x 3 band from (0,0) to (2,2) starts the first row with
// three selected pixels.
TEST_F(SelectToolTest, RubberBandKeepsUnsavedChangesMarked) {
  TMainForm& f = OpenPlain();
  f.CurrentImage->Modified = true;
  Drag(0, 0, 2, 2);
  EXPECT_TRUE(f.CurrentImage->Modified);
  EXPECT_EQ(MaskText(*f.CurrentImage->Mask).substr(0, 9), "###.....\n");
}

// The first drag selects columns 1 to 3 of rows 1 to 2. A click at (0,1) finds the connected red
// pixels (0,0), (1,0), (0,1), (1,1) and (1,2). Subtractive takes (1,1) and (1,2) out of the band,
// leaving columns 2 to 3. Xor makes row 1 into columns 0, 2 and 3. With Shift, every mode tried
// here gives the union instead.
TEST_F(SelectToolTest, MagicWandRegionInEachMode) {
  // The red blob at the left; the red pixel at the right is not connected to it.
  const auto picture = {"rr......", "rr....r.", ".r......", "........"};
  const std::string start = Rows({"........", ".###....", ".###....", "........"});
  struct TCase {
    const char* Name;
    const char* Mode;
    plat::TShiftState Shift;
    std::string Mask;
  } cases[] = {
      {"normal", "PoorSelBtn", 0, Rows({"##......", "##......", ".#......", "........"})},
      {"normal+shift", "PoorSelBtn", plat::ssShift, Rows({"##......", "####....", ".###....", "........"})},
      {"additive", "AddSelBtn", 0, Rows({"##......", "####....", ".###....", "........"})},
      {"subtractive", "SubSelBtn", 0, Rows({"........", "..##....", "..##....", "........"})},
      {"subtractive+shift", "SubSelBtn", plat::ssShift,
       Rows({"##......", "####....", ".###....", "........"})},
      {"xor", "XorSelBtn", 0, Rows({"##......", "#.##....", "..##....", "........"})},
      {"xor+shift", "XorSelBtn", plat::ssShift, Rows({"##......", "####....", ".###....", "........"})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMainForm& f = OpenPicture(picture);
    Drag(1, 1, 3, 2);
    ASSERT_EQ(MaskText(*EditBuffer->Mask), start);
    WandBtn(f)->SetDown(true);
    Mode(Child<QToolButton>(f, c.Mode));
    Press(0, 1, plat::mbLeft, c.Shift);
    Release(0, 1);
    EXPECT_EQ(MaskText(*EditBuffer->Mask), c.Mask);
    EXPECT_EQ(MaskText(*f.CurrentImage->Mask), c.Mask);
    EXPECT_FALSE(f.CurrentImage->Modified);
    // Only the mask changes; the pixels stay as they were.
    EXPECT_EQ(EditBuffer->Image->PixelColor(0, 0), Red);  // the picture is left alone
    Form.reset();
  }
}

TEST_F(SelectToolTest, MovingAndDroppingTheLayer) {
  TMainForm& f = OpenPicture({"rr......", "rr......", "........", "........"});
  TWorkImage* doc = f.CurrentImage;
  // Selects the red 2 x 2 block.
  Drag(0, 0, 1, 1);
  ASSERT_TRUE(f.SelectionExists());
  const int steps = doc->UndoStack.Count();

  // The right button lifts the selection and drags it; without the option
  // to clear, the image under it stays red.
  Press(1, 1, plat::mbRight);
  ASSERT_TRUE(::Drag.MovingLayer);
  ASSERT_NE(EditBuffer->Floating, nullptr);
  Move(2, 1, plat::ssRight);
  // Shift does not constrain the select tool (it would make this a diagonal).
  Move(4, 3, plat::ssRight | plat::ssShift);
  // The press at (1,1) and the last move to (4,3) give a shift of (3,2) from the layer's start at
  // (0,0).
  EXPECT_EQ(EditBuffer->FloatX, 3);
  EXPECT_EQ(EditBuffer->FloatY, 2);
  Release(4, 3, plat::mbRight);
  EXPECT_FALSE(::Drag.MovingLayer);
  ASSERT_NE(doc->Floating, nullptr);
  EXPECT_EQ(doc->FloatX, 3);
  // Lifting and moving count as one undo step, taken at the release.
  EXPECT_EQ(doc->UndoStack.Count(), steps + 1);

  // Another tool merges the layer as one more undo step.
  PencilBtn(f)->SetDown(true);
  EXPECT_EQ(EditBuffer->Floating, nullptr);
  EXPECT_EQ(doc->Floating, nullptr);
  EXPECT_EQ(doc->UndoStack.Count(), steps + 2);
  EXPECT_TRUE(doc->Modified);
  // The merged block now covers columns 3 to 4 of rows 2 to 3; (0,0) stays red because nothing
  // cleared it, and the mask has moved with the layer.
  EXPECT_EQ(doc->Image->PixelColor(3, 2), Red);
  EXPECT_EQ(doc->Image->PixelColor(4, 3), Red);
  EXPECT_EQ(doc->Image->PixelColor(0, 0), Red);
  EXPECT_EQ(MaskText(*doc->Mask), Rows({"........", "........", "...##...", "...##..."}));

  // The first Undo gives back the floating layer as it was before the merge; the second gives back
  // the state before the lift.
  doc->Undo();
  EXPECT_EQ(doc->Image->PixelColor(3, 2), plat::clWhite);
  ASSERT_NE(doc->Floating, nullptr);
  doc->Undo();
  EXPECT_EQ(doc->Floating, nullptr);
  EXPECT_EQ(MaskText(*doc->Mask), Rows({"##......", "##......", "........", "........"}));
}

TEST_F(SelectToolTest, LiftingWithClearLeavesTheRightColour) {
  TMainForm& f = OpenPicture({"rr......", "rr......", "........", "........"});
  // OptionsForm points at a widget holding only a checked LayerCutCheck, so lifting clears the
  // area under the selection.
  QWidget options;
  auto* cut = new QCheckBox(&options);
  cut->setObjectName("LayerCutCheck");
  cut->setChecked(true);
  OptionsForm = &options;
  f.SetRightColor(Blue);
  f.CurrentImage->Modified = true;
  Drag(0, 0, 1, 1);
  // A middle drag from (0,0) to (0,2) lifts and moves the layer; the cleared pixel takes the right
  // colour, Blue.
  Drag(0, 0, 0, 2, plat::mbMiddle);
  EXPECT_EQ(EditBuffer->Image->PixelColor(0, 0), Blue);
  EXPECT_EQ(EditBuffer->FloatY, 2);
  EXPECT_TRUE(f.CurrentImage->Modified);
  OptionsForm = nullptr;
}

TEST_F(SelectToolTest, PressWithoutSelectionOnlyPushesAnUndoStep) {
  TMainForm& f = OpenPlain();
  TWorkImage* doc = f.CurrentImage;
  ASSERT_FALSE(f.SelectionExists());
  // With nothing selected, a right drag lifts nothing, yet it still pushes one undo step.
  Drag(1, 1, 3, 3, plat::mbRight);
  EXPECT_EQ(doc->UndoStack.Count(), 1);
  EXPECT_EQ(doc->Floating, nullptr);
  EXPECT_FALSE(doc->Modified);
  EXPECT_FALSE(::Drag.MovingLayer);
}

TEST_F(SelectToolTest, WandMoveFollowsTheShiftConstraint) {
  TMainForm& f = OpenPicture({"r.........", "..........", "..........", "..........", ".........."});
  WandBtn(f)->SetDown(true);
  Press(0, 0);
  Release(0, 0);
  ASSERT_TRUE(f.SelectionExists());
  Press(0, 0, plat::mbRight);
  // The move (6,2) has a ratio of 3, which is constrained to a 2:1 slope, so the layer goes to
  // (6,3).
  Move(6, 2, plat::ssRight | plat::ssShift);  // ratio 3: a 2:1 slope
  EXPECT_EQ(EditBuffer->FloatX, 6);
  EXPECT_EQ(EditBuffer->FloatY, 3);
  Release(6, 2, plat::mbRight);
  EXPECT_EQ(f.CurrentImage->FloatY, 3);
}

TEST_F(SelectToolTest, CtrlPicksAWorkColour) {
  TMainForm& f = OpenPicture({"rb......", "........"});
  // Ctrl with the left button takes the left colour from the pixel, and with the right button the
  // right colour; nothing is drawn and no undo step is pushed.
  Press(0, 0, plat::mbLeft, plat::ssCtrl);
  Release(0, 0);
  Press(1, 0, plat::mbRight, plat::ssCtrl);
  Release(1, 0, plat::mbRight);
  EXPECT_EQ(f.GetLeftColor(), Red);
  EXPECT_EQ(f.GetRightColor(), Blue);
  EXPECT_FALSE(::Drag.Drawing);
  EXPECT_EQ(f.CurrentImage->UndoStack.Count(), 0);
}

TEST_F(SelectToolTest, TextLayerFloatsAndMergesAsOneUndoStep) {
  // Larger than the view, so that it scrolls.
  TMainForm& f = OpenFile(WriteBmp("big.bmp", 80, 60, plat::clWhite));
  TWorkImage* doc = f.CurrentImage;
  ASSERT_TRUE(HScr(f)->isVisible() && VScr(f)->isVisible());
  TTextPadForm pad;
  TextPadForm = &pad;
  pad.TextColor = Red;
  pad.TextPad->setPlainText("Hi");
  // Scrolled to (2,1), so the text layer should start there, at the top-left corner of the visible
  // part.
  HScr(f)->setValue(2);
  VScr(f)->setValue(1);
  TextBtn(f)->SetDown(true);
  EXPECT_TRUE(pad.isVisible());
  ASSERT_NE(EditBuffer->Floating, nullptr);
  // The layer starts at the top-left corner of the visible part.
  EXPECT_EQ(EditBuffer->FloatX, 2);
  EXPECT_EQ(EditBuffer->FloatY, 1);
  ASSERT_TRUE(f.SelectionExists());
  // Putting the text layer down pushes no undo step.
  EXPECT_EQ(doc->UndoStack.Count(), 0);

  // Any button drags the text; the rectangle needs the select tool.
  Drag(3, 2, 4, 4, plat::mbLeft);
  EXPECT_EQ(EditBuffer->FloatX, 3);
  EXPECT_EQ(EditBuffer->FloatY, 3);
  const int steps = doc->UndoStack.Count();

  // Changing to the select tool hides the pad and merges the text as one step.
  SelectBtn(f)->SetDown(true);
  EXPECT_FALSE(pad.isVisible());
  EXPECT_EQ(doc->Floating, nullptr);
  EXPECT_EQ(doc->UndoStack.Count(), steps + 1);
  EXPECT_TRUE(doc->Modified);
  // The text's pixels are exactly the selected ones, now at the layer's place.
  int selected = 0, wrong = 0;
  for (int y = 0; y < doc->Height; ++y)
    for (int x = 0; x < doc->Width; ++x) {
      const bool in = doc->Mask->PixelColor(x, y) == plat::clBlack;
      selected += in;
      // A pixel is wrong if its colour disagrees with the mask, or if it is selected but lies left
      // of or above (3,3), where the layer now starts.
      wrong += doc->Image->PixelColor(x, y) != (in ? Red : plat::clWhite) || (in && (x < 3 || y < 3));
    }
  EXPECT_GT(selected, 0);
  EXPECT_EQ(wrong, 0);

  // Undo gives back the floating text and the untouched white image under it.
  doc->Undo();
  ASSERT_NE(doc->Floating, nullptr);
  EXPECT_EQ(doc->Image->PixelColor(4, 4), plat::clWhite);
  // The pad is a local, so the global must not point at it after the test.
  TextPadForm = nullptr;
}

}  // namespace
