#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "platform/ui/Modal.h"
#include "platform/ui/tests/QtTestApp.h"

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

}  // namespace
