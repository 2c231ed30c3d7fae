/*
 * Tests point clamping and desktop pointer confinement, including how a mouse move outside the
 * rectangle puts the cursor back.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/Pointer.h"
#include "testsupport/QtTestApp.h"

using namespace plat;

// Rect(10, 20, 30, 40) admits x from 10 to 29 and y from 20 to 39, so (30,25) becomes (29,25); an
// empty rectangle leaves the point as it is.
TEST(Pointer, ClampKeepsThePointInsideWithExclusiveEdges) {
  const TRect r = Rect(10, 20, 30, 40);
  const struct {
    TPoint In, Out;
  } cases[] = {{{15, 25}, {15, 25}}, {{5, 25}, {10, 25}},  {{30, 25}, {29, 25}},
               {{15, 40}, {15, 39}}, {{-9, -9}, {10, 20}}, {{99, 99}, {29, 39}}};
  for (const auto& c : cases) EXPECT_EQ(ClampToRect(c.In, r), c.Out) << c.In.X << "," << c.In.Y;
  EXPECT_EQ(ClampToRect(Point(99, 99), TRect{}), Point(99, 99));
}

TEST(Pointer, DesktopConfinementClampsAndPutsThePointerBack) {
  TestApp();
  TPointer& p = Pointer();
  QCursor::setPos(200, 200);
  p.Confine(Rect(10, 20, 30, 40));
  ASSERT_NE(p.Confinement(), nullptr);
  EXPECT_EQ(p.Pos(), Point(29, 39));

  // A drag that went out is put back on the next move.
  QWidget w;
  // The move carries the global position (5,25) with the left button held, so the cursor is put at
  // its clamp, (10,25).
  QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), QPointF(0, 0), QPointF(5, 25), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  EXPECT_EQ(QCursor::pos(), QPoint(10, 25));

  // A move with no button held means the release was missed: free again.
  QMouseEvent free(QEvent::MouseMove, QPointF(0, 0), QPointF(0, 0), QPointF(5, 25), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &free);
  EXPECT_EQ(p.Confinement(), nullptr);
  QCursor::setPos(200, 200);
  EXPECT_EQ(p.Pos(), Point(200, 200));
}
