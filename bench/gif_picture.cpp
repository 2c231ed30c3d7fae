// A 48-frame 320 x 240 animation: the first frame as a bitmap, rendering every
// frame, optimising the frames, and what a painter's paint step costs the UI
// thread (drawing a frame that is already rendered). Reported per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "gif/GIFImage.h"

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 48;

// A gradient background with a ball that moves; every frame is full size.
std::unique_ptr<TGIFImage> Animation() {
  auto picture = std::make_unique<TGIFImage>();
  picture->PaintOptions &= uint16_t(~dfDither);
  picture->SetWidth(kWidth);
  picture->SetHeight(kHeight);
  for (int i = 0; i < 255; ++i) picture->ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(i), uint8_t(255 - i), 90));
  for (int k = 0; k < kFrames; ++k) {
    auto* frame = new TGIFSubImage(picture.get());
    picture->Frames.Append(frame);
    frame->SetBounds(0, 0, kWidth, kHeight);
    auto* gce = new TGIFGraphicControlExtension(frame);
    frame->ExtensionList.Append(gce);
    gce->SetFrameDelay(5);
    int cx = 20 + k * 6, cy = 120;
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = frame->PixelRow(y);
      for (int x = 0; x < kWidth; ++x) {
        int dx = x - cx, dy = y - cy;
        row[x] = dx * dx + dy * dy < 400 ? 254 : uint8_t((x + y) * 253 / (kWidth + kHeight));
      }
    }
  }
  return picture;
}

TGIFImage& Shared() {
  static std::unique_ptr<TGIFImage> picture = Animation();
  return *picture;
}

void BM_WholeBitmap(benchmark::State& state) {
  TGIFImage& picture = Shared();
  for (auto _ : state) {
    picture.DropBitmap();
    picture.Frames.FrameAt(0)->DiscardBitmap();
    benchmark::DoNotOptimize(picture.WholeBitmap());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WholeBitmap)->Unit(benchmark::kMicrosecond);

void BM_RenderFrames(benchmark::State& state) {
  TGIFImage& picture = Shared();
  picture.PaintOptions = state.range(0) ? uint16_t(dfDither) : uint16_t(0);
  for (int i = 0; i < kFrames; ++i) picture.Frames.FrameAt(i)->SetFramePalette(nullptr);
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      TGIFSubImage* frame = picture.Frames.FrameAt(i);
      frame->DiscardBitmap();
      benchmark::DoNotOptimize(frame->FrameBitmap());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetLabel(state.range(0) ? "dithered" : "plain");
  picture.PaintOptions = 0;
  for (int i = 0; i < kFrames; ++i) picture.Frames.FrameAt(i)->SetFramePalette(nullptr);
}
BENCHMARK(BM_RenderFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OptimizeFrames(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TGIFImage copy;
    copy.Assign(Shared());
    state.ResumeTiming();
    copy.OptimizeFrames(opMaskUnchanged | opTrimBorders, 0, 0, 8);
    benchmark::DoNotOptimize(copy.Frames.ItemCount());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_OptimizeFrames)->Unit(benchmark::kMillisecond);

// The paint step of a painter: the frame is rendered ahead on the painter's thread.
void BM_PaintStepOnUiThread(benchmark::State& state) {
  TGIFImage& picture = Shared();
  plat::TBitmap target(kWidth, kHeight, plat::pf24bit);
  for (int i = 0; i < kFrames; ++i) picture.Frames.FrameAt(i)->FrameBitmap();
  int k = 0;
  for (auto _ : state) {
    picture.Frames.FrameAt(k)->DrawFrame(target.Canvas(), plat::Rect(0, 0, kWidth, kHeight), true, false);
    k = (k + 1) % kFrames;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintStepOnUiThread)->Unit(benchmark::kMicrosecond);

}  // namespace
