// The animation player's start on the 300-frame 1280 x 720 screen recording
// of Recording.h: from the call that the Play command makes until the player
// is up with its first frame (ShowMoviePlayer, its modal loop's first turn),
// and, as counters, the time to step the player
// through every frame once (each frame is made when first shown) and the
// frames it holds when it starts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <string>

#include "BenchApp.h"
#include "Recording.h"
#include "SideBySide.h"
#include "dialogs/MoviePlayer.h"
#include "documents/GifDocuments.h"
#include "gif/GIFImage.h"

namespace {

void BM_PlayerStart(benchmark::State& state) {
  BenchApplication("player_bench");
  const std::string& file = bench::Recording(state);
  if (file.empty()) return;
  TGifImageGroup group;
  group.LoadFromFile(file);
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
