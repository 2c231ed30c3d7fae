/*
 * Turns help commands into places, places into page URLs, and shows them in one shared help
 * window. HelpPlace maps a command to a place string. HelpTarget resolves that place to a file and
 * anchor by reading the HTML pages. ShowHelp reports a missing file or topic in a message box
 * before opening the window. HelpContextOf and THelpKeyFilter find the context for F1 from the
 * property that SetHelpContext sets.
 */
#include "platform/ui/Help.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <cctype>

#include "platform/system/Exceptions.h"
#include "platform/system/Files.h"
#include "platform/system/Services.h"
#include "platform/ui/HelpWindow.h"

namespace plat {

namespace {

const char* const HelpContextProperty = "HelpContext";
const char* const IndexPage = "keywords.html";

// A QPointer, so it reads null once the window is deleted, whether by CloseHelpWindow or together
// with a modal parent. MakeWindow then builds a new one.
QPointer<THelpWindow>& TheWindow() {
  static QPointer<THelpWindow> window;
  return window;
}

// "/x/BrixelHelp.html" keeps its pages in "/x/BrixelHelp/".
QDir PagesDir(const std::string& helpFile) {
  const QString file = QString::fromStdString(helpFile);
  const QFileInfo info(file);
  return QDir(info.absolutePath() + "/" + info.completeBaseName());
}

QString ReadPage(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QUrl WithAnchor(const QString& path, const QString& anchor) {
  QUrl url = QUrl::fromLocalFile(path);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

// An exact anchor wins. Otherwise the first anchor in page order that begins with the wanted one
// is used, else the top of the page. With only "kw-save-as-copy" present, "Save As" opens that
// entry.
QUrl IndexTarget(const QDir& pages, const std::string& keyword) {
  const QString path = pages.filePath(IndexPage);
  if (!QFile::exists(path)) return {};
  if (keyword.empty()) return WithAnchor(path, {});
  const QString wanted = QString::fromStdString(KeywordAnchor(keyword));
  static const QRegularExpression anchors(R"re(<a\s+name="(kw-[^"]*)")re");
  QString first;
  for (const auto& m : anchors.globalMatch(ReadPage(path))) {
    const QString name = m.captured(1);
    if (name == wanted) return WithAnchor(path, name);
    if (first.isEmpty() && name.startsWith(wanted)) first = name;
  }
  return WithAnchor(path, first);
}

QUrl ContextTarget(const std::string& helpFile, const QDir& pages, const std::string& place) {
  // A plain text search, the help file first and then the pages in name order. The first file
  // holding the anchor wins.
  const QString needle = QString("name=\"%1\"").arg(QString::fromStdString(place));
  QStringList files{QString::fromStdString(helpFile)};
  for (const QString& name : pages.entryList({"*.html"}, QDir::Files, QDir::Name)) files << pages.filePath(name);
  for (const QString& path : files)
    if (ReadPage(path).contains(needle)) return WithAnchor(path, QString::fromStdString(place));
  return {};
}

THelpWindow& MakeWindow() {
  if (!TheWindow()) {
    TheWindow() = new THelpWindow;
    // The first window opens whole, its frame too, in the middle of the
    // screen the user works on.
    const QWidget* active = QApplication::activeWindow();
    if (QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen()) {
      // Keeps 8 pixels clear at the sides and bottom and 32 at the top, shrinks the window to fit
      // if needed, then centres it.
      const QRect room = screen->availableGeometry().adjusted(8, 32, -8, -8);
      TheWindow()->resize(TheWindow()->size().boundedTo(room.size()));
      TheWindow()->move(room.center() - TheWindow()->rect().center());
    }
  }
  THelpWindow& w = *TheWindow();
  // A window outside the modal one would be blocked by it; as its child it is not.
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* parent = modal && modal != &w ? modal : nullptr;
  // setParent hides the window, which is why ShowHelp shows it again afterwards. Qt::Window keeps
  // it a top-level window.
  if (w.parentWidget() != parent) w.setParent(parent, Qt::Window);
  return w;
}

}  // namespace

std::string HelpPlace(unsigned command, uintptr_t data) {
  switch (command) {
    case HELP_FINDER:
      return "";
    case HELP_KEY: {
      const char* keyword = reinterpret_cast<const char*>(data);
      // A null or empty keyword opens the index at its top.
      return keyword && *keyword ? std::string("index:") + keyword : "index";
    }
    case HELP_CONTEXT:
      return "context-" + std::to_string(data);
    default:
      throw Exception("Unknown help command " + std::to_string(command));
  }
}

std::string KeywordAnchor(const std::string& keyword) {
  std::string anchor = "kw-";
  bool gap = false;
  for (unsigned char c : keyword) {
    if (std::isalnum(c)) {
      // A '-' goes in only before a letter or digit and after the first one, so leading and
      // trailing runs vanish: "  Save, As!" gives "kw-save-as".
      if (gap && anchor.size() > 3) anchor += '-';
      anchor += char(std::tolower(c));
      gap = false;
    } else {
      gap = true;
    }
  }
  return anchor;
}

QUrl HelpTarget(const std::string& helpFile, const std::string& place) {
  const QDir pages = PagesDir(helpFile);
  if (place.empty()) return WithAnchor(QFileInfo(QString::fromStdString(helpFile)).absoluteFilePath(), {});
  if (place == "index") return IndexTarget(pages, "");
  // Six is the length of "index:".
  if (place.rfind("index:", 0) == 0) return IndexTarget(pages, place.substr(6));
  return ContextTarget(helpFile, pages, place);
}

bool ShowHelp(const std::string& helpFile, unsigned command, uintptr_t data) {
  // Computed before the file check, so an unknown command throws even when there is no help file.
  const std::string place = HelpPlace(command, data);
  if (helpFile.empty() || !FileExists(helpFile)) {
    MessageDlg("Cannot find the help file \"" + helpFile + "\".", mkError, mbOK);
    return false;
  }
  const QUrl target = HelpTarget(helpFile, place);
  if (target.isEmpty()) {
    MessageDlg(command == HELP_CONTEXT ? "The help has no topic for this item (context " + std::to_string(data) + ")."
                                       : "The help's keyword index is missing.",
               mkError, mbOK);
    return false;
  }
  THelpWindow& w = MakeWindow();
  // Contents and index are resolved again on each call, so the buttons follow the current help
  // file.
  w.Open(target, HelpTarget(helpFile, ""), HelpTarget(helpFile, "index"));
  w.show();
  w.raise();
  w.activateWindow();
  return true;
}

THelpWindow* HelpWindow() { return TheWindow(); }

void CloseHelpWindow() { delete TheWindow().data(); }

void SetHelpContext(QObject* o, int context) { o->setProperty(HelpContextProperty, context); }

int HelpContextOf(const QObject* o) {
  // Controls inherit their window's context, and a window without one its
  // owner's (Qt's colour dialog, a message box); commands carry their own only.
  for (; o; o = o->isWidgetType() ? o->parent() : nullptr) {
    int context = o->property(HelpContextProperty).toInt();
    if (context != 0) return context;
  }
  return 0;
}

THelpKeyFilter::THelpKeyFilter(std::function<std::string()> helpFile, QObject* parent)
    : QObject(parent), FHelpFile(std::move(helpFile)) {}

bool THelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // F1 with any modifier passes the key on unhandled.
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
  int context = 0;
  if (auto* menu = qobject_cast<QMenu*>(watched)) {
    if (QAction* a = menu->activeAction()) context = HelpContextOf(a);
    if (context == 0) context = HelpContextOf(menu);
    if (context == 0) return false;
    // The menu closes before the help opens. With no context it stays open and F1 passes on.
    menu->close();
  } else {
    const QWidget* focus = QApplication::focusWidget();
    // With no focus widget, the watched object is used if it is a widget.
    if (!focus) focus = qobject_cast<QWidget*>(watched);
    context = HelpContextOf(focus);
  }
  if (context == 0) return false;
  ShowHelp(FHelpFile(), HELP_CONTEXT, static_cast<uintptr_t>(context));
  return true;
}

}  // namespace plat
