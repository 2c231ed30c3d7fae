#pragma once
// A paint box: an area drawn by its owner's paint handler, reporting the
// mouse. The canvas of the zoomed view and the 1:1 preview are paint boxes.
#include <QWidget>

#include <functional>

#include "platform/ui/Cursors.h"
#include "platform/ui/Input.h"

class QPainter;

namespace plat {

class TPaintBox : public QWidget {
public:
  explicit TPaintBox(QWidget* parent = nullptr);

  // An index of the screen's cursor table.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor id);

  std::function<void(TPaintBox& sender, QPainter& painter)> OnPaint;
  TMouseButtonEvent<TPaintBox> OnMouseDown, OnMouseUp;
  TMouseMoveEvent<TPaintBox> OnMouseMove;
  std::function<void(TPaintBox& sender)> OnMouseEnter, OnMouseLeave;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  TCursor FCursor = crDefault;
};

}  // namespace plat
