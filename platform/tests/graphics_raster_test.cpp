/*
 * Exercises the raster layer: BitBlt with raster ops across pixel formats, conversion through
 * palettes, sub-byte packing, clipping, nearest-neighbour stretching, colour-keyed and masked
 * drawing, and the canvas calls built on them. Make builds a bitmap from rows of TColor values and
 * Row reads a row back, so most checks compare whole rows of colours. A few read ScanLine or Row32
 * bytes directly to see packing, padding and the top byte of 32-bit pixels. Destinations start
 * filled with a known colour so that any write outside the target rectangle shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelRules.h"
#include "platform/system/Exceptions.h"

using namespace plat;

namespace {

// Four distinct colours used as position markers in the clipping and stretch cases.
constexpr TColor kA = RGB(10, 20, 30), kB = RGB(40, 50, 60), kC = RGB(70, 80, 90), kD = RGB(100, 110, 120);

// A bitmap with one row per string of colours.
std::unique_ptr<TBitmap> Make(TPixelFormat f, const std::vector<std::vector<TColor>>& rows) {
  // The width comes from the first row, so rows must be non-empty and every row at least that
  // long.
  auto b = std::make_unique<TBitmap>(int(rows[0].size()), int(rows.size()), f);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) b->SetPixelColor(int(x), int(y), rows[y][x]);
  return b;
}

std::vector<TColor> Row(const TBitmap& b, int y) {
  std::vector<TColor> r;
  for (int x = 0; x < b.Width(); ++x) r.push_back(b.PixelColor(x, y));
  return r;
}

using Colours = std::vector<TColor>;

}  // namespace

TEST(GraphicsRaster, EachRasterOpOnEveryDirectFormatPair) {
  // TColor keeps red in the low byte, so S is 0x550FF0 and Dst is 0x00FF3C. Each wanted value is
  // the bitwise result on these, e.g. SRCPAINT 0x550FF0 | 0x00FF3C = 0x55FFFC and NOTSRCCOPY ~S in
  // 24 bits = 0xAAF00F.
  const TColor S = RGB(0xF0, 0x0F, 0x55), Dst = RGB(0x3C, 0xFF, 0x00);
  struct Case { TRasterOp rop; TColor want; };
  const Case cases[] = {
      {SRCCOPY, 0x550FF0},   {SRCPAINT, 0x55FFFC},  {SRCAND, 0x000F30},    {MERGEPAINT, 0xAAFF3F},
      {DSTINVERT, 0xFF00C3}, {SRCINVERT, 0x55F0CC}, {NOTSRCCOPY, 0xAAF00F},
  };
  const std::pair<TPixelFormat, TPixelFormat> pairs[] = {
      {pf32bit, pf32bit}, {pf32bit, pf24bit}, {pf24bit, pf32bit}, {pf24bit, pf24bit}, {pfDevice, pf32bit}};
  for (auto [df, sf] : pairs) {
    for (const Case& c : cases) {
      auto src = Make(sf, {{S, S}});
      auto dst = Make(df, {{Dst, Dst, Dst}});
      // Pixel 2 starts with its top byte at 0xFF, in stored order with red and blue swapped, so
      // the check below can see whether the blit clears that byte.
      if (StorageBits(df) == 32) dst->Row32(0)[2] = 0xFF000000 | SwapRB(Dst);
      // Pixel 0 lies outside the destination rectangle and must keep Dst under every op.
      BitBlt(*dst, Rect(1, 0, 3, 1), *src, Rect(0, 0, 2, 1), c.rop);
      EXPECT_EQ(Row(*dst, 0), (Colours{Dst, c.want, c.want})) << df << "<-" << sf << " rop " << c.rop;
      if (StorageBits(df) == 32) {
        EXPECT_EQ(dst->Row32(0)[2] >> 24, 0u) << "top byte written as 0";
      }
    }
  }
}

TEST(GraphicsRaster, IndexedEndsCombineAsColours) {
  // A black/white 32-bit picture copied onto a mask gives bit 0 for black, 1 for white.
  auto mask = Make(pf1bit, {{clWhite, clWhite, clWhite}});
  auto bw = Make(pf32bit, {{clBlack, clWhite, clBlack}});
  BitBlt(*mask, Rect(0, 0, 3, 1), *bw, Rect(0, 0, 3, 1), SRCCOPY);
  // Pixels are packed from the high bit, so the three mask pixels sit in bits 7 to 5: black 0,
  // white 1, black 0.
  EXPECT_EQ(mask->ScanLine(0)[0] >> 5, 0b010);
  // An 8-bit source reads through its palette; SRCAND against the destination.
  auto src = Make(pf8bit, {{clRed, clYellow}});
  auto dst = Make(pf24bit, {{clWhite, clLime}});
  BitBlt(*dst, Rect(0, 0, 2, 1), *src, Rect(0, 0, 2, 1), SRCAND);
  // Red AND white stays red; yellow 0x00FFFF AND lime 0x00FF00 gives lime.
  EXPECT_EQ(Row(*dst, 0), (Colours{clRed, clLime}));
  // 8 -> 8 with different palettes maps by colour, not by index.
  auto other = Make(pf8bit, {{clBlack, clBlack}});
  other->SetPalette(CreatePalette(std::vector<TPaletteEntry>{{0, 0, 0, 0}, {255, 255, 0, 0}, {255, 0, 0, 0}}));
  BitBlt(*other, Rect(0, 0, 2, 1), *src, Rect(0, 0, 2, 1), SRCCOPY);
  // In the new palette red is entry 2 and yellow entry 1, so the indices written show a lookup by
  // colour.
  EXPECT_EQ(other->ScanLine(0)[0], 2);
  EXPECT_EQ(other->ScanLine(0)[1], 1);
}

TEST(GraphicsRaster, SubBytePixelsAtOddOffsetsLeaveTheirNeighbours) {
  auto src = Make(pf24bit, {{clRed, clBlack, clRed}});
  auto d4 = Make(pf4bit, {{clWhite, clWhite, clWhite, clWhite, clWhite}});
  BitBlt(*d4, Rect(1, 0, 4, 1), *src, Rect(0, 0, 3, 1), SRCCOPY);
  // Pixels 0 and 4 stay white, so writes at odd 4-bit positions touched only their own nibbles.
  EXPECT_EQ(Row(*d4, 0), (Colours{clWhite, clRed, clBlack, clRed, clWhite}));
  auto d1 = Make(pf1bit, {{clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite}});
  BitBlt(*d1, Rect(7, 0, 10, 1), *src, Rect(0, 0, 3, 1), SRCCOPY);  // red is nearer black
  // Pixel 7 is the low bit of byte 0, so 0xFE keeps pixels 0 to 6 white; byte 1 holds pixels 8 and
  // 9, both black, and zero padding.
  EXPECT_EQ(d1->ScanLine(0)[0], 0xFE);
  EXPECT_EQ(d1->ScanLine(0)[1], 0x00);
  // Reading a 1-bit source from the middle of a byte.
  auto out = Make(pf32bit, {{0, 0}});
  BitBlt(*out, Rect(0, 0, 2, 1), *d1, Rect(6, 0, 8, 1), SRCCOPY);
  // Source pixels 6 and 7, white and black, are bits 1 and 0 of byte 0.
  EXPECT_EQ(Row(*out, 0), (Colours{clWhite, clBlack}));
}

TEST(GraphicsRaster, SubByteFillsMatchPixelByPixel) {
  for (int bits : {1, 4})
    for (int x0 = 0; x0 < 18; ++x0)
      for (int x1 = x0; x1 <= 40; ++x1) {
        // Both buffers start with the same irregular pattern, so any byte the fill changes wrongly
        // or skips shows as a difference.
        std::vector<uint8_t> fast(20), slow(20);
        for (size_t i = 0; i < fast.size(); ++i) fast[i] = slow[i] = uint8_t(0x5A ^ i * 37);
        // x1 equal to x0 checks the empty range; at 4 bits x1 of 40 reaches the last byte, and at
        // 1 bit the runs cross byte boundaries from every start offset.
        pixels::FillRaw(fast.data(), x0, x1, bits, 0x9);
        for (int x = x0; x < x1; ++x) pixels::PutRaw(slow.data(), x, bits, 0x9);
        ASSERT_EQ(fast, slow) << bits << " bits from " << x0 << " to " << x1;
      }
}

TEST(GraphicsRaster, ClippingAtNegativeOffsets) {
  auto src = Make(pf24bit, {{kA, kB, kC}, {kB, kC, kD}, {kC, kD, kA}});
  struct Case { TRect dest, srcRect; Colours row0, row1; };
  // Unstretched, destination x reads source x - dest.Left + srcRect.Left. First case: (0,0) reads
  // (1,1), kC. Second: destination row 0 maps to source row -1 and stays 0, and (1,1) reads (0,0),
  // kA. Third: only (3,1) lands inside the destination, reading (0,0).
  const Case cases[] = {
      // Placed partly above and left of the destination.
      {Rect(-1, -1, 2, 2), Rect(0, 0, 3, 3), {kC, kD, 0, 0}, {kD, kA, 0, 0}},
      // Source rectangle starting outside the source: those samples are skipped.
      {Rect(0, 0, 3, 3), Rect(-1, -1, 2, 2), {0, 0, 0, 0}, {0, kA, kB, 0}},
      // Beyond the right and bottom edge.
      {Rect(3, 1, 6, 4), Rect(0, 0, 3, 3), {0, 0, 0, 0}, {0, 0, 0, kA}},
      {Rect(-5, 0, -2, 1), Rect(0, 0, 3, 1), {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto dst = Make(pf32bit, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // Pixels whose source sample falls outside the source keep the 0 they were filled with.
    BitBlt(*dst, c.dest, *src, c.srcRect, SRCCOPY);
    EXPECT_EQ(Row(*dst, 0), c.row0) << c.dest.Left << "," << c.srcRect.Left;
    EXPECT_EQ(Row(*dst, 1), c.row1) << c.dest.Left << "," << c.srcRect.Left;
  }
}

TEST(GraphicsRaster, NearestNeighbourStretch) {
  auto src = Make(pf24bit, {{kA, kB, kC, kD}});
  struct Case { TRect dest, srcRect; Colours want; };
  // Every case matches source x = srcRect.Left + (x - dest.Left) * srcWidth / destWidth, rounded
  // down: halving picks 0 and 2; 2 into 3 picks 1, 1, 2; from -2 the first visible column maps to
  // source 1.
  const Case cases[] = {
      {Rect(0, 0, 8, 1), Rect(0, 0, 4, 1), {kA, kA, kB, kB, kC, kC, kD, kD}},
      {Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), {kA, kC, 0, 0, 0, 0, 0, 0}},
      {Rect(0, 0, 3, 1), Rect(1, 0, 3, 1), {kB, kB, kC, 0, 0, 0, 0, 0}},
      {Rect(-2, 0, 6, 1), Rect(0, 0, 4, 1), {kB, kB, kC, kC, kD, kD, 0, 0}},
  };
  for (const Case& c : cases) {
    auto dst = Make(pf32bit, {{0, 0, 0, 0, 0, 0, 0, 0}});
    BitBlt(*dst, c.dest, *src, c.srcRect, SRCCOPY);
    EXPECT_EQ(Row(*dst, 0), c.want) << c.dest.Right;
  }
  // Rows stretch alike, through the canvas too.
  auto tall = Make(pf8bit, {{clRed}, {clBlue}});
  auto out = std::make_unique<TBitmap>(1, 4, pf24bit);
  // CopyRect stretches 2 rows to 4, rows 0–1 from red and rows 2–3 from blue.
  out->Canvas().CopyRect(Rect(0, 0, 1, 4), tall->Canvas(), Rect(0, 0, 1, 2));
  EXPECT_EQ(out->PixelColor(0, 1), clRed);
  EXPECT_EQ(out->PixelColor(0, 2), clBlue);
}

TEST(GraphicsRaster, StretchPositionsNeedSixtyFourBits) {
  // 65535 * 65537 does not fit 32 bits.
  TBitmap src(65537, 1, pf8bit), dst(65536, 1, pf8bit);
  src.ScanLine(0)[65535] = 7;
  src.ScanLine(0)[65536] = 9;
  BitBlt(dst, Rect(0, 0, 65536, 1), src, Rect(0, 0, 65537, 1), SRCCOPY);
  EXPECT_EQ(dst.ScanLine(0)[65535], 7);
}

TEST(GraphicsRaster, OverlappingCopyWithinOneBitmap) {
  auto b = Make(pf32bit, {{kA, kB, kC, kD}});
  // The ranges overlap with the destination to the right; the expected row is what a copy from the
  // unmodified source gives, so writes must not feed later reads.
  BitBlt(*b, Rect(1, 0, 4, 1), *b, Rect(0, 0, 3, 1), SRCCOPY);
  EXPECT_EQ(Row(*b, 0), (Colours{kA, kA, kB, kC}));
}

TEST(GraphicsRaster, ColourKeyedDrawAndBrushCopy) {
  auto src = Make(pf24bit, {{clWhite, kA, clWhite, kB}});
  auto dst = Make(pf32bit, {{kD, kD, kD, kD}});
  // Pixels equal to the key colour are skipped, leaving kD at 0 and 2.
  DrawKeyed(*dst, Rect(0, 0, 4, 1), *src, Rect(0, 0, 4, 1), clWhite);
  EXPECT_EQ(Row(*dst, 0), (Colours{kD, kA, kD, kB}));
  auto dst2 = Make(pf8bit, {{clBlack, clBlack, clBlack, clBlack}});
  // Stretched 4 to 8 from x -1, destination x reads source (x + 1) / 2, so pixels 0 and 3 read the
  // white source pixels 0 and 2 and stay black.
  DrawKeyed(*dst2, Rect(-1, 0, 7, 1), *src, Rect(0, 0, 4, 1), clWhite);  // stretched and clipped
  EXPECT_EQ(dst2->PixelColor(0, 0), clBlack);
  EXPECT_EQ(dst2->PixelColor(3, 0), clBlack);

  const TColor green = 0x08F808;
  auto dst3 = Make(pf24bit, {{kD, kD, kD, kD}});
  // BrushCopy writes the given colour where the source has the key colour and copies every other
  // pixel.
  BrushCopy(*dst3, Rect(0, 0, 4, 1), *src, Rect(0, 0, 4, 1), clWhite, green);
  EXPECT_EQ(Row(*dst3, 0), (Colours{green, kA, green, kB}));
  auto dst4 = Make(pf24bit, {{kD, kD, kD, kD}});
  dst4->Canvas().Brush.Color = clRed;
  // The canvas form takes its fill colour from Brush.Color; destinations 1 and 2 read source 0,
  // white and keyed, and source 1, kA.
  dst4->Canvas().BrushCopy(Rect(1, 0, 3, 1), *src, Rect(0, 0, 2, 1), clWhite);
  EXPECT_EQ(Row(*dst4, 0), (Colours{kD, clRed, kA, kD}));
}

TEST(GraphicsRaster, MaskedStretchBlt) {
  auto src = Make(pf8bit, {{clRed, clBlue}, {clLime, clYellow}});
  // Mask rows padded to 16 bits; bit 1 = the destination shows.
  const uint8_t rows[] = {0x40, 0x00, 0x80, 0x00};
  // Each mask row is two bytes: 0x40 marks pixel 1 of row 0 and 0x80 marks pixel 0 of row 1.
  auto mask = MonoBitmapFromRows(2, 2, rows, 2);
  auto dst = Make(pf32bit, {{kD, kD, kD, kD}, {kD, kD, kD, kD}, {kD, kD, kD, kD}, {kD, kD, kD, kD}});
  // The 2x2 source and mask stretch to 4x4, each pixel becoming a 2x2 block, and the mask follows
  // the source pixels.
  MaskedStretchBlt(*dst, Rect(0, 0, 4, 4), *src, Rect(0, 0, 2, 2), *mask, Point(0, 0));
  EXPECT_EQ(Row(*dst, 0), (Colours{clRed, clRed, kD, kD}));
  EXPECT_EQ(Row(*dst, 3), (Colours{kD, kD, clYellow, clYellow}));
  // Mask samples outside the mask count as opaque.
  auto small = MonoBitmapFromRows(1, 1, std::vector<uint8_t>{0x80, 0}.data(), 2);
  auto dst2 = Make(pf24bit, {{kD, kD}, {kD, kD}});
  // The 1x1 mask covers only source (0,0), whose bit 1 keeps kD; the other three source pixels
  // have no mask sample and are drawn.
  MaskedStretchBlt(*dst2, Rect(0, 0, 2, 2), *src, Rect(0, 0, 2, 2), *small, Point(0, 0));
  EXPECT_EQ(Row(*dst2, 0), (Colours{kD, clBlue}));
  EXPECT_EQ(Row(*dst2, 1), (Colours{clLime, clYellow}));
}

TEST(GraphicsRaster, MonoBitmapFromRowsRepadsAndClearsTail) {
  // The result is repadded to a stride of 4 with bits past pixel 10 cleared: 0xFF, 0xFF becomes
  // 0xFF, 0xE0, and 0x34 becomes 0x20.
  const uint8_t rows[] = {0xFF, 0xFF, 0x12, 0x34};  // 11 pixels, rows of 2 bytes
  auto b = MonoBitmapFromRows(11, 2, rows, 2);
  EXPECT_EQ(b->PixelFormat(), pf1bit);
  EXPECT_EQ(b->Stride(), 4);
  EXPECT_EQ(b->Palette()->Entries, DefaultPaletteForBits(1)->Entries);
  const uint8_t want0[] = {0xFF, 0xE0, 0, 0}, want1[] = {0x12, 0x20, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(b->ScanLine(0), b->ScanLine(0) + 4), std::vector<uint8_t>(want0, want0 + 4));
  EXPECT_EQ(std::vector<uint8_t>(b->ScanLine(1), b->ScanLine(1) + 4), std::vector<uint8_t>(want1, want1 + 4));
  // Bit 1 reads as white through the default 1-bit palette of black then white.
  EXPECT_EQ(b->PixelColor(0, 0), clWhite);
  // 17 pixels need more than the 16 bits a 2-byte row holds, and a negative width is refused.
  EXPECT_THROW(MonoBitmapFromRows(17, 1, rows, 2), EInvalidGraphic);
  EXPECT_THROW(MonoBitmapFromRows(-1, 1, rows, 2), EInvalidGraphic);
}

TEST(GraphicsRaster, CanvasDrawHonoursCopyModeAndTransparency) {
  auto src = Make(pf24bit, {{kA, clLime}});
  auto dst = Make(pf32bit, {{kD, kD, kD}});
  src->SetTransparent(true);  // auto key: the bottom-left pixel, kA
  // With transparency on, source pixel 0 matches the key and is skipped, so destination 1 keeps kD
  // while 2 gets lime.
  dst->Canvas().Draw(1, 0, *src);
  EXPECT_EQ(Row(*dst, 0), (Colours{kD, kD, clLime}));
  src->SetTransparent(false);
  dst->Canvas().CopyMode = SRCINVERT;
  // Transparency off and CopyMode SRCINVERT: the two source pixels XOR into destinations 0 and 1,
  // and 2 keeps lime.
  dst->Canvas().Draw(0, 0, *src);
  EXPECT_EQ(Row(*dst, 0), (Colours{kA ^ kD, clLime ^ kD, clLime}));
  auto big = Make(pf24bit, {{0, 0, 0, 0}});
  // big's canvas keeps its own CopyMode, which was never set, and the result is a plain copy with
  // each pixel doubled.
  big->Canvas().StretchDraw(Rect(0, 0, 4, 1), *src);
  EXPECT_EQ(Row(*big, 0), (Colours{kA, kA, clLime, clLime}));
}

TEST(GraphicsRaster, CanvasPixelsFillAndEvents) {
  TBitmap b(3, 2, pf24bit);
  int events = 0;
  b.OnChange = [&](TGraphic&) { ++events; };
  TCanvas& c = b.Canvas();
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 3, 2));
  c.Brush.Color = clRed;
  // The rectangle is clipped to x 0 to 1 of row 1; untouched pixels show the new bitmap's white.
  c.FillRect(Rect(-5, 1, 2, 9));
  EXPECT_EQ(Row(b, 1), (Colours{clRed, clRed, clWhite}));
  EXPECT_EQ(Row(b, 0), (Colours{clWhite, clWhite, clWhite}));
  c.Brush.Style = bsClear;
  // With bsClear a fill paints nothing.
  c.FillRect(Rect(0, 0, 3, 2));
  EXPECT_EQ(b.PixelColor(2, 1), clWhite);
  c.SetPixel(2, 0, clBlue);
  c.SetPixel(3, 0, clBlue);  // outside: nothing
  EXPECT_EQ(c.Pixel(2, 0), clBlue);
  // Reading outside the bitmap returns 0xFFFFFFFF rather than throwing.
  EXPECT_EQ(c.Pixel(-1, 0), 0xFFFFFFFFu);
  TBitmap src(1, 1, pf24bit);
  BitBlt(b, Rect(0, 0, 1, 1), src, Rect(0, 0, 1, 1), SRCCOPY);
  EXPECT_EQ(events, 4);
}

// New pixel buffers leave their bytes to the writer, but never stale heap
// bytes in a row's padding, which files would carry.
TEST(GraphicsRaster, RowPaddingOfNewPicturesIsZero) {
  // Each format is checked through three routes: construction, AllocateUnfilled and conversion
  // from 32-bit.
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf24bit}) {
    for (int w : {1, 3, 5}) {
      SCOPED_TRACE(testing::Message() << "bits " << StorageBits(f) << " width " << w);
      TBitmap made(w, 4, f), unfilled, converted(w, 4, pf32bit);
      unfilled.AllocateUnfilled(w, 4, f);
      converted.SetPixelFormat(f);
      // Bytes used per row round bits up: width 3 at 4 bits needs (12 + 7) / 8 = 2 bytes, and
      // every byte from there up to Stride must be zero.
      const int used = (w * StorageBits(f) + 7) / 8;
      for (TBitmap* b : {&made, &unfilled, &converted})
        for (int y = 0; y < 4; ++y)
          for (int i = used; i < b->Stride(); ++i) ASSERT_EQ(b->ScanLine(y)[i], 0) << "row " << y << " byte " << i;
    }
  }
}
