#pragma once
// Helpers of the files that build the main window; private to mainwindow/.
#include <QBoxLayout>
#include <QGridLayout>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <utility>

// A new widget with its object name, the name outside code finds it by;
// args go before the parent, as Qt's constructors take them.
template <class T, class... A>
T* Named(QWidget* parent, const char* name, A&&... args) {
  auto* w = new T(std::forward<A>(args)..., parent);
  w->setObjectName(name);
  return w;
}

// A layout without margins on w; a negative spacing keeps the style's.
template <class TLayout>
TLayout* BareLayout(QWidget* w, int spacing = -1) {
  auto* l = new TLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  if (spacing >= 0) l->setSpacing(spacing);
  return l;
}

// A tool-bar glyph: a short symbol drawn in the button's text colour.
QIcon Glyph(const QString& symbol);
