#include "controls/IntegerEdit.h"

#include <QKeyEvent>

#include "platform/ui/Guarded.h"
#include "platform/system/Text.h"

std::string StripSpaces(const std::string& text) {
  std::string s = text;
  for (size_t i = s.size(); i-- > 0;)
    if (s[i] == ' ') s.erase(i, 1);
  return s;
}

TIntegerEdit::TIntegerEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);  // flat
  SetValue(0);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChange) plat::RunGuarded([this] { OnChange(*this); });
  });
}

int TIntegerEdit::Value() {
  int v = 0;
  std::string s = StripSpaces(text().toStdString());
  // Blanks other than spaces are no part of a number either.
  if (s.find_first_of("\t\r\n") != std::string::npos || !plat::TryStrToInt(s, v)) v = 0;
  SetValue(v);
  return v;
}

void TIntegerEdit::SetValue(int v) { setText(QString::number(v)); }

void TIntegerEdit::keyPressEvent(QKeyEvent* e) {
  QString t = e->text();
  if (t.size() == 1) {
    char16_t key = t[0].unicode();
    bool control = key >= 1 && key <= 31;
    // Keys that edit without typing (Delete gives 127) are not characters.
    if (key != 127) {
      if (!control && !(key >= '0' && key <= '9')) key = 0;
      if (OnKeyPress) plat::RunGuarded([&] { OnKeyPress(*this, key); });
      if (key == 0) return;
    }
  } else if (t.size() > 1) {
    return;  // composed input is never only digits we could check key by key
  }
  QLineEdit::keyPressEvent(e);
}
