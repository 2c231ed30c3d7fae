// The main window's view render and one outline-timer tick against a plain fill
// of the same view bitmap, in one binary so the two can be compared directly.
// The window runs headless.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "documents/WorkBitmaps.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWidgets.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Files.h"
#include "platform/ui/Application.h"

namespace {

constexpr int kViewW = 1600, kViewH = 1000;

// One application and one settings folder for the whole run.
void StartApplication() {
  static plat::TApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "view_bench";
    static char* argv[] = {name, nullptr};
    static std::string dir = [] {
      std::string t = (std::filesystem::temp_directory_path() / "brixel-bench-XXXXXX").string();
      return std::string(mkdtemp(t.data())) + "/";
    }();
    plat::SetProgramFolderForTest(dir);
    static struct TCleanup {
      ~TCleanup() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
      }
    } cleanup;
    return new plat::TApplication(argc, argv);
  }();
  (void)app;
}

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

// Arguments: image size, zoom index (3: 800 %, 4: 1600 %).
void BM_RenderView(benchmark::State& state) {
  TViewRig rig(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    rig.Form->RenderView(true);
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}
BENCHMARK(BM_RenderView)->Args({256, 3})->Args({64, 4});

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
BENCHMARK(BM_FillView)->Args({256, 3})->Args({64, 4});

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

}  // namespace
