// A 200-frame animation opened through the navigator (which picks the
// document's kind by counting the file's frames) against the same document
// loaded on its own, in turn (see SideBySide.h). Reading the file once, the
// navigator costs the document's load plus its tree nodes: ratio near 1.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchApp.h"
#include "BenchFiles.h"
#include "SideBySide.h"
#include "documents/GifDocuments.h"
#include "mainwindow/imageBrowseUnit.h"

namespace {

void BM_NavigatorOpenAnimation(benchmark::State& state) {
  BenchApplication("navigator_bench");
  const std::string& in = bench::AnimGif();
  TImageBrowseFrm navigator;
  bench::Compare(
      state, 7,
      [&] {
        navigator.OpenImage(in);
        navigator.CloseDocument(navigator.Node(0));
      },
      [&] { return bench::TimeMs([&] { TGifImageGroup().LoadFromFile(in); }); }, "the document's own load");
}
BENCHMARK(BM_NavigatorOpenAnimation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
