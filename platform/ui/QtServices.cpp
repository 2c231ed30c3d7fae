/*
 * Implements the Qt dispatcher and display, and installs every Qt service. WakeUi posts a queued
 * call that runs the sync queue's pending work on the application's thread. ProcessAllEvents pumps
 * the event loop once and reports whether work may go on. SystemColor maps classic colour indices
 * onto palette roles. InstallQtServices keeps the four services as statics, marks the calling
 * thread as the UI thread, installs them, and hooks aboutToQuit once so that it raises the quit
 * flag.
 */
#include <QApplication>
#include <QMetaObject>
#include <QPalette>
#include <QScreen>

#include "platform/system/Threading.h"
#include "platform/ui/QtServices.h"

namespace plat {

void TQtDispatcher::WakeUi() {
  // Before a QApplication exists nothing is queued, so pending work waits for a later wake.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { TSyncQueue::ProcessPending(); }, Qt::QueuedConnection);
}

bool TQtDispatcher::ProcessAllEvents() {
  QCoreApplication::processEvents();
  // Turns false once aboutToQuit has set the flag, which lets a caller's loop stop.
  return !QuitRequested();
}

TColor TQtDisplay::SystemColor(int index) const {
  // Keeps red, green and blue and drops the QColor's alpha.
  auto qt = [](const QColor& c) { return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); };
  QPalette p = QApplication::palette();
  switch (index) {
    case COLOR_WINDOW: return qt(p.color(QPalette::Base));
    case COLOR_WINDOWTEXT: return qt(p.color(QPalette::Text));
    case COLOR_MENU: return qt(p.color(QPalette::Window));
    case COLOR_MENUTEXT: return qt(p.color(QPalette::WindowText));
    case COLOR_BTNFACE: return qt(p.color(QPalette::Button));
    case COLOR_BTNTEXT: return qt(p.color(QPalette::ButtonText));
    case COLOR_BTNSHADOW: return qt(p.color(QPalette::Dark));
    case COLOR_BTNHIGHLIGHT: return qt(p.color(QPalette::Light));
    case COLOR_3DDKSHADOW: return qt(p.color(QPalette::Shadow));
    case COLOR_3DLIGHT: return qt(p.color(QPalette::Midlight));
    case COLOR_HIGHLIGHT: return qt(p.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return qt(p.color(QPalette::HighlightedText));
    // Grey text is the palette's text colour in the disabled group.
    case COLOR_GRAYTEXT: return qt(p.color(QPalette::Disabled, QPalette::Text));
    case COLOR_INFOTEXT: return qt(p.color(QPalette::ToolTipText));
    case COLOR_INFOBK: return qt(p.color(QPalette::ToolTipBase));
    default: return TClassicDisplay().SystemColor(index);  // no counterpart in a Qt palette
  }
}

int TQtDisplay::ScreenBitsPerPixel() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, 32 bits is assumed.
  return screen ? screen->depth() : 32;
}

TQtDispatcher& InstallQtServices() {
  // Function statics live until the program exits, so the installed pointers stay valid; a
  // repeated call installs the same objects again.
  static TQtMessageService messages;
  static TQtClipboard clipboard;
  static TQtDispatcher dispatcher;
  static TQtDisplay display;
  TSyncQueue::SetUiThread();
  Services::Install(&messages);
  Services::Install(&clipboard);
  Services::Install(&dispatcher);
  Services::Install(&display);
  // The flag keeps a second call from connecting twice. A call made before the QApplication exists
  // connects nothing, and a later call still can.
  static bool connected = false;
  if (!connected && QCoreApplication::instance()) {
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { dispatcher.SetQuitRequested(true); });
  }
  return dispatcher;
}

}  // namespace plat
