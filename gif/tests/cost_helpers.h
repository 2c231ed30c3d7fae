#pragma once
// What reading a bad file costs: processor time of this thread (a loaded
// machine does not make it longer) and the growth of the process's peak
// memory.
#include <sys/resource.h>

#include <ctime>

// The bad-input bound: a second and a half for the user; sanitizer builds run
// about three times slower.
// Their quarantine of freed blocks and red zones hold memory too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kBadInputSeconds = 4.5;
constexpr long kBadInputKilobytes = 3 * 256 * 1024;
#else
constexpr double kBadInputSeconds = 1.5;
constexpr long kBadInputKilobytes = 256 * 1024;
#endif

inline long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct TCost {
  double Seconds() const { return ThreadSeconds() - StartSeconds; }
  long Kilobytes() const { return PeakKilobytes() - StartKilobytes; }
  double StartSeconds = ThreadSeconds();
  long StartKilobytes = PeakKilobytes();
};
