/*
 * Table tests for window placement: PlaceBeside puts a 250x200 window beside an anchor on an
 * 800x600 screen, and FitToScreens brings a stored rectangle back onto the screens.
 */
#include <gtest/gtest.h>

#include "platform/ui/Placement.h"

using namespace plat;

// The right of the anchor is tried before its left, and an anchor near the bottom moves the window
// up: an anchor from x 400 to 800 leaves no room on the right, so the window goes to 400 - 250 =
// 150. When the anchor fills the screen, the window goes beside the canvas that is listed first to
// avoid.
TEST(PlaceBeside, OutsideTheAnchorFirstThenWhereNothingImportantIsCovered) {
  const QRect screen(0, 0, 800, 600);
  const QSize size(250, 200);
  const QRect wide(0, 0, 800, 600), canvas(150, 0, 400, 600);
  const struct {
    const char* Name;
    QRect Anchor;
    int Top;
    std::vector<QRect> Avoid;
    QPoint Expected;
  } cases[] = {
      {"room on the right", QRect(0, 0, 500, 400), 0, {QRect(0, 0, 500, 400)}, QPoint(500, 0)},
      {"room on the left only", QRect(400, 50, 400, 400), 50, {QRect(400, 50, 400, 400)}, QPoint(150, 50)},
      {"kept on the screen downwards", QRect(0, 500, 300, 100), 500, {QRect(0, 500, 300, 100)}, QPoint(300, 400)},
      {"full screen: beside the canvas", wide, 0, {canvas, wide}, QPoint(550, 0)},
      {"full screen, canvas at the right: its left", wide, 0, {QRect(250, 0, 550, 600), wide}, QPoint(0, 0)},
      {"nothing free: the first place", wide, 0, {wide}, QPoint(550, 0)},
  };
  for (const auto& c : cases) {
    const QRect r = PlaceBeside(c.Anchor, size, c.Top, screen, c.Avoid);
    EXPECT_EQ(r.topLeft(), c.Expected) << c.Name;
    EXPECT_EQ(r.size(), size) << c.Name;
    EXPECT_TRUE(screen.contains(r)) << c.Name;
  }
}

// The oversized rectangle becomes the larger second screen; (-50,550,200,100) is pushed to (0,500)
// so that it ends at 600; a rectangle off every screen gives an empty one.
TEST(FitToScreens, ShrunkAndMovedOntoTheScreenItOverlapsMost) {
  const std::vector<QRect> screens = {QRect(0, 0, 800, 600), QRect(800, 0, 1920, 1080)};
  const struct {
    QRect Stored, Expected;
  } cases[] = {
      {QRect(0, 0, 32767, 32767), QRect(800, 0, 1920, 1080)},
      {QRect(700, 100, 300, 200), QRect(800, 100, 300, 200)},  // mostly on the second
      {QRect(-50, 550, 200, 100), QRect(0, 500, 200, 100)},
      {QRect(10, 10, 100, 100), QRect(10, 10, 100, 100)},
      {QRect(5000, 5000, 100, 100), QRect()},
  };
  for (const auto& c : cases) EXPECT_EQ(FitToScreens(c.Stored, screens), c.Expected) << c.Stored.x();
}
