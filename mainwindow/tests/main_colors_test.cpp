/*
 * Tests how the main window handles colours: drawing and sizing the palette grid, the left, right
 * and mix swatches, colour text in the status bar, swapping, the transparent and inverting
 * commands, the colour choice dialog, the gradient window, the dialog host and the text pad. Each
 * test builds its window through MainFixture helpers such as MakeForm, OpenThroughDialog and
 * Navigator, then checks the widgets those helpers reach. Ramp gives palettes whose entries differ
 * from silver, so a cell past the last entry can be told apart from a real one. The gradient and
 * text pad tests point the globals SmoothColorForm and TextPadForm at local objects and set them
 * back to nullptr before those objects go out of scope.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "MainFixture.h"
#include "dialogs/ColorChoiceUnit.h"
#include "dialogs/SmoothColorUnit.h"
#include "dialogs/TextPadUnit.h"
#include "documents/FrameGroups.h"

namespace {

// Entry i is (10 i, 255 - 10 i, 7): distinct and far from silver.
TWorkPalette Ramp(int n) {
  // Fills the first n entries and sets Count to n; the uint8_t casts keep each channel in a byte.
  // For example, entry 16 is (160, 95, 7).
  TWorkPalette pal;
  pal.Count = uint16_t(n);
  for (int i = 0; i < n; ++i) pal.Entries[i] = ColorEntry(plat::RGB(uint8_t(10 * i), uint8_t(255 - 10 * i), 7));
  return pal;
}

// Drops the alpha channel, so a pixel read from a QImage can be compared directly with plat colour
// constants.
plat::TColor Pixel(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return plat::RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
}

// The colour the tests expect ColorGridDrawCell to use for the lines between cells.
constexpr plat::TColor Grey96 = plat::RGB(96, 96, 96);

}  // namespace

class ColorsTest : public MainFixture {
protected:
  // A shown window with a new 8-bit image of that many palette entries.
  TMainForm& WithPalette(int entries) {
    // The window is shown before the image is made, so the grid has real widget sizes to lay out
    // against.
    TMainForm& f = MakeForm();
    f.show();
    TWorkPalette pal = Ramp(entries);
    // The false flag makes a single image, so CurrentImage is set. Later NewImage calls that pass
    // true for an .ico make a group and leave CurrentImage null.
    Navigator(f)->NewImage("Noname1.bmp", 4, 4, 8, false, &pal);
    return f;
  }
  static QPoint CellCentre(TMainForm& f, int col, int row) { return ColorGrid(f)->CellRect(col, row).center(); }
  // Straight to the grid, whatever covers it in the window.
  static void SendToGrid(TMainForm& f, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    // The event goes to the viewport, and its position is in viewport coordinates, which matches
    // what CellRect returns.
    QWidget* w = ColorGrid(f)->viewport();
    // Only a press reports the button as held. A release or a move carries no held buttons, which
    // is how Qt reports them after the button is up.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the checks after ClickGrid or HoverGrid see
    // its effect without running the event loop.
    QCoreApplication::sendEvent(w, &e);
  }
  static void ClickGrid(TMainForm& f, Qt::MouseButton button, QPoint at) {
    SendToGrid(f, QEvent::MouseButtonPress, button, at);
    SendToGrid(f, QEvent::MouseButtonRelease, button, at);
  }
  static void HoverGrid(TMainForm& f, QPoint at) { SendToGrid(f, QEvent::MouseMove, Qt::NoButton, at); }
};

// With 17 entries the grid is 4 columns by 5 rows, and the index is row * 4 + col. So (3, 3) is
// entry 15, (0, 4) is entry 16, and (1, 4) and (3, 4) lie past the palette.
TEST_F(ColorsTest, GridCellsShowThePaletteWithSharedGreyLines) {
  TMainForm& f = WithPalette(17);
  ASSERT_EQ(ColorGrid(f)->ColCount(), 4);
  ASSERT_EQ(ColorGrid(f)->RowCount(), 5);
  const TWorkPalette pal = Ramp(17);
  struct TCase {
    int Col, Row;
    plat::TColor Fill;
  } cases[] = {{0, 0, EntryColor(pal.Entries[0])},
               {3, 3, EntryColor(pal.Entries[15])},
               {0, 4, EntryColor(pal.Entries[16])},
               {1, 4, plat::clSilver},
               {3, 4, plat::clSilver}};
  for (const TCase& c : cases) {
    QImage img(30, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    f.ColorGridDrawCell(c.Col, c.Row, QRect(10, 10, 10, 10), p);
    p.end();
    EXPECT_EQ(Pixel(img, 15, 15), c.Fill) << c.Col << "," << c.Row;
    // The cell rectangle starts at (10, 10), so its top-left pixel is on the grey line.
    EXPECT_EQ(Pixel(img, 10, 10), Grey96);
    // Inner cells reach one pixel into their right and lower neighbours.
    const bool lastCol = c.Col == 3, lastRow = c.Row == 4;
    // For an inner cell, x = 20 lies just outside the rectangle and holds the line it shares with
    // its neighbour, so x = 19 still shows the fill. A last-column cell draws its line at 19 and
    // leaves 20 white.
    EXPECT_EQ(Pixel(img, 20, 15), lastCol ? plat::clWhite : Grey96) << c.Col;
    EXPECT_EQ(Pixel(img, 19, 15), lastCol ? Grey96 : c.Fill) << c.Col;
    EXPECT_EQ(Pixel(img, 15, 20), lastRow ? plat::clWhite : Grey96) << c.Row;
    EXPECT_EQ(Pixel(img, 15, 19), lastRow ? Grey96 : c.Fill) << c.Row;
  }

  // A group is current: no palette, every cell silver.
  Navigator(f)->NewImage("Noname2.ico", 16, 16, 4, true, nullptr);
  ASSERT_EQ(f.CurrentImage, nullptr);
  QImage img(10, 10, QImage::Format_RGB32);
  QPainter p(&img);
  // With a group current there is no palette, so even cell (0, 0) is drawn silver.
  f.ColorGridDrawCell(0, 0, QRect(0, 0, 10, 10), p);
  p.end();
  EXPECT_EQ(Pixel(img, 5, 5), plat::clSilver);
}

TEST_F(ColorsTest, Panel4ResizeSpreadsTheLeftoverPixels) {
  struct TCase {
    int Entries, Width, Height;
    std::vector<int> Cols, Rows;
  } cases[] = {
      // 150 = 8 * 18 + 6; columns are capped at 20, so nothing spreads across.
      {16, 97, 150, {20, 20}, {19, 19, 19, 19, 19, 19, 18, 18}},
      // 60 = 8 * 7 + 4 across, 200 = 32 * 6 + 8 down.
      {256, 60, 200, {8, 8, 8, 8, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6,
                                                6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
      // Room to spare both ways: 20 x 20 cells.
      {2, 100, 100, {20, 20}, {20}},
  };
  TMainForm& f = MakeForm();
  f.show();
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entries);
    TWorkPalette pal = Ramp(c.Entries);
    Navigator(f)->NewImage("Noname" + std::to_string(++n) + ".bmp", 4, 4, 8, false, &pal);
    ColorGrid(f)->resize(c.Width, c.Height);
    // Panel4Resize sizes the cells from the viewport. Asserting that the viewport equals the
    // widget size makes the expected widths below follow from Width and Height alone.
    ASSERT_EQ(ColorGrid(f)->viewport()->size(), QSize(c.Width, c.Height));
    f.Panel4Resize();
    ASSERT_EQ(ColorGrid(f)->ColCount(), int(c.Cols.size()));
    ASSERT_EQ(ColorGrid(f)->RowCount(), int(c.Rows.size()));
    // Leftover pixels go to the first columns and rows. For example, 60 = 8 * 7 + 4 gives the
    // first four columns 8 pixels and the rest 7.
    for (int i = 0; i < int(c.Cols.size()); ++i) EXPECT_EQ(ColorGrid(f)->ColWidth(i), c.Cols[size_t(i)]) << i;
    for (int i = 0; i < int(c.Rows.size()); ++i) EXPECT_EQ(ColorGrid(f)->RowHeight(i), c.Rows[size_t(i)]) << i;
  }
}

TEST_F(ColorsTest, MixColourRoundsHalvesToEven) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("a.bmp")});  // 24 bits: no snapping
  struct TCase {
    plat::TColor Left, Right, Mix;
  } cases[] = {{plat::clBlack, plat::clWhite, plat::RGB(128, 128, 128)},
               {plat::RGB(1, 1, 1), plat::RGB(2, 2, 2), plat::RGB(2, 2, 2)},
               {plat::RGB(2, 2, 2), plat::RGB(3, 3, 3), plat::RGB(2, 2, 2)},
               {plat::RGB(10, 0, 200), plat::RGB(20, 5, 100), plat::RGB(15, 2, 150)}};
  for (const TCase& c : cases) {
    f.SetLeftColor(c.Left);
    f.SetRightColor(c.Right);
    EXPECT_EQ(LeftColPanel(f)->Color(), c.Left);
    EXPECT_EQ(RightColPanel(f)->Color(), c.Right);
    // The channels are averaged with ties rounding to even: 127.5 becomes 128, 1.5 becomes 2 and
    // 2.5 becomes 2, so (5 + 0) / 2 gives 2 in the last case.
    f.UpdateMixColor();
    EXPECT_EQ(MColor(f)->Color(), c.Mix) << std::hex << c.Left << " " << c.Right;
  }

  // Pressing the mix swatch takes its colour: left button left, others right.
  f.SetLeftColor(plat::clBlack);
  f.SetRightColor(plat::clWhite);
  f.UpdateMixColor();
  // The left swatch takes 128 grey, and the mix is recomputed at once: (128 + 255) / 2 = 191.5
  // rounds to the even 192.
  QTest::mousePress(MColor(f), Qt::LeftButton);
  EXPECT_EQ(f.GetLeftColor(), plat::RGB(128, 128, 128));
  EXPECT_EQ(MColor(f)->Color(), plat::RGB(192, 192, 192));
  QTest::mouseRelease(MColor(f), Qt::LeftButton);
  QTest::mousePress(MColor(f), Qt::MiddleButton);
  EXPECT_EQ(f.GetRightColor(), plat::RGB(192, 192, 192));
  EXPECT_EQ(f.GetLeftColor(), plat::RGB(128, 128, 128));
  QTest::mouseRelease(MColor(f), Qt::MiddleButton);
}

TEST_F(ColorsTest, ColourInformationInTheStatusBar) {
  TMainForm& f = MakeForm();
  struct TCase {
    plat::TColor Color;
    const char* Text;
  } cases[] = {{plat::RGB(5, 128, 255), "RGB:   5,128,255 <#0580FF>"},
               {plat::clBlack, "RGB:   0,  0,  0 <#000000>"},
               {plat::RGB(171, 18, 99), "RGB: 171, 18, 99 <#AB1263>"}};
  for (const TCase& c : cases) {
    f.ShowColorInfo(c.Color);
    EXPECT_EQ(StatPanel(f, 0)->text().toStdString(), c.Text);
    EXPECT_EQ(PreviewCol(f)->Color(), c.Color);
  }

  // The second status panel is filled first, so the checks below show that leaving a swatch clears
  // it as well.
  StatPanel(f, 1)->setText("1, 2");
  RightColPanel(f)->MouseLeave();
  EXPECT_EQ(StatPanel(f, 0)->text(), "");
  EXPECT_EQ(StatPanel(f, 1)->text(), "");
  EXPECT_EQ(PreviewCol(f)->Color(), plat::clSilver);

  // Entering a swatch shows its colour.
  OpenThroughDialog({WriteBmp("a.bmp")});
  f.SetLeftColor(plat::RGB(5, 128, 255));
  LeftColPanel(f)->MouseEnter();
  EXPECT_EQ(StatPanel(f, 0)->text().toStdString(), "RGB:   5,128,255 <#0580FF>");
  EXPECT_EQ(PreviewCol(f)->Color(), plat::RGB(5, 128, 255));
}

TEST_F(ColorsTest, SwappingTwiceRestoresBothColours) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("a.bmp")});
  f.SetLeftColor(plat::clRed);
  f.SetRightColor(plat::clBlue);
  f.UpdateMixColor();
  // The mix is symmetric in its two colours, so a swap must leave it unchanged.
  const plat::TColor mix = MColor(f)->Color();
  Trigger(SwapColors(f));
  EXPECT_EQ(f.GetLeftColor(), plat::clBlue);
  EXPECT_EQ(f.GetRightColor(), plat::clRed);
  EXPECT_EQ(LeftColPanel(f)->Color(), plat::clBlue);
  EXPECT_EQ(RightColPanel(f)->Color(), plat::clRed);
  EXPECT_EQ(MColor(f)->Color(), mix);
  Trigger(SwapColors(f));
  // The swatches are stored as the current image's fore (left) and back (right) colours, so the
  // second swap is checked on the image itself.
  EXPECT_EQ(f.CurrentImage->GetForeColor(), plat::clRed);
  EXPECT_EQ(f.CurrentImage->GetBackColor(), plat::clBlue);
  EXPECT_EQ(SwapColors(f)->shortcut(), QKeySequence("Ctrl+Q"));
}

TEST_F(ColorsTest, GridClickPicksWithLeftAndRightButtons) {
  TMainForm& f = WithPalette(17);
  ColorGrid(f)->resize(60, 200);  // cells 15 x 20, room below the last row
  f.Panel4Resize();
  const TWorkPalette pal = Ramp(17);
  // Silver is not in the ramp palette, so a cell past the last entry yields its nearest palette
  // colour. The assertion makes sure that snapping shows up as a difference.
  const plat::TColor snappedSilver = f.CurrentImage->NearestColor(plat::clSilver);
  ASSERT_NE(snappedSilver, plat::clSilver);
  // Entries 1 and 2 start the swatches off a value any case expects, so each case's change can be
  // seen.
  f.SetLeftColor(EntryColor(pal.Entries[1]));
  f.SetRightColor(EntryColor(pal.Entries[2]));
  struct TCase {
    Qt::MouseButton Button;
    int Col, Row;
    plat::TColor Left, Right;
  } cases[] = {{Qt::LeftButton, 1, 1, EntryColor(pal.Entries[5]), EntryColor(pal.Entries[2])},
               {Qt::RightButton, 0, 4, EntryColor(pal.Entries[5]), EntryColor(pal.Entries[16])},
               {Qt::MiddleButton, 2, 0, EntryColor(pal.Entries[5]), EntryColor(pal.Entries[16])},
               // Beyond the last entry: silver, snapped to the palette.
               {Qt::LeftButton, 3, 4, snappedSilver, EntryColor(pal.Entries[16])}};
  for (const TCase& c : cases) {
    // Left and right buttons set their own swatch. The middle button changes neither, so that case
    // expects the values left by the two before it.
    ClickGrid(f, c.Button, CellCentre(f, c.Col, c.Row));
    EXPECT_EQ(f.GetLeftColor(), c.Left) << c.Col << "," << c.Row;
    EXPECT_EQ(f.GetRightColor(), c.Right) << c.Col << "," << c.Row;
    EXPECT_EQ(LeftColPanel(f)->Color(), c.Left);
  }
  f.UpdateMixColor();
  const plat::TColor mix = MColor(f)->Color();

  // Hovering shows the entry, or clears the information beyond the palette.
  HoverGrid(f, CellCentre(f, 0, 4));
  EXPECT_EQ(PreviewCol(f)->Color(), EntryColor(pal.Entries[16]));
  HoverGrid(f, CellCentre(f, 1, 4));
  EXPECT_EQ(StatPanel(f, 0)->text(), "");
  EXPECT_EQ(PreviewCol(f)->Color(), plat::clSilver);

  // Below the last row nothing changes.
  const QRect last = ColorGrid(f)->CellRect(0, 4);
  ASSERT_LT(last.bottom() + 3, ColorGrid(f)->viewport()->height());
  // The preview is set to red first, so a hover below the grid that cleared or changed it would be
  // caught.
  f.ShowColorInfo(plat::clRed);
  HoverGrid(f, QPoint(last.center().x(), last.bottom() + 3));
  EXPECT_EQ(PreviewCol(f)->Color(), plat::clRed);
  ClickGrid(f, Qt::LeftButton, QPoint(last.center().x(), last.bottom() + 3));
  EXPECT_EQ(f.GetLeftColor(), snappedSilver);
  EXPECT_EQ(MColor(f)->Color(), mix);
}

TEST_F(ColorsTest, SwatchesFollowTheCurrentImage) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("a.bmp"), WriteBmp("b.bmp")});
  Doc(0)->SetForeColor(plat::clRed);
  Doc(0)->SetBackColor(plat::clBlue);
  Doc(1)->SetForeColor(plat::clLime);
  Doc(1)->SetBackColor(plat::clWhite);
  struct TCase {
    int Node;
    plat::TColor Left, Right, Mix;
  } cases[] = {{0, plat::clRed, plat::clBlue, plat::RGB(128, 0, 128)},
               {1, plat::clLime, plat::clWhite, plat::RGB(128, 255, 128)}};
  for (const TCase& c : cases) {
    Navigator(f)->Select(Navigator(f)->Node(c.Node));
    EXPECT_EQ(LeftColPanel(f)->Color(), c.Left) << c.Node;
    EXPECT_EQ(RightColPanel(f)->Color(), c.Right) << c.Node;
    EXPECT_EQ(MColor(f)->Color(), c.Mix) << c.Node;
  }

  // A group: both read as silver, and setting them does nothing.
  Navigator(f)->NewImage("Noname1.ico", 16, 16, 4, true, nullptr);
  ASSERT_NE(f.CurrentGroup, nullptr);
  // With a group current, the left, right and mix swatches all read silver.
  for (TAdvPanel* p : {LeftColPanel(f), RightColPanel(f), MColor(f)}) EXPECT_EQ(p->Color(), plat::clSilver);
  // Doc(1) is the second bitmap, and its fore colour staying lime shows the ignored set reached no
  // document either.
  f.SetLeftColor(plat::clRed);
  EXPECT_EQ(f.GetLeftColor(), plat::clSilver);
  EXPECT_EQ(LeftColPanel(f)->Color(), plat::clSilver);
  EXPECT_EQ(Doc(1)->GetForeColor(), plat::clLime);
}

TEST_F(ColorsTest, TransparentAndInvertingColourCommands) {
  TMainForm& f = MakeForm();
  // With no image open, Update disables both commands. A 24-bit bitmap that is not transparent
  // keeps them disabled too.
  GetTranspColAct(f)->Update();
  GetInvColorAct(f)->Update();
  EXPECT_FALSE(GetTranspColAct(f)->isEnabled());
  EXPECT_FALSE(GetInvColorAct(f)->isEnabled());

  OpenThroughDialog({WriteBmp("a.bmp")});
  GetTranspColAct(f)->Update();
  GetInvColorAct(f)->Update();
  EXPECT_FALSE(GetTranspColAct(f)->isEnabled());
  EXPECT_FALSE(GetInvColorAct(f)->isEnabled());
  // Once the image is transparent, the command puts its transparent colour into the right swatch.
  f.CurrentImage->SetTransparent(true);
  f.CurrentImage->SetTransparentColor(plat::clFuchsia);
  Trigger(GetTranspColAct(f));
  EXPECT_EQ(f.GetRightColor(), plat::clFuchsia);
  EXPECT_EQ(RightColPanel(f)->Color(), plat::clFuchsia);

  // An icon frame: always transparent, and it has an inverting colour.
  Navigator(f)->NewImage("Noname1.ico", 16, 16, 4, true, nullptr);
  // The last node is a frame of the new icon group, so CurrentImage becomes a TIconFrame.
  Navigator(f)->Select(Navigator(f)->Node(Nodes() - 1));
  ASSERT_NE(dynamic_cast<TIconFrame*>(f.CurrentImage), nullptr);
  f.SetLeftColor(plat::clBlack);
  Trigger(GetInvColorAct(f));
  ASSERT_TRUE(GetInvColorAct(f)->isEnabled());
  EXPECT_EQ(f.GetLeftColor(), clMarkInverting);
  Trigger(GetTranspColAct(f));
  ASSERT_TRUE(GetTranspColAct(f)->isEnabled());
  EXPECT_EQ(f.GetRightColor(), clMarkTransparent);
  f.UpdateMixColor();
  // The mix is worked out from the inverting and transparent marks in the swatches, not from
  // black.
  EXPECT_EQ(MColor(f)->Color(), plat::RGB(0x7F, 0x7F, 0x7F));
}

TEST_F(ColorsTest, SwatchClickPicksFromTheImagePalette) {
  TMainForm& f = WithPalette(17);
  OpenThroughDialog({WriteBmp("deep.bmp")});  // 24 bits
  const TWorkPalette pal = Ramp(17);
  const plat::TColor chosen = EntryColor(pal.Entries[9]);
  struct TCase {
    int Node;
    bool Left, Accept, More;
  } cases[] = {{0, true, true, false}, {0, false, false, false}, {0, false, true, false}, {1, true, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Node << c.Left << c.Accept);
    Navigator(f)->Select(Navigator(f)->Node(c.Node));
    // The colours are read back rather than assumed, because on the paletted image black and white
    // may be snapped to palette entries.
    f.SetLeftColor(plat::clBlack);
    f.SetRightColor(plat::clWhite);
    const plat::TColor left = f.GetLeftColor(), right = f.GetRightColor();
    bool more = !c.More, opened = false;
    plat::TColor start = 0;
    // mouseClick blocks while the modal dialog runs its own loop, so this zero-delay timer fires
    // inside that loop. It records what the dialog was given, then closes it.
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<TfrmColorChoice*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      opened = true;
      more = d->btnMore->isEnabled();
      start = d->ChosenColor;
      EXPECT_EQ(d->Palette, f.CurrentImage->GetPalette());
      d->ChosenColor = chosen;
      if (c.Accept) d->accept();
      else d->reject();
    });
    // Case order matters: node 0 is the 8-bit Noname1, where More is expected disabled, and node 1
    // is the 24-bit deep.bmp, where it is enabled. Rejecting leaves the swatch as it was, and the
    // other swatch never changes.
    QTest::mouseClick(c.Left ? LeftColPanel(f) : RightColPanel(f), Qt::LeftButton);
    ASSERT_TRUE(opened);
    EXPECT_EQ(more, c.More);
    EXPECT_EQ(start, c.Left ? left : right);
    const plat::TColor picked = c.Accept ? chosen : c.Left ? left : right;
    EXPECT_EQ(c.Left ? f.GetLeftColor() : f.GetRightColor(), picked);
    EXPECT_EQ(c.Left ? f.GetRightColor() : f.GetLeftColor(), c.Left ? right : left);
    EXPECT_EQ((c.Left ? LeftColPanel(f) : RightColPanel(f))->Color(), picked);
  }
}

TEST_F(ColorsTest, GradientWindowCommands) {
  TSmoothColorForm smooth;
  // The main window reaches the gradient window through this global, so it must be set before
  // MakeForm and cleared before smooth is destroyed.
  SmoothColorForm = &smooth;
  TMainForm& f = MakeForm();
  f.show();
  ToggleSmoothAct(f)->Update();
  EXPECT_FALSE(ToggleSmoothAct(f)->isEnabled());
  EXPECT_FALSE(NextColAct(f)->isVisible());

  OpenThroughDialog({WriteBmp("a.bmp")});
  Trigger(ToggleSmoothAct(f));
  EXPECT_TRUE(ToggleSmoothAct(f)->isChecked());
  EXPECT_TRUE(smooth.isVisible());
  ToggleSmoothAct(f)->Update();
  EXPECT_TRUE(NextColAct(f)->isVisible());
  EXPECT_TRUE(PrevColAct(f)->isVisible());

  // Next and previous step the current-step field by one: 3 goes to 4, then down twice to 2.
  smooth.CurentStepEdit->setValue(3);
  Trigger(NextColAct(f));
  EXPECT_EQ(smooth.CurentStepEdit->value(), 4);
  Trigger(PrevColAct(f));
  Trigger(PrevColAct(f));
  EXPECT_EQ(smooth.CurentStepEdit->value(), 2);

  Trigger(ToggleSmoothAct(f));
  EXPECT_FALSE(ToggleSmoothAct(f)->isChecked());
  EXPECT_FALSE(smooth.isVisible());
  ToggleSmoothAct(f)->Update();
  EXPECT_FALSE(NextColAct(f)->isVisible());
  EXPECT_FALSE(PrevColAct(f)->isVisible());
  SmoothColorForm = nullptr;
}

TEST_F(ColorsTest, DialogHostReachesTheMainWindow) {
  TMainForm& f = MakeForm();
  // Making the form sets DialogHost. Without an image it reports silver colours and null image and
  // buffer.
  ASSERT_NE(DialogHost, nullptr);
  EXPECT_EQ(DialogHost->GetLeftColor(), plat::clSilver);
  EXPECT_EQ(DialogHost->GetRightColor(), plat::clSilver);
  EXPECT_EQ(DialogHost->HostImage(), nullptr);
  EXPECT_EQ(DialogHost->HostEditBuffer(), nullptr);

  f.show();
  OpenThroughDialog({WriteBmp("a.bmp", 200, 200, plat::clBlue)});
  f.SetLeftColor(plat::clRed);
  f.SetRightColor(plat::clLime);
  EXPECT_EQ(DialogHost->GetLeftColor(), plat::clRed);
  EXPECT_EQ(DialogHost->GetRightColor(), plat::clLime);
  EXPECT_EQ(DialogHost->HostImage(), f.CurrentImage);
  EXPECT_EQ(DialogHost->HostEditBuffer(), EditBuffer.get());

  // ViewOrigin is read from the scroll bar values, so setting them to 7 and 4 must give that
  // origin.
  HScr(f)->setRange(0, 100);
  VScr(f)->setRange(0, 100);
  HScr(f)->setValue(7);
  VScr(f)->setValue(4);
  const plat::TPoint origin = DialogHost->ViewOrigin();
  EXPECT_EQ(origin.X, 7);
  EXPECT_EQ(origin.Y, 4);
  EXPECT_EQ(DialogHost->ZoomPanelScreenRect(), QRect(ZoomPanel(f)->mapToGlobal(QPoint(0, 0)), ZoomPanel(f)->size()));

  // A pixel drawn into the buffer reaches the zoomed view.
  HScr(f)->setValue(0);
  VScr(f)->setValue(0);
  EditBuffer->Image->SetPixelColor(0, 0, plat::clYellow);
  DialogHost->RefreshView();
  // With the view scrolled to 0, buffer pixel (0, 0) fills the first zoomed cell. ZoomFactor / 2
  // samples that cell's middle.
  EXPECT_EQ(ViewBitmap->PixelColor(ZoomFactor / 2, ZoomFactor / 2), plat::clYellow);

  DialogHost->SwatchEnter(plat::RGB(5, 128, 255));
  EXPECT_EQ(StatPanel(f, 0)->text().toStdString(), "RGB:   5,128,255 <#0580FF>");
  DialogHost->SwatchLeave();
  EXPECT_EQ(StatPanel(f, 0)->text(), "");

  // Destroying the form clears DialogHost, so no dialog can reach a freed window.
  Form.reset();
  EXPECT_EQ(DialogHost, nullptr);
}

TEST_F(ColorsTest, GradientNextColourFollowsTheWorkColours) {
  TSmoothColorForm smooth;
  SmoothColorForm = &smooth;
  TMainForm& f = WithPalette(17);
  ColorGrid(f)->resize(60, 200);
  f.Panel4Resize();
  f.SetLeftColor(plat::clBlack);
  f.SetRightColor(plat::clWhite);
  smooth.StepCountEdit->setValue(4);
  smooth.CurentStepEdit->setValue(1);
  // The next colour as the window computes it from the colours now.
  auto fresh = [&] {
    const plat::TColor shown = smooth.NextColor->Color();
    smooth.CurentStepEditChange();
    const plat::TColor now = smooth.NextColor->Color();
    // The shown colour is put back, so computing the expected value never hides whether the window
    // refreshed itself.
    smooth.NextColor->SetColor(shown);
    return now;
  };

  // Showing the window recomputes it.
  const plat::TColor stale = smooth.NextColor->Color();
  // This changes the left colour while the gradient window is hidden, so its next colour goes
  // stale. Showing it must recompute.
  f.SetLeftColor(EntryColor(Ramp(17).Entries[16]));
  ASSERT_NE(fresh(), stale);
  Trigger(ToggleSmoothAct(f));
  EXPECT_EQ(smooth.NextColor->Color(), fresh());

  // A grid click does.
  const plat::TColor before = smooth.NextColor->Color();
  ClickGrid(f, Qt::LeftButton, CellCentre(f, 0, 0));
  EXPECT_NE(smooth.NextColor->Color(), before);
  EXPECT_EQ(smooth.NextColor->Color(), fresh());

  // Swapping does, and swapping back restores it.
  const plat::TColor unswapped = smooth.NextColor->Color();
  Trigger(SwapColors(f));
  EXPECT_NE(smooth.NextColor->Color(), unswapped);
  EXPECT_EQ(smooth.NextColor->Color(), fresh());
  Trigger(SwapColors(f));
  EXPECT_EQ(smooth.NextColor->Color(), unswapped);

  // Closing the window itself takes the check mark off.
  ASSERT_TRUE(ToggleSmoothAct(f)->isChecked());
  smooth.close();
  EXPECT_FALSE(ToggleSmoothAct(f)->isChecked());
  SmoothColorForm = nullptr;
}

TEST_F(ColorsTest, TextPadWritesInTheLeftColour) {
  TMainForm& f = WithPalette(17);
  TTextPadForm pad;
  // The main window pushes left-colour changes to the pad through this global. Set to red on the
  // paletted image, the pad gets the nearest palette colour, and setting the right colour leaves
  // it alone.
  TextPadForm = &pad;
  f.SetLeftColor(plat::clRed);
  EXPECT_EQ(pad.TextColor, f.CurrentImage->NearestColor(plat::clRed));
  f.SetRightColor(plat::clBlue);
  EXPECT_EQ(pad.TextColor, f.CurrentImage->NearestColor(plat::clRed));
  // Another image brings its own left colour.
  OpenThroughDialog({WriteBmp("b.bmp")});
  // The new bitmap's left colour must differ from the old one; otherwise the check below could not
  // show the pad following the image switch.
  ASSERT_NE(f.GetLeftColor(), f.CurrentImage->NearestColor(plat::clRed));
  EXPECT_EQ(pad.TextColor, f.GetLeftColor());
  TextPadForm = nullptr;
}
