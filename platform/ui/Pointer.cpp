#include "platform/ui/Pointer.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace plat {

TPoint ClampToRect(TPoint p, const TRect& r) {
  if (r.IsEmpty()) return p;
  return Point(std::clamp(p.X, r.Left, r.Right - 1), std::clamp(p.Y, r.Top, r.Bottom - 1));
}

namespace {

// The desktop has no confinement of its own: positions are clamped for the
// program, and a pointer that got out is put back on the next move.
class TDesktopPointer : public QObject, public TPointer {
public:
  TPoint Pos() const override {
    const QPoint q = QCursor::pos();
    const TPoint p = Point(q.x(), q.y());
    return FConfined ? ClampToRect(p, FRect) : p;
  }
  void SetPos(TPoint p) override { QCursor::setPos(p.X, p.Y); }
  void Confine(const TRect& screen) override {
    if (screen.IsEmpty()) {
      Release();
      return;
    }
    FRect = screen;
    FConfined = true;
    if (!FFiltering && qApp) {
      qApp->installEventFilter(this);
      FFiltering = true;
    }
  }
  void Release() override {
    FConfined = false;
    if (FFiltering && qApp) qApp->removeEventFilter(this);
    FFiltering = false;
  }
  const TRect* Confinement() const override { return FConfined ? &FRect : nullptr; }

  bool eventFilter(QObject*, QEvent* e) override {
    if (!FConfined) return false;
    switch (e->type()) {
      case QEvent::ApplicationDeactivate: Release(); break;
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // No button held means the release went past us: nothing to keep in.
        if (m->buttons() == Qt::NoButton) {
          Release();
          break;
        }
        const QPoint g = m->globalPosition().toPoint();
        const TPoint inside = ClampToRect(Point(g.x(), g.y()), FRect);
        if (inside.X != g.x() || inside.Y != g.y()) QCursor::setPos(inside.X, inside.Y);
        break;
      }
      default: break;
    }
    return false;
  }

private:
  TRect FRect;
  bool FConfined = false;
  bool FFiltering = false;
};

TPointer* Installed = nullptr;

}  // namespace

TPointer& Pointer() {
  static TDesktopPointer* desktop = new TDesktopPointer;  // lives as long as the process
  return Installed ? *Installed : *desktop;
}

void InstallPointer(TPointer* pointer) { Installed = pointer; }

TPoint TScriptedPointer::Pos() const { return FConfined ? ClampToRect(Position, FRect) : Position; }

void TScriptedPointer::SetPos(TPoint p) {
  Position = p;
  Moves.push_back(p);
}

void TScriptedPointer::Confine(const TRect& screen) {
  ++Confines;
  FConfined = !screen.IsEmpty();
  FRect = screen;
}

void TScriptedPointer::Release() {
  ++Releases;
  FConfined = false;
}

}  // namespace plat
