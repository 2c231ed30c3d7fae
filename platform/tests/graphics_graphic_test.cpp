/*
 * Exercises the graphic base class, the picture that holds one graphic, and the icon, checking
 * results from outside. A one-byte graphic shows change events and file saving. A picture owns,
 * copies and forwards events from the graphic it holds. An icon's one-bit mask picks, per pixel,
 * between its colour, the background and an XOR onto the background, whether it is drawn or
 * converted.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Icon.h"
#include "platform/system/Exceptions.h"

using namespace plat;

namespace {

// A graphic with a one-byte stream format, to see the file helpers at work.
class TByteGraphic : public TGraphic {
public:
  const char* ClassName() const override { return "TByteGraphic"; }
  int Width() const override { return 1; }
  int Height() const override { return 1; }
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  bool Empty() const override { return false; }
  void Draw(TCanvas&, const TRect&) override {}
  void LoadFromStream(TStream& s) override { s.ReadBuffer(&Value, 1); }
  void SaveToStream(TStream& s) override {
    // Throws before any byte reaches the stream, so the test can check that a failed save leaves
    // the earlier file intact.
    if (FailSave) throw EWriteError("Stream write error");
    s.WriteBuffer(&Value, 1);
  }
  uint8_t Value = 0;
  bool FailSave = false;
};

// gtest's TempDir ends in a separator, so the name is appended directly.
std::string TempPath(const char* name) { return testing::TempDir() + name; }

// An icon: colour {red, black; black, blue}, mask {0, 1; 1, 0}.
std::unique_ptr<TIcon> SmallIcon() {
  auto icon = std::make_unique<TIcon>();
  // The size is set first so both bitmaps exist at 2x2 before pixels are written; the mask pixels
  // left unset at (1,0) and (0,1) are its 1s.
  icon->SetSize(2, 2);
  icon->ColorBitmap().SetPixelColor(0, 0, clRed);
  icon->ColorBitmap().SetPixelColor(1, 1, clBlue);
  icon->ColorBitmap().SetPixelColor(1, 0, clBlack);
  icon->ColorBitmap().SetPixelColor(0, 1, clBlack);
  icon->IconMask().SetPixelColor(0, 0, clBlack);
  icon->IconMask().SetPixelColor(1, 1, clBlack);
  return icon;
}

}  // namespace

TEST(GraphicsGraphic, FilesAndEvents) {
  TByteGraphic g;
  int changes = 0;
  g.OnChange = [&](TGraphic&) { ++changes; };
  // Two SetTransparent calls with the same value plus one Changed give a count of 2, so the repeat
  // is expected to fire nothing.
  g.SetTransparent(true);
  g.SetTransparent(true);
  g.Changed();
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(g.Modified());

  std::string path = TempPath("graphics_graphic_file.bin");
  g.Value = 42;
  // The first save succeeds and leaves a one-byte file holding 42; the second is made to throw
  // inside SaveToStream.
  g.SaveToFile(path);
  g.Value = 7;
  g.FailSave = true;
  EXPECT_THROW(g.SaveToFile(path), EWriteError);
  TByteGraphic h;
  h.LoadFromFile(path);
  EXPECT_EQ(h.Value, 42);  // the failed save left the old file
  std::remove(path.c_str());
  // Once the file is removed, loading must raise EFOpenError.
  EXPECT_THROW(h.LoadFromFile(path), EFOpenError);
}

TEST(GraphicsGraphic, PictureHoldsAndForwards) {
  TPicture pic;
  int changes = 0;
  pic.OnChange = [&](TPicture&) { ++changes; };
  auto b = std::make_unique<TBitmap>(3, 2, pf24bit);
  TBitmap* raw = b.get();
  pic.SetGraphic(std::move(b));
  EXPECT_EQ(pic.Width(), 3);
  raw->SetSize(4, 4);
  // One event comes from SetGraphic and one is forwarded from the held bitmap's resize.
  EXPECT_EQ(changes, 2);

  TPicture copy;
  copy.Assign(pic);
  ASSERT_NE(copy.Graphic(), nullptr);
  // Assign gives the copy its own graphic object instead of sharing the pointer.
  EXPECT_NE(copy.Graphic(), pic.Graphic());
  EXPECT_EQ(copy.Height(), 4);
  TPicture other;
  other.Assign(*raw);
  EXPECT_EQ(other.Width(), 4);
  copy.Assign(TPicture());
  EXPECT_EQ(copy.Graphic(), nullptr);
  // A graphic type the picture cannot take on is rejected with EConvertError.
  EXPECT_THROW(copy.Assign(TByteGraphic()), EConvertError);
}

TEST(GraphicsGraphic, IconDrawsThroughItsMask) {
  auto icon = SmallIcon();
  EXPECT_EQ(icon->IconMask().PixelFormat(), pf1bit);
  TBitmap dst(4, 2, pf32bit);
  dst.Canvas().Brush.Color = clLime;
  dst.Canvas().FillRect(Rect(0, 0, 4, 2));
  // Stretching the 2x2 icon to 4x2 widens each icon column to two, so destination columns 0–1 come
  // from icon column 0 and 2–3 from column 1.
  dst.Canvas().StretchDraw(Rect(0, 0, 4, 2), *icon);
  EXPECT_EQ(dst.PixelColor(0, 0), clRed);    // mask 0: colour
  EXPECT_EQ(dst.PixelColor(1, 0), clRed);    // stretched
  EXPECT_EQ(dst.PixelColor(2, 0), clLime);   // mask 1, colour black: background
  EXPECT_EQ(dst.PixelColor(3, 1), clBlue);
  icon->ColorBitmap().SetPixelColor(1, 0, clWhite);  // mask 1, colour white: inverted
  // Unstretched, icon pixel (1,0) lands on destination (1,0), which the stretched draw left red;
  // mask 1 with a white colour XORs that red.
  dst.Canvas().Draw(0, 0, *icon);
  EXPECT_EQ(dst.PixelColor(1, 0), clRed ^ clWhite);  // red from the stretched draw
}

TEST(GraphicsGraphic, IconToBitmapIsDrawnOnWhite) {
  auto icon = SmallIcon();
  TBitmap b(1, 1, pf8bit);
  // Conversion replaces the 8-bit 1x1 format with 24-bit at the icon's size; the black pixel under
  // mask bit 1 at (1,0) shows the white background.
  b.Assign(*icon);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.PixelColor(0, 0), clRed);
  EXPECT_EQ(b.PixelColor(1, 0), clWhite);
  TIcon copy;
  copy.Assign(*icon);
  EXPECT_EQ(copy.IconMask().PixelColor(1, 0), clWhite);
  // Assigning a bitmap to an icon is expected to fail, although a bitmap accepts an icon.
  EXPECT_THROW(copy.Assign(b), EConvertError);
  // Growing leaves the new area showing the background.
  copy.SetSize(3, 2);
  TBitmap dst(3, 2, pf24bit);
  dst.Canvas().Brush.Color = clLime;
  dst.Canvas().FillRect(Rect(0, 0, 3, 2));
  dst.Canvas().Draw(0, 0, copy);
  EXPECT_EQ(dst.PixelColor(2, 0), clLime);
  TMemoryStream s;
  // Icons can be drawn and converted here but not written to a stream.
  EXPECT_THROW(copy.SaveToStream(s), EInvalidGraphicOperation);
}
