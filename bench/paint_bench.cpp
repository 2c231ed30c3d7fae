// One pencil step with the re-rendering of the view that follows it, beside a
// plain fill of the same view bitmap: drawing must keep up with the pointer.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchApp.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainWidgets.h"
#include "mainwindow/imageBrowseUnit.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Pointer.h"

namespace {

void StartApplication() { BenchApplication("paint_bench"); }

// A main window whose canvas panel is 1600 x 1000, with one square image at a zoom.
struct TEditor {
  TEditor(int size, int zoomIndex) {
    StartApplication();
    plat::InstallPointer(&Mouse);
    Form = std::make_unique<TMainForm>();
    ZoomPanel(*Form)->setFixedSize(1600, 1000);
    Form->show();
    QApplication::processEvents();
    Navigator(*Form)->NewImage("Noname1.bmp", size, size, 24, false, nullptr);
    ZoomCombo(*Form)->setCurrentIndex(zoomIndex);
    Form->ApplyZoom();
    PencilBtn(*Form)->SetDown(true);
    Form->PencilMouseDown(*ZoomBox(*Form), plat::mbLeft, plat::ssLeft, 4, 4);
  }
  ~TEditor() {
    Form->CommonMouseUp(*ZoomBox(*Form), plat::mbLeft, 0, 4, 4);
    for (int i = 0; i < Navigator(*Form)->NodeCount(); ++i)
      if (TWorkImage* im = Navigator(*Form)->Node(i)->Image()) im->Modified = false;
    Form.reset();
    plat::InstallPointer(nullptr);
  }
  // Moves the pointer between two pixels of the canvas, so that every move draws.
  void Step(int i) {
    const QPoint g = ZoomBox(*Form)->mapToGlobal(QPoint(i & 1 ? 600 : 40, i & 1 ? 400 : 40));
    Mouse.Position = plat::Point(g.x(), g.y());
    Form->CommonMouseMove(*ZoomBox(*Form), plat::ssLeft, 0, 0);
  }
  plat::TScriptedPointer Mouse;
  std::unique_ptr<TMainForm> Form;
};

void PencilStepAndRender(benchmark::State& state) {
  TEditor e(int(state.range(0)), int(state.range(1)));
  int i = 0;
  for (auto _ : state) e.Step(++i);
  state.counters["view_w"] = ViewBitmap->Width();
  state.counters["view_h"] = ViewBitmap->Height();
}

void FillViewBitmap(benchmark::State& state) {
  TEditor e(int(state.range(0)), int(state.range(1)));
  const plat::TRect all = plat::Rect(0, 0, ViewBitmap->Width(), ViewBitmap->Height());
  plat::TColor c = 0;
  for (auto _ : state) {
    plat::FillRect(*ViewBitmap, all, c);
    c ^= 0x808080;
    benchmark::DoNotOptimize(ViewBitmap->ScanLine(0));
  }
  state.counters["view_w"] = ViewBitmap->Width();
  state.counters["view_h"] = ViewBitmap->Height();
}

// 256 x 256 at 800 % and 64 x 64 at 1600 %.
BENCHMARK(PencilStepAndRender)->Args({256, 3})->Args({64, 4})->Unit(benchmark::kMicrosecond);
BENCHMARK(FillViewBitmap)->Args({256, 3})->Args({64, 4})->Unit(benchmark::kMicrosecond);

}  // namespace
