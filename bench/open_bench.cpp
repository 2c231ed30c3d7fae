// Opening a large 24-bit BMP to a shown main window, beside reading the file
// alone, in one binary. The counters say how many 32-bit copies of the
// picture the heap held at its peak during the open (operator new counted).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "mainwindow/Main.h"
#include "mainwindow/imageBrowseUnit.h"
#include "mainwindow/tests/MainWidgets.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Files.h"
#include "platform/ui/Application.h"

namespace {

// Live counts the bytes currently held through the operators below; Peak is the highest Live since
// a benchmark last set it to Live.
std::atomic<int64_t> Live{0}, Peak{0};

void Count(int64_t n) {
  const int64_t now = Live.fetch_add(n) + n;
  int64_t p = Peak.load();
  // On failure compare_exchange_weak reloads p, so the loop stops once Peak already holds at least
  // now, and a concurrent smaller total can never lower it.
  while (now > p && !Peak.compare_exchange_weak(p, now)) {
  }
}

}  // namespace

// Each block carries its size in front, so delete can count it off.
void* operator new(size_t n) {
  // A 16-byte header, not 8, holds the size and keeps the returned pointer at malloc's alignment
  // up to 16.
  auto* p = static_cast<size_t*>(std::malloc(n + 16));
  if (!p) throw std::bad_alloc();
  *p = n;
  Count(int64_t(n));
  return reinterpret_cast<char*>(p) + 16;
}
void operator delete(void* q) noexcept {
  if (!q) return;
  // Steps back over the same 16 bytes, so only blocks from the operator new above may reach here.
  auto* p = reinterpret_cast<size_t*>(static_cast<char*>(q) - 16);
  Count(-int64_t(*p));
  std::free(p);
}
void operator delete(void* q, size_t) noexcept { operator delete(q); }
// Large pixel buffers come aligned.
void* operator new(size_t n, std::align_val_t a) {
  // One alignment unit in front holds the size, and the total is rounded up to a multiple of a, as
  // aligned_alloc needs: a = 64, n = 100 gives 227 / 64 * 64 = 192 bytes, with the payload at p +
  // 64.
  auto* p = static_cast<char*>(std::aligned_alloc(size_t(a), (n + size_t(a) + size_t(a) - 1) / size_t(a) * size_t(a)));
  if (!p) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(p) = n;
  Count(int64_t(n));
  return p + size_t(a);
}
void operator delete(void* q, std::align_val_t a) noexcept {
  if (!q) return;
  char* p = static_cast<char*>(q) - size_t(a);
  Count(-int64_t(*reinterpret_cast<size_t*>(p)));
  std::free(p);
}
// The sized forms forward, so every release is counted off.
void operator delete(void* q, size_t, std::align_val_t a) noexcept { operator delete(q, a); }

namespace {

constexpr int kSide = 4096;

std::string Dir() {
  static std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "brixel-open-XXXXXX").string();
    // mkdtemp fills in XXXXXX in t's own buffer and creates the folder; the static makes the
    // bitmap and the program folder share it.
    return std::string(mkdtemp(t.data())) + "/";
  }();
  return dir;
}

const std::string& BigBmp() {
  static std::string path = [] {
    plat::TBitmap b(kSide, kSide, plat::pf24bit);
    for (int y = 0; y < kSide; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < kSide * 3; ++x) row[x] = uint8_t(x * 7 + y * 13);
    }
    std::string p = Dir() + "big.bmp";
    b.SaveToFile(p);
    return p;
  }();
  return path;
}

void StartApplication() {
  static plat::TApplication* app = [] {
    // The last argument 0 keeps a platform the user already set; otherwise Qt runs without a
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "open_bench";
    static char* argv[] = {name, nullptr};
    plat::SetProgramFolderForTest(Dir());
    return new plat::TApplication(argc, argv);
  }();
  (void)app;
}

void CopiesAtPeak(benchmark::State& state, int64_t base) {
  // One 32-bit copy is 4096 * 4096 * 4 = 67,108,864 bytes, so a peak 134,217,728 bytes above base
  // reads as 2; base is the last iteration's.
  state.counters["peak_copies"] = double(Peak.load() - base) / (int64_t(kSide) * kSide * 4);
}

void BM_ReadBmp(benchmark::State& state) {
  const std::string& path = BigBmp();
  int64_t base = 0;
  for (auto _ : state) {
    base = Live.load();
    Peak.store(base);
    plat::TBitmap b;
    b.LoadFromFile(path);
    benchmark::DoNotOptimize(b.Bits());
  }
  CopiesAtPeak(state, base);
}
BENCHMARK(BM_ReadBmp)->Unit(benchmark::kMillisecond);

void BM_OpenToShownWindow(benchmark::State& state) {
  const std::string& path = BigBmp();
  StartApplication();
  int64_t base = 0;
  for (auto _ : state) {
    // Making and showing the window is left out of the timing, and base is taken after it, so
    // neither its time nor its memory counts against the open.
    state.PauseTiming();
    auto form = std::make_unique<TMainForm>();
    form->resize(800, 600);
    form->show();
    QApplication::processEvents();
    base = Live.load();
    Peak.store(base);
    state.ResumeTiming();
    Navigator(*form)->OpenImage(path);
    QApplication::processEvents();  // the first paint of the view and the navigator
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
  CopiesAtPeak(state, base);
}
BENCHMARK(BM_OpenToShownWindow)->Unit(benchmark::kMillisecond);

}  // namespace
