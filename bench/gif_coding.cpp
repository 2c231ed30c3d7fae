// Throughput of the frame coders in pixels per second: a photo-like frame, an
// icon-sized frame (per-call overhead) and a 48-frame animation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gif/GIFCoding.h"
#include "platform/system/Stream.h"

namespace {

struct TFrame {
  int Width, Height;
  std::vector<uint8_t> Pixels;
};

// Smooth shading with grain, quantised to 256 indices, like a reduced photo.
TFrame PhotoLike(int width, int height, uint32_t seed) {
  TFrame f{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 128 + 60 * std::sin(x * 0.013 + seed) * std::cos(y * 0.021) +
                 40 * std::sin((x + y) * 0.004);
      v += int(rng() % 9) - 4;
      f.Pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::clamp(v, 0.0, 255.0));
    }
  return f;
}

std::vector<TFrame> Frames(int width, int height, int count) {
  std::vector<TFrame> frames;
  for (int i = 0; i < count; ++i) frames.push_back(PhotoLike(width, height, uint32_t(i + 1)));
  return frames;
}

void Encode(plat::TStream& out, const TFrame& f, int method) {
  WriteGIFFramePixels(out, f.Pixels.data(), f.Width, f.Height, false, 8, 256, method, nullptr);
}

void EncodeFrames(benchmark::State& state, const std::vector<TFrame>& frames, int method) {
  int64_t pixels = 0, coded = 0;
  plat::TMemoryStream out;  // reused, so the stream's growth stays out of the timing
  for (auto _ : state) {
    for (const TFrame& f : frames) {
      out.SetPosition(0);
      Encode(out, f, method);
      pixels += int64_t(f.Pixels.size());
      coded += out.Position();
      benchmark::DoNotOptimize(out.Memory());
    }
  }
  state.SetBytesProcessed(pixels);
  state.counters["coded_per_pixel"] = double(coded) / double(pixels);
}

void DecodeFrames(benchmark::State& state, const std::vector<TFrame>& frames, int method) {
  std::vector<std::vector<uint8_t>> coded;
  for (const TFrame& f : frames) {
    plat::TMemoryStream out;
    Encode(out, f, method);
    coded.push_back(out.Bytes());
  }
  std::vector<uint8_t> buffer;
  int64_t pixels = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < frames.size(); ++i) {
      buffer.resize(frames[i].Pixels.size());
      plat::TBufferStream in(coded[i].data(), int64_t(coded[i].size()));
      ReadGIFFramePixels(in, buffer.data(), frames[i].Width, frames[i].Height, false, 0, nullptr);
      pixels += int64_t(buffer.size());
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(pixels);
}

const std::vector<TFrame>& Photo() {
  static const std::vector<TFrame> f = Frames(1165, 859, 1);
  return f;
}
const std::vector<TFrame>& Icon() {
  static const std::vector<TFrame> f = Frames(16, 16, 1);
  return f;
}
const std::vector<TFrame>& Animation() {
  static const std::vector<TFrame> f = Frames(320, 240, 48);
  return f;
}

void BM_EncodeLZW_Photo(benchmark::State& s) { EncodeFrames(s, Photo(), 0); }
void BM_EncodeRLE_Photo(benchmark::State& s) { EncodeFrames(s, Photo(), 1); }
void BM_DecodeLZW_Photo(benchmark::State& s) { DecodeFrames(s, Photo(), 0); }
void BM_DecodeRLE_Photo(benchmark::State& s) { DecodeFrames(s, Photo(), 1); }
void BM_EncodeLZW_Icon(benchmark::State& s) { EncodeFrames(s, Icon(), 0); }
void BM_DecodeLZW_Icon(benchmark::State& s) { DecodeFrames(s, Icon(), 0); }
void BM_EncodeLZW_Animation(benchmark::State& s) { EncodeFrames(s, Animation(), 0); }
void BM_DecodeLZW_Animation(benchmark::State& s) { DecodeFrames(s, Animation(), 0); }

}  // namespace

BENCHMARK(BM_EncodeLZW_Photo);
BENCHMARK(BM_EncodeRLE_Photo);
BENCHMARK(BM_DecodeLZW_Photo);
BENCHMARK(BM_DecodeRLE_Photo);
BENCHMARK(BM_EncodeLZW_Icon);
BENCHMARK(BM_DecodeLZW_Icon);
BENCHMARK(BM_EncodeLZW_Animation);
BENCHMARK(BM_DecodeLZW_Animation);
