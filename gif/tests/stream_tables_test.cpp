// What a frame reads as its colours when the file is short of tables.
#include <gtest/gtest.h>

#include "gif/GIFImage.h"
#include "gif/tests/stream_helpers.h"

namespace {

std::unique_ptr<TGIFImage> Read(const TBytes& bytes) {
  auto picture = std::make_unique<TGIFImage>();
  plat::TBufferStream stream(bytes.data(), int64_t(bytes.size()));
  picture->LoadFromStream(stream);
  return picture;
}

}  // namespace

TEST(StreamTables, FrameWithoutAnyTableReadsAGreyRampOfItsCodeSize) {
  // 4 x 1, no global or local table, code size 3, pixels 0 1 2 7.
  const TBytes bytes = {'G', 'I', 'F', '8', '7', 'a', 4, 0, 1, 0, 0, 0, 0,
                        0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 3, 3, 0x08, 0x21, 0x97, 0, 0x3B};
  auto picture = Read(bytes);
  TGIFSubImage& frame = *picture->Frames.FrameAt(0);
  ASSERT_EQ(frame.ActiveColorMap().Count(), 8);
  EXPECT_EQ(frame.ActiveColorMap().ColorAt(1), plat::RGB(36, 36, 36));
  EXPECT_EQ(frame.ActiveColorMap().ColorAt(7), plat::clWhite);
  EXPECT_EQ(picture->MaxColorDepth(), 3);
  picture->PaintOptions &= uint16_t(~dfDither);
  plat::TBitmap* whole = picture->WholeBitmap();
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->PixelColor(3, 0), plat::clWhite);
  EXPECT_EQ(whole->PixelColor(2, 0), plat::RGB(72, 72, 72));
}

TEST(StreamTables, TransparentIndexPastTheTableStillMarksItsPixels) {
  // 2 x 1 with pixels 0 and 3, two global colours, a control extension naming
  // index 3: the second pixel shows through, as every other reader shows it.
  const TBytes bytes = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                        0x21, 0xF9, 4, 1, 0, 0, 3, 0,
                        0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0xC4, 0x0A, 0, 0x3B};
  auto picture = Read(bytes);
  TGIFSubImage& frame = *picture->Frames.FrameAt(0);
  EXPECT_TRUE(frame.Transparent);
  EXPECT_TRUE(picture->AnyFrameTransparent());
  EXPECT_EQ(frame.PixelAt(0, 0), 0);
  EXPECT_EQ(frame.PixelAt(1, 0), 3);
}
