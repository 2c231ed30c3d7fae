// Program entry: the application object, the long-lived windows, the event loop.
#include <QFontDatabase>

#include <cmath>
#include <cstdlib>

#include "dialogs/NewImageDialog.h"
#include "dialogs/SmoothColorUnit.h"
#include "dialogs/TextPadUnit.h"
#include "mainwindow/Main.h"
#include "platform/system/Threading.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtServices.h"

int main(int argc, char** argv) {
  // One logical pixel per device pixel in whole steps keeps the zoomed view exact.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  // Pointer warps need X11; under XWayland prefer it.
  if (std::getenv("DISPLAY") && std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 0);
  int status = 0;
  {
    plat::TApplication app(argc, argv);
    plat::InstallQtServices();
    app.SetTitle("Brixel");
    app.SetHelpFile("BrixelHelp.hlp");
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) TMainForm::Arguments().push_back(args[i].toStdString());
    // The long-lived windows in this order: the main window, the new-image
    // dialog, the options dialog (when it joins), the text pad, the
    // gradient-colour window.
    app.CreateForm<TMainForm>();
    NewImageForm = app.CreateForm<TNewImageForm>();
    TextPadForm = app.CreateForm<TTextPadForm>();
    SmoothColorForm = app.CreateForm<TSmoothColorForm>();
    status = app.Run();
    app.DestroyForms();
  }
  plat::TThread::WaitForAllFinished();
  return status;
}
