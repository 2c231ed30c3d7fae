/*
 * Checks TAdvSpeedButton against group rules, mouse presses and releases, double-clicks, glyph
 * cell counts and the cell chosen by state. It also checks hot tracking through the shared timer,
 * the lifetime of that timer, transparent mode and actions. TToolBox makes three grouped buttons
 * that log their events, and Take drains the log between checks. FourCells gives a glyph strip
 * whose cell colours tell which cell is drawn, and Centre reads the colour at the glyph's middle
 * from a grab.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "controls/AdvSpeedButton.h"
#include "controls/tests/ControlsTestApp.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Actions.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Timers.h"

using namespace plat;

namespace {

// Three tool buttons of group 1 on one panel, logging their events.
struct TToolBox {
  TToolBox() {
    panel.setGeometry(200, 200, 120, 40);
    for (int i = 0; i < 3; ++i) {
      // The panel is each button's Qt parent, so the buttons are deleted with the box.
      auto* b = new TAdvSpeedButton(&panel);
      b->move(i * 30, 0);
      b->SetGroupIndex(1);
      std::string n = std::to_string(i);
      // n is captured by value, so each handler logs its own index.
      b->OnDown = [this, n](TAdvSpeedButton&) { log.push_back("down" + n); };
      b->OnUp = [this, n](TAdvSpeedButton&) { log.push_back("up" + n); };
      b->OnClick = [this, n](TAdvSpeedButton&) { log.push_back("click" + n); };
      buttons.push_back(b);
    }
  }
  void Show() {
    panel.show();
    // The window must be active before QTest's mouse events reach the buttons.
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  TPanel panel;
  std::vector<TAdvSpeedButton*> buttons;
  std::vector<std::string> log;
};

// A strip of four 8 x 8 cells, each a solid square on a fuchsia rim that the
// bottom-left pixel makes transparent.
std::unique_ptr<TBitmap> FourCells() {
  auto strip = std::make_unique<TBitmap>(32, 8, pf24bit);
  FillRect(*strip, Rect(0, 0, 32, 8), clFuchsia);
  TColor colours[] = {clRed, clLime, clBlue, clYellow};
  // Each square covers pixels 2 to 5 of its 8-pixel cell, so the rim around it stays fuchsia.
  for (int i = 0; i < 4; ++i) FillRect(*strip, Rect(i * 8 + 2, 2, i * 8 + 6, 6), colours[i]);
  return strip;
}

TColor Centre(TAdvSpeedButton& b) {
  QImage shot = b.grab().toImage();
  // Offset (4, 4) falls inside the square. The mask drops alpha, and SwapRB puts the grabbed pixel
  // into the channel order the TColor constants compare in.
  return SwapRB(shot.pixel(b.GlyphPos() + QPoint(4, 4)) & 0xFFFFFF);
}

}  // namespace

TEST(AdvSpeedButton, GroupClicksRaiseTheOldButtonBeforeTheNewGoesDown) {
  ControlsApp();
  TToolBox box;
  box.Show();
  // Going down from code logs only the down event, with no click.
  box.buttons[0]->SetDown(true);
  EXPECT_EQ(box.Take(), (std::vector<std::string>{"down0"}));
  QTest::mouseClick(box.buttons[1], Qt::LeftButton);
  // The old button is raised before the new one goes down, and the click comes last.
  EXPECT_EQ(box.Take(), (std::vector<std::string>{"up0", "down1", "click1"}));
  EXPECT_FALSE(box.buttons[0]->Down());
  EXPECT_TRUE(box.buttons[1]->Down());
  EXPECT_EQ(box.buttons[1]->ButtonState(), TAdvSpeedButton::bsDown);

  QTest::mouseClick(box.buttons[1], Qt::LeftButton);  // already down: a click, nothing else
  EXPECT_EQ(box.Take(), (std::vector<std::string>{"click1"}));
  EXPECT_TRUE(box.buttons[1]->Down());
}

TEST(AdvSpeedButton, DownFromCodeFollowsTheGroupRules) {
  ControlsApp();
  TToolBox box;
  box.buttons[1]->SetDown(true);
  box.Take();
  // Setting an already-down button down again logs nothing.
  box.buttons[1]->SetDown(true);
  EXPECT_TRUE(box.Take().empty());
  box.buttons[2]->SetDown(true);
  EXPECT_EQ(box.Take(), (std::vector<std::string>{"up1", "down2"}));
  box.buttons[2]->SetDown(false);  // an exclusive group keeps its down button
  EXPECT_TRUE(box.buttons[2]->Down());

  box.buttons[0]->SetAllowAllUp(true);  // the whole group learns it
  box.buttons[2]->SetDown(false);
  EXPECT_FALSE(box.buttons[2]->Down());
  EXPECT_TRUE(box.Take().empty());  // no event on a raise from code

  // A button on its own, with no group index set, does not stay down.
  TAdvSpeedButton plain;
  plain.SetDown(true);
  EXPECT_FALSE(plain.Down());
}

TEST(AdvSpeedButton, ReleaseOutsideNeitherClicksNorChangesDown) {
  ControlsApp();
  TToolBox box;
  box.Show();
  TAdvSpeedButton& b = *box.buttons[0];
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b.Pressing());
  EXPECT_EQ(b.ButtonState(), TAdvSpeedButton::bsPressed);
  // Dragging off the button while it is held shows it raised, though Pressing still holds.
  QTest::mouseMove(&b, QPoint(60, 5));
  EXPECT_EQ(b.ButtonState(), TAdvSpeedButton::bsUp);
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(60, 5));
  EXPECT_FALSE(b.Down());
  EXPECT_FALSE(b.Pressing());
  EXPECT_TRUE(box.Take().empty());
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 25));  // the bottom edge counts as inside
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 25));
  EXPECT_EQ(box.Take(), (std::vector<std::string>{"down0", "click0"}));
}

TEST(AdvSpeedButton, DoubleClickEventOnlyOnADownButton) {
  ControlsApp();
  TToolBox box;
  box.Show();
  int doubles = 0;
  for (auto* b : box.buttons) b->OnDblClick = [&](TAdvSpeedButton&) { ++doubles; };
  TAdvSpeedButton plain(&box.panel);
  plain.move(90, 0);
  // Copies the counting handler, so a double-click on either button would count.
  plain.OnDblClick = box.buttons[0]->OnDblClick;
  QTest::mouseDClick(&plain, Qt::LeftButton);
  EXPECT_EQ(doubles, 0);
  QTest::mouseClick(box.buttons[0], Qt::LeftButton);
  // The click puts button 0 down through its group, so only the following double-click is counted.
  QTest::mouseDClick(box.buttons[0], Qt::LeftButton);
  EXPECT_EQ(doubles, 1);
}

TEST(AdvSpeedButton, GlyphWidthSetsTheCellCount) {
  ControlsApp();
  TAdvSpeedButton b;
  b.SetNumGlyphs(2);
  struct Case {
    int w, h, cells;
  } cases[] = {{70, 18, 2}, {72, 18, 4}, {108, 18, 1}, {36, 18, 2}, {18, 18, 1}};
  for (const auto& c : cases) {
    b.SetGlyph(TBitmap(c.w, c.h, pf24bit));
    EXPECT_EQ(b.NumGlyphs(), c.cells) << c.w << "x" << c.h;
  }
}

TEST(AdvSpeedButton, StateChoosesTheGlyphCell) {
  ControlsApp();
  TToolBox box;
  box.Show();
  TAdvSpeedButton& b = *box.buttons[0];
  b.SetGlyph(*FourCells());
  ASSERT_EQ(b.NumGlyphs(), 4);
  // The cells run red, lime, blue, yellow. The expected colours pair up with cell 0, disabled with
  // 1, pressed with 2 and down with 3.
  EXPECT_EQ(Centre(b), clRed);  // up
  EXPECT_EQ(b.GlyphPos(), QPoint(9, 9));
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(Centre(b), clBlue);  // pressed
  EXPECT_EQ(b.GlyphPos(), QPoint(10, 10));  // pressed content moves by one pixel
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(3, 3));
  b.SetDown(true);
  QCursor::setPos(box.panel.mapToGlobal(QPoint(100, 35)));  // away, so not hot
  QTest::mouseMove(&box.panel, QPoint(100, 35));
  // Passing down to the next button and back puts button 0 down again from code, now that the
  // cursor is away.
  box.buttons[1]->SetDown(true);
  box.buttons[0]->SetDown(true);
  EXPECT_EQ(Centre(b), clYellow);  // down
  b.setEnabled(false);
  EXPECT_EQ(Centre(b), clLime);  // disabled
  EXPECT_EQ(b.ButtonState(), TAdvSpeedButton::bsDisabled);
  b.setEnabled(true);
  // The grab forces a paint, and the paint brings ButtonState back.
  Centre(b);
  EXPECT_EQ(b.ButtonState(), TAdvSpeedButton::bsDown);  // back at the next paint
}

TEST(AdvSpeedButton, HotWhileTheMouseIsOverItAndTheSharedTimerNoticesItLeaving) {
  ControlsApp();
  TToolBox box;
  box.Show();
  TAdvSpeedButton& b = *box.buttons[2];
  b.SetGlyph(*FourCells());
  QPoint inside(12, 12);
  // The real cursor is moved too, because the timer checks where the cursor actually is.
  QCursor::setPos(b.mapToGlobal(inside));
  QTest::mouseMove(&b, inside);
  EXPECT_TRUE(b.Hot());
  EXPECT_EQ(TAdvSpeedButton::HotAdvButton(), &b);
  ASSERT_NE(TAdvSpeedButton::AdvButtonTimer(), nullptr);
  EXPECT_TRUE(TAdvSpeedButton::AdvButtonTimer()->Active());
  EXPECT_EQ(TAdvSpeedButton::AdvButtonTimer()->Interval(), 100);
  EXPECT_EQ(Centre(b), clBlue);  // hot up: cell 2

  // Runs the timer's handler directly instead of waiting the 100 ms.
  TAdvSpeedButton::AdvButtonTimer()->OnTimer(*TAdvSpeedButton::AdvButtonTimer());
  EXPECT_TRUE(b.Hot());  // still under the cursor
  QCursor::setPos(box.panel.mapToGlobal(QPoint(100, 35)));
  TAdvSpeedButton::AdvButtonTimer()->OnTimer(*TAdvSpeedButton::AdvButtonTimer());
  EXPECT_FALSE(b.Hot());
  EXPECT_EQ(TAdvSpeedButton::HotAdvButton(), nullptr);
  // With no hot button left, the timer stops.
  EXPECT_FALSE(TAdvSpeedButton::AdvButtonTimer()->Active());
  EXPECT_EQ(Centre(b), clRed);
}

TEST(AdvSpeedButton, TheLastButtonFreesTheSharedTimer) {
  ControlsApp();
  // The count is shared by all buttons, so none may outlive the earlier tests.
  ASSERT_EQ(TAdvSpeedButton::AdvButtonCount(), 0);
  EXPECT_EQ(TAdvSpeedButton::AdvButtonTimer(), nullptr);
  {
    TAdvSpeedButton a, b;
    EXPECT_EQ(TAdvSpeedButton::AdvButtonCount(), 2);
    EXPECT_NE(TAdvSpeedButton::AdvButtonTimer(), nullptr);
    EXPECT_FALSE(TAdvSpeedButton::AdvButtonTimer()->Enabled());  // made disabled
  }
  // Destroying the last button frees the timer, and the next button made creates a new one.
  EXPECT_EQ(TAdvSpeedButton::AdvButtonTimer(), nullptr);
  TAdvSpeedButton c;
  EXPECT_NE(TAdvSpeedButton::AdvButtonTimer(), nullptr);
}

TEST(AdvSpeedButton, TransparentModeAlwaysShowsTheParentInEveryState) {
  ControlsApp();
  TToolBox box;
  box.panel.SetColor(clTeal);
  // With no bevel, the pixel read below is plain panel colour unless the button paints over it.
  box.panel.SetBevelOuter(bvNone);
  box.Show();
  TAdvSpeedButton& b = *box.buttons[0];
  b.SetDown(true);
  auto inner = [&] {
    QImage shot = box.panel.grab().toImage();
    return SwapRB(shot.pixel(b.geometry().topLeft() + QPoint(3, 3)) & 0xFFFFFF);
  };
  // Without transparency, a down button fills with ColorDown.
  EXPECT_EQ(inner(), b.ColorDown());
  b.SetTransparentMode(TAdvSpeedButton::tmAlways);
  EXPECT_EQ(inner(), clTeal);
  // The panel still shows through after a group change raises the button.
  box.buttons[1]->SetDown(true);
  EXPECT_EQ(inner(), clTeal);
}

TEST(AdvSpeedButton, ActionGivesStateClickAndGlyph) {
  ControlsApp();
  QWidget owner;
  TImageList images(8, 8);
  QImage img(8, 8, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  // Sets a blue diagonal from (2, 2) to (5, 5) on a transparent background.
  for (int i = 2; i < 6; ++i) img.setPixel(i, i, qRgb(0, 0, 255));
  images.Add(img);
  TActionList list(&owner);
  list.Images = &images;
  TAction swap(&owner, &list);
  swap.setText("&Swap work colors");
  swap.ImageIndex = 0;
  bool enabled = true;
  int runs = 0;
  swap.OnUpdate = [&](TAction& a) { a.setEnabled(enabled); };
  swap.OnExecute = [&](TAction&) { ++runs; };
  TAdvSpeedButton b(&owner);
  b.SetAction(&swap);
  ASSERT_EQ(b.Glyph().Width(), 8);
  // Transparent pixels of the image turn fuchsia, the colour the glyph's bottom-left pixel marks
  // as transparent.
  EXPECT_EQ(b.Glyph().PixelColor(0, 7), clFuchsia);
  EXPECT_EQ(b.Glyph().PixelColor(3, 3), clBlue);
  b.Click();
  EXPECT_EQ(runs, 1);
  enabled = false;
  // Update runs OnUpdate, which disables the action, and the button follows it.
  swap.Update();
  EXPECT_FALSE(b.isEnabled());
  // The disabled button's Click does not run the action.
  b.Click();
  EXPECT_EQ(runs, 1);
}
