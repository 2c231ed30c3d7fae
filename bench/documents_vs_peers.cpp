// Documents opened and saved through files, side by side with the peers that do
// the same job: Pillow (Debian's python3-pil, timed by Python itself, one run
// per process) and gifsicle -O2 (a process, timed whole). Each benchmark runs
// ours and the peer in turn and reports min / median and the ratios (see
// SideBySide.h) on the files of BenchFiles.h.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "BenchFiles.h"
#include "SideBySide.h"
#include "documents/GifDocuments.h"
#include "documents/WorkBitmaps.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/system/Stream.h"

namespace {

using bench::AnimGif;
using bench::BigBmp;
using bench::BigGif;

constexpr int kRounds = 7;

std::string Out(const char* name) { return bench::TempDir() + "/" + name; }

// Python lines timing `timed` after `setup`, printing the milliseconds.
std::string Timed(const std::string& setup, const std::string& timed) {
  return setup + "s = time.perf_counter()\n" + timed + "print((time.perf_counter() - s) * 1000)\n";
}

int64_t FileBytes(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? -1 : int64_t(n);
}

void BM_OpenBigGif(benchmark::State& state) {
  const std::string& in = BigGif();
  bench::Compare(
      state, kRounds, [&] { TWorkGifImage().LoadFromFile(in); },
      [&] { return bench::PillowMs(Timed("", "im = Image.open('" + in + "')\nim.load()\n")); }, "Pillow open + load");
}
BENCHMARK(BM_OpenBigGif)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenAnimation(benchmark::State& state) {
  const std::string& in = AnimGif();
  bench::Compare(
      state, kRounds, [&] { TGifImageGroup().LoadFromFile(in); },
      [&] {
        return bench::PillowMs(Timed("", "im = Image.open('" + in + "')\n"
                                         "for i in range(im.n_frames):\n im.seek(i)\n im.load()\n"));
      },
      "Pillow open + every frame");
}
BENCHMARK(BM_OpenAnimation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveBigGif(benchmark::State& state) {
  TWorkGifImage doc;
  doc.LoadFromFile(BigGif());
  const std::string out = Out("saved.gif"), peerOut = Out("pillow.gif");
  bench::Compare(
      state, kRounds, [&] { doc.SaveToFile(out); },
      [&] {
        return bench::PillowMs(
            Timed("im = Image.open('" + BigGif() + "')\nim.load()\n", "im.save('" + peerOut + "', 'GIF')\n"));
      },
      "Pillow save");
  state.counters["ours_bytes"] = double(FileBytes(out));
  state.counters["peer_bytes"] = double(FileBytes(peerOut));
}
BENCHMARK(BM_SaveBigGif)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveAnimation(benchmark::State& state) {
  TGifImageGroup doc;
  doc.LoadFromFile(AnimGif());
  const std::string out = Out("saved_anim.gif"), peerOut = Out("gifsicle.gif");
  bench::Compare(
      state, 5, [&] { doc.SaveToFile(out); },
      [&] { return bench::CommandMs("gifsicle -O2 " + AnimGif() + " -o " + peerOut); }, "gifsicle -O2");
  state.counters["ours_bytes"] = double(FileBytes(out));
  state.counters["peer_bytes"] = double(FileBytes(peerOut));
  state.counters["bytes_ratio"] = double(FileBytes(out)) / double(FileBytes(peerOut));
}
BENCHMARK(BM_SaveAnimation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveBigBmp(benchmark::State& state) {
  TWorkBitmap doc;
  doc.LoadFromFile(BigBmp());
  const std::string out = Out("saved.bmp"), peerOut = Out("pillow.bmp");
  bench::Compare(
      state, kRounds, [&] { doc.SaveToFile(out); },
      [&] {
        return bench::PillowMs(
            Timed("im = Image.open('" + BigBmp() + "')\nim.load()\n", "im.save('" + peerOut + "', 'BMP')\n"));
      },
      "Pillow save");
  state.counters["ours_bytes"] = double(FileBytes(out));
  state.counters["peer_bytes"] = double(FileBytes(peerOut));
}
BENCHMARK(BM_SaveBigBmp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same file written as Pillow writes it: straight to the file, without the
// save's temporary file, flush to disk and rename.
void BM_WriteBigBmpUnsynced(benchmark::State& state) {
  TWorkBitmap doc;
  doc.LoadFromFile(BigBmp());
  const std::string out = Out("plain.bmp"), peerOut = Out("pillow.bmp");
  bench::Compare(
      state, kRounds,
      [&] {
        plat::TFileStream file(out, plat::fmCreate);
        plat::WriteBmp(file, *doc.Image, plat::pf24bit, nullptr);
      },
      [&] {
        return bench::PillowMs(
            Timed("im = Image.open('" + BigBmp() + "')\nim.load()\n", "im.save('" + peerOut + "', 'BMP')\n"));
      },
      "Pillow save");
}
BENCHMARK(BM_WriteBigBmpUnsynced)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
