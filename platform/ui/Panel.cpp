#include "platform/ui/Panel.h"

#include <QPainter>

#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Guarded.h"

namespace plat {

TPanel::TPanel(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TPanel::SetColor(TColor c) {
  if (c == FColor) return;
  FColor = c;
  ColorChanged();
}

void TPanel::ColorChanged() { update(); }

void TPanel::SetBevelOuter(TBevelCut b) {
  FBevelOuter = b;
  update();
}

void TPanel::SetBevelInner(TBevelCut b) {
  FBevelInner = b;
  update();
}

void TPanel::SetBevelWidth(int w) {
  FBevelWidth = std::max(1, w);
  update();
}

void TPanel::SetCaption(const QString& c) {
  FCaption = c;
  update();
}

namespace {

// Bevel lines inside r, which shrinks by their width.
void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width) {
  if (cut == bvNone) return;
  QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  QColor topLeft = cut == bvRaised ? light : dark, bottomRight = cut == bvRaised ? dark : light;
  for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
    p.fillRect(r.left(), r.top(), r.width(), 1, topLeft);
    p.fillRect(r.left(), r.top(), 1, r.height(), topLeft);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
    p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    r.adjust(1, 1, -1, -1);
  }
}

}  // namespace

void TPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  DrawBevel(p, r, FBevelOuter, FBevelWidth);
  DrawBevel(p, r, FBevelInner, FBevelWidth);
  p.fillRect(r, ToQColor(FColor));
  if (!FCaption.isEmpty()) p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}

void TPanel::mousePressEvent(QMouseEvent* e) {
  TMouseButton b;
  if (!MouseButtonOf(*e, b)) return;
  if (b == mbLeft) FClicked = true;
  if (OnMouseDown) RunGuarded([&] { OnMouseDown(*this, b, ShiftState(*e), e->pos().x(), e->pos().y()); });
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* e) {
  TMouseButton b;
  if (!MouseButtonOf(*e, b)) return;
  if (b == mbLeft && OnDblClick) RunGuarded([&] { OnDblClick(*this); });
  if (OnMouseDown) RunGuarded([&] { OnMouseDown(*this, b, ShiftState(*e), e->pos().x(), e->pos().y()); });
}

void TPanel::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) RunGuarded([&] { OnMouseMove(*this, ShiftState(*e), e->pos().x(), e->pos().y()); });
}

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
  TMouseButton b;
  if (!MouseButtonOf(*e, b)) return;
  QPoint at = e->pos();
  if (OnMouseUp) RunGuarded([&] { OnMouseUp(*this, b, ShiftState(*e), at.x(), at.y()); });
  if (b == mbLeft && FClicked) {
    FClicked = false;
    if (rect().contains(at) && OnClick) RunGuarded([&] { OnClick(*this); });
  }
}

void TPanel::resizeEvent(QResizeEvent*) {
  if (OnResize) RunGuarded([&] { OnResize(*this); });
}

}  // namespace plat
