// Frame rendering with and without transparency and dithering; import of
// bitmaps, icons and frames.
#include <gtest/gtest.h>

#include <cstring>

#include "gif/tests/picture_helpers.h"
#include "platform/graphics/Icon.h"

namespace {

// Unpacks a 1-bit mask most significant bit first, one bool per pixel and row by row. Padding bits
// past the width are not read.
std::vector<bool> MaskBits(const plat::TBitmap& mask) {
  std::vector<bool> out;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x) out.push_back(mask.ScanLine(y)[x >> 3] & (0x80 >> (x & 7)));
  return out;
}

TEST(RenderFrame, PlainCopiesIndicesAndMasksExactlyTheTransparentIndex) {
  // At width 16 a mask row takes 2 bytes and at width 17 it takes 3, yet both are padded to a
  // stride of 4.
  for (int width : {16, 17}) {
    auto picture = NewPicture(width, 2, {kRed, kGreen, kBlue, plat::clWhite});
    TBytes pixels;
    // Indices run i%3 plus one where i%5==0, so i=0 gives 1, i=2 gives 2 and i=5 gives 3, mixing
    // all four entries.
    for (int i = 0; i < width * 2; ++i) pixels.push_back(uint8_t(i % 3 + (i % 5 == 0)));
    TGIFSubImage* f = AddFrame(*picture, 0, 0, width, 2, pixels);
    AddControl(*f, 0, 0, 2);
    plat::TBitmap* b = f->FrameBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->PixelFormat(), plat::pf8bit);
    std::vector<int> expected(pixels.begin(), pixels.end());
    EXPECT_EQ(BitmapIndices(*b), expected) << width;
    ASSERT_NE(f->MaskBitmapHandle, nullptr);
    // The mask is built together with the bitmap, so nothing is left pending after the first
    // render.
    EXPECT_FALSE(f->MaskPending);
    EXPECT_EQ(f->MaskBitmapHandle->Stride(), 4);  // rows padded to 32 bits
    std::vector<bool> bits = MaskBits(*f->MaskBitmapHandle);
    // A mask bit is set exactly where the pixel holds the transparent index 2.
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(bits[i], pixels[i] == 2) << width << " " << i;
    // A second call returns the same bitmap instead of rendering again.
    EXPECT_EQ(f->FrameBitmap(), b);  // rendered once
  }
}

TEST(RenderFrame, NoMaskWithoutTransparencyOrWhenTheIndexIsUnused) {
  auto picture = NewPicture(4, 1, {kRed, kGreen, kBlue});
  TGIFSubImage* opaque = AddFrame(*picture, 0, 0, 4, 1, Bytes({0, 1, 2, 1}));
  TGIFSubImage* unused = AddFrame(*picture, 0, 0, 4, 1, Bytes({0, 1, 0, 1}));
  // This frame declares transparent index 2 but never uses it, so, like the opaque frame, it gets
  // no mask.
  AddControl(*unused, 0, 0, 2);
  for (TGIFSubImage* f : {opaque, unused}) {
    ASSERT_NE(f->FrameBitmap(), nullptr);
    EXPECT_EQ(f->MaskBitmapHandle, nullptr);
    EXPECT_FALSE(f->MaskReady());
  }
  // A mask is built by a later rendering once it is pending again.
  unused->PixelAt(3, 0) = 2;
  unused->DiscardMask();
  EXPECT_TRUE(unused->MaskReady());
}

TEST(RenderFrame, DitheredWalksRowsBothWaysAndKeepsTheMaskBitsInPlace) {
  // The middle colour is not on the cube, so dithering has to spread its error to neighbouring
  // pixels.
  auto picture = NewPicture(11, 2, {kRed, plat::RGB(10, 200, 30), kBlue});
  picture->PaintOptions = dfDither;  // dithered whatever the display
  // An odd width of eleven means that a walk alternating direction finishes the two rows at
  // opposite edges, and the mask must still match pixel for pixel.
  TBytes pixels = Bytes({0, 2, 1, 1, 0, 0, 1, 2, 1, 0, 1,  //
                         2, 0, 1, 1, 1, 0, 0, 0, 1, 1, 2});
  TGIFSubImage* f = AddFrame(*picture, 0, 0, 11, 2, pixels);
  AddControl(*f, 0, 0, 2);
  plat::TBitmap* b = f->FrameBitmap();
  ASSERT_NE(b, nullptr);
  // A dithered frame bitmap has a full 256-entry palette rather than the frame's three colours.
  ASSERT_EQ(plat::PaletteEntryCount(b->Palette()), 256);
  std::vector<bool> bits = MaskBits(*f->MaskBitmapHandle);
  for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(bits[i], pixels[i] == 2) << i;
  // Pure red maps to its cube entry exactly.
  EXPECT_EQ(b->PixelColor(0, 0), kRed);
}

TEST(RenderFrame, DitheredSurvivesIndicesBeyondTheTableAndFramesWithoutOne) {
  auto picture = NewPicture(3, 1, {kRed});
  picture->PaintOptions = dfDither;
  TGIFSubImage* f = AddFrame(*picture, 0, 0, 3, 1, Bytes({0, 7, 255}));
  ASSERT_NE(f->FrameBitmap(), nullptr);
  // Indices 7 and 255 lie beyond the one-entry table; index 7 at (1,0) renders black.
  EXPECT_EQ(f->FrameBitmap()->PixelColor(1, 0), plat::clBlack);
}

TEST(ImportFrame, IndexedBitmapsKeepTheirIndicesAndColours) {
  // Each case is one row: 4-bit at width 3 ends on half a byte, 1-bit at width 10 crosses a byte
  // boundary, and 8-bit is the plain case.
  struct TCase {
    plat::TPixelFormat Format;
    int Width;
    std::vector<int> Indices;
  } cases[] = {
      {plat::pf4bit, 3, {1, 2, 3}},
      {plat::pf1bit, 10, {0, 1, 1, 0, 0, 0, 1, 0, 1, 1}},
      {plat::pf8bit, 5, {4, 0, 3, 3, 1}},
  };
  for (const TCase& c : cases) {
    auto source = IndexedBitmap(c.Format, c.Width, 1, {kRed, kGreen, kBlue, plat::clWhite, plat::clBlack},
                                c.Indices);
    TGIFImage picture;
    TGIFSubImage frame(&picture);
    frame.Assign(*source);
    // BoundValue(3) is compared with the row width to show the imported frame keeps the bitmap's
    // size.
    ASSERT_EQ(frame.BoundValue(3), c.Width);
    std::vector<int> got(frame.PixelBuffer.get(), frame.PixelBuffer.get() + c.Width);
    EXPECT_EQ(got, c.Indices) << c.Width;
    ASSERT_GE(frame.LocalColorMap.Count(), 2);
    EXPECT_EQ(frame.LocalColorMap.ColorAt(1), kGreen);
  }
}

TEST(ImportFrame, DeepBitmapWithoutReductionBuildsTheTableFromThePixels) {
  TGIFImage picture;
  picture.ColorReduction = 0;  // copy without reducing
  plat::TBitmap source(4, 1, plat::pf24bit);
  plat::TColor colors[] = {kRed, kGreen, kRed, kBlue};
  for (int x = 0; x < 4; ++x) source.SetPixelColor(x, 0, colors[x]);
  TGIFSubImage frame(&picture);
  frame.Assign(source);
  // Table entries are numbered in order of first appearance: red 0, green 1, red again 0, blue 2.
  EXPECT_EQ(std::vector<int>(frame.PixelBuffer.get(), frame.PixelBuffer.get() + 4), (std::vector<int>{0, 1, 0, 2}));
  ASSERT_EQ(frame.LocalColorMap.Count(), 3);
  EXPECT_EQ(frame.LocalColorMap.ColorAt(0), kRed);
  EXPECT_EQ(frame.LocalColorMap.ColorAt(1), kGreen);
  EXPECT_EQ(frame.LocalColorMap.ColorAt(2), kBlue);
  // The source bitmap is not converted in place.
  EXPECT_EQ(source.PixelFormat(), plat::pf24bit);

  // 257 distinct colours overflow the table.
  plat::TBitmap many(257, 1, plat::pf24bit);
  // Using x>>8 for green makes x=256 give (0,1,7), which differs from x=0's (0,0,7). That makes
  // 257 distinct colours, one more than a table holds, so Assign throws.
  for (int x = 0; x < 257; ++x) many.SetPixelColor(x, 0, plat::RGB(uint8_t(x), uint8_t(x >> 8), 7));
  EXPECT_THROW(frame.Assign(many), GIFException);
}

TEST(ImportFrame, DeepBitmapIsReducedWithThePicturesSettings) {
  TGIFImage picture;  // the 216-colour cube by default
  plat::TBitmap source(6, 6, plat::pf32bit);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) source.SetPixelColor(x, y, plat::RGB(uint8_t(51 * x), uint8_t(51 * y), 102));
  TGIFSubImage frame(&picture);
  frame.Assign(source);
  ASSERT_NE(frame.CachedBitmap, nullptr);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(frame.LocalColorMap.ColorAt(frame.PixelAt(x, y)), source.PixelColor(x, y));
}

TEST(ImportFrame, TransparentBitmapGetsABlackTransparentEntryOnlyWhenUsed) {
  std::vector<plat::TColor> palette;
  // The palette holds twenty reds, 5, 15, …, 195, and its green and blue stay zero.
  for (int i = 0; i < 20; ++i) palette.push_back(plat::RGB(uint8_t(10 * i + 5), 0, 0));
  for (bool used : {true, false}) {
    std::vector<int> indices;
    for (int i = 0; i < 20; ++i) indices.push_back(i);
    auto source = IndexedBitmap(plat::pf8bit, 20, 1, {}, indices);
    std::vector<plat::TPaletteEntry> entries;
    for (plat::TColor c : palette) entries.push_back({plat::GetRValue(c), 0, 0, 0});
    source->SetPalette(plat::CreatePalette(entries));
    source->SetTransparent(true);
    // palette[7] is the colour of pixel 7, while RGB(1,2,3) appears in no pixel.
    source->SetTransparentColor(used ? palette[7] : plat::RGB(1, 2, 3));
    TGIFImage picture;
    TGIFSubImage frame(&picture);
    frame.Assign(*source);
    if (used) {
      // A used transparent colour gets an appended black entry at index 20, and exactly one pixel,
      // pixel 7, is remapped to it.
      ASSERT_EQ(frame.LocalColorMap.Count(), 21);
      EXPECT_EQ(frame.LocalColorMap.ColorAt(20), plat::clBlack);
      ASSERT_NE(frame.GraphicControl, nullptr);
      EXPECT_TRUE(frame.Transparent);
      EXPECT_EQ(frame.GraphicControl->TransparentIndex(), 20);
      int transparentPixels = 0;
      for (int x = 0; x < 20; ++x) transparentPixels += frame.PixelAt(x, 0) == 20;
      EXPECT_EQ(transparentPixels, 1);
    } else {
      // An unused transparent colour adds no entry and no control extension.
      EXPECT_EQ(frame.LocalColorMap.Count(), 20);
      EXPECT_EQ(frame.GraphicControl, nullptr);
      EXPECT_FALSE(frame.Transparent);
    }
  }
}

TEST(ImportFrame, IconMaskMarksTheTransparentPixels) {
  plat::TIcon icon;
  icon.SetSize(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      icon.ColorBitmap().SetPixelColor(x, y, x < 2 ? kRed : kBlue);
      // The mask is white where (x+y)%3==0, which is (0,0), (3,0) and (2,1), and those become the
      // transparent pixels.
      icon.IconMask().SetPixelColor(x, y, (x + y) % 3 == 0 ? plat::clWhite : plat::clBlack);
    }
  TGIFImage picture;
  // With no reduction, the red and blue of the opaque pixels survive exactly.
  picture.ColorReduction = 0;
  TGIFSubImage frame(&picture);
  frame.Assign(icon);
  ASSERT_TRUE(frame.Transparent);
  int t = frame.GraphicControl->TransparentIndex();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(frame.PixelAt(x, y) == t, (x + y) % 3 == 0) << x << "," << y;
      if ((x + y) % 3 != 0) {
        EXPECT_EQ(frame.LocalColorMap.ColorAt(frame.PixelAt(x, y)), x < 2 ? kRed : kBlue);
      }
    }
}

TEST(ImportFrame, CopyingAFrameCopiesEverythingIntoSeparateObjects) {
  auto picture = NewPicture(20, 20, {kRed, kGreen});
  TGIFSubImage* source = AddFrame(*picture, 3, 4, 5, 2, Bytes({0, 1, 2}));
  SetColors(source->LocalColorMap, {kRed, kGreen, kBlue});
  AddControl(*source, 2, 33, 1);
  // Rendering first gives the source a cached bitmap that the copy must duplicate.
  source->FrameBitmap();
  TGIFSubImage copy(picture.get());
  copy.Assign(*source);
  EXPECT_EQ(copy.Descriptor, source->Descriptor);
  // The 10 bytes are the full 5 x 2 pixel buffer.
  EXPECT_EQ(0, std::memcmp(copy.PixelBuffer.get(), source->PixelBuffer.get(), 10));
  EXPECT_EQ(copy.LocalColorMap.Count(), 3);
  ASSERT_NE(copy.GraphicControl, nullptr);
  // The copy owns a separate control extension object with the same delay and disposal.
  EXPECT_NE(copy.GraphicControl, source->GraphicControl);
  EXPECT_EQ(copy.GraphicControl->FrameDelay(), 33);
  EXPECT_EQ(copy.GraphicControl->DisposalMethod(), 2);
  EXPECT_TRUE(copy.Transparent);
  ASSERT_TRUE(copy.HasBitmap());
  EXPECT_TRUE(plat::BitmapsEqual(*copy.CachedBitmap, *source->CachedBitmap));

  // Assigning a frame to itself must leave it unchanged, including its width of 5.
  copy.Assign(copy);  // itself: nothing changes
  EXPECT_EQ(copy.BoundValue(3), 5);

  TGIFSubImage empty(picture.get());
  // Assigning from an empty frame empties the copy and removes its extensions.
  copy.Assign(empty);
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.ExtensionList.ItemCount(), 0);
}

TEST(ImportFrame, UnsupportedSourceRaisesAndLeavesTheFrame) {
  auto picture = NewPicture(4, 1, {kRed, kGreen});
  TGIFSubImage* f = AddFrame(*picture, 0, 0, 4, 1, Bytes({1}));
  plat::TStringList lines;
  EXPECT_THROW(f->Assign(lines), plat::EConvertError);
  // The failed Assign leaves the pixels untouched; (3,0) still holds index 1.
  EXPECT_EQ(f->PixelAt(3, 0), 1);
}

}  // namespace
