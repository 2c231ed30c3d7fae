/*
 * Passes the mouse entering or leaving the panel, and its colour changes, to the optional
 * handlers; the colour handler runs guarded.
 */
#include "controls/AdvPanel.h"

#include "platform/ui/Guarded.h"

TAdvPanel::TAdvPanel(QWidget* parent) : plat::TPanel(parent) { plat::TIdle::Start(); }

void TAdvPanel::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TAdvPanel::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(*this);
}

void TAdvPanel::ColorChanged() {
  if (OnColorChanged) plat::RunGuarded([this] { OnColorChanged(*this); });
  plat::TPanel::ColorChanged();
}
