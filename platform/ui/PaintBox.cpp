/*
 * Forwards painting and mouse events to the owner's std::function handlers, each run guarded; an
 * unset handler means the event is ignored.
 */
#include "platform/ui/PaintBox.h"

#include <QPainter>

namespace plat {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  // Mouse tracking makes OnMouseMove fire without a button held.
  setMouseTracking(true);
  // Qt does not clear the background first, so OnPaint must cover the whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::SetCursor(TCursor id) {
  FCursor = id;
  setCursor(ScreenCursor(id));
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (OnPaint) RunGuarded([&] { OnPaint(*this, p); });
}

void TPaintBox::mousePressEvent(QMouseEvent* e) { SendMouseButton(OnMouseDown, *this, *e); }
// A double click reaches OnMouseDown as another press, with ssDouble set in the shift state.
void TPaintBox::mouseDoubleClickEvent(QMouseEvent* e) { SendMouseButton(OnMouseDown, *this, *e); }
void TPaintBox::mouseMoveEvent(QMouseEvent* e) { SendMouseMove(OnMouseMove, *this, *e); }
void TPaintBox::mouseReleaseEvent(QMouseEvent* e) { SendMouseButton(OnMouseUp, *this, *e); }

void TPaintBox::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) RunGuarded([&] { OnMouseEnter(*this); });
}

void TPaintBox::leaveEvent(QEvent*) {
  if (OnMouseLeave) RunGuarded([&] { OnMouseLeave(*this); });
}

}  // namespace plat
