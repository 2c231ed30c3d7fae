// JPEG encode at quality 90 of a photo-like 1165 x 859 picture: ours (a
// bitmap assigned to the JPEG graphic and saved), libjpeg called directly the
// way Pillow calls it, and Pillow itself timed by Python at the start (counter
// pillow_ms of BM_JpegEncodePillow, which then only reports). And the
// document's open of the JPEGs of BenchFiles.h alone, many times over, for
// profiles, and its save after an edit (BM_OpenJpeg and BM_SaveJpegEdited
// in bench_documents_vs_peers set them beside Pillow).
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegImage.h"
#include "platform/system/Stream.h"

namespace {

constexpr int kW = 1165, kH = 859;

// Smooth shading with edges and grain, as in a photo.
std::vector<uint8_t> PhotoRGB() {
  std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
  uint32_t seed = 7;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &rgb[(size_t(y) * kW + size_t(x)) * 3];
      double base = 120 + 70 * std::sin(x * 0.011) * std::cos(y * 0.017) + (x / 97 + y / 61) % 2 * 30;
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1103515245u + 12345u;
        p[c] = uint8_t(std::clamp(base + c * 20 - 20 + int((seed >> 16) % 13) - 6, 0.0, 255.0));
      }
    }
  return rgb;
}

const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> rgb = PhotoRGB();
  return rgb;
}

std::unique_ptr<plat::TBitmap> PhotoBitmap() {
  auto bitmap = std::make_unique<plat::TBitmap>(kW, kH, plat::pf24bit);
  plat::TBitmap& b = *bitmap;
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = static_cast<uint8_t*>(b.ScanLine(y));
    const uint8_t* src = &Photo()[size_t(y) * kW * 3];
    for (int x = 0; x < kW; ++x) {  // rows are blue, green, red
      row[3 * x] = src[3 * x + 2];
      row[3 * x + 1] = src[3 * x + 1];
      row[3 * x + 2] = src[3 * x];
    }
  }
  return bitmap;
}

void BM_JpegEncode(benchmark::State& state) {
  const std::unique_ptr<plat::TBitmap> bitmap = PhotoBitmap();
  size_t bytes = 0;
  for (auto _ : state) {
    plat::TJPEGImage jpeg;
    jpeg.SetQuality(90);
    jpeg.Assign(*bitmap);
    plat::TMemoryStream out;
    jpeg.SaveToStream(out);
    bytes = size_t(out.Size());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);

void BM_JpegEncodeLibjpeg(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = Photo();
  unsigned long bytes = 0;
  for (auto _ : state) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(c.next_scanline) * kW * 3]);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bytes = size;
    std::free(mem);
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_JpegEncodeLibjpeg)->Unit(benchmark::kMillisecond);

// Pillow's best of 20 saves of the same pixels, timed by Python. Debian's own
// interpreter is the one with Pillow; a python3 earlier on PATH may lack it.
void BM_JpegEncodePillow(benchmark::State& state) {
  const std::string raw = "/tmp/brixel_jpeg_bench.rgb";
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(Photo().data()), std::streamsize(Photo().size()));
  const std::string cmd =
      "/usr/bin/python3 -c \"import io,time;from PIL import Image;"
      "im=Image.frombytes('RGB',(" + std::to_string(kW) + "," + std::to_string(kH) + "),open('" + raw +
      "','rb').read());t=[]\n"
      "for i in range(20):\n b=io.BytesIO();s=time.perf_counter();im.save(b,'JPEG',quality=90);t.append(time.perf_counter()-s)\n"
      "print(min(t)*1000,sorted(t)[10]*1000,len(b.getvalue()))\"";
  double best = 0, median = 0, bytes = 0;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    if (std::fscanf(p, "%lf %lf %lf", &best, &median, &bytes) != 3) best = median = bytes = 0;
    pclose(p);
  }
  std::remove(raw.c_str());
  if (bytes == 0) {
    state.SkipWithError("/usr/bin/python3 with Pillow (python3-pil) is needed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(best);
  state.counters["pillow_min_ms"] = best;
  state.counters["pillow_median_ms"] = median;
  state.counters["bytes"] = bytes;
}
BENCHMARK(BM_JpegEncodePillow)->Iterations(1);

// args: the side, 1 for 4:4:4 (else 4:2:0).
void BM_JpegOpenDocument(benchmark::State& state) {
  const std::string& in = bench::JpegFile(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) TWorkJpeg().LoadFromFile(in);
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_JpegOpenDocument)
    ->Args({1024, 0})->Args({1024, 1})->Args({4096, 0})->Args({4096, 1})
    ->Unit(benchmark::kMillisecond);

// The document's save after a one-pixel edit (the undo step outside the
// timer), as BM_SaveJpegEdited times it beside Pillow. args as above.
void BM_JpegSaveEditedDocument(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::string& in = bench::JpegFile(side, state.range(1) != 0);
  const std::string out = bench::TempDir() + "/codecs_saved.jpg";
  TWorkJpeg doc;
  doc.LoadFromFile(in);
  int x = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto before = doc.UndoState();
    doc.Image->SetPixelColor(100 + 16 * (x++ % (side / 32)), 100, plat::clGray);
    doc.PushUndoState(std::move(before));
    state.ResumeTiming();
    doc.SaveToFile(out);
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_JpegSaveEditedDocument)
    ->Args({1024, 0})->Args({1024, 1})->Args({4096, 0})->Args({4096, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
