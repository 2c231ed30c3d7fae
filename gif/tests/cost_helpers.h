#pragma once
// What reading a bad file costs: processor time of this thread (a loaded
// machine does not make it longer) and the memory the process grew by at its
// peak while the case ran.
#include <ctime>
#include <fstream>
#include <string>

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

// A field of /proc/self/status, in kilobytes.
inline long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long kb = 0;
  while (status >> name) {
    if (name == field) {
      status >> kb;
      return kb;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// The peak starts again at what the process holds now, so a case is measured
// by its own growth, whatever earlier ones took.
inline long RestartPeakKilobytes() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKilobytes("VmRSS:");
}

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct TCost {
  double Seconds() const { return ThreadSeconds() - StartSeconds; }
  long Kilobytes() const { return StatusKilobytes("VmHWM:") - StartKilobytes; }
  double StartSeconds = ThreadSeconds();
  long StartKilobytes = RestartPeakKilobytes();
};
