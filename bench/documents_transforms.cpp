// Rotation, mirroring and the pixel filter of a 4096 x 4096 32-bit bitmap
// against a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Canvas.h"

using namespace plat;

namespace {

constexpr int kSize = 4096;
// 4096 * 4096 * 4 = 67,108,864 bytes.
constexpr int64_t kBytes = int64_t(kSize) * kSize * 4;

void Pattern(TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.Row32(y)[x] = uint32_t(x * 7 ^ y * 13) & 0xFFFFFF;
}

void BM_Memcpy(benchmark::State& state) {
  // Both vectors are written at construction, so their pages are in memory before the timer
  // starts.
  std::vector<uint8_t> src(size_t(kBytes), 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Taking the operation as a template argument gives each transform its own registered benchmark
// below.
template <void (*Op)(TBitmap&)>
void BM_Transform(benchmark::State& state) {
  TBitmap b(kSize, kSize, pf32bit);
  Pattern(b);
  for (auto _ : state) {
    // The bitmap is transformed again each pass without being restored; a square 4096 x 4096 image
    // keeps its size when rotated.
    Op(b);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Transform<RotateBitmap90>)->Name("BM_RotateBitmap90")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform<RotateBitmap180>)->Name("BM_RotateBitmap180")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform<MirrorBitmapH>)->Name("BM_MirrorBitmapH")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform<MirrorBitmapV>)->Name("BM_MirrorBitmapV")->Unit(benchmark::kMillisecond);

uint32_t Gray(uint32_t p) {
  // The mean of the three low bytes: 0x30, 0x60 and 0x90 give (48 + 96 + 144) / 3 = 96, returned
  // as 0x606060.
  const uint32_t v = ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3;
  return v | v << 8 | v << 16;
}

void BM_ApplyPixelFilter(benchmark::State& state) {
  TSelectBitmap image;
  InitImage(image, kSize, kSize, nullptr, 32);
  Pattern(*image.Image);
  // The rectangle spans the whole image.
  FillRect(*image.Mask, Rect(0, 0, kSize, kSize), clBlack);  // all selected
  image.SetTransparent(true);
  image.SetTransparentColor(clLime);
  for (auto _ : state) {
    // After the first pass the pixels are already grey, so later passes filter grey input.
    ApplyPixelFilter(image, Gray);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_ApplyPixelFilter)->Unit(benchmark::kMillisecond);

}  // namespace
