#pragma once
// What one case costs: the processor time of this thread (a loaded machine
// does not make it longer) and how far the resident memory rose above where
// it stood when the case began. The kernel's high-water mark is reset for the
// case, so a peak an earlier case reached does not hide this one's; free
// memory is handed back to the system first, so that the case cannot reuse
// pages that are already resident without their being counted.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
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

// AddressSanitizer's: empties its quarantine and returns free memory.
extern "C" __attribute__((weak)) void __sanitizer_purge_allocator();

struct TCaseCost {
  double Seconds = 0;
  long Kilobytes = 0;
};

namespace casecost {

// A "Key: value kB" line of /proc/self/status; -1 when it is missing.
inline long StatusKilobytes(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, std::strlen(key), key) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Sets the high-water mark to the present resident size (Linux 4.0 on).
inline bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.close();
  return bool(out);
}

}  // namespace casecost

// Runs the case and measures it alone. Cases that run at the same time in
// one process would be counted together; tests run one case at a time.
template <class Case>
TCaseCost CostOf(Case&& run) {
  if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
  malloc_trim(0);
  if (!casecost::ResetPeak()) ADD_FAILURE() << "the peak memory cannot be reset here";
  const long startKilobytes = casecost::StatusKilobytes("VmRSS:");
  const double startSeconds = casecost::ThreadSeconds();
  run();
  TCaseCost cost;
  cost.Seconds = casecost::ThreadSeconds() - startSeconds;
  cost.Kilobytes = casecost::StatusKilobytes("VmHWM:") - startKilobytes;
  return cost;
}
