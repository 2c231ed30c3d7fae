#pragma once
// Window tests fail, never hang: a modal window that stays up for
// ModalWatchdogSeconds is a failure of the running test and is closed, so
// that a driver that missed its window (or a window nobody expected) ends
// the modal loop instead of blocking the executable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline double ModalWatchdogSeconds = 10;  // the sanitizers make windows slow
#else
inline double ModalWatchdogSeconds = 5;
#endif

// Starts the watch on the application; later calls do nothing.
inline void WatchModalWindows() {
  static bool started = false;
  if (started || !QCoreApplication::instance()) return;
  started = true;
  struct TSeen {
    QPointer<QWidget> Modal;
    QElapsedTimer Since;
  };
  auto seen = std::make_shared<TSeen>();
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [seen] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != seen->Modal) {
      seen->Modal = modal;
      seen->Since.start();
      return;
    }
    if (!modal || seen->Since.elapsed() < ModalWatchdogSeconds * 1000) return;
    ADD_FAILURE() << "a modal " << modal->metaObject()->className() << " \"" << modal->windowTitle().toStdString()
                  << "\" was still up after " << ModalWatchdogSeconds << " s; closed";
    seen->Since.start();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
    else modal->close();
  });
  timer->start(50);
}
