/*
 * Tests for TDIBWriter and TDIBReader. The writer is given a target bitmap, pixel format, width,
 * height and an optional palette, and hands out top-down row pointers into its own buffer. That
 * buffer reaches the target on Close or when the writer is destroyed, but only if a row was asked
 * for. The reader converts the bitmap to the requested format, and the bitmap keeps that format
 * afterwards. Bad formats and sizes raise GIFException; a row index out of range raises
 * plat::EInvalidGraphicOperation.
 */
#include <gtest/gtest.h>

#include "gif/GIFDIB.h"
#include "gif/GIFException.h"
#include "gif/tests/ColorFixtures.h"
#include "platform/system/Exceptions.h"

using namespace colortest;

TEST(ColorDIBWriter, EightBitPictureKeepsIndicesAndPadsThePaletteWithBlack) {
  std::vector<plat::TPaletteEntry> sixteen;
  // Sixteen distinct entries, so every slot the writer pads can be told apart from a real one.
  for (int i = 0; i < 16; ++i) sixteen.push_back({uint8_t(i * 16), uint8_t(255 - i), uint8_t(i), 0});
  plat::TBitmap bitmap;
  {
    TDIBWriter writer(bitmap, plat::pf8bit, 16, 2, plat::CreatePalette(sixteen));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 16; ++x) writer.RowPointer(y)[x] = uint8_t(y ? 15 - x : x);
    writer.Close();
  }
  ASSERT_EQ(bitmap.PixelFormat(), plat::pf8bit);
  ASSERT_EQ(bitmap.Width(), 16);
  ASSERT_EQ(bitmap.Height(), 2);
  // Row 0 holds 0..15 and row 1 holds 15..0, so column 3 reads 3 above and 15 - 3 = 12 below.
  EXPECT_EQ(bitmap.ScanLine(0)[3], 3);
  EXPECT_EQ(bitmap.ScanLine(1)[3], 12);
  // The palette always comes out with 256 entries; entries 16..255 must be zeroed.
  ASSERT_EQ(plat::PaletteEntryCount(bitmap.Palette()), 256);
  for (int i = 0; i < 256; ++i) {
    plat::TPaletteEntry want = i < 16 ? sixteen[size_t(i)] : plat::TPaletteEntry{};
    EXPECT_EQ((*bitmap.Palette())[i], want) << i;
  }
}

TEST(ColorDIBWriter, WithoutPaletteEveryEntryIsBlack) {
  plat::TBitmap bitmap;
  // A temporary writer that is never closed: its pixel only reaches the bitmap because destruction
  // stores it.
  TDIBWriter(bitmap, plat::pf8bit, 3, 1, nullptr).RowPointer(0)[0] = 7;  // stored when destroyed
  ASSERT_EQ(plat::PaletteEntryCount(bitmap.Palette()), 256);
  for (const plat::TPaletteEntry& e : bitmap.Palette()->Entries) EXPECT_EQ(e, plat::TPaletteEntry{});
  EXPECT_EQ(bitmap.ScanLine(0)[0], 7);
}

TEST(ColorDIBWriter, TwentyFourBitRowsArriveTopDown) {
  plat::TBitmap bitmap;
  {
    TDIBWriter writer(bitmap, plat::pf24bit, 5, 2, nullptr);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) {
        uint8_t* p = writer.RowPointer(y) + 3 * x;
        p[0] = uint8_t(x);       // blue
        p[1] = uint8_t(10 * y);  // green
        p[2] = 200;              // red
      }
    writer.Close();
  }
  ASSERT_EQ(bitmap.PixelFormat(), plat::pf24bit);
  // Bytes are blue, green, red, so pixel (4, 1) gets blue 4, green 10 * 1 and red 200.
  EXPECT_EQ(bitmap.PixelColor(4, 1), plat::RGB(200, 10, 4));
  EXPECT_EQ(bitmap.PixelColor(0, 0), plat::RGB(200, 0, 0));
}

TEST(ColorDIBWriter, RowsAreStoredBottomUpWithPaddedStrides) {
  plat::TBitmap bitmap;
  struct Case { plat::TPixelFormat format; int width, stride; };
  // Strides round the row's byte count up to a multiple of 4: 3 bytes become 4, 9 become 12, and
  // 15 become 16.
  for (Case c : {Case{plat::pf8bit, 3, 4}, Case{plat::pf24bit, 3, 12}, Case{plat::pf24bit, 5, 16}}) {
    TDIBWriter writer(bitmap, c.format, c.width, 3, nullptr);
    EXPECT_EQ(writer.Stride(), c.stride);
    // Row 0 lies two strides above row 2 in memory, so the rows are stored bottom-up behind
    // top-down indices.
    EXPECT_EQ(writer.RowPointer(0) - writer.RowPointer(2), 2 * c.stride);
  }
}

TEST(ColorDIBWriter, BadArgumentsAndRowsRaise) {
  plat::TBitmap bitmap;
  // Tags the result with the exception's type, so each check pins both the type and the message;
  // "none" means nothing was thrown.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const GIFException& e) {
      return std::string("GIF: ") + e.what();
    } catch (const plat::EInvalidGraphicOperation& e) {
      return std::string("Op: ") + e.what();
    }
    return std::string("none");
  };
  EXPECT_EQ(message([&] { TDIBWriter(bitmap, plat::pf4bit, 2, 2, nullptr); }),
            "GIF: Unsupported PixelFormat");
  EXPECT_EQ(message([&] { TDIBWriter(bitmap, plat::pf32bit, 2, 2, nullptr); }),
            "GIF: Unsupported PixelFormat");
  EXPECT_EQ(message([&] { TDIBWriter(bitmap, plat::pf8bit, 0, 2, nullptr); }),
            "GIF: Invalid image dimensions");
  EXPECT_EQ(message([&] { TDIBWriter(bitmap, plat::pf24bit, 2, 0, nullptr); }),
            "GIF: Invalid image dimensions");
  // Only 0 and 1 are valid rows here; -1 and 2 fall on either side.
  TDIBWriter writer(bitmap, plat::pf8bit, 2, 2, nullptr);
  EXPECT_EQ(message([&] { writer.RowPointer(-1); }), "Op: Scan line index out of range");
  EXPECT_EQ(message([&] { writer.RowPointer(2); }), "Op: Scan line index out of range");
}

TEST(ColorDIBWriter, UnusedWriterLeavesTheBitmapAlone) {
  auto bitmap = GreyPicture(2, 1, {10, 20});
  plat::HPALETTE before = bitmap->Palette();
  { TDIBWriter writer(*bitmap, plat::pf8bit, 4, 4, nullptr); }
  EXPECT_EQ(bitmap->PixelFormat(), plat::pf24bit);
  EXPECT_EQ(bitmap->Width(), 2);
  EXPECT_EQ(bitmap->Palette(), before);
  EXPECT_EQ(bitmap->PixelColor(1, 0), plat::RGB(20, 20, 20));
}

TEST(ColorDIBReader, ConvertsTheBitmapForGood) {
  plat::TBitmap bitmap(2, 2, plat::pf32bit);
  bitmap.SetPixelColor(1, 1, plat::RGB(1, 2, 3));
  {
    TDIBReader reader(bitmap, plat::pf24bit);
    const uint8_t* row = reader.RowPointer(1);
    // In 24-bit data pixel 1 starts at byte 3, so RGB(1, 2, 3) reads 3 there and 1 at byte 5.
    EXPECT_EQ(row[3], 3);  // blue, green, red
    EXPECT_EQ(row[5], 1);
  }
  EXPECT_EQ(bitmap.PixelFormat(), plat::pf24bit);
}
