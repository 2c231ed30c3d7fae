#pragma once
// A window as the user sees it at the default font: every caption whole, no
// two controls on top of each other, the whole window on the screen. Call on
// a shown window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <string>

inline std::string LayoutName(const QWidget* w) {
  return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()).toStdString();
}

// Labels and buttons as wide and high as their text needs, group titles
// within their box, combo boxes wide enough for the line they show, list
// lines within the list.
inline void ExpectCaptionsWhole(const QWidget& window) {
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || w->isWindow()) continue;
    SCOPED_TRACE(LayoutName(w));
    const QFontMetrics fm = w->fontMetrics();
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
      if (l->text().isEmpty() || l->wordWrap()) continue;
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
      EXPECT_GE(l->height(), fm.height()) << l->text().toStdString();
    } else if (const auto* push = qobject_cast<const QPushButton*>(w)) {
      // Push buttons have a least width of their own.
      EXPECT_GE(push->width(), fm.horizontalAdvance(QString(push->text()).remove('&')) + 12)
          << push->text().toStdString();
    } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
      if (b->text().isEmpty()) continue;
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
      EXPECT_LE(fm.horizontalAdvance(g->title()), g->width()) << g->title().toStdString();
    } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
      QStyleOptionComboBox option;
      option.initFrom(c);
      const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
      // The line shown; the open list is as wide as its lines.
      EXPECT_LE(fm.horizontalAdvance(c->currentText()), room) << c->currentText().toStdString();
    } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
      for (int i = 0; i < list->count(); ++i) {
        const QRect line = list->visualItemRect(list->item(i));
        EXPECT_LE(line.left() + fm.horizontalAdvance(list->item(i)->text()), list->viewport()->width())
            << list->item(i)->text().toStdString();
      }
    }
  }
}

// No two shown controls of one parent cover each other.
inline void ExpectNoOverlaps(const QWidget& window) {
  QList<const QWidget*> parents{&window};
  for (const QWidget* w : window.findChildren<QWidget*>()) parents << w;
  for (const QWidget* parent : parents) {
    QList<const QWidget*> kids;
    for (const QObject* o : parent->children())
      if (o->isWidgetType()) {
        const auto* w = static_cast<const QWidget*>(o);
        if (w->isVisibleTo(&window) && !w->isWindow()) kids << w;
      }
    for (int i = 0; i < kids.size(); ++i)
      for (int j = i + 1; j < kids.size(); ++j)
        EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry()))
            << LayoutName(kids[i]) << " and " << LayoutName(kids[j]) << " in " << LayoutName(parent);
  }
}

inline void ExpectOnScreen(const QWidget& window) {
  ASSERT_NE(window.screen(), nullptr);
  const QRect room = window.screen()->availableGeometry();
  EXPECT_TRUE(room.contains(window.frameGeometry())) << LayoutName(&window);
}

inline void ExpectLaidOut(const QWidget& window) {
  SCOPED_TRACE(window.windowTitle().toStdString());
  ExpectCaptionsWhole(window);
  ExpectNoOverlaps(window);
  ExpectOnScreen(window);
}
