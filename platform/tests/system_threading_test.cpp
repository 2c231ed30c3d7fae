#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"
#include "platform/system/Threading.h"

using namespace plat;
using namespace std::chrono_literals;

namespace {

// Installs a counting dispatcher and makes the test's thread the UI thread.
class UiThread : public ::testing::Test {
protected:
  void SetUp() override {
    TSyncQueue::SetUiThread();
    Services::Install(&Dispatcher);
  }
  void TearDown() override {
    TThread::WaitForAllFinished();
    Services::Install(static_cast<TUiDispatcher*>(nullptr));
  }
  // Pumps until done() or about five seconds passed.
  template <class F>
  bool PumpUntil(F done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      TSyncQueue::ProcessPending();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  TPumpingDispatcher Dispatcher;
};

class LambdaThread : public TThread {
public:
  explicit LambdaThread(std::function<void(TThread&)> body) : Body(std::move(body)) {}
  ~LambdaThread() override {
    Terminate();
    if (!FreeOnTerminate()) WaitFor();
  }
  std::function<void(TThread&)> Body;

protected:
  void Execute() override { Body(*this); }
};

}  // namespace

TEST_F(UiThread, SynchronizeRunsOnTheUiThreadAndHandsBackExceptions) {
  std::thread::id ranOn;
  std::atomic<bool> done{false};
  std::string error;
  std::thread worker([&] {
    EXPECT_FALSE(TSyncQueue::IsUiThread());
    TSyncQueue::Synchronize([&] { ranOn = std::this_thread::get_id(); });
    try {
      TSyncQueue::Synchronize([] { throw EInvalidGraphic("bad frame"); });
    } catch (const EInvalidGraphic& e) {
      error = e.Message;
    }
    done = true;
  });
  // Wait for the first hand-over instead of a fixed sleep: a loaded machine may start the worker late.
  for (int i = 0; i < 10000 && Dispatcher.Wakes.load() < 1; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_GE(Dispatcher.Wakes.load(), 1);
  EXPECT_FALSE(done);  // blocked until the UI thread pumps
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(error, "bad frame");
  EXPECT_EQ(Dispatcher.Wakes.load(), 2);

  int direct = 0;
  TSyncQueue::Synchronize([&] { ++direct; });  // on the UI thread: at once
  EXPECT_EQ(direct, 1);
  EXPECT_TRUE(TSyncQueue::ChannelExists());
}

TEST_F(UiThread, ProcessPendingIsReentrantAndCounts) {
  std::atomic<int> queued{0};
  int inner = -1;
  std::thread a([&] {
    TSyncQueue::Synchronize([&] { inner = TSyncQueue::ProcessPending(); });  // runs b's step inside
  });
  // A missing wake fails here; the waiting threads then end the process.
  for (int i = 0; i < 10000 && Dispatcher.Wakes < 1; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(Dispatcher.Wakes.load(), 1);
  std::thread b([&] { TSyncQueue::Synchronize([&] { ++queued; }); });
  for (int i = 0; i < 10000 && Dispatcher.Wakes < 2; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(Dispatcher.Wakes.load(), 2);
  EXPECT_EQ(TSyncQueue::ProcessPending(), 1);  // a's step ran, b's ran inside it
  a.join();
  b.join();
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(TSyncQueue::ProcessPending(), 0);

  int fromWorker = -1;
  std::thread([&] { fromWorker = TSyncQueue::ProcessPending(); }).join();
  EXPECT_EQ(fromWorker, 0);  // only the UI thread runs steps
}

TEST_F(UiThread, ThreadLifecycle) {
  std::atomic<bool> go{false};
  auto* t = new LambdaThread([&](TThread& self) {
    while (!self.Terminated()) std::this_thread::sleep_for(1ms);
    throw EAbort("Operation aborted");
  });
  std::thread::id terminatedOn;
  t->OnTerminate = [&](TThread&) { terminatedOn = std::this_thread::get_id(); };
  EXPECT_TRUE(t->Suspended());
  t->SetPriority(3);
  EXPECT_EQ(t->Priority(), 3);
  t->Start();
  EXPECT_FALSE(t->Suspended());
  EXPECT_FALSE(t->Finished());
  t->Terminate();
  t->WaitFor();  // pumps, so OnTerminate can run here
  EXPECT_TRUE(t->Finished());
  EXPECT_EQ(terminatedOn, std::this_thread::get_id());
  EXPECT_THROW(std::rethrow_exception(t->FatalException()), EAbort);
  delete t;

  // A thread that frees itself; WaitForAllFinished pumps its OnTerminate.
  std::atomic<bool> freed{false};
  struct Flagged : LambdaThread {
    Flagged(std::atomic<bool>& f) : LambdaThread([](TThread&) {}), Freed(f) {}
    ~Flagged() override { Freed = true; }
    std::atomic<bool>& Freed;
  };
  auto* f = new Flagged(freed);
  bool notified = false;
  f->OnTerminate = [&](TThread&) { notified = true; };
  f->SetFreeOnTerminate(true);
  f->Start();
  TThread::WaitForAllFinished();
  EXPECT_TRUE(notified);
  EXPECT_TRUE(freed);

  LambdaThread never([](TThread&) {});  // never started: destroyed without waiting
}

TEST(AutoResetEvent, SignalsOnceAndTimesOut) {
  TAutoResetEvent e;
  EXPECT_EQ(e.WaitFor(0), wrTimeout);
  e.Set();
  e.Set();
  EXPECT_EQ(e.WaitFor(0), wrSignaled);
  EXPECT_EQ(e.WaitFor(10), wrTimeout);  // reset by the successful wait
  std::thread setter([&] {
    std::this_thread::sleep_for(10ms);
    e.Set();
  });
  EXPECT_EQ(e.WaitFor(-1), wrSignaled);
  setter.join();
}

namespace {
uint32_t fakeNow = 0;
uint32_t FakeClock() { return fakeNow; }
}  // namespace

TEST(TickCount, InjectedClockWraps) {
  uint32_t real = GetTickCount();
  Sleep(5);
  EXPECT_GE(uint32_t(GetTickCount() - real), 4u);

  SetTickCountSource(&FakeClock);
  fakeNow = 0xFFFFFFF0u;
  uint32_t before = GetTickCount();
  fakeNow += 0x20;  // past the wrap
  EXPECT_EQ(uint32_t(GetTickCount() - before), 0x20u);
  SetTickCountSource(nullptr);
  EXPECT_NE(GetTickCount(), fakeNow);
}
