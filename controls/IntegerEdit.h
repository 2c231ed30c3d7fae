#pragma once
// An edit box for whole numbers: typing takes only digits (control keys such
// as backspace pass), and Value reads the text as an integer, rewriting the
// text to the number read, or to "0" when it is no number.
#include <QLineEdit>

#include <functional>
#include <string>

// The text with every space removed.
std::string StripSpaces(const std::string& text);

class TIntegerEdit : public QLineEdit {
public:
  explicit TIntegerEdit(QWidget* parent = nullptr);

  // Never raises: anything but a 32-bit number gives 0 and the text "0".
  int Value();
  void SetValue(int v);

  // On every change of the text, typed or set.
  std::function<void(TIntegerEdit& sender)> OnChange;
  // Each typed character; a refused one arrives as '\0'. Setting key to
  // '\0' drops the character.
  std::function<void(TIntegerEdit& sender, char16_t& key)> OnKeyPress;

protected:
  void keyPressEvent(QKeyEvent* e) override;
};
