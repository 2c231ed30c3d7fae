// BMP load and save of 1024 x 1024 pictures at 8 and 24 bits.
#include <benchmark/benchmark.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Palette.h"
#include "platform/system/Stream.h"

using namespace plat;

namespace {

// Builds the 1024 x 1024 test picture; at 8 bits it gets the halftone palette first. Every byte of
// each row, stride padding included, gets i * 7 + y * 13 cut to a byte, so byte 2 of row 1 holds
// 27.
std::unique_ptr<TBitmap> Picture(TPixelFormat f) {
  auto b = std::make_unique<TBitmap>(1024, 1024, f);
  if (f == pf8bit) b->SetPalette(HalftonePalette256());
  for (int y = 0; y < b->Height(); ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int i = 0; i < b->Stride(); ++i) row[i] = uint8_t(i * 7 + y * 13);
  }
  return b;
}

void BM_BmpSave(benchmark::State& state, TPixelFormat f) {
  auto b = Picture(f);
  TMemoryStream out;
  for (auto _ : state) {
    // Rewinding makes each save write from the start of the same stream.
    out.SetPosition(0);
    WriteBmp(out, *b);
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * out.Size());
}

void BM_BmpLoad(benchmark::State& state, TPixelFormat f) {
  auto b = Picture(f);
  TMemoryStream file;
  // The file is written once, outside the timer; each iteration rewinds it and decodes into the
  // same dest.
  WriteBmp(file, *b);
  TBitmap dest;
  for (auto _ : state) {
    file.SetPosition(0);
    ReadBmp(file, dest);
    benchmark::DoNotOptimize(dest.Bits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * file.Size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_BmpSave, 8bit, pf8bit);
BENCHMARK_CAPTURE(BM_BmpSave, 24bit, pf24bit);
BENCHMARK_CAPTURE(BM_BmpLoad, 8bit, pf8bit);
BENCHMARK_CAPTURE(BM_BmpLoad, 24bit, pf24bit);
