// Windows on a real X display, with a window manager and without: a window
// stored and opened again comes back where and as large as it was, the main
// window takes the keys from the start and gets them back from the help. Run by xvfb_gtest.sh; skipped on
// other platforms.
#include <QApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "Animations.h"
#include "MainFixture.h"
#include "dialogs/MoviePlayer.h"
#include "dialogs/NewImageDialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/HelpWindow.h"
#include "testsupport/WhenModal.h"

namespace {

struct TPlaced {
  QRect Client, Frame;
};

// A window manager manages the display (the script that runs these tests
// names it).
bool Managed() {
  const char* wm = std::getenv("BRIXEL_TEST_WM");
  return wm && *wm;
}

// The frame as the window manager drew it, from the extents it gives the
// window (left, right, top, bottom); none while it gives none. Qt's own
// frame geometry can miss the extents of a window shown the first time.
std::optional<QMargins> FrameExtents(const QWidget& w) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(w.winId()), "-notype", "_NET_FRAME_EXTENTS"});
  if (!xprop.waitForFinished(5000)) return std::nullopt;
  const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
  const int at = out.indexOf('=');
  if (at < 0) return std::nullopt;
  const QStringList parts = out.mid(at + 1).split(',');
  if (parts.size() != 4) return std::nullopt;
  return QMargins(parts[0].trimmed().toInt(), parts[2].trimmed().toInt(), parts[1].trimmed().toInt(),
                  parts[3].trimmed().toInt());
}

// Once the window shows, a window manager, if any, has framed it, title bar
// included, and it has the keys: each comes from the X server, waited for
// within a bound.
TPlaced Settled(QWidget& w) {
  std::optional<QMargins> frame;
  auto settled = [&] {
    const QWindow* h = w.windowHandle();
    if (!h || !h->isExposed() || !w.isActiveWindow()) return false;
    if (!Managed()) return true;
    frame = FrameExtents(w);
    return frame && frame->top() > frame->left();
  };
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 5000 && !settled()) QApplication::processEvents(QEventLoop::AllEvents, 10);
  const QRect client = w.geometry();
  return {client, frame ? client.marginsAdded(*frame) : client};
}

bool WithinAPixel(const QRect& a, const QRect& b) {
  return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
         std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

void ExpectAllAsTheFirst(const std::vector<TPlaced>& seen) {
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE("opening " + std::to_string(i + 1));
    EXPECT_TRUE(WithinAPixel(seen[i].Client, seen[0].Client))
        << Text(seen[i].Client) << " first " << Text(seen[0].Client);
    EXPECT_TRUE(WithinAPixel(seen[i].Frame, seen[0].Frame)) << Text(seen[i].Frame) << " first " << Text(seen[0].Frame);
  }
}

constexpr int kOpenings = 10;

// The windows are the application's, as the program makes them: the first is
// the main window that dialogs centre on.
class XPlacement : public MainFixture {
protected:
  void SetUp() override {
    MainFixture::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  }
  void TearDown() override {
    plat::TApplication::Instance()->DestroyForms();
    NewImageForm = nullptr;
    OptionsForm = nullptr;
    MainFixture::TearDown();
  }
  TMainForm& StartMain() {
    auto* f = plat::TApplication::Instance()->CreateForm<TMainForm>();
    f->show();
    return *f;
  }
  // Closes the main window, which stores its placement, and frees the windows.
  void StopMain(TMainForm& f) {
    f.close();
    plat::TApplication::Instance()->DestroyForms();
    NewImageForm = nullptr;
    OptionsForm = nullptr;
  }
  // Opens the modal window the command shows kOpenings times, and answers
  // where it was each time.
  template <class TWindow>
  std::vector<TPlaced> Openings(TMainForm& f, const char* command) {
    std::vector<TPlaced> seen;
    for (int i = 0; i < kOpenings; ++i) {
      bool shown = false;
      WhenModal<TWindow>([&](TWindow& w) {
        seen.push_back(Settled(w));
        shown = true;
        w.done(QDialog::Rejected);
      });
      Trigger(Act(f, command));
      if (!shown) break;
    }
    EXPECT_EQ(seen.size(), size_t(kOpenings)) << command;
    return seen;
  }
};

TEST_F(XPlacement, TheMainWindowComesBackWhereAndAsLargeAsItWasAndTakesTheKeys) {
  const QRect put(140, 90, 700, 480);
  std::vector<TPlaced> seen;
  for (int i = 0; i < kOpenings; ++i) {
    auto* f = plat::TApplication::Instance()->CreateForm<TMainForm>();
    if (i == 0) f->setGeometry(put);
    f->show();
    seen.push_back(Settled(*f));
    // Keys reach it at once, without a click, with or without a window manager.
    EXPECT_TRUE(f->isActiveWindow()) << "opening " << i + 1;
    StopMain(*f);
  }
  EXPECT_TRUE(WithinAPixel(seen[0].Client, put));
  ExpectAllAsTheFirst(seen);
}

TEST_F(XPlacement, DialogsAndThePlayerComeBackWhereAndAsLargeAsTheyWere) {
  WriteAnimation(Dir + "anim.gif", 3);
  TMainForm& f = StartMain();
  NewImageForm = plat::TApplication::Instance()->CreateForm<TNewImageForm>();
  OptionsForm = plat::TApplication::Instance()->CreateForm<TOptionsForm>();
  Settled(f);
  Dialogs.Answers.push_back({Dir + "anim.gif"});
  Trigger(OpenAct(f));
  ASSERT_NE(f.CurrentGroup, nullptr);
  {
    SCOPED_TRACE("player");
    ExpectAllAsTheFirst(Openings<TfrmPlayer>(f, "MovieAct"));
  }
  {
    SCOPED_TRACE("new image");
    ExpectAllAsTheFirst(Openings<TNewImageForm>(f, "NewImageAct"));
  }
  {
    SCOPED_TRACE("options");
    ExpectAllAsTheFirst(Openings<TOptionsForm>(f, "Options1"));
  }
  // The player keeps its place from one run of the program to the next too.
  const std::vector<TPlaced> before = Openings<TfrmPlayer>(f, "MovieAct");
  StopMain(f);
  TMainForm& again = StartMain();
  Settled(again);
  Dialogs.Answers.push_back({Dir + "anim.gif"});
  Trigger(OpenAct(again));
  std::vector<TPlaced> after = Openings<TfrmPlayer>(again, "MovieAct");
  ASSERT_FALSE(before.empty());
  after.insert(after.begin(), before.front());
  ExpectAllAsTheFirst(after);
}

// Esc closes the help, and the keys go back to the window it was opened
// from: without a window manager nobody else gives them.
TEST_F(XPlacement, TheWindowTheHelpWasOpenedFromTakesTheKeysBack) {
  std::filesystem::copy(BRIXEL_SOURCE_DIR "/help", Dir, std::filesystem::copy_options::recursive);
  TMainForm& f = StartMain();
  Settled(f);
  ASSERT_TRUE(f.isActiveWindow());
  Trigger(Act(f, "Contents1"));
  plat::THelpWindow* help = plat::HelpWindow();
  ASSERT_TRUE(help && help->isVisible());
  Settled(*help);
  EXPECT_TRUE(help->isActiveWindow());
  QTest::keyClick(help->Browser, Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
  Settled(f);
  EXPECT_TRUE(f.isActiveWindow());
  plat::CloseHelpWindow();
}

}  // namespace
