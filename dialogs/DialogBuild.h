#pragma once
// Small steps every dialog's construction repeats. Only dialogs/ includes it.
#include <QPalette>
#include <QWidget>

#include "platform/graphics/Color.h"
#include "platform/ui/BitmapBridge.h"

template <class T>
T* Named(QWidget* parent, const char* name) {
  auto* w = new T(parent);
  w->setObjectName(name);
  return w;
}

inline void SilverBackground(QWidget* w) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, plat::ToQColor(plat::clSilver));
  w->setPalette(pal);
}
