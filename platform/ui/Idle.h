#pragma once
// Work done when the event loop has nothing else to do: the mouse's enter and
// leave notices, then the update handlers of the actions.
#include <QPointer>
#include <QWidget>

#include <functional>

namespace plat {

// Widgets that want to hear when the mouse enters or leaves them. Only the
// deepest widget under the pointer counts: moving onto a child leaves the
// parent. While a button is held, only the widget that took the press hears.
class IMouseTracking {
public:
  virtual ~IMouseTracking() = default;
  virtual void MouseEnter() = 0;
  virtual void MouseLeave() = 0;
};

class TIdle {
public:
  // Handlers run in the order added. Returns a handle for Remove.
  static int Add(std::function<void()> handler);
  static void Remove(int handle);
  // Hooks the work to the event loop (Add does too).
  static void Start();
  // What the event loop does before it waits; tests call it directly.
  static void Run();
  // The mouse part of Run alone.
  static void TrackMouse();
  // While one lives, Run does nothing: work on another thread holds the
  // documents that the handlers read.
  class THold {
  public:
    THold();
    ~THold();
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
  };
};

}  // namespace plat
