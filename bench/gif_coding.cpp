// Throughput of the frame coders in pixels per second, side by side with
// giflib: a photo-like 1165 x 859 frame, 48-frame 320 x 240 animations (photo-
// like at 256 colours and at 64 colours coded at 6 bits, and a ball over a
// smooth gradient at 64 colours), a 4000 x 3000 frame, and an icon-sized
// frame (per-call overhead).
//   Decode_*       ours: a whole file read into a picture (TGIFImage)
//   DecodeCoder_*  ours: the frame decoder alone
//   GiflibSlurp_*  giflib: DGifSlurp of the same file from memory
//   Encode_*       ours: the frame encoder
//   GiflibPutLine_* giflib: EGifPutLine row by row into memory
//   LZWVsGiflib_*  the two encoders in turn (see SideBySide.h). Inside the
//                  timers: ours WriteGIFFramePixels of every frame into a
//                  reused memory stream; giflib EGifOpen, the screen and image
//                  descriptors, EGifPutLine of every row and EGifCloseFile
//                  into a reused vector (so neither pays for the sink growing)
//   DecodeVsGiflib_* the two readers in turn on the file giflib wrote, held in
//                  memory: ours TGIFImage::LoadFromStream, giflib DGifOpen,
//                  DGifSlurp and DGifCloseFile; each keeps every frame's pixels
// Before timing, the side-by-side rows check that what each side wrote
// decodes (with giflib) to the frames, and that what each side read is them.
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

// The frames of one benchmark and the bits per pixel they are coded with.
struct TFrames {
  int Depth;
  std::vector<TFrame> List;
};

// Smooth shading with grain, quantised to `colors` indices, like a reduced photo.
TFrame PhotoLike(int width, int height, uint32_t seed, int colors) {
  TFrame f{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 128 + 60 * std::sin(x * 0.013 + seed) * std::cos(y * 0.021) +
                 40 * std::sin((x + y) * 0.004);
      v += int(rng() % 9) - 4;
      f.Pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(int(std::clamp(v, 0.0, 255.0)) * colors / 256);
    }
  return f;
}

TFrames Frames(int width, int height, int count, int depth = 8) {
  TFrames frames{depth, {}};
  for (int i = 0; i < count; ++i) frames.List.push_back(PhotoLike(width, height, uint32_t(i + 1), 1 << depth));
  return frames;
}

const TFrames& Photo() {
  static const TFrames f = Frames(1165, 859, 1);
  return f;
}
const TFrames& Icon() {
  static const TFrames f = Frames(16, 16, 1);
  return f;
}
const TFrames& Animation() {
  static const TFrames f = Frames(320, 240, 48);
  return f;
}
const TFrames& Animation64() {
  static const TFrames f = Frames(320, 240, 48, 6);
  return f;
}
// A ball moving over a smooth gradient, 64 colours at 6 bits: long strings, few codes.
const TFrames& Ball64() {
  static const TFrames f = [] {
    TFrames frames{6, {}};
    for (int k = 0; k < 48; ++k) {
      TFrame frame{320, 240, std::vector<uint8_t>(320 * 240)};
      for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
          const int dx = x - (20 + k * 6), dy = y - 120;
          frame.Pixels[size_t(y) * 320 + size_t(x)] = dx * dx + dy * dy < 400 ? 63 : uint8_t((x + y) * 62 / 560);
        }
      frames.List.push_back(std::move(frame));
    }
    return frames;
  }();
  return f;
}
const TFrames& Big() {
  static const TFrames f = Frames(4000, 3000, 1);
  return f;
}

int64_t PixelCount(const TFrames& frames) {
  int64_t n = 0;
  for (const TFrame& f : frames.List) n += int64_t(f.Pixels.size());
  return n;
}

// Method 0 LZW, 1 run-length, 2 LZW with late clears (as the frame optimiser may choose).
void Encode(plat::TStream& out, const TFrame& f, int depth, int method) {
  WriteGIFFramePixels(out, f.Pixels.data(), f.Width, f.Height, false, depth, 1 << depth, method & 1, nullptr,
                      method == 2);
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

ColorMapObject* GreyMap(int depth) {
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
  return GifMakeMapObject(1 << depth, colors);
}

// A whole GIF file of the frames, written by giflib into out (emptied first;
// its room is kept from one call to the next).
void GiflibWrite(const TFrames& frames, TGifOut& out) {
  out.Bytes.clear();
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  ColorMapObject* map = GreyMap(frames.Depth);
  EGifPutScreenDesc(gif, frames.List[0].Width, frames.List[0].Height, frames.Depth, 0, map);
  for (const TFrame& f : frames.List) {
    EGifPutImageDesc(gif, 0, 0, f.Width, f.Height, false, nullptr);
    for (int y = 0; y < f.Height; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(f.Pixels.data() + size_t(y) * size_t(f.Width)), f.Width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
}

std::vector<uint8_t> GiflibFile(const TFrames& frames) {
  TGifOut out;
  GiflibWrite(frames, out);
  return out.Bytes;
}

// Whether giflib reads the file as exactly these frames.
bool GiflibReadsFrames(const std::vector<uint8_t>& file, const TFrames& frames) {
  TGifIn in{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadFromVector, &error);
  bool same = gif && DGifSlurp(gif) == GIF_OK && gif->ImageCount == int(frames.List.size());
  for (int i = 0; same && i < gif->ImageCount; ++i) {
    const TFrame& f = frames.List[size_t(i)];
    const SavedImage& image = gif->SavedImages[i];
    same = image.ImageDesc.Width == f.Width && image.ImageDesc.Height == f.Height &&
           std::memcmp(image.RasterBits, f.Pixels.data(), f.Pixels.size()) == 0;
  }
  if (gif) DGifCloseFile(gif, &error);
  return same;
}

// Our encoder's frames in a GIF file around them, for giflib to read.
std::vector<uint8_t> OwnCodedFile(const TFrames& frames) {
  const TFrame& first = frames.List[0];
  const auto le16 = [](std::vector<uint8_t>& b, int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
  le16(file, first.Width);
  le16(file, first.Height);
  file.push_back(uint8_t(0x80 | (frames.Depth - 1) << 4 | (frames.Depth - 1)));
  file.push_back(0);
  file.push_back(0);
  for (int i = 0; i < 1 << frames.Depth; ++i) file.insert(file.end(), 3, uint8_t(i));
  for (const TFrame& f : frames.List) {
    file.push_back(0x2C);
    le16(file, 0);
    le16(file, 0);
    le16(file, f.Width);
    le16(file, f.Height);
    file.push_back(0);
    plat::TMemoryStream data;
    Encode(data, f, frames.Depth, 0);
    const std::vector<uint8_t> bytes = data.Bytes();
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  file.push_back(0x3B);
  return file;
}

// Whether our reader reads the file as exactly these frames.
bool OursReadsFrames(const std::vector<uint8_t>& file, const TFrames& frames) {
  TGIFImage picture;
  plat::TBufferStream in(file.data(), int64_t(file.size()));
  picture.LoadFromStream(in);
  bool same = picture.Frames.ItemCount() == int(frames.List.size());
  for (int i = 0; same && i < picture.Frames.ItemCount(); ++i) {
    const TFrame& f = frames.List[size_t(i)];
    TGIFSubImage& frame = *picture.Frames.FrameAt(i);
    const plat::TRect r = frame.BoundsRect();
    same = r.Right - r.Left == f.Width && r.Bottom - r.Top == f.Height;
    for (int y = 0; same && y < f.Height; ++y)
      same = std::memcmp(frame.PixelRow(y), f.Pixels.data() + size_t(y) * size_t(f.Width), size_t(f.Width)) == 0;
  }
  return same;
}

// The same frames written as a picture of ours, for the whole-file read.
std::vector<uint8_t> OwnFile(const TFrames& frames) {
  TGIFImage picture;
  picture.SetWidth(frames.List[0].Width);
  picture.SetHeight(frames.List[0].Height);
  for (int i = 0; i < 1 << frames.Depth; ++i)
    picture.ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(i), uint8_t(i), uint8_t(i)));
  for (const TFrame& f : frames.List) {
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

void EncodeFrames(benchmark::State& state, const TFrames& frames, int method) {
  int64_t coded = 0;
  plat::TMemoryStream out;  // reused, so the stream's growth stays out of the timing
  for (auto _ : state) {
    out.SetPosition(0);
    for (const TFrame& f : frames.List) Encode(out, f, frames.Depth, method);
    coded = out.Position();
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
  state.counters["coded_per_pixel"] = double(coded) / double(PixelCount(frames));
}

void GiflibEncode(benchmark::State& state, const TFrames& frames) {
  TGifOut out;
  for (auto _ : state) {
    GiflibWrite(frames, out);
    benchmark::DoNotOptimize(out.Bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
  state.counters["coded_per_pixel"] = double(out.Bytes.size()) / double(PixelCount(frames));
}

void DecodeCoder(benchmark::State& state, const TFrames& frames, int method) {
  std::vector<std::vector<uint8_t>> coded;
  for (const TFrame& f : frames.List) {
    plat::TMemoryStream out;
    Encode(out, f, frames.Depth, method);
    coded.push_back(out.Bytes());
  }
  for (auto _ : state) {
    for (size_t i = 0; i < frames.List.size(); ++i) {
      // A fresh buffer per frame, as a picture allocates one.
      std::unique_ptr<uint8_t[]> buffer(new uint8_t[frames.List[i].Pixels.size()]);
      plat::TBufferStream in(coded[i].data(), int64_t(coded[i].size()));
      ReadGIFFramePixels(in, buffer.get(), frames.List[i].Width, frames.List[i].Height, false, 0, nullptr);
      benchmark::DoNotOptimize(buffer.get());
    }
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
}

void DecodeFile(benchmark::State& state, const TFrames& frames) {
  const std::vector<uint8_t> file = OwnFile(frames);
  for (auto _ : state) {
    TGIFImage picture;
    plat::TBufferStream in(file.data(), int64_t(file.size()));
    picture.LoadFromStream(in);
    benchmark::DoNotOptimize(picture.Frames.ItemCount());
  }
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
}

// DGifOpen, DGifSlurp and DGifCloseFile of the file in memory; false when it fails.
bool GiflibSlurp(const std::vector<uint8_t>& file) {
  TGifIn in{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadFromVector, &error);
  if (!gif) return false;
  const bool read = DGifSlurp(gif) == GIF_OK;
  benchmark::DoNotOptimize(gif->SavedImages);
  DGifCloseFile(gif, &error);
  return read;
}

void GiflibDecode(benchmark::State& state, const TFrames& frames) {
  const std::vector<uint8_t> file = GiflibFile(frames);
  for (auto _ : state)
    if (!GiflibSlurp(file)) state.SkipWithError("giflib could not read the file");
  state.SetBytesProcessed(state.iterations() * PixelCount(frames));
}

void LZWVsGiflib(benchmark::State& state, const TFrames& frames) {
  if (!GiflibReadsFrames(OwnCodedFile(frames), frames)) return state.SkipWithError("giflib reads other pixels from ours");
  if (!GiflibReadsFrames(GiflibFile(frames), frames)) return state.SkipWithError("giflib reads other pixels from its own");
  plat::TMemoryStream out;
  TGifOut theirs;
  bench::Compare(
      state, 15,
      [&] {
        out.SetPosition(0);
        for (const TFrame& f : frames.List) Encode(out, f, frames.Depth, 0);
      },
      [&] { return bench::TimeMs([&] { GiflibWrite(frames, theirs); }); }, "giflib EGifPutLine");
  state.counters["ours_bytes"] = double(out.Position());
  state.counters["peer_bytes"] = double(theirs.Bytes.size());
}

void DecodeVsGiflib(benchmark::State& state, const TFrames& frames) {
  const std::vector<uint8_t> file = GiflibFile(frames);
  if (!OursReadsFrames(file, frames)) return state.SkipWithError("ours reads other pixels");
  if (!GiflibReadsFrames(file, frames)) return state.SkipWithError("giflib reads other pixels");
  bool read = true;
  bench::Compare(
      state, 15,
      [&] {
        TGIFImage picture;
        plat::TBufferStream in(file.data(), int64_t(file.size()));
        picture.LoadFromStream(in);
        benchmark::DoNotOptimize(picture.Frames.ItemCount());
      },
      [&] { return bench::TimeMs([&] { read &= GiflibSlurp(file); }); }, "giflib DGifSlurp");
  if (!read) state.SkipWithError("giflib could not read the file");
}

#define BRIXEL_CODING_BENCH(Name, Frames)                                               \
  void BM_Decode_##Name(benchmark::State& s) { DecodeFile(s, Frames()); }              \
  void BM_DecodeCoder_##Name(benchmark::State& s) { DecodeCoder(s, Frames(), 0); }     \
  void BM_GiflibSlurp_##Name(benchmark::State& s) { GiflibDecode(s, Frames()); }       \
  void BM_Encode_##Name(benchmark::State& s) { EncodeFrames(s, Frames(), 0); }         \
  void BM_GiflibPutLine_##Name(benchmark::State& s) { GiflibEncode(s, Frames()); }     \
  BENCHMARK(BM_Decode_##Name)->Unit(benchmark::kMillisecond);                          \
  BENCHMARK(BM_DecodeCoder_##Name)->Unit(benchmark::kMillisecond);                     \
  BENCHMARK(BM_GiflibSlurp_##Name)->Unit(benchmark::kMillisecond);                     \
  BENCHMARK(BM_Encode_##Name)->Unit(benchmark::kMillisecond);                          \
  BENCHMARK(BM_GiflibPutLine_##Name)->Unit(benchmark::kMillisecond);                   \
  void BM_LZWVsGiflib_##Name(benchmark::State& s) { LZWVsGiflib(s, Frames()); }        \
  BENCHMARK(BM_LZWVsGiflib_##Name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); \
  void BM_DecodeVsGiflib_##Name(benchmark::State& s) { DecodeVsGiflib(s, Frames()); }  \
  BENCHMARK(BM_DecodeVsGiflib_##Name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BRIXEL_CODING_BENCH(Photo, Photo)
BRIXEL_CODING_BENCH(Animation, Animation)
BRIXEL_CODING_BENCH(Animation64, Animation64)
BRIXEL_CODING_BENCH(Ball64, Ball64)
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
