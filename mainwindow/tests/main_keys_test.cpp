// The main window's keyboard: every Alt accelerator reaches one control or
// menu, each letter of an open menu one command, and a paste or a reset needs a document.
#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>

#include <map>
#include <vector>

#include "MainFixture.h"

namespace {

// The page of the property panel's notebook the widget lies on, else -1.
int PageOf(QWidget* w, QStackedWidget* pages) {
  for (; w && w->parentWidget(); w = w->parentWidget())
    if (w->parentWidget() == pages) return pages->indexOf(w);
  return -1;
}

}  // namespace

using KeysTest = MainFixture;

// The menu bar's titles, the labels of the fields and the buttons: one
// accelerator each, counting the property panel with each of its pages,
// as it shows one at a time.
TEST_F(KeysTest, TheMainWindowsAcceleratorsAreUnique) {
  TMainForm& f = MakeForm();
  auto* pages = Child<QStackedWidget>(f, "TypePages");
  struct TKeyed {
    QString Key, Text;
    int Page;
  };
  std::vector<TKeyed> keyed;
  auto add = [&](const QString& text, QWidget* where) {
    const QString key = QKeySequence::mnemonic(text).toString();
    if (!key.isEmpty()) keyed.push_back({key, text, where ? PageOf(where, pages) : -1});
  };
  for (QAction* a : f.menuBar()->actions()) add(a->text(), nullptr);
  for (QLabel* l : f.findChildren<QLabel*>())
    if (l->buddy()) add(l->text(), l);
  for (QAbstractButton* b : f.findChildren<QAbstractButton*>()) add(b->text(), b);
  EXPECT_GE(keyed.size(), 12u);  // the eight menus and the panel's fields
  for (int page = 0; page < pages->count(); ++page) {
    SCOPED_TRACE(pages->widget(page)->objectName().toStdString());
    std::map<QString, QString> seen;
    for (const TKeyed& k : keyed) {
      if (k.Page >= 0 && k.Page != page) continue;
      auto [at, fresh] = seen.emplace(k.Key, k.Text);
      EXPECT_TRUE(fresh) << k.Key.toStdString() << ": \"" << k.Text.toStdString() << "\" and \""
                         << at->second.toStdString() << "\"";
    }
  }
}

// Within one open menu a letter picks one command.
TEST_F(KeysTest, EachMenusAccessKeysAreUnique) {
  TMainForm& f = MakeForm();
  std::vector<QMenu*> menus;
  for (QAction* a : f.menuBar()->actions())
    if (a->menu()) menus.push_back(a->menu());
  ASSERT_EQ(menus.size(), 8u);
  for (size_t i = 0; i < menus.size(); ++i) {
    SCOPED_TRACE(menus[i]->title().toStdString());
    std::map<QString, QString> seen;
    for (QAction* a : menus[i]->actions()) {
      if (a->menu()) menus.push_back(a->menu());
      const QString key = QKeySequence::mnemonic(a->text()).toString();
      if (key.isEmpty()) continue;
      auto [at, fresh] = seen.emplace(key, a->text());
      EXPECT_TRUE(fresh) << key.toStdString() << ": \"" << a->text().toStdString() << "\" and \""
                         << at->second.toStdString() << "\"";
    }
  }
}

TEST_F(KeysTest, PasteAndResetNeedADocument) {
  TMainForm& f = MakeForm();
  f.show();
  plat::TBitmap b(2, 2, plat::pf24bit);
  plat::Services::Clipboard().SetBitmap(b);
  for (const char* name : {"PasteAct", "CancelAct"}) {
    SCOPED_TRACE(name);
    Act(f, name)->Update();
    EXPECT_FALSE(Act(f, name)->isEnabled());
  }
  OpenThroughDialog({WriteBmp("a.bmp")});
  for (const char* name : {"PasteAct", "CancelAct"}) {
    SCOPED_TRACE(name);
    Act(f, name)->Update();
    EXPECT_TRUE(Act(f, name)->isEnabled());
  }
}
