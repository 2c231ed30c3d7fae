// The zoomed view renderer and the outline's pattern lines against plain fills
// of the same pixels, in one binary so the two can be compared directly.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "documents/GraphUtils.h"

using namespace plat;

namespace {

constexpr int kImage = 256, kViewW = 1920, kViewH = 1080;

// Every fourth pixel has the transparent colour, so the hatch takes part.
TBitmap& Source() {
  static TBitmap* b = [] {
    auto* s = new TBitmap(kImage, kImage, pf32bit);
    for (int y = 0; y < kImage; ++y)
      for (int x = 0; x < kImage; ++x)
        s->Row32(y)[x] = (x + y) % 4 == 0 ? SwapRedBlue(clLime) : uint32_t(x * 977 + y * 131) & 0xFFFFFF;
    return s;
  }();
  return *b;
}

// The part of the view a zoomed 256 x 256 image covers, with the closing lines.
TRect Covered(int zoom) {
  return Rect(0, 0, std::min(kViewW - 1, kImage * zoom), std::min(kViewH - 1, kImage * zoom));
}

void SetPixels(benchmark::State& state, const TRect& r) {
  state.SetItemsProcessed(state.iterations() * int64_t(r.Right + 1) * (r.Bottom + 1));
}

void BM_DrawZoomed(benchmark::State& state) {
  const int zoom = int(state.range(0));
  TBitmap view(kViewW, kViewH, pf32bit);
  const TRect r = Covered(zoom);
  for (auto _ : state) {
    DrawZoomed(Source(), view, Point(0, 0), r, zoom, true, clLime, true, clSilver, true, clGray);
    benchmark::ClobberMemory();
  }
  SetPixels(state, r);
}
BENCHMARK(BM_DrawZoomed)->Arg(1)->Arg(4)->Arg(8)->Arg(16);

// The baseline: the same pixels filled with one colour.
void BM_FillView(benchmark::State& state) {
  const int zoom = int(state.range(0));
  TBitmap view(kViewW, kViewH, pf32bit);
  const TRect r = Covered(zoom);
  for (auto _ : state) {
    for (int y = r.Top; y <= r.Bottom; ++y) std::fill(view.Row32(y) + r.Left, view.Row32(y) + r.Right + 1, 0x808080u);
    benchmark::ClobberMemory();
  }
  SetPixels(state, r);
}
BENCHMARK(BM_FillView)->Arg(1)->Arg(4)->Arg(8)->Arg(16);

void BM_PatternHLine(benchmark::State& state) {
  TBitmap view(kViewW, kViewH, pf32bit);
  for (auto _ : state) {
    for (int y = 0; y < kViewH; ++y) DrawPatternHLine(view, 0, kViewW, y, 0xFFFFFF, 0, 0xF0F0F0F0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
}
BENCHMARK(BM_PatternHLine);

void BM_PatternVLine(benchmark::State& state) {
  TBitmap view(kViewW, kViewH, pf32bit);
  for (auto _ : state) {
    for (int x = 0; x < kViewW; ++x) DrawPatternVLine(view, x, 0, kViewH, 0xFFFFFF, 0, 0xF0F0F0F0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
}
BENCHMARK(BM_PatternVLine);

void BM_FillRows(benchmark::State& state) {
  TBitmap view(kViewW, kViewH, pf32bit);
  for (auto _ : state) {
    for (int y = 0; y < kViewH; ++y) std::fill(view.Row32(y), view.Row32(y) + kViewW, 0x808080u);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
}
BENCHMARK(BM_FillRows);

// The baseline of the vertical runs: the same pixels written column by column.
void BM_FillColumns(benchmark::State& state) {
  TBitmap view(kViewW, kViewH, pf32bit);
  for (auto _ : state) {
    for (int x = 0; x < kViewW; ++x)
      for (int y = 0; y < kViewH; ++y) view.Row32(y)[x] = 0x808080u;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kViewW) * kViewH);
}
BENCHMARK(BM_FillColumns);

}  // namespace
