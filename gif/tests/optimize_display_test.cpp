// Frame optimisation keeps what the animation shows: every screen composited
// from the optimised file equals the one from the frames as they were, and the
// file is never larger than masking every unchanged pixel would make it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "gif/tests/picture_helpers.h"

namespace {

constexpr uint32_t kNothing = 0x1000000;  // no frame has drawn there, or it was restored to background

// The screens the frames leave, each repeated for its delay.
std::vector<std::vector<uint32_t>> Screens(TGIFImage& picture) {
  const int w = picture.Width(), h = picture.Height();
  std::vector<uint32_t> screen(size_t(w) * size_t(h), kNothing);
  std::vector<std::vector<uint32_t>> shown;
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = picture.Frames.FrameAt(i);
    const std::vector<uint32_t> before = screen;
    TGIFGraphicControlExtension* gce = f->GraphicControl;
    const int t = f->Transparent && gce ? gce->TransparentIndex() : -1;
    TGIFColorMap& map = f->ActiveColorMap();
    const plat::TRect r = f->BoundsRect();
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const int p = f->PixelAt(x - r.Left, y - r.Top);
        if (p != t) screen[size_t(y) * size_t(w) + size_t(x)] = p < map.Count() ? map.ColorAt(p) : kNothing + 1;
      }
    for (int d = 0; d < (gce ? gce->FrameDelay() : 0); ++d) shown.push_back(screen);
    if (picture.Frames.ItemCount() == 1 && shown.empty()) shown.push_back(screen);
    const int disposal = gce ? gce->DisposalMethod() : 0;
    if (disposal == 3) screen = before;
    if (disposal == 2)
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) screen[size_t(y) * size_t(w) + size_t(x)] = kNothing;
  }
  return shown;
}

// Where two runs of screens first differ, "" when they do not. A still
// picture (one frame, no time) shows its one screen all along.
std::string Difference(std::vector<std::vector<uint32_t>> got, const std::vector<std::vector<uint32_t>>& want) {
  if (got.size() == 1 && !want.empty()) got.resize(want.size(), got[0]);
  if (got.size() != want.size())
    return std::to_string(got.size()) + " hundredths shown instead of " + std::to_string(want.size());
  for (size_t t = 0; t < got.size(); ++t) {
    size_t pixels = 0;
    for (size_t i = 0; i < got[t].size(); ++i) pixels += got[t][i] != want[t][i];
    if (pixels) return std::to_string(pixels) + " pixels differ at hundredth " + std::to_string(t);
  }
  return "";
}

std::unique_ptr<TGIFImage> Reloaded(TGIFImage& picture) {
  auto copy = std::make_unique<TGIFImage>();
  LoadPicture(*copy, SavePicture(picture));
  return copy;
}

uint32_t Hash(int k, int x, int y) { return (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(k) * 83492791u) >> 7; }

using TPixel = std::function<uint8_t(int k, int x, int y)>;

// Full 24 x 16 frames of a function on a table of colors entries: the global
// one, or the same colours in a local table of every frame after the first.
std::unique_ptr<TGIFImage> Animation(int frames, int colors, bool local, const TPixel& pixel) {
  auto picture = NewPicture(24, 16, {});
  auto fill = [&](TGIFColorMap& map) {
    for (int i = 0; i < colors; ++i) map.AddColor(plat::RGB(uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i)));
  };
  fill(picture->ScreenHeader.ColorMap);
  for (int k = 0; k < frames; ++k) {
    TGIFSubImage* f = AddFrame(*picture, 0, 0, 24, 16, {});
    if (local && k > 0) fill(f->LocalColorMap);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) f->PixelAt(x, y) = pixel(k, x, y);
    AddControl(*f, 1, 1 + k % 3);
  }
  return picture;
}

// A square moving over a still backdrop, on 7 colours (index 7 is free).
uint8_t Moving(int k, int x, int y) {
  if (x >= 2 + 3 * k && x < 7 + 3 * k && y >= 4 && y < 10) return 6;
  return uint8_t((x / 3 + y / 2) % 6);
}

// The same on 8 colours, every entry of its table in use.
uint8_t MovingOnEight(int k, int x, int y) { return Moving(k, x, y) == 6 ? 7 : uint8_t((x / 3 + y / 2) % 7); }

// Every one of 256 entries in use; a band of noise changes from frame to frame.
uint8_t Busy(int k, int x, int y) {
  if (y >= 5 && y < 11 && x >= 4 * k && x < 4 * k + 9) return uint8_t(Hash(k, x, y));
  return uint8_t(x + 24 * y);
}

// A still backdrop under moving bars of many colours, every frame after the
// first with its own 256-entry table in another order, as ImageMagick reduces
// each frame of an animation: sorting moves the backdrop's colour, the one most
// pixels show, to index 0 of every table.
std::unique_ptr<TGIFImage> OwnTablesInOtherOrders() {
  constexpr int kFrames = 6;
  auto picture = Animation(kFrames, 256, true, [](int k, int x, int y) {
    const bool bar = std::abs(x - 4 - 3 * k) < 3 || std::abs(y - 2 - 2 * k) < 2;
    return bar ? uint8_t(Hash(k, x, y) % 255) : uint8_t(255);
  });
  const TGIFColor* base = picture->ScreenHeader.ColorMap.Entries();
  for (int k = 1; k < kFrames; ++k) {
    TGIFSubImage* f = picture->Frames.FrameAt(k);
    const int shift = 41 * k;
    for (int j = 0; j < 256; ++j) f->LocalColorMap.Entries()[j] = base[(j + 256 - shift % 256) % 256];
    for (int64_t i = 0; i < f->PixelBufferSize; ++i) f->PixelBuffer[size_t(i)] = uint8_t((f->PixelBuffer[size_t(i)] + shift) % 256);
  }
  return picture;
}

struct TCase {
  const char* Name;
  std::function<std::unique_ptr<TGIFImage>()> Make;
  bool PlainReference;  // global table with room for a transparent entry, no restoring frames
};

// Frames of 24 x 16 in bands of 16 colours, each frame after the first on a
// local table of its own: twelve of the first frame's colours and four of its
// own, the bands moving a row a frame.
std::unique_ptr<TGIFImage> SmallTablesOfTheirOwn() {
  auto picture = Animation(6, 16, false, [](int k, int, int y) { return uint8_t((y + k) % 16); });
  for (int k = 1; k < 6; ++k) {
    TGIFColorMap& local = picture->Frames.FrameAt(k)->LocalColorMap;
    for (int i = 0; i < 16; ++i)
      local.AddColor(i < 12 ? picture->ScreenHeader.ColorMap.ColorAt(i) : plat::RGB(uint8_t(40 * k), uint8_t(i), 99));
  }
  return picture;
}

const TCase kCases[] = {
    {"small local tables of their own colours", SmallTablesOfTheirOwn, false},
    {"moving object", [] { return Animation(6, 7, false, Moving); }, true},
    {"full global table", [] { return Animation(5, 256, false, Busy); }, false},
    {"few entries of a large table", [] { return Animation(6, 200, false, Moving); }, false},
    {"every entry of a table of 8", [] { return Animation(6, 8, false, MovingOnEight); }, false},
    {"full local tables", [] { return Animation(5, 256, true, Busy); }, false},
    {"local tables, rotated entries",
     [] {
       // Frame k's index i shows frame 0's colour (i + k) % 7: the same index is
       // mostly another colour, and a colour repeats under another index.
       auto p = Animation(4, 200, true, Moving);
       for (int k = 1; k < 4; ++k)
         for (int i = 0; i < 7; ++i)
           p->Frames.FrameAt(k)->LocalColorMap.Entries()[i] = p->ScreenHeader.ColorMap.Entries()[(i + k) % 7];
       return p;
     },
     false},
    {"restoring frames nearby",
     [] {
       auto p = Animation(7, 7, false, Moving);
       p->Frames.FrameAt(2)->GraphicControl->SetDisposalMethod(3);
       p->Frames.FrameAt(4)->GraphicControl->SetDisposalMethod(2);
       // A small patch that is drawn and then restored away.
       TGIFSubImage* patch = p->Frames.FrameAt(2);
       patch->SetBounds(10, 2, 6, 5);
       for (int i = 0; i < 30; ++i) patch->PixelBuffer[size_t(i)] = uint8_t(i % 7);
       return p;
     },
     false},
    {"ball over a gradient of most of a full table",
     [] {
       return Animation(6, 256, false, [](int k, int x, int y) {
         const int dx = x - (3 + k * 3), dy = y - 8;
         return dx * dx + dy * dy < 12 ? uint8_t(254) : uint8_t((x + y) * 253 / 40);
       });
     },
     false},
    {"own tables in other orders, one colour most used", OwnTablesInOtherOrders, false},
    {"repeated frames", [] { return Animation(5, 7, false, [](int, int x, int y) { return Moving(2, x, y); }); }, false},
    {"a screen restoring to background under smaller frames",
     [] {
       // Only the first frame restores; each patch after it covers part of it.
       auto p = Animation(4, 7, false, Moving);
       p->Frames.FrameAt(0)->GraphicControl->SetDisposalMethod(2);
       for (int k = 1; k < 4; ++k) {
         TGIFSubImage* patch = p->Frames.FrameAt(k);
         patch->SetBounds(3 * k, 3, 8, 6);
         for (int i = 0; i < 48; ++i) patch->PixelBuffer[size_t(i)] = uint8_t((i + k) % 7);
       }
       return p;
     },
     false},
    {"a patch restoring to background under a frame restoring to the previous",
     [] {
       auto p = Animation(3, 7, false, Moving);
       TGIFSubImage* patch = p->Frames.FrameAt(0);
       patch->SetBounds(10, 2, 6, 5);
       for (int i = 0; i < 30; ++i) patch->PixelBuffer[size_t(i)] = uint8_t(i % 7);
       patch->GraphicControl->SetDisposalMethod(2);
       p->Frames.FrameAt(1)->GraphicControl->SetDisposalMethod(3);
       return p;
     },
     false},
    {"frames masked already, one restoring to the previous",
     [] {
       // Each frame after the first shows through where it repeats the one before.
       auto p = Animation(6, 8, false, Moving);
       for (int k = 5; k >= 1; --k) {
         TGIFSubImage *f = p->Frames.FrameAt(k), *before = p->Frames.FrameAt(k - 1);
         for (int64_t i = 0; i < f->PixelBufferSize; ++i)
           if (f->PixelBuffer[size_t(i)] == before->PixelBuffer[size_t(i)]) f->PixelBuffer[size_t(i)] = 7;
         f->GraphicControl->SetTransparentIndex(7);
         f->GraphicControl->SetHasTransparency(true);
       }
       p->Frames.FrameAt(3)->GraphicControl->SetDisposalMethod(3);
       return p;
     },
     false},
    {"see-through frames restoring to background",
     [] {
       // Index 7 is each frame's transparent index: a square over nothing,
       // each frame wiped before the next.
       auto p = Animation(5, 8, false, [](int k, int x, int y) { return Moving(k, x, y) == 6 ? uint8_t(6) : uint8_t(7); });
       for (int k = 0; k < 5; ++k) {
         TGIFGraphicControlExtension* gce = p->Frames.FrameAt(k)->GraphicControl;
         gce->SetDisposalMethod(k == 2 ? 1 : 2);
         gce->SetTransparentIndex(7);
         gce->SetHasTransparency(true);
       }
       return p;
     },
     false},
};

// Masking every unchanged pixel with the free entry 7 after the previous frame, then cropping.
size_t PlainMaskingBytes(const TCase& c) {
  auto picture = c.Make();
  picture->ScreenHeader.ColorMap.AddColor(plat::clBlack);
  for (int i = picture->Frames.ItemCount() - 1; i >= 1; --i) {
    TGIFSubImage *f = picture->Frames.FrameAt(i), *prev = picture->Frames.FrameAt(i - 1);
    for (int64_t k = 0; k < f->PixelBufferSize; ++k)
      if (f->PixelBuffer[size_t(k)] == prev->PixelBuffer[size_t(k)]) f->PixelBuffer[size_t(k)] = 7;
    f->GraphicControl->SetTransparentIndex(7);
    f->GraphicControl->SetHasTransparency(true);
  }
  picture->OptimizeFrames(opTrimBorders, 0, 0, 8);
  return SavePicture(*picture).size();
}

TEST(OptimizeDisplay, EveryScreenStaysTheSameAndTheFileNoLargerThanPlainMasking) {
  for (const TCase& c : kCases) {
    auto original = c.Make();
    const auto expected = Screens(*original);
    const size_t plainBytes = SavePicture(*original).size();
    // Every set of the options that change frames.
    for (uint8_t options = 1; options < 16; ++options) {
      auto picture = c.Make();
      picture->OptimizeFrames(options, 0, 0, 8);
      auto reloaded = Reloaded(*picture);
      EXPECT_EQ(Difference(Screens(*reloaded), expected), "") << c.Name << ", options " << int(options);
      const size_t bytes = SavePicture(*picture).size();
      EXPECT_LE(bytes, plainBytes) << c.Name << " " << int(options);
      if (c.PlainReference && (options & opTrimBorders) && (options & opMaskUnchanged)) {
        EXPECT_LE(bytes, PlainMaskingBytes(c)) << c.Name;
      }
    }
  }
}

// Five local tables of 16 entries cost more than the global table grows by
// taking their few colours of their own: the frames move onto it, and show
// what they showed.
TEST(OptimizeDisplay, FramesOnSmallTablesOfTheirOwnMoveOntoTheGlobalTable) {
  auto picture = SmallTablesOfTheirOwn();
  const auto expected = Screens(*picture);
  picture->OptimizeFrames(opMaskUnchanged | opTrimBorders | opDropRedundant | opSortColorMaps, 0, 0, 8);
  auto reloaded = Reloaded(*picture);
  int locals = 0;
  for (int i = 0; i < reloaded->Frames.ItemCount(); ++i) locals += reloaded->Frames.FrameAt(i)->LocalColorMap.Count() > 0;
  EXPECT_LT(locals, 5);
  EXPECT_EQ(Difference(Screens(*reloaded), expected), "");
}

// The frames show 7 of 200 entries. Sorting tables cuts the global table to
// what they show, the frames after the first making do with one entry more
// for transparency; without it the table keeps every entry where it was.
TEST(OptimizeDisplay, AGlobalTableIsCutToWhatTheFramesShowOnlyWhenTablesMaySort) {
  const uint8_t masking = opMaskUnchanged | opTrimBorders | opDropRedundant;
  auto sorted = Animation(6, 200, false, Moving);
  sorted->OptimizeFrames(masking | opSortColorMaps, 0, 0, 8);
  EXPECT_LE(sorted->ScreenHeader.ColorMap.Count(), 8);
  EXPECT_EQ(Reloaded(*sorted)->ScreenHeader.ColorMap.Count(), sorted->ScreenHeader.ColorMap.Count() <= 4 ? 4 : 8);

  auto kept = Animation(6, 200, false, Moving);
  const auto original = Animation(6, 200, false, Moving);
  kept->OptimizeFrames(masking, 0, 0, 8);
  ASSERT_GE(kept->ScreenHeader.ColorMap.Count(), 200);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(kept->ScreenHeader.ColorMap.ColorAt(i), original->ScreenHeader.ColorMap.ColorAt(i)) << i;
  EXPECT_LT(SavePicture(*kept).size(), SavePicture(*original).size());
}

}  // namespace
