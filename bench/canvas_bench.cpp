// The flood fill and the ellipse on a 512 x 512 32-bit bitmap, beside a plain
// FillRect of the same pixels.
#include <benchmark/benchmark.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

using namespace plat;

namespace {

constexpr int kSize = 512;
constexpr int64_t kPixels = int64_t(kSize) * kSize;

void BM_FillRect(benchmark::State& state) {
  TBitmap b(kSize, kSize, pf32bit);
  TColor colours[2] = {clRed, clBlue};
  int i = 0;
  for (auto _ : state) {
    b.Canvas().Brush.SetColor(colours[i ^= 1]);
    b.Canvas().FillRect(Rect(0, 0, kSize, kSize));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_FillRect);

// Alternating colours so that every run refills the whole open bitmap.
void BM_FloodFillOpen(benchmark::State& state) {
  TBitmap b(kSize, kSize, pf32bit);
  TColor colours[2] = {clRed, clWhite};
  int i = 0;
  for (auto _ : state) {
    b.Canvas().Brush.SetColor(colours[i]);
    b.Canvas().FloodFill(kSize / 2, kSize / 2, colours[i ^ 1], fsSurface);
    i ^= 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_FloodFillOpen);

// One-pixel corridors winding through the bitmap: a span per pixel.
void BM_FloodFillCorridor(benchmark::State& state) {
  TBitmap b(kSize, kSize, pf32bit);
  for (int x = 1, wall = 0; x < kSize; x += 2, ++wall)
    for (int y = 0; y < kSize; ++y)
      if (y != (wall % 2 ? 0 : kSize - 1)) b.SetPixelColor(x, y, clBlack);
  TColor colours[2] = {clRed, clWhite};
  int i = 0;
  for (auto _ : state) {
    b.Canvas().Brush.SetColor(colours[i]);
    b.Canvas().FloodFill(0, 0, colours[i ^ 1], fsSurface);
    i ^= 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels / 2);
}
BENCHMARK(BM_FloodFillCorridor);

void BM_Ellipse(benchmark::State& state) {
  TBitmap b(kSize, kSize, pf32bit);
  b.Canvas().Pen.Color = clBlack;
  b.Canvas().Brush.SetColor(clRed);
  if (state.range(0) == 0) b.Canvas().Brush.Style = bsClear;
  for (auto _ : state) {
    b.Canvas().Ellipse(0, 0, kSize, kSize);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Ellipse)->Arg(0)->Arg(1);

}  // namespace
