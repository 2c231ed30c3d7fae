/*
 * Keeps each control's drag handlers in a named child object of that control, and runs one drag at
 * a time through a process-wide manager. The manager filters every application event while a press
 * is pending or a drag runs. Moving past the threshold asks the source's OnStartDrag for the
 * object, and each later move offers it to the innermost taking-part control under the pointer as
 * enter, move or leave. The release drops it where it was accepted. The override cursor pushed
 * when the object is made is popped in End.
 */
#include "platform/ui/DragDrop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "platform/ui/Guarded.h"

namespace plat {

TDragObject::~TDragObject() = default;

namespace {

class TDragHolder : public QObject {
public:
  // The fixed object name is how HolderOf finds the holder again; as a child of the control it is
  // deleted with it.
  explicit TDragHolder(QObject* owner) : QObject(owner) { setObjectName(Name); }
  static constexpr const char* Name = "plat_DragControl";
  TDragControl Control;
};

TDragHolder* HolderOf(QWidget* w) {
  return dynamic_cast<TDragHolder*>(w->findChild<QObject*>(TDragHolder::Name, Qt::FindDirectChildrenOnly));
}

// Watches the whole application's mouse while a drag is pending or running.
class TDragManager : public QObject {
public:
  static TDragManager& Get() {
    static TDragManager* m = new TDragManager;  // lives as long as the process
    return *m;
  }

  void Begin(QWidget* source, QPoint start, bool immediate, int threshold) {
    // Any earlier drag or pending press is ended first, so only one runs at a time.
    End();
    Source = source;
    // With a threshold of 0 the drag starts on the first move, since no distance is below 0.
    Threshold = immediate ? 0 : threshold;
    Start = Last = start;
    Pending = true;
    qApp->installEventFilter(this);
    if (immediate) Move(Start);
  }

  bool Running() const { return Object != nullptr; }
  TDragObject* Current() const { return Object.get(); }

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!(m->buttons() & Qt::LeftButton)) {
          End();
          return false;
        }
        Move(m->globalPosition().toPoint());
        // Moves are swallowed only once the drag runs, so before the threshold the source still
        // sees them.
        return Running();
      }
      case QEvent::MouseButtonRelease: {
        const bool running = Running();
        if (running) Drop(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        End();
        // A release before the drag began passes through as an ordinary click.
        return running;
      }
      case QEvent::KeyPress:
        if (Running() && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
          End();
          return true;
        }
        return false;
      default:
        return false;
    }
  }

private:
  void Move(QPoint global) {
    if (!Source) return End();
    Last = global;
    if (Pending) {
      // Manhattan distance: from a start of (10, 10), (14, 13) is 7 and stays pending, while (15,
      // 13) is 8 and starts the drag.
      if ((global - Start).manhattanLength() < Threshold) return;
      Pending = false;
      TDragControl& c = DragControl(Source);
      RunGuarded([&] {
        if (c.OnStartDrag) Object = c.OnStartDrag();
      });
      if (!Object) return End();
      QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
    }
    QWidget* target = TargetAt(global);
    if (target != Target) {
      Offer(Target, global, dsDragLeave);
      Target = target;
      Accepted = Offer(Target, global, dsDragEnter);
    } else {
      Accepted = Offer(Target, global, dsDragMove);
    }
    QGuiApplication::changeOverrideCursor(Accepted ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
  }

  // The innermost control under the pointer that takes part in drops.
  static QWidget* TargetAt(QPoint global) {
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
      // Only controls with an OnDragOver count; the walk stops at the window, so an enclosing
      // window never becomes the target.
      if (auto* h = HolderOf(w); h && h->Control.OnDragOver)
        return w;
      if (w->isWindow()) break;
    }
    return nullptr;
  }

  bool Offer(QWidget* target, QPoint global, TDragState state) {
    if (!target || !Object) return false;
    bool accept = false;
    const QPoint p = target->mapFromGlobal(global);
    RunGuarded([&] { DragControl(target).OnDragOver(*Object, p.x(), p.y(), state, accept); });
    return accept;
  }

  void Drop(QPoint global) {
    // Moving first updates Target and Accepted for the release point itself.
    Move(global);
    if (!Target || !Accepted) return;
    TDragControl& c = DragControl(Target);
    const QPoint p = Target->mapFromGlobal(global);
    if (c.OnDragDrop) RunGuarded([&] { c.OnDragDrop(*Object, p.x(), p.y()); });
  }

  void End() {
    if (Object) {
      // The leave goes out before the object is reset, because Offer needs it.
      Offer(Target, Last, dsDragLeave);
      QGuiApplication::restoreOverrideCursor();
    }
    qApp->removeEventFilter(this);
    Object.reset();
    Source = nullptr;
    Target = nullptr;
    Pending = Accepted = false;
  }

  QPointer<QWidget> Source, Target;
  std::unique_ptr<TDragObject> Object;
  QPoint Start, Last;
  int Threshold = 8;
  bool Pending = false, Accepted = false;
};

}  // namespace

TDragControl& DragControl(QWidget* control) {
  TDragHolder* h = HolderOf(control);
  if (!h) h = new TDragHolder(control);
  return h->Control;
}

void BeginDrag(QWidget* source, int x, int y, bool immediate, int threshold) {
  TDragManager::Get().Begin(source, source->mapToGlobal(QPoint(x, y)), immediate, threshold);
}

bool Dragging() { return TDragManager::Get().Running(); }

TDragObject* DragObject() { return TDragManager::Get().Current(); }

}  // namespace plat
