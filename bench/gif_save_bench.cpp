// Saving animations as a document saves them (every frame written as what it
// changes), against gifsicle -O2 on the same files: the time of each, and the
// bytes of each per file, after checking that both files decode to the
// input's frames (Pillow decodes them, as shown). gifsicle is a process that
// reads its input, so ours is timed from the file as well:
//   ours  the document's load from the file, then its save (a temporary
//         file, fsync, rename)
//   peer  sh running gifsicle -O2 from the file into a temporary file, sync
//         of it, mv over the old one, sync of the folder: the same work and
//         the same flushes, plus five process starts (peer_start_ms: sh and
//         the same four programs doing nothing)
// The files are made here when the benchmark starts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "SideBySide.h"
#include "documents/GifDocuments.h"

namespace {

// The animations: the 200-frame one of the document benchmarks, and files
// ImageMagick writes (a turning logo, a sprite over a photo-like still).
const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f = {bench::AnimGif()};
    const std::string dir = bench::TempDir();
    const std::string logo = dir + "/logo.gif", walk = dir + "/walk.gif";
    if (std::system(("convert -size 320x240 logo: -resize 320x240! -duplicate 23 -distort SRT '%[fx:t*3]' "
                     "-set delay 5 -colors 256 " + logo + " 2>/dev/null").c_str()) == 0)
      f.push_back(logo);
    if (std::system(("convert -size 240x160 plasma:fractal -seed 3 -colors 200 \\( +clone -fill red -draw "
                     "'circle 40,80 52,92' \\) \\( +clone -fill red -draw 'circle 90,70 102,82' \\) \\( +clone "
                     "-fill red -draw 'circle 140,60 152,72' \\) -set delay 8 " + walk + " 2>/dev/null").c_str()) == 0)
      f.push_back(walk);
    return f;
  }();
  return files;
}

void BM_SaveVsGifsicle(benchmark::State& state) {
  if (size_t(state.range(0)) >= Files().size()) {
    state.SkipWithError("ImageMagick is needed to make this file");
    return;
  }
  const std::string& in = Files()[size_t(state.range(0))];
  const std::string out = in + ".saved.gif", peerOut = in + ".O2.gif";
  const std::string dir = std::filesystem::path(in).parent_path().string();
  bench::Compare(
      state, 5,
      [&] {
        TGifImageGroup doc;
        doc.LoadFromFile(in);
        doc.SaveToFile(out);
      },
      [&] {
        return bench::CommandMs("gifsicle -O2 " + in + " -o " + peerOut + ".part && sync " + peerOut + ".part && mv " +
                                peerOut + ".part " + peerOut + " && sync " + dir);
      },
      "gifsicle -O2");
  double start = 1e9;
  for (int i = 0; i < 5; ++i)
    start = std::min(start, bench::CommandMs("gifsicle --version && sync --version && /bin/true && sync --version"));
  state.counters["peer_start_ms"] = start;
  state.SetLabel(std::filesystem::path(in).filename().string() + ", peer: gifsicle -O2");
  bench::CheckSaves(state, in, out, peerOut);
  state.counters["bytes_ratio"] = double(bench::FileBytes(out)) / double(bench::FileBytes(peerOut));
}
BENCHMARK(BM_SaveVsGifsicle)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
