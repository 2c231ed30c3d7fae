#pragma once
// A panel: a coloured area with bevels and a centred caption, reporting
// clicks, presses and size changes.
#include <QWidget>

#include <functional>

#include "platform/graphics/Color.h"
#include "platform/ui/Input.h"

namespace plat {

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget {
public:
  explicit TPanel(QWidget* parent = nullptr);

  TColor Color() const { return FColor; }
  void SetColor(TColor c);  // a real change runs ColorChanged
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut b);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut b);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int w);
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& c);

  using TNotify = std::function<void(TPanel& sender)>;
  using TMouse = TMouseButtonEvent<TPanel>;
  // The second press of a double click gives OnDblClick, not a second OnClick.
  TNotify OnClick, OnDblClick, OnResize;
  TMouse OnMouseDown, OnMouseUp;
  TMouseMoveEvent<TPanel> OnMouseMove;

protected:
  // The colour changed: repaints.
  virtual void ColorChanged();
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  TColor FColor = clBtnFace;
  TBevelCut FBevelOuter = bvRaised, FBevelInner = bvNone;
  int FBevelWidth = 1;
  QString FCaption;
  bool FClicked = false;
};

}  // namespace plat
