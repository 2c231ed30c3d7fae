/*
 * Shows a message box on the UI thread and turns the clicked standard button into a message
 * result. A call from any other thread is handed to the application's thread and waits there for
 * the answer. On the UI thread, the icon and the button set are picked by indexing two tables with
 * the kind and the buttons value. The box then runs modally, and a box closed without a click
 * counts as its set's escape button.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "platform/ui/QtServices.h"
#include "platform/ui/Modal.h"

namespace plat {

TMsgResult TQtMessageService::Show(TMsgKind kind, const std::string& caption, const std::string& text,
                                   TMsgButtons buttons) {
  // Asked for by work on another thread (a save): the box shows on the UI thread.
  if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
    TMsgResult result{};
    // The blocking connection holds this thread until the UI thread's call has run, so the
    // references the lambda captures stay valid while it runs.
    QMetaObject::invokeMethod(
        app, [&] { result = Show(kind, caption, text, buttons); }, Qt::BlockingQueuedConnection);
    return result;
  }
  // Indexed directly by kind, as sets below is by buttons, so each entry's position is the enum
  // value it serves.
  static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                            QMessageBox::Question, QMessageBox::NoIcon};
  struct TSet {
    QMessageBox::StandardButtons All;
    QMessageBox::StandardButton Default, Escape;
  };
  static const TSet sets[] = {
      {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
      {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel},
      {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No},
      {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Cancel},
  };
  const TSet& set = sets[buttons];
  QMessageBox box(icons[kind], QString::fromStdString(caption), QString::fromStdString(text), set.All,
                  QApplication::activeWindow());
  box.setDefaultButton(set.Default);
  box.setEscapeButton(set.Escape);
  ExecModal(box);
  QAbstractButton* clicked = box.clickedButton();
  // Escape or the title-bar close leave no clicked button. A Yes/No box closed that way takes its
  // escape button, No, and returns mrNo.
  switch (clicked ? box.standardButton(clicked) : set.Escape) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
  }
}

}  // namespace plat
