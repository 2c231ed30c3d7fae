// One pixel edited in one frame of a long animation, then saved: what a save
// costs when only the edit is new. The animations are made here:
//   recording  300 frames of 1280 x 720 as a screen recorder writes them
//              (ffmpeg's palettegen/paletteuse with diff_mode=rectangle):
//              one full first frame, then only the rectangle that changed
//              (a box moving across a still picture and a counter)
//   same       16,000 or 65,535 identical 1 x 1 frames
// Timed: the edit and the save (a temporary file, fsync, rename); the load
// before it is not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchFiles.h"
#include "documents/GifDocuments.h"

namespace {

constexpr int kW = 1280, kH = 720, kRecorded = 300, kBox = 160;

int BoxLeft(int k) { return (k * 37) % (kW - kBox); }

uint8_t Still(int x, int y) { return uint8_t(bench::Shade(x, y, 1) & 0xF8); }

// The screen of frame k at (x, y).
uint8_t Recorded(int k, int x, int y) {
  if (x >= BoxLeft(k) && x < BoxLeft(k) + kBox && y >= 200 && y < 200 + kBox) return uint8_t(1 + (k % 5));
  if (x < 96 && y < 32) return uint8_t(200 + ((x / 8 + k) % 10));  // the counter
  return Still(x, y);
}

void AddRect(TGIFImage& picture, int k, int left, int top, int right, int bottom) {
  auto* frame = new TGIFSubImage(&picture);
  picture.Frames.Append(frame);
  frame->SetBounds(left, top, right - left, bottom - top);
  auto* gce = new TGIFGraphicControlExtension(frame);
  frame->ExtensionList.Append(gce);
  gce->SetFrameDelay(4);
  gce->SetDisposalMethod(1);
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = frame->PixelRow(y - top);
    for (int x = left; x < right; ++x) row[x - left] = Recorded(k, x, y);
  }
}

const std::string& Recording() {
  static const std::string path = [] {
    const std::string p = bench::TempDir() + "/recording.gif";
    TGIFImage picture;
    picture.SetWidth(kW);
    picture.SetHeight(kH);
    for (int i = 0; i < 256; ++i)
      picture.ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(i), uint8_t((i * 7) & 255), uint8_t(255 - i)));
    AddRect(picture, 0, 0, 0, kW, kH);
    for (int k = 1; k < kRecorded; ++k) {
      // What changed: the counter, the box where it was and where it is.
      AddRect(picture, k, 0, 0, std::max(BoxLeft(k - 1), BoxLeft(k)) + kBox, 200 + kBox);
    }
    picture.SaveToFile(p);
    return p;
  }();
  return path;
}

const std::string& SameFrames(int frames) {
  static std::string paths[2];
  std::string& p = paths[frames > 20000];
  if (p.empty()) {
    p = bench::TempDir() + "/same" + std::to_string(frames) + ".gif";
    bench::WriteGif(p, 1, 1, frames, [](int, int, int) { return uint8_t(3); });
  }
  return p;
}

void EditAndSave(benchmark::State& state, const std::string& file, int frame, int x, int y, bool rle = false) {
  const std::string out = file + ".saved.gif";
  for (auto _ : state) {
    TGifImageGroup doc;
    doc.LoadFromFile(file);
    const auto start = std::chrono::steady_clock::now();
    if (rle) doc.SetCompression(1);
    TWorkFrame& f = *doc.GetFrame(frame);
    f.Image->SetPixelColor(x, y, f.Image->PixelColor(x, y) ^ 0x0000FF);
    f.Image->Changed();
    f.Modified = true;
    doc.SaveToFile(out);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["bytes_ratio"] = double(bench::FileBytes(out)) / double(bench::FileBytes(file));
}

void BM_RecordingPixelEditSave(benchmark::State& state) {
  EditAndSave(state, Recording(), int(state.range(0)), 640, 600);
}
BENCHMARK(BM_RecordingPixelEditSave)->Arg(3)->Arg(150)->Arg(298)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SameFramesPixelEditSave(benchmark::State& state) {
  EditAndSave(state, SameFrames(int(state.range(0))), 0, 0, 0);
}
BENCHMARK(BM_SameFramesPixelEditSave)->Arg(16000)->Arg(65535)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Every frame written anew: the compression changed too.
void BM_SameFramesRunLengthSave(benchmark::State& state) {
  EditAndSave(state, SameFrames(int(state.range(0))), 0, 0, 0, true);
}
BENCHMARK(BM_SameFramesRunLengthSave)->Arg(16000)->Arg(65535)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
