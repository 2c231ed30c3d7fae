/*
 * Draws bevels, a fill and a caption from its properties; each setter schedules a repaint. Mouse
 * events go to the handlers through the Input.h helpers. A click is made from a left press
 * followed by a left release inside the panel.
 */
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
  // A width of zero or less becomes 1.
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
  // Each pass draws a one-pixel ring and shrinks r by one on every side, stopping once r is empty:
  // a 3-wide bevel on a 4x4 rect draws two rings.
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
  // The outer bevel shrinks r first, so the inner one lies inside it, and the fill covers what is
  // left.
  DrawBevel(p, r, FBevelOuter, FBevelWidth);
  DrawBevel(p, r, FBevelInner, FBevelWidth);
  p.fillRect(r, ToQColor(FColor));
  if (!FCaption.isEmpty()) p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}

void TPanel::mousePressEvent(QMouseEvent* e) {
  // Only a left press arms the click.
  if (e->button() == Qt::LeftButton) FClicked = true;
  SendMouseButton(OnMouseDown, *this, *e);
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click does not arm FClicked, so its release gives no OnClick.
  if (e->button() == Qt::LeftButton && OnDblClick) RunGuarded([&] { OnDblClick(*this); });
  SendMouseButton(OnMouseDown, *this, *e);
}

void TPanel::mouseMoveEvent(QMouseEvent* e) { SendMouseMove(OnMouseMove, *this, *e); }

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
  QPoint at = e->pos();
  // OnMouseUp runs before OnClick.
  SendMouseButton(OnMouseUp, *this, *e);
  if (e->button() == Qt::LeftButton && FClicked) {
    FClicked = false;
    // A release outside the panel disarms the click without reporting it.
    if (rect().contains(at) && OnClick) RunGuarded([&] { OnClick(*this); });
  }
}

void TPanel::resizeEvent(QResizeEvent*) {
  if (OnResize) RunGuarded([&] { OnResize(*this); });
}

}  // namespace plat
