/*
 * Drives the paint tools of the main window with simulated mouse events on the zoomed canvas and
 * checks the edit buffer, the document, the undo stack and the status panel. Editor opens a white
 * image at 800 % with fixed left and right colours. Press and Move first set the shared Mouse
 * position to the matching screen point, then send the event at the canvas point At computes.
 * Picture turns a region of the edit buffer into text rows for comparison. The gradient tests
 * create the gradient-colour window through Gradient, and TearDown clears its global pointer
 * before freeing it.
 */
#include <QLabel>
#include <QTest>

#include "MainFixture.h"
#include "dialogs/SmoothColorUnit.h"
#include "platform/ui/Pointer.h"

namespace {

class PaintTest : public MainFixture {
protected:
  // The global gradient-window pointer is cleared before the window it names is destroyed.
  void TearDown() override {
    if (Smooth) {
      SmoothColorForm = nullptr;
      Smooth.reset();
    }
    MainFixture::TearDown();
  }

  // A shown window on a white w x h image at 800 %, left colour Ink, right Paper.
  TMainForm& Editor(int w, int h) {
    TMainForm& f = MakeForm();
    f.resize(900, 700);
    f.show();
    OpenThroughDialog({WriteBmp("a.bmp", w, h, White)});
    ZoomCombo(f)->setCurrentIndex(3);
    f.ApplyZoom();
    f.SetLeftColor(Ink);
    f.SetRightColor(Paper);
    return f;
  }
  // The gradient-colour window, shown on the page its tools chose.
  TSmoothColorForm& Gradient() {
    Smooth = std::make_unique<TSmoothColorForm>();
    // The global pointer is how the main window finds this gradient window.
    SmoothColorForm = Smooth.get();
    Smooth->show();
    return *Smooth;
  }

  // Canvas point of the middle of an image pixel.
  static QPoint At(int x, int y) { return QPoint((x - HScr(*MainForm)->value()) * ZoomFactor + ZoomFactor / 2,
                                                  (y - VScr(*MainForm)->value()) * ZoomFactor + ZoomFactor / 2); }
  // At centres the point in the image pixel after removing the scroll offset: with no scroll at
  // 800 %, pixel (2, 1) becomes canvas (2 * 8 + 4, 1 * 8 + 4) = (20, 12).
  void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    MoveMouse(x, y);
    QTest::mousePress(ZoomBox(*Form), b, m, At(x, y));
  }
  void Move(int x, int y) {
    MoveMouse(x, y);
    QTest::mouseMove(ZoomBox(*Form), At(x, y));
  }
  // Release does not move Mouse, so it keeps the position set by the last Press or Move.
  void Release(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(ZoomBox(*Form), b, {}, At(x, y)); }
  void Drag(plat::TPoint from, plat::TPoint to) {
    Press(from.X, from.Y);
    Move(to.X, to.Y);
    Release(to.X, to.Y);
  }
  void MoveMouse(int x, int y) {
    const QPoint g = ZoomBox(*Form)->mapToGlobal(At(x, y));
    Mouse.Position = plat::Point(g.x(), g.y());
  }

  // The buffer's pixels as rows of characters: '.' white, 'o' ink, 'f' paper, '?' other.
  static std::string Picture(const plat::TRect& r) {
    std::string s;
    // Each row ends in '\n', so Rect(0, 0, 4, 3) yields three rows of four characters.
    for (int y = r.Top; y < r.Bottom; ++y) {
      for (int x = r.Left; x < r.Right; ++x) {
        const plat::TColor c = EditBuffer->Image->PixelColor(x, y);
        s += c == White ? '.' : c == Ink ? 'o' : c == Paper ? 'f' : '?';
      }
      s += '\n';
    }
    return s;
  }
  // Panel 2 is where the tools show their measurements.
  static std::string Panel(int i) { return StatPanel(*MainForm, i)->text().toStdString(); }

  std::unique_ptr<TSmoothColorForm> Smooth;
};

}  // namespace

TEST_F(PaintTest, PressMapsTheCanvasPointAtEachZoomAndScroll) {
  TMainForm& f = Editor(64, 64);
  PencilBtn(f)->SetDown(true);
  for (int zoom = 0; zoom < 5; ++zoom) {
    ZoomCombo(f)->setCurrentIndex(zoom);
    f.ApplyZoom();
    // The scroll is applied only when its bar is visible, and is capped by the bar's maximum. At
    // zooms where the whole image fits, the offset stays 0.
    const int sx = HScr(f)->isVisible() ? std::min(5, HScr(f)->maximum()) : 0;
    const int sy = VScr(f)->isVisible() ? std::min(3, VScr(f)->maximum()) : 0;
    HScr(f)->setValue(sx);
    VScr(f)->setValue(sy);
    // The target lies two right and one down from the scroll origin. Zoom index z scales by 1 <<
    // z, so at z = 3 pixel 2 covers canvas x 16 to 23, and c.x is 16 + 8 - 1 = 23. Likewise c.y is
    // 8 + 7 = 15.
    const plat::TPoint p = plat::Point(sx + 2, sy + 1);
    // Inside the pixel's last canvas point, not its first.
    const QPoint c((2 << zoom) + (1 << zoom) - 1, (1 << zoom) + (1 << zoom) - 1);
    // The pixel is whitened first, so the Ink check proves this round's press painted it.
    EditBuffer->Image->SetPixelColor(p.X, p.Y, White);
    QTest::mousePress(ZoomBox(f), Qt::LeftButton, {}, c);
    QTest::mouseRelease(ZoomBox(f), Qt::LeftButton, {}, c);
    EXPECT_EQ(EditBuffer->Image->PixelColor(p.X, p.Y), Ink) << "zoom index " << zoom;
    // The drag start records the mapped pixel, not the canvas point.
    EXPECT_EQ(::Drag.StartPoint, p);
  }
}

TEST_F(PaintTest, PencilStrokeIsOneUndoStep) {
  TMainForm& f = Editor(8, 8);
  PencilBtn(f)->SetDown(true);
  TWorkImage* doc = Doc(0);
  // A click without moving sets one pixel.
  Press(1, 1);
  EXPECT_EQ(Picture(plat::Rect(0, 0, 4, 3)), "....\n.o..\n....\n");
  EXPECT_EQ(doc->Image->PixelColor(1, 1), White) << "the document waits for the release";
  Release(1, 1);
  // The release commits the stroke to the document as a single undo step.
  EXPECT_EQ(doc->UndoStack.Count(), 1);
  EXPECT_EQ(doc->Image->PixelColor(1, 1), Ink);
  EXPECT_TRUE(doc->Modified);

  // Segments accumulate; the right button draws in the right colour.
  Press(0, 4, Qt::RightButton);
  // The right-button stroke goes from (0, 4) to (3, 4) and then down to (3, 6), one segment per
  // move.
  Move(3, 4);
  Move(3, 6);
  Move(3, 6);  // the same pixel draws nothing new
  // The pencil shows no measurement.
  EXPECT_EQ(Panel(2), "");
  Release(3, 6, Qt::RightButton);
  EXPECT_EQ(Picture(plat::Rect(0, 4, 4, 7)), "ffff\n...f\n...f\n");
  EXPECT_EQ(doc->UndoStack.Count(), 2);
  // The release ends the drag state.
  EXPECT_FALSE(::Drag.Drawing);

  // Undo takes back only the second stroke; the first click's pixel stays.
  doc->Undo();
  EXPECT_EQ(doc->Image->PixelColor(0, 4), White);
  EXPECT_EQ(doc->Image->PixelColor(1, 1), Ink);
}

TEST_F(PaintTest, LineRubberBandAndMeasure) {
  TMainForm& f = Editor(12, 12);
  LineBtn(f)->SetDown(true);
  Press(2, 3);
  // A line appears only once the mouse moves.
  EXPECT_EQ(EditBuffer->Image->PixelColor(2, 3), White) << "nothing before the first move";
  Move(9, 3);
  EXPECT_EQ(Picture(plat::Rect(2, 3, 10, 4)), "oooooooo\n");
  Move(5, 7);
  // W and H count the end pixels inclusively: 5 - 2 + 1 = 4 and 7 - 3 + 1 = 5.
  EXPECT_EQ(Panel(2), "W: 4      H: 5     L: 6");
  // The first rubber line is gone; the line joins both ends with one pixel per row.
  EXPECT_EQ(Picture(plat::Rect(6, 3, 10, 4)), "....\n");
  int count = 0;
  for (int y = 3; y <= 7; ++y)
    for (int x = 2; x <= 5; ++x) count += EditBuffer->Image->PixelColor(x, y) == Ink;
  // Five ink pixels across rows 3 to 7 mean exactly one per row.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(EditBuffer->Image->PixelColor(2, 3), Ink);
  EXPECT_EQ(EditBuffer->Image->PixelColor(5, 7), Ink);
  // A second button does not restart the line.
  Press(8, 8, Qt::RightButton);
  // The right press during the left drag keeps the left drag's start point.
  EXPECT_EQ(::Drag.StartPoint, plat::Point(2, 3));
  Release(8, 8, Qt::RightButton);
  EXPECT_EQ(Panel(2), "");
  // The whole drag, second button included, leaves one undo step.
  EXPECT_EQ(Doc(0)->UndoStack.Count(), 1);
}

TEST_F(PaintTest, ClosedShapesInEachStyle) {
  TMainForm& f = Editor(12, 12);
  struct TCase {
    TAdvSpeedButton* Tool;
    QToolButton* Style;  // nullptr: all three up
    plat::TPoint From, To;
    const char* Text;
    const char* Pixels;  // of the rectangle (0, 0, 7, 6)
  } cases[] = {
      {RectBtn(f), ctOutFillBtn(f), {1, 1}, {4, 3}, "W: 4      H: 3",
       ".......\n.oooo..\n.offo..\n.oooo..\n.......\n.......\n"},
      {RectBtn(f), ctOutlineBtn(f), {4, 3}, {1, 1}, "W: 4      H: 3",
       ".......\n.oooo..\n.o..o..\n.oooo..\n.......\n.......\n"},
      {RectBtn(f), ctFillOnlyBtn(f), {1, 1}, {4, 3}, "W: 4      H: 3",
       ".......\n.oooo..\n.oooo..\n.oooo..\n.......\n.......\n"},
      {RectBtn(f), nullptr, {1, 1}, {4, 3}, "W: 4      H: 3",
       ".......\n.oooo..\n.offo..\n.oooo..\n.......\n.......\n"},
      {CenterRectBtn(f), ctOutFillBtn(f), {3, 2}, {5, 4}, "W: 5      H: 5",
       ".ooooo.\n.offfo.\n.offfo.\n.offfo.\n.ooooo.\n.......\n"},
      {EllipseBtn(f), ctOutFillBtn(f), {0, 0}, {4, 4}, "Dx: 5      Dy: 5",
       ".ooo...\nofffo..\nofffo..\nofffo..\n.ooo...\n.......\n"},
      {CenterEllipseBtn(f), ctOutlineBtn(f), {3, 2}, {5, 4}, "Dx: 5      Dy: 5",
       "..ooo..\n.o...o.\n.o...o.\n.o...o.\n..ooo..\n.......\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    c.Tool->SetDown(true);
    // All style buttons are cleared first, so each case starts from its own style alone.
    for (QToolButton* b : {ctFillOnlyBtn(f), ctOutFillBtn(f), ctOutlineBtn(f)}) b->setChecked(false);
    if (c.Style) c.Style->setChecked(true);
    Press(c.From.X, c.From.Y);
    Move(8, 9);  // a bigger shape first, taken back by the next move
    Move(c.To.X, c.To.Y);
    EXPECT_EQ(Panel(2), c.Text);
    EXPECT_EQ(Picture(plat::Rect(0, 0, 7, 6)), c.Pixels);
    std::string blank;
    for (int y = 6; y < 12; ++y) blank += "............\n";
    // Rows 6 to 11 must be blank, which shows the larger shape drawn out to (8, 9) was erased.
    EXPECT_EQ(Picture(plat::Rect(0, 6, 12, 12)), blank);
    Release(c.To.X, c.To.Y);
    // Start again from a white image.
    Doc(0)->Undo();
    EditBuffer->Assign(*Doc(0));
  }
}

TEST_F(PaintTest, FloodFillStopsAtAClosedOutline) {
  struct TCase {
    const char* Before;
    const char* After;
  } cases[] = {
      {"oooo.\n"
       "o..o.\n"
       "o..o.\n"
       "oooo.\n",
       "oooo.\n"
       "offo.\n"
       "offo.\n"
       "oooo.\n"},
      // A diagonal gap does not let a 4-connected fill out.
      {"ooo..\n"
       "o..o.\n"
       "o..o.\n"
       "oooo.\n",
       "ooo..\n"
       "offo.\n"
       "offo.\n"
       "oooo.\n"},
      {"oooo.\n"
       "o....\n"
       "o..o.\n"
       "oooo.\n",
       "oooof\n"
       "offff\n"
       "offof\n"
       "oooof\n"},
  };
  TMainForm& f = Editor(5, 4);
  FillBtn(f)->SetDown(true);
  for (const TCase& c : cases) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) Doc(0)->Image->SetPixelColor(x, y, c.Before[y * 6 + x] == 'o' ? Ink : White);
    EditBuffer->Assign(*Doc(0));
    // The right button fills in Paper, which Picture shows as 'f'.
    Press(1, 1, Qt::RightButton);
    Release(1, 1, Qt::RightButton);
    EXPECT_EQ(Picture(plat::Rect(0, 0, 5, 4)), c.After);
  }
}

TEST_F(PaintTest, SetTransparentColourTogglesWithOneUndoStep) {
  TMainForm& f = Editor(4, 4);
  SetTransparentBtn(f)->SetDown(true);
  TWorkImage* doc = Doc(0);
  doc->Image->SetPixelColor(2, 2, Ink);
  doc->SetTransparent(true);
  doc->SetTransparentColor(White);
  EditBuffer->Assign(*doc);
  struct TStep {
    plat::TPoint At;
    bool Transparent;
    plat::TColor Colour;
  } steps[] = {{{0, 0}, false, White}, {{1, 0}, true, White}, {{2, 2}, true, Ink}};
  int undo = 0;
  for (const TStep& s : steps) {
    Press(s.At.X, s.At.Y);
    Release(s.At.X, s.At.Y);
    EXPECT_EQ(doc->GetTransparent(), s.Transparent);
    EXPECT_EQ(doc->GetTransparentColor(), s.Colour);
    EXPECT_EQ(EditBuffer->GetTransparent(), s.Transparent);
    EXPECT_EQ(doc->UndoStack.Count(), ++undo);
  }
  // Undo takes back only the third click.
  doc->Undo();
  EXPECT_TRUE(doc->GetTransparent());
  EXPECT_EQ(doc->GetTransparentColor(), White);
}

TEST_F(PaintTest, GradientRectangleRampsThenHoldsTheEndColour) {
  TMainForm& f = Editor(310, 4);
  f.SetLeftColor(0x000000);
  f.SetRightColor(0xFEFEFE);
  TSmoothColorForm& g = Gradient();
  RectBtn(f)->SetDown(true);
  EXPECT_EQ(g.Notebook1->ActivePage(), "Closed");
  ctFillOnlyBtn(f)->setChecked(true);
  g.rbHgradient->setChecked(true);
  // Straight through the handlers: the shape is wider than the canvas.
  ::Drag.StartPoint = plat::Point(0, 0);
  f.ClosedMouseDown(*ZoomBox(f), plat::mbLeft, plat::ssLeft, 0, 0);
  std::string text;
  // The end (299, 2) from the start (0, 0) gives an inclusive size of 300 x 3.
  f.ClosedShapeStep(EditBuffer->Image->Canvas(), 299, 2, text);
  EXPECT_EQ(text, "W: 300    H: 3");
  for (int x : {0, 1, 127, 254}) {
    // The ramp spans 255 pixels. x = 127 gets 127 * 0xFE / 254 = 0x7F in each channel, and x = 254
    // reaches 0xFE. From x = 255 on, the end colour holds.
    const int v = plat::MulDiv(x, 0xFE, 254);
    EXPECT_EQ(EditBuffer->Image->PixelColor(x, 1), plat::TColor(v | v << 8 | v << 16)) << x;
  }
  for (int x : {255, 299}) EXPECT_EQ(EditBuffer->Image->PixelColor(x, 1), 0xFEFEFEu) << x;
  // Column 300 and row 3 lie outside the shape and stay white.
  EXPECT_EQ(EditBuffer->Image->PixelColor(300, 1), White);
  EXPECT_EQ(EditBuffer->Image->PixelColor(5, 3), White);
  f.CommonMouseUp(*ZoomBox(f), plat::mbLeft, 0, 0, 0);

  // One pixel wide: the left colour alone.
  f.ClosedMouseDown(*ZoomBox(f), plat::mbLeft, plat::ssLeft, 0, 0);
  ::Drag.StartPoint = plat::Point(305, 0);
  // A shape one pixel wide has no room for a ramp, so column 305 takes the left colour, black, in
  // each row from 0 to 3.
  f.ClosedShapeStep(EditBuffer->Image->Canvas(), 305, 3, text);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(EditBuffer->Image->PixelColor(305, y), 0u);
  f.CommonMouseUp(*ZoomBox(f), plat::mbLeft, 0, 0, 0);
}

TEST_F(PaintTest, GradientOutlineOnlyLeavesTheInside) {
  TMainForm& f = Editor(8, 8);
  f.SetLeftColor(0x000000);
  f.SetRightColor(0x0000F0);
  TSmoothColorForm& g = Gradient();
  RectBtn(f)->SetDown(true);
  g.rbVgradient->setChecked(true);
  ctOutlineBtn(f)->setChecked(true);
  Press(1, 1);
  Move(5, 5);
  // Vertical: five rows, one band each.
  for (int y = 1; y <= 5; ++y) {
    // The five rows split the ramp into four steps: y = 3 gets 2 * 0xF0 / 4 = 0x78.
    const plat::TColor c = plat::TColor(plat::MulDiv(y - 1, 0xF0, 4));
    EXPECT_EQ(EditBuffer->Image->PixelColor(1, y), c) << y;
    EXPECT_EQ(EditBuffer->Image->PixelColor(5, y), c) << y;
  }
  // Outline-only leaves the inside white.
  EXPECT_EQ(Picture(plat::Rect(2, 2, 5, 5)), "...\n...\n...\n");
  EXPECT_EQ(EditBuffer->Image->PixelColor(0, 0), White);
  Release(5, 5);
}

TEST_F(PaintTest, GradientColoursAreRemappedToAPaletteAtTheRelease) {
  TMainForm& f = MakeForm();
  f.show();
  TWorkPalette pal;
  // A two-entry palette on a 1-bit image leaves only black and white to map to.
  pal.Count = 2;
  pal.Entries[0] = ColorEntry(0x000000);
  pal.Entries[1] = ColorEntry(0xFFFFFF);
  Navigator(f)->NewImage("Noname1.bmp", 8, 8, 1, false, &pal);
  f.ApplyZoom();
  f.SetLeftColor(0x000000);
  f.SetRightColor(0xFFFFFF);
  Gradient().rbHgradient->setChecked(true);
  RectBtn(f)->SetDown(true);
  ctFillOnlyBtn(f)->setChecked(true);
  Press(0, 0);
  Move(7, 3);
  // A grey in the middle while dragging...
  const plat::TColor mid = EditBuffer->Image->PixelColor(3, 1);
  EXPECT_NE(mid, 0u);
  EXPECT_NE(mid, 0xFFFFFFu);
  // The release remaps the gradient to the palette, and the document receives the remapped pixels.
  Release(7, 3);
  // ...black or white once released.
  for (int x = 0; x < 8; ++x) {
    const plat::TColor c = EditBuffer->Image->PixelColor(x, 1);
    EXPECT_TRUE(c == 0 || c == 0xFFFFFF) << x;
    EXPECT_EQ(Doc(0)->Image->PixelColor(x, 1), c);
  }
}

TEST_F(PaintTest, PixelToolsStepTheGradientColour) {
  TMainForm& f = Editor(8, 8);
  TSmoothColorForm& g = Gradient();
  PencilBtn(f)->SetDown(true);
  EXPECT_EQ(g.Notebook1->ActivePage(), "Pixel");
  g.AIncCheck->setChecked(true);
  // Three steps starting at step 0; the step counter caps at 2.
  g.StepCountEdit->setValue(3);
  g.CurentStepEdit->setValue(0);
  for (int i = 0; i < 3; ++i) {
    // The colour is read before the press, since the press moves the step on.
    const plat::TColor next = g.NextColor->Color();
    Press(i, 0);
    EXPECT_EQ(::Drag.DrawColor, next);
    EXPECT_EQ(::Drag.SecondColor, Paper);
    Release(i, 0);
    EXPECT_EQ(g.CurentStepEdit->value(), std::min(i + 1, 2)) << "stops at the last step";
  }
  // Any other button draws in the right colour.
  Press(5, 5, Qt::RightButton);
  // The right button swaps the roles: Paper draws and the stepped colour is second.
  EXPECT_EQ(::Drag.DrawColor, Paper);
  EXPECT_EQ(::Drag.SecondColor, g.NextColor->Color());
  Release(5, 5, Qt::RightButton);
}
