// Block transfers of 1024 x 1024 32-bit bitmaps against a plain memcpy of the
// same bytes, and the 32 -> 8 bit conversion.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

using namespace plat;

namespace {

constexpr int kSize = 1024;
// One 32-bit 1024 x 1024 bitmap is 4,194,304 bytes; every benchmark here reports that many bytes
// per iteration, so each throughput reads directly against memcpy's.
constexpr int64_t kBytes = int64_t(kSize) * kSize * 4;

void Gradient(TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    uint32_t* row = b.Row32(y);
    // Masked to 24 bits, so the top byte of each pixel is zero; e.g. x = 3, y = 2 gives 21 ^ 26 ^
    // 6 = 9.
    for (int x = 0; x < b.Width(); ++x) row[x] = uint32_t((x * 7) ^ (y * 13) ^ (x * y)) & 0xFFFFFF;
  }
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> src(static_cast<size_t>(kBytes), 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    // Both calls keep the copy from being dropped as a store that nothing reads.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Memcpy);

void BM_BitBlt32(benchmark::State& state) {
  auto rop = TRasterOp(state.range(0));
  TBitmap src(kSize, kSize, pf32bit), dst(kSize, kSize, pf32bit);
  Gradient(src);
  TRect r{0, 0, kSize, kSize};
  for (auto _ : state) {
    BitBlt(dst, r, src, r, rop);
    benchmark::DoNotOptimize(dst.Bits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
  const char* names[] = {"SRCCOPY", "SRCPAINT", "SRCAND", "MERGEPAINT", "DSTINVERT", "SRCINVERT", "NOTSRCCOPY"};
  // Indexed by range(0), so each label matches its operation only while SRCCOPY through NOTSRCCOPY
  // run 0 to 6 in this order.
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_BitBlt32)->DenseRange(SRCCOPY, NOTSRCCOPY);

void BM_Convert32To8(benchmark::State& state) {
  TBitmap source(kSize, kSize, pf32bit);
  Gradient(source);
  TBitmap work;
  for (auto _ : state) {
    // The copy back to 32 bits is left out of the timing; each iteration needs it because
    // SetPixelFormat leaves work at 8 bits.
    state.PauseTiming();
    work.Assign(source);
    state.ResumeTiming();
    work.SetPixelFormat(pf8bit);
    benchmark::DoNotOptimize(work.Bits());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Convert32To8)->Unit(benchmark::kMillisecond);

}  // namespace
