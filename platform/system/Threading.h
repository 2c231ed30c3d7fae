#pragma once
// Worker threads, the hand-over of steps to the UI thread, an auto-reset
// event, sleeps and a 32-bit millisecond clock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

// Runs Execute on its own thread once started. A thread that frees itself
// (FreeOnTerminate) is deleted on its own thread after OnTerminate ran; every
// other one is joined by its destructor, so a derived class whose Execute may
// still run must Terminate and WaitFor in its own destructor.
class TThread {
public:
  TThread();  // created without running
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();  // once; later calls do nothing
  bool Suspended() const { return !FStarted; }
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  bool Finished() const { return FFinished; }
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool v) { FFreeOnTerminate = v; }
  int Priority() const { return FPriority; }
  void SetPriority(int p) { FPriority = p; }  // kept, not applied
  // Waits until Execute and OnTerminate are done; on the UI thread it runs
  // handed-over steps meanwhile. Not for threads that free themselves.
  void WaitFor();
  // Gives the thread up: it is never joined, freed or waited for again.
  void Abandon();
  // The exception that ended Execute, if any.
  std::exception_ptr FatalException() const { return FFatal; }

  // Runs on the UI thread (through TSyncQueue) after Execute returned.
  std::function<void(TThread& sender)> OnTerminate;

  // Blocks until every started thread has finished; call at shutdown.
  static void WaitForAllFinished();

protected:
  virtual void Execute() = 0;

private:
  void Run();
  std::thread FThread;
  std::atomic<bool> FStarted{false}, FTerminated{false}, FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false}, FAbandoned{false};
  std::atomic<int> FPriority{0};
  std::exception_ptr FFatal;
  std::mutex FDoneMutex;
  std::condition_variable FDone;
};

// Steps handed from worker threads to the UI thread.
class TSyncQueue {
public:
  static void SetUiThread();  // the calling thread becomes the UI thread
  static bool IsUiThread();
  static bool ChannelExists();  // a UI thread was set
  // On the UI thread (or without one) the step runs at once. Elsewhere it is
  // queued, the dispatcher is woken, and the caller blocks until the UI thread
  // ran it; the step's exception is raised again in the caller.
  static void Synchronize(const std::function<void()>& step);
  // UI thread: runs the steps queued so far, one at a time and outside the
  // queue's lock, so a step may call it again. Returns how many ran.
  static int ProcessPending();
};

enum TWaitResult { wrSignaled, wrTimeout };

class TAutoResetEvent {
public:
  void Set();
  // ms < 0 waits forever; a successful wait resets the event.
  TWaitResult WaitFor(int ms);

private:
  std::mutex FMutex;
  std::condition_variable FCond;
  bool FSignaled = false;
};

void Sleep(int ms);  // 0 or less yields
void YieldSlice();
// Milliseconds of a steady clock; wraps at 2^32.
uint32_t GetTickCount();
// Tests: replaces the clock (nullptr restores it).
void SetTickCountSource(uint32_t (*source)());

}  // namespace plat
