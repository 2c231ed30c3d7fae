// Documents opened and saved through files, side by side with Pillow
// (Debian's python3-pil in one warm process, see SideBySide.h). Each benchmark
// runs ours and the peer in turn and reports min / median and the ratios on
// the files of BenchFiles.h, after checking that both sides read or wrote the
// input's pixels (Pillow decodes every file, as shown). Inside the timers:
//   open  ours: the document's load from the file; Pillow: Image.open and
//         load of every frame
//   save  ours: the document's save (a temporary file, fsync, rename);
//         Pillow: save of the loaded picture, with the same fsync and rename
//   write ours: the BMP writer into a plain file; Pillow: save to a plain file
// The animation's save is side by side with gifsicle in bench_gif_save_bench.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "BenchFiles.h"
#include "SideBySide.h"
#include "documents/GifDocuments.h"
#include "documents/WorkBitmaps.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/system/Stream.h"

namespace {

using bench::AnimGif;
using bench::BigBmp;
using bench::BigGif;

constexpr int kRounds = 7;

std::string Out(const char* name) { return bench::TempDir() + "/" + name; }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A bitmap's pixels as frames() sums them.
std::string Crc(const plat::TBitmap& image) {
  std::vector<uint8_t> rgb(size_t(image.Width()) * 3);
  uLong crc = crc32(0, nullptr, 0);
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const plat::TColor c = image.PixelColor(x, y);
      rgb[size_t(x) * 3] = uint8_t(c), rgb[size_t(x) * 3 + 1] = uint8_t(c >> 8), rgb[size_t(x) * 3 + 2] = uint8_t(c >> 16);
    }
    crc = crc32(crc, rgb.data(), uInt(rgb.size()));
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

void BM_OpenBigGif(benchmark::State& state) {
  const std::string& in = BigGif();
  TWorkGifImage doc;
  doc.LoadFromFile(in);
  if (!bench::SameFrames(state, bench::PillowFrames(in), Crc(*doc.Image), "ours")) return;
  bench::Compare(
      state, kRounds, [&] { TWorkGifImage().LoadFromFile(in); },
      [&] { return bench::TPillow::Get().Ms("", "im = Image.open(" + Quoted(in) + ")\nim.load()\n"); },
      "Pillow open + load");
}
BENCHMARK(BM_OpenBigGif)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenBigJpeg(benchmark::State& state) {
  const std::string& in = bench::BigJpeg();
  TWorkJpeg doc;
  doc.LoadFromFile(in);
  if (!bench::SameFrames(state, bench::PillowFrames(in), Crc(*doc.Image), "ours")) return;
  bench::Compare(
      state, kRounds, [&] { TWorkJpeg().LoadFromFile(in); },
      [&] { return bench::TPillow::Get().Ms("", "im = Image.open(" + Quoted(in) + ")\nim.load()\n"); },
      "Pillow open + load");
}
BENCHMARK(BM_OpenBigJpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenAnimation(benchmark::State& state) {
  const std::string& in = AnimGif();
  TGifImageGroup doc;
  doc.LoadFromFile(in);
  std::string ours;
  for (int i = 0; i < doc.Count(); ++i) {
    if (i) ours += ' ';
    ours += Crc(*doc.GetFrame(i)->Image);
  }
  if (!bench::SameFrames(state, bench::PillowFrames(in), ours, "ours")) return;
  bench::Compare(
      state, kRounds, [&] { TGifImageGroup().LoadFromFile(in); },
      [&] {
        return bench::TPillow::Get().Ms("", "im = Image.open(" + Quoted(in) + ")\n"
                                            "for i in range(im.n_frames):\n im.seek(i)\n im.load()\n");
      },
      "Pillow open + every frame");
}
BENCHMARK(BM_OpenAnimation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ours saves the loaded document, Pillow the picture it loaded before.
template <class Document>
void SaveVsPillow(benchmark::State& state, const std::string& in, const char* kind, const char* name) {
  Document doc;
  doc.LoadFromFile(in);
  const std::string out = Out(name), peerOut = Out((std::string("pillow_") + name).c_str());
  bench::TPillow& pillow = bench::TPillow::Get();
  pillow.Ms("im = Image.open(" + Quoted(in) + ")\nim.load()\n", "");
  bench::Compare(
      state, kRounds, [&] { doc.SaveToFile(out); },
      [&] { return pillow.Ms("", "saved(im, " + Quoted(peerOut) + ", '" + kind + "')\n"); },
      "Pillow save + fsync + rename");
  bench::CheckSaves(state, in, out, peerOut);
}

void BM_SaveBigGif(benchmark::State& state) { SaveVsPillow<TWorkGifImage>(state, BigGif(), "GIF", "saved.gif"); }
BENCHMARK(BM_SaveBigGif)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One pixel edited as a command edits it (an undo step, untimed), then
// saved: ours keeps the file's other blocks, Pillow codes the loaded
// picture again.
void BM_SaveJpegOnePixel(benchmark::State& state) {
  const std::string& in = bench::BigJpeg();
  TWorkJpeg doc;
  doc.LoadFromFile(in);
  const std::string out = Out("saved.jpg"), peerOut = Out("pillow_saved.jpg");
  bench::TPillow& pillow = bench::TPillow::Get();
  pillow.Ms("im = Image.open(" + Quoted(in) + ")\nim.load()\nim.putpixel((100, 100), (128, 128, 128))\n", "");
  int x = 0;
  bench::Compare(
      state, kRounds, [&] { doc.SaveToFile(out); },
      [&] { return pillow.Ms("", "saved(im, " + Quoted(peerOut) + ", 'JPEG', quality=90)\n"); },
      "Pillow save q90 + fsync + rename",
      [&] {
        auto before = doc.UndoState();
        doc.Image->SetPixelColor(100 + 16 * x++, 100, plat::clGray);
        doc.PushUndoState(std::move(before));
      });
  state.counters["ours_bytes"] = double(bench::FileBytes(out));
  state.counters["peer_bytes"] = double(bench::FileBytes(peerOut));
  state.counters["file_bytes"] = double(bench::FileBytes(in));
}
BENCHMARK(BM_SaveJpegOnePixel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveBigBmp(benchmark::State& state) { SaveVsPillow<TWorkBitmap>(state, BigBmp(), "BMP", "saved.bmp"); }
BENCHMARK(BM_SaveBigBmp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same file written as Pillow writes it by default: straight to the file,
// without the save's temporary file, flush to disk and rename.
void BM_WriteBigBmpUnsynced(benchmark::State& state) {
  TWorkBitmap doc;
  doc.LoadFromFile(BigBmp());
  const std::string out = Out("plain.bmp"), peerOut = Out("pillow_plain.bmp");
  bench::TPillow& pillow = bench::TPillow::Get();
  pillow.Ms("im = Image.open(" + Quoted(BigBmp()) + ")\nim.load()\n", "");
  bench::Compare(
      state, kRounds,
      [&] {
        plat::TFileStream file(out, plat::fmCreate);
        plat::WriteBmp(file, *doc.Image, plat::pf24bit, nullptr);
      },
      [&] { return pillow.Ms("", "im.save(" + Quoted(peerOut) + ", 'BMP')\n"); }, "Pillow save");
  bench::CheckSaves(state, BigBmp(), out, peerOut);
}
BENCHMARK(BM_WriteBigBmpUnsynced)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
