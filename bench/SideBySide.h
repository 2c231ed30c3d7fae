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
#include <sys/wait.h>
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

// Debian's Pillow in one Python process kept for the whole run (the
// interpreter earlier on PATH may lack it), fed over a pipe: the interpreter's
// start and the imports stay outside every timer, and each run finds the
// process warm, as ours is.
class TPillow {
 public:
  static TPillow& Get() {
    static TPillow pillow;
    return pillow;
  }
  // Runs setup, then timed; the milliseconds of timed, NaN when either fails.
  double Ms(const std::string& setup, const std::string& timed) {
    const std::string reply = Request(setup, timed);
    return reply.empty() ? NAN : std::atof(reply.c_str());
  }
  // The value of a Python expression after setup, as one printed line; empty
  // when it fails. frames(path) gives the CRC-32 of each frame of a picture
  // as shown (RGB rows top to bottom, composited), separated by spaces.
  std::string Eval(const std::string& setup, const std::string& expression) {
    return Request(setup + "\nresult = " + expression + "\n", "");
  }

 private:
  TPillow() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    Child = fork();
    if (Child == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl("/usr/bin/python3", "python3", "-u", "-c", kServer, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    To = fdopen(in[1], "w");
    From = fdopen(out[0], "r");
  }
  ~TPillow() {
    if (To) std::fclose(To);  // the server ends at the end of its input
    if (From) std::fclose(From);
    if (Child > 0) waitpid(Child, nullptr, 0);
  }
  // Sends the two parts with their lengths and reads the one-line reply.
  std::string Request(const std::string& setup, const std::string& timed) {
    if (!To || !From) return "";
    std::fprintf(To, "%zu %zu\n", setup.size(), timed.size());
    std::fwrite(setup.data(), 1, setup.size(), To);
    std::fwrite(timed.data(), 1, timed.size(), To);
    std::fflush(To);
    char line[8192];
    if (!std::fgets(line, sizeof line, From)) return "";
    std::string reply(line);
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    return reply == "error" ? "" : reply;
  }
  // Runs each setup and timed part in one namespace; prints result when a
  // part set it, else the milliseconds of the timed part.
  static constexpr const char* kServer = R"(import sys, os, io, time, zlib
from PIL import Image
def frames(path):
    im = Image.open(path)
    out = []
    for i in range(getattr(im, 'n_frames', 1)):
        im.seek(i)
        out.append(format(zlib.crc32(im.convert('RGB').tobytes()), '08x'))
    return ' '.join(out)
def saved(im, path, kind, **options):
    # As the editor saves: a temporary file flushed to disk, renamed over the old one.
    temporary = path + '.part'
    with open(temporary, 'wb') as f:
        im.save(f, kind, **options)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, path)
    d = os.open(os.path.dirname(path) or '.', os.O_RDONLY)
    os.fsync(d)
    os.close(d)
g = {'Image': Image, 'io': io, 'time': time, 'frames': frames, 'saved': saved}
while True:
    header = sys.stdin.buffer.readline()
    if not header:
        break
    n, m = map(int, header.split())
    setup = sys.stdin.buffer.read(n).decode()
    timed = sys.stdin.buffer.read(m).decode()
    try:
        exec(setup, g)
        s = time.perf_counter()
        exec(timed, g)
        ms = (time.perf_counter() - s) * 1000
        print(g.pop('result') if 'result' in g else ms)
    except Exception as e:
        sys.stderr.write(repr(e) + '\n')
        print('error')
)";
  pid_t Child = -1;
  FILE* To = nullptr;
  FILE* From = nullptr;
};

inline int64_t FileBytes(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? -1 : int64_t(n);
}

// The frames of a picture file as Pillow shows them (see TPillow::Eval).
inline std::string PillowFrames(const std::string& path) {
  return TPillow::Get().Eval("", "frames('" + path + "')");
}

// Fails the benchmark unless got holds the input's frames; true when it does.
inline bool SameFrames(benchmark::State& state, const std::string& want, const std::string& got, const char* who) {
  if (!want.empty() && got == want) return true;
  state.SkipWithError((std::string(who) + " did not keep the input's pixels").c_str());
  return false;
}

// Both files saved from in decode to its pixels; their sizes as counters.
inline void CheckSaves(benchmark::State& state, const std::string& in, const std::string& ours,
                       const std::string& peer) {
  const std::string want = PillowFrames(in);
  if (SameFrames(state, want, PillowFrames(ours), "ours")) SameFrames(state, want, PillowFrames(peer), "the peer");
  state.counters["ours_bytes"] = double(FileBytes(ours));
  state.counters["peer_bytes"] = double(FileBytes(peer));
}

// The wall time of a shell command (a peer tool run as a process); NaN when it fails.
inline double CommandMs(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(("{ " + command + "; } >/dev/null 2>&1").c_str());
  const double ms = Ms(start);
  return rc == 0 ? ms : NAN;
}

// Runs ours and the peer in turn `rounds` times and reports both. The peer
// returns its milliseconds (NaN for a failure, which fails the benchmark).
// Use with ->Iterations(1)->UseManualTime(): the time shown is our median.
// prepare runs, untimed, before each of ours (an edit to save).
inline void Compare(benchmark::State& state, int rounds, const std::function<void()>& ours,
                    const std::function<double()>& peer, const char* peerName,
                    const std::function<void()>& prepare = nullptr) {
  std::vector<double> mine, theirs;
  for (auto _ : state) {
    for (int i = 0; i < rounds; ++i) {
      if (prepare) prepare();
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
