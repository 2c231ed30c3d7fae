// Copy and paste between the main window and other programs on a real X
// display: xclip reads a copied selection, and a PNG it offers pastes as a
// floating layer. Run by xvfb_gtest.sh; skipped on other platforms.
#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QFile>
#include <QTest>

#include "MainFixture.h"
#include "platform/ui/QtServices.h"
#include "testsupport/ProcessPump.h"

namespace {

// Each test needs a real X display and the xclip and convert programs: off X the test is skipped,
// and a missing program fails it. For the test's duration the member Clipboard is installed as the
// clipboard service.
class XEditClipboard : public MainFixture {
protected:
  void SetUp() override {
    MainFixture::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    for (const char* tool : {"xclip", "convert"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_FAIL() << tool << " is not installed";
    // TearDown installs a null service before Clipboard is destroyed with the fixture, so the
    // service never points at a dead member.
    plat::Services::Install(&Clipboard);
  }
  void TearDown() override {
    plat::Services::Install(static_cast<plat::TClipboardService*>(nullptr));
    MainFixture::TearDown();
  }
  // Opens the file through the fixture's open dialog in a shown 500 x 400 form, then picks the
  // zoom by combo index and applies it.
  TMainForm& Editor(const std::string& file, int zoomIndex) {
    TMainForm& f = MakeForm();
    f.resize(500, 400);
    f.show();
    OpenThroughDialog({file});
    ZoomCombo(f)->setCurrentIndex(zoomIndex);
    f.ApplyZoom();
    return f;
  }
  QString Path(const char* name) const { return QString::fromStdString(Dir + name); }
  plat::TQtClipboard Clipboard;
};

TEST_F(XEditClipboard, XclipReadsACopiedSelectionAsPng) {
  // Each pixel's colour carries its own coordinates (red 40x, green 50y, blue 200), so the pasted
  // bytes show exactly which pixels were copied.
  plat::TBitmap picture(6, 5, plat::pf24bit);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) picture.SetPixelColor(x, y, plat::RGB(40 * x, 50 * y, 200));
  picture.SaveToFile(Dir + "pic.bmp");
  TMainForm& f = Editor(Dir + "pic.bmp", 3);
  // The 4 x 3 box at (1, 1).
  SelectBtn(f)->SetDown(true);
  // Maps an image pixel to the centre of its zoomed cell at ZoomFactor screen pixels per image
  // pixel; with a factor of 8, pixel (1, 1) maps to (12, 12).
  auto at = [](int x, int y) { return QPoint(x * ZoomFactor + ZoomFactor / 2, y * ZoomFactor + ZoomFactor / 2); };
  QTest::mousePress(ZoomBox(f), Qt::LeftButton, {}, at(1, 1));
  const QPoint g = ZoomBox(f)->mapToGlobal(at(4, 3));
  // The fixture's mouse is also placed at the release point in global coordinates, so anything
  // that asks for the cursor sees the same end point as the events.
  Mouse.Position = plat::Point(g.x(), g.y());
  QTest::mouseMove(ZoomBox(f), at(4, 3));
  QTest::mouseRelease(ZoomBox(f), Qt::LeftButton, {}, at(4, 3));
  Trigger(Child<plat::TAction>(f, "CopyAct"));

  const QByteArray png = RunServing("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  QFile out(Path("copy.png"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(png);
  out.close();
  // Corners (1, 1) and (4, 3) are both inclusive, which gives 4 x 3.
  EXPECT_EQ(RunServing("identify", {"-format", "%m %wx%h", Path("copy.png")}).toStdString(), "PNG 4x3");
  // Raw RGB triples, row by row; the first is (40, 50, 200) for pixel (1, 1).
  QByteArray want;
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 4; ++x) {
      want += char(40 * x);
      want += char(50 * y);
      want += char(200);
    }
  EXPECT_EQ(RunServing("convert", {Path("copy.png"), "-depth", "8", "rgb:-"}), want);
}

TEST_F(XEditClipboard, APngFromXclipPastesAtTheVisibleTopLeft) {
  // The scroll values are image pixels, so (20, 10) is the top-left pixel in view; the assert
  // checks that the view was able to scroll that far.
  TMainForm& f = Editor(WriteBmp("big.bmp", 64, 48, plat::clWhite), 4);
  HScr(f)->setValue(20);
  VScr(f)->setValue(10);
  ASSERT_EQ(HScr(f)->value(), 20);
  RunServing("convert", {"-size", "3x2", "xc:rgb(10,200,30)", "-fill", "rgb(1,2,3)", "-draw", "point 2,1",
                         Path("in.png")});
  // Cleared first, so HasBitmap below can only become true through xclip's image.
  QGuiApplication::clipboard()->clear();
  RunServing("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", Path("in.png")});
  // xclip serves from a child of its own that may still be starting.
  ASSERT_TRUE(PumpUntil([] { return plat::Services::Clipboard().HasBitmap(); }));
  PencilBtn(f)->SetDown(true);
  Trigger(Child<plat::TAction>(f, "PasteAct"));
  EXPECT_TRUE(SelectBtn(f)->Down());
  TWorkImage* doc = f.CurrentImage;
  ASSERT_TRUE(doc->Floating);
  // The 3 x 2 picture is 3 wide, so (2, 1) is inside it and (3, 1) is outside.
  EXPECT_EQ(plat::Point(doc->FloatX, doc->FloatY), plat::Point(20, 10));
  EXPECT_EQ(doc->Floating->PixelColor(0, 0), plat::RGB(10, 200, 30));
  EXPECT_EQ(doc->Floating->PixelColor(2, 1), plat::RGB(1, 2, 3));
  EXPECT_EQ(doc->Mask->PixelColor(2, 1), plat::clBlack);
  EXPECT_EQ(doc->Mask->PixelColor(3, 1), plat::clWhite);
  // Ours again, so that xclip's server ends.
  Trigger(Child<plat::TAction>(f, "SelectAllAct"));
  Trigger(Child<plat::TAction>(f, "CopyAct"));
}

}  // namespace
