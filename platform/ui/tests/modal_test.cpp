#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/ui/Idle.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ModalWork.h"
#include "platform/ui/QtServices.h"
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

namespace {

// Work that waits for the UI thread: meanwhile the progress window is up
// and takes the clicks meant for the window, a message box the work asks
// for shows on the UI thread, and what the work raised comes back.
TEST(ModalWork, TheWindowStaysLiveAndTheProgressTakesTheClicks) {
  TestApp();
  QWidget main;
  auto* button = new QPushButton("edit", &main);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  main.show();
  QApplication::processEvents();
  std::atomic<bool> release{false};
  bool sawProgress = false, answered = false;
  plat::TMsgResult asked{};
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      answered = true;
      box->button(QMessageBox::Yes)->click();
      return;
    }
    QWidget* progress = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "ModalWorkProgress" && w->isVisible()) progress = w;
    if (progress && !sawProgress) {
      sawProgress = true;
      EXPECT_EQ(modal, progress);
      // As the window system delivers it, where modality applies.
      QTest::mouseClick(main.windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(&main, button->rect().center()));
      release = true;
    }
  });
  poll.start(5);
  // The actions' update handlers do not run beside the work.
  std::atomic<bool> working{false};
  int idleBesideWork = 0;
  const int idle = plat::TIdle::Add([&] { idleBesideWork += working; });
  plat::TQtMessageService messages;
  EXPECT_THROW(plat::RunModalWork(&main, "Saving...",
                                  [&] {
                                    working = true;
                                    while (!release) std::this_thread::yield();
                                    asked = messages.Show(plat::mkConfirmation, "Brixel", "Overwrite?", plat::mbYesNo);
                                    working = false;
                                    throw std::runtime_error("disk full");
                                  }),
               std::runtime_error);
  poll.stop();
  plat::TIdle::Remove(idle);
  EXPECT_EQ(idleBesideWork, 0);
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(answered);
  EXPECT_EQ(asked, plat::mrYes);
  EXPECT_EQ(clicks, 0);
  // Short work shows nothing.
  bool ran = false;
  plat::RunModalWork(&main, "Saving...", [&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
