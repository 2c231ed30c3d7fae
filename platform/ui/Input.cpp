/*
 * Turns Qt mouse events into the shift-state bits and button values that Input.h hands to mouse
 * handlers.
 */
#include "platform/ui/Input.h"

namespace plat {

TShiftState ShiftState(const QMouseEvent& e) {
  TShiftState s = 0;
  Qt::KeyboardModifiers m = e.modifiers();
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  Qt::MouseButtons b = e.buttons();
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  // ssDouble comes only from the double-click event: Ctrl with a left double click gives 4|8|64 =
  // 76.
  if (e.type() == QEvent::MouseButtonDblClick) s |= ssDouble;
  return s;
}

bool MouseButtonOf(const QMouseEvent& e, TMouseButton& button) {
  switch (e.button()) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    // e.button() is the button that changed; for moves it is NoButton, so the result is false.
    default: return false;
  }
}

}  // namespace plat
