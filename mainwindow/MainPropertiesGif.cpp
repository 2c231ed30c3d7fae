// The property panel's GIF pages: comments, interlacing, compression, the
// loop count, and a frame's delay, disposal and local palette.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>

#include "controls/IntegerEdit.h"
#include "dialogs/CommentEditor.h"
#include "documents/GifDocuments.h"
#include "mainwindow/Main.h"

namespace {

void ShowComments(QPlainTextEdit* memo, const plat::TStringList& comments) {
  QStringList lines;
  for (const std::string& line : comments) lines << QString::fromStdString(line);
  memo->setPlainText(lines.join('\n'));
}

void TakeComments(plat::TStringList& comments, const QPlainTextEdit* memo) {
  const std::string text = memo->toPlainText().toStdString();
  if (text != comments.Text() && !(text.empty() && comments.Empty())) comments.SetText(text);
}

}  // namespace

// The memos are read-only: a click edits their text in the comment editor,
// and a changed text enables Apply through the memo's change event.
void TMainForm::GifFrameCommentClick(QPlainTextEdit& memo) {
  const QString before = memo.toPlainText();
  QString after = QString::fromStdString(EditComment(before.toStdString()));
  after.replace("\r\n", "\n");
  if (after.endsWith('\n')) after.chop(1);
  if (after != before) memo.setPlainText(after);
}

void TMainForm::ShowGroupKindProperties() {
  if (auto* gif = dynamic_cast<TGifImageGroup*>(CurrentGroup)) {
    PlayCntEdit->SetValue(gif->LoopCount);
    cbCompression->setCurrentIndex(gif->Compression);
  }
}

void TMainForm::ShowImageKindProperties() {
  if (auto* gif = dynamic_cast<TWorkGifImage*>(CurrentImage)) {
    ShowComments(GifComment, gif->Comments);
    chbInterlaced->setChecked(gif->Interlaced);
    cbImageCommpress->setCurrentIndex(gif->Compression);
  } else if (auto* frame = dynamic_cast<TWorkGifFrame*>(CurrentImage)) {
    IntervalEdit->SetValue(frame->Delay);
    ShowComments(GifFrameComment, frame->Comments);
    chbInterlacedAni->setChecked(frame->Interlaced);
    cbDisposeMethod->setCurrentIndex(frame->Disposal <= 3 ? frame->Disposal : -1);
    chbLocalPalette->setChecked(frame->LocalPalette);
  }
}

void TMainForm::ApplyGroupKindProperties(std::vector<std::string>& notes) {
  if (auto* gif = dynamic_cast<TGifImageGroup*>(CurrentGroup)) {
    const int loops = ClampedField(PlayCntEdit, 0, 65535, "Loops", notes);
    if (loops != gif->LoopCount) {
      gif->LoopCount = loops;
      gif->SetModified(true);
    }
    gif->SetCompression(uint8_t(std::max(0, cbCompression->currentIndex())));
  }
}

void TMainForm::ApplyImageKindProperties(std::vector<std::string>& notes) {
  if (auto* gif = dynamic_cast<TWorkGifImage*>(CurrentImage)) {
    TakeComments(gif->Comments, GifComment);
    gif->SetInterlaced(chbInterlaced->isChecked());
    gif->SetCompression(uint8_t(std::max(0, cbImageCommpress->currentIndex())));
  } else if (auto* frame = dynamic_cast<TWorkGifFrame*>(CurrentImage)) {
    TakeComments(frame->Comments, GifFrameComment);
    // The file holds hundredths of a second up to 65535: a delay read from it
    // stays as it is while the field is not changed.
    const int delay = ClampedField(IntervalEdit, 0, 655350, "Delay", notes);
    if (uint32_t(delay) != frame->Delay) frame->SetDelay(uint32_t(delay));
    frame->SetInterlaced(chbInterlacedAni->isChecked());
    // A value above 3 read from a file stays unless another is chosen.
    if (cbDisposeMethod->currentIndex() >= 0) frame->Disposal = uint8_t(cbDisposeMethod->currentIndex());
    frame->SetLocalPalette(chbLocalPalette->isChecked());
  }
}
