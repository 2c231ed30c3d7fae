// ICO load and save of the classic set of sub-icons, and remapping a
// 4096 x 4096 picture to a palette.
#include <benchmark/benchmark.h>

#include "documents/FrameGroups.h"
#include "documents/IcoFormat.h"
#include "documents/PaletteRemap.h"

namespace {

// 16 to 256 pixels at 1, 4, 8 and 24 bits, each with both markers.
std::unique_ptr<TIconGroup> ClassicIcon() {
  auto g = std::make_unique<TIconGroup>();
  // Six sizes times four bit depths gives 24 frames, so the 256-pixel frames are coded at every
  // depth as well.
  for (int size : {16, 24, 32, 48, 64, 256})
    for (uint8_t bits : {1, 4, 8, 24}) {
      TWorkFrame& f = *g->AddFrame();
      InitImage(f, size, size, nullptr, bits);
      for (int y = 0; y < size; ++y) {
        uint32_t* row = f.Image->Row32(y);
        // Bits 16 to 23 ramp with x and bits 8 to 15 with y, so each row is a gradient; at size
        // 16, x = 8 gives 8 * 255 / 16 = 127.
        for (int x = 0; x < size; ++x) row[x] = uint32_t(x * 255 / size) << 16 | uint32_t(y * 255 / size) << 8;
        // The first and last pixel of every row carry the two markers, overwriting the gradient
        // there.
        row[0] = plat::SwapRB(clMarkTransparent);
        row[size - 1] = plat::SwapRB(clMarkInverting);
      }
    }
  return g;
}

void BM_IcoSave(benchmark::State& state) {
  // The group is built once before the loop, so only WriteIconFile is timed.
  const auto g = ClassicIcon();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> file = WriteIconFile(*g);
    // Every pass writes the same group, so the size kept from the last pass is the size of each.
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_IcoSave)->Unit(benchmark::kMillisecond);

void BM_IcoLoad(benchmark::State& state) {
  const std::vector<uint8_t> file = WriteIconFile(*ClassicIcon());
  for (auto _ : state) {
    // A fresh group each pass, so every read starts from an empty group.
    TIconGroup g;
    ReadIconFile(g, file.data(), file.size());
    benchmark::DoNotOptimize(g.Count());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t(file.size()));
}
BENCHMARK(BM_IcoLoad)->Unit(benchmark::kMillisecond);

// Argument: the dither mode.
void BM_RemapToPalette4096(benchmark::State& state) {
  constexpr int kSize = 4096;
  plat::TBitmap source(kSize, kSize, plat::pf32bit);
  for (int y = 0; y < kSize; ++y) {
    uint32_t* row = source.Row32(y);
    for (int x = 0; x < kSize; ++x) row[x] = uint32_t((x * 7) ^ (y * 13) ^ (x * y)) & 0xFFFFFF;
    // The transparent marker sits on the diagonal, one pixel per row and 4096 in all.
    row[y] = plat::SwapRB(clMarkTransparent);
  }
  TSelectBitmap palettes;
  // A 1 x 1 image at 8 bits, built only for its palette.
  InitImage(palettes, 1, 1, nullptr, 8);
  plat::TBitmap b;
  for (auto _ : state) {
    // The copy from source is made with the timer paused, so each remap starts from the same
    // pixels and the copy costs nothing.
    state.PauseTiming();
    b.Assign(source);
    state.ResumeTiming();
    plat::TColor tc = clMarkTransparent;
    RemapToPalette(b, *palettes.GetPalette(), int(state.range(0)), true, true, tc);
  }
  // 4096 * 4096 = 16,777,216 pixels per pass.
  state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}
BENCHMARK(BM_RemapToPalette4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
