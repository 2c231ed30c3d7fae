/*
 * Start counts a worker in liveThreads and runs Run on a new std::thread. Run calls Execute, keeps
 * its exception, hands OnTerminate to the UI thread through Synchronize, then marks the thread
 * finished under FDoneMutex and either deletes it or leaves the join to WaitFor or the destructor.
 * Synchronize queues a pointer to a request on the caller's stack and blocks until ProcessPending,
 * on the thread SetUiThread named, runs it. WaitPumping lets the UI thread wait on a worker while
 * still serving that queue.
 */
#include "platform/system/Threading.h"

#include <chrono>
#include <deque>

#include "platform/system/Services.h"

namespace plat {

namespace {

using namespace std::chrono_literals;

// Threads started and not yet finished (abandoned ones are no longer counted).
std::mutex liveMutex;
std::condition_variable liveCond;
int liveThreads = 0;

void ThreadEnded() {
  std::lock_guard<std::mutex> lock(liveMutex);
  --liveThreads;
  liveCond.notify_all();
}

// Waits until done() holds; on the UI thread it keeps running handed-over
// steps, since the awaited thread may be blocked in Synchronize.
template <class Done>
void WaitPumping(std::mutex& m, std::condition_variable& cond, Done done) {
  std::unique_lock<std::mutex> lock(m);
  if (!TSyncQueue::IsUiThread()) {
    cond.wait(lock, done);
    return;
  }
  while (!done()) {
    lock.unlock();
    TSyncQueue::ProcessPending();
    lock.lock();
    // Synchronize wakes the UI through the dispatcher, not through cond, so this 2 ms bounded wait
    // is what brings the loop back to ProcessPending.
    cond.wait_for(lock, 2ms, done);
  }
}

// Lives on the Synchronize caller's stack; the pointer in queue stays valid because that caller
// blocks until Done is set under queueMutex.
struct TSyncRequest {
  std::function<void()> Step;
  std::exception_ptr Error;
  bool Done = false;
};

std::atomic<std::thread::id> uiThread{};
std::mutex queueMutex;
std::condition_variable queueDone;
std::deque<TSyncRequest*> queue;

}  // namespace

// ---- TThread ----

TThread::TThread() = default;

TThread::~TThread() {
  if (FAbandoned) return;
  // Taking FThread under FDoneMutex keeps Run's detach and this move from racing; a self-freeing
  // thread detached it first, so it is no longer joinable here.
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(FDoneMutex);
    worker = std::move(FThread);
  }
  if (!worker.joinable()) return;
  if (worker.get_id() == std::this_thread::get_id()) {  // freed from its own Execute
    worker.detach();
    return;
  }
  Terminate();
  WaitPumping(FDoneMutex, FDone, [this] { return FFinished.load(); });
  worker.join();
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(FDoneMutex);  // Run must not see FThread half assigned
  if (FAbandoned || FStarted.exchange(true)) return;
  {
    std::lock_guard<std::mutex> live(liveMutex);
    // Counted before the thread exists, so WaitForAllFinished cannot return before Run has even
    // begun.
    ++liveThreads;
  }
  FThread = std::thread(&TThread::Run, this);
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    FFatal = std::current_exception();
  }
  if (OnTerminate && !FAbandoned) {
    try {
      TSyncQueue::Synchronize([this] { OnTerminate(*this); });
    } catch (...) {  // a failing handler must not end the process
    }
  }
  bool freeSelf;
  {
    std::lock_guard<std::mutex> lock(FDoneMutex);
    if (FAbandoned) return;  // no longer counted, never freed
    freeSelf = FFreeOnTerminate;
    if (freeSelf) FThread.detach();
    // Abandon reads FFinished under this same lock, so exactly one of Abandon and the ThreadEnded
    // below uncounts the thread.
    FFinished = true;
    FDone.notify_all();
  }
  // ThreadEnded touches no member, so it may follow the delete.
  if (freeSelf) delete this;
  ThreadEnded();
}

void TThread::WaitFor() {
  if (!FStarted || FAbandoned) return;
  WaitPumping(FDoneMutex, FDone, [this] { return FFinished.load(); });
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(FDoneMutex);
    worker = std::move(FThread);
  }
  if (worker.joinable()) worker.join();
}

void TThread::Abandon() {
  std::lock_guard<std::mutex> lock(FDoneMutex);
  if (FAbandoned.exchange(true)) return;
  Terminate();
  if (FThread.joinable()) FThread.detach();
  if (FStarted && !FFinished) ThreadEnded();
}

void TThread::WaitForAllFinished() {
  WaitPumping(liveMutex, liveCond, [] { return liveThreads == 0; });
}

// ---- TSyncQueue ----

void TSyncQueue::SetUiThread() { uiThread = std::this_thread::get_id(); }

bool TSyncQueue::IsUiThread() { return uiThread.load() == std::this_thread::get_id(); }

bool TSyncQueue::ChannelExists() { return uiThread.load() != std::thread::id(); }

// Running in place on the UI thread avoids waiting on a queue that only that thread empties.
void TSyncQueue::Synchronize(const std::function<void()>& step) {
  if (IsUiThread() || !ChannelExists()) {
    step();
    return;
  }
  TSyncRequest request;
  request.Step = step;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.push_back(&request);
  }
  Services::Dispatcher().WakeUi();
  std::unique_lock<std::mutex> lock(queueMutex);
  queueDone.wait(lock, [&] { return request.Done; });
  if (request.Error) std::rethrow_exception(request.Error);
}

int TSyncQueue::ProcessPending() {
  if (!IsUiThread()) return 0;
  size_t waiting;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    waiting = queue.size();
  }
  int ran = 0;
  // Only the steps that were there on entry: a busy worker cannot keep us here.
  for (; size_t(ran) < waiting; ++ran) {
    TSyncRequest* request;
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      if (queue.empty()) break;
      request = queue.front();
      queue.pop_front();
    }
    try {
      request->Step();
    } catch (...) {
      request->Error = std::current_exception();
    }
    // notify_all because several workers may wait on queueDone at once, each for its own request's
    // Done.
    std::lock_guard<std::mutex> lock(queueMutex);
    request->Done = true;
    queueDone.notify_all();
  }
  return ran;
}

// ---- TAutoResetEvent ----

void TAutoResetEvent::Set() {
  std::lock_guard<std::mutex> lock(FMutex);
  FSignaled = true;
  FCond.notify_one();
}

TWaitResult TAutoResetEvent::WaitFor(int ms) {
  std::unique_lock<std::mutex> lock(FMutex);
  // The predicate catches a Set made before the wait; clearing FSignaled afterwards lets one Set
  // release one wait.
  auto signaled = [this] { return FSignaled; };
  if (ms < 0)
    FCond.wait(lock, signaled);
  else if (!FCond.wait_for(lock, std::chrono::milliseconds(ms), signaled))
    return wrTimeout;
  FSignaled = false;
  return wrSignaled;
}

// ---- sleeps and the clock ----

void Sleep(int ms) {
  if (ms <= 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void YieldSlice() { std::this_thread::yield(); }

namespace {
std::atomic<uint32_t (*)()> tickSource{nullptr};
}

uint32_t GetTickCount() {
  if (auto source = tickSource.load()) return source();
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Truncating to 32 bits wraps about every 49.7 days.
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetTickCountSource(uint32_t (*source)()) { tickSource = source; }

}  // namespace plat
