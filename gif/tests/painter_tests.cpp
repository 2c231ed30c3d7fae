// Drawing a picture and the animation painter: frame placement, tiling, the
// threaded and the inline painter, stepping, loops, disposal, stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "gif/tests/picture_helpers.h"
#include "platform/system/Services.h"

namespace {

// The test thread is the UI thread; every test leaves no painter thread behind.
class PainterTest : public ::testing::Test {
protected:
  void SetUp() override { plat::TSyncQueue::SetUiThread(); }
  void TearDown() override {
    plat::TThread::WaitForAllFinished();
    plat::SetTickCountSource(nullptr);
  }
  // Pumps the UI queue until done() holds (or a generous bound passes).
  template <class Done>
  static bool PumpUntil(Done done) {
    for (int i = 0; i < 200000 && !done(); ++i) {
      if (plat::TSyncQueue::ProcessPending() == 0) plat::Sleep(0);
    }
    return done();
  }
};

// Frames of one solid index each, on a 4 x 4 screen with red, green, blue.
std::unique_ptr<TGIFImage> Animation(std::initializer_list<int> indices, int delay = 1) {
  auto picture = NewPicture(4, 4, {kRed, kGreen, kBlue, plat::clBlack});
  for (int i : indices) AddControl(*AddFrame(*picture, 0, 0, 4, 4, Bytes({i})), 1, delay);
  return picture;
}

void Record(TGIFImage& picture, std::string& log) {
  picture.OnPainterStart = [&](TGIFPainter&) { log += "S"; };
  picture.OnPainterAfterFrame = [&](TGIFPainter& p) { log += std::to_string(p.CurrentFrame.load()); };
  picture.OnPainterLoop = [&](TGIFPainter&) { log += "L"; };
  picture.OnPainterEnd = [&](TGIFPainter&) { log += "E"; };
}

void AddLoop(TGIFSubImage& frame, int count) {
  auto* loop = new TGIFAppExtNSLoop(&frame);
  loop->LoopCount = uint16_t(count);
  frame.ExtensionList.Append(loop);
}

TEST(DrawFrame, ScaledBoundsAndTiles) {
  auto picture = NewPicture(40, 20, {kRed, kGreen});
  TGIFSubImage* f = AddFrame(*picture, 10, 5, 20, 10, Bytes({1}));
  EXPECT_EQ(f->ScaledBounds(plat::Rect(0, 0, 80, 40)), plat::Rect(20, 10, 60, 30));

  auto small = NewPicture(10, 10, {kRed, kGreen});
  TGIFSubImage* tile = AddFrame(*small, 0, 0, 10, 10, Bytes({1}));
  for (int i = 0; i < 100; i += 11) tile->PixelBuffer[size_t(i)] = 0;
  plat::TBitmap target(25, 25, plat::pf24bit);
  tile->DrawFrame(target.Canvas(), plat::Rect(0, 0, 25, 25), false, true);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 25; ++x) EXPECT_EQ(target.PixelColor(x, y), x % 10 == y % 10 ? kRed : kGreen) << x << "," << y;
}

TEST(DrawFrame, MaskedDrawingLeavesTransparentPixelsAlone) {
  auto picture = NewPicture(3, 1, {kRed, kGreen, kBlue});
  TGIFSubImage* f = AddFrame(*picture, 0, 0, 3, 1, Bytes({0, 2, 1}));
  AddControl(*f, 0, 0, 2);
  for (bool masked : {true, false}) {
    plat::TBitmap target(6, 2, plat::pf24bit);
    plat::FillRect(target, target.Canvas().ClipRect(), plat::clBlack);
    picture->PaintOptions = masked ? dfMasked : 0;
    picture->Draw(target.Canvas(), plat::Rect(0, 0, 6, 2));  // one frame: drawn directly, stretched
    EXPECT_FALSE(picture->HasPainters());
    EXPECT_EQ(target.PixelColor(0, 0), kRed);
    EXPECT_EQ(target.PixelColor(3, 1), masked ? plat::clBlack : kBlue);
    EXPECT_EQ(target.PixelColor(5, 0), kGreen);
  }
}

TEST(PainterTiming, WaitFollowsSpeedMinimumAndOverrun) {
  struct TCase {
    int Delay, Elapsed, Lag, Speed, Wait;
  } cases[] = {
      {10, 0, 0, 100, 120}, {10, 0, 0, 200, 60}, {10, 0, 0, 50, 240},
      {3, 0, 0, 100, 36},   {10, 140, 120, 100, 110},  // 20 ms late: half of it comes off
  };
  for (const TCase& c : cases) EXPECT_EQ(GIFFrameWait(c.Delay, c.Elapsed, c.Lag, c.Speed), c.Wait) << c.Delay;
}

TEST_F(PainterTest, BufferedDrawShowsTheFirstFrameAndPlaysOnce) {
  auto picture = Animation({0, 1, 2});
  picture->SpeedPercent = -1;  // no waiting between frames
  std::string log;
  Record(*picture, log);
  plat::TBitmap target(4, 4, plat::pf24bit);
  picture->Draw(target.Canvas(), plat::Rect(0, 0, 4, 4));
  EXPECT_EQ(target.PixelColor(1, 1), kRed);
  ASSERT_TRUE(PumpUntil([&] { return !picture->HasPainters(); }));
  EXPECT_EQ(log, "S012E");
  EXPECT_EQ(picture->DrawingPainter, nullptr);
  ASSERT_NE(picture->CachedBitmap, nullptr);
  EXPECT_EQ(picture->CachedBitmap->PixelColor(2, 2), kBlue);  // the last frame composed
  picture->Draw(target.Canvas(), plat::Rect(0, 0, 4, 4));  // copies the buffer
  EXPECT_EQ(target.PixelColor(2, 2), kBlue);
}

TEST_F(PainterTest, LoopCountAndLoopStart) {
  struct TCase {
    int LoopFrame, Count;
    uint16_t Options;
    const char* Log;
  } cases[] = {
      {0, 3, dfAnimated | dfRepeat, "S012L012L012E"},
      {2, 2, dfAnimated | dfRepeat, "S012L2E"},
      {-1, 0, dfAnimated | dfRepeat, "S012E"},       // no loop extension: one pass
      {0, 0, dfAnimated | dfRepeat, "S012E"},        // endless only on a thread
      {0, 3, dfAnimated, "S012E"},                   // no repeat
      {0, 3, 0, "S0E"},                              // not animated: one frame
  };
  static std::atomic<uint32_t>* now;
  std::atomic<uint32_t> ticks{0};
  now = &ticks;
  plat::SetTickCountSource([] { return now->fetch_add(5000); });  // every wait ends at once
  for (const TCase& c : cases) {
    auto picture = Animation({0, 1, 2});
    if (c.LoopFrame >= 0) AddLoop(*picture->Frames.FrameAt(c.LoopFrame), c.Count);
    std::string log;
    Record(*picture, log);
    plat::TBitmap target(4, 4, plat::pf24bit);
    picture->PaintOptions = c.Options;  // inline painter: plays inside the call
    EXPECT_EQ(picture->StartPainter(nullptr, target.Canvas(), c.Options, plat::Rect(0, 0, 4, 4)), nullptr);
    EXPECT_EQ(log, c.Log) << c.LoopFrame << " " << c.Count << " " << c.Options;
    EXPECT_TRUE(!picture->HasPainters());
  }
}

TEST_F(PainterTest, EndlessThreadedPainterStopsWhenTold) {
  for (int speed : {0, 100}) {
    auto picture = Animation({0, 1}, 500);  // 6 s per frame at speed 100
    AddLoop(*picture->Frames.FrameAt(0), 0);
    picture->SpeedPercent = speed;
    std::string log;
    Record(*picture, log);
    plat::TBitmap target(4, 4, plat::pf24bit);
    picture->PaintOptions = DefaultPaintOptions | dfDirect;
    picture->Draw(target.Canvas(), plat::Rect(0, 0, 4, 4));
    ASSERT_NE(picture->DrawingPainter, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log == "S0"; }));
    // Drawing again on the same canvas and rectangle leaves the painter alone.
    TGIFPainterLink* running = picture->DrawingPainter;
    picture->Draw(target.Canvas(), plat::Rect(0, 0, 4, 4));
    EXPECT_EQ(picture->DrawingPainter, running);
    picture->StopAllPainters();  // wakes the waiting painter and waits for it
    EXPECT_TRUE(!picture->HasPainters());
    EXPECT_EQ(picture->DrawingPainter, nullptr);
    EXPECT_EQ(log, "S0");  // a stopped painter sends no end notice
  }
}

TEST_F(PainterTest, FreeingAPictureStopsItsPainter) {
  auto picture = Animation({0, 1, 2}, 1000);
  AddLoop(*picture->Frames.FrameAt(0), 0);
  plat::TBitmap target(8, 8, plat::pf24bit);
  picture->Draw(target.Canvas(), plat::Rect(0, 0, 8, 8));
  ASSERT_NE(picture->DrawingPainter, nullptr);
  picture.reset();  // no hang, no leak, no race
}

TEST_F(PainterTest, DisposalRestoresTheBackgroundOrThePreviousState) {
  // Frame 0 covers the screen in red; frame 1 is a blue pixel at (1, 1); frame 2
  // a green pixel at (2, 2).
  struct TCase {
    int Disposal1;
    plat::TColor At11;
  } cases[] = {
      {1, kBlue},          // kept
      {2, kRed},           // filled with the background colour, entry 0 of the global table
      {3, kRed},           // drawn on the target only, gone with the next frame
  };
  for (const TCase& c : cases) {
    auto picture = NewPicture(4, 4, {kRed, kGreen, kBlue});
    AddControl(*AddFrame(*picture, 0, 0, 4, 4, Bytes({0})), 1, 1);
    AddControl(*AddFrame(*picture, 1, 1, 1, 1, Bytes({2})), c.Disposal1, 1);
    AddControl(*AddFrame(*picture, 2, 2, 1, 1, Bytes({1})), 1, 1);
    picture->SpeedPercent = -1;
    plat::TBitmap target(4, 4, plat::pf24bit);
    plat::FillRect(target, target.Canvas().ClipRect(), plat::clBlack);
    picture->PaintOptions = dfThreaded | dfAnimated | dfDirect;  // plain drawing, straight on the target
    picture->Draw(target.Canvas(), plat::Rect(0, 0, 4, 4));
    ASSERT_TRUE(PumpUntil([&] { return !picture->HasPainters(); }));
    EXPECT_EQ(target.PixelColor(2, 2), kGreen) << c.Disposal1;
    EXPECT_EQ(target.PixelColor(0, 0), kRed);
    EXPECT_EQ(target.PixelColor(1, 1), c.At11) << c.Disposal1;
  }
}

}  // namespace
