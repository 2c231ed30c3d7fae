// The options window, the comment editor and the about box, headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <string>

#include "dialogs/AboutUnit.h"
#include "dialogs/CommentEditor.h"
#include "dialogs/OptionsUnit.h"
#include "dialogs/TextPadUnit.h"
#include "dialogs/tests/FakeHost.h"
#include "gif/GIFCoding.h"
#include "platform/ui/ColorCombo.h"
#include "platform/system/IniFile.h"
#include "platform/ui/SecretPanel.h"
#include "testsupport/ShellTestDir.h"
#include "testsupport/WhenModal.h"

using namespace plat;

namespace {

// Checks the options window, the comment editor and the about box by driving their controls and
// reading back what they show, store and return. OptionsTest points the host's settings file into
// a fresh test folder. It also zeroes the global DefaultGIFCompression before and after each test,
// because loading and OK both write that global. Read snapshots the six option controls into a
// comparable Values record, and Change moves every one of them to the Changed set. The callback
// given to WhenModal acts on the open window while the following exec call is in its modal loop.
struct OptionsTest : ::testing::Test {
  TTestDir Dir;
  TFakeHost Host;
  void SetUp() override {
    TestApp();
    Host.IniName = Dir.Path("Brixel.ini");
    DefaultGIFCompression = 0;
  }
  void TearDown() override { DefaultGIFCompression = 0; }

  // The defaulted == lets EXPECT_EQ compare a whole snapshot at once, field by field.
  struct Values {
    TColor Grid, Back;
    int Compression, Dither;
    bool Warn, Cut;
    bool operator==(const Values&) const = default;
  };
  static Values Read(const TOptionsForm& f) {
    return {f.cbGridColor->Value(), f.BackGroundCol->Color(), f.cbCompression->currentIndex(),
            f.cbPasteDither->currentIndex(), f.WarnBoxes->isChecked(), f.LayerCutCheck->isChecked()};
  }
  // Every field differs from Defaults, so a revert of any single control shows up in Read.
  static void Change(TOptionsForm& f) {
    f.cbGridColor->SetValue(clRed);
    f.BackGroundCol->SetColor(clNavy);
    f.cbCompression->setCurrentIndex(1);
    f.cbPasteDither->setCurrentIndex(6);
    f.WarnBoxes->setChecked(false);
    f.LayerCutCheck->setChecked(false);
  }
  // These are the values a form shows when there is no settings file; Changed matches what Change
  // sets.
  const Values Defaults{clGray, clSilver, 0, 0, true, true};
  const Values Changed{clRed, clNavy, 1, 6, false, false};
};

}  // namespace

TEST_F(OptionsTest, StartsFromTheDefaultsOrTheStoredOptions) {
  {
    // The form reads its options when it is built, so with no file yet every control is at its
    // default.
    TOptionsForm f;
    EXPECT_EQ(Read(f), Defaults);
    EXPECT_EQ(f.windowTitle(), "Options");
    // The item text is compared including its trailing space.
    EXPECT_EQ(f.cbPasteDither->itemText(6), "Burkes ");
    EXPECT_EQ(DefaultGIFCompression, 0);
  }
  // As the expected Changed values show, 8388608 and 255 are how clNavy and clRed are stored here.
  std::ofstream(Host.IniName) << "[Options]\nFormVersion=0\nBackGroundCol_Color=8388608\ncbGridColor_Value=255\n"
                                  "cbCompression_ItemIndex=1\ncbPasteDither_ItemIndex=6\n"
                                  "LayerCutCheck_Checked=False\nWarnBoxes_Checked=False\n";
  {
    TOptionsForm f;
    EXPECT_EQ(Read(f), Changed);
    // Loading compression index 1 sets the global as well, not only the combo.
    EXPECT_EQ(DefaultGIFCompression, 1);
  }
  // Values the program never writes leave the defaults.
  DefaultGIFCompression = 0;
  std::ofstream(Host.IniName) << "[Options]\nBackGroundCol_Color=-16777201\ncbGridColor_Value=twelve\n"
                                  "cbCompression_ItemIndex=2\ncbPasteDither_ItemIndex=-1\n"
                                  "LayerCutCheck_Checked=1\nWarnBoxes_Checked=\n";
  TOptionsForm f;
  // Every control must still come out at its default, each entry falling back on its own.
  EXPECT_EQ(Read(f), Defaults);
  EXPECT_EQ(DefaultGIFCompression, 0);
}

TEST_F(OptionsTest, OkStoresEveryOptionAndTheCompressionTakesEffect) {
  {
    TOptionsForm f;
    WhenModal([&](QWidget&) {
      Change(f);
      // 0x123456 is not one of the combo's listed colours, so this checks that a free colour
      // survives the round trip; it is stored as 1193046, its decimal form.
      f.cbGridColor->SetValue(0x123456);  // not a standard colour
      QTest::mouseClick(f.OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(f.exec(), QDialog::Accepted);
    EXPECT_EQ(DefaultGIFCompression, 1);
  }
  // The file is read back directly, so both the key names and the text forms of the values are
  // checked.
  TIniFile ini(Host.IniName);
  const std::pair<const char*, const char*> keys[] = {
      {"BackGroundCol_Color", "8388608"},  {"cbGridColor_Value", "1193046"},  {"cbCompression_ItemIndex", "1"},
      {"cbPasteDither_ItemIndex", "6"},    {"LayerCutCheck_Checked", "False"}, {"WarnBoxes_Checked", "False"}};
  for (const auto& [key, value] : keys) EXPECT_EQ(ini.ReadString("Options", key, "?"), value) << key;

  // Zeroing the global first shows that the next form sets it from the stored index.
  DefaultGIFCompression = 0;
  TOptionsForm again;  // the next run
  EXPECT_EQ(Read(again), (Values{0x123456, clNavy, 1, 6, false, false}));
  EXPECT_EQ(DefaultGIFCompression, 1);
}

TEST_F(OptionsTest, CancelPutsEveryControlBackAndStoresNothing) {
  TOptionsForm f;
  // Both ways of closing run on the same form in turn; each starts from Defaults because the
  // previous cancel restored them.
  for (auto close : {std::function<void()>([&] { QTest::mouseClick(f.CancelBtn, Qt::LeftButton); }),
                     std::function<void()>([&] { QTest::keyClick(&f, Qt::Key_Escape); })}) {
    WhenModal([&](QWidget&) {
      Change(f);
      close();
    });
    EXPECT_EQ(f.exec(), QDialog::Rejected);
    EXPECT_EQ(Read(f), Defaults);
    EXPECT_EQ(DefaultGIFCompression, 0);
  }
  // Cancel writes nothing at all, not even unchanged values.
  EXPECT_FALSE(TIniFile(Host.IniName).SectionExists("Options"));

  // Cancel goes back to what was in force when the window opened, not to the defaults.
  WhenModal([&](QWidget&) {
    Change(f);
    QTest::mouseClick(f.OKBtn, Qt::LeftButton);
  });
  // This OK makes the Changed set the values in force at the next opening.
  f.exec();
  WhenModal([&](QWidget&) {
    f.cbGridColor->SetValue(clLime);
    f.WarnBoxes->setChecked(true);
    QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
  });
  f.exec();
  EXPECT_EQ(Read(f), Changed);
}

TEST_F(OptionsTest, TheBackgroundColourComesFromTheColourDialog) {
  TOptionsForm f;
  struct {
    bool Confirm;
    TColor Expected;
  } cases[] = {{false, clSilver}, {true, 0x336699}};
  for (const auto& c : cases) {
    QColor startedAt;
    WhenModal([&](QWidget& modal) {
      auto* dialog = qobject_cast<QColorDialog*>(&modal);
      ASSERT_NE(dialog, nullptr);
      startedAt = dialog->currentColor();
      dialog->setCurrentColor(QColor(0x99, 0x66, 0x33));
      c.Confirm ? dialog->accept() : dialog->reject();
    });
    f.SpeedButton1->click();
    // Both cases open at silver, because the rejected first case left the swatch unchanged.
    EXPECT_EQ(startedAt, QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(f.BackGroundCol->Color(), c.Expected);
  }
  // A double click on the swatch opens the same dialog.
  WhenModal([&](QWidget& modal) {
    qobject_cast<QColorDialog*>(&modal)->setCurrentColor(Qt::white);
    qobject_cast<QColorDialog*>(&modal)->accept();
  });
  QTest::mouseDClick(f.BackGroundCol, Qt::LeftButton);
  EXPECT_EQ(f.BackGroundCol->Color(), clWhite);
}

TEST(CommentEditor, OkGivesTheLinesEachEndedByALineBreakCancelTheTextUnchanged) {
  TestApp();
  struct {
    std::string Text;
    bool Ok;
    std::string Typed;  // appended at the end of the memo before closing
    std::string Result;
  } cases[] = {
      {"first\r\nsecond", true, "", "first\r\nsecond\r\n"},
      {"first\r\nsecond\r\n", true, "", "first\r\nsecond\r\n"},
      {"a\nb\rc", true, "", "a\r\nb\r\nc\r\n"},
      {"", true, "", ""},
      {"first\r\nsecond", false, "", "first\r\nsecond"},
      {"first", true, "\nthird", "first\r\nthird\r\n"},
      {"first", false, "\nthird", "first"},
      {"caf\xe9", true, "", "caf\xe9\r\n"},                // Latin-1 stays Latin-1
      {"caf\xc3\xa9", true, "", "caf\xc3\xa9\r\n"},        // UTF-8 stays UTF-8
  };
  // On OK every break (CR LF, LF or CR) becomes CR LF, a final CR LF is added unless one is
  // already there, and empty text stays empty; on cancel the original text comes back untouched.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    WhenModal([&](QWidget& modal) {
      auto* editor = dynamic_cast<TfrmCommentEditor*>(&modal);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->windowTitle(), "Comments");
      editor->Memo1->moveCursor(QTextCursor::End);
      editor->Memo1->insertPlainText(QString::fromStdString(c.Typed));
      // Button1 confirms and Button2 cancels.
      QTest::mouseClick(c.Ok ? editor->Button1 : editor->Button2, Qt::LeftButton);
    });
    EXPECT_EQ(EditComment(c.Text), c.Result);
  }
}

TEST(CommentEditor, EnterStartsALineAndEscDoesNotClose) {
  TestApp();
  bool stillOpen = false;
  WhenModal([&](QWidget& modal) {
    auto* editor = dynamic_cast<TfrmCommentEditor*>(&modal);
    editor->Memo1->setFocus();
    editor->Memo1->moveCursor(QTextCursor::End);
    // Return in the memo inserts a line break instead of closing the window.
    QTest::keyClick(editor->Memo1, Qt::Key_Return);
    QTest::keyClicks(editor->Memo1, "two");
    QTest::keyClick(editor->Memo1, Qt::Key_Escape);
    // Escape goes both to the memo and to the dialog itself, and neither may close it.
    QTest::keyClick(editor, Qt::Key_Escape);
    // Visibility is read before OK closes the window.
    stillOpen = editor->isVisible();
    editor->Button1->click();
  });
  EXPECT_EQ(EditComment("one"), "one\r\ntwo\r\n");
  EXPECT_TRUE(stillOpen);
}

TEST(AboutBox, NamesTheVersionAndCreditsQtAndLibjpeg) {
  TestApp();
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), "About");
  EXPECT_EQ(box.OKButton->text(), "Close");
  EXPECT_TRUE(box.OKButton->isDefault());
  // A non-empty version keeps the contains check below from passing on an empty string.
  EXPECT_FALSE(ProgramVersion().empty());
  const QString credits = box.SecretPanel1->toPlainText();
  for (const QString& says : {QString::fromStdString(ProgramVersion()), QString("Qt " QT_VERSION_STR),
                              QString("libjpeg"), QString("Independent JPEG Group")})
    EXPECT_TRUE(credits.contains(says)) << says.toStdString();
  EXPECT_EQ(box.SecretPanel1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(box.SecretPanel2->Lines.value(0), "Brixel");
}

TEST(AboutBox, TheLinesScrollUpAndStartAgainBelow) {
  TestApp();
  TSecretPanel panel;
  // The text starts at the panel's bottom edge, so 73 is the first TextTop.
  panel.resize(100, 73);
  panel.Lines = {"Brixel", "two", "three"};
  EXPECT_EQ(panel.Interval(), 40);
  panel.SetActive(true);
  ASSERT_TRUE(panel.Active());
  EXPECT_EQ(panel.TextTop(), 73);
  int lowest = 73, steps = 0;
  // The loop ends once the text has wrapped back to 73; the 1000-step cap makes a panel that never
  // wraps fail instead of hang.
  do {
    panel.Step();
    lowest = std::min(lowest, panel.TextTop());
  } while (panel.TextTop() != 73 && ++steps < 1000);
  EXPECT_EQ(panel.TextTop(), 73);  // started again
  // Three lines are three spacings tall, so a top below minus two spacings means the third line
  // has passed the top before the restart.
  EXPECT_LT(lowest, -2 * QFontMetrics(panel.font()).lineSpacing());  // the last line had passed the top
  panel.SetActive(false);
  EXPECT_FALSE(panel.Active());
}
