/*
 * Tests of TBitmap, each building small bitmaps, writing pixels through SetPixelColor, ScanLine,
 * Row32, Bits or the Canvas, and reading back either raw row bytes or PixelColor. They cover row
 * layout per format, bit packing and read-back expansion, nearest-palette lookup for single writes
 * and bulk conversion, format round trips, size limits, resizing with the canvas brush,
 * transparency, Assign's shared pixels that detach on write, and which calls fire OnChange.
 * kAllFormats, PaletteOf and EventCounter are the shared helpers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Exceptions.h"

using namespace plat;

namespace {

// Every format the constructor is given here, pfDevice and pfCustom included, so the layout test
// covers each one.
const TPixelFormat kAllFormats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice, pfCustom};

// Entries keep the order given, so index i is the i-th colour; the tie and duplicate tests depend
// on those positions.
HPALETTE PaletteOf(std::initializer_list<TColor> colours) {
  std::vector<TPaletteEntry> e;
  for (TColor c : colours) e.push_back(TPaletteEntry{GetRValue(c), GetGValue(c), GetBValue(c), 0});
  return CreatePalette(e);
}


// The handler captures this, so the counter has to outlive any change made to the bitmap it
// watches.
struct EventCounter {
  int Count = 0;
  explicit EventCounter(TBitmap& b) { b.OnChange = [this](TGraphic&) { ++Count; }; }
};

}  // namespace

TEST(GraphicsBitmap, NewBitmapIsWhiteWithDibLayout) {
  for (TPixelFormat f : kAllFormats) {
    TBitmap b(5, 3, f);
    // Rows are padded to a multiple of 4 bytes, so 5 pixels of 24 bits take a 16-byte row, not 15.
    EXPECT_EQ(b.Stride(), BytesPerRow(5, StorageBits(f))) << f;
    EXPECT_EQ(b.Stride() % 4, 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(b.PixelColor(x, y), clWhite) << f;
  }
  TBitmap empty;
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.PixelFormat(), pfDevice);
  EXPECT_EQ(empty.Palette(), nullptr);
}

TEST(GraphicsBitmap, StoredBytesPerFormat) {
  TColor c = RGB(0x12, 0x34, 0x56);
  TBitmap b24(2, 1, pf24bit), b32(2, 1, pf32bit), b15(2, 1, pf15bit), b16(2, 1, pf16bit);
  for (TBitmap* b : {&b24, &b32, &b15, &b16}) b->SetPixelColor(1, 0, c);
  const uint8_t want24[] = {0x56, 0x34, 0x12};
  // Pixel 1 starts at byte 3 and is stored blue, green, red.
  EXPECT_EQ(std::memcmp(b24.ScanLine(0) + 3, want24, 3), 0);
  EXPECT_EQ(b32.Row32(0)[1], 0x00123456u);
  uint16_t w15 = uint16_t(b15.ScanLine(0)[2] | (b15.ScanLine(0)[3] << 8));
  uint16_t w16 = uint16_t(b16.ScanLine(0)[2] | (b16.ScanLine(0)[3] << 8));
  // 0x12, 0x34, 0x56 keep their top 5 bits (2, 6, 10), giving 0x08CA with red at bit 10; the
  // 16-bit form keeps 6 bits of green (13), giving 0x11AA.
  EXPECT_EQ(w15, ((0x12 >> 3) << 10) | ((0x34 >> 3) << 5) | (0x56 >> 3));
  EXPECT_EQ(w16, ((0x12 >> 3) << 11) | ((0x34 >> 2) << 5) | (0x56 >> 3));
  // 1 and 4 bits: most significant first.
  TBitmap b1(9, 1, pf1bit), b4(3, 1, pf4bit);
  // Nine 1-bit pixels fill two bytes of a 4-byte row; clearing it leaves only the bits set next,
  // so pixel 1 is 0x40 in byte 0 and pixel 8 is the top bit of byte 1.
  std::memset(b1.ScanLine(0), 0, 4);
  b1.SetPixelColor(1, 0, clWhite);
  b1.SetPixelColor(8, 0, clWhite);
  EXPECT_EQ(b1.ScanLine(0)[0], 0x40);
  EXPECT_EQ(b1.ScanLine(0)[1], 0x80);
  // Pixel 0 goes to the high nibble, pixel 1 to the low.
  b4.SetPixelColor(0, 0, clRed);
  b4.SetPixelColor(1, 0, clBlue);
  EXPECT_EQ(b4.ScanLine(0)[0], 0x9C);  // classic 16: red 9, blue 12
}

TEST(GraphicsBitmap, ReadsIgnoreTopByteAndReplicateBits) {
  TBitmap b32(1, 1, pf32bit);
  // The 0xFF top byte must be ignored when read.
  b32.Row32(0)[0] = 0xFF102030;
  EXPECT_EQ(b32.PixelColor(0, 0), RGB(0x10, 0x20, 0x30));
  struct Case { TPixelFormat f; uint16_t word; TColor colour; };
  // Reads widen each field by repeating its top bits below it: 16-bit 0x0020 has green 1, and (1
  // << 2) | (1 >> 4) gives 4.
  const Case cases[] = {
      {pf15bit, 0x7FFF, clWhite}, {pf15bit, 0x0000, clBlack}, {pf15bit, 0x7C00, clRed},
      {pf15bit, 0x0210, RGB(0, 132, 132)},  // 16 -> (16 << 3) | (16 >> 2)
      {pf16bit, 0xFFFF, clWhite}, {pf16bit, 0x07E0, clLime}, {pf16bit, 0x0020, RGB(0, 4, 0)},
  };
  for (const Case& c : cases) {
    TBitmap b(1, 1, c.f);
    // Words are stored low byte first.
    b.ScanLine(0)[0] = uint8_t(c.word);
    b.ScanLine(0)[1] = uint8_t(c.word >> 8);
    EXPECT_EQ(b.PixelColor(0, 0), c.colour) << c.f << " " << c.word;
  }
}

TEST(GraphicsBitmap, IndexedPixelsFollowThePalette) {
  TBitmap b(4, 1, pf8bit);
  b.SetPalette(PaletteOf({clBlack, clRed, clRed, RGB(200, 200, 200)}));
  // Nearest entry, the lowest index on a tie; indices beyond the palette read black.
  b.SetPixelColor(0, 0, RGB(250, 10, 10));
  b.SetPixelColor(1, 0, RGB(190, 190, 190));
  b.ScanLine(0)[2] = 77;
  // (250, 10, 10) is nearest red, held at both 1 and 2, so 1 wins; (190, 190, 190) is nearest the
  // grey at 3.
  EXPECT_EQ(b.ScanLine(0)[0], 1);
  EXPECT_EQ(b.ScanLine(0)[1], 3);
  EXPECT_EQ(b.PixelColor(2, 0), clBlack);
  // Only the first 2^bits entries take part.
  TBitmap m(1, 1, pf1bit);
  m.SetPalette(PaletteOf({clBlack, clBlue, clWhite}));
  m.SetPixelColor(0, 0, clWhite);
  // With only black and blue taking part, white lies nearer blue (two channels off instead of
  // three), so index 1 and the top bit is set.
  EXPECT_EQ(m.ScanLine(0)[0] & 0x80, 0x80);
  // No palette attached: the default of the depth.
  TBitmap d(1, 1, pf8bit);
  d.SetPixelColor(0, 0, RGB(51, 102, 153));
  // Each channel is 51 times 1, 2 and 3, so the index is 10 + 36 + 12 + 3 = 61.
  EXPECT_EQ(d.ScanLine(0)[0], 10 + 36 * 1 + 6 * 2 + 3);
}

TEST(GraphicsBitmap, BulkConversionPicksTheNearestIndexLikeSingleWrites) {
  uint32_t seed = 12345;
  // A fixed-seed generator, so every run checks the same colours.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
  // Scattered entries with duplicates (the lowest index must win), and 256
  // entries packed into a few neighbouring colours.
  std::vector<TPaletteEntry> scattered, packed;
  for (int i = 0; i < 200; ++i)
    scattered.push_back(TPaletteEntry{uint8_t(next() & 0xF0), uint8_t(next() & 0xF0), uint8_t(next() & 0xF0), 0});
  // A copy of entry 3 at index 200; the lookup must keep choosing 3.
  scattered.push_back(scattered[3]);
  // Every entry lies within 8..15 per channel, with blue only 8..11, so near ties are everywhere.
  for (int i = 0; i < 256; ++i) packed.push_back(TPaletteEntry{uint8_t(8 + (i & 7)), uint8_t(8 + ((i >> 3) & 7)), uint8_t(8 + (i >> 6)), 0});
  for (const std::vector<TPaletteEntry>* palette : {&scattered, &packed}) {
    const std::vector<TPaletteEntry>& e = *palette;
    // With 0x1F the colours fall close to the packed entries, where a wrong choice among near ties
    // would show.
    uint8_t spread = palette == &scattered ? 0xFF : 0x1F;
    TBitmap b(64, 64, pf32bit);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) b.SetPixelColor(x, y, RGB(next() & spread, next() & spread, next() & spread));
    TBitmap copy;
    // The copy keeps the original colours to compare against once b is converted.
    copy.Assign(b);
    b.SetPalette(CreatePalette(e));
    b.SetPixelFormat(pf8bit);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        TColor c = copy.PixelColor(x, y);
        // Bulk conversion by SetPixelFormat must give, pixel by pixel, the index
        // NearestPaletteIndex gives.
        ASSERT_EQ(b.ScanLine(y)[x], NearestPaletteIndex(e.data(), int(e.size()), GetRValue(c), GetGValue(c), GetBValue(c)))
            << x << "," << y;
      }
  }
}

TEST(GraphicsBitmap, ConversionRoundTripsUpwardAreLossless) {
  const TColor colours[] = {clBlack, clWhite, clRed, clLime, clBlue, clYellow};
  for (TPixelFormat from : {pf4bit, pf8bit}) {
    for (TPixelFormat to : {pf15bit, pf16bit, pf24bit, pf32bit}) {
      TBitmap b(6, 2, from);
      for (int i = 0; i < 6; ++i) b.SetPixelColor(i, 1, colours[i]);
      // Both rows are kept, including the untouched white row 0.
      std::vector<uint8_t> before(b.Bits(), b.Bits() + b.Stride() * 2);
      b.SetPixelFormat(to);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(b.PixelColor(i, 1), colours[i]) << from << "->" << to;
      b.SetPixelFormat(from);
      // Going back down must restore the very bytes, and no palette is attached on either trip.
      EXPECT_EQ(std::vector<uint8_t>(b.Bits(), b.Bits() + b.Stride() * 2), before) << from << "->" << to;
      EXPECT_EQ(b.Palette(), nullptr);
    }
  }
  TBitmap b(3, 1, pf24bit);
  b.SetPixelColor(0, 0, RGB(1, 2, 3));
  b.SetPixelFormat(pf32bit);
  EXPECT_EQ(b.Row32(0)[0], 0x010203u);  // blue, green, red, then a zero byte
  // Pixel 2 is still the initial white, widened with a zero top byte.
  EXPECT_EQ(b.Row32(0)[2], 0xFFFFFFu);
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.PixelColor(0, 0), RGB(1, 2, 3));
}

TEST(GraphicsBitmap, MaskRoundTripThrough32BitsKeepsBitsAndPalette) {
  // 0xA5 starts 1, 0, so pixel 0 reads white and pixel 1 black.
  auto mask = MonoBitmapFromRows(10, 2, std::vector<uint8_t>{0xA5, 0xC0, 0x00, 0x40}.data(), 2);
  HPALETTE pal = mask->Palette();
  std::vector<uint8_t> before(mask->Bits(), mask->Bits() + mask->Stride() * 2);
  mask->SetPixelFormat(pf32bit);
  // The palette handle survives both conversions unchanged.
  EXPECT_EQ(mask->Palette(), pal);
  EXPECT_EQ(mask->PixelColor(0, 0), clWhite);
  EXPECT_EQ(mask->PixelColor(1, 0), clBlack);
  mask->SetPixelFormat(pf1bit);
  EXPECT_EQ(mask->Palette(), pal);
  EXPECT_EQ(std::vector<uint8_t>(mask->Bits(), mask->Bits() + mask->Stride() * 2), before);
}

TEST(GraphicsBitmap, IndexedToIndexedKeepsIndices) {
  // Duplicate entries: a colour lookup would move index 3 to 1.
  TBitmap b(4, 1, pf8bit);
  b.SetPalette(PaletteOf({clBlack, clRed, clWhite, clRed}));
  for (int i = 0; i < 4; ++i) b.ScanLine(0)[i] = uint8_t(i);
  b.SetPixelFormat(pf4bit);
  // Indices pack two to a byte: 0 and 1, then 2 and 3.
  EXPECT_EQ(b.ScanLine(0)[0], 0x01);
  EXPECT_EQ(b.ScanLine(0)[1], 0x23);
  // Indices that do not fit the new depth go by colour.
  b.SetPixelFormat(pf1bit);
  EXPECT_EQ(b.ScanLine(0)[0] >> 4, 0x7);  // 0, 1, then white and red -> red of {black, red}
}

TEST(GraphicsBitmap, EmptyBitmapIsOnlyRelabelled) {
  TBitmap b;
  EventCounter ev(b);
  // With no pixels only the format label changes and no change event fires.
  b.SetPixelFormat(pf1bit);
  EXPECT_EQ(b.PixelFormat(), pf1bit);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(ev.Count, 0);
  TBitmap d(4, 4, pfDevice);
  // A pfDevice bitmap is a DDB; making it a DIB reports pf32bit.
  EXPECT_EQ(d.HandleType(), bmDDB);
  d.SetHandleType(bmDIB);
  EXPECT_EQ(d.PixelFormat(), pf32bit);
}

TEST(GraphicsBitmap, SizeLimits) {
  TBitmap b(2, 2, pf24bit);
  // Negative sizes raise EInvalidGraphic, oversized ones EOutOfMemory, and each failed call leaves
  // the 2x2 bitmap as it was.
  EXPECT_THROW(b.SetSize(-1, 2), EInvalidGraphic);
  EXPECT_THROW(TBitmap(2, -5, pf8bit), EInvalidGraphic);
  EXPECT_THROW(b.SetSize(50000, 50000), EOutOfMemory);
  EXPECT_THROW(TBitmap(0x7FFFFFFF, 9, pf1bit), EOutOfMemory);
  EXPECT_THROW(TBitmap(0x7FFFFFFF, 1, pf32bit), EOutOfMemory);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.PixelColor(1, 1), clWhite);
  // ScanLine raises outside 0..Height-1, while PixelColor outside the bitmap returns 0xFFFFFFFF
  // instead of raising.
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
  EXPECT_EQ(b.PixelColor(2, 0), 0xFFFFFFFFu);
}

TEST(GraphicsBitmap, ResizeKeepsTopLeftAndFillsWithThePersistentBrush) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    TBitmap b(3, 2, f);
    // FillRect leaves the brush black, and SetSize fills new pixels with it.
    b.Canvas().Brush.Color = clBlack;
    b.Canvas().FillRect(Rect(0, 0, 1, 1));
    b.SetSize(5, 3);
    EXPECT_EQ(b.PixelColor(0, 0), clBlack) << f;
    EXPECT_EQ(b.PixelColor(1, 0), clWhite) << f;
    EXPECT_EQ(b.PixelColor(4, 0), clBlack) << f;  // new pixels take the brush left by FillRect
    EXPECT_EQ(b.PixelColor(2, 2), clBlack) << f;
    // Narrowing to 1 discards columns 1 and 2; widening again fills them with the brush, not the
    // old white.
    b.SetWidth(1);
    b.SetWidth(9);
    EXPECT_EQ(b.PixelColor(1, 1), clBlack) << f;  // cropped pixels do not come back
  }
  // Height first, then width, from nothing.
  TBitmap e;
  // Setting the height while the width is 0 must still let a later SetWidth produce white pixels.
  e.SetHeight(3);
  e.SetWidth(2);
  EXPECT_EQ(e.PixelColor(1, 2), clWhite);
}

TEST(GraphicsBitmap, TransparentColourDefaultsAndMask) {
  TBitmap b(3, 2, pf24bit);
  b.SetPixelColor(0, 1, clRed);
  EXPECT_EQ(b.TransparentMode(), tmAuto);
  // In tmAuto the 24-bit bitmap's colour follows pixel (0, 1), read at each call; the 1-bit bitmap
  // below reports white though that pixel is black.
  EXPECT_EQ(b.TransparentColor(), clRed);
  b.SetPixelColor(0, 1, clLime);
  EXPECT_EQ(b.TransparentColor(), clLime);  // read at call time
  // The mask is white where a pixel matches the transparent colour.
  auto mask = b.TransparentMask();
  EXPECT_EQ(mask->PixelFormat(), pf1bit);
  EXPECT_EQ(mask->PixelColor(0, 1), clWhite);
  EXPECT_EQ(mask->PixelColor(0, 0), clBlack);
  // Setting a colour switches to tmFixed, so later pixel writes no longer change it.
  b.SetTransparentColor(clWhite);
  b.SetPixelColor(0, 1, clBlue);
  EXPECT_EQ(b.TransparentMode(), tmFixed);
  EXPECT_EQ(b.TransparentColor(), clWhite);
  TBitmap mono(2, 2, pf1bit);
  mono.SetPixelColor(0, 1, clBlack);
  EXPECT_EQ(mono.TransparentColor(), clWhite);
}

TEST(GraphicsBitmap, AssignCopiesEverythingButCanvasAndHandler) {
  TBitmap src(2, 2, pf8bit);
  src.SetPalette(PaletteOf({clBlack, clRed}));
  src.SetPixelColor(1, 0, clRed);
  src.SetTransparent(true);
  src.SetTransparentColor(clRed);
  TBitmap dst(1, 1, pf32bit);
  dst.Canvas().Brush.Color = clBlue;
  EventCounter ev(dst);
  // Assign fires one change and keeps the destination's brush and handler.
  dst.Assign(src);
  EXPECT_EQ(ev.Count, 1);
  EXPECT_EQ(dst.PixelFormat(), pf8bit);
  EXPECT_EQ(dst.Width(), 2);
  // The palette is a separate handle with equal entries.
  EXPECT_NE(dst.Palette(), src.Palette());
  EXPECT_EQ(dst.Palette()->Entries, src.Palette()->Entries);
  EXPECT_EQ(dst.PixelColor(1, 0), clRed);
  EXPECT_TRUE(dst.Transparent());
  EXPECT_EQ(dst.TransparentMode(), tmFixed);
  EXPECT_EQ(dst.TransparentColor(), clRed);
  EXPECT_EQ(dst.Canvas().Brush.Color, clBlue);
  EXPECT_TRUE(BitmapsEqual(dst, src));
  // Writing through the copy leaves the source apart.
  dst.ScanLine(1)[1] = 1;
  EXPECT_FALSE(BitmapsEqual(dst, src));
}

TEST(GraphicsBitmap, AssignedPixelsAreSharedUntilEitherSideWrites) {
  // Every way in to the pixels, on either side, leaves the other side as it was.
  const std::vector<std::function<void(TBitmap&)>> writes = {
      [](TBitmap& b) { b.SetPixelColor(2, 1, clRed); },
      [](TBitmap& b) { b.ScanLine(1)[8] = 0x12; },
      [](TBitmap& b) { b.Row32(1)[2] = 0x345678; },
      [](TBitmap& b) { b.Bits()[b.Stride() + 8] = 0x9A; },
      [](TBitmap& b) { b.Canvas().Brush.Color = clRed, b.Canvas().FillRect(Rect(2, 1, 3, 2)); },
      [](TBitmap& b) { b.SetSize(5, 2); },
      [](TBitmap& b) { b.SetPixelFormat(pf24bit); },
  };
  for (size_t i = 0; i < writes.size(); ++i)
    for (bool writeCopy : {true, false}) {
      // before also shares src's pixels, so each write must leave both other sharers unchanged.
      TBitmap src(4, 3, pf32bit), before(1, 1, pf32bit);
      src.SetPixelColor(0, 0, clGreen);
      before.Assign(src);
      TBitmap dst;
      dst.Assign(src);
      // Const access to Bits does not detach, so both point at one buffer.
      EXPECT_EQ(std::as_const(dst).Bits(), std::as_const(src).Bits()) << i;  // reading shares
      TBitmap& written = writeCopy ? dst : src;
      TBitmap& other = writeCopy ? src : dst;
      writes[i](written);
      EXPECT_TRUE(BitmapsEqual(other, before)) << i << (writeCopy ? " on the copy" : " on the source");
      EXPECT_FALSE(BitmapsEqual(written, before)) << i;
    }
  // A bitmap swapped with one that shares still has the other copy detach on write.
  TBitmap a(2, 2, pf32bit), b, c(3, 3, pf32bit);
  b.Assign(a);
  // c now shares a's pixels through b's reference, and writing c must detach it from a.
  c.SwapContents(b);
  c.SetPixelColor(0, 0, clRed);
  EXPECT_EQ(a.PixelColor(0, 0), clWhite);
  EXPECT_EQ(c.PixelColor(0, 0), clRed);
}

TEST(GraphicsBitmap, ChangeEvents) {
  TBitmap b(2, 2, pf24bit);
  EventCounter ev(b);
  // Raw row writes, SetPixelColor and SwapContents fire no event.
  b.ScanLine(0)[0] = 1;
  b.SetPixelColor(0, 0, clRed);
  TBitmap other(3, 3, pf8bit);
  b.SwapContents(other);
  EXPECT_EQ(ev.Count, 0);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(other.PixelColor(0, 0), clRed);
  b.SetSize(3, 3);  // unchanged
  EXPECT_EQ(ev.Count, 0);
  b.SetSize(4, 3);
  b.SetPixelFormat(pf32bit);
  b.SetPalette(nullptr);
  b.SetTransparent(true);
  b.SetTransparent(true);
  b.Canvas().FillRect(Rect(0, 0, 1, 1));
  // The five are SetSize, SetPixelFormat, SetPalette, the first SetTransparent and FillRect;
  // repeating SetTransparent(true) changes nothing.
  EXPECT_EQ(ev.Count, 5);
  EXPECT_TRUE(b.Modified());
}
