#pragma once
// The text tool's pad: the typed lines, drawn in the chosen font as the edit
// buffer's floating layer, its pixels selected in the mask.
#include <QFont>
#include <QStringList>
#include <QWidget>

#include "platform/graphics/Color.h"
#include "platform/ui/Memo.h"

class QAbstractButton;
class QCloseEvent;
class QComboBox;
class QToolBar;
class QToolButton;

// A memo without word wrap: every line of it is a hard line.
class TTextPadMemo : public plat::TMemo {
public:
  explicit TTextPadMemo(QWidget* parent = nullptr);
  // 0 left, 1 right, 2 centre.
  int Alignment() const { return FAlignment; }
  void SetAlignment(int alignment);
  // A line break at the very end starts no line; an empty memo has none.
  QStringList Lines() const;

private:
  int FAlignment = 0;
};

class TTextPadForm : public QWidget {
public:
  // Runs FormCreate.
  TTextPadForm();
  ~TTextPadForm() override;

  QToolBar* TextToolBar;
  QToolButton* btnBold;
  QToolButton* btnItalic;
  QToolButton* btnUnderline;
  QToolButton* btnStrike;
  // The alignment buttons; their "Tag" property is the alignment.
  QToolButton* ToolButton3;  // left
  QToolButton* ToolButton5;  // right
  QToolButton* ToolButton4;  // centre
  QToolButton* ToolButton7;  // "New text"
  QToolBar* FontToolBar;
  QComboBox* cbFontSelect;
  QComboBox* cbFontSize;
  TTextPadMemo* TextPad;

  plat::TColor TextColor = 0;

  // Redraws the text only when the colour changes.
  void SetTextColor(plat::TColor color);
  // Draws the memo into the edit buffer's floating layer; nothing without one.
  void TextPadChange();
  void ToolButton3Click(QAbstractButton& sender);
  void ToolButton7Click();
  void FormCreate();

  // The font the text is drawn in: the combos and style buttons, or the
  // default sans-serif at 8 points when the size is no usable number.
  QFont TextFont() const;

protected:
  // Only the main window hides the pad.
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

private:
  void BuildTextToolBar();  // the style, alignment and "New text" buttons
  void BuildFontToolBar();  // the font and size boxes
  void ConnectControls();
  // The first time the pad opens, its whole frame goes onto the screen, also
  // once the window manager tells the frame's size, which it does only after
  // the pad is shown. Later the pad stays where the user put it.
  void KeepOnScreen();
  bool FShownBefore = false;
  QSize FFrameMargins;
};

inline TTextPadForm* TextPadForm = nullptr;
