// Frame optimisation against gifsicle -O2 on the same files: the time of ours
// (OptimizeFrames on the loaded picture alone, the best of three runs as
// gifsicle's), and as counters the bytes of
// each (ours_bytes, gifsicle_bytes, ratio) and gifsicle's time less its
// process start (gifsicle_ms; it reads and writes the file too), after checking that both files
// decode to the input's frames (Pillow decodes them, or ImageMagick, as shown). The
// animations are made here, and by ImageMagick, GIMP, ffmpeg and
// GraphicsMagick (gif_optimize_files.py), when the benchmark starts.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "SideBySide.h"
#include "gif/GIFImage.h"
#include "platform/system/Stream.h"

namespace {

constexpr int kW = 320, kH = 240, kFrames = 48;
// As gifsicle -O2 does, the full set rewrites colour tables too.
constexpr uint8_t kOptions = opMaskUnchanged | opTrimBorders | opDropRedundant | opSortColorMaps;

using TBytes = std::vector<uint8_t>;

std::string TempDir() {
  static const std::string dir = [] {
    char name[] = "/tmp/brixel_optimize_XXXXXX";
    return std::string(mkdtemp(name) ? name : "/tmp");
  }();
  return dir;
}

TBytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const TBytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TBytes Save(TGIFImage& picture) {
  plat::TMemoryStream out;
  picture.SaveToStream(out);
  return out.Bytes();
}

// Full frames drawn by a function of (frame, x, y) -> index.
template <class Pixel>
TBytes Animation(Pixel pixel) {
  TGIFImage picture;
  bench::AddFrames(picture, kW, kH, kFrames, pixel);
  return Save(picture);
}

using bench::Grain;

struct TFile {
  std::string Name;
  TBytes Plain;
  // Where the first frame leaves part of the screen Pillow shows the table's
  // entry 0 there, which neither tool keeps: ImageMagick's coalesced frames,
  // uncovered screen see-through, are compared instead.
  bool Covered = true;
};

// ImageMagick's frames of a GIF, composed with what each leaves, as one checksum.
std::string MagickFrames(const std::string& path) {
  std::string sum;
  if (FILE* p = popen(("convert " + path + " -coalesce -depth 8 rgba:- 2>/dev/null | md5sum").c_str(), "r")) {
    char line[128];
    if (std::fgets(line, sizeof line, p)) sum = line;
    if (pclose(p) != 0) sum.clear();
  }
  return sum;
}

std::vector<TFile> MakeFiles() {
  std::vector<TFile> files;
  // A ball moving over a gradient.
  files.push_back({"ball", Animation([](int k, int x, int y) {
                     int dx = x - (20 + k * 6), dy = y - 120;
                     return dx * dx + dy * dy < 400 ? uint8_t(254) : uint8_t((x + y) * 253 / (kW + kH));
                   })});
  // A still photo-like picture with a sprite walking over it and a flickering corner.
  files.push_back({"sprite", Animation([](int k, int x, int y) {
                     int sx = 40 + k * 5, sy = 60 + int(20 * std::sin(k * 0.4));
                     if (x >= sx && x < sx + 24 && y >= sy && y < sy + 32) return uint8_t(250 - (x - sx + y - sy) % 5);
                     if (x < 48 && y < 32) return uint8_t(200 + Grain(k, x, y));
                     double v = 128 + 60 * std::sin(x * 0.013) * std::cos(y * 0.021) + 40 * std::sin((x + y) * 0.004);
                     return uint8_t(std::clamp(v + Grain(0, x, y) - 4, 0.0, 240.0));
                   })});
  // Every frame new: shading with fresh grain, as in a reduced video.
  files.push_back({"video", Animation([](int k, int x, int y) {
                     double v = 128 + 60 * std::sin(x * 0.013 + k + 1) * std::cos(y * 0.021) +
                                40 * std::sin((x + y) * 0.004);
                     return uint8_t(std::clamp(v + Grain(k, x, y) - 4, 0.0, 255.0));
                   })});
  // Animations as other programs write them, as this program saves them once read.
  auto made = [&](const std::string& name, const std::string& path) {
    TGIFImage picture;
    TBytes bytes = ReadFile(path);
    if (bytes.empty()) return;
    plat::TBufferStream in(bytes.data(), int64_t(bytes.size()));
    picture.LoadFromStream(in);
    const TGIFSubImage* first = picture.Frames.FrameAt(0);
    const bool covered = first->BoundValue(1) == 0 && first->BoundValue(2) == 0 &&
                         first->BoundValue(3) == picture.Width() && first->BoundValue(4) == picture.Height();
    files.push_back({name, Save(picture), covered});
  };
  // ImageMagick's own logo turning, reduced to 256 colours.
  const std::string logo = TempDir() + "/logo.gif";
  std::string cmd = "convert -size 320x240 logo: -resize 320x240! -duplicate 23 -distort SRT '%[fx:t*3]' "
                    "-set delay 5 -colors 256 " + logo + " 2>/dev/null";
  if (std::system(cmd.c_str()) == 0) made("imagemagick-logo", logo);
  // A GIMP animation of layers, an ffmpeg recording and a GraphicsMagick -dispose 2 animation.
  if (std::system(("python3 " BRIXEL_BENCH_DIR "/gif_optimize_files.py " + TempDir()).c_str()) == 0)
    for (const char* name : {"gimp", "ffmpeg", "gm_dispose2"}) made(name, TempDir() + "/" + name + ".gif");
  return files;
}

const std::vector<TFile>& Files() {
  static const std::vector<TFile> files = MakeFiles();
  return files;
}


void BM_OptimizeVsGifsicle(benchmark::State& state) {
  const TFile& f = Files()[size_t(state.range(0))];
  state.SetLabel(f.Name);
  TBytes ours;
  for (auto _ : state) {
    // The best of three runs, as gifsicle's below: one run alone on a loaded machine is mostly its load.
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
      TGIFImage picture;
      plat::TBufferStream in(f.Plain.data(), int64_t(f.Plain.size()));
      picture.LoadFromStream(in);
      best = std::min(best, bench::TimeMs([&] { picture.OptimizeFrames(uint8_t(state.range(1)), 0, 0, 8); }));
      ours = Save(picture);
    }
    state.SetIterationTime(best / 1000);
  }
  const std::string in = TempDir() + "/" + f.Name + ".gif", out = TempDir() + "/" + f.Name + ".ours.gif",
                    peerOut = TempDir() + "/" + f.Name + ".O2.gif";
  WriteFile(in, f.Plain);
  WriteFile(out, ours);
  // gifsicle's time: the best of three runs, less its process start.
  double peerMs = 1e300, startMs = 1e300;
  for (int i = 0; i < 3; ++i) {
    peerMs = std::min(peerMs, bench::CommandMs("gifsicle -O2 " + in + " -o " + peerOut));
    startMs = std::min(startMs, bench::CommandMs("gifsicle --version"));
  }
  if (!(peerMs < 1e300)) return state.SkipWithError("gifsicle is needed for this comparison");
  state.counters["gifsicle_ms"] = std::max(0.0, peerMs - startMs);
  const auto frames = f.Covered ? bench::PillowFrames : MagickFrames;
  const std::string want = frames(in);
  if (!bench::SameFrames(state, want, frames(out), "ours") || !bench::SameFrames(state, want, frames(peerOut), "gifsicle"))
    return;
  const double theirs = double(bench::FileBytes(peerOut));
  state.counters["plain_bytes"] = double(f.Plain.size());
  state.counters["ours_bytes"] = double(ours.size());
  state.counters["gifsicle_bytes"] = theirs;
  state.counters["ratio"] = double(ours.size()) / theirs;
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < int(Files().size()); ++i)
    for (int options : {int(opMaskUnchanged), int(opMaskUnchanged | opTrimBorders), int(kOptions)})
      b->Args({i, options});
}
BENCHMARK(BM_OptimizeVsGifsicle)->Apply(Cases)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
