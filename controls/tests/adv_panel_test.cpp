/*
 * Checks two notices of TAdvPanel. OnColorChanged fires once for each real change, after the
 * colour is stored. Enter and leave notices follow the deepest widget under the pointer, as polled
 * by TIdle::TrackMouse.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "controls/AdvPanel.h"
#include "controls/tests/ControlsTestApp.h"
#include "platform/ui/Idle.h"

TEST(AdvPanel, ColorChangedFiresOncePerRealChangeBeforeItShows) {
  ControlsApp();
  TAdvPanel panel;
  int fired = 0;
  panel.OnColorChanged = [&](TAdvPanel& p) {
    ++fired;
    EXPECT_EQ(p.Color(), plat::clTeal);  // already holds the new colour
  };
  panel.SetColor(plat::clTeal);
  // The same colour again counts as no change.
  panel.SetColor(plat::clTeal);
  EXPECT_EQ(fired, 1);
}

TEST(AdvPanel, EnterAndLeaveFollowTheDeepestWidgetUnderThePointer) {
  ControlsApp();
  QWidget window;
  window.setGeometry(100, 100, 200, 100);
  TAdvPanel outer(&window), other(&window);
  outer.setGeometry(0, 0, 100, 100);
  other.setGeometry(100, 0, 100, 100);
  QWidget child(&outer);
  child.setGeometry(50, 50, 40, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  std::vector<std::string> log;
  outer.OnMouseEnter = [&](TAdvPanel&) { log.push_back("enter outer"); };
  outer.OnMouseLeave = [&](TAdvPanel&) { log.push_back("leave outer"); };
  other.OnMouseEnter = [&](TAdvPanel&) { log.push_back("enter other"); };
  other.OnMouseLeave = [&](TAdvPanel&) { log.push_back("leave other"); };
  auto at = [&](int x, int y) {
    // Moves the real cursor and then polls, because no mouse event is sent.
    QCursor::setPos(window.mapToGlobal(QPoint(x, y)));
    plat::TIdle::TrackMouse();
  };
  at(10, 10);
  at(20, 20);  // no change, no notice
  at(60, 60);  // onto the child: the panel is left
  at(10, 10);
  // Crossing from one panel straight to the other logs the leave before the enter.
  at(150, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"enter outer", "leave outer", "enter outer",
                                           "leave outer", "enter other"}));
}
