/*
 * EditComment round-trips a comment through the editor. It decodes the bytes as UTF-8, or as
 * Latin-1 when they are not valid UTF-8, and turns every line break into one LF for the memo. On
 * OK it rebuilds the text line by line with CR LF and encodes it back in the encoding it was read
 * in, where the characters allow that. The dialog only lays out the memo and two buttons, and
 * keeps Return, Enter and Esc from closing it.
 */
#include "dialogs/CommentEditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "dialogs/TextPadUnit.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapBridge.h"
#include "platform/ui/Help.h"

namespace {

// Decodes once as UTF-8 and takes latin1 from the decoder's error state: a single invalid sequence
// makes the whole text Latin-1. Latin-1 maps every byte to a character, so this second reading
// cannot fail.
QString Decode(const std::string& text, bool& latin1) {
  const QByteArray bytes = QByteArray::fromStdString(text);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8(bytes);
  latin1 = utf8.hasError();
  return latin1 ? QString::fromLatin1(bytes) : s;
}

// Latin-1 output only when the text came in as Latin-1 and every character is at most U+00FF. One
// character above that, such as a typed euro sign, makes the whole result UTF-8 rather than losing
// it.
std::string Encode(const QString& text, bool latin1) {
  if (latin1) {
    bool fits = true;
    for (QChar c : text) fits = fits && c.unicode() <= 0xFF;
    if (fits) return text.toLatin1().toStdString();
  }
  return text.toUtf8().toStdString();
}

// CR LF, CR and LF each end a line; a break at the very end starts none.
QString MemoText(const QString& text) {
  QString s = text;
  // CR LF is replaced first so it becomes one LF, not two. For example "a\r\nb\r\n" becomes
  // "a\nb\n", then the final LF is chopped to give "a\nb", so the memo shows no empty last line.
  s.replace("\r\n", "\n").replace('\r', '\n');
  if (s.endsWith('\n')) s.chop(1);
  return s;
}

}  // namespace

std::string EditComment(const std::string& text) {
  QWidget* owner = plat::TApplication::Instance() ? plat::TApplication::Instance()->MainForm() : nullptr;
  TfrmCommentEditor editor(owner);
  bool latin1 = false;
  editor.Memo1->setPlainText(MemoText(Decode(text, latin1)));
  // Cancel returns the input bytes themselves, not a re-encoding, so the comment keeps its breaks
  // and encoding.
  if (editor.exec() != QDialog::Accepted) return text;
  QString result;
  // Each line the memo reports gets CR LF, so the result ends with a break even when the input did
  // not.
  for (const QString& line : editor.Memo1->Lines()) result += line + "\r\n";
  return Encode(result, latin1);
}

TfrmCommentEditor::TfrmCommentEditor(QWidget* owner) : QDialog(owner, Qt::Tool) {
  setObjectName("frmCommentEditor");
  setWindowTitle("Comments");
  resize(289, 209);
  plat::SetHelpContext(this, 112);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, plat::ToQColor(plat::clSilver));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  Memo1 = new TTextPadMemo(this);
  Memo1->setObjectName("Memo1");
  QPalette white = Memo1->palette();
  white.setColor(QPalette::Base, Qt::white);
  Memo1->setPalette(white);
  layout->addWidget(Memo1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Button1 = new QPushButton("&OK", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("&Cancel", this);
  Button2->setObjectName("Button2");
  for (QPushButton* b : {Button1, Button2}) {
    // With auto-default off, no button takes Return as a default press.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addSpacing(4);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  Memo1->setFocus();
}

// QDialog's own handler would accept on Return or Enter and reject on Esc; ignoring these keys
// here keeps that handler from running.
void TfrmCommentEditor::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->ignore();
    return;
  }
  QDialog::keyPressEvent(e);
}
