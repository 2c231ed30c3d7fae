#pragma once
// Modal dialogs that hand the keyboard back.
#include <QDialog>

namespace plat {

// Runs the dialog modally; when it closes, the window that was active before
// it gets the keyboard focus back, as a window manager would give it.
int ExecModal(QDialog& dialog);

}  // namespace plat
