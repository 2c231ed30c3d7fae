// Colour reduction of a photo-like 1165 x 859 picture: the octree to 256, 16
// and 2 colours with every dither mode, the fixed palettes with nearest colour
// and Floyd-Steinberg, the fast lookup's cache hits, ImageMagick's convert
// (one thread) on the same picture for reference, and the octree to 256
// colours in turn with Pillow's (see SideBySide.h); and the colour reduction
// dialog's "Optimal" change of a 2000 x 2000 photo in turn with Pillow's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "SideBySide.h"
#include "gif/GIFDither.h"
#include "documents/PaletteRemap.h"
#include "documents/WorkBitmaps.h"
#include "gif/GIFReduce.h"

namespace {

constexpr int kWidth = 1165, kHeight = 859;

// Smooth gradients with a little noise, so neighbouring pixels are close but rarely equal.
plat::TBitmap& Photo() {
  static const std::unique_ptr<plat::TBitmap> photo = [] {
    auto b = std::make_unique<plat::TBitmap>(kWidth, kHeight, plat::pf24bit);
    uint32_t seed = 12345;
    auto noise = [&] {
      seed = seed * 1664525u + 1013904223u;
      return int(seed >> 28) - 8;
    };
    auto clamp = [](double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* p = b->ScanLine(y);
      for (int x = 0; x < kWidth; ++x, p += 3) {
        const double fx = double(x) / kWidth, fy = double(y) / kHeight;
        p[2] = clamp(255 * fx * (1 - 0.4 * fy) + noise());
        p[1] = clamp(60 + 150 * fy + 40 * std::sin(9 * fx) + noise());
        p[0] = clamp(128 + 110 * std::sin(5 * (fx + fy)) * std::cos(3 * fy) + noise());
      }
    }
    return b;
  }();
  return *photo;
}

void SetRate(benchmark::State& state) {
  state.counters["Mpx/s"] = benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6,
                                               benchmark::Counter::kIsRate);
}

// args: method, dither mode, bits
void BM_Reduce(benchmark::State& state) {
  plat::TBitmap& photo = Photo();
  for (auto _ : state) {
    auto result = ReduceBitmapColors(photo, TColorReduction(state.range(0)), TDitherMode(state.range(1)),
                                     int(state.range(2)), nullptr);
    benchmark::DoNotOptimize(result.get());
  }
  SetRate(state);
}

void OctreeArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"method", "dither", "bits"});
  for (int bits : {8, 4, 1})
    for (int mode = 0; mode <= 6; ++mode) b->Args({rmQuantize, mode, bits});
}

void FixedArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"method", "dither", "bits"});
  for (int method = rmSystem20; method <= rmCube216; ++method)
    for (int mode : {0, 1}) b->Args({method, mode, 0});
}

BENCHMARK(BM_Reduce)->Apply(OctreeArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce)->Apply(FixedArgs)->Unit(benchmark::kMillisecond);

void BM_OctreePalette(benchmark::State& state) {
  plat::TBitmap& photo = Photo();
  for (auto _ : state) benchmark::DoNotOptimize(QuantizedPaletteOfBitmap(photo, 256, 8, false));
  SetRate(state);
}
BENCHMARK(BM_OctreePalette)->Unit(benchmark::kMillisecond);

// The fast lookup with a count of the colours its cache answered.
class TCountingLookup : public TFastColorLookup {
public:
  using TFastColorLookup::TFastColorLookup;
  uint8_t MapColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                   uint8_t& b) override {
    ++Calls;
    Hits += Known(size_t(CacheKey(red, green, blue)));
    return TFastColorLookup::MapColor(red, green, blue, r, g, b);
  }
  int64_t Calls = 0, Hits = 0;
};

template <class Engine>
void BM_CacheHits(benchmark::State& state) {
  plat::TBitmap& photo = Photo();
  const plat::HPALETTE palette = QuantizedPaletteOfBitmap(photo, 256, 8, false);
  double hits = 0;
  for (auto _ : state) {
    TCountingLookup lookup(palette);
    Engine engine(kWidth, lookup);
    uint8_t r, g, b;
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = photo.ScanLine(y);
      for (int x = engine.ScanColumn(); x >= 0 && x < kWidth; x = engine.ScanColumn())
        benchmark::DoNotOptimize(engine.MapPixel(row[3 * x + 2], row[3 * x + 1], row[3 * x], r, g, b));
      engine.EndRow();
    }
    hits = 100.0 * double(lookup.Hits) / double(lookup.Calls);
  }
  state.counters["cache_hit_%"] = hits;
  SetRate(state);
}
BENCHMARK(BM_CacheHits<TDitherEngine>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHits<TFloydSteinbergDitherer>)->Unit(benchmark::kMillisecond);

// The photo's pixels as red, green, blue bytes, as a PPM file or bare.
void WritePhotoRGB(const std::string& path, bool ppm) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (ppm) std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* p = Photo().ScanLine(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      const uint8_t rgb[3] = {p[2], p[1], p[0]};
      std::fwrite(rgb, 1, 3, f);
    }
  }
  std::fclose(f);
}

// ImageMagick on the same picture, one thread; includes its process start.
void BM_ImageMagick(benchmark::State& state, const char* options) {
  const char* tool = std::filesystem::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
  const std::string dir = std::filesystem::temp_directory_path() / ("brixel_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = dir + "/photo.ppm", out = dir + "/out.bmp";
  WritePhotoRGB(in, true);
  const std::string command = std::string(tool) + " -limit thread 1 " + in + " " + options + " " + out +
                              " >/dev/null 2>&1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ImageMagick's convert is not available");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::filesystem::remove_all(dir);
  SetRate(state);
}
BENCHMARK_CAPTURE(BM_ImageMagick, nearest_256, "+dither -colors 256")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ImageMagick, floyd_steinberg_256, "-dither FloydSteinberg -colors 256")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The mean difference per channel between the photo and a reduction of it.
double MeanError(const plat::TBitmap& reduced) {
  double sum = 0;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* p = Photo().ScanLine(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      const plat::TColor c = reduced.PixelColor(x, y);
      sum += std::abs(int(c & 0xFF) - p[2]) + std::abs(int(c >> 8 & 0xFF) - p[1]) + std::abs(int(c >> 16 & 0xFF) - p[0]);
    }
  }
  return sum / (3.0 * kWidth * kHeight);
}

// Pillow's fast octree to 256 colours (it does not dither), and for
// Floyd-Steinberg that palette applied with its Floyd-Steinberg. Pillow runs
// warm with the picture loaded (see SideBySide.h). Inside the timers: the
// reduction alone, to a paletted picture. Both results are checked against
// the photo: at most 256 colours, a mean difference per channel below 12
// (counters ours_error and peer_error).
void BM_OctreeVsPillow(benchmark::State& state) {
  const bool dither = state.range(0) != 0;
  const std::string raw = bench::TempDir() + "/photo.rgb";
  WritePhotoRGB(raw, false);
  bench::TPillow& pillow = bench::TPillow::Get();
  pillow.Ms("im = Image.frombytes('RGB', (" + std::to_string(kWidth) + ", " + std::to_string(kHeight) + "), open('" +
                raw + "', 'rb').read())\n",
            "");
  const std::string reduce = std::string("p = im.quantize(256, method=Image.Quantize.FASTOCTREE)\n") +
                             (dither ? "p = im.quantize(palette=p, dither=Image.Dither.FLOYDSTEINBERG)\n" : "");
  plat::TBitmap& photo = Photo();
  const TDitherMode mode = dither ? dmFloydSteinberg : dmNearest;
  bench::Compare(
      state, 9, [&] { ReduceBitmapColors(photo, rmQuantize, mode, 8, nullptr); },
      [&] { return pillow.Ms("", reduce); }, dither ? "Pillow octree + Floyd-Steinberg" : "Pillow octree");
  const auto ours = ReduceBitmapColors(photo, rmQuantize, mode, 8, nullptr);
  const double ourError = MeanError(*ours);
  const std::string peer = pillow.Eval(
      "from PIL import ImageChops, ImageStat\n"
      "d = ImageStat.Stat(ImageChops.difference(im, p.convert('RGB'))).mean\n",
      "'%d %f' % (len(p.getcolors(256) or []), sum(d) / 3)");
  int peerColors = 0;
  double peerError = NAN;
  if (std::sscanf(peer.c_str(), "%d %lf", &peerColors, &peerError) != 2 || peerColors == 0 || !(peerError < 12))
    return state.SkipWithError("Pillow's reduction is not close to the photo");
  if (ours->PixelFormat() != plat::pf8bit || !(ourError < 12)) return state.SkipWithError("ours is not close to the photo");
  state.counters["ours_error"] = ourError;
  state.counters["peer_error"] = peerError;
}
BENCHMARK(BM_OctreeVsPillow)->ArgName("dither")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// A 2000 x 2000 photo-like document picture (32 bits) and its pixels as a file for Pillow.
constexpr int kBig = 2000;
const TSelectBitmap& BigPhoto() {
  static const std::unique_ptr<TSelectBitmap> photo = [] {
    auto image = std::make_unique<TSelectBitmap>();
    image->Image->AllocateUnfilled(kBig, kBig, plat::pf32bit);
    image->SetWidth(kBig);
    image->SetHeight(kBig);
    uint32_t seed = 777;
    auto noise = [&] {
      seed = seed * 1664525u + 1013904223u;
      return int(seed >> 28) - 8;
    };
    auto clamp = [](double v) { return uint32_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
    for (int y = 0; y < kBig; ++y) {
      uint32_t* row = image->Image->Row32(y);
      for (int x = 0; x < kBig; ++x) {
        const double fx = double(x) / kBig, fy = double(y) / kBig;
        const uint32_t r = clamp(255 * fx * (1 - 0.4 * fy) + 30 * std::sin(17 * fy) + noise());
        const uint32_t g = clamp(60 + 150 * fy + 40 * std::sin(9 * fx) + noise());
        const uint32_t b = clamp(128 + 110 * std::sin(5 * (fx + fy)) * std::cos(3 * fy) + noise());
        row[x] = r << 16 | g << 8 | b;
      }
    }
    return image;
  }();
  return *photo;
}

// The peak signal-to-noise ratio of a picture against the photo, in dB.
double Psnr(const plat::TBitmap& picture) {
  double sum = 0;
  for (int y = 0; y < kBig; ++y) {
    const uint32_t *a = BigPhoto().Image->Row32(y), *b = picture.Row32(y);
    for (int x = 0; x < kBig; ++x)
      for (int shift = 0; shift < 24; shift += 8) {
        const double d = double(int(a[x] >> shift & 0xFF) - int(b[x] >> shift & 0xFF));
        sum += d * d;
      }
  }
  return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * kBig * kBig)));
}

// The colour reduction dialog's "Optimal" change of a picture to 8 or 4
// bits: its palette found from the picture, the picture remapped to it
// (ChangePixelFormat without the dialog), against Pillow's fast octree to
// as many colours, then for Floyd-Steinberg that palette applied with its
// Floyd-Steinberg. Inside our timer: the palette and the remap of a fresh
// copy of the picture; Pillow's: the quantising of the loaded picture.
// Counters: the PSNR of each against the photo, and our distinct entries.
// args: bits, dither
void BM_OptimalVsPillow(benchmark::State& state) {
  const int bits = int(state.range(0));
  const bool dither = state.range(1) != 0;
  const int colors = 1 << bits;
  const std::string raw = bench::TempDir() + "/big_photo.rgb";
  {
    FILE* f = std::fopen(raw.c_str(), "wb");
    if (!f) return state.SkipWithError("no temporary file");
    std::vector<uint8_t> rgb(size_t(kBig) * 3);
    for (int y = 0; y < kBig; ++y) {
      const uint32_t* row = BigPhoto().Image->Row32(y);
      for (int x = 0; x < kBig; ++x)
        rgb[size_t(x) * 3] = uint8_t(row[x] >> 16), rgb[size_t(x) * 3 + 1] = uint8_t(row[x] >> 8),
                        rgb[size_t(x) * 3 + 2] = uint8_t(row[x]);
      std::fwrite(rgb.data(), 1, rgb.size(), f);
    }
    std::fclose(f);
  }
  bench::TPillow& pillow = bench::TPillow::Get();
  pillow.Ms("big = Image.frombytes('RGB', (" + std::to_string(kBig) + ", " + std::to_string(kBig) + "), open('" +
                raw + "', 'rb').read())\n",
            "");
  const std::string reduce = "q = big.quantize(" + std::to_string(colors) + ", method=Image.Quantize.FASTOCTREE)\n" +
                             (dither ? "q = big.quantize(palette=q, dither=Image.Dither.FLOYDSTEINBERG)\n" : "");
  TSelectBitmap image;
  std::vector<double> mine, theirs;
  TWorkPalette palette;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      image.Assign(BigPhoto());
      image.Image->Row32(0);  // its own pixels, outside the timer
      mine.push_back(bench::TimeMs([&] {
        const std::vector<plat::TPaletteEntry> entries = OptimalPaletteEntries({image.Image.get()}, colors);
        palette.Count = uint16_t(colors);
        for (int i = 0; i < colors; ++i) palette.Entries[i] = entries[size_t(i)];
        image.SetBitsPerPixel(uint8_t(bits));
        ApplyPalette(image, palette, dither ? dmFloydSteinberg : dmNearest);
      }));
      theirs.push_back(pillow.Ms("", reduce));
    }
    state.SetIterationTime(bench::Median(mine) / 1000);
  }
  if (std::isnan(theirs.back())) return state.SkipWithError("Pillow is needed for this comparison");
  state.counters["ours_median_ms"] = bench::Median(mine);
  state.counters["peer_median_ms"] = bench::Median(theirs);
  state.counters["ratio_median"] = bench::Median(theirs) / bench::Median(mine);
  state.counters["ours_psnr"] = Psnr(*image.Image);
  const std::string peer = pillow.Eval(
      "from PIL import ImageChops, ImageStat\nimport math\n"
      "r = ImageStat.Stat(ImageChops.difference(big, q.convert('RGB'))).rms\n",
      "'%f' % (10 * math.log10(255.0 ** 2 / (sum(x * x for x in r) / 3)))");
  state.counters["peer_psnr"] = std::atof(peer.c_str());
  std::vector<uint32_t> distinct;
  for (int i = 0; i < colors; ++i) distinct.push_back(EntryColor(palette.Entries[i]));
  std::sort(distinct.begin(), distinct.end());
  state.counters["ours_distinct"] = double(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
  state.SetLabel(std::to_string(colors) + (dither ? " colours, Floyd-Steinberg" : " colours, nearest"));
}
BENCHMARK(BM_OptimalVsPillow)
    ->ArgNames({"bits", "dither"})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
