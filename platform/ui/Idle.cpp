/*
 * Runs registered handlers and mouse enter/leave tracking each time the event loop is about to
 * wait. One function-local static holds the handler map, the hold count and the widget last seen
 * under the pointer. Connect hooks the dispatcher's aboutToBlock signal once an application and
 * dispatcher exist. It also installs an application-wide filter that records which widget took the
 * press still held. Run skips itself while already running or while any THold lives; otherwise it
 * calls TrackMouse first, then each handler in handle order, each one guarded.
 */
#include "platform/ui/Idle.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMouseEvent>

#include <map>

#include "platform/ui/Guarded.h"

namespace plat {

namespace {

// Notes which widget took the press that is still held.
class TCaptureWatch : public QObject {
public:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
      // Only the first press of a chord is recorded, so a second button pressed while one is held
      // keeps the earlier widget.
      if (!Capture && receiver->isWidgetType()) Capture = static_cast<QWidget*>(receiver);
    } else if (e->type() == QEvent::MouseButtonRelease) {
      // On a release, buttons() no longer includes the released button, so NoButton means the last
      // held button came up.
      if (static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton) Capture = nullptr;
    }
    // Returning false lets every event go on to its receiver; the filter only observes.
    return false;
  }
  QPointer<QWidget> Capture;
};

struct TIdleState {
  std::map<int, std::function<void()>> Handlers;
  int NextHandle = 1;
  bool Connected = false;
  bool Running = false;
  int Held = 0;
  QPointer<QWidget> MouseControl;
  TCaptureWatch* Watch = nullptr;
};

TIdleState& State() {
  static TIdleState s;
  return s;
}

void Connect() {
  auto& s = State();
  // Without an application or dispatcher nothing is hooked and Connected stays false, so a later
  // Add, Start or TrackMouse tries again.
  if (s.Connected || !QCoreApplication::instance()) return;
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return;
  s.Connected = true;
  s.Watch = new TCaptureWatch;
  s.Watch->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(s.Watch);
  // Using the filter object as context ties the connection's life to it, and it is parented to the
  // application.
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, s.Watch, [] { TIdle::Run(); });
  // The application may be made again (tests): connect anew then.
  QObject::connect(s.Watch, &QObject::destroyed, [] {
    State().Connected = false;
    State().Watch = nullptr;
  });
}

void Notify(QWidget* w, bool enter) {
  // Widgets that do not implement IMouseTracking get nothing.
  if (auto* t = dynamic_cast<IMouseTracking*>(w))
    RunGuarded([&] { enter ? t->MouseEnter() : t->MouseLeave(); });
}

}  // namespace

void TIdle::Start() { Connect(); }

int TIdle::Add(std::function<void()> handler) {
  Connect();
  // Handles start at 1, only grow and are not reused, so the map's key order is the order handlers
  // were added.
  int h = State().NextHandle++;
  State().Handlers[h] = std::move(handler);
  return h;
}

// An unknown or already removed handle erases nothing.
void TIdle::Remove(int handle) { State().Handlers.erase(handle); }

void TIdle::TrackMouse() {
  Connect();
  auto& s = State();
  QWidget* now = QApplication::widgetAt(QCursor::pos());
  if (now == s.MouseControl) return;
  QWidget* capture = s.Watch ? s.Watch->Capture.data() : nullptr;
  QPointer<QWidget> old = s.MouseControl;
  s.MouseControl = now;
  // While a press is held, only the capturing widget hears: dragging from A onto B sends A its
  // leave and B nothing.
  if (old && (!capture || old == capture)) Notify(old, false);
  // The leave handler may have run TrackMouse again and moved MouseControl on, in which case this
  // enter is skipped.
  if (now && s.MouseControl == now && (!capture || now == capture)) Notify(now, true);
}

TIdle::THold::THold() { ++State().Held; }
TIdle::THold::~THold() { --State().Held; }

void TIdle::Run() {
  auto& s = State();
  // Running stops re-entry when a handler spins a nested loop that blocks again.
  if (s.Running || s.Held) return;
  s.Running = true;
  TrackMouse();
  // A handler may add or remove handlers.
  std::vector<int> handles;
  // Handles are copied first: one removed during the pass is skipped by the find below, and one
  // added is not run until the next Run.
  for (const auto& [h, f] : s.Handlers) handles.push_back(h);
  for (int h : handles) {
    auto it = s.Handlers.find(h);
    if (it == s.Handlers.end()) continue;
    // The callable is copied so a handler that removes itself is not destroyed while it runs.
    auto f = it->second;
    RunGuarded(f);
  }
  s.Running = false;
}

}  // namespace plat
