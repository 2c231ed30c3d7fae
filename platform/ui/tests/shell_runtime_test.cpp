/*
 * Tests the runtime helpers behind the shell: the repeating timer and the timer list, the
 * lock-file mutex, the cursor resources and the cursor table, and actions with their update and
 * execute handlers and their idle updates.
 */
#include <gtest/gtest.h>

#include <QBitmap>
#include <QMainWindow>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/system/Exceptions.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Idle.h"
#include "platform/ui/NamedMutex.h"
#include "platform/ui/Timers.h"
#include "testsupport/QtTestApp.h"

using namespace plat;

TEST(ShellTimer, EnablingARunningTimerDoesNotRestartIt) {
  TestApp();
  TTimer t;
  // Disabled first, so setting the interval starts nothing.
  t.SetEnabled(false);
  t.SetInterval(100);
  EXPECT_FALSE(t.Active());
  int ticks = 0;
  t.OnTimer = [&](TTimer&) { ++ticks; };
  t.SetEnabled(true);
  EXPECT_TRUE(t.Active());
  // Enabling again and again (as every render does) must not postpone the tick.
  QElapsedTimer clock;
  clock.start();
  // Re-enabled every 5 ms against a 100 ms interval: if enabling restarted the timer, no tick
  // would come within the 5 s limit.
  while (ticks == 0 && clock.elapsed() < 5000) {
    t.SetEnabled(true);
    QTest::qWait(5);
  }
  EXPECT_GE(ticks, 1);
  // An interval of 0 makes the timer inactive even while it is enabled.
  t.SetInterval(0);
  EXPECT_FALSE(t.Active());
}

TEST(ShellTimerList, EventsFireByTagOnceOrCycledOnlyWhileActive) {
  TestApp();
  int64_t now = 1000;
  TTimerList list;
  list.Clock = [&] { return now; };
  std::vector<intptr_t> fired;
  auto record = [&](const TTimerList::TEvent& e) { fired.push_back(e.Tag); };
  list.Add(750, false, 11, record);
  // Tag 22 is added twice, so DeleteByTag must remove both events.
  list.Add(750, false, 22, record);
  list.Add(750, false, 22, record);
  list.Add(300, true, 33, record);
  now += 800;
  list.Tick();
  EXPECT_TRUE(fired.empty());  // not active yet

  // SetActive at 1800 makes each event due one interval later: 11 and 22 at 2550, and 33 at 2100.
  list.SetActive(true);  // intervals count from here
  now += 740;
  list.DeleteByTag(22);
  // At 2540 only the cycled event is due. Its next firing counts from this tick, at 2840; counted
  // from 2100 it would be due at 2400 and fire again at 2560.
  list.Tick();
  EXPECT_EQ(fired, (std::vector<intptr_t>{33}));
  now += 20;
  list.Tick();
  EXPECT_EQ(fired, (std::vector<intptr_t>{33, 11}));
  EXPECT_EQ(list.Count(), 1);  // the one-shot event left the list
  // 2860 passes 2840, so the cycled event fires again.
  now += 300;
  list.Tick();
  EXPECT_EQ(fired, (std::vector<intptr_t>{33, 11, 33}));
}

TEST(ShellTimerList, AHandlerMayDeleteAndAddEvents) {
  TestApp();
  int64_t now = 0;
  TTimerList list;
  list.Clock = [&] { return now; };
  list.SetActive(true);
  int second = 0, ran = 0;
  list.Add(10, false, 1, [&](const TTimerList::TEvent&) {
    ++ran;
    // Deleting the second event inside the first handler keeps it from firing in this same tick.
    list.Delete(second);
    list.Add(10, false, 3, [&](const TTimerList::TEvent&) { ++ran; });
  });
  second = list.Add(10, false, 2, [&](const TTimerList::TEvent&) { ran += 100; });
  now = 10;
  list.Tick();
  // The event added during the tick is due at 20 and does not fire in the tick that added it.
  EXPECT_EQ(ran, 1);
  now = 20;
  list.Tick();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ShellNamedMutex, HeldSharedWhileAlive) {
  TNamedMutex first("BrixelTestMutex"), second("BrixelTestMutex");
  ASSERT_TRUE(first.Held());
  // Both objects hold the same lock file, and an exclusive lock on it fails while they live.
  EXPECT_TRUE(second.Held());  // nobody owns it: a second instance runs too
  int fd = open(first.LockFile().c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  // The test deletes the lock file itself.
  unlink(first.LockFile().c_str());
}

TEST(ShellNamedMutex, ReleasedWithTheObject) {
  std::string path;
  {
    TNamedMutex m("BrixelTestMutex2");
    path = m.LockFile();
  }
  int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Destroying the mutex released its lock, so an exclusive lock now succeeds.
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  unlink(path.c_str());
}

TEST(ShellCursors, TheEightCursorsAreMonochrome32x32) {
  TestApp();
  const char* names[] = {"CR_SELECT", "CR_PEN",  "CR_CROSS",      "CR_PICK",
                         "CR_FILL",   "CR_ZOOM", "CR_PICKTRANSP", "CR_WAND"};
  for (const char* n : names) {
    QCursor c = LoadCursorResource(n);
    QBitmap bits = c.bitmap(), mask = c.mask();
    ASSERT_EQ(bits.size(), QSize(32, 32)) << n;
    QImage b = bits.toImage(), m = mask.toImage();
    int black = 0, white = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // A pixel counts as opaque where the mask is dark; the opaque pixels are split into black
        // and white by the bitmap's grey level.
        bool opaque = qGray(m.pixel(x, y)) < 128;
        bool dark = qGray(b.pixel(x, y)) < 128;
        if (opaque && dark) ++black;
        if (opaque && !dark) ++white;
      }
    EXPECT_GT(black, 10) << n;
    EXPECT_GT(white, black / 2) << n;  // the white rim around the black
    QPoint hot = c.hotSpot();
    EXPECT_TRUE(hot.x() >= 0 && hot.x() < 32 && hot.y() >= 0 && hot.y() < 32) << n;
  }
  // Unknown resource names throw.
  EXPECT_THROW(LoadCursorResource("CR_NONE"), plat::Exception);

  // The transparent-colour pipette is the pipette plus its mark.
  QImage pick = LoadCursorResource("CR_PICK").bitmap().toImage();
  QImage transp = LoadCursorResource("CR_PICKTRANSP").bitmap().toImage();
  int extra = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      bool p = qGray(pick.pixel(x, y)) < 128, t = qGray(transp.pixel(x, y)) < 128;
      // Every dark pixel of the pipette must also be dark in the transparent-colour pipette; extra
      // counts the added mark.
      EXPECT_TRUE(!p || t) << x << "," << y;
      extra += t && !p;
    }
  EXPECT_GT(extra, 10);
}

TEST(ShellCursors, TableHoldsOwnCursorsAndStockShapes) {
  TestApp();
  SetScreenCursor(4, LoadCursorResource("CR_PICK"));
  EXPECT_EQ(ScreenCursor(4).shape(), Qt::BitmapCursor);
  EXPECT_EQ(ScreenCursor(crSizeAll).shape(), Qt::SizeAllCursor);
  EXPECT_EQ(ScreenCursor(crDefault).shape(), Qt::ArrowCursor);
  // An index with no cursor set falls back to the arrow.
  EXPECT_EQ(ScreenCursor(99).shape(), Qt::ArrowCursor);
  {
    TBusyCursor busy;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  // Leaving the scope of TBusyCursor removes the wait cursor override.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ShellActions, ExecuteUpdatesFirstAndRunsOnlyWhenEnabled) {
  TestApp();
  QObject owner;
  TActionList list;
  TAction save(&owner, &list);
  bool canSave = false;
  std::vector<std::string> log;
  save.OnUpdate = [&](TAction& a) {
    log.push_back("update");
    a.setEnabled(canSave);
  };
  save.OnExecute = [&](TAction&) { log.push_back("execute"); };
  EXPECT_FALSE(save.Execute());
  canSave = true;
  EXPECT_TRUE(save.Execute());
  // Each Execute runs OnUpdate first; the first call, with saving disabled, returns false and
  // skips OnExecute.
  EXPECT_EQ(log, (std::vector<std::string>{"update", "update", "execute"}));
  EXPECT_EQ(save.ActionList(), &list);
  EXPECT_EQ(list.Count(), 1);
}

TEST(ShellActions, ATriggeredCheckableActionLeavesTheCheckToItsHandler) {
  TestApp();
  QObject owner;
  TAction grid(&owner);
  grid.setCheckable(true);
  grid.setChecked(true);
  int runs = 0;
  grid.OnExecute = [&](TAction& a) {
    ++runs;
    EXPECT_TRUE(a.isChecked());  // not yet toggled by Qt
    a.setChecked(!a.isChecked());
  };
  grid.trigger();
  EXPECT_EQ(runs, 1);
  // The handler's own toggle is the only change, so true becomes false.
  EXPECT_FALSE(grid.isChecked());
  // An exception in a handler does not escape into Qt.
  grid.OnExecute = [](TAction&) { throw plat::Exception("boom"); };
  EXPECT_NO_THROW(grid.trigger());
}

TEST(ShellActions, IdleUpdatesListsOfVisibleWindowsOnly) {
  TestApp();
  QMainWindow form;
  TActionList list(&form);
  TAction act(&form, &list);
  int updates = 0;
  act.OnUpdate = [&](TAction&) { ++updates; };
  // The form is hidden, so its list is not updated.
  TIdle::Run();
  EXPECT_EQ(updates, 0);
  form.show();
  TIdle::Run();
  EXPECT_EQ(updates, 1);
  QEventLoop loop;  // the event loop runs it when it goes idle
  QTimer::singleShot(20, &loop, &QEventLoop::quit);
  loop.exec();
  // Idle processing in the event loop updated it at least once more.
  EXPECT_GE(updates, 2);
}
