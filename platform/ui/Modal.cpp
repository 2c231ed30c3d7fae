#include "platform/ui/Modal.h"

#include <QApplication>
#include <QPointer>

namespace plat {

int ExecModal(QDialog& dialog) {
  const QPointer<QWidget> before = QApplication::activeWindow();
  const int result = dialog.exec();
  // Without a window manager the focus stays nowhere once the dialog is gone.
  if (before && before->isVisible() && before != &dialog) before->activateWindow();
  return result;
}

}  // namespace plat
