// The selectable bitmap: selection, floating selection, clipboard, colours and Assign.
#include <gtest/gtest.h>

#include <cstring>

#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"
#include "platform/graphics/Canvas.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Services.h"

using namespace fixtures;

namespace {

// Each test gets a fresh in-memory clipboard installed as the clipboard service, so clipboard
// calls made by the code under test land in Clipboard. TearDown clears the service again.
class Selection : public ::testing::Test {
protected:
  void SetUp() override { plat::Services::Install(&Clipboard); }
  // The cast gives nullptr the clipboard-service type, so this call clears the same service that
  // SetUp installed.
  void TearDown() override { plat::Services::Install(static_cast<plat::TClipboardService*>(nullptr)); }
  plat::TMemoryClipboard Clipboard;
};

// A default TSelectBitmap is one pixel, with a 32-bit image, a 1-bit mask and an empty palette of
// version 0x0300. Its depth is 0, nothing floats, it is unmodified and its one pixel is
// unselected.
TEST_F(Selection, NewBitmapDefaults) {
  TSelectBitmap b;
  EXPECT_EQ(b.Width, 1);
  EXPECT_EQ(b.Height, 1);
  EXPECT_EQ(b.Image->PixelFormat(), plat::pf32bit);
  EXPECT_EQ(b.Mask->PixelFormat(), plat::pf1bit);
  EXPECT_EQ(b.GetPalette()->Version, 0x0300);
  EXPECT_EQ(b.GetPalette()->Count, 0);
  EXPECT_EQ(b.BitsPerPixel, 0);
  EXPECT_FALSE(b.Floating);
  EXPECT_FALSE(b.Modified);
  EXPECT_EQ(Selected(b), (Rows{"."}));
}

TEST_F(Selection, FloatLiftsSelectedPixelsAndEraseLeavesFill) {
  // Both erase modes must lift the same pixels and keep the same mask. Only the image and Modified
  // differ.
  for (bool erase : {false, true}) {
    auto b = Picture({"rgbk", "yrgb"});
    Select(*b, {".##.", "#..."});
    // A nonzero offset beforehand shows that FloatSelection resets FloatX to 0.
    b->FloatX = 3;
    b->FloatSelection(erase, plat::clBlue);
    ASSERT_TRUE(b->Floating);
    EXPECT_EQ(b->FloatX, 0);
    EXPECT_EQ(RowsOf(*b->Floating), (Rows{".gb.", "y..."}));
    // With erase, each lifted pixel becomes the fill colour. Row 0's g and b at x 1 and 2 turn
    // blue, giving "rbbk", and row 1's y at x 0 gives "brgb".
    EXPECT_EQ(RowsOf(*b->Image), erase ? (Rows{"rbbk", "brgb"}) : (Rows{"rgbk", "yrgb"}));
    EXPECT_EQ(Selected(*b), (Rows{".##.", "#..."}));
    EXPECT_EQ(b->Modified, erase);
  }
}

// The floating r and g come from (0,0) and (1,0) and land at (1,1) and (2,1). Their old places
// were erased to black, so row 0 reads "kk..". The mask moves with the pixels, and Floating and
// both offsets are cleared.
TEST_F(Selection, DropMergesAtOffsetAndMovesMask) {
  auto b = Picture({"rg..", "....", "...."});
  Select(*b, {"##..", "....", "...."});
  b->FloatSelection(true, plat::clBlack);
  b->FloatX = 1;
  b->FloatY = 1;
  b->DropSelection();
  EXPECT_FALSE(b->Floating);
  EXPECT_EQ(b->FloatX, 0);
  EXPECT_EQ(b->FloatY, 0);
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"kk..", ".rg.", "...."}));
  EXPECT_EQ(Selected(*b), (Rows{"....", ".##.", "...."}));
}

TEST_F(Selection, DropPastTheEdgeLosesThePixel) {
  auto b = Picture({"...r"});
  Select(*b, {"...#"});
  b->FloatSelection(false, plat::clBlack);
  // With offset 2, the pixel at x 3 would land at x 5, beyond the 4-wide image, so it is lost.
  // Image keeps its r because the float did not erase, and no selected place is left.
  b->FloatX = 2;
  b->DropSelection();
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"...r"}));
  EXPECT_EQ(Selected(*b), (Rows{"...."}));
  b->DropSelection();  // nothing floats: nothing happens
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"...r"}));
}

// Copy takes the bounding box of the selected pixels: rows 5 to 8 and columns 3 to 6, a 4 x 4 box.
// r and g sit at its opposite corners. Every unselected place inside the box goes to the clipboard
// as the marker colour m.
TEST_F(Selection, CopyPutsTheBoxWithUnselectedMarkers) {
  auto b = Picture({"..........", "..........", "..........", "..........", "..........",
                    "...r......", "..........", "..........", "......g...", ".........."});
  Select(*b, {"..........", "..........", "..........", "..........", "..........",
              "...#......", "..........", "..........", "......#...", ".........."});
  const Rows image = RowsOf(*b->Image);
  // Without cut, copying leaves Image, mask, Floating and Modified as they were.
  b->CopySelection(false, plat::clBlack);
  const auto clip = Clipboard.GetBitmap();
  ASSERT_TRUE(clip);
  EXPECT_EQ(RowsOf(*clip), (Rows{"rmmm", "mmmm", "mmmm", "mmmg"}));
  EXPECT_EQ(RowsOf(*b->Image), image);
  EXPECT_FALSE(b->Floating);
  EXPECT_EQ(Selected(*b)[5], "...#......");
  EXPECT_FALSE(b->Modified);
}

TEST_F(Selection, CutErasesOrDiscardsTheFloatingSelection) {
  auto b = Picture({"rgb", "kyr"});
  Select(*b, {".#.", ".#."});
  // A cut with nothing floating copies the 1 x 2 box of column 1 and fills those pixels with blue.
  // The selection itself stays.
  b->CopySelection(true, plat::clBlue);
  EXPECT_EQ(RowsOf(*Clipboard.GetBitmap()), (Rows{"g", "y"}));
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"rbb", "kbr"}));
  EXPECT_EQ(Selected(*b), (Rows{".#.", ".#."}));
  EXPECT_FALSE(b->Floating);

  auto f = Picture({"rgb", "kyr"});
  Select(*f, {"#..", "..."});
  // The float does not erase, so the lifted r still sits in Image at (0,0).
  f->FloatSelection(false, plat::clBlack);
  f->FloatX = 2;
  f->FloatY = 1;
  // Cutting a floating selection puts the floating pixels on the clipboard at the box's own
  // origin, ignoring the offset (2,1). Floating is then discarded without being dropped, so Image
  // keeps its r, the selection is empty and both offsets are 0.
  f->CopySelection(true, plat::clBlue);
  EXPECT_EQ(RowsOf(*Clipboard.GetBitmap()), (Rows{"r"}));
  EXPECT_EQ(RowsOf(*f->Image), (Rows{"rgb", "kyr"}));
  EXPECT_EQ(Selected(*f), (Rows{"...", "..."}));
  EXPECT_FALSE(f->Floating);
  EXPECT_EQ(f->FloatX, 0);
  EXPECT_EQ(f->FloatY, 0);
}

// A clipboard that refuses to take anything.
class TBusyClipboard : public plat::TMemoryClipboard {
public:
  // Every attempt to put a bitmap on this clipboard fails with EClipboardError.
  void SetBitmap(const plat::TBitmap&) override { throw plat::EClipboardError("Cannot open clipboard"); }
};

TEST_F(Selection, FailedCutLosesNothing) {
  TBusyClipboard busy;
  plat::Services::Install(&busy);
  auto b = Picture({"rg"});
  Select(*b, {"#."});
  // The clipboard's exception comes out of CopySelection. The cut's erase is not done, so the
  // image and the floating state stay as they were.
  EXPECT_THROW(b->CopySelection(true, plat::clBlue), plat::EClipboardError);
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"rg"}));
  EXPECT_FALSE(b->Floating);
  // busy is local to this test, so the service is pointed back at the fixture's clipboard before
  // busy goes out of scope.
  plat::Services::Install(&Clipboard);
}

// The clipboard holds a 10 x 10 red bitmap whose top-left 2 x 2 is "gm"/"mb". Pasting into a 4 x 4
// picture crops it to 4 x 4 at the origin. The m markers become unselected empty places and every
// other place is selected. Image changes only on DropSelection, and the markers' places keep their
// black.
TEST_F(Selection, PasteCutsToImageSizeAndSkipsMarkers) {
  plat::TBitmap clip(10, 10, plat::pf32bit);
  plat::FillRect(clip, plat::Rect(0, 0, 10, 10), plat::clRed);
  FillBitmap(clip, {"gm", "mb"});
  Clipboard.SetBitmap(clip);
  auto b = Picture({"kkkk", "kkkk", "kkkk", "kkkk"});
  b->PasteFromClipboard(0);
  ASSERT_TRUE(b->Floating);
  EXPECT_EQ(b->Floating->Width(), 4);
  EXPECT_EQ(RowsOf(*b->Floating), (Rows{"g.rr", ".brr", "rrrr", "rrrr"}));
  EXPECT_EQ(Selected(*b), (Rows{"#.##", ".###", "####", "####"}));
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"kkkk", "kkkk", "kkkk", "kkkk"}));
  b->DropSelection();
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"gkrr", "kbrr", "rrrr", "rrrr"}));
}

// The old floating pixel r, erased from (0,0) and moved to x 1, is dropped onto the image first.
// Then the one-pixel clipboard bitmap floats at the origin, and its mask replaces the old
// selection.
TEST_F(Selection, PasteDropsTheOldFloatingSelectionFirst) {
  auto b = Picture({"rk", "kk"});
  Select(*b, {"#.", ".."});
  b->FloatSelection(true, plat::clBlack);
  b->FloatX = 1;
  plat::TBitmap clip(1, 1, plat::pf32bit);
  FillBitmap(clip, {"g"});
  Clipboard.SetBitmap(clip);
  b->PasteFromClipboard(0);
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"kr", "kk"}));
  EXPECT_EQ(RowsOf(*b->Floating), (Rows{"g.", ".."}));
  EXPECT_EQ(Selected(*b), (Rows{"#.", ".."}));
}

TEST_F(Selection, ClipboardRoundTripKeepsEveryColour) {
  // The copied box is rows 0 to 1 by columns 0 to 3. Row 0's fourth place and the unselected m in
  // row 1 go over as markers, and row 2 lies outside the box.
  auto src = Picture({"rgbk", "ymty", "kkkk"});
  Select(*src, {"###.", "#.##", "...."});
  src->CopySelection(false, plat::clBlack);
  auto dst = Picture({"....", "....", "...."});
  dst->PasteFromClipboard(0);
  dst->DropSelection();
  // Unselected places come over as markers and stay out of the paste.
  EXPECT_EQ(RowsOf(*dst->Image), (Rows{"rgb.", "y.ty", "...."}));
  EXPECT_EQ(Selected(*dst), (Rows{"###.", "#.##", "...."}));
}

// The fixture's fresh clipboard holds no bitmap, so pasting keeps the selection, Floating and
// Modified as they were.
TEST_F(Selection, PasteWithoutBitmapChangesNothing) {
  auto b = Picture({"rg"});
  Select(*b, {"#."});
  b->PasteFromClipboard(0);
  EXPECT_FALSE(b->Floating);
  EXPECT_EQ(Selected(*b), (Rows{"#."}));
  EXPECT_FALSE(b->Modified);
}

TEST_F(Selection, ClearAndDiscardFloating) {
  auto b = Picture({"rg"});
  // Both calls do nothing when nothing floats.
  b->ClearFloating();
  b->DiscardFloating();
  Select(*b, {"##"});
  b->FloatSelection(false, plat::clBlack);
  // ClearFloating empties the floating pixels but keeps Floating itself.
  b->ClearFloating();
  EXPECT_EQ(RowsOf(*b->Floating), (Rows{".."}));
  b->FloatX = 5;
  // DiscardFloating drops Floating without writing it to Image. Unlike DropSelection, it keeps
  // FloatX.
  b->DiscardFloating();
  EXPECT_FALSE(b->Floating);
  EXPECT_EQ(b->FloatX, 5);
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"rg"}));
}

// Resizing keeps the top-left corner for Image, Floating and mask alike. The added column is empty
// and unselected, the cut row is lost, and Modified is set.
TEST_F(Selection, ResizeKeepsTopLeftAndGrowsUnselected) {
  auto b = Picture({"rg", "by"});
  Select(*b, {"##", "##"});
  b->FloatSelection(false, plat::clBlack);
  b->SetWidth(3);
  b->SetHeight(1);
  EXPECT_EQ(b->Width, 3);
  EXPECT_EQ(RowsOf(*b->Image), (Rows{"rg."}));
  EXPECT_EQ(RowsOf(*b->Floating), (Rows{"rg."}));
  EXPECT_EQ(Selected(*b), (Rows{"##."}));
  EXPECT_TRUE(b->Modified);
}

// Entries 0 and 5 are both 10 away from black, and the lower index, 0, wins. (190,190,220) is
// nearest to the grey of entries 1 to 4. At 8 bits SetForeColor snaps (0,12,0) to entry 5's
// (0,10,0). At 24 bits, colours pass through unchanged.
TEST_F(Selection, NearestColorPrefersTheLowestIndexAndIgnoresDeepImages) {
  TSelectBitmap b;
  b.SetBitsPerPixel(8);
  TWorkPalette& p = *b.GetPalette();
  p.Count = 6;
  for (int i = 0; i < 6; ++i) p.Entries[i] = {200, 200, 200, 0};
  p.Entries[0] = {10, 0, 0, 0};
  p.Entries[5] = {0, 10, 0, 0};
  EXPECT_EQ(b.NearestColor(plat::clBlack), plat::RGB(10, 0, 0));
  EXPECT_EQ(b.NearestColor(plat::RGB(190, 190, 220)), plat::RGB(200, 200, 200));
  b.SetForeColor(plat::RGB(0, 12, 0));
  EXPECT_EQ(b.GetForeColor(), plat::RGB(0, 10, 0));
  b.SetBitsPerPixel(24);
  EXPECT_EQ(b.NearestColor(plat::RGB(1, 2, 3)), plat::RGB(1, 2, 3));
  b.SetTransparentColor(plat::RGB(1, 2, 3));  // never snapped
  EXPECT_EQ(b.GetTransparentColor(), plat::RGB(1, 2, 3));
}

// Assign from another TSelectBitmap copies size, image, mask, floating pixels and offset, the
// Modified flag, transparency, depth and palette. The work colours stay the destination's own.
TEST_F(Selection, AssignCopiesTheWholeEditableState) {
  auto src = Picture({"rgb", "kyr"}, 4);
  Select(*src, {"#..", "..."});
  src->FloatSelection(false, plat::clBlack);
  src->FloatX = 1;
  src->SetTransparent(true);
  src->SetTransparentColor(plat::clLime);
  src->Modified = false;
  src->ForeColor = plat::clRed;

  TSelectBitmap dst;
  dst.ForeColor = plat::clBlue;
  dst.Assign(*src);
  EXPECT_EQ(dst.Width, 3);
  EXPECT_EQ(dst.Height, 2);
  EXPECT_EQ(RowsOf(*dst.Image), (Rows{"rgb", "kyr"}));
  ASSERT_TRUE(dst.Floating);
  // The floating bitmap is copied, not shared with the source.
  EXPECT_NE(dst.Floating.get(), src->Floating.get());
  EXPECT_EQ(RowsOf(*dst.Floating), (Rows{"r..", "..."}));
  EXPECT_EQ(Selected(dst), (Rows{"#..", "..."}));
  EXPECT_EQ(dst.FloatX, 1);
  EXPECT_FALSE(dst.Modified);  // the source's flag, not the change of Image
  EXPECT_TRUE(dst.GetTransparent());
  EXPECT_EQ(dst.GetTransparentColor(), plat::clLime);
  EXPECT_EQ(dst.GetBitsPerPixel(), 4);
  // Comparing the whole struct means even unused palette entries must match byte for byte.
  EXPECT_EQ(std::memcmp(dst.GetPalette(), src->GetPalette(), sizeof(TWorkPalette)), 0);
  EXPECT_EQ(dst.ForeColor, plat::clBlue);  // work colours are not part of it

  // Later changes of the copy leave the source alone.
  dst.Image->SetPixelColor(0, 0, plat::clWhite);
  // The image is copied too, so painting the copy leaves the source's red pixel.
  EXPECT_EQ(src->Image->PixelColor(0, 0), plat::clRed);
}

// Assigning a platform bitmap of each format gives a 32-bit image of the source's size, an empty
// selection, no floating pixels and Modified set. The depth comes from the format, with pfCustom
// counting as 24. Indexed formats take their palette's entry count, and the deeper ones give 264.
TEST_F(Selection, AssignImportsPlatformBitmaps) {
  struct Case {
    plat::TPixelFormat format;
    uint8_t depth;
    int count;
  } cases[] = {{plat::pf1bit, 1, 2},    {plat::pf4bit, 4, 16},   {plat::pf8bit, 8, 3},
               {plat::pf15bit, 15, 264}, {plat::pf16bit, 16, 264}, {plat::pf24bit, 24, 264},
               {plat::pf32bit, 32, 264}, {plat::pfCustom, 24, 264}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.depth));
    plat::TBitmap source(3, 2, c.format);
    if (c.format == plat::pf1bit || c.format == plat::pf4bit)
      source.SetPalette(plat::DefaultPaletteForBits(c.depth));
    if (c.format == plat::pf8bit) {
      const plat::TPaletteEntry three[3] = {{0, 0, 0, 4}, {255, 0, 0, 4}, {255, 255, 255, 4}};
      source.SetPalette(plat::CreatePalette(three, 3));
    }
    FillBitmap(source, {"k..", "kk."});
    auto b = Picture({"rg", "by", "kk"});
    Select(*b, {"##", "..", ".."});
    b->FloatSelection(false, plat::clBlack);
    b->Modified = false;
    b->Assign(source);
    EXPECT_EQ(b->Width, 3);
    EXPECT_EQ(b->Height, 2);
    EXPECT_EQ(b->Image->PixelFormat(), plat::pf32bit);
    EXPECT_EQ(RowsOf(*b->Image), (Rows{"k..", "kk."}));
    EXPECT_EQ(Selected(*b), (Rows{"...", "..."}));
    EXPECT_FALSE(b->Floating);
    EXPECT_TRUE(b->Modified);
    EXPECT_EQ(b->GetBitsPerPixel(), c.depth);
    EXPECT_EQ(b->GetPalette()->Count, c.count);
    if (c.count == 3) {
      EXPECT_EQ(b->GetPalette()->Entries[1], (plat::TPaletteEntry{255, 0, 0, 0}));
    }
    // The bottom-left pixel stands for the transparent colour of a loaded
    // picture; a monochrome one has white.
    EXPECT_EQ(b->GetTransparentColor(), c.depth == 1 ? plat::clWhite : plat::clBlack);
    // The transparent colour is recorded, but transparency stays off, both in the document and on
    // its image.
    EXPECT_FALSE(b->GetTransparent());
    EXPECT_FALSE(b->Image->Transparent());
  }
}

// The source bitmap's own transparency and lime colour become the document's transparency
// settings, while the document's image is not itself transparent.
TEST_F(Selection, AssignTakesTheGivenTransparentColour) {
  plat::TBitmap source(2, 1, plat::pf24bit);
  FillBitmap(source, {"rg"});
  source.SetTransparent(true);
  source.SetTransparentColor(plat::clLime);
  TSelectBitmap b;
  b.Assign(source);
  EXPECT_TRUE(b.GetTransparent());
  EXPECT_EQ(b.GetTransparentColor(), plat::clLime);
  EXPECT_FALSE(b.Image->Transparent());
}

TEST_F(Selection, AssignFromAnythingElseIsAConversionError) {
  plat::TPicture picture;
  TSelectBitmap b;
  // Anything other than a bitmap or a TSelectBitmap fails with EConvertError and leaves the
  // document at its default size.
  EXPECT_THROW(b.Assign(picture), plat::EConvertError);
  EXPECT_EQ(b.Width, 1);
}

}  // namespace
