#pragma once
// The bad-input bound and the measure of a process's memory it is checked
// with: the kernel's high-water mark, reset where a case begins. Without
// GoogleTest, so that the fuzz targets hold their runs to it too.
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

// The bad-input bound: a second and a half for the user; sanitizer builds run
// about three times slower.
// Their quarantine of freed blocks and red zones hold memory too.
#if defined(__has_feature)  // clang says it so
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRIXEL_SANITIZED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(BRIXEL_SANITIZED)
constexpr double kBadInputSeconds = 4.5;
constexpr long kBadInputKilobytes = 3 * 256 * 1024;
#else
constexpr double kBadInputSeconds = 1.5;
constexpr long kBadInputKilobytes = 256 * 1024;
#endif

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
