#pragma once
// Drives the next modal window of a test once its event loop is up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>

#include "testsupport/ModalWatchdog.h"

// A missing window, or one of another kind, fails the test and is closed so
// that the test does not hang in its event loop; a window the driver leaves
// open is the watchdog's.
template <class TWindow = QWidget>
void WhenModal(std::type_identity_t<std::function<void(TWindow&)>> drive) {
  WatchModalWindows();
  QTimer::singleShot(0, [drive] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* w = dynamic_cast<TWindow*>(modal);
    if (!w) {
      ADD_FAILURE() << "no modal window of the expected kind";
      if (modal) modal->close();
      return;
    }
    drive(*w);
  });
}
