// A GIF picture becomes a selectable bitmap as its first frame on the logical screen.
#include <gtest/gtest.h>

#include "documents/WorkBitmaps.h"
#include "gif/GIFImage.h"

namespace {

TEST(SelectBitmapGif, FirstFrameOnTheScreenAtTheDeepestTableDepth) {
  TGIFImage gif;
  gif.PaintOptions = 0;
  gif.SetWidth(5);
  gif.SetHeight(3);
  for (plat::TColor c : {plat::clRed, plat::clLime, plat::clBlue}) gif.ScreenHeader.ColorMap.AddColor(c);
  auto* first = new TGIFSubImage(&gif);
  gif.Frames.Append(first);
  // Bounds are left, top, width, height: the first frame's two pixels land at screen (1,1) and
  // (2,1), taking global entries 1 and 2, lime and blue.
  first->SetBounds(1, 1, 2, 1);
  first->PixelAt(0, 0) = 1;
  first->PixelAt(1, 0) = 2;
  auto* second = new TGIFSubImage(&gif);
  gif.Frames.Append(second);
  second->SetBounds(0, 0, 1, 1);
  // Nine local entries need 4 bits, more than the 3-entry global table needs, so this frame sets
  // the depth although only the first frame is drawn.
  for (int i = 0; i < 9; ++i) second->LocalColorMap.AddColor(plat::RGB(uint8_t(i), 0, 0));

  TSelectBitmap image;
  image.Assign(gif);
  EXPECT_EQ(image.Width, 5);
  EXPECT_EQ(image.Height, 3);
  EXPECT_EQ(image.GetBitsPerPixel(), 4);  // the 9-entry local table
  EXPECT_EQ(image.Image->PixelColor(1, 1) & 0xFFFFFF, plat::clLime);
  EXPECT_EQ(image.Image->PixelColor(2, 1) & 0xFFFFFF, plat::clBlue);
  // The palette holds the global table's three colours, not the local one.
  EXPECT_EQ(image.GetPalette()->Count, 3);
}

}  // namespace
