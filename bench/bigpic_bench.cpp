// The edit commands on a 4096 x 4096 picture, run through the main window's
// actions as the user gives them (headless, the Qt clipboard, the repaint
// that follows included), beside copying
// the picture's bytes once: the floor any command that touches every pixel has.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchApp.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "mainwindow/MainWidgets.h"
#include "platform/system/Files.h"
#include "platform/ui/QtServices.h"

namespace {

constexpr int kBig = 4096;

void StartApplication() {
  static bool started = [] {
    BenchApplication("bigpic_bench");
    plat::InstallQtServices();  // the system clipboard, as the program has it
    return true;
  }();
  (void)started;
}

// A shown main window with one 24-bit 4096 x 4096 picture of varied colours,
// all of it selected.
struct TBigPicture {
  TBigPicture() {
    StartApplication();
    Form = std::make_unique<TMainForm>();
    Form->resize(1280, 800);
    Form->show();
    QApplication::processEvents();
    Navigator(*Form)->NewImage("Noname1.bmp", kBig, kBig, 24, false, nullptr);
    // Smooth colours with grain, as in a photograph: it costs an encoder
    // what a real picture costs it.
    for (int y = 0; y < kBig; ++y) {
      uint32_t* row = EditBuffer->Image->Row32(y);
      for (int x = 0; x < kBig; ++x) {
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        row[x] = (uint32_t(x >> 4) + (h & 15)) << 16 | (uint32_t(y >> 4) + (h >> 4 & 15)) << 8 |
                 (uint32_t((x + y) >> 5) + (h >> 8 & 15));
      }
    }
    Doc()->Assign(*EditBuffer);
    Run("SelectAllAct");
  }
  ~TBigPicture() {
    for (int i = 0; i < Navigator(*Form)->NodeCount(); ++i)
      if (TWorkImage* im = Navigator(*Form)->Node(i)->Image()) im->Modified = false;
  }
  TWorkImage* Doc() const { return Navigator(*Form)->Node(0)->Image(); }
  void Run(const char* action) {
    plat::TAction* a = Act(*Form, action);
    a->Update();
    if (!a->isEnabled()) throw std::logic_error(std::string(action) + " is disabled");
    a->trigger();
    QApplication::processEvents();  // with the repaint the user waits for
  }
  std::unique_ptr<TMainForm> Form;
};

TBigPicture& Picture() {
  static TBigPicture* p = new TBigPicture;  // lives for the run, as the window would
  return *p;
}

void BM_Copy(benchmark::State& state) {
  TBigPicture& p = Picture();
  for (auto _ : state) p.Run("CopyAct");
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Fill(benchmark::State& state) {
  TBigPicture& p = Picture();
  for (auto _ : state) p.Run("FillSelectionAct");
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A second paste merges the first, as the user meets it.
void BM_Paste(benchmark::State& state) {
  TBigPicture& p = Picture();
  p.Run("CopyAct");
  for (auto _ : state) p.Run("PasteAct");
  p.Run("SelectAllAct");
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Undo of a fill (0) or of a paste (1); the command it undoes is not timed.
void BM_Undo(benchmark::State& state) {
  TBigPicture& p = Picture();
  const char* command = state.range(0) ? "PasteAct" : "FillSelectionAct";
  p.Run("CopyAct");
  for (auto _ : state) {
    p.Run(command);
    const auto start = std::chrono::steady_clock::now();
    p.Run("UndoAct");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  p.Run("SelectAllAct");
}
BENCHMARK(BM_Undo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Where the encoding went: another program asking for the copy as PNG or BMP
// (arguments 0, 1) after each Copy.
void BM_OtherProgramReadsCopy(benchmark::State& state) {
  TBigPicture& p = Picture();
  const char* type = state.range(0) ? "image/bmp" : "image/png";
  for (auto _ : state) {
    state.PauseTiming();
    p.Run("CopyAct");
    state.ResumeTiming();
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(type);
    benchmark::DoNotOptimize(bytes.constData());
  }
}
BENCHMARK(BM_OtherProgramReadsCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The floor: the picture's bytes copied once.
void BM_CopyPictureBytes(benchmark::State& state) {
  const std::vector<uint8_t> from(size_t(kBig) * kBig * 4, 7);
  for (auto _ : state) {
    std::vector<uint8_t> to(from.size());
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_CopyPictureBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
