// What telling a changed file costs: the fingerprint itself, the open of a
// 48 MB BMP document (which prints the bytes as it reads them) and its save
// back to the same file (which reads the file before and after).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/WorkBitmaps.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Fingerprint.h"

namespace {

void BM_Fingerprint(benchmark::State& state) {
  std::vector<uint8_t> bytes(size_t(64) << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 2654435761u >> 13);
  for (auto _ : state) benchmark::DoNotOptimize(plat::FingerprintOf(bytes.data(), bytes.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMillisecond);

// A 4096 x 4096 24-bit BMP in a folder of its own.
struct TBigBmp {
  TBigBmp() {
    Folder = std::filesystem::temp_directory_path() / ("brixel-stamp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    Path = (Folder / "big.bmp").string();
    plat::TBitmap b(4096, 4096, plat::pf24bit);
    for (int y = 0; y < b.Height(); ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int i = 0; i < b.Stride(); ++i) row[i] = uint8_t(i * 7 + y * 13);
    }
    b.SaveToFile(Path);
  }
  ~TBigBmp() { std::filesystem::remove_all(Folder); }
  std::filesystem::path Folder;
  std::string Path;
};

void BM_OpenBmp(benchmark::State& state) {
  TBigBmp file;
  for (auto _ : state) {
    TWorkBitmap doc;
    doc.LoadFromFile(file.Path);
  }
}
BENCHMARK(BM_OpenBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SaveBmpBack(benchmark::State& state) {
  TBigBmp file;
  TWorkBitmap doc;
  doc.LoadFromFile(file.Path);
  for (auto _ : state) doc.SaveToFile(file.Path);
}
BENCHMARK(BM_SaveBmpBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
