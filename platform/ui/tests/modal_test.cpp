#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "platform/ui/Modal.h"
#include "testsupport/QtTestApp.h"

namespace {

// A parentless dialog (as the file dialog is) closing must not leave the
// keyboard with nobody.
TEST(ModalDialog, TheWindowActiveBeforeGetsTheFocusBack) {
  TestApp();
  QWidget main;
  main.show();
  main.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &main);

  QDialog dialog;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    dialog.accept();
  });
  EXPECT_EQ(plat::ExecModal(dialog), QDialog::Accepted);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &main);
}

// A modal window that nobody drives fails the test, and its loop ends.
TEST(ModalDialog, OneNobodyClosesFailsTheTestInsteadOfHanging) {
  TestApp();
  const double saved = ModalWatchdogSeconds;
  ModalWatchdogSeconds = 0.2;
  QDialog dialog;
  dialog.setWindowTitle("Stuck");
  int result = -1;
  EXPECT_NONFATAL_FAILURE(result = plat::ExecModal(dialog), "QDialog \"Stuck\" was still up");
  ModalWatchdogSeconds = saved;
  EXPECT_EQ(result, QDialog::Rejected);
}

}  // namespace
