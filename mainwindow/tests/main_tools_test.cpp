/*
 * Tests the drawing tools on the main window's zoomed canvas. It covers which tool each menu
 * action installs, how Shift constrains a point, how auto-scroll moves the view and the pointer
 * together, Ctrl colour picking, pointer confinement while a button is held, the coordinate panel,
 * and strokes that run past the canvas edge. ToolsTest adds helpers: FormWithImage opens one image
 * and sets the global zoom, PointAt places the simulated pointer before each move event, and Panel
 * reads status-bar text. Drawing state is read back from the global ::Drag.
 */
#include <QLabel>
#include <QTest>

#include <set>

#include "MainFixture.h"
#include "platform/ui/Pointer.h"

namespace {

class ToolsTest : public MainFixture {
protected:
  // A shown window with one w x h image at the zoom of that shift.
  TMainForm& FormWithImage(int w, int h, int shift = 3) {
    TMainForm& f = MakeForm();
    f.show();
    OpenThroughDialog({WriteBmp("a.bmp", w, h, 0x0000FF)});
    // Shift and factor are set together as factor = 1 << shift, so the default shift of 3 makes
    // each image pixel 8 canvas pixels, which the 8 * n coordinates in the tests rely on.
    ZoomShift = uint8_t(shift);
    ZoomFactor = 1 << shift;
    return f;
  }
  // Puts the pointer over a canvas point first, as the move handlers read it there.
  void PointAt(TMainForm& f, int x, int y) {
    // The canvas point is converted to screen coordinates, the space Mouse.Position is kept in.
    const QPoint g = ZoomBox(f)->mapToGlobal(QPoint(x, y));
    Mouse.Position = plat::Point(g.x(), g.y());
  }
  // i is a status-bar panel index; panel 1 shows the coordinates.
  static std::string Panel(TMainForm& f, int i) { return StatPanel(f, i)->text().toStdString(); }
};

}  // namespace

// Each action presses its button and sets the cursor and draw step; closed shapes also set a shape
// kind from 0 to 3 and show the style bar; Fill and set-transparent install no draw step.
TEST_F(ToolsTest, EachButtonInstallsItsTool) {
  TMainForm& f = FormWithImage(4, 4);
  struct TCase {
    TAdvSpeedButton* Button;
    const char* MenuItem;
    plat::TCursor Cursor;
    TDrawStep Step;
    int Kind;  // -1: no shape
  } cases[] = {
      {PencilBtn(f), "Pencil1", 2, &TMainForm::PencilStep, -1},
      {FillBtn(f), "Fill1", 5, nullptr, -1},
      {LineBtn(f), "Line1", 3, &TMainForm::LineStep, -1},
      {RectBtn(f), "Rectangle1", 3, &TMainForm::ClosedShapeStep, 0},
      {EllipseBtn(f), "Ellipse1", 3, &TMainForm::ClosedShapeStep, 1},
      {CenterRectBtn(f), "CenterRectAct1", 3, &TMainForm::ClosedShapeStep, 2},
      {CenterEllipseBtn(f), "Centerellipse1", 3, &TMainForm::ClosedShapeStep, 3},
      {SetTransparentBtn(f), "Settransparentcolor1", 7, nullptr, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.MenuItem);
    // From a shape tool, so that its bar has to go.
    RectBtn(f)->SetDown(true);
    // Pressing Select hides the bar again, so the visibility check after the action shows what
    // that action did.
    SelectBtn(f)->SetDown(true);
    EXPECT_FALSE(ClosedStyleBar(f)->isVisible());
    Trigger(f.findChild<plat::TAction*>(c.MenuItem));
    EXPECT_TRUE(c.Button->Down());
    EXPECT_EQ(ZoomBox(f)->Cursor(), c.Cursor);
    // The draw step is a pointer to member, nullptr for tools that draw no stroke.
    EXPECT_TRUE(::Drag.DrawStep == c.Step);
    EXPECT_EQ(ClosedStyleBar(f)->isVisible(), c.Kind >= 0);
    if (c.Kind >= 0) {
      EXPECT_EQ(::Drag.ClosedShapeKind, c.Kind);
    }
    // Every tool leaves all three mouse handlers set.
    EXPECT_TRUE(ZoomBox(f)->OnMouseDown && ZoomBox(f)->OnMouseMove && ZoomBox(f)->OnMouseUp);
  }
  // The menu item of a tool that is already down leaves it down.
  Trigger(f.findChild<plat::TAction*>("Settransparentcolor1"));
  EXPECT_TRUE(SetTransparentBtn(f)->Down());
}

// Without Shift, a point is clamped to the 40x40 image; with Shift it snaps, relative to
// StartPoint, to a row, column, diagonal or 2:1 slope, and the result is not clamped again. E.g.
// start (10,10) with (3,8): dx = -7, dy becomes -7 div 2 = -3, giving (3,7).
TEST_F(ToolsTest, ShiftConstraint) {
  FormWithImage(40, 40);
  TMainForm& f = *Form;
  struct TCase {
    plat::TPoint Start, In, Out;
    plat::TShiftState Shift;
  } cases[] = {
      {{10, 10}, {13, 20}, {15, 20}, plat::ssShift},  // ratio 3: slope 2:1
      {{10, 10}, {20, 16}, {20, 20}, plat::ssShift},  // ratio 1: diagonal
      {{10, 10}, {9, 30}, {10, 30}, plat::ssShift},   // ratio 20: vertical
      {{10, 10}, {20, 14}, {20, 15}, plat::ssShift},  // ratio 2
      {{10, 10}, {3, 10}, {3, 10}, plat::ssShift},    // on the row of the start
      {{10, 10}, {10, 2}, {10, 2}, plat::ssShift},
      {{10, 10}, {3, 8}, {3, 7}, plat::ssShift},      // -7 div 2 truncates toward zero
      {{30, 30}, {39, 5}, {42, 5}, plat::ssShift},    // may leave the image: not clamped again
      {{10, 10}, {-3, 50}, {0, 39}, 0},               // clamped without Shift
      {{10, 10}, {-3, 50}, {-4, 39}, plat::ssShift | plat::ssLeft},  // clamped, then constrained
  };
  for (const TCase& c : cases) {
    ::Drag.StartPoint = c.Start;
    int x = c.In.X, y = c.In.Y;
    // ConstrainPoint changes x and y in place.
    f.ConstrainPoint(x, y, c.Shift);
    EXPECT_EQ(plat::Point(x, y), c.Out) << c.In.X << "," << c.In.Y;
  }
}

// At shift 2 a pixel is 4 canvas pixels; scrolling starts past the inner three quarters of the 400
// px width, so from 410 it is (410 - 300) div 4 = 27, cut to what the 0..100 range still allows.
TEST_F(ToolsTest, AutoScrollKeepsThePointerOnItsPixel) {
  TMainForm& f = FormWithImage(200, 200, 2);
  ZoomBox(f)->resize(400, 300);
  HScr(f)->show();
  HScr(f)->setRange(0, 100);
  VScr(f)->hide();
  struct TCase {
    int Start, X, Scrolled;
  } cases[] = {
      {0, 410, 27},     // (410 - 300) div 4
      {90, 410, 10},    // the end of the range
      {50, -10, -27},   // (-10 - 100) div 4
      {0, -10, 0},      // nothing left to scroll
      {20, 399, 0},     // inside
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.X);
    HScr(f)->setValue(c.Start);
    Mouse.Moves.clear();
    // y = 500 lies below the 300 px box, but with the vertical bar hidden it causes no scroll.
    plat::TPoint p = plat::Point(c.X, 500);  // the vertical bar is hidden
    f.AutoScroll(p);
    EXPECT_EQ(HScr(f)->value(), c.Start + c.Scrolled);
    // The point moves back 4 canvas pixels per scrolled pixel, e.g. 410 - 4 * 27 = 302, so it
    // stays on the same image pixel; one pointer move to that screen point is recorded.
    EXPECT_EQ(p, plat::Point(c.X - 4 * c.Scrolled, 500));
    EXPECT_TRUE(RepaintOnScroll);
    if (c.Scrolled == 0) {
      EXPECT_TRUE(Mouse.Moves.empty());
    } else {
      const QPoint g = ZoomBox(f)->mapToGlobal(QPoint(p.X, p.Y));
      ASSERT_EQ(Mouse.Moves.size(), 1u);
      EXPECT_EQ(Mouse.Moves[0], plat::Point(g.x(), g.y()));
    }
  }
}

// At 8 px per pixel, (11,19) lies on image pixel (1,2); Ctrl with the left or right button copies
// its colour to that side, the middle button copies nothing, and no stroke, confinement or undo
// entry results.
TEST_F(ToolsTest, CtrlPressPicksTheColourAndDrawsNothing) {
  TMainForm& f = FormWithImage(4, 4);
  PencilBtn(f)->SetDown(true);
  ZoomBox(f)->resize(33, 33);
  EditBuffer->Image->SetPixelColor(1, 2, 0x123456);
  const plat::TColor right = f.GetRightColor();
  struct TCase {
    Qt::MouseButton Button;
    bool Left, Right;
  } cases[] = {{Qt::LeftButton, true, false}, {Qt::RightButton, false, true}, {Qt::MiddleButton, false, false}};
  for (const TCase& c : cases) {
    f.SetLeftColor(0);
    f.SetRightColor(right);
    QTest::mousePress(ZoomBox(f), c.Button, Qt::ControlModifier, QPoint(8 + 3, 16 + 3));
    EXPECT_FALSE(::Drag.Drawing);
    EXPECT_EQ(Mouse.Confines, 0);
    EXPECT_EQ(f.GetLeftColor(), c.Left ? 0x123456u : 0u);
    EXPECT_EQ(f.GetRightColor(), c.Right ? 0x123456u : right);
    QTest::mouseRelease(ZoomBox(f), c.Button, Qt::ControlModifier, QPoint(8 + 3, 16 + 3));
    EXPECT_EQ(Doc(0)->UndoStack.Count(), 0);
  }
  EXPECT_EQ(Mouse.Releases, 3);
}

// While drawing, the pointer is confined to the canvas panel's rectangle in screen coordinates,
// from its origin to origin plus size; release lifts the confinement.
TEST_F(ToolsTest, PointerStaysInTheCanvasPanelWhileAButtonIsHeld) {
  TMainForm& f = FormWithImage(4, 4);
  PencilBtn(f)->SetDown(true);
  ZoomBox(f)->resize(33, 33);
  QTest::mousePress(ZoomBox(f), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  ASSERT_TRUE(::Drag.Drawing);
  const QPoint o = BackZoomPanel(f)->mapToGlobal(QPoint(0, 0));
  ASSERT_NE(Mouse.Confinement(), nullptr);
  EXPECT_EQ(*Mouse.Confinement(),
            plat::Rect(o.x(), o.y(), o.x() + BackZoomPanel(f)->width(), o.y() + BackZoomPanel(f)->height()));
  QTest::mouseRelease(ZoomBox(f), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_EQ(Mouse.Confinement(), nullptr);
  EXPECT_FALSE(::Drag.Drawing);
}

// Each number is padded to five characters and followed by two spaces: point (59,101) is pixel
// (7,12), shown as "X: 7" plus four pad spaces.
TEST_F(ToolsTest, CoordinatesArePaddedToFiveCharacters) {
  TMainForm& f = FormWithImage(20, 20);
  PencilBtn(f)->SetDown(true);
  ZoomBox(f)->resize(161, 161);
  PointAt(f, 7 * 8 + 3, 12 * 8 + 5);
  QTest::mouseMove(ZoomBox(f), QPoint(7 * 8 + 3, 12 * 8 + 5));
  EXPECT_EQ(Panel(f, 1), "X: 7      Y: 12");
  // 19 * 8 = 152 falls on the last column of the 20-pixel image.
  PointAt(f, 19 * 8, 0);
  QTest::mouseMove(ZoomBox(f), QPoint(19 * 8, 0));
  EXPECT_EQ(Panel(f, 1), "X: 19     Y: 0");
}

// Ctrl shows cursor 4 and keeps the tool's cursor (3 for Line) in SavedCursor until release
// restores it; 9999 marks that no cursor is saved.
TEST_F(ToolsTest, CtrlShowsThePickCursorUntilReleased) {
  TMainForm& f = FormWithImage(4, 4);
  LineBtn(f)->SetDown(true);
  // Key events go to the focused widget if there is one, else to the form.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &f;
  QTest::keyPress(target, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(ZoomBox(f)->Cursor(), 4);
  EXPECT_EQ(::Drag.SavedCursor, 3);
  // Held down, the key repeats: the saved cursor stays the tool's.
  QTest::keyPress(target, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(::Drag.SavedCursor, 3);
  QTest::keyRelease(target, Qt::Key_Control);
  EXPECT_EQ(ZoomBox(f)->Cursor(), 3);
  EXPECT_EQ(::Drag.SavedCursor, 9999);

  // A tool chosen while Ctrl is held keeps its own cursor.
  QTest::keyPress(target, Qt::Key_Control, Qt::ControlModifier);
  // Choosing Pencil while Ctrl is held means the release shows the pencil cursor 2, not the saved
  // cursor 3 of Line.
  PencilBtn(f)->SetDown(true);
  QTest::keyRelease(target, Qt::Key_Control);
  EXPECT_EQ(ZoomBox(f)->Cursor(), 2);
  EXPECT_EQ(::Drag.SavedCursor, 9999);
}

// Zoom index 2 gives 4 px per pixel here, so the 300-pixel-wide image outgrows the window and the
// horizontal bar appears.
TEST_F(ToolsTest, StrokeLeavingTheCanvasScrollsAndKeepsThePointerIn) {
  TMainForm& f = MakeForm();
  f.resize(700, 500);
  f.show();
  OpenThroughDialog({WriteBmp("a.bmp", 300, 20, 0xFFFFFF)});
  ZoomCombo(f)->setCurrentIndex(2);
  f.ApplyZoom();
  ASSERT_FALSE(HScr(f)->isHidden());
  PencilBtn(f)->SetDown(true);
  PointAt(f, 10, 10);
  QTest::mousePress(ZoomBox(f), Qt::LeftButton, {}, QPoint(10, 10));
  // Far to the right: the confinement holds the pointer at the panel's edge.
  const int w = ZoomBox(f)->width();
  // The confinement holds the pointer at the panel's edge: at or past the box width, but short of
  // the requested point.
  PointAt(f, w + 500, 10);
  const QPoint held = ZoomBox(f)->mapFromGlobal(QPoint(Mouse.Pos().X, Mouse.Pos().Y));
  ASSERT_GE(held.x(), w);
  ASSERT_LT(held.x(), w + 500);
  QTest::mouseMove(ZoomBox(f), QPoint(w + 500, 10));
  // Same rule as auto-scroll: the distance past three quarters of the width, in pixels; e.g. w =
  // 600 and held at 640 gives (640 - 450) div 4 = 47.
  const int scrolled = (held.x() - (w - w / 4)) / 4;
  EXPECT_EQ(HScr(f)->value(), scrolled);
  ASSERT_FALSE(Mouse.Moves.empty());
  EXPECT_EQ(Mouse.Moves.back(), plat::Point(ZoomBox(f)->mapToGlobal(QPoint(held.x() - 4 * scrolled, 10)).x(),
                                            ZoomBox(f)->mapToGlobal(QPoint(0, 10)).y()));
  // The segment went to the pixel under the held pointer, clamped to the image.
  EXPECT_EQ(::Drag.LastPoint, plat::Point(std::min(held.x() / 4, 299), 2));
  QTest::mouseRelease(ZoomBox(f), Qt::LeftButton, {}, QPoint(w + 500, 10));
  EXPECT_EQ(Mouse.Confinement(), nullptr);
  // The stroke's last pixel is painted in the left colour.
  EXPECT_EQ(Doc(0)->Image->PixelColor(::Drag.LastPoint.X, 2), f.GetLeftColor());
}

// Whatever the panel's size modulo the zoom, the held pointer can pass the
// canvas on both sides, so a stroke scrolls either way.
TEST_F(ToolsTest, StrokeScrollsBothWaysAtEveryPanelSize) {
  // The window is widened or heightened by 0 to 3 px in turn, so the panel size takes all four
  // residues modulo the zoom of 4; the set proves all four were reached.
  TMainForm& f = MakeForm();
  f.show();
  for (const bool vertical : {false, true}) {
    OpenThroughDialog({WriteBmp(vertical ? "tall.bmp" : "wide.bmp", vertical ? 20 : 300, vertical ? 300 : 20, 0xFFFFFF)});
    ZoomCombo(f)->setCurrentIndex(2);
    std::set<int> residues;
    for (int extra = 0; extra < 4; ++extra) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical +" : "horizontal +") << extra);
      f.resize(700 + (vertical ? 0 : extra), 500 + (vertical ? extra : 0));
      // Flushes posted events so the layout has resized the panel before ApplyZoom and the size
      // reads.
      QCoreApplication::sendPostedEvents();
      f.ApplyZoom();
      QWidget* panel = ZoomBox(f)->parentWidget();
      residues.insert((vertical ? panel->height() : panel->width()) % 4);
      QScrollBar* bar = vertical ? VScr(f) : HScr(f);
      ASSERT_FALSE(bar->isHidden());
      // Starting mid-range leaves room to scroll in both directions.
      bar->setValue(bar->maximum() / 2);  // room to scroll both ways
      auto at = [vertical](int along) { return vertical ? QPoint(10, along) : QPoint(along, 10); };
      PencilBtn(f)->SetDown(true);
      PointAt(f, 10, 10);
      QTest::mousePress(ZoomBox(f), Qt::LeftButton, {}, QPoint(10, 10));
      const int far = (vertical ? ZoomBox(f)->height() : ZoomBox(f)->width()) + 500;
      for (const int along : {far, -500}) {
        const int before = bar->value();
        PointAt(f, at(along).x(), at(along).y());
        QTest::mouseMove(ZoomBox(f), at(along));
        if (along > 0) EXPECT_GT(bar->value(), before);
        else EXPECT_LT(bar->value(), before);
      }
      // Release ends the stroke so the next size starts from a fresh press.
      QTest::mouseRelease(ZoomBox(f), Qt::LeftButton, {}, at(-500));
    }
    EXPECT_EQ(residues.size(), 4u);
  }
}
