// Peak memory of the steps a user waits for, each in a fresh process of its
// own (this executable run again, see RunStep), beside Pillow doing the same
// in a fresh interpreter and ImageMagick's convert: the counters give each
// side's peak resident set in MB and in bytes a pixel of the picture, and
// the time of the whole process (start and imports included). Steps:
//   gif8k   open an 8192 x 8192 one-picture GIF, edit a pixel (with the undo
//           step the editor takes first), save it
//   gif     the same for the 4000 x 3000 picture of BenchFiles.h
//   jpeg    open a 4096 x 4096 JPEG of quality 90 (4:2:0, 4:4:4), edit a
//           pixel, save it
// and opening alone (BM_PeakOpen): the 4000 x 3000 GIF, the 200-frame
// animation of BenchFiles.h (Pillow loads every frame) and the JPEG.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "SideBySide.h"
#include "documents/GifDocuments.h"
#include "documents/WorkBitmaps.h"

namespace {

// The step a child process runs: open in, edit a pixel as a command does
// (its undo step noting what changed), save to out.
template <class Document>
void OpenEditSave(const char* in, const char* out) {
  Document doc;
  doc.LoadFromFile(in);
  auto before = doc.UndoState();
  const plat::TColor a = doc.Image->PixelColor(0, 0), b = doc.Image->PixelColor(1, 0);
  doc.Image->SetPixelColor(0, 0, b);
  doc.Image->SetPixelColor(1, 0, a);
  doc.PushUndoState(std::move(before));
  doc.Modified = true;
  doc.SaveToFile(out);
}

// A child started by RunStep runs its step instead of the benchmarks (see main).
int ChildStep(const char* step) {
  const char* in = std::getenv("BRIXEL_PEAK_IN");
  const char* out = std::getenv("BRIXEL_PEAK_OUT");
  try {
    if (std::strcmp(step, "gif") == 0) OpenEditSave<TWorkGifImage>(in, out);
    else if (std::strcmp(step, "jpeg") == 0) OpenEditSave<TWorkJpeg>(in, out);
    else if (std::strcmp(step, "gifopen") == 0) TWorkGifImage().LoadFromFile(in);
    else if (std::strcmp(step, "animopen") == 0) TGifImageGroup().LoadFromFile(in);
    else if (std::strcmp(step, "jpegopen") == 0) TWorkJpeg().LoadFromFile(in);
    else return 2;
  } catch (...) {  // the parent reports the failure by the exit code
    return 1;
  }
  return 0;
}

struct TRun {
  double PeakMB = 0, Ms = 0;
  bool Ok = false;
};

// Runs argv with the extra environment; its peak resident set and time.
TRun Run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  TRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.Ms = bench::Ms(start);
  run.PeakMB = double(usage.ru_maxrss) / 1024;
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

TRun RunStep(const char* step, const std::string& in, const std::string& out) {
  return Run({"/proc/self/exe"}, {std::string("BRIXEL_PEAK_STEP=") + step, "BRIXEL_PEAK_IN=" + in,
                                  "BRIXEL_PEAK_OUT=" + out});
}

const std::string& Gif8k() {
  static const std::string path = [] {
    const std::string p = bench::TempDir() + "/big8k.gif";
    std::mt19937 rng(2);
    bench::WriteGif(p, 8192, 8192, 1, [&](int, int x, int y) {
      return uint8_t(std::clamp(bench::Shade(x, y, 1) + int(rng() % 9) - 4, 0, 255));
    });
    return p;
  }();
  return path;
}

// args: 0 gif8k, 1 gif, 2 jpeg, 3 the JPEG at 4:4:4
void BM_PeakOpenEditSave(benchmark::State& state) {
  const int kind = int(state.range(0));
  const bool jpeg = kind >= 2;
  const std::string& in = kind == 0 ? Gif8k() : kind == 1 ? bench::BigGif() : bench::JpegFile(4096, kind == 3);
  const char* step = jpeg ? "jpeg" : "gif";
  const std::string ext = jpeg ? ".jpg" : ".gif";
  const std::string out = bench::TempDir() + "/peak_out" + ext, peerOut = bench::TempDir() + "/peak_pil" + ext;
  const std::string magickOut = bench::TempDir() + "/peak_magick" + ext;
  const double pixels = kind == 0 ? 8192.0 * 8192 : kind == 1 ? 4000.0 * 3000 : 4096.0 * 4096;
  const std::string script = "from PIL import Image\nim = Image.open('" + in + "')\nim.load()\n"
                             "a, b = im.getpixel((0, 0)), im.getpixel((1, 0))\n"
                             "im.putpixel((0, 0), b)\nim.putpixel((1, 0), a)\n"
                             "im.save('" + peerOut + "'" +
                             (kind == 2 ? ", quality=90" : kind == 3 ? ", quality=90, subsampling=0" : "") + ")\n";
  TRun ours, pillow, magick;
  for (auto _ : state) {
    ours = RunStep(step, in, out);
    pillow = Run({"/usr/bin/python3", "-c", script}, {});
    magick = Run({"convert", in, "-fill", "red", "-draw", "point 0,0", magickOut}, {"MAGICK_THREAD_LIMIT=1"});
    state.SetIterationTime(ours.Ms / 1000);
  }
  if (!ours.Ok) return state.SkipWithError("our step failed");
  if (!pillow.Ok) return state.SkipWithError("Pillow is needed for this comparison");
  state.counters["ours_MB"] = ours.PeakMB;
  state.counters["ours_B_per_px"] = ours.PeakMB * 1024 * 1024 / pixels;
  state.counters["ours_ms"] = ours.Ms;
  state.counters["pillow_MB"] = pillow.PeakMB;
  state.counters["pillow_B_per_px"] = pillow.PeakMB * 1024 * 1024 / pixels;
  state.counters["pillow_ms"] = pillow.Ms;
  if (magick.Ok) {
    state.counters["magick_MB"] = magick.PeakMB;
    state.counters["magick_B_per_px"] = magick.PeakMB * 1024 * 1024 / pixels;
  }
  state.SetLabel(kind == 0 ? "8192x8192 GIF" : kind == 1 ? "4000x3000 GIF" : kind == 2 ? "4096x4096 JPEG q90"
                                                                                   : "4096x4096 JPEG q90 4:4:4");
}
BENCHMARK(BM_PeakOpenEditSave)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// args: 0 GIF, 1 animation, 2 JPEG; each side's median of five fresh processes.
void BM_PeakOpen(benchmark::State& state) {
  const int kind = int(state.range(0));
  const std::string& in = kind == 0 ? bench::BigGif() : kind == 1 ? bench::AnimGif() : bench::BigJpeg();
  const char* step = kind == 0 ? "gifopen" : kind == 1 ? "animopen" : "jpegopen";
  const double pixels = kind == 0 ? 4000.0 * 3000 : kind == 1 ? 320.0 * 240 * 200 : 4096.0 * 4096;
  const std::string script = "from PIL import Image\nim = Image.open('" + in + "')\n"
                             "for i in range(getattr(im, 'n_frames', 1)):\n im.seek(i)\n im.load()\n";
  std::vector<double> oursMs, peerMs;
  TRun ours, pillow;
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      ours = RunStep(step, in, "");
      pillow = Run({"/usr/bin/python3", "-c", script}, {});
      oursMs.push_back(ours.Ms), peerMs.push_back(pillow.Ms);
    }
    state.SetIterationTime(bench::Median(oursMs) / 1000);
  }
  if (!ours.Ok) return state.SkipWithError("our step failed");
  if (!pillow.Ok) return state.SkipWithError("Pillow is needed for this comparison");
  state.counters["ours_ms"] = bench::Median(oursMs);
  state.counters["pillow_ms"] = bench::Median(peerMs);
  state.counters["ratio"] = bench::Median(peerMs) / bench::Median(oursMs);
  state.counters["ours_B_per_px"] = ours.PeakMB * 1024 * 1024 / pixels;
  state.counters["pillow_B_per_px"] = pillow.PeakMB * 1024 * 1024 / pixels;
  state.SetLabel(kind == 0 ? "4000x3000 GIF" : kind == 1 ? "200 frames of 320x240" : "4096x4096 JPEG q90");
}
BENCHMARK(BM_PeakOpen)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// This main, not benchmark_main's: a child runs one step and nothing else,
// so its peak is the step's own.
int main(int argc, char** argv) {
  if (const char* step = std::getenv("BRIXEL_PEAK_STEP")) return ChildStep(step);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
