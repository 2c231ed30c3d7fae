/*
 * Tests the help window. A fixture writes a small contents page with two pages beside it; ShowHelp
 * opens places in it by command, and links and buttons move within it. Each failure reports one
 * error message, and F1 opens the topic of the focused control or the highlighted menu command.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"
#include "platform/ui/Help.h"
#include "platform/ui/HelpWindow.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/ShellTestDir.h"

using namespace plat;

namespace {

// A contents page and two pages beside it, one of them the keyword index.
struct ShellHelp : ::testing::Test {
  // Declared before File and Pages, because members are built in declaration order and both take
  // their paths from it.
  TTestDir Dir;
  std::string File = Dir.Path("BrixelHelp.html");
  std::string Pages = Dir.Path("BrixelHelp/");
  TScriptedMessages Messages;
  // Taken when the fixture is built, before SetUp installs Messages, so that TearDown can put it
  // back.
  TMessageService* Previous = &Services::Messages();

  void SetUp() override {
    TestApp();
    std::filesystem::create_directory(Pages);
    // The contents page links to tools.html, which holds the context-3 and context-60 anchors;
    // keywords.html holds one kw- anchor per keyword.
    std::ofstream(File) << "<html><body><a href=\"BrixelHelp/tools.html\">Tools</a></body></html>";
    std::ofstream(Pages + "tools.html") << "<html><body><a name=\"context-3\"></a><h1>Welcome</h1>"
                                           "<a name=\"context-60\"></a><h2>Text pad</h2></body></html>";
    std::ofstream(Pages + "keywords.html") << "<html><body><a name=\"kw-palette-editor\"></a>Palette editor"
                                              "<a name=\"kw-pencil\"></a>Pencil</body></html>";
    // Errors go to the scripted service, whose Calls the tests read.
    Services::Install(&Messages);
  }
  void TearDown() override {
    // Closed first so that no help window carries over into the next test.
    CloseHelpWindow();
    Services::Install(Previous);
  }
  // Empty when no help window is open.
  std::string Shown() const { return HelpWindow() ? HelpWindow()->Source().toString().toStdString() : ""; }
  std::string Url(const std::string& path) const { return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString(); }
};

}  // namespace

// Keyword lookup ignores case and matches a prefix, so PENCIL finds kw-pencil and Palette finds
// kw-palette-editor; no keyword, an empty one or an unknown one opens the index at its top.
TEST_F(ShellHelp, CommandsOpenTheirPlaceInTheHelpWindow) {
  struct {
    unsigned Command;
    const char* Keyword;  // HELP_KEY's text
    uintptr_t Data;
    std::string Source;
  } cases[] = {{HELP_FINDER, nullptr, 0, Url(File)},
               {HELP_KEY, nullptr, 0, Url(Pages + "keywords.html")},
               {HELP_KEY, "", 0, Url(Pages + "keywords.html")},
               {HELP_KEY, "PENCIL", 0, Url(Pages + "keywords.html") + "#kw-pencil"},
               {HELP_KEY, "Palette", 0, Url(Pages + "keywords.html") + "#kw-palette-editor"},
               {HELP_KEY, "Zebra", 0, Url(Pages + "keywords.html")},
               {HELP_CONTEXT, nullptr, 3, Url(Pages + "tools.html") + "#context-3"},
               {HELP_CONTEXT, nullptr, 60, Url(Pages + "tools.html") + "#context-60"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    // HELP_KEY passes its keyword as a pointer in the data word; the other commands pass a number.
    const uintptr_t data = c.Keyword ? reinterpret_cast<uintptr_t>(c.Keyword) : c.Data;
    EXPECT_TRUE(ShowHelp(File, c.Command, data));
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_TRUE(HelpWindow()->isVisible());
    EXPECT_EQ(Shown(), c.Source);
  }
  // None of these successful calls reported anything.
  EXPECT_TRUE(Messages.Calls.empty());
  EXPECT_THROW(HelpPlace(2, 0), Exception);

  // The window's own buttons reach the contents and the index.
  HelpWindow()->IndexAct->trigger();
  EXPECT_EQ(Shown(), Url(Pages + "keywords.html"));
  HelpWindow()->ContentsAct->trigger();
  EXPECT_EQ(Shown(), Url(File));
  // Back returns from the contents to the index shown before it.
  HelpWindow()->BackAct->trigger();
  EXPECT_EQ(Shown(), Url(Pages + "keywords.html"));
}

TEST_F(ShellHelp, LinksStayInsideTheHelp) {
  ASSERT_TRUE(ShowHelp(File, HELP_FINDER, 0));
  QTextBrowser* b = HelpWindow()->Browser;
  // A relative link resolves against the help folder; an outside link leaves the page as it was.
  emit b->anchorClicked(QUrl("BrixelHelp/tools.html#context-60"));
  EXPECT_EQ(Shown(), Url(Pages + "tools.html") + "#context-60");
  emit b->anchorClicked(QUrl("https://example.org/"));
  EXPECT_EQ(Shown(), Url(Pages + "tools.html") + "#context-60");
}

// Each failure returns false with exactly one error message, which names the file, the missing
// help file or the context number.
TEST_F(ShellHelp, MissingFilesAndTopicsAreReported) {
  struct {
    std::string File;
    unsigned Command;
    uintptr_t Data;
    const char* Says;
  } cases[] = {{Dir.Path("none.html"), HELP_FINDER, 0, "none.html"},
               {"", HELP_FINDER, 0, "help file"},
               {File, HELP_CONTEXT, 15, "context 15"}};
  for (const auto& c : cases) {
    Messages.Calls.clear();
    EXPECT_FALSE(ShowHelp(c.File, c.Command, c.Data));
    ASSERT_EQ(Messages.Calls.size(), 1u);
    EXPECT_EQ(Messages.Calls[0].Kind, mkError);
    EXPECT_NE(Messages.Calls[0].Text.find(c.Says), std::string::npos) << Messages.Calls[0].Text;
  }
  // Without the keyword index HELP_KEY fails and no window is opened.
  std::filesystem::remove(Pages + "keywords.html");
  Messages.Calls.clear();
  EXPECT_FALSE(ShowHelp(File, HELP_KEY, 0));
  EXPECT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(HelpWindow(), nullptr);
}

// Keywords are lower-cased, each run of other characters becomes one hyphen and the ends are
// trimmed: "  Save As... (Ctrl+Alt+S)" gives kw-save-as-ctrl-alt-s.
TEST_F(ShellHelp, KeywordAnchors) {
  EXPECT_EQ(KeywordAnchor("Pencil"), "kw-pencil");
  EXPECT_EQ(KeywordAnchor("  Save As... (Ctrl+Alt+S)"), "kw-save-as-ctrl-alt-s");
  EXPECT_EQ(KeywordAnchor("GIF"), "kw-gif");
}

TEST_F(ShellHelp, F1OpensTheTopicOfTheFocusedControlItsParentOrTheHighlightedCommand) {
  QWidget form;
  auto* withOwn = new QLineEdit(&form);
  auto* inherits = new QLineEdit(&form);
  // The form's context 60 serves any child without one of its own; withOwn overrides it with 3.
  SetHelpContext(&form, 60);
  SetHelpContext(withOwn, 3);
  THelpKeyFilter filter([this] { return File; });
  qApp->installEventFilter(&filter);
  form.show();

  withOwn->setFocus();
  QTest::keyClick(withOwn, Qt::Key_F1);
  EXPECT_EQ(Shown(), Url(Pages + "tools.html") + "#context-3");
  inherits->setFocus();
  QTest::keyClick(inherits, Qt::Key_F1);
  EXPECT_EQ(Shown(), Url(Pages + "tools.html") + "#context-60");

  CloseHelpWindow();
  // Context 0 counts as none, so F1 opens nothing.
  SetHelpContext(&form, 0);
  QTest::keyClick(inherits, Qt::Key_F1);  // no context: nothing opens
  EXPECT_EQ(HelpWindow(), nullptr);

  QMenu menu;
  QAction* plain = menu.addAction("Plain");
  QAction* own = menu.addAction("Own");
  SetHelpContext(&menu, 60);
  SetHelpContext(own, 3);
  menu.popup(QPoint(0, 0));
  menu.setActiveAction(own);
  // F1 on a highlighted action opens that action's own context and closes the menu; an action
  // without a context falls back to the menu's 60.
  QTest::keyClick(&menu, Qt::Key_F1);
  EXPECT_EQ(Shown(), Url(Pages + "tools.html") + "#context-3");
  EXPECT_FALSE(menu.isVisible());
  menu.popup(QPoint(0, 0));
  menu.setActiveAction(plain);
  QTest::keyClick(&menu, Qt::Key_F1);
  EXPECT_EQ(Shown(), Url(Pages + "tools.html") + "#context-60");
  qApp->removeEventFilter(&filter);
}

TEST_F(ShellHelp, HelpFromAModalWindowOpensAboveIt) {
  QDialog dialog;
  SetHelpContext(&dialog, 60);
  auto* edit = new QLineEdit(&dialog);
  THelpKeyFilter filter([this] { return File; });
  qApp->installEventFilter(&filter);
  QWidget* parentWhileModal = nullptr;
  QTimer::singleShot(0, [&] {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    // Recorded while the dialog is still modal, before reject ends its loop.
    if (HelpWindow()) parentWhileModal = HelpWindow()->parentWidget();
    dialog.reject();
  });
  dialog.exec();
  qApp->removeEventFilter(&filter);
  // While the dialog is modal, the help window is a child of it, so it opens above the dialog.
  EXPECT_EQ(parentWhileModal, &dialog);
  EXPECT_EQ(Shown(), Url(Pages + "tools.html") + "#context-60");

  // Without a modal window the help is a window of its own again.
  ASSERT_TRUE(ShowHelp(File, HELP_FINDER, 0));
  EXPECT_EQ(HelpWindow()->parentWidget(), nullptr);
  EXPECT_TRUE(HelpWindow()->isWindow());
}
