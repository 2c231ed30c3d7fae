// An edit of one frame of an animation whose frames draw only what changed
// (see-through elsewhere, as screen recorders write them): the save writes
// anew the edited frame and the frames that would show the edit through
// their see-through pixels, and every frame after those as its own bytes.
#include <gtest/gtest.h>

#include "documents/tests/GifFixtures.h"
#include "testsupport/GifEditOracle.h"

using namespace fixtures;

namespace {

// Five frames on a 4 x 2 screen: a full first one, then frames that each
// change the top left pixel and show the rest through.
std::unique_ptr<TGIFImage> Recording() {
  std::vector<TGifFrameSpec> frames = {{0, 0, 4, 2, "krgbbgrk", 1}};
  for (const char c : std::string("rgbk")) frames.push_back({0, 0, 4, 2, std::string(1, c) + ".......", 1, 4, '.'});
  return GifPicture(4, 2, ".krgby", frames);
}

TEST(GifEditReach, FramesAfterTheOnesThatShowTheEditKeepTheirBytes) {
  struct TCase {
    const char* Name;
    int X, Y;
    int Kept;  // the first frame the save must write as its own bytes
  } cases[] = {
      {"a pixel the next frame draws", 0, 0, 2},
      {"a pixel no later frame draws: the next one draws it back", 2, 1, 3},
  };
  TempDir dir;
  const std::string path = dir.File("recording.gif");
  Recording()->SaveToFile(path);
  TGIFImage read;
  read.LoadFromFile(path);
  const std::vector<uint8_t> original = ReadAll(path);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LoadGroup(path);
    ASSERT_EQ(doc->Count(), 5);
    std::vector<giforacle::TShown> before;
    for (int i = 0; i < doc->Count(); ++i) before.push_back(giforacle::Shown(*doc->GetFrame(i)));
    plat::TColor colour = 0;
    ASSERT_TRUE(giforacle::OtherColor(*doc->GetFrame(1), c.X, c.Y, colour));
    giforacle::Stroke(*doc->GetFrame(1), [&](TSelectBitmap& b) { b.Image->SetPixelColor(c.X, c.Y, colour); });
    const std::string saved = dir.File("saved.gif");
    doc->SaveToFile(saved);

    const std::vector<uint8_t> bytes = ReadAll(saved);
    const size_t tail = original.size() - size_t(read.Frames.FrameAt(c.Kept)->ReadStart);
    ASSERT_GE(bytes.size(), tail);
    EXPECT_TRUE(std::equal(original.end() - int64_t(tail), original.end(), bytes.end() - int64_t(tail)))
        << "frames from " << c.Kept << " on are written anew";
    auto again = LoadGroup(saved);
    ASSERT_EQ(again->Count(), 5);
    for (int i = 0; i < again->Count(); ++i) {
      giforacle::TShown want = before[size_t(i)];
      if (i == 1) want.Pixels[size_t(c.Y * want.Width + c.X)] = plat::ColorToRGB(colour) & 0xFFFFFF;
      EXPECT_EQ(giforacle::Shown(*again->GetFrame(i)).Pixels, want.Pixels) << "frame " << i;
    }
  }
}

}  // namespace
