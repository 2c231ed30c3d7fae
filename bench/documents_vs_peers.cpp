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

#include <algorithm>
#include <cstdio>
#include <random>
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

// args: the side (1024: a 1 MP picture), 1 for 4:4:4 (else 4:2:0).
void BM_OpenJpeg(benchmark::State& state) {
  const std::string& in = bench::JpegFile(int(state.range(0)), state.range(1) != 0);
  TWorkJpeg doc;
  doc.LoadFromFile(in);
  if (!bench::SameFrames(state, bench::PillowFrames(in), Crc(*doc.Image), "ours")) return;
  bench::Compare(
      state, kRounds, [&] { TWorkJpeg().LoadFromFile(in); },
      [&] { return bench::TPillow::Get().Ms("", "im = Image.open(" + Quoted(in) + ")\nim.load()\n"); },
      "Pillow open + load");
}
BENCHMARK(BM_OpenJpeg)
    ->Args({1024, 0})->Args({1024, 1})->Args({4096, 0})->Args({4096, 1})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// Ours saves the loaded document, Pillow the picture it loaded before. With
// edit, each save follows a one-pixel edit of the document (microseconds,
// inside the timer), so what is timed is what a user waits for after a change, not a
// copy of the file's own bytes.
template <class Document>
void SaveVsPillow(benchmark::State& state, const std::string& in, const char* kind, const char* name,
                  bool edit = false) {
  Document doc;
  doc.LoadFromFile(in);
  const std::string out = Out(name), peerOut = Out((std::string("pillow_") + name).c_str());
  bench::TPillow& pillow = bench::TPillow::Get();
  pillow.Ms("im = Image.open(" + Quoted(in) + ")\nim.load()\n", "");
  // The edit swaps the colours of two pixels: the picture keeps its colours.
  const auto editPixel = [&] {
    const plat::TColor a = doc.Image->PixelColor(0, 0), b = doc.Image->PixelColor(1, 0);
    doc.Image->SetPixelColor(0, 0, b);
    doc.Image->SetPixelColor(1, 0, a);
    doc.Modified = true;
  };
  bench::Compare(
      state, kRounds,
      [&] {
        if (edit) editPixel();
        doc.SaveToFile(out);
      },
      [&] { return pillow.Ms("", "saved(im, " + Quoted(peerOut) + ", '" + kind + "')\n"); },
      "Pillow save + fsync + rename");
  // After an odd count of edits the pixels are swapped: swapped back for the check.
  if (edit && kRounds % 2) {
    editPixel();
    doc.SaveToFile(out);
  }
  bench::CheckSaves(state, in, out, peerOut);
}

void BM_SaveBigGif(benchmark::State& state) {
  SaveVsPillow<TWorkGifImage>(state, BigGif(), "GIF", "saved.gif", true);
}
BENCHMARK(BM_SaveBigGif)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One-picture GIFs from 256 x 256 to 4096 x 4096, each saved after a
// one-pixel edit. args: the side.
void BM_SaveGifSizes(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::string in = Out(("side" + std::to_string(side) + ".gif").c_str());
  std::mt19937 rng{uint32_t(side)};
  bench::WriteGif(in, side, side, 1, [&](int, int x, int y) {
    return uint8_t(std::clamp(bench::Shade(x, y, 1) + int(rng() % 9) - 4, 0, 255));
  });
  SaveVsPillow<TWorkGifImage>(state, in, "GIF", ("side" + std::to_string(side) + "_saved.gif").c_str(), true);
}
BENCHMARK(BM_SaveGifSizes)->Arg(256)->Arg(1024)->Arg(4096)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A JPEG of quality 90 (args as BM_OpenJpeg's) saved after a one-pixel edit made as a
// command makes it (an undo step, before the timer: the user waits for it
// at the click), against Pillow saving the loaded picture edited, at
// quality 90; the bytes of each, no pixel check. Ours keeps the file's
// blocks the edit did not reach, Pillow codes the picture again.
void BM_SaveJpegEdited(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::string& in = bench::JpegFile(side, state.range(1) != 0);
  const std::string out = Out("saved.jpg"), peerOut = Out("pillow_saved.jpg");
  bench::TPillow& pillow = bench::TPillow::Get();
  TWorkJpeg doc;
  doc.LoadFromFile(in);
  pillow.Ms("jp = Image.open(" + Quoted(in) + ")\njp.load()\n", "");
  int x = 0;
  bench::Compare(
      state, kRounds, [&] { doc.SaveToFile(out); },
      [&] {
        return pillow.Ms("", "a, b = jp.getpixel((0, 0)), jp.getpixel((1, 0))\njp.putpixel((0, 0), b)\n"
                             "jp.putpixel((1, 0), a)\nsaved(jp, " + Quoted(peerOut) + ", 'JPEG', quality=90, subsampling=" +
                             (state.range(1) ? "0" : "2") + ")\n");
      },
      "Pillow edit + save q90 + fsync + rename",
      [&] {
        auto before = doc.UndoState();
        doc.Image->SetPixelColor(100 + 16 * (x++ % (side / 32)), 100, plat::clGray);
        doc.PushUndoState(std::move(before));
      });
  state.counters["ours_bytes"] = double(bench::FileBytes(out));
  state.counters["peer_bytes"] = double(bench::FileBytes(peerOut));
  state.counters["file_bytes"] = double(bench::FileBytes(in));
}
BENCHMARK(BM_SaveJpegEdited)
    ->Args({1024, 0})->Args({1024, 1})->Args({4096, 0})->Args({4096, 1})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveBigBmp(benchmark::State& state) { SaveVsPillow<TWorkBitmap>(state, BigBmp(), "BMP", "saved.bmp"); }
BENCHMARK(BM_SaveBigBmp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveTouchedBigBmp(benchmark::State& state) {
  SaveVsPillow<TWorkBitmap>(state, BigBmp(), "BMP", "touched.bmp", true);
}
BENCHMARK(BM_SaveTouchedBigBmp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
