// The help pages as shipped, and the help the main window opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <QMenuBar>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "MainFixture.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/CommentEditor.h"
#include "dialogs/MoviePlayer.h"
#include "dialogs/NewImageDialog.h"
#include "dialogs/PaletteEditorUnit.h"
#include "dialogs/PaletteSizeUnit.h"
#include "dialogs/PixelFormatUnit.h"
#include "dialogs/SavePaletteDlgUnit.h"
#include "dialogs/SmoothColorUnit.h"
#include "dialogs/TextPadUnit.h"
#include "platform/ui/Help.h"
#include "platform/ui/HelpWindow.h"
#include "platform/ui/SecretPanel.h"

namespace {

// The help folder under the BRIXEL_SOURCE_DIR string macro; the page tests read the pages in the
// source tree itself.
const QString HelpDir = QStringLiteral(BRIXEL_SOURCE_DIR "/help");
const std::string HelpFile = BRIXEL_SOURCE_DIR "/help/BrixelHelp.html";

// Returns an empty string when the file cannot be opened, so a missing page surfaces as a failed
// title or anchor check.
QString Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The main page comes first, then every .html in the BrixelHelp subfolder sorted by name. The
// front entry is the page the reachability check starts from.
QStringList Pages() {
  QStringList pages{HelpDir + "/BrixelHelp.html"};
  for (const QString& name : QDir(HelpDir + "/BrixelHelp").entryList({"*.html"}, QDir::Files, QDir::Name))
    pages << HelpDir + "/BrixelHelp/" + name;
  return pages;
}

// Collects the values of <a name="..."> attributes; only double-quoted names directly after "a"
// and whitespace are matched.
QSet<QString> Anchors(const QString& text) {
  static const QRegularExpression name(R"re(<a\s+name="([^"]+)")re");
  QSet<QString> anchors;
  for (const auto& m : name.globalMatch(text)) anchors << m.captured(1);
  return anchors;
}

}  // namespace

TEST(HelpPages, EveryLinkReachesAPageAndAnAnchorAndEveryPageIsReachable) {
  const QStringList pages = Pages();
  ASSERT_GT(pages.size(), 5);
  static const QRegularExpression href(R"re(href="([^"]+)")re");
  std::map<QString, int> contexts;  // anchor -> pages holding it
  // The start page counts as reached without any link; every other page must be the target of some
  // href.
  QSet<QString> reached{QDir::cleanPath(pages.front())};
  for (const QString& page : pages) {
    SCOPED_TRACE(page.toStdString());
    const QString text = Read(page);
    EXPECT_TRUE(text.contains("<title>")) << "no title";
    for (const QString& a : Anchors(text))
      if (a.startsWith("context-")) ++contexts[a];
    for (const auto& m : href.globalMatch(text)) {
      // Hrefs resolve against the page's own file URL, so relative paths and fragment-only links
      // become real file paths; a fragment-only href resolves to the page itself.
      const QUrl link = QUrl::fromLocalFile(page).resolved(QUrl(m.captured(1)));
      ASSERT_TRUE(link.isLocalFile()) << m.captured(1).toStdString();
      const QString target = QDir::cleanPath(link.toLocalFile());
      ASSERT_TRUE(QFile::exists(target)) << m.captured(1).toStdString();
      EXPECT_TRUE(target.startsWith(HelpDir)) << m.captured(1).toStdString();
      reached << target;
      if (link.hasFragment()) {
        EXPECT_TRUE(Anchors(Read(target)).contains(link.fragment())) << m.captured(1).toStdString();
      }
    }
  }
  for (const QString& page : pages) EXPECT_TRUE(reached.contains(QDir::cleanPath(page))) << page.toStdString();
  for (const auto& [anchor, count] : contexts) EXPECT_EQ(count, 1) << anchor.toStdString();
  // context-3 is the anchor the Welcome command shows, in the menu test below.
  EXPECT_TRUE(contexts.count("context-3"));
}

TEST(HelpPages, IndexEntriesAreNamedByTheirKeyword) {
  const QString text = Read(HelpDir + "/BrixelHelp/keywords.html");
  // An index entry is an empty named anchor immediately followed by a link whose text is the
  // keyword. The anchor name must equal KeywordAnchor of that text: "Magic wand" gives
  // kw-magic-wand, as the last check shows.
  static const QRegularExpression entry(R"re(<a name="([^"]+)"></a><a href="[^"]+">([^<]+)</a>)re");
  int entries = 0;
  for (const auto& m : entry.globalMatch(text)) {
    ++entries;
    EXPECT_EQ(m.captured(1).toStdString(), plat::KeywordAnchor(m.captured(2).toStdString()));
  }
  // Equal counts mean every anchor on the keyword page belongs to such an entry.
  EXPECT_EQ(entries, Anchors(text).size());
  EXPECT_GT(entries, 50);
  EXPECT_EQ(plat::HelpTarget(HelpFile, "index:Magic wand").fragment(), "kw-magic-wand");
}

// The main window with the help pages beside the program, as the build puts them.
class MainHelpTest : public MainFixture {
protected:
  // Copies the help tree into the temporary program folder, so the window opens pages under Dir
  // and Shown can report them relative to it.
  void SetUp() override {
    MainFixture::SetUp();
    std::filesystem::copy(HelpDir.toStdString(), Dir, std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    plat::CloseHelpWindow();
    MainFixture::TearDown();
  }
  // The page and anchor the help window shows, relative to the program folder.
  std::string Shown() const {
    plat::THelpWindow* w = plat::HelpWindow();
    // Returns empty when no help window exists or it is hidden, as after CloseHelpWindow; a
    // command that opened nothing then compares against "".
    if (!w || !w->isVisible()) return "";
    const QUrl url = w->Source();
    std::string path = url.toLocalFile().toStdString();
    // rfind at position 0 is a prefix test, stripping Dir only when the path starts with it.
    if (path.rfind(Dir, 0) == 0) path = path.substr(Dir.size());
    return url.hasFragment() ? path + "#" + url.fragment().toStdString() : path;
  }
};

TEST_F(MainHelpTest, TheHelpMenuOpensContentsIndexAndWelcome) {
  TMainForm& f = MakeForm();
  const std::pair<const char*, const char*> commands[] = {{"Contents1", "BrixelHelp.html"},
                                                          {"Index1", "BrixelHelp/keywords.html"},
                                                          {"WelcometoBrixel1", "BrixelHelp/welcome.html#context-3"}};
  for (const auto& [name, shown] : commands) {
    // Closing first ensures each check sees the page this command opened, not the previous
    // iteration's.
    plat::CloseHelpWindow();
    Trigger(Child<plat::TAction>(f, name));
    EXPECT_EQ(Shown(), shown) << name;
  }
  EXPECT_TRUE(Messages.Calls.empty());
  EXPECT_NE(plat::HelpWindow()->Browser->toPlainText().indexOf("Welcome to Brixel"), -1);
}

TEST_F(MainHelpTest, F1OpensTheTopicOfTheRegionTheMenuCommandOrTheWindow) {
  TMainForm& f = MakeForm();
  f.show();
  Navigator(f)->NewImage("Noname1.bmp", 8, 8, 24, false, nullptr);
  ZoomBox(f)->setFocus();
  QTest::keyClick(ZoomBox(f), Qt::Key_F1);
  EXPECT_EQ(Shown(), "BrixelHelp/window.html#context-12");

  QMenu* tools = nullptr;
  for (QAction* a : f.menuBar()->actions())
    if (a->text() == "&Tools") tools = a->menu();
  ASSERT_NE(tools, nullptr);
  // Popping the menu and highlighting Magicwand1 makes F1 resolve to that command's topic rather
  // than the menu's.
  tools->popup(QPoint(0, 0));
  tools->setActiveAction(Child<plat::TAction>(f, "Magicwand1"));
  QTest::keyClick(tools, Qt::Key_F1);
  EXPECT_EQ(Shown(), "BrixelHelp/tools.html#context-82");

  // In the modal options window the help opens above it.
  TOptionsForm& options = MakeOptions();
  std::string inModal;
  // Runs inside the modal loop that Options1 starts. F1 on one of the options window's controls
  // must give that window's topic, and reject ends the loop so Trigger returns.
  QTimer::singleShot(0, [&] {
    QTest::keyClick(options.LayerCutCheck, Qt::Key_F1);
    inModal = Shown();
    options.reject();
  });
  Trigger(Child<plat::TAction>(f, "Options1"));
  EXPECT_EQ(inModal, "BrixelHelp/options.html#context-15");
  EXPECT_TRUE(Messages.Calls.empty());
}

// The platform's own dialogs: the file dialogs carry the topics of their
// commands, Qt's colour dialog that of the window it was opened from.
TEST_F(MainHelpTest, F1InTheFileAndColourDialogsOpensTheirTopics) {
  TMainForm& f = MakeForm();
  f.show();
  plat::InstallFileDialogService(nullptr);
  Navigator(f)->NewImage("Noname1.bmp", 8, 8, 24, false, nullptr);
  // Schedules one shot for the next modal dialog. It presses F1 there, records the page shown,
  // closes the help and rejects the dialog, so the blocking command returns.
  auto f1InModal = [this](std::string& seen) {
    QTimer::singleShot(0, [this, &seen] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      // Under a window manager the dialog takes the keys a moment after it shows.
      EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
      QWidget* focus = QApplication::focusWidget();
      // The key goes to the focus widget when it lies in the modal dialog, else to the dialog
      // itself.
      QTest::keyClick(focus && focus->window() == modal ? focus : modal, Qt::Key_F1);
      seen = Shown();
      plat::CloseHelpWindow();
      static_cast<QDialog*>(modal)->reject();
    });
  };
  std::string open, saveAs, color;
  f1InModal(open);
  Trigger(Child<plat::TAction>(f, "OpenAct"));
  EXPECT_EQ(open, "BrixelHelp/file.html#context-22");
  f1InModal(saveAs);
  Trigger(Child<plat::TAction>(f, "SaveAsAct"));
  EXPECT_EQ(saveAs, "BrixelHelp/file.html#context-25");

  TfrmColorChoice picker;
  picker.show();
  f1InModal(color);
  // The click blocks in Qt's colour dialog until the scheduled lambda rejects it.
  picker.btnMore->click();
  EXPECT_EQ(color, "BrixelHelp/colors.html#context-110");
  EXPECT_TRUE(Messages.Calls.empty());
}

TEST_F(MainHelpTest, EveryCommandMenuRegionAndWindowOpensATopic) {
  TMainForm& f = MakeForm();
  TOptionsForm& options = MakeOptions();
  TTextPadForm pad;
  TSmoothColorForm gradient;
  TfrmColorChoice picker;
  TfrmCommentEditor comments;
  TAboutBox about;
  TNewImageForm newImage;
  TfrmPaletteEditor paletteEditor;
  TfrmPixelFormat pixelFormat;
  TfrmPlayer player;
  TfrmOpenPaletteDlg paletteName;
  TfrmNewPalette newPalette;
  std::map<int, std::string> carried;  // context -> who carries it
  // Every command of the window (Qt's own actions, such as the tool bars' switches, are no commands).
  for (QAction* a : f.findChildren<QAction*>())
    if (dynamic_cast<plat::TAction*>(a)) carried[plat::HelpContextOf(a)] += " " + a->objectName().toStdString();
  for (QAction* m : f.menuBar()->actions()) carried[plat::HelpContextOf(m->menu())] += " menu " + m->text().toStdString();
  const std::initializer_list<QWidget*> windows{&f,     &options,  &pad,           &gradient,    &picker,
                                                &comments, &about, &newImage,  &paletteEditor, &pixelFormat,
                                                &player, &paletteName, &newPalette};
  // Windows carry their own context; several carriers of one number are joined in the trace text.
  for (QWidget* w : windows) carried[plat::HelpContextOf(w)] += " " + w->windowTitle().toStdString();
  for (const char* region : {"Navigator", "BackZoomPanel", "Panel4", "pnlGroup", "pnlProperties", "ViewBox", "StatBar"})
    carried[plat::HelpContextOf(Child<QWidget>(f, region))] += std::string(" ") + region;
  const std::string helpFile = Dir + "BrixelHelp.html";
  // Every context carried by anything must be nonzero and resolve to a target in the copied help;
  // the trace names all carriers of a failing number.
  for (const auto& [context, who] : carried) {
    SCOPED_TRACE("carried by" + who);
    EXPECT_NE(context, 0);
    EXPECT_FALSE(plat::HelpTarget(helpFile, "context-" + std::to_string(context)).isEmpty()) << context;
  }
  EXPECT_EQ(plat::HelpContextOf(&options), 15);
  EXPECT_EQ(plat::HelpContextOf(&pad), 60);

  // F1 in each window opens the topic of that window.
  const std::pair<QWidget*, const char*> topics[] = {
      {&newImage, "newimage.html#context-1"},     {&paletteEditor, "palette.html#context-51"},
      {&pixelFormat, "reduction.html#context-114"}, {&player, "frames.html#context-115"},
      {&paletteName, "palette.html#context-116"}, {&newPalette, "palette.html#context-117"}};
  for (const auto& [w, topic] : topics) {
    SCOPED_TRACE(w->windowTitle().toStdString());
    plat::CloseHelpWindow();
    w->show();
    // The window is made active explicitly so the simulated F1 goes to it, even with no window
    // manager raising it.
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_F1);
    EXPECT_EQ(Shown(), std::string("BrixelHelp/") + topic);
    w->hide();
  }
}

TEST_F(MainHelpTest, AboutShowsTheScrollingBoxUntilClosed) {
  TMainForm& f = MakeForm();
  bool scrolling = false;
  QString title;
  QTimer::singleShot(0, [&] {
    auto* box = dynamic_cast<TAboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Read while the box is still open inside its modal loop; the OK click then ends the loop so
    // Trigger returns.
    scrolling = box->SecretPanel2->Active();
    title = box->windowTitle();
    QTest::mouseClick(box->OKButton, Qt::LeftButton);
  });
  Trigger(Child<plat::TAction>(f, "About1"));
  EXPECT_TRUE(scrolling);
  EXPECT_EQ(title, "About");
}

// Esc closes the help window, and so does its Close button, which is there
// without a window manager too.
TEST_F(MainHelpTest, EscAndTheCloseButtonCloseTheHelp) {
  TMainForm& f = MakeForm();
  f.show();
  // Two passes, first closing by Esc and then by the button; each pass reopens Contents first.
  for (bool key : {true, false}) {
    SCOPED_TRACE(key ? "Esc" : "Close button");
    Trigger(Child<plat::TAction>(f, "Contents1"));
    plat::THelpWindow* w = plat::HelpWindow();
    ASSERT_TRUE(w && w->isVisible());
    // Waiting for activation ensures the Escape key reaches the browser.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    if (key) QTest::keyClick(w->Browser, Qt::Key_Escape);
    else static_cast<QToolButton*>(w->Bar->widgetForAction(w->CloseAct))->click();
    EXPECT_FALSE(w->isVisible());
    // Closing the help must leave the main window shown.
    EXPECT_TRUE(f.isVisible());
  }
}
