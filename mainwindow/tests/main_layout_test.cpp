// The main window's property panel, the first help window and the text pad
// at the user's default font: captions whole, nothing covered, on the screen.
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include "MainFixture.h"
#include "dialogs/TextPadUnit.h"
#include "platform/ui/Help.h"
#include "platform/ui/HelpWindow.h"
#include "testsupport/LayoutChecks.h"

namespace {

using MainLayout = MainFixture;

TEST_F(MainLayout, ThePropertyPanelShowsTheModeWholeAndApplyBesideIt) {
  TMainForm& f = MakeForm();
  f.show();
  auto* panel = Child<QWidget>(f, "pnlProperties");
  for (int bits : {24, 1, 8}) {
    Navigator(f)->NewImage("Noname" + std::to_string(bits) + (bits > 8 ? ".bmp" : ".gif"), 16, 16, bits, false,
                           nullptr);
    if (bits == 24) Trigger(Act(f, "PropEditAct"));
    SCOPED_TRACE(bits);
    ASSERT_TRUE(panel->isVisible());
    ExpectCaptionsWhole(*panel);
    ExpectNoOverlaps(*panel);
    // The strip is no wider than the view above which it stands, margins included.
    EXPECT_GE(panel->x(), 4);
    EXPECT_LE(panel->x() + panel->width(), panel->parentWidget()->width() - 4);
  }
  EXPECT_EQ(Child<QComboBox>(f, "cbColorMode")->currentText(), "8 bit (256colors)");
}

TEST_F(MainLayout, TheFirstHelpWindowAndTheTextPadOpenOnTheScreen) {
  std::filesystem::copy(BRIXEL_SOURCE_DIR "/help", Dir, std::filesystem::copy_options::recursive);
  TMainForm& f = MakeForm();
  f.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 200, 0, 0));
  f.show();
  plat::CloseHelpWindow();
  Trigger(Act(f, "Contents1"));
  ASSERT_NE(plat::HelpWindow(), nullptr);
  ExpectLaidOut(*plat::HelpWindow());
  plat::CloseHelpWindow();

  TTextPadForm pad;
  TextPadForm = &pad;
  Navigator(f)->NewImage("Noname1.bmp", 32, 32, 4, false, nullptr);
  Trigger(Act(f, "Text1"));
  ASSERT_TRUE(pad.isVisible());
  ExpectLaidOut(pad);
  TextPadForm = nullptr;
}

}  // namespace
