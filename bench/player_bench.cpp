// The animation player's start on a 300-frame 1280 x 720 recording (a still
// screen with a window moving over it): from the call that the Play command
// makes until the player is up with its first frame (ShowMoviePlayer, its
// modal loop's first turn), and, as counters, the time to step the player
// through every frame once (each frame is made when first shown) and the
// frames it holds when it starts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <string>

#include "BenchApp.h"
#include "BenchFiles.h"
#include "SideBySide.h"
#include "dialogs/MoviePlayer.h"
#include "documents/GifDocuments.h"
#include "gif/GIFImage.h"

namespace {

constexpr int kW = 1280, kH = 720, kFrames = 300;

const std::string& Recording() {
  static const std::string path = [] {
    const std::string p = bench::TempDir() + "/recording.gif";
    bench::WriteGif(p, kW, kH, kFrames, [](int k, int x, int y) {
      const int wx = 100 + 3 * k, wy = 80 + k;
      if (x >= wx && x < wx + 400 && y >= wy && y < wy + 300) return uint8_t(200 + (x - wx) / 40 + (y - wy) / 60);
      return uint8_t((x / 64 + y / 36) % 16 * 8);
    });
    return p;
  }();
  return path;
}

void BM_PlayerStart(benchmark::State& state) {
  BenchApplication("player_bench");
  TGifImageGroup group;
  group.LoadFromFile(Recording());
  double stepMs = 0, held = 0;
  for (auto _ : state) {
    double startMs = 0;
    const auto start = std::chrono::steady_clock::now();
    QTimer::singleShot(0, [&] {
      startMs = bench::Ms(start);
      auto* p = dynamic_cast<TfrmPlayer*>(QApplication::activeModalWidget());
      if (!p) return;
      held = p->GroupPreview->Image().Frames.ItemCount();
      stepMs = bench::TimeMs([&] {
        for (int i = 1; i < p->GroupPreview->FrameCount(); ++i) p->GroupPreview->SetFrameIndex(i);
      });
      p->ExitPlayer->trigger();
    });
    ShowMoviePlayer(group);
    state.SetIterationTime(startMs / 1000);
  }
  state.counters["frames_held_at_start"] = held;
  state.counters["step_all_ms"] = stepMs;
}
BENCHMARK(BM_PlayerStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
