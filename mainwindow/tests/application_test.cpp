/*
 * Checks two application behaviours. Exception text gets a closing full stop unless it already
 * ends in punctuation. An exception thrown from a slot reaches the scripted message service as an
 * error box. Forms made through the application register as the main form and are cleared again
 * when destroyed.
 */
#include <QTimer>

#include "MainFixture.h"
#include "platform/system/Exceptions.h"

TEST(ExceptionBoxTest, FullStopUnlessTheMessageEndsInPunctuation) {
  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {{"Unknown extension type", "Unknown extension type."},
               {"Done.", "Done."},
               {"Really?", "Really?"},
               {"Out of range (5)", "Out of range (5)"},
               {"", ""}};
  // A closing bracket counts as ending punctuation, and an empty message stays empty rather than
  // becoming a lone full stop.
  for (const TCase& c : cases) EXPECT_EQ(plat::ExceptionBoxText(c.In), c.Out);
}

using ApplicationTest = MainFixture;

TEST_F(ApplicationTest, AnExceptionEscapingAnEventHandlerIsShownInTheBox) {
  QObject target;
  QObject::connect(&target, &QObject::objectNameChanged, [] { throw plat::EReadError("Stream read error"); });
  // The throw happens inside a zero-delay timer run by processEvents, so the exception passes
  // through the event loop's handler rather than a direct call.
  QTimer::singleShot(0, &target, [&] { target.setObjectName("x"); });
  QCoreApplication::processEvents();
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Kind, plat::mkError);
  EXPECT_EQ(Messages.Calls[0].Caption, "Brixel");
  EXPECT_EQ(Messages.Calls[0].Text, "Stream read error.");
  EXPECT_EQ(Messages.Calls[0].Buttons, plat::mbOK);
}

TEST_F(ApplicationTest, LongLivedWindowsLiveUntilDestroyedLastFirst) {
  plat::TApplication& app = MainTestApp();
  TMainForm* main = app.CreateForm<TMainForm>();
  EXPECT_EQ(app.MainForm(), main);
  EXPECT_EQ(MainForm, main);
  app.DestroyForms();
  EXPECT_EQ(app.MainForm(), nullptr);
  EXPECT_EQ(MainForm, nullptr);
}
