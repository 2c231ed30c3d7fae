// The main window's view render and one outline-timer tick against a plain fill
// of the same view bitmap, in one binary so the two can be compared directly.
// The window runs headless.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainWidgets.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Files.h"

namespace {

constexpr int kViewW = 1600, kViewH = 1000;

// One application and one settings folder for the whole run.
void StartApplication() { BenchApplication("view_bench"); }

// A main window showing a size x size image with varied pixels and a
// rectangular selection, zoomed into a 1600 x 1000 panel.
struct TViewRig {
  TViewRig(int size, int zoomIndex) {
    StartApplication();
    Form = std::make_unique<TMainForm>();
    ZoomCombo(*Form)->setCurrentIndex(zoomIndex);
    Navigator(*Form)->NewImage("Noname1.bmp", size, size, 24, false, nullptr);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) EditBuffer->Image->SetPixelColor(x, y, plat::TColor(x * 977 + y * 131) & 0xFFFFFF);
    plat::FillRect(*EditBuffer->Mask, plat::Rect(size / 8, size / 8, size / 2, size / 2), plat::clBlack);
    ZoomPanel(*Form)->resize(kViewW, kViewH);
    Form->ApplyZoom();
  }
  ~TViewRig() {
    for (int i = 0; i < Navigator(*Form)->NodeCount(); ++i)
      if (TWorkImage* im = Navigator(*Form)->Node(i)->Image()) im->Modified = false;
  }
  std::unique_ptr<TMainForm> Form;
};

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * int64_t(ViewBitmap->Width()) * ViewBitmap->Height());
  state.counters["view_w"] = ViewBitmap->Width();
  state.counters["view_h"] = ViewBitmap->Height();
}

// Arguments: image size, zoom index (0: 100 %, 3: 800 %, 4: 1600 %).
void BM_RenderView(benchmark::State& state) {
  TViewRig rig(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    rig.Form->RenderView(true);
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}
BENCHMARK(BM_RenderView)->Args({1200, 0})->Args({256, 3})->Args({64, 4});

// The baseline: the same view bitmap filled with one colour.
void BM_FillView(benchmark::State& state) {
  TViewRig rig(int(state.range(0)), int(state.range(1)));
  const plat::TRect all = plat::Rect(0, 0, ViewBitmap->Width(), ViewBitmap->Height());
  for (auto _ : state) {
    plat::FillRect(*ViewBitmap, all, plat::clSilver);
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}
BENCHMARK(BM_FillView)->Args({1200, 0})->Args({256, 3})->Args({64, 4});

// One tick of the marching ants: only the outline is redrawn.
void BM_OutlineTick(benchmark::State& state) {
  TViewRig rig(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    rig.Form->Timer1Timer();
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}
BENCHMARK(BM_OutlineTick)->Args({256, 3})->Args({64, 4});

// Opening a 4096 x 4096 24-bit BMP until the window has painted it, against
// reading the file alone. peak_MB is the most memory the process held above
// what it held before (the kernel's high-water mark, reset first); copies is
// that in 32-bit pictures of the size.
constexpr int kBig = 4096;

const std::string& BigBmp() {
  static const std::string path = [] {
    StartApplication();
    const std::string file = plat::ProgramFolder() + "big.bmp";
    plat::TBitmap b(kBig, kBig, plat::pf24bit);
    for (int y = 0; y < kBig; ++y) {
      auto* row = static_cast<uint8_t*>(b.ScanLine(y));
      for (int x = 0; x < 3 * kBig; ++x) row[x] = uint8_t(x * 7 + y * 3);
    }
    plat::TFileStream out(file, plat::fmCreate);
    plat::WriteBmp(out, b);
    return file;
  }();
  return path;
}

long StatusKB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

struct TPeak {
  TPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again from here
    Base = StatusKB("VmRSS:");
  }
  double MB() const { return double(StatusKB("VmHWM:") - Base) / 1024; }
  long Base;
};

void ReportPeak(benchmark::State& state, double mb) {
  state.counters["peak_MB"] = mb;
  state.counters["copies"] = mb / (double(kBig) * kBig * 4 / (1024 * 1024));
}

void BM_OpenBmp4096(benchmark::State& state) {
  const std::string& file = BigBmp();
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TMainForm>();
    QCoreApplication::processEvents();
    const TPeak mark;
    state.ResumeTiming();
    Navigator(*form)->OpenImage(file);
    form->show();
    QCoreApplication::processEvents();
    state.PauseTiming();
    peak = std::max(peak, mark.MB());
    form.reset();
    state.ResumeTiming();
  }
  ReportPeak(state, peak);
}
BENCHMARK(BM_OpenBmp4096)->Unit(benchmark::kMillisecond)->Iterations(3);

// The main window shown and painted without a picture: the share of the open
// that no picture changes.
void BM_ShowMainWindow(benchmark::State& state) {
  StartApplication();
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<TMainForm>();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    form->show();
    QCoreApplication::processEvents();
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowMainWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading the file alone, into a bitmap of the given storage.
void ReadBig(benchmark::State& state, plat::TBmpPixels pixels) {
  const std::string& file = BigBmp();
  double peak = 0;
  for (auto _ : state) {
    plat::TBitmap b;
    const TPeak mark;
    plat::TFileStream in(file, plat::fmOpenRead);
    plat::ReadBmp(in, b, pixels);
    benchmark::DoNotOptimize(b.ScanLine(0));
    peak = std::max(peak, mark.MB());
  }
  ReportPeak(state, peak);
}

void BM_ReadBmp4096(benchmark::State& state) { ReadBig(state, plat::TBmpPixels::AsStored); }
BENCHMARK(BM_ReadBmp4096)->Unit(benchmark::kMillisecond)->Iterations(3);

// Straight into 32 bits, as the document opens it.
void BM_ReadBmp4096Widened(benchmark::State& state) { ReadBig(state, plat::TBmpPixels::Widened); }
BENCHMARK(BM_ReadBmp4096Widened)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
