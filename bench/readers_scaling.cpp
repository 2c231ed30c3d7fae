// How reading grows with the count of items in a file: GIF frames, GIF
// extension blocks and icon directory entries, at 2k, 8k, 16k and 64k items.
// Linear readers take about four times as long per step from 2k to 8k.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "documents/DocumentFiles.h"
#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/IcoFormat.h"
#include "testsupport/CountFiles.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Stream.h"

namespace {

using namespace countfiles;

// The bytes as a file of its own for the run.
class TTempFile {
public:
  TTempFile(const TBytes& bytes, const char* extension)
      : Path("/tmp/brixel-scaling-" + std::to_string(::getpid()) + extension) {
    plat::TFileStream file(Path, plat::fmCreate);
    file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  }
  ~TTempFile() { ::unlink(Path.c_str()); }
  const std::string Path;
};

void BM_GifFrames(benchmark::State& state) {
  const TTempFile file(GifOfFrames(int(state.range(0))), ".gif");
  for (auto _ : state) {
    TGifImageGroup group;
    group.LoadFromFile(file.Path);
    benchmark::DoNotOptimize(group.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GifComments(benchmark::State& state) {
  const TTempFile file(GifOfComments(int(state.range(0))), ".gif");
  for (auto _ : state) {
    TWorkGifImage image;
    image.LoadFromFile(file.Path);
    benchmark::DoNotOptimize(image.Comments.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_IconEntries(benchmark::State& state) {
  const TBytes file = IconOfEntries(int(state.range(0)), false);
  for (auto _ : state) {
    TIconGroup group;
    ReadIconFile(group, file.data(), file.size());
    benchmark::DoNotOptimize(group.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Refused: the entries overlap.
void BM_IconSharedOffsets(benchmark::State& state) {
  const TBytes file = IconOfEntries(int(state.range(0)), true);
  for (auto _ : state) {
    TIconGroup group;
    try {
      ReadIconFile(group, file.data(), file.size());
    } catch (const plat::EInvalidGraphic&) {
      // the answer being measured
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Counts(benchmark::internal::Benchmark* b) {
  for (int n : {2000, 8000, 16000, 64000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_GifFrames)->Apply(Counts);
BENCHMARK(BM_GifComments)->Apply(Counts);
BENCHMARK(BM_IconEntries)->Apply(Counts);
BENCHMARK(BM_IconSharedOffsets)->Apply(Counts);
