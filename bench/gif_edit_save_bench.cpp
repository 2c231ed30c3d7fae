// One pixel edited in one frame of a long animation, then saved: what a save
// costs when only the edit is new. The animations:
//   recording  the screen recording of Recording.h (ffmpeg's test picture,
//              300 frames of 1280 x 720), opened as the navigator opens it
//              and edited as the pencil edits it, then saved over its file
//              as Ctrl+S saves it; beside it gifsicle, run as a process,
//              replaces that frame with the same frame edited
//   same       16,000 or 65,535 identical 1 x 1 frames
// Timed: the edit and the save (a temporary file, fsync, rename); the load
// before it is timed on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchFiles.h"
#include "Recording.h"
#include "documents/GifDocuments.h"
#include "gif/GIFImage.h"
#include "testsupport/GifEditOracle.h"

namespace {

// Where the pixel edits go: below the test picture's moving parts, in every
// frame's rectangle.
constexpr int kEditX = 640, kEditY = 600;

// A copy of the file that a save may replace.
std::string WorkCopy(const std::string& file) {
  const std::string copy = file + ".work.gif";
  std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// One pixel of the frame in another colour of its palette, as a pencil
// click leaves it; false when the frame has no other colour.
bool EditPixel(TGifImageGroup& doc, int frame, int x, int y) {
  TWorkFrame& f = *doc.GetFrame(frame);
  plat::TColor c = 0;
  if (!giforacle::OtherColor(f, x, y, c)) return false;
  giforacle::Stroke(f, [&](TSelectBitmap& b) { b.Image->SetPixelColor(x, y, c); });
  return true;
}

// Frame n of the file alone, one pixel of it in another index: what gifsicle
// puts in its place. Empty when gifsicle cannot cut it out.
std::string EditedFrameFile(const std::string& file, int n) {
  const std::string cut = file + ".frame" + std::to_string(n) + ".gif";
  if (std::isnan(bench::CommandMs("gifsicle '" + file + "' '#" + std::to_string(n) + "' -o '" + cut + "'")))
    return "";
  TGIFImage picture;
  picture.LoadFromFile(cut);
  TGIFSubImage* f = picture.Frames.FrameAt(0);
  const plat::TRect r = f->BoundsRect();
  const int x = kEditX - r.Left, y = kEditY - r.Top;
  if (x < 0 || y < 0 || kEditX >= r.Right || kEditY >= r.Bottom) return "";
  uint8_t& pixel = f->PixelRow(y)[x];
  pixel = uint8_t(pixel ^ 1);
  picture.SaveToFile(cut);
  return cut;
}

void BM_RecordingOpen(benchmark::State& state) {
  const std::string& file = bench::Recording(state);
  if (file.empty()) return;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TGifImageGroup doc;
    doc.LoadFromFile(file);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["frames"] = doc.Count();
  }
}
BENCHMARK(BM_RecordingOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer's time is gifsicle's whole process: its start, reading and
// decoding the recording and the frame, writing the file and an fsync of it.
void BM_RecordingPixelEditSave(benchmark::State& state) {
  const std::string& file = bench::Recording(state);
  if (file.empty()) return;
  const int n = int(state.range(0));
  const std::string frame = EditedFrameFile(file, n);
  if (frame.empty()) {
    state.SkipWithError("gifsicle is needed to cut the frame out");
    return;
  }
  const std::string peerOut = file + ".replaced.gif";
  std::unique_ptr<TGifImageGroup> doc;
  std::string path;
  bool edited = true;
  bench::Compare(
      state, 3,
      [&] {
        edited = EditPixel(*doc, n, kEditX, kEditY) && edited;
        doc->SaveToFile(path);
      },
      [&] {
        return bench::CommandMs("gifsicle '" + file + "' --replace '#" + std::to_string(n) + "' '" + frame +
                                "' -o '" + peerOut + "' && sync '" + peerOut + "'");
      },
      "gifsicle --replace",
      [&] {
        path = WorkCopy(file);
        doc = std::make_unique<TGifImageGroup>();
        doc->LoadFromFile(path);
      });
  if (!edited) state.SkipWithError("the frame has no other colour to paint with");
  state.counters["ours_bytes"] = double(bench::FileBytes(path));
  state.counters["peer_bytes"] = double(bench::FileBytes(peerOut));
}
BENCHMARK(BM_RecordingPixelEditSave)->Arg(3)->Arg(150)->Arg(298)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
