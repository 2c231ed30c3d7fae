#pragma once
// Mouse buttons and the shift state handed to mouse handlers.
#include <QMouseEvent>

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

}  // namespace plat
