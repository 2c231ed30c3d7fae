// Throughput of the frame coders in pixels per second, side by side with
// giflib: a photo-like 1165 x 859 frame, a 48-frame 320 x 240 animation, a
// 4000 x 3000 frame, and an icon-sized frame (per-call overhead).
//   Decode_*       ours: a whole file read into a picture (TGIFImage)
//   DecodeCoder_*  ours: the frame decoder alone
//   GiflibSlurp_*  giflib: DGifSlurp of the same file from memory
//   Encode_*       ours: the frame encoder
//   GiflibPutLine_* giflib: EGifPutLine row by row into memory
//   LZWVsGiflib_*  the two encoders in turn (see SideBySide.h)
// The counter coded_per_pixel compares the output sizes.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "SideBySide.h"
#include "gif/GIFCoding.h"
#include "gif/GIFImage.h"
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
const std::vector<TFrame>& Big() {
  static const std::vector<TFrame> f = Frames(4000, 3000, 1);
  return f;
}

int64_t PixelCount(const std::vector<TFrame>& frames) {
  int64_t n = 0;
  for (const TFrame& f : frames) n += int64_t(f.Pixels.size());
  return n;
}

// Method 0 LZW, 1 run-length, 2 LZW with late clears (as the frame optimiser may choose).
void Encode(plat::TStream& out, const TFrame& f, int method) {
  WriteGIFFramePixels(out, f.Pixels.data(), f.Width, f.Height, false, 8, 256, method & 1, nullptr, method == 2);
}

// --- giflib ---

struct TGifOut {
  std::vector<uint8_t> Bytes;
};
int WriteToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<TGifOut*>(gif->UserData);
  out->Bytes.insert(out->Bytes.end(), data, data + n);
  return n;
}

struct TGifIn {
  const std::vector<uint8_t>* Bytes;
  size_t Pos;
};
int ReadFromVector(GifFileType* gif, GifByteType* data, int n) {
  auto* in = static_cast<TGifIn*>(gif->UserData);
  size_t k = std::min(size_t(n), in->Bytes->size() - in->Pos);
  std::memcpy(data, in->Bytes->data() + in->Pos, k);
  in->Pos += k;
  return int(k);
}

ColorMapObject* GreyMap() {
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
  return GifMakeMapObject(256, colors);
}

// A whole GIF file of the frames, written by giflib.
std::vector<uint8_t> GiflibWrite(const std::vector<TFrame>& frames) {
  TGifOut out;
  out.Bytes.reserve(size_t(PixelCount(frames)));
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  ColorMapObject* map = GreyMap();
  EGifPutScreenDesc(gif, frames[0].Width, frames[0].Height, 8, 0, map);
  for (const TFrame& f : frames) {
    EGifPutImageDesc(gif, 0, 0, f.Width, f.Height, false, nullptr);
    for (int y = 0; y < f.Height; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(f.Pixels.data() + size_t(y) * size_t(f.Width)),
                  f.Width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out.Bytes;
}

// The same frames written as a picture of ours, for the whole-file read.
std::vector<uint8_t> OwnFile(const std::vector<TFrame>& frames) {
  TGIFImage picture;
  picture.SetWidth(frames[0].Width);
  picture.SetHeight(frames[0].Height);
  for (int i = 0; i < 256; ++i) picture.ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(i), uint8_t(i), uint8_t(i)));
  for (const TFrame& f : frames) {
    auto* frame = new TGIFSubImage(&picture);
    picture.Frames.Append(frame);
    frame->SetBounds(0, 0, f.Width, f.Height);
    for (int y = 0; y < f.Height; ++y)
      std::memcpy(frame->PixelRow(y), f.Pixels.data() + size_t(y) * size_t(f.Width), size_t(f.Width));
  }
  plat::TMemoryStream out;
  picture.SaveToStream(out);
  return out.Bytes();
}

// --- the benchmarks ---

void EncodeFrames(benchmark::State& state, const std::vector<TFrame>& frames, int method) {
  int64_t coded = 0;
  plat::TMemoryStream out;  // reused, so the stream's growth stays out of the timing
  for (auto _ : state) {
    out.SetPosition(0);
    for (const TFrame& f : frames) Encode(out, f, method);
    coded = out.Position();
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
  state.counters["coded_per_pixel"] = double(coded) / double(PixelCount(frames));
}

void GiflibEncode(benchmark::State& state, const std::vector<TFrame>& frames) {
  size_t coded = 0;
  for (auto _ : state) {
    std::vector<uint8_t> bytes = GiflibWrite(frames);
    coded = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
  state.counters["coded_per_pixel"] = double(coded) / double(PixelCount(frames));
}

void DecodeCoder(benchmark::State& state, const std::vector<TFrame>& frames, int method) {
  std::vector<std::vector<uint8_t>> coded;
  for (const TFrame& f : frames) {
    plat::TMemoryStream out;
    Encode(out, f, method);
    coded.push_back(out.Bytes());
  }
  for (auto _ : state) {
    for (size_t i = 0; i < frames.size(); ++i) {
      // A fresh buffer per frame, as a picture allocates one.
      std::unique_ptr<uint8_t[]> buffer(new uint8_t[frames[i].Pixels.size()]);
      plat::TBufferStream in(coded[i].data(), int64_t(coded[i].size()));
      ReadGIFFramePixels(in, buffer.get(), frames[i].Width, frames[i].Height, false, 0, nullptr);
      benchmark::DoNotOptimize(buffer.get());
    }
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
}

void DecodeFile(benchmark::State& state, const std::vector<TFrame>& frames) {
  const std::vector<uint8_t> file = OwnFile(frames);
  for (auto _ : state) {
    TGIFImage picture;
    plat::TBufferStream in(file.data(), int64_t(file.size()));
    picture.LoadFromStream(in);
    benchmark::DoNotOptimize(picture.Frames.ItemCount());
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
}

void GiflibDecode(benchmark::State& state, const std::vector<TFrame>& frames) {
  const std::vector<uint8_t> file = GiflibWrite(frames);
  for (auto _ : state) {
    TGifIn in{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, ReadFromVector, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib could not read the file");
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
}

void LZWVsGiflib(benchmark::State& state, const std::vector<TFrame>& frames) {
  plat::TMemoryStream out;
  size_t theirs = 0;
  bench::Compare(
      state, 15,
      [&] {
        out.SetPosition(0);
        for (const TFrame& f : frames) Encode(out, f, 0);
      },
      [&] { return bench::TimeMs([&] { theirs = GiflibWrite(frames).size(); }); }, "giflib EGifPutLine");
  state.counters["ours_bytes"] = double(out.Position());
  state.counters["peer_bytes"] = double(theirs);
}

#define BRIXEL_CODING_BENCH(Name, Frames)                                           \
  void BM_Decode_##Name(benchmark::State& s) { DecodeFile(s, Frames()); }          \
  void BM_DecodeCoder_##Name(benchmark::State& s) { DecodeCoder(s, Frames(), 0); } \
  void BM_GiflibSlurp_##Name(benchmark::State& s) { GiflibDecode(s, Frames()); }   \
  void BM_Encode_##Name(benchmark::State& s) { EncodeFrames(s, Frames(), 0); }     \
  void BM_GiflibPutLine_##Name(benchmark::State& s) { GiflibEncode(s, Frames()); } \
  BENCHMARK(BM_Decode_##Name)->Unit(benchmark::kMillisecond);                      \
  BENCHMARK(BM_DecodeCoder_##Name)->Unit(benchmark::kMillisecond);                 \
  BENCHMARK(BM_GiflibSlurp_##Name)->Unit(benchmark::kMillisecond);                 \
  BENCHMARK(BM_Encode_##Name)->Unit(benchmark::kMillisecond);                      \
  BENCHMARK(BM_GiflibPutLine_##Name)->Unit(benchmark::kMillisecond);                 \
  void BM_LZWVsGiflib_##Name(benchmark::State& s) { LZWVsGiflib(s, Frames()); }     \
  BENCHMARK(BM_LZWVsGiflib_##Name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BRIXEL_CODING_BENCH(Photo, Photo)
BRIXEL_CODING_BENCH(Animation, Animation)
BRIXEL_CODING_BENCH(Big, Big)

void BM_EncodeRLE_Photo(benchmark::State& s) { EncodeFrames(s, Photo(), 1); }
void BM_DecodeRLE_Photo(benchmark::State& s) { DecodeCoder(s, Photo(), 1); }
void BM_EncodeLZW_Icon(benchmark::State& s) { EncodeFrames(s, Icon(), 0); }
void BM_DecodeLZW_Icon(benchmark::State& s) { DecodeCoder(s, Icon(), 0); }
void BM_EncodeLate_Photo(benchmark::State& s) { EncodeFrames(s, Photo(), 2); }
void BM_EncodeLate_Animation(benchmark::State& s) { EncodeFrames(s, Animation(), 2); }
void BM_EncodeLate_Big(benchmark::State& s) { EncodeFrames(s, Big(), 2); }
BENCHMARK(BM_EncodeRLE_Photo);
BENCHMARK(BM_EncodeLate_Photo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLate_Animation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLate_Big)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRLE_Photo);
BENCHMARK(BM_EncodeLZW_Icon);
BENCHMARK(BM_DecodeLZW_Icon);

}  // namespace
