// The document side of the edit commands: the two pixel functions through the
// filters, fill and delete of the selection, select all and none, and which
// images may turn by 90 degrees.
#include <gtest/gtest.h>

#include "documents/EditSteps.h"
#include "documents/tests/Fixtures.h"

using namespace fixtures;

namespace {

uint32_t Pixel(int r, int g, int b, uint32_t top = 0) { return top << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST(EditSteps, GrayPixelWeighsRedTwice) {
  struct Case {
    uint32_t in, out;
  } cases[] = {
      {Pixel(200, 100, 50, 0xAB), Pixel(137, 137, 137, 0xAB)},  // (400 + 100 + 50) / 4, fourth byte kept
      {Pixel(255, 255, 255), Pixel(255, 255, 255)},
      {Pixel(1, 1, 1), Pixel(1, 1, 1)},
      {Pixel(0, 3, 0), Pixel(0, 0, 0)},  // truncated
  };
  for (const Case& c : cases) EXPECT_EQ(GrayPixel(c.in), c.out) << std::hex << c.in;
}

TEST(EditSteps, DisabledLookFadesAcrossTheSelection) {
  // Eleven black columns towards white: x 5 of w 10 gives (5 * 0 + 5 * 255) / 10.
  auto doc = Picture({"kkkkkkkkkkkkk", "kkkkkkkkkkkkk"});
  Select(*doc, {".###########.", "............."});
  ApplyGradientFilter(*doc, BlendPixel, Pixel(255, 255, 255));
  EXPECT_EQ(doc->Image->PixelColor(1, 0), plat::clBlack);
  EXPECT_EQ(doc->Image->PixelColor(6, 0), plat::RGB(127, 127, 127));
  EXPECT_EQ(doc->Image->PixelColor(11, 0), plat::clWhite);
  EXPECT_EQ(doc->Image->PixelColor(12, 0), plat::clBlack);
  EXPECT_EQ(doc->Image->PixelColor(6, 1), plat::clBlack);
  // Each byte on its own, in pixel order, the fourth byte kept.
  EXPECT_EQ(BlendPixel(Pixel(200, 0, 100, 0x5A), Pixel(0, 100, 200), 1, 7, 4, 9), Pixel(150, 25, 125, 0x5A));

  // A selection one column wide (span 0) is left as it is.
  Select(*doc, {"............#", "............#"});
  ApplyGradientFilter(*doc, BlendPixel, Pixel(255, 255, 255));
  EXPECT_EQ(doc->Image->PixelColor(12, 0), plat::clBlack);
  EXPECT_EQ(doc->Image->PixelColor(12, 1), plat::clBlack);
}

TEST(EditSteps, FillAndDeleteSelection) {
  // A lifted pixel moved one to the right: fill merges it first and paints the
  // moved selection; the selection stays.
  auto doc = Picture({"rgb", "kyy"});
  Select(*doc, {"#..", "..."});
  doc->FloatSelection(true, plat::clWhite);
  doc->FloatX = 1;
  FillSelection(*doc, plat::clBlue);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{".bb", "kyy"}));
  EXPECT_EQ(Selected(*doc), (Rows{".#.", "..."}));
  EXPECT_FALSE(doc->Floating);

  // Delete throws a floating layer away with the selection; the image under it shows.
  doc->FloatSelection(true, plat::clRed);
  doc->FloatX = 1;
  DeleteSelection(*doc, plat::clLime);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{".rb", "kyy"}));
  EXPECT_EQ(Selected(*doc), (Rows{"...", "..."}));
  EXPECT_FALSE(doc->Floating);
  EXPECT_EQ(doc->FloatX, 0);

  // Without a layer the selected pixels take the colour.
  Select(*doc, {"...", "#.#"});
  DeleteSelection(*doc, plat::clLime);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{".rb", "gyg"}));
  EXPECT_EQ(Selected(*doc), (Rows{"...", "#.#"}));
}

TEST(EditSteps, SelectWholeMergesTheLayerAndChangesPixelsOnlyThen) {
  auto doc = Picture({"rg", "by"});
  SelectWhole(*doc, true);
  EXPECT_EQ(Selected(*doc), (Rows{"##", "##"}));
  SelectWhole(*doc, false);
  EXPECT_EQ(Selected(*doc), (Rows{"..", ".."}));
  EXPECT_FALSE(doc->Modified);  // a pure selection change

  Select(*doc, {"#.", ".."});
  doc->FloatSelection(true, plat::clWhite);
  doc->FloatY = 1;
  doc->Modified = false;
  SelectWhole(*doc, true);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{".g", "ry"}));
  EXPECT_EQ(Selected(*doc), (Rows{"##", "##"}));
  EXPECT_FALSE(doc->Floating);
  EXPECT_TRUE(doc->Modified);
}

TEST(EditSteps, QuarterTurnsOnlyWhereNoOtherFrameIsCropped) {
  EXPECT_TRUE(CanRotate90(*Picture({"rgb", "kyy"})));

  TImageListGroup group;
  group.Width = 3;
  group.Height = 2;
  group.BitsPerPixel = 24;
  TWorkFrame* frame = group.AddFrame();
  group.AddFrame();
  EXPECT_FALSE(CanRotate90(*frame));
  group.SetWidth(2);
  EXPECT_TRUE(CanRotate90(*frame));
  RotateImage90(*frame);
  EXPECT_EQ(group.GetFrame(1)->Width, 2);

  // A sub-icon has a size of its own.
  TIconGroup icons;
  icons.Width = 16;
  icons.Height = 16;
  icons.BitsPerPixel = 24;
  TWorkFrame* icon = icons.AddFrame();
  icon->SetWidth(3);
  EXPECT_TRUE(CanRotate90(*icon));
}

}  // namespace
