#include <QLabel>
#include <QTest>

#include "MainFixture.h"
#include "platform/ui/Pointer.h"

namespace {

class ToolsTest : public MainFixture {
protected:
  void SetUp() override {
    MainFixture::SetUp();
    plat::InstallPointer(&Mouse);
  }
  void TearDown() override {
    plat::InstallPointer(nullptr);
    MainFixture::TearDown();
  }

  // A shown window with one w x h image at the zoom of that shift.
  TMainForm& FormWithImage(int w, int h, int shift = 3) {
    TMainForm& f = MakeForm();
    f.show();
    OpenThroughDialog({WriteBmp("a.bmp", w, h, 0x0000FF)});
    ZoomShift = uint8_t(shift);
    ZoomFactor = 1 << shift;
    return f;
  }
  // Puts the pointer over a canvas point first, as the move handlers read it there.
  void PointAt(TMainForm& f, int x, int y) {
    const QPoint g = f.ZoomBox->mapToGlobal(QPoint(x, y));
    Mouse.Position = plat::Point(g.x(), g.y());
  }
  static std::string Panel(TMainForm& f, int i) { return f.StatPanels[i]->text().toStdString(); }

  plat::TScriptedPointer Mouse;
};

}  // namespace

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
    StartPoint = c.Start;
    int x = c.In.X, y = c.In.Y;
    f.ConstrainPoint(x, y, c.Shift);
    EXPECT_EQ(plat::Point(x, y), c.Out) << c.In.X << "," << c.In.Y;
  }
}

TEST_F(ToolsTest, AutoScrollKeepsThePointerOnItsPixel) {
  TMainForm& f = FormWithImage(200, 200, 2);
  f.ZoomBox->resize(400, 300);
  f.HScr->show();
  f.HScr->setRange(0, 100);
  f.VScr->hide();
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
    f.HScr->setValue(c.Start);
    Mouse.Moves.clear();
    plat::TPoint p = plat::Point(c.X, 500);  // the vertical bar is hidden
    f.AutoScroll(p);
    EXPECT_EQ(f.HScr->value(), c.Start + c.Scrolled);
    EXPECT_EQ(p, plat::Point(c.X - 4 * c.Scrolled, 500));
    EXPECT_TRUE(RepaintOnScroll);
    if (c.Scrolled == 0) {
      EXPECT_TRUE(Mouse.Moves.empty());
    } else {
      const QPoint g = f.ZoomBox->mapToGlobal(QPoint(p.X, p.Y));
      ASSERT_EQ(Mouse.Moves.size(), 1u);
      EXPECT_EQ(Mouse.Moves[0], plat::Point(g.x(), g.y()));
    }
  }
}
