#pragma once
// Timers on the user-interface thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace plat {

// A repeating timer. Enabling or disabling to the state it already has does
// nothing, so enabling a running timer never restarts it; a new interval
// restarts a running timer.
class TTimer {
public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  int Interval() const { return FInterval; }
  void SetInterval(int ms);
  bool Active() const;  // enabled with a non-zero interval

  std::function<void(TTimer& sender)> OnTimer;

private:
  void Update();
  bool FEnabled = true;
  int FInterval = 1000;
  std::unique_ptr<QTimer> FTimer;
};

// A list of timed events served by one timer. Each event has an interval, a
// tag and a handler; a cycled event fires every interval, the others fire once
// and leave the list. Nothing fires while the list is not active.
class TTimerList {
public:
  struct TEvent {
    int Handle;
    int Interval;
    bool Cycled;
    intptr_t Tag;
    std::function<void(const TEvent& event)> OnTimer;
    int64_t Due;  // clock time of the next firing
  };

  TTimerList();
  ~TTimerList();
  TTimerList(const TTimerList&) = delete;
  TTimerList& operator=(const TTimerList&) = delete;

  // Returns the event's handle.
  int Add(int interval, bool cycled, intptr_t tag, std::function<void(const TEvent&)> handler);
  void Delete(int handle);
  void DeleteByTag(intptr_t tag);
  int Count() const { return int(FEvents.size()); }
  bool Active() const { return FActive; }
  void SetActive(bool value);

  // Fires every event that is due by Clock() (also what the timer runs).
  void Tick();
  // Milliseconds of a steady clock; tests replace it.
  std::function<int64_t()> Clock;

private:
  void Schedule();
  std::map<int, TEvent> FEvents;
  int FNextHandle = 1;
  bool FActive = false;
  std::unique_ptr<QTimer> FTimer;
};

}  // namespace plat
