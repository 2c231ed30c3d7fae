// Ctrl+V in every field that takes typed text, and a middle click in the
// memos, on a real X display whose clipboard and selection nobody owns (the
// state after login) or whose owner has quit: nothing is pasted and the
// program lives; text another program offers arrives. Run by xvfb_gtest.sh; skipped on other platforms.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include <functional>

#include "MainFixture.h"
#include "dialogs/CommentEditor.h"
#include "dialogs/PaletteEditorUnit.h"
#include "dialogs/SmoothColorUnit.h"
#include "dialogs/TextPadUnit.h"
#include "testsupport/ProcessPump.h"

namespace {

enum class TBoard { Unowned, OwnerQuit, Text };

// The clipboard, and the selection that a middle click pastes.
const QClipboard::Mode kModes[] = {QClipboard::Clipboard, QClipboard::Selection};

QStringList Formats(QClipboard::Mode mode) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
  return data ? data->formats() : QStringList();
}

class XPaste : public MainFixture {
protected:
  void SetUp() override {
    MainFixture::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    if (QStandardPaths::findExecutable("xclip").isEmpty()) GTEST_FAIL() << "xclip is not installed";
  }
  void TearDown() override {
    EndOwners();
    TextPadForm = nullptr;
    MainFixture::TearDown();
  }
  void EndOwners() {
    for (QProcess& owner : Owners)
      if (owner.state() != QProcess::NotRunning) {
        owner.kill();
        owner.waitForFinished();
      }
  }

  // Both as the case has them, Qt told of it.
  void Prepare(TBoard board) {
    for (QClipboard::Mode mode : kModes) {
      QGuiApplication::clipboard()->clear(mode);
      ASSERT_TRUE(PumpUntil([mode] { return Formats(mode).isEmpty(); }));
    }
    if (board == TBoard::Unowned) return;
    for (int i = 0; i < 2; ++i) {
      // In the foreground, so that it is the owner and ending it ends the ownership.
      Owners[i].start("xclip", {"-selection", i == 0 ? "clipboard" : "primary", "-quiet"});
      ASSERT_TRUE(Owners[i].waitForStarted());
      Owners[i].write("42");
      Owners[i].closeWriteChannel();
      ASSERT_TRUE(PumpUntil([i] { return Formats(kModes[i]).contains("text/plain"); }));
    }
    if (board == TBoard::Text) return;
    EndOwners();
    for (QClipboard::Mode mode : kModes) ASSERT_TRUE(PumpUntil([mode] { return Formats(mode).isEmpty(); }));
  }

  QProcess Owners[2];
};

QString TextOf(QWidget* w) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->toPlainText();
  return qobject_cast<QLineEdit*>(w)->text();
}

// Emptied or selected whole, so that a paste replaces all of it; else the
// cursor at the end, where pasting nothing changes nothing.
void MakeRoom(QWidget* w, bool selectAll) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) memo->clear();
  else if (selectAll) qobject_cast<QLineEdit*>(w)->selectAll();
  else qobject_cast<QLineEdit*>(w)->end(false);
}

// With the text X gives the key.
void CtrlV(QWidget* w) {
  QTest::sendKeyEvent(QTest::Press, w, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
  QTest::sendKeyEvent(QTest::Release, w, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
}

TEST_F(XPaste, EveryTypedFieldSurvivesAClipboardWithoutData) {
  TMainForm& f = OpenShown(WriteBmp("pic.bmp", 16, 16));
  TTextPadForm pad;
  TextPadForm = &pad;
  TextBtn(f)->SetDown(true);
  ASSERT_TRUE(pad.isVisible());
  Trigger(Act(f, "PropEditAct"));
  TfrmCommentEditor comments(&f);
  comments.show();
  TSmoothColorForm smooth;
  smooth.show();
  TfrmPaletteEditor palette(&f);
  palette.show();
  const struct {
    const char* Name;
    std::function<QWidget*()> Field;
  } fields[] = {
      {"text pad", [&] { return pad.TextPad; }},
      {"text pad font", [&] { return pad.cbFontSelect->lineEdit(); }},
      {"text pad size", [&] { return pad.cbFontSize->lineEdit(); }},
      {"comment editor", [&] { return comments.Memo1; }},
      {"width field", [&] { return Child<QWidget>(f, "eXSize"); }},
      {"steps", [&] { return smooth.StepCountEdit->findChild<QLineEdit*>(); }},
      {"red", [&] { return palette.eRed->findChild<QLineEdit*>(); }},
  };
  for (TBoard board : {TBoard::Unowned, TBoard::OwnerQuit, TBoard::Text}) {
    Prepare(board);
    for (const auto& field : fields) {
      SCOPED_TRACE(testing::Message() << field.Name << ", clipboard " << int(board));
      QWidget* w = field.Field();
      ASSERT_TRUE(w);
      MakeRoom(w, board == TBoard::Text);
      const QString before = TextOf(w);
      CtrlV(w);
      if (board == TBoard::Text) EXPECT_EQ(TextOf(w).toStdString(), "42");
      else EXPECT_EQ(TextOf(w), before);
      // A memo also pastes the selection at a middle click.
      if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->clear();
        QTest::mouseClick(memo->viewport(), Qt::MiddleButton, {}, QPoint(4, 4));
        EXPECT_EQ(memo->toPlainText().toStdString(), board == TBoard::Text ? "42" : "") << "middle click";
      }
    }
    EndOwners();
  }
}

}  // namespace
