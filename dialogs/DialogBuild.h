#pragma once
// Small steps every dialog's construction repeats. Only dialogs/ includes it.
#include <QPalette>
#include <QWidget>

#include "platform/graphics/Color.h"
#include "platform/ui/Application.h"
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

// Centres the dialog's client area on the main window's, as it shows. Placed
// as a client area, not a frame: the window manager's frame is not known
// before the window first shows, and a dialog centred by its frame would open
// elsewhere the first time.
inline void CentreOnMainForm(QWidget* w) {
  QWidget* main = plat::TApplication::Instance() ? plat::TApplication::Instance()->MainForm() : nullptr;
  if (main && main != w) w->setGeometry(QRect(main->geometry().center() - w->rect().center(), w->size()));
}
