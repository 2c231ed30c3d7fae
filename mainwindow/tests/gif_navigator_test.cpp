// GIF files in the navigator: a one-frame file is a single image, an animated
// one a group with a node per frame and an animated thumbnail hint.
#include <QElapsedTimer>
#include <QTest>

#include <set>

#include "Animations.h"
#include "MainFixture.h"
#include "documents/GifDocuments.h"
#include "testsupport/PeerTools.h"
#include "gif/GIFImage.h"

TEST(GifFactoryTest, GroupOrSingleImageAsAsked) {
  auto group = CreateImageForFile("/a/anim.GIF", true);
  ASSERT_NE(dynamic_cast<TGifImageGroup*>(group.get()), nullptr);
  EXPECT_EQ(static_cast<TGifImageGroup*>(group.get())->FileName, "/a/anim.GIF");
  auto single = CreateImageForFile("b.gif", false);
  ASSERT_NE(dynamic_cast<TWorkGifImage*>(single.get()), nullptr);
  EXPECT_EQ(static_cast<TWorkImage*>(single.get())->GetFileName(), "b.gif");
}

using GifNavigatorTest = MainFixture;

TEST_F(GifNavigatorTest, AnAnimationOpensAsAGroupWithAFrameNodeEach) {
  TMainForm& f = MakeForm();
  TImageBrowseFrm& nav = *Navigator(f);
  WriteAnimation(Dir + "anim.gif", 3);
  WriteAnimation(Dir + "one.gif", 1);
  OpenThroughDialog({Dir + "anim.gif", Dir + "one.gif"});
  ASSERT_EQ(Nodes(), 5);
  TPicTreeNode* root = nav.Node(0);
  EXPECT_EQ(root->text(0), "anim.gif");
  ASSERT_NE(dynamic_cast<TGifImageGroup*>(root->Group()), nullptr);
  EXPECT_EQ(nav.PicTreeGetImageIndex(root), 1);
  for (int i = 0; i < 3; ++i) {
    TPicTreeNode* child = nav.Node(1 + i);
    EXPECT_EQ(child->text(0).toStdString(), "Frame" + std::to_string(i));
    ASSERT_NE(dynamic_cast<TWorkGifFrame*>(child->Image()), nullptr);
    EXPECT_EQ(child->Image()->Image->PixelColor(4, 3), std::vector<plat::TColor>({plat::clRed, plat::clLime, plat::clBlue})[size_t(i)]);
  }
  EXPECT_NE(dynamic_cast<TWorkGifImage*>(nav.Node(4)->Image()), nullptr);
  EXPECT_EQ(nav.PicTreeGetImageIndex(nav.Node(4)), 5);
  EXPECT_TRUE(Messages.Calls.empty());
}

TEST_F(GifNavigatorTest, HoverOverAGroupShowsTheAnimation) {
  TMainForm& f = MakeForm();
  TImageBrowseFrm& nav = *Navigator(f);
  WriteAnimation(Dir + "anim.gif", 3);
  OpenThroughDialog({Dir + "anim.gif"});
  ASSERT_EQ(Nodes(), 4);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QCoreApplication::processEvents();  // the first paint, before the pointer rests
  // The pointer rests on the group's row.
  const QPoint pointer = nav.PicTree->viewport()->mapToGlobal(nav.PicTree->visualItemRect(nav.Node(0)).center());
  nav.PointerPos = [pointer] { return pointer; };
  plat::TTimerList::TEvent event{0, 750, false, intptr_t(nav.Node(0)), nullptr, 0};
  nav.HintTimeEventTimer(event);
  ASSERT_EQ(TImageHint::AllHints().size(), 1u);
  TImageHint* hint = TImageHint::AllHints()[0];
  ASSERT_NE(hint->Image->Gif, nullptr);
  EXPECT_EQ(hint->Image->geometry().translated(-1, -1), QRect(44, 33, 8, 6));  // natural size, centred

  // The painter moves the picture on by itself.
  std::set<QRgb> seen;
  QElapsedTimer clock;
  clock.start();
  while (seen.size() < 3 && clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    hint->Image->repaint();
    seen.insert(hint->Image->Picture.pixel(4, 3));
  }
  EXPECT_EQ(seen, (std::set<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));

  // Leaving frees the hint and stops its painter.
  nav.PicTreeAdvancedCustomDrawItem(nav.Node(1), false);
  EXPECT_TRUE(TImageHint::AllHints().empty());
}

TEST_F(GifNavigatorTest, NewGifDocumentsTakeTheDefaultCompression) {
  TMainForm& f = MakeForm();
  DefaultGIFCompression = 1;
  auto* single = dynamic_cast<TWorkGifImage*>(Navigator(f)->NewImage("Noname1.gif", 2, 2, 8, false, nullptr));
  auto* group = dynamic_cast<TGifImageGroup*>(Navigator(f)->NewImage("Noname2.gif", 2, 2, 8, true, nullptr));
  DefaultGIFCompression = 0;
  ASSERT_NE(single, nullptr);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(single->Compression, 1);
  EXPECT_EQ(group->Compression, 1);
  EXPECT_EQ(group->Count(), 1);
}

// A screen 0 pixels wide, a 4-colour table and one 1 x 1 frame far below it,
// cut short after its first data block, as a writer left it: the picture opens
// 1 x 32 with the warning, and Save As writes a file ImageMagick and Pillow read.
TEST_F(GifNavigatorTest, AZeroWideScreenOpensAsAPictureThatSavesWhole) {
  TMainForm& f = MakeForm();
  f.show();
  const std::string in = Dir + "zero.gif", out = Dir + "out.gif";
  const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 32, 0, 0x81, 0, 0,
                                 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0,
                                 0x2C, 0, 0, 200, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01};
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  OpenThroughDialog({in});
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, in + " is cut short: only the frames it holds whole were read.");
  ASSERT_NE(f.CurrentImage, nullptr);
  EXPECT_EQ(f.CurrentImage->Width, 1);
  EXPECT_EQ(f.CurrentImage->Height, 32);
  Dialogs.Answers.push_back({out});
  Trigger(SaveAsAct(f));
  ASSERT_EQ(Messages.Calls.size(), 1u) << Messages.Calls.back().Text;
  if (fixtures::StdoutOf("command -v identify").empty()) GTEST_FAIL() << "ImageMagick is not installed";
  EXPECT_EQ(fixtures::StdoutOf("identify -format '%w %h' '" + out + "'"), "1 32");
  EXPECT_EQ(fixtures::StdoutOf("/usr/bin/python3 -c 'import sys; from PIL import Image; print(Image.open(sys.argv[1]).size)' '" +
                               out + "'"),
            "(1, 32)\n");
}
