// The animator shows each frame of an ImageMagick animation as ImageMagick
// coalesces it, through every disposal method.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/GIFAnimator.h"
#include "testsupport/PeerTools.h"
#include "gif/GIFImage.h"
#include "platform/system/Stream.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/ShellTestDir.h"

namespace {


std::string Output(const std::string& command) { return fixtures::StdoutOf(command); }

}  // namespace

// Fails rather than skips when ImageMagick's convert is missing, so an absent tool shows up as a
// failed test and not as a silent pass.
TEST(GIFAnimatorInterop, FramesMatchImageMagicksCoalescedFrames) {
  if (!fixtures::HaveTool("convert")) GTEST_FAIL() << "ImageMagick is not installed";
  TestApp();
  TTestDir dir;
  const std::string gif = dir.Path("anim.gif");
  // Kept, restored to previous, cleared to the background, kept; the third
  // frame's transparent pixel shows what lies below.
  std::system(("convert -dispose none -delay 10 -size 6x4 xc:red "
               "-dispose previous -page +1+1 -size 2x2 xc:blue "
               "-dispose background -page +3+2 \\( -size 2x2 xc:lime -alpha set -fill none -draw 'color 0,0 point' \\) "
               "-dispose none -page +0+0 -size 1x1 xc:yellow -loop 0 '" + gif + "'")
                  .c_str());
  // With -coalesce each frame becomes a full 6 x 4 canvas, and rgba:- writes every canvas as raw
  // bytes, four per pixel, one frame after another.
  const std::string rgba = Output("convert '" + gif + "' -coalesce rgba:-");
  // Four frames of 6 x 4 pixels at 4 bytes each make 384 bytes.
  ASSERT_EQ(rgba.size(), size_t(4 * 6 * 4 * 4));

  TGIFImage picture;
  plat::TFileStream in(gif, plat::fmOpenRead);
  picture.LoadFromStream(in);
  TGIFAnimator anim;
  anim.AssignImage(picture);
  ASSERT_EQ(anim.FrameCount(), 4);
  for (int f = 0; f < 4; ++f) {
    anim.SetFrameIndex(f);
    const QImage& screen = anim.Screen();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        SCOPED_TRACE(testing::Message() << "frame " << f << " at " << x << "," << y);
        // Offset of pixel (x, y) in frame f: for example, frame 1 at (2, 3) is ((1 * 4 + 3) * 6 +
        // 2) * 4 = 176.
        const auto* p = reinterpret_cast<const uint8_t*>(rgba.data()) + ((f * 4 + y) * 6 + x) * 4;
        const QRgb ours = screen.pixel(x, y);
        // Where ImageMagick's pixel is fully transparent, only our alpha is checked and the colour
        // channels are not compared.
        if (p[3] == 0) {
          EXPECT_EQ(qAlpha(ours), 0);
          continue;
        }
        EXPECT_EQ(qAlpha(ours), 255);
        EXPECT_EQ(qRed(ours), p[0]);
        EXPECT_EQ(qGreen(ours), p[1]);
        EXPECT_EQ(qBlue(ours), p[2]);
      }
  }
}
