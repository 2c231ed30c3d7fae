#pragma once
// Mouse buttons and the shift state handed to mouse handlers.
#include <QMouseEvent>

#include <functional>

#include "platform/ui/Guarded.h"

namespace plat {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;

// Keyboard modifiers plus the buttons held (for a press including the pressed
// one, for a release without the released one).
TShiftState ShiftState(const QMouseEvent& e);
// False for buttons the handlers do not know (back, forward).
bool MouseButtonOf(const QMouseEvent& e, TMouseButton& button);

template <class TSender>
using TMouseButtonEvent = std::function<void(TSender& sender, TMouseButton button, TShiftState shift, int x, int y)>;
template <class TSender>
using TMouseMoveEvent = std::function<void(TSender& sender, TShiftState shift, int x, int y)>;

// Hands a press or release to its handler; unknown buttons are dropped.
template <class TSender>
void SendMouseButton(const TMouseButtonEvent<TSender>& handler, TSender& sender, const QMouseEvent& e) {
  TMouseButton b;
  if (!handler || !MouseButtonOf(e, b)) return;
  RunGuarded([&] { handler(sender, b, ShiftState(e), e.pos().x(), e.pos().y()); });
}

template <class TSender>
void SendMouseMove(const TMouseMoveEvent<TSender>& handler, TSender& sender, const QMouseEvent& e) {
  if (handler) RunGuarded([&] { handler(sender, ShiftState(e), e.pos().x(), e.pos().y()); });
}

}  // namespace plat
