/*
 * TTimer wraps a repeating QTimer that runs only while it is enabled and has a positive interval,
 * and calls OnTimer guarded. TTimerList keeps events keyed by handle, with due times taken from a
 * millisecond Clock, and drives them with one single-shot QTimer. Every change and every tick ends
 * in Schedule, which arms the timer for the earliest due event or stops it.
 */
#include "platform/ui/Timers.h"

#include <QTimer>

#include <chrono>
#include <vector>

#include "platform/ui/Guarded.h"

namespace plat {

TTimer::TTimer() : FTimer(std::make_unique<QTimer>()) {
  // There is no context object; the connection lasts as long as FTimer, which this object owns and
  // destroys with itself.
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
    if (OnTimer) RunGuarded([this] { OnTimer(*this); });
  });
  Update();
}

TTimer::~TTimer() = default;

bool TTimer::Active() const { return FTimer->isActive(); }

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Update();
}

void TTimer::SetInterval(int ms) {
  if (ms == FInterval) return;
  FInterval = ms;
  // Update starts only a stopped timer, so stopping here makes it restart with the new interval.
  FTimer->stop();
  Update();
}

void TTimer::Update() {
  // An interval of 0 or less stops the timer instead of firing on every pass of the event loop.
  if (FEnabled && FInterval > 0) {
    if (!FTimer->isActive()) FTimer->start(FInterval);
  } else {
    FTimer->stop();
  }
}

TTimerList::TTimerList() : FTimer(std::make_unique<QTimer>()) {
  Clock = [] {
    using namespace std::chrono;
    // A monotonic clock keeps due times from jumping when the wall clock is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  };
  FTimer->setSingleShot(true);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Tick(); });
}

TTimerList::~TTimerList() = default;

int TTimerList::Add(int interval, bool cycled, intptr_t tag,
                    std::function<void(const TEvent&)> handler) {
  int h = FNextHandle++;
  // A negative interval counts as 0, which makes the event due on the next tick. Handles only
  // grow, so none is reused.
  FEvents[h] = TEvent{h, std::max(interval, 0), cycled, tag, std::move(handler),
                      Clock() + std::max(interval, 0)};
  Schedule();
  return h;
}

void TTimerList::Delete(int handle) {
  FEvents.erase(handle);
  Schedule();
}

void TTimerList::DeleteByTag(intptr_t tag) {
  std::erase_if(FEvents, [tag](const auto& e) { return e.second.Tag == tag; });
  Schedule();
}

void TTimerList::SetActive(bool value) {
  if (value == FActive) return;
  FActive = value;
  if (FActive) {  // the intervals count from now
    int64_t now = Clock();
    for (auto& [h, e] : FEvents) e.Due = now + e.Interval;
  }
  Schedule();
}

void TTimerList::Tick() {
  if (FActive) {
    int64_t now = Clock();
    std::vector<int> due;
    // Due handles are collected first because the handlers run later may change the map.
    for (const auto& [h, e] : FEvents)
      if (e.Due <= now) due.push_back(h);
    // A handler may add or delete events, this one included.
    for (int h : due) {
      auto it = FEvents.find(h);
      if (it == FEvents.end()) continue;
      // The copy keeps the handler alive after the erase below, or after a handler deletes its own
      // entry.
      TEvent fired = it->second;
      // The 1 ms minimum makes an interval of 0 wait a millisecond between firings instead of
      // rearming at 0.
      if (fired.Cycled) it->second.Due = now + std::max(fired.Interval, 1);
      else FEvents.erase(it);
      if (fired.OnTimer) RunGuarded([&] { fired.OnTimer(fired); });
    }
  }
  Schedule();
}

void TTimerList::Schedule() {
  if (!FActive || FEvents.empty()) {
    FTimer->stop();
    return;
  }
  int64_t next = FEvents.begin()->second.Due;
  for (const auto& [h, e] : FEvents) next = std::min(next, e.Due);
  // Overdue events fire at once with 0, and the delay is capped at 2^30 ms so it fits an int; a
  // capped wait simply reschedules when it ends.
  FTimer->start(int(std::clamp<int64_t>(next - Clock(), 0, 1 << 30)));
}

}  // namespace plat
