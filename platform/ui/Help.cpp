#include "platform/ui/Help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Services.h"

namespace plat {

namespace {

const char* const HelpContextProperty = "HelpContext";

bool DesktopViewer(const std::string& file, const std::string& place) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  if (!place.empty()) url.setFragment(QString::fromStdString(place));
  return QDesktopServices::openUrl(url);
}

THelpViewer& Viewer() {
  static THelpViewer viewer = DesktopViewer;
  return viewer;
}

}  // namespace

std::string HelpPlace(unsigned command, uintptr_t data) {
  switch (command) {
    case HELP_FINDER:
      return "";
    case HELP_KEY: {
      const char* keyword = reinterpret_cast<const char*>(data);
      return keyword && *keyword ? std::string("index:") + keyword : "index";
    }
    case HELP_CONTEXT:
      return "context-" + std::to_string(data);
    default:
      throw Exception("Unknown help command " + std::to_string(command));
  }
}

void SetHelpViewer(THelpViewer viewer) { Viewer() = viewer ? std::move(viewer) : DesktopViewer; }

bool ShowHelp(const std::string& helpFile, unsigned command, uintptr_t data) {
  std::string place = HelpPlace(command, data);
  if (helpFile.empty() || !FileExists(helpFile)) {
    MessageDlg("Cannot find the help file \"" + helpFile + "\".", mkError, mbOK);
    return false;
  }
  if (!Viewer()(helpFile, place)) {
    MessageDlg("The help file \"" + helpFile + "\" could not be opened.", mkError, mbOK);
    return false;
  }
  return true;
}

void SetHelpContext(QWidget* w, int context) { w->setProperty(HelpContextProperty, context); }

int HelpContextOf(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    int context = w->property(HelpContextProperty).toInt();
    if (context != 0) return context;
  }
  return 0;
}

THelpKeyFilter::THelpKeyFilter(std::function<std::string()> helpFile, QObject* parent)
    : QObject(parent), FHelpFile(std::move(helpFile)) {}

bool THelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
  const QWidget* focus = QApplication::focusWidget();
  if (!focus) focus = qobject_cast<QWidget*>(watched);
  int context = HelpContextOf(focus);
  if (context == 0) return false;
  ShowHelp(FHelpFile(), HELP_CONTEXT, static_cast<uintptr_t>(context));
  return true;
}

}  // namespace plat
