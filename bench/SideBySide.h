#pragma once
// Ours against a peer in one benchmark: the two run in turn, one repetition
// each, so a busy machine slows both alike. The counters give each side's
// min and median in ms and the ratios peer / ours (above 1: ours faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

inline double Ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double TimeMs(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return Ms(start);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

inline double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// A folder of this process's files, removed at exit.
inline const std::string& TempDir() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "brixel_side_XXXXXX").string();
    return std::string(mkdtemp(t.data()) ? t : "/tmp");
  }();
  static struct TCleanup {
    ~TCleanup() {
      std::error_code ec;
      if (dir != "/tmp") std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  return dir;
}

// Runs a Python program with Debian's Pillow (the interpreter earlier on PATH
// may lack it). The program prints one number: the milliseconds of its timed
// part, measured by itself, so the interpreter's start is not counted.
// NaN when it fails.
inline double PillowMs(const std::string& program) {
  const std::string file = TempDir() + "/pillow.py";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fputs("import io, time\nfrom PIL import Image\n", f);
    std::fputs(program.c_str(), f);
    std::fclose(f);
  }
  double ms = NAN;
  if (FILE* p = popen(("/usr/bin/python3 " + file + " 2>/dev/null").c_str(), "r")) {
    if (std::fscanf(p, "%lf", &ms) != 1) ms = NAN;
    if (pclose(p) != 0) ms = NAN;
  }
  return ms;
}

// The wall time of a shell command (a peer tool run as a process); NaN when it fails.
inline double CommandMs(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  const double ms = Ms(start);
  return rc == 0 ? ms : NAN;
}

// Runs ours and the peer in turn `rounds` times and reports both. The peer
// returns its milliseconds (NaN for a failure, which fails the benchmark).
// Use with ->Iterations(1)->UseManualTime(): the time shown is our median.
inline void Compare(benchmark::State& state, int rounds, const std::function<void()>& ours,
                    const std::function<double()>& peer, const char* peerName) {
  std::vector<double> mine, theirs;
  for (auto _ : state) {
    for (int i = 0; i < rounds; ++i) {
      mine.push_back(TimeMs(ours));
      const double t = peer();
      if (std::isnan(t)) {
        state.SkipWithError((std::string(peerName) + " is needed for this comparison").c_str());
        return;
      }
      theirs.push_back(t);
    }
    state.SetIterationTime(Median(mine) / 1000);
  }
  state.counters["ours_min_ms"] = Min(mine);
  state.counters["ours_median_ms"] = Median(mine);
  state.counters["peer_min_ms"] = Min(theirs);
  state.counters["peer_median_ms"] = Median(theirs);
  state.counters["ratio_min"] = Min(theirs) / Min(mine);
  state.counters["ratio_median"] = Median(theirs) / Median(mine);
  state.SetLabel(std::string("peer: ") + peerName);
}

}  // namespace bench
