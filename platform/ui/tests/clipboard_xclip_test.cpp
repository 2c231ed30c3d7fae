// The system clipboard on a real X display against xclip and ImageMagick: what
// we copy they read with every colour, and a PNG they put there we paste.
// Run by xvfb_gtest.sh; skipped on other platforms.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/graphics/Bitmap.h"
#include "platform/ui/QtServices.h"
#include "testsupport/ProcessPump.h"
#include "testsupport/QtTestApp.h"

using namespace plat;

namespace {

class XClipboard : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    for (const char* tool : {"xclip", "convert"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_FAIL() << tool << " is not installed";
    InstallQtServices();
    ASSERT_TRUE(Dir.isValid());
  }

  QString File(const char* name) const { return Dir.filePath(name); }
  QTemporaryDir Dir;
};

TEST_F(XClipboard, OtherProgramsReadOurCopyAsPngAndBmp) {
  TBitmap b(4, 3, pf32bit);
  QByteArray rgb;
  for (int i = 0; i < 12; ++i) {
    const TColor c = i == 5 ? RGB(247, 7, 247) : RGB(20 * i, 255 - i, 7 * i);
    b.SetPixelColor(i % 4, i / 4, c);
    rgb += char(GetRValue(c));
    rgb += char(GetGValue(c));
    rgb += char(GetBValue(c));
  }
  Services::Clipboard().SetBitmap(b);
  const QByteArray targets = RunServing("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  for (const char* type : {"image/png", "image/bmp", TQtClipboard::OwnMimeType})
    EXPECT_TRUE(targets.split('\n').contains(type)) << type << " not in " << targets.toStdString();

  for (const char* type : {"image/png", "image/bmp"}) {
    QFile out(File("copy"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(RunServing("xclip", {"-selection", "clipboard", "-t", type, "-o"}));
    out.close();
    EXPECT_EQ(RunServing("identify", {"-format", "%wx%h", File("copy")}).toStdString(), "4x3") << type;
    EXPECT_EQ(RunServing("convert", {File("copy"), "-depth", "8", "rgb:-"}), rgb) << type;
  }
}

TEST_F(XClipboard, PastesAPngAnotherProgramPutThere) {
  RunServing("convert", {"-size", "3x2", "xc:rgb(10,200,30)", "-fill", "rgb(247,7,247)", "-draw", "point 2,1", File("in.png")});
  QGuiApplication::clipboard()->clear();
  RunServing("xclip", {"-selection", "clipboard", "-t", "image/png", "-i", File("in.png")});
  // xclip serves from a child of its own that may still be starting.
  ASSERT_TRUE(PumpUntil([] { return Services::Clipboard().HasBitmap(); }));
  std::unique_ptr<TBitmap> pasted = Services::Clipboard().GetBitmap();
  ASSERT_TRUE(pasted);
  ASSERT_EQ(pasted->Width(), 3);
  ASSERT_EQ(pasted->Height(), 2);
  EXPECT_EQ(pasted->PixelColor(0, 0), RGB(10, 200, 30));
  EXPECT_EQ(pasted->PixelColor(2, 1), RGB(247, 7, 247));
  // Ours again, so that xclip's server ends.
  Services::Clipboard().SetBitmap(*pasted);
}

}  // namespace
