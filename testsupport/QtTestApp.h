#pragma once
// The one QApplication of the ui test executable, made on first use.
#include <QApplication>

#include "testsupport/ModalWatchdog.h"

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  WatchModalWindows();
  return *app;
}
