#pragma once
// The "Comments" editor of a GIF image's or frame's comment text, made for
// one use by EditComment.
#include <QDialog>

#include <string>

class QKeyEvent;
class QPushButton;
class TTextPadMemo;

// After OK the memo's lines, each ended by CR LF; after Cancel the text
// unchanged. The text's lines end at CR LF, CR or LF. Text that is not UTF-8
// is read as Latin-1 and written back so when every character fits.
std::string EditComment(const std::string& text);

class TfrmCommentEditor : public QDialog {
public:
  explicit TfrmCommentEditor(QWidget* owner = nullptr);

  TTextPadMemo* Memo1;
  QPushButton* Button1;  // "&OK"
  QPushButton* Button2;  // "&Cancel"

protected:
  // Enter starts a new line and Esc does not close the editor: typed text is
  // not lost to a stray key.
  void keyPressEvent(QKeyEvent* e) override;
};
