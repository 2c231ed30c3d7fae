// A frame delay the file holds above 65,535 ms stays through Apply when the
// delay field was not touched.
#include <QCheckBox>
#include <QStackedWidget>

#include "MainFixture.h"
#include "controls/IntegerEdit.h"
#include "documents/GifDocuments.h"
#include "testsupport/PeerTools.h"

class GifLongDelayTest : public MainFixture {};

TEST_F(GifLongDelayTest, ApplyKeepsADelayTheFieldDidNotChange) {
  if (!fixtures::HaveTool("convert")) GTEST_FAIL() << "ImageMagick is not installed";
  const std::string gif = Dir + "long.gif";
  // 100,000 ms: 10,000 hundredths of a second.
  std::system(("convert -delay 10000 -size 8x6 xc:red xc:lime -loop 0 '" + gif + "'").c_str());
  TMainForm& f = MakeForm();
  f.resize(700, 500);
  f.show();
  OpenThroughDialog({gif});
  Trigger(Act(f, "PropEditAct"));
  Navigator(f)->Select(Navigator(f)->Node(1));
  ASSERT_EQ(Child<QStackedWidget>(f, "TypePages")->currentWidget()->objectName(), "TWorkGifFrame");
  auto* frame = static_cast<TWorkGifFrame*>(f.CurrentImage);
  ASSERT_EQ(frame->Delay, 100000u);
  const size_t told = Messages.Calls.size();
  Child<QCheckBox>(f, "chbInterlacedAni")->click();
  Trigger(Act(f, "ApplyAct"));
  EXPECT_TRUE(frame->Interlaced);
  EXPECT_EQ(frame->Delay, 100000u);
  EXPECT_EQ(Messages.Calls.size(), told);
}
