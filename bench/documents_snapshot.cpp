// The undo snapshot (TSelectBitmap::Assign) of a 1024 x 1024 image with a
// floating selection, against copying the bytes of its three bitmaps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "documents/WorkBitmaps.h"
#include "platform/graphics/Canvas.h"

using namespace plat;

namespace {

constexpr int kSize = 1024;

TWorkImage& Document() {
  // Built on first use and shared by both benchmarks; the pointer is never deleted.
  static TWorkImage* doc = [] {
    auto* d = new TWorkImage;
    InitImage(*d, kSize, kSize, nullptr, 24);
    FillRect(*d->Mask, Rect(100, 100, 900, 900), clBlack);
    d->FloatSelection(false, clBlack);
    return d;
  }();
  return *doc;
}

// All three bitmaps are sized with the group's Height; for a 24-bit 1024-wide image, Image's
// stride is at least 3072 bytes.
int64_t Bytes(const TSelectBitmap& b) {
  return int64_t(b.Image->Stride()) * b.Height + int64_t(b.Mask->Stride()) * b.Height +
         int64_t(b.Floating->Stride()) * b.Height;
}

void BM_SnapshotAssign(benchmark::State& state) {
  TWorkImage& doc = Document();
  for (auto _ : state) {
    // Declared inside the loop, so freeing the snapshot is timed along with the copy.
    TSelectBitmap snapshot;
    snapshot.Assign(doc);
    benchmark::DoNotOptimize(snapshot.Image->Bits());
  }
  state.SetBytesProcessed(state.iterations() * Bytes(doc));
}
BENCHMARK(BM_SnapshotAssign)->Unit(benchmark::kMicrosecond);

// Into fresh buffers that live together, as a snapshot's do.
void BM_CopyThreeBitmaps(benchmark::State& state) {
  TWorkImage& doc = Document();
  const TBitmap* parts[3] = {doc.Image.get(), doc.Mask.get(), doc.Floating.get()};
  for (auto _ : state) {
    // New vectors each pass, so allocation and freeing are counted as they are for the snapshot.
    std::vector<uint8_t> copies[3];
    for (int i = 0; i < 3; ++i) {
      copies[i].resize(size_t(parts[i]->Stride()) * parts[i]->Height());
      std::memcpy(copies[i].data(), parts[i]->Bits(), copies[i].size());
      benchmark::DoNotOptimize(copies[i].data());
    }
  }
  // The same byte count as BM_SnapshotAssign, so the two throughputs can be compared directly.
  state.SetBytesProcessed(state.iterations() * Bytes(doc));
}
BENCHMARK(BM_CopyThreeBitmaps)->Unit(benchmark::kMicrosecond);

}  // namespace
