#pragma once
// A panel that reports the mouse entering and leaving it and changes of its
// colour. OnColorChanged runs before the panel shows the new colour.
#include <functional>

#include "platform/ui/Idle.h"
#include "platform/ui/Panel.h"

class TAdvPanel : public plat::TPanel, public plat::IMouseTracking {
public:
  explicit TAdvPanel(QWidget* parent = nullptr);

  std::function<void(TAdvPanel& sender)> OnMouseEnter, OnMouseLeave, OnColorChanged;

  void MouseEnter() override;
  void MouseLeave() override;

protected:
  void ColorChanged() override;
};
