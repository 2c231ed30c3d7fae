// Remapping to a palette: markers and the transparent colour survive exactly.
#include <gtest/gtest.h>

#include "documents/FrameGroups.h"
#include "documents/PaletteRemap.h"
#include "documents/tests/IcoFixtures.h"
#include "platform/system/Services.h"

using namespace fixtures;

namespace {

// Fills the entries in the order given, one for each colour, and sets Count to their number.
TWorkPalette PaletteOf(std::initializer_list<plat::TColor> colors) {
  TWorkPalette p;
  for (plat::TColor c : colors) p.Entries[p.Count++] = ColorEntry(c);
  return p;
}

const plat::TColor kDarkGrey = plat::RGB(40, 40, 40);

}  // namespace

TEST(RemapApply, TransparentColourTakesItsNearestEntryAndKeepsItsPixels) {
  struct Case {
    const char* name;
    TWorkPalette palette;
    plat::TColor expected;  // the transparent colour afterwards
  };
  const Case cases[] = {
      {"black is in the palette", PaletteOf({plat::clRed, plat::clWhite, plat::clBlack}), plat::clBlack},
      {"black is not", PaletteOf({plat::clRed, plat::clWhite, kDarkGrey}), kDarkGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 4-bit picture with black at (0,0), red at (1,0) and (0,1), and white at (1,1); black is
    // also the transparent colour.
    auto image = Picture({"kr", "r."}, 4);
    image->SetTransparent(true);
    image->SetTransparentColor(plat::clBlack);
    // The transparent colour moves to its nearest entry, which is black itself when black is there
    // and dark grey otherwise. Its pixels move with it, so they stay transparent.
    ApplyPalette(*image, c.palette, 0);
    EXPECT_EQ(image->GetPalette()->Count, 3);
    EXPECT_EQ(image->GetTransparentColor(), c.expected);
    EXPECT_EQ(image->Image->PixelColor(0, 0), c.expected);
    EXPECT_EQ(image->Image->PixelColor(1, 0), plat::clRed);
    EXPECT_EQ(image->Image->PixelColor(1, 1), plat::clWhite);
    // Whatever the depth before, the remapped picture ends at 32 bits.
    EXPECT_EQ(image->Image->PixelFormat(), plat::pf32bit);
    EXPECT_TRUE(image->Modified);
  }
}

TEST(RemapApply, OnlyTheRecordAboveEightBitsAndTheOwnRecordStillRemaps) {
  auto deep = Picture({"rg"}, 24);
  const TWorkPalette two = PaletteOf({plat::clBlack, plat::clWhite});
  // Above eight bits only the palette record is replaced: the pixels stay red and green, and the
  // document is not marked modified.
  ApplyPalette(*deep, two, 1);
  EXPECT_EQ(deep->GetPalette()->Count, 2);
  EXPECT_EQ(RowsOf(*deep->Image), (Rows{"rg"}));
  EXPECT_FALSE(deep->Modified);

  auto shallow = Picture({"y", "b"}, 8);
  *shallow->GetPalette() = two;
  // The image's own palette still remaps its pixels: against black and white, yellow becomes white
  // and blue becomes black.
  ApplyPalette(*shallow, *shallow->GetPalette(), 0);
  EXPECT_EQ(RowsOf(*shallow->Image), (Rows{".", "k"}));
}

TEST(RemapApply, IconMarkersSurviveAnyPaletteAndDither) {
  // With no dither and with two kinds of dither, the markers must come through unchanged.
  for (int dither : {0, 1, 6}) {
    SCOPED_TRACE(dither);
    TIconGroup g;
    TIconFrame& f = AddSubIcon(g, {"tryi", "bgit", "yyyy"}, 8);
    Select(f, {".#..", "....", "...."});
    f.FloatSelection(false, plat::clWhite);
    // The floating pixel is given the inverting marker, so the floating selection is checked for
    // markers as well as the image.
    f.Floating->SetPixelColor(1, 2, clMarkInverting);
    ApplyPalette(f, PaletteOf({plat::clBlack, plat::clWhite}), dither);
    const Rows rows = IconRows(*f.Image);
    EXPECT_EQ(rows[0][0], 't');
    EXPECT_EQ(rows[0][3], 'i');
    EXPECT_EQ(rows[1][2], 'i');
    EXPECT_EQ(rows[1][3], 't');
    // Every other pixel may only be black, white or one of the two markers.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_NE(std::string(".kti").find(rows[y][x]), std::string::npos) << x << "," << y;
    EXPECT_EQ(f.Floating->PixelColor(1, 2), clMarkInverting);
    EXPECT_EQ(f.Floating->PixelColor(1, 0), plat::clBlack);  // red is nearer to black
    EXPECT_EQ(f.GetTransparentColor(), clMarkTransparent);
  }
}

TEST(RemapBitmap, KeepOnlyTheTransparentPixelsAndEndAt32Bits) {
  plat::TBitmap b(3, 1, plat::pf24bit);
  b.SetPixelColor(0, 0, plat::RGB(10, 10, 10));
  b.SetPixelColor(1, 0, plat::RGB(200, 10, 10));
  b.SetPixelColor(2, 0, clMarkInverting);
  const TWorkPalette pal = PaletteOf({plat::clRed, kDarkGrey, plat::clWhite});
  plat::TColor tc = plat::RGB(10, 10, 10);
  // The transparent colour (10,10,10) moves to its nearest entry, dark grey, and pixel (0,0) of
  // that colour follows it; (200,10,10) goes to red.
  RemapToPalette(b, pal, 1, true, false, tc);
  EXPECT_EQ(b.PixelFormat(), plat::pf32bit);
  EXPECT_EQ(tc, kDarkGrey);
  EXPECT_EQ(b.PixelColor(0, 0), kDarkGrey);
  EXPECT_EQ(b.PixelColor(1, 0), plat::clRed);
  EXPECT_NE(b.PixelColor(2, 0), clMarkInverting);  // not an icon

  // Without keep the colour still moves to its nearest entry.
  plat::TBitmap c(1, 1, plat::pf32bit);
  plat::TColor other = plat::clBlue;
  // Even with no pixel of its colour, the transparent colour still moves: blue is nearest to dark
  // grey in this palette.
  RemapToPalette(c, pal, 0, false, false, other);
  EXPECT_EQ(other, kDarkGrey);
}

TEST(RemapFrames, SwitchingTheLocalPaletteOffRemapsToTheGroups) {
  TImageListGroup g;
  g.Width = 2;
  g.Height = 1;
  g.BitsPerPixel = 8;
  *g.Palette = PaletteOf({plat::clBlack, plat::clWhite});
  auto& f = dynamic_cast<TUniformFrame&>(*g.AddFrame());
  f.SetLocalPalette(true);
  *f.GetPalette() = PaletteOf({plat::clBlue, plat::clYellow});
  f.Image->SetPixelColor(0, 0, plat::clBlue);
  f.Image->SetPixelColor(1, 0, plat::clYellow);
  // Switching off maps each pixel to the group's palette: blue becomes black and yellow becomes
  // white.
  f.SetLocalPalette(false);
  EXPECT_EQ(RowsOf(*f.Image), (Rows{"k."}));
  EXPECT_EQ(EntryColor(f.Palette->Entries[0]), plat::clBlue);  // kept, unused
}

class RemapPaste : public ::testing::Test {
protected:
  // Each test gets its own memory clipboard, which is removed afterwards so that no later test
  // sees it.
  void SetUp() override { plat::Services::Install(&Clipboard); }
  void TearDown() override { plat::Services::Install(static_cast<plat::TClipboardService*>(nullptr)); }
  plat::TMemoryClipboard Clipboard;
};

TEST_F(RemapPaste, PastedPixelsTakeThePaletteAndKeepTheMarkers) {
  plat::TBitmap clip(4, 1, plat::pf32bit);
  FillBitmap(clip, {"rtm."});
  clip.SetPixelColor(3, 0, clMarkInverting);
  Clipboard.SetBitmap(clip);

  auto image = Picture({"kkkk"}, 1);
  // In a 1-bit picture the pasted pixels are remapped to black and white.
  image->PasteFromClipboard(1);
  // Outside an icon the marker is just a colour: it becomes its nearest entry.
  EXPECT_EQ(image->Floating->PixelColor(1, 0), plat::clWhite);
  EXPECT_EQ(image->Floating->PixelColor(0, 0), plat::clBlack);
  EXPECT_NE(image->Floating->PixelColor(3, 0), clMarkInverting);
  EXPECT_EQ(Selected(*image), (Rows{"##.#"}));

  TIconGroup g;
  TIconFrame& icon = AddSubIcon(g, {"kkkk"}, 1);
  // In an icon the transparent and inverting markers keep their exact colours through the paste.
  icon.PasteFromClipboard(0);
  EXPECT_EQ(icon.Floating->PixelColor(1, 0), clMarkTransparent);
  EXPECT_EQ(icon.Floating->PixelColor(3, 0), clMarkInverting);

  auto deep = Picture({"kkkk"}, 24);
  deep->PasteFromClipboard(0);
  // At 24 bits there is no palette to remap to, so red stays red.
  EXPECT_EQ(deep->Floating->PixelColor(0, 0), plat::clRed);
}
