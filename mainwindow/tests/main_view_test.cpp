#include <QImage>

#include <set>
#include <utility>

#include "MainFixture.h"
#include "documents/GraphUtils.h"
#include "documents/PixelRows.h"

namespace {

using TPixelSet = std::set<std::pair<int, int>>;

// The view pixels in either of two colours.
TPixelSet PixelsIn(plat::TColor a, plat::TColor b) {
  TPixelSet s;
  for (int y = 0; y < ViewBitmap->Height(); ++y)
    for (int x = 0; x < ViewBitmap->Width(); ++x)
      if (ViewColor(x, y) == a || ViewColor(x, y) == b) s.insert({x, y});
  return s;
}

// The dashed frame of image rectangle [x0, x1) x [y0, y1) at zoom z, seen
// from image pixel (ox, oy).
TPixelSet Frame(int x0, int y0, int x1, int y1, int z, int ox = 0, int oy = 0) {
  TPixelSet s;
  for (int y = y0 * z; y < y1 * z; ++y) {
    s.insert({(x0 - ox) * z, y - oy * z});
    s.insert({(x1 - ox) * z, y - oy * z});
  }
  for (int x = x0 * z; x < x1 * z; ++x) {
    s.insert({x - ox * z, (y0 - oy) * z});
    s.insert({x - ox * z, (y1 - oy) * z});
  }
  return s;
}

void Select(TSelectBitmap& b, int x0, int y0, int x1, int y1) {
  b.ClearSelection();
  plat::FillRect(*b.Mask, plat::Rect(x0, y0, x1, y1), plat::clBlack);
}

}  // namespace

class ViewTest : public MainFixture {
protected:
  // A new w x h 24-bit image in one colour, current, in a panel of cw x ch.
  TMainForm& WithImage(int w, int h, int zoomIndex, int cw, int ch, plat::TColor c = 0x804020) {
    TMainForm& f = MakeForm();
    ZoomCombo(f)->setCurrentIndex(zoomIndex);
    Navigator(f)->NewImage("Noname1.bmp", w, h, 24, false, nullptr);
    EXPECT_NE(EditBuffer, nullptr);
    plat::FillRect(*EditBuffer->Image, plat::Rect(0, 0, w, h), c);
    ZoomPanel(f)->resize(cw, ch);
    f.ApplyZoom();
    return f;
  }
};

TEST_F(ViewTest, LayoutOfCanvasAndScrollBars) {
  struct TCase {
    int W, H, Zoom, CW, CH;
    QRect Canvas;
    int HMax, VMax;  // -1: the bar is hidden
  } cases[] = {
      // Centred, whole zoomed pixels.
      {16, 16, 3, 300, 200, QRect(86, 36, 129, 129), -1, -1},
      // 203 rounds down to 200, 150 to 148: 50 x 37 pixels of 100 x 50 visible.
      {100, 50, 2, 203, 150, QRect(0, 0, 201, 149), 50, 13},
      // At 100 % only the smaller of image and panel counts.
      {40, 30, 0, 300, 200, QRect(130, 85, 41, 31), -1, -1},
      {400, 50, 0, 300, 200, QRect(0, 75, 301, 51), 100, -1},
      // Exactly filling: shown, nothing to scroll.
      {25, 10, 3, 200, 100, QRect(0, 10, 201, 81), 0, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " zoom " << c.Zoom);
    TMainForm& f = WithImage(c.W, c.H, c.Zoom, c.CW, c.CH);
    EXPECT_EQ(ZoomFactor, 1 << c.Zoom);
    EXPECT_EQ(ZoomBox(f)->geometry(), c.Canvas);
    EXPECT_EQ(ViewBitmap->Width(), c.Canvas.width());
    EXPECT_EQ(ViewBitmap->Height(), c.Canvas.height());
    EXPECT_EQ(HScr(f)->isHidden(), c.HMax < 0);
    EXPECT_EQ(VScr(f)->isHidden(), c.VMax < 0);
    EXPECT_EQ(HScr(f)->maximum(), std::max(0, c.HMax));
    EXPECT_EQ(VScr(f)->maximum(), std::max(0, c.VMax));
    // The position cannot leave the image.
    HScr(f)->setValue(10000);
    VScr(f)->setValue(10000);
    EXPECT_EQ(HScr(f)->value(), std::max(0, c.HMax));
    EXPECT_EQ(VScr(f)->value(), std::max(0, c.VMax));
    Form.reset();
  }
}

TEST_F(ViewTest, APictureWiderThanAnIntOnceZoomedShowsAtEveryZoom) {
  const int w = (1 << 27) + 16;  // 2^31 + 256 screen pixels at 16x
  TMainForm& f = MakeForm();
  Navigator(f)->NewImage("Wide.bmp", w, 1, 1, false, nullptr);
  ZoomPanel(f)->resize(300, 200);
  for (int zoom = 0; zoom <= 4; ++zoom) {
    SCOPED_TRACE(zoom);
    ZoomCombo(f)->setCurrentIndex(zoom);
    f.ApplyZoom();
    const int z = 1 << zoom;
    EXPECT_EQ(ZoomBox(f)->geometry(), QRect(0, (200 - z) / 2, 300 / z * z + 1, z + 1));
    EXPECT_EQ(HScr(f)->maximum(), w - 300 / z);
    EXPECT_TRUE(VScr(f)->isHidden());
  }
}

TEST_F(ViewTest, GridAndClosingLinesAreShownOnTheCanvas) {
  TMainForm& f = WithImage(16, 16, 3, 300, 200, 0x0000FF);
  EXPECT_EQ(ViewColor(0, 0), plat::clGray);
  EXPECT_EQ(ViewColor(8, 3), plat::clGray);  // next grid column
  EXPECT_EQ(ViewColor(3, 3), 0x0000FFu);
  EXPECT_EQ(ViewColor(128, 50), plat::clGray);
  EXPECT_EQ(ViewColor(50, 128), plat::clGray);
  // What the canvas paints is the view bitmap.
  const QImage shown = ZoomBox(f)->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(129, 129));
  EXPECT_EQ(shown.pixel(3, 3), 0xFFFF0000u);
  EXPECT_EQ(shown.pixel(128, 128) & 0xFFFFFF, 0x808080u);

  // Hiding the grid leaves only the closing lines.
  MainFixture::Trigger(ToggleGridAct(f));
  EXPECT_FALSE(ShowGrid);
  EXPECT_FALSE(ToggleGridAct(f)->isChecked());
  EXPECT_EQ(ViewColor(0, 0), 0x0000FFu);
  EXPECT_EQ(ViewColor(8, 3), 0x0000FFu);
  EXPECT_EQ(ViewColor(128, 50), plat::clGray);
  MainFixture::Trigger(ToggleGridAct(f));
  EXPECT_TRUE(ShowGrid);
  EXPECT_EQ(ViewColor(8, 3), plat::clGray);
}

TEST_F(ViewTest, CanvasPointsMapToImagePixelsAtEveryZoomAndScroll) {
  for (int zoom = 0; zoom <= 4; ++zoom) {
    SCOPED_TRACE(zoom);
    TMainForm& f = WithImage(64, 48, zoom, 130, 90);
    // Every pixel its own colour.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) EditBuffer->Image->SetPixelColor(x, y, plat::TColor(0x010000 + y * 256 + x));
    f.RenderView(true);
    const int z = 1 << zoom;
    for (const auto& [ox, oy] : {std::pair{0, 0}, {3, 5}, {10000, 10000}}) {
      HScr(f)->setValue(ox);
      VScr(f)->setValue(oy);
      const int OX = HScr(f)->value(), OY = VScr(f)->value();
      // The last visible pixel is inside the image.
      EXPECT_LE(OX + (ViewBitmap->Width() - 1) / z, 64);
      EXPECT_LE(OY + (ViewBitmap->Height() - 1) / z, 48);
      int wrong = 0;
      for (int Y = 0; Y < ViewBitmap->Height() - 1; ++Y)
        for (int X = 0; X < ViewBitmap->Width() - 1; ++X) {
          if (z >= 4 && (X % z == 0 || Y % z == 0)) continue;  // grid
          const plat::TColor want = EditBuffer->Image->PixelColor(X / z + OX, Y / z + OY);
          if (ViewColor(X, Y) != want) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "at " << OX << "," << OY;
    }
    Form.reset();
  }
}

TEST_F(ViewTest, ScrollingRendersUnlessHeldBack) {
  TMainForm& f = WithImage(100, 50, 2, 203, 150, 0x0000FF);
  EditBuffer->Image->SetPixelColor(10, 0, 0x00FF00);
  HScr(f)->setValue(10);
  EXPECT_EQ(ViewColor(1, 1), 0x00FF00u);
  RepaintOnScroll = false;
  HScr(f)->setValue(0);
  EXPECT_EQ(ViewColor(1, 1), 0x00FF00u);
  RepaintOnScroll = true;
  HScr(f)->setValue(1);
  EXPECT_EQ(ViewColor(1, 1), 0x0000FFu);
}

TEST_F(ViewTest, OutlineFollowsTheSelectionAndReachesTheImageEdges) {
  struct TCase {
    int X0, Y0, X1, Y1;
  } cases[] = {
      {0, 0, 3, 2},  // left and top image edges: first view column and row
      {5, 6, 8, 8},  // right and bottom edges: the extra column and row
      {2, 2, 5, 4},
      {0, 0, 8, 8},
  };
  TMainForm& f = WithImage(8, 8, 2, 300, 200, 0x0000FF);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X0 << "," << c.Y0 << "-" << c.X1 << "," << c.Y1);
    Select(*EditBuffer, c.X0, c.Y0, c.X1, c.Y1);
    f.RenderView(true);
    EXPECT_EQ(PixelsIn(plat::clWhite, plat::clBlack), Frame(c.X0, c.Y0, c.X1, c.Y1, 4));
    EXPECT_TRUE(f.Timer1.Enabled());
  }
  // Two separate pixels: each its own frame.
  EditBuffer->ClearSelection();
  EditBuffer->Mask->SetPixelColor(1, 1, plat::clBlack);
  EditBuffer->Mask->SetPixelColor(3, 1, plat::clBlack);
  f.RenderView(true);
  TPixelSet both = Frame(1, 1, 2, 2, 4);
  both.merge(Frame(3, 1, 4, 2, 4));
  EXPECT_EQ(PixelsIn(plat::clWhite, plat::clBlack), both);
}

TEST_F(ViewTest, OutlineIsClippedToTheVisiblePart) {
  // 16 x 16 visible of 64 x 64; a selection straddling the view's right border.
  TMainForm& f = WithImage(64, 64, 3, 128, 128, 0x0000FF);
  Select(*EditBuffer, 12, 2, 20, 4);
  f.RenderView(true);
  TPixelSet want;
  for (const auto& p : Frame(12, 2, 20, 4, 8))
    if (p.first < 128) want.insert(p);  // the border of the view is no image edge
  EXPECT_EQ(PixelsIn(plat::clWhite, plat::clBlack), want);
  EXPECT_TRUE(f.Timer1.Enabled());

  // Scrolled away: nothing to outline, the timer stops.
  HScr(f)->setValue(30);
  EXPECT_TRUE(PixelsIn(plat::clWhite, plat::clBlack).empty());
  EXPECT_FALSE(f.Timer1.Enabled());
  // Now its left edge is outside.
  HScr(f)->setValue(14);
  want.clear();
  for (const auto& p : Frame(12, 2, 20, 4, 8, 14, 0))
    if (p.first >= 0) want.insert(p);
  EXPECT_EQ(PixelsIn(plat::clWhite, plat::clBlack), want);
  EXPECT_TRUE(f.Timer1.Enabled());
}

TEST_F(ViewTest, FloatingSelectionShowsMovedInYellowAndRed) {
  TMainForm& f = WithImage(8, 8, 2, 300, 200, 0xFF0000);
  plat::FillRect(*EditBuffer->Image, plat::Rect(1, 1, 3, 3), 0x00FF00);
  Select(*EditBuffer, 1, 1, 3, 3);
  EditBuffer->FloatSelection(true, plat::clWhite);
  EditBuffer->FloatX = 3;
  EditBuffer->FloatY = 2;
  f.RenderView(true);
  EXPECT_EQ(PixelsIn(plat::clYellow, plat::clRed), Frame(4, 3, 6, 5, 4));
  EXPECT_TRUE(PixelsIn(plat::clBlack, plat::clBlack).empty());
  // The lifted pixels cover the grid inside the moved area; the hole they left is white.
  EXPECT_EQ(ViewColor(18, 13), 0x00FF00u);
  EXPECT_EQ(ViewColor(20, 16), 0x00FF00u);  // a grid line under the layer
  EXPECT_EQ(ViewColor(6, 6), plat::clWhite);
  EXPECT_EQ(ViewColor(26, 14), 0xFF0000u);  // right of the layer

  // The preview shows the same at 1:1.
  const QImage preview = ViewImg(f)->grab().toImage();
  ASSERT_EQ(preview.size(), QSize(8, 8));
  EXPECT_EQ(preview.pixel(4, 3) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(preview.pixel(5, 4) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(preview.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(preview.pixel(6, 3) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ViewTest, PreviewShowsTransparentPixelsInSilver) {
  TMainForm& f = WithImage(4, 4, 3, 300, 200, 0x0000FF);
  EditBuffer->SetTransparent(true);
  EditBuffer->SetTransparentColor(0x0000FF);
  EditBuffer->Image->SetPixelColor(2, 2, 0x00FF00);
  const QImage preview = ViewImg(f)->grab().toImage();
  EXPECT_EQ(preview.pixel(0, 0) & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_EQ(preview.pixel(2, 2) & 0xFFFFFF, 0x00FF00u);
}

// A soft pixel of an icon or BMP (alpha 127) shows half over the silver.
TEST_F(ViewTest, PreviewBlendsSoftPixels) {
  TMainForm& f = WithImage(4, 4, 3, 300, 200, 0x0000FF);
  EditBuffer->Image->SetPixelFormat(plat::pf32bit);
  EditBuffer->Image->Row32(1)[1] = 0x800000FF;  // blue, transparency 128
  const QImage preview = ViewImg(f)->grab().toImage();
  EXPECT_EQ(preview.pixel(1, 1) & 0xFFFFFF, 0x6060DFu);
  EXPECT_EQ(preview.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ViewTest, TimerTicksRedrawOnlyTheOutline) {
  TMainForm& f = WithImage(8, 8, 2, 300, 200, 0x0000FF);
  EXPECT_FALSE(f.Timer1.Enabled());
  Select(*EditBuffer, 2, 2, 5, 4);
  f.RenderView(false);
  EXPECT_TRUE(f.Timer1.Enabled());
  const TPixelSet frame = Frame(2, 2, 5, 4, 4);
  auto whites = [] { return PixelsIn(plat::clWhite, plat::clWhite); };
  const TPixelSet before = whites();

  // An unrendered change of the image stays unseen: a tick touches the outline only.
  EditBuffer->Image->SetPixelColor(0, 0, 0x00FF00);
  f.Timer1Timer();
  EXPECT_EQ(AntsPattern, 0xE1E1E1E1u);
  EXPECT_EQ(ViewColor(2, 2), 0x0000FFu);
  EXPECT_EQ(PixelsIn(plat::clWhite, plat::clBlack), frame);
  EXPECT_NE(whites(), before);  // the ants marched

  // During a drag the pattern turns but nothing is drawn.
  ::Drag.Drawing = true;
  const TPixelSet during = whites();
  f.Timer1Timer();
  EXPECT_EQ(whites(), during);
  ::Drag.Drawing = false;
  f.Timer1Timer();
  EXPECT_NE(whites(), during);

  // Nothing selected any more: the next render stops the timer.
  EditBuffer->ClearSelection();
  f.RenderView(true);
  EXPECT_FALSE(f.Timer1.Enabled());
  EXPECT_EQ(ToggleSelectAct(f)->ImageIndex, 13);
}

TEST_F(ViewTest, HiddenSelectionMakesItsButtonBlink) {
  TMainForm& f = WithImage(8, 8, 2, 300, 200, 0x0000FF);
  Select(*EditBuffer, 2, 2, 5, 4);
  MainFixture::Trigger(ToggleSelectAct(f));
  EXPECT_FALSE(ShowSelection);
  EXPECT_FALSE(ToggleSelectAct(f)->isChecked());
  EXPECT_TRUE(PixelsIn(plat::clWhite, plat::clBlack).empty());
  // Still a selection: the timer keeps running.
  EXPECT_TRUE(f.Timer1.Enabled());
  const uint32_t pattern = AntsPattern;
  std::vector<int> images;
  for (int i = 0; i < 4; ++i) {
    f.Timer1Timer();
    images.push_back(ToggleSelectAct(f)->ImageIndex);
    EXPECT_TRUE(PixelsIn(plat::clWhite, plat::clBlack).empty());
  }
  EXPECT_EQ(images, (std::vector<int>{14, 15, 13, 14}));
  EXPECT_NE(AntsPattern, pattern);

  MainFixture::Trigger(ToggleSelectAct(f));
  EXPECT_TRUE(ShowSelection);
  EXPECT_EQ(PixelsIn(plat::clWhite, plat::clBlack), Frame(2, 2, 5, 4, 4));
  f.Timer1Timer();
  EXPECT_EQ(ToggleSelectAct(f)->ImageIndex, 13);
}

TEST_F(ViewTest, ZoomCommandsNeedAnImageAndRoom) {
  TMainForm& f = MakeForm();
  plat::TAction* rotate = f.findChild<plat::TAction*>("Rotate180Act");
  for (plat::TAction* a : {ZoomInAct(f), ZoomOutAct(f), ToggleGridAct(f), ToggleSelectAct(f), rotate}) {
    a->Update();
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  }
  EXPECT_FALSE(ZoomCombo(f)->isEnabled());

  Navigator(f)->NewImage("Noname1.bmp", 16, 16, 24, false, nullptr);
  ZoomPanel(f)->resize(300, 200);
  struct TCase {
    int Index;
    bool In, Out;
  } cases[] = {{0, true, false}, {2, true, true}, {4, false, true}};
  for (const TCase& c : cases) {
    ZoomCombo(f)->setCurrentIndex(c.Index);
    ZoomInAct(f)->Update();
    ZoomOutAct(f)->Update();
    EXPECT_EQ(ZoomInAct(f)->isEnabled(), c.In) << c.Index;
    EXPECT_EQ(ZoomOutAct(f)->isEnabled(), c.Out) << c.Index;
  }
  EXPECT_TRUE(ZoomCombo(f)->isEnabled());
  for (plat::TAction* a : {ToggleGridAct(f), ToggleSelectAct(f), rotate}) {
    a->Update();
    EXPECT_TRUE(a->isEnabled());
  }

  // Zoom Out from 1600 % to 800 % lays the view out again.
  MainFixture::Trigger(ZoomOutAct(f));
  EXPECT_EQ(ZoomCombo(f)->currentIndex(), 3);
  EXPECT_EQ(ZoomShift, 3);
  EXPECT_EQ(ZoomBox(f)->geometry(), QRect(86, 36, 129, 129));
  MainFixture::Trigger(ZoomInAct(f));
  EXPECT_EQ(ZoomCombo(f)->currentIndex(), 4);
  EXPECT_EQ(ViewBitmap->Width(), 257);
}

TEST_F(ViewTest, ClosingTheLastImageEmptiesTheView) {
  TMainForm& f = WithImage(8, 8, 2, 300, 200);
  Select(*EditBuffer, 1, 1, 2, 2);
  f.RenderView(true);
  ASSERT_TRUE(f.Timer1.Enabled());
  Doc(0)->Modified = false;
  MainFixture::Trigger(CloseAct(f));
  EXPECT_EQ(EditBuffer, nullptr);
  EXPECT_EQ(ZoomBox(f)->size(), QSize(0, 0));
  EXPECT_FALSE(f.Timer1.Enabled());
  EXPECT_TRUE(HScr(f)->isHidden());
  EXPECT_TRUE(VScr(f)->isHidden());
}

TEST_F(ViewTest, ShownWindowKeepsCanvasAndViewInStep) {
  // Showing the bars shrinks the panel while the view is being laid out.
  TMainForm& f = MakeForm();
  f.resize(660, 434);
  f.show();
  OpenThroughDialog({WriteBmp("a.bmp", 200, 120, 0x00FFFF)});
  for (QSize window : {QSize(660, 434), QSize(900, 700), QSize(640, 420)}) {
    f.resize(window);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    SCOPED_TRACE(testing::Message() << window.width() << "x" << window.height());
    ASSERT_TRUE(HScr(f)->isVisible() && VScr(f)->isVisible());
    EXPECT_EQ(ZoomBox(f)->geometry(), QRect(0, 0, (ZoomPanel(f)->width() & ~7) + 1, (ZoomPanel(f)->height() & ~7) + 1));
    EXPECT_EQ(ZoomBox(f)->size(), QSize(ViewBitmap->Width(), ViewBitmap->Height()));
  }
}

// The outline of a one-bit mask, found 64 pixels at a time, is the one the
// same mask read pixel by pixel (another format) gives: masks of every
// shape, at zoom 1 and 4, seen from several places, lifted or not.
TEST(ViewOutline, WordsAtATimeDrawWhatPixelByPixelDraws) {
  constexpr int kW = 150, kH = 70;
  struct TCase {
    const char* Name;
    int Zoom, Shift;
    plat::TRect Visible;
    int FloatX, FloatY;
  };
  const TCase cases[] = {
      {"whole, 1:1", 1, 0, plat::Rect(0, 0, kW, kH), 0, 0},
      {"from an odd column", 1, 0, plat::Rect(37, 5, kW, kH), 0, 0},
      {"from a word's first column", 1, 0, plat::Rect(64, 0, 140, 60), 0, 0},
      {"zoomed", 4, 2, plat::Rect(3, 2, 90, 50), 0, 0},
      {"lifted", 1, 0, plat::Rect(0, 0, kW, kH), 13, -7},
  };
  const uint8_t oldShift = ZoomShift;
  const int oldFactor = ZoomFactor;
  const bool oldShow = ShowSelection;
  ShowSelection = true;
  TSelectBitmap bits, colours;
  InitImage(bits, kW, kH, nullptr, 24);
  // Blocks, lone pixels, runs across word edges and the image's edges.
  bits.ClearSelection();
  uint32_t seed = 5;
  for (int k = 0; k < 40; ++k) {
    seed = seed * 1664525u + 1013904223u;
    const int x = int(seed >> 8) % kW, y = int(seed >> 20) % kH, w = 1 + int(seed >> 4) % 70, h = 1 + int(seed >> 12) % 9;
    plat::FillRect(*bits.Mask, plat::Rect(x, y, std::min(kW, x + w), std::min(kH, y + h)), plat::clBlack);
  }
  plat::FillRect(*bits.Mask, plat::Rect(60, kH - 3, 130, kH), plat::clBlack);
  ASSERT_EQ(bits.Mask->PixelFormat(), plat::pf1bit);
  colours.Assign(bits);
  colours.Mask->SetPixelFormat(plat::pf32bit);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ZoomFactor = c.Zoom;
    ZoomShift = uint8_t(c.Shift);
    for (TSelectBitmap* b : {&bits, &colours}) {
      b->Floating.reset();
      if (c.FloatX || c.FloatY) {
        b->Floating = std::make_unique<plat::TBitmap>(kW, kH, plat::pf32bit);
        b->FloatX = c.FloatX, b->FloatY = c.FloatY;
      }
    }
    plat::TBitmap a((c.Visible.Width() + 1) * c.Zoom, (c.Visible.Height() + 1) * c.Zoom, plat::pf32bit),
        b(a.Width(), a.Height(), plat::pf32bit);
    plat::FillRect(a, plat::Rect(0, 0, a.Width(), a.Height()), plat::clSilver);
    plat::FillRect(b, plat::Rect(0, 0, b.Width(), b.Height()), plat::clSilver);
    const bool drewA = DrawSelectionOutline(bits, a, c.Visible, plat::clWhite, plat::clBlack);
    const bool drewB = DrawSelectionOutline(colours, b, c.Visible, plat::clWhite, plat::clBlack);
    EXPECT_TRUE(drewA);
    EXPECT_EQ(drewA, drewB);
    int differ = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) differ += a.Row32(y)[x] != b.Row32(y)[x];
    EXPECT_EQ(differ, 0);
  }
  ZoomFactor = oldFactor;
  ZoomShift = oldShift;
  ShowSelection = oldShow;
}
