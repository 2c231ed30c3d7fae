// Frame optimisation: masking unchanged pixels, cropping, dropping what
// carries nothing, sorting tables.
#include <gtest/gtest.h>

#include "gif/tests/picture_helpers.h"
#include "testsupport/CaseCost.h"

namespace {

std::unique_ptr<TGIFImage> IdenticalFrames(int count, int tableSize) {
  auto picture = NewPicture(10, 10, {});
  for (int i = 0; i < tableSize; ++i) picture->ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(40 * i + 20), 9, 9));
  for (int i = 0; i < count; ++i) AddControl(*AddFrame(*picture, 0, 0, 10, 10, Bytes({0, 1, 2})), 0, 10 + i);
  return picture;
}

TEST(Optimize, NoOptionsChangesNothingButReportsProgress) {
  auto picture = IdenticalFrames(2, 3);
  TBytes before = SavePicture(*picture);
  std::vector<plat::TProgressStage> stages;
  picture->OnProgress = [&](plat::TGraphic&, plat::TProgressStage s, int, bool, const plat::TRect&,
                            const std::string& m) {
    EXPECT_EQ(m, "Optimizing...");
    stages.push_back(s);
  };
  picture->OptimizeFrames(0, 0, 0, 8);
  picture->OnProgress = nullptr;
  EXPECT_EQ(SavePicture(*picture), before);
  ASSERT_GE(stages.size(), 2u);
  EXPECT_EQ(stages.front(), plat::psStarting);
  EXPECT_EQ(stages.back(), plat::psEnding);
}

TEST(Optimize, RepeatedFramesAreMaskedThenCroppedAway) {
  struct TCase {
    int Frames, TableSize;
    int FramesLeft, TableAfter;
  } cases[] = {
      {2, 3, 1, 4},  // black appended as entry 3, the second frame vanishes
      {3, 5, 1, 6},  // entry 5 appended once and reused by the second frame
      {2, 4, 1, 4},  // a power of two: index 3, which no pixel holds, is taken
  };
  for (const TCase& c : cases) {
    auto picture = IdenticalFrames(c.Frames, c.TableSize);
    TBytes firstPixels(picture->Frames.FrameAt(0)->PixelBuffer.get(), picture->Frames.FrameAt(0)->PixelBuffer.get() + 100);
    picture->OptimizeFrames(opMaskUnchanged | opTrimBorders, 0, 0, 8);
    EXPECT_EQ(picture->Frames.ItemCount(), c.FramesLeft) << c.TableSize;
    EXPECT_EQ(picture->ScreenHeader.ColorMap.Count(), c.TableAfter) << c.TableSize;
    TGIFSubImage* first = picture->Frames.FrameAt(0);
    EXPECT_FALSE(first->Transparent);
    // The frames that vanish leave their time to the first: 10, 11, 12 hundredths.
    EXPECT_EQ(first->GraphicControl->FrameDelay(), c.Frames * 10 + c.Frames * (c.Frames - 1) / 2);
    EXPECT_EQ(TBytes(first->PixelBuffer.get(), first->PixelBuffer.get() + 100), firstPixels);
    if (c.FramesLeft == 2) {
      EXPECT_FALSE(picture->Frames.FrameAt(1)->Transparent);
    }
  }
}

TEST(Optimize, MaskingWithoutCroppingUsesTheNewIndexEverywhere) {
  auto picture = IdenticalFrames(2, 3);
  picture->Frames.FrameAt(1)->PixelAt(4, 4) = 1;  // one pixel differs from frame 0's 2
  picture->Frames.FrameAt(0)->PixelAt(4, 4) = 2;
  picture->OptimizeFrames(opMaskUnchanged, 0, 0, 8);
  TGIFSubImage* second = picture->Frames.FrameAt(1);
  ASSERT_TRUE(second->Transparent);
  EXPECT_EQ(second->GraphicControl->TransparentIndex(), 3);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(second->PixelBuffer[size_t(i)], i == 44 ? 1 : 3) << i;

  picture->OptimizeFrames(opTrimBorders, 0, 0, 8);
  EXPECT_EQ(second->BoundsRect(), plat::Rect(4, 4, 5, 5));
  EXPECT_EQ(second->PixelAt(0, 0), 1);
}

// A frame is compared with what the screen shows, not with the frame before
// it alone: through a frame that changes one pixel and shows the rest through,
// the third frame repeats the first but for one pixel and the one the second changed.
TEST(Optimize, FramesAreComparedWithWhatTheScreenShows) {
  auto picture = IdenticalFrames(3, 4);
  TGIFSubImage *second = picture->Frames.FrameAt(1), *third = picture->Frames.FrameAt(2);
  std::fill(second->PixelBuffer.get(), second->PixelBuffer.get() + 100, uint8_t(3));
  second->PixelAt(4, 4) = 1;
  second->GraphicControl->SetTransparentIndex(3);
  second->GraphicControl->SetHasTransparency(true);
  third->PixelAt(7, 6) = uint8_t((third->PixelAt(7, 6) + 1) % 3);
  picture->OptimizeFrames(opMaskUnchanged | opTrimBorders, 0, 0, 8);
  ASSERT_TRUE(third->Transparent);
  EXPECT_EQ(third->BoundsRect(), plat::Rect(4, 4, 8, 7));
}

// The screen is held only where frames draw: small frames on the largest
// screen a picture may have (a gigabyte of colours) are masked without it.
TEST(Optimize, SmallFramesOnAHugeScreen) {
  auto picture = NewPicture(16384, 16384, {kRed, kGreen, kBlue});
  for (int k = 0; k < 2; ++k) AddControl(*AddFrame(*picture, 16000, 16000, 4, 4, Bytes({0, 1, 2})), 0, 10);
  picture->Frames.FrameAt(1)->PixelAt(1, 1) = 0;  // 2 in the first
  const TCaseCost cost = CostOf([&] { picture->OptimizeFrames(opMaskUnchanged | opTrimBorders, 0, 0, 8); });
  EXPECT_LT(cost.Kilobytes, 16 * 1024);
  ASSERT_EQ(picture->Frames.ItemCount(), 2);
  EXPECT_EQ(picture->Frames.FrameAt(1)->BoundsRect(), plat::Rect(16001, 16001, 16002, 16002));
}

TEST(Optimize, CroppingKeepsTheVisibleRectangleAndCarriesDelays) {
  auto picture = NewPicture(40, 40, {plat::clRed, plat::clBlack, plat::clWhite});
  TGIFSubImage* a = AddFrame(*picture, 20, 30, 10, 10, Bytes({1}));
  AddControl(*a, 0, 20, 1);
  a->PixelAt(7, 3) = 0;
  TGIFSubImage* b = AddFrame(*picture, 0, 0, 5, 5, Bytes({1}));
  AddControl(*b, 0, 50, 1);
  picture->OptimizeFrames(opTrimBorders, 0, 0, 8);
  ASSERT_EQ(picture->Frames.ItemCount(), 1);
  EXPECT_EQ(a->BoundsRect(), plat::Rect(27, 33, 28, 34));
  EXPECT_EQ(a->PixelAt(0, 0), 0);
  EXPECT_EQ(a->GraphicControl->FrameDelay(), 70);
}

TEST(Optimize, PredecessorFollowsTheDisposalOfThePreviousFrame) {
  for (int disposal : {2, 3}) {
    auto picture = IdenticalFrames(3, 3);
    picture->Frames.FrameAt(1)->GraphicControl->SetDisposalMethod(disposal);
    picture->Frames.FrameAt(1)->PixelAt(0, 0) = 1;  // frame 1 differs from the others at one pixel
    picture->OptimizeFrames(opMaskUnchanged, 0, 0, 8);
    TGIFSubImage* third = picture->Frames.FrameAt(2);
    if (disposal == 2) {
      EXPECT_FALSE(third->Transparent);  // after a frame restoring to background: left alone
    } else {
      ASSERT_TRUE(third->Transparent);  // compared with frame 0, which it equals everywhere
      for (int i = 0; i < 100; ++i) EXPECT_EQ(third->PixelBuffer[size_t(i)], 3);
    }
  }
}

TEST(Optimize, DropRedundantRemovesWhatCarriesNothing) {
  struct TCase {
    int Frames;
    int Disposal;
    bool LoopStays, ControlStays;
  } cases[] = {
      {2, 1, true, false},
      {2, 2, true, true},
      {1, 2, false, false},
  };
  for (const TCase& c : cases) {
    auto picture = IdenticalFrames(c.Frames, 3);
    TGIFSubImage* first = picture->Frames.FrameAt(0);
    TGIFSubImage* last = picture->Frames.FrameAt(c.Frames - 1);
    last->GraphicControl->SetFrameDelay(0);
    last->GraphicControl->SetDisposalMethod(c.Disposal);
    auto* loop = new TGIFAppExtNSLoop(first);
    first->ExtensionList.Append(loop);
    auto* comment = new TGIFCommentExtension(first);
    comment->Lines.Add("hello");
    first->ExtensionList.Append(comment);
    picture->OptimizeFrames(opDropRedundant, 0, 0, 8);
    bool hasLoop = false, hasComment = false;
    for (int e = 0; e < first->ExtensionList.ItemCount(); ++e) {
      hasLoop |= dynamic_cast<TGIFAppExtNSLoop*>(first->ExtensionList.ExtensionAt(e)) != nullptr;
      hasComment |= dynamic_cast<TGIFCommentExtension*>(first->ExtensionList.ExtensionAt(e)) != nullptr;
    }
    EXPECT_EQ(hasLoop, c.LoopStays) << c.Frames << " " << c.Disposal;
    EXPECT_FALSE(hasComment);
    EXPECT_EQ(last->GraphicControl != nullptr, c.ControlStays) << c.Frames << " " << c.Disposal;
  }
}

TEST(Optimize, DropRedundantClearsUnusedTransparencyAndNeedlessRestoring) {
  auto picture = IdenticalFrames(2, 5);
  TGIFSubImage *first = picture->Frames.FrameAt(0), *second = picture->Frames.FrameAt(1);
  first->GraphicControl->SetDisposalMethod(2);
  second->GraphicControl->SetTransparentIndex(4);
  second->GraphicControl->SetHasTransparency(true);
  picture->OptimizeFrames(opDropRedundant, 0, 0, 8);
  EXPECT_FALSE(second->Transparent);
  EXPECT_EQ(first->GraphicControl->DisposalMethod(), 0);
}

// Sorting the global table keeps the background's colour where it can show
// (the first frame leaves part of the screen), used by pixels or not.
TEST(Optimize, SortedTablesKeepTheBackgroundColourWhereItShows) {
  const plat::TColor kWhite = plat::RGB(255, 255, 255);
  struct TCase {
    bool Shows, Used;
  } cases[] = {{true, true}, {true, false}, {false, false}};
  for (const TCase& c : cases) {
    auto picture = NewPicture(10, 10, {kRed, kGreen, kBlue, kWhite});
    picture->ScreenHeader.ScreenDescriptor[5] = 3;
    const int size = c.Shows ? 6 : 10;
    TBytes px(size_t(size * size), 2);
    px[0] = 1, px[1] = c.Used ? 3 : 0;
    for (int k = 0; k < 2; ++k) {
      px[size_t(k) + 5] = uint8_t(k);
      AddControl(*AddFrame(*picture, k, k, size - k, size - k, px), 0, 10);
    }
    picture->OptimizeFrames(opMaskUnchanged | opTrimBorders | opDropRedundant | opSortColorMaps, 0, 0, 8);
    TGIFImage reloaded;
    LoadPicture(reloaded, SavePicture(*picture));
    const uint8_t background = reloaded.ScreenHeader.ScreenDescriptor[5];
    if (c.Shows) {
      ASSERT_LT(background, reloaded.ScreenHeader.ColorMap.Count()) << c.Used;
      EXPECT_EQ(reloaded.ScreenHeader.ColorMap.ColorAt(background), kWhite) << c.Used;
    } else {
      EXPECT_EQ(background, 0);
    }
  }
}

// A frame's local table goes where the global table holds the colours the
// frame shows and its pixels code no wider on it.
TEST(Optimize, ALocalTableTheGlobalTableHoldsGoesAway) {
  const plat::TColor kWhite = plat::RGB(255, 255, 255), kGrey = plat::RGB(128, 128, 128);
  struct TCase {
    const char* Name;
    std::initializer_list<plat::TColor> Local;
    int Transparent;
    bool Goes;
  } const cases[] = {
      {"the same colours in another order", {kBlue, kGreen, kRed, kWhite}, -1, true},
      {"with a transparent index", {kBlue, kGrey, kRed, kWhite}, 1, true},
      {"a colour the global table lacks", {kBlue, kGrey, kRed, kWhite}, -1, false},
  };
  for (const TCase& c : cases) {
    auto picture = NewPicture(10, 10, {kRed, kGreen, kBlue, kWhite});
    TGIFSubImage* f = AddFrame(*picture, 0, 0, 10, 10, Bytes({0, 1, 2, 3, 3, 0}));
    SetColors(f->LocalColorMap, c.Local);
    AddControl(*f, 0, 10, c.Transparent);
    std::vector<plat::TColor> shown;
    for (int i = 0; i < 100; ++i)
      shown.push_back(f->PixelBuffer[size_t(i)] == c.Transparent ? plat::clNone : f->LocalColorMap.ColorAt(f->PixelBuffer[size_t(i)]));
    picture->OptimizeFrames(opSortColorMaps, 0, 0, 8);
    EXPECT_EQ(f->LocalColorMap.Count() == 0, c.Goes) << c.Name;
    const int t = f->Transparent ? f->GraphicControl->TransparentIndex() : -1;
    for (int i = 0; i < 100; ++i) {
      const int p = f->PixelBuffer[size_t(i)];
      EXPECT_EQ(p == t ? plat::clNone : f->ActiveColorMap().ColorAt(p), shown[size_t(i)]) << c.Name << " " << i;
    }
  }
}

TEST(Optimize, FullTablesAndOptionsThatMeetMasking) {
  // Every index of a full global table in use: no transparent index, nothing masked.
  auto full = NewPicture(16, 16, {});
  for (int i = 0; i < 256; ++i) full->ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(i), 0, 0));
  TBytes all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  for (int i = 0; i < 2; ++i) AddControl(*AddFrame(*full, 0, 0, 16, 16, all), 0, 10);
  full->OptimizeFrames(opMaskUnchanged | opTrimBorders, 0, 0, 8);
  EXPECT_EQ(full->Frames.ItemCount(), 2);
  EXPECT_FALSE(full->Frames.FrameAt(1)->Transparent);
  EXPECT_EQ(full->ScreenHeader.ColorMap.Count(), 256);

  // A transparent index that no pixel holds yet serves masking before dropping
  // redundancy would switch it off: with or without dropping, the repeat vanishes.
  for (uint8_t options : {uint8_t(opMaskUnchanged | opTrimBorders),
                          uint8_t(opMaskUnchanged | opTrimBorders | opDropRedundant),
                          uint8_t(opMaskUnchanged | opDropRedundant)}) {
    auto picture = IdenticalFrames(2, 4);
    picture->Frames.FrameAt(1)->GraphicControl->SetTransparentIndex(3);
    picture->Frames.FrameAt(1)->GraphicControl->SetHasTransparency(true);
    picture->Frames.FrameAt(1)->PixelAt(5, 5) = 0;
    picture->OptimizeFrames(options, 0, 0, 8);
    TGIFSubImage* second = picture->Frames.FrameAt(1);
    if (options & opTrimBorders) {
      EXPECT_EQ(second->BoundsRect(), plat::Rect(5, 5, 6, 6)) << int(options);
      EXPECT_EQ(second->PixelAt(0, 0), 0);
    } else {
      ASSERT_TRUE(second->Transparent) << int(options);
      EXPECT_EQ(second->GraphicControl->TransparentIndex(), 3);
      for (int i = 0; i < 100; ++i) EXPECT_EQ(second->PixelBuffer[size_t(i)], i == 55 ? 0 : 3) << i;
    }
    EXPECT_EQ(picture->ScreenHeader.ColorMap.Count(), 4);
  }
}

TEST(Optimize, NeverLargerThanTheFramesAsTheyWere) {
  // A flat frame after a speckled one: its unchanged pixels lie scattered, and
  // masking all of them would turn a flat frame into noise.
  auto picture = NewPicture(64, 48, {plat::clRed, plat::clBlack, plat::clWhite});
  TBytes speckled(64 * 48);
  uint32_t seed = 1;
  for (uint8_t& b : speckled) b = uint8_t(1 + ((seed = seed * 1103515245u + 12345u) >> 16) % 2);
  AddControl(*AddFrame(*picture, 0, 0, 64, 48, speckled), 0, 10);
  AddControl(*AddFrame(*picture, 0, 0, 64, 48, TBytes{1}), 0, 10);
  const size_t before = SavePicture(*picture).size();
  for (uint8_t options : {uint8_t(opMaskUnchanged), uint8_t(opMaskUnchanged | opTrimBorders),
                          uint8_t(opMaskUnchanged | opTrimBorders | opDropRedundant)}) {
    TGIFImage copy;
    copy.Assign(*picture);
    copy.OptimizeFrames(options, 0, 0, 8);
    EXPECT_LE(SavePicture(copy).size(), before) << int(options);
  }
}

TEST(Optimize, ReduceRejectsTheCustomPaletteMethodUnlessDroppingRedundancy) {
  auto picture = IdenticalFrames(1, 3);
  try {
    picture->OptimizeFrames(opReduce, 9, 0, 8);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid reduction method");
  }
  EXPECT_NO_THROW(picture->OptimizeFrames(opReduce | opDropRedundant, 9, 0, 8));
  EXPECT_NO_THROW(picture->OptimizeFrames(opReduce, 8, 0, 8));
}

TEST(Optimize, SortingTablesKeepsTheColoursOfEveryPixel) {
  auto picture = NewPicture(4, 1, {plat::clRed, plat::clBlue, plat::clLime});
  TGIFSubImage* f = AddFrame(*picture, 0, 0, 4, 1, Bytes({1, 1, 1, 0}));
  SetColors(f->LocalColorMap, {plat::clWhite, plat::clBlack});
  TGIFSubImage* g = AddFrame(*picture, 0, 0, 4, 1, Bytes({2, 1, 2, 2}));
  picture->OptimizeFrames(opSortColorMaps, 0, 0, 8);
  EXPECT_TRUE(picture->ScreenHeader.ColorMap.Sorted());
  EXPECT_EQ(picture->ScreenHeader.ColorMap.ColorAt(g->PixelAt(0, 0)), plat::clLime);
  EXPECT_EQ(picture->ScreenHeader.ColorMap.ColorAt(g->PixelAt(1, 0)), plat::clBlue);
  EXPECT_EQ(f->LocalColorMap.ColorAt(f->PixelAt(3, 0)), plat::clWhite);
}

}  // namespace

// A frame that repeats what filled its string table is written keeping the
// full table; a frame too small to fill one is not. Both read back unchanged.
TEST(Optimize, LateClearsOnlyWhereTheyCodeShorter) {
  const int w = 300, rows = 14;
  auto picture = NewPicture(w, 3 * rows, {});
  for (int i = 0; i < 256; ++i) picture->ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(i), uint8_t(i * 7), 9));
  TBytes block(size_t(w) * rows);
  uint32_t seed = 5;
  for (uint8_t& b : block) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  TBytes pixels;
  for (int i = 0; i < 3; ++i) pixels.insert(pixels.end(), block.begin(), block.end());
  AddControl(*AddFrame(*picture, 0, 0, w, 3 * rows, pixels), 1, 10);
  TBytes small(100);
  for (size_t i = 0; i < small.size(); ++i) small[i] = uint8_t(i * 37);
  AddControl(*AddFrame(*picture, 7, 3, 10, 10, small), 1, 10);

  picture->OptimizeFrames(opMaskUnchanged | opTrimBorders, 0, 0, 8);
  ASSERT_EQ(picture->Frames.ItemCount(), 2);
  EXPECT_TRUE(picture->Frames.FrameAt(0)->LateClears);
  EXPECT_FALSE(picture->Frames.FrameAt(1)->LateClears);
  const TBytes late = SavePicture(*picture);
  TGIFImage back;
  LoadPicture(back, late);
  ASSERT_EQ(back.Frames.ItemCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const TGIFSubImage* was = picture->Frames.FrameAt(i);
    const TGIFSubImage* got = back.Frames.FrameAt(i);
    ASSERT_EQ(got->PixelBufferSize, was->PixelBufferSize) << i;
    EXPECT_TRUE(std::equal(was->PixelBuffer.get(), was->PixelBuffer.get() + was->PixelBufferSize,
                           got->PixelBuffer.get()))
        << i;
  }
  picture->Frames.FrameAt(0)->LateClears = false;
  EXPECT_LT(late.size(), SavePicture(*picture).size());

  // What the optimiser coded is written again only for the same pixels.
  picture->Frames.FrameAt(0)->LateClears = true;
  EXPECT_EQ(SavePicture(*picture), late);
  picture->Frames.FrameAt(0)->PixelAt(5, 5) ^= 1;
  TGIFImage changed;
  LoadPicture(changed, SavePicture(*picture));
  EXPECT_EQ(changed.Frames.FrameAt(0)->PixelAt(5, 5), picture->Frames.FrameAt(0)->PixelAt(5, 5));
}

// An index past its frame's table is not the optimiser's to report: saving
// still fails on it, as it did before.
TEST(Optimize, AnIndexOutsideItsTableStillFailsOnlyWhenSaved) {
  auto picture = NewPicture(80, 60, {plat::clRed, plat::clBlack});
  TBytes pixels(80 * 60);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 3);
  pixels[100] = 9;
  TGIFSubImage* f = AddFrame(*picture, 0, 0, 80, 60, pixels);
  SetColors(f->LocalColorMap, {plat::clWhite, plat::clBlack, plat::clRed, plat::clBlue});
  AddControl(*f, 1, 10);
  EXPECT_NO_THROW(picture->OptimizeFrames(opMaskUnchanged | opTrimBorders, 0, 0, 8));
  EXPECT_THROW(SavePicture(*picture), GIFException);
}
