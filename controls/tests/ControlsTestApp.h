#pragma once
// The one application object of the controls tests, made on first use.
#include <QApplication>

#include "testsupport/ModalWatchdog.h"

inline QApplication& ControlsApp() {
  static int argc = 1;
  static char name[] = "controls_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  WatchModalWindows();
  return *app;
}
