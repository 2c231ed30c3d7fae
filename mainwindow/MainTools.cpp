// The drawing tool framework: installing a tool on the canvas, the press,
// move and release shared by the pixel tools, the Shift constraint, scrolling
// while a drag leaves the canvas, and the Ctrl colour-pick cursor.
#include <cstdlib>

#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "platform/ui/Pointer.h"

std::string PaddedNumber(int value) {
  std::string s = std::to_string(value);
  if (s.size() < 5) s.append(5 - s.size(), ' ');
  return s;
}

void TMainForm::InstallTool(plat::TCursor cursor, TCanvasButton down, TCanvasMove move, TCanvasButton up) {
  ZoomBox->SetCursor(cursor);
  ZoomBox->OnMouseDown = [this, down](plat::TPaintBox& s, plat::TMouseButton b, plat::TShiftState sh, int x, int y) {
    (this->*down)(s, b, sh, x, y);
  };
  ZoomBox->OnMouseMove = [this, move](plat::TPaintBox& s, plat::TShiftState sh, int x, int y) {
    (this->*move)(s, sh, x, y);
  };
  ZoomBox->OnMouseUp = [this, up](plat::TPaintBox& s, plat::TMouseButton b, plat::TShiftState sh, int x, int y) {
    (this->*up)(s, b, sh, x, y);
  };
}

plat::TPoint TMainForm::CanvasToImage(int x, int y) const {
  return plat::Point((x >> ZoomShift) + HScr->value(), (y >> ZoomShift) + VScr->value());
}

void TMainForm::ConfinePointer() {
  const QPoint origin = BackZoomPanel->mapToGlobal(QPoint(0, 0));
  plat::Pointer().Confine(
      plat::Rect(origin.x(), origin.y(), origin.x() + BackZoomPanel->width(), origin.y() + BackZoomPanel->height()));
}

// The capture ends by itself with the last button.
void TMainForm::ReleasePointer() { plat::Pointer().Release(); }

void TMainForm::ConstrainPoint(int& x, int& y, plat::TShiftState shift) {
  if (x < 0) x = 0;
  if (x >= EditBuffer->Width) x = EditBuffer->Width - 1;
  if (y < 0) y = 0;
  if (y >= EditBuffer->Height) y = EditBuffer->Height - 1;
  if (!(shift & plat::ssShift)) return;
  const int dx = x - StartPoint.X, dy = y - StartPoint.Y;
  if (dx == 0 || dy == 0) return;
  const int ax = std::abs(dx), ay = std::abs(dy);
  // Steep enough becomes straight; otherwise a diagonal or a 2:1 slope.
  auto divisor = [](int q) { return q == 1 ? 1 : q <= 3 ? 2 : 5; };
  if (ax < ay) {
    const int k = divisor(ay / ax);
    x = k == 5 ? StartPoint.X : StartPoint.X + Sign(dx) * ay / k;
  } else {
    const int k = divisor(ax / ay);
    y = k == 5 ? StartPoint.Y : StartPoint.Y + Sign(dy) * ax / k;
  }
}

void TMainForm::AutoScroll(plat::TPoint& p) {
  RepaintOnScroll = false;
  bool moved = false;
  auto scroll = [&moved](int& v, int extent, QScrollBar* bar) {
    if ((v < extent && v >= 0) || bar->isHidden()) return;
    const int edge = v < 0 ? extent / 4 : extent - extent / 4;
    const int old = bar->value();
    bar->setValue(old + (v - edge) / ZoomFactor);
    const int d = bar->value() - old;
    if (d == 0) return;
    v -= d << ZoomShift;
    moved = true;
  };
  scroll(p.X, ZoomBox->width(), HScr);
  scroll(p.Y, ZoomBox->height(), VScr);
  RepaintOnScroll = true;
  if (moved) {
    // The pointer stays over the pixel it was on.
    const QPoint g = ZoomBox->mapToGlobal(QPoint(p.X, p.Y));
    plat::Pointer().SetPos(plat::Point(g.x(), g.y()));
  }
}
