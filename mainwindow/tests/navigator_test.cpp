/*
 * Tests the image navigator and the document factory behind it. Files become documents by
 * extension, and thumbnails are fitted and centred in a 96 x 72 area. New documents get Noname
 * numbers above the highest in use, and tree icons follow the document kind. Hover hints are armed
 * by hot item paints through a timer list, shown only while the pointer still rests on the item,
 * and freed by a non-hot paint or by the pointer leaving. Thumbnails show transparent pixels white
 * and blend soft ones, and unreadable files add no node and no recent-file entry.
 */
#include <QTest>

#include "MainFixture.h"
#include "platform/system/Exceptions.h"

TEST(DocumentFactoryTest, PicksTheClassByExtensionWithoutRegardToCase) {
  // The dot in the directory "b.c" does not count and case is ignored: only the last extension
  // picks the class.
  for (const char* name : {"picture.Bmp", "/a/b.c/PIC.BMP", "x.bmp"}) {
    auto doc = CreateImageForFile(name, true);
    ASSERT_NE(dynamic_cast<TWorkBitmap*>(doc.get()), nullptr) << name;
    // The factory keeps the name exactly as it was given, path and case included.
    EXPECT_EQ(static_cast<TWorkImage*>(doc.get())->GetFileName(), name);
  }
  for (const char* name : {"logo.JPEG", "a.jpg", "b.JpG"})
    EXPECT_NE(dynamic_cast<TWorkJpeg*>(CreateImageForFile(name, false).get()), nullptr) << name;
  // An unsupported extension, none at all, a later extension after ".bmp", and an empty one after
  // the dot all raise the same EInvalidGraphic.
  for (const char* name : {"x.png", "noext", "x.bmp.txt", "x."}) {
    try {
      CreateImageForFile(name, false);
      ADD_FAILURE() << name;
    } catch (const plat::EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Unknown extension type") << name;
    }
  }
}

TEST(ThumbnailPlacementTest, FitsAndCentresInTheHint) {
  struct TCase {
    int W, H;
    plat::TRect R;
  } cases[] = {
      {200, 100, plat::Rect(0, 12, 96, 60)},  // wide: full width, centred vertically
      {16, 16, plat::Rect(40, 28, 56, 44)},   // small: natural size, centred
      {96, 72, plat::Rect(0, 0, 96, 72)},     // exact fit
      {50, 200, plat::Rect(39, 0, 57, 72)},   // tall: full height, 18 wide
      {192, 144, plat::Rect(0, 0, 96, 72)},   // same aspect: the height rule
  };
  // Worked example: 200 x 100 is scaled to the full width of 96, giving 48 rows, so the top is (72
  // - 48) / 2 = 12. For 50 x 200 the height 72 gives a width of 18, and the left edge is (96 - 18)
  // / 2 = 39.
  for (const TCase& c : cases) EXPECT_EQ(ThumbnailPlacement(c.W, c.H, 96, 72), c.R) << c.W << "x" << c.H;
}

using NavigatorTest = MainFixture;

TEST_F(NavigatorTest, NonameNumbersCountTheHighestInUse) {
  TMainForm& f = MakeForm();
  TImageBrowseFrm& nav = *Navigator(f);
  EXPECT_EQ(nav.MaxNonameNumber(), 0);
  auto newOne = [&] {
    const std::string name = "Noname" + std::to_string(nav.MaxNonameNumber() + 1) + ".bmp";
    nav.NewImage(name, 2, 2, 8, false, nullptr);
    return name;
  };
  EXPECT_EQ(newOne(), "Noname1.bmp");
  EXPECT_EQ(newOne(), "Noname2.bmp");
  EXPECT_EQ(newOne(), "Noname3.bmp");
  // Node 1 holds Noname2, so closing it leaves 1 and 3 and the next number is still 4: gaps are
  // not reused.
  nav.Select(nav.Node(1));
  Trigger(CloseAct(f));  // modified: asked, answered No
  Messages.Answers.clear();
  EXPECT_EQ(nav.MaxNonameNumber(), 3);
  EXPECT_EQ(newOne(), "Noname4.bmp");

  // Names that do not carry a readable number count 0.
  for (const char* name : {"/work/noname9.bmp", "Noname12", "xnoname8.bmp", "Noname1a.bmp"})
  {
    Doc(0)->SetFileName(name);
    EXPECT_EQ(nav.MaxNonameNumber(), 4) << name;
  }
  // Matching ignores case, so NONAME17 counts as 17.
  Doc(0)->SetFileName("NONAME17.bmp");
  EXPECT_EQ(nav.MaxNonameNumber(), 17);
}

TEST_F(NavigatorTest, NewImageIsBlankModifiedAndCurrent) {
  TMainForm& f = MakeForm();
  auto* doc = dynamic_cast<TWorkImage*>(Navigator(f)->NewImage("Noname1.bmp", 5, 4, 24, false, nullptr));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(f.CurrentImage, doc);
  EXPECT_TRUE(doc->Modified);
  EXPECT_EQ(doc->GetFileName(), "Noname1.bmp");
  EXPECT_EQ(Navigator(f)->Node(0)->text(0), "Noname1.bmp");
  EXPECT_EQ(doc->Image->PixelColor(4, 3), doc->GetBackColor());
}

TEST_F(NavigatorTest, NodeIconsFollowTheKindAndAFloatingSelection) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("a.bmp")});
  TPicTreeNode* node = Navigator(f)->Node(0);
  EXPECT_EQ(Navigator(f)->PicTreeGetImageIndex(node), 4);
  OpenThroughDialog({JpegFile("j.jpg")});
  EXPECT_EQ(Navigator(f)->PicTreeGetImageIndex(Navigator(f)->Node(1)), 2);
  Doc(0)->Floating = std::make_unique<plat::TBitmap>(1, 1, plat::pf32bit);
  // While a selection floats, index 11 replaces the kind's icon for both the normal and the
  // selected state.
  EXPECT_EQ(Navigator(f)->PicTreeGetImageIndex(node), 11);
  EXPECT_EQ(Navigator(f)->PicTreeGetSelectedIndex(node), 11);
  EXPECT_EQ(Navigator(f)->PicIcons.size(), 14u);
}

TEST_F(NavigatorTest, HintEventsFollowTheHotItem) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("wide.bmp", 200, 100), WriteBmp("b.bmp")});
  TImageBrowseFrm& nav = *Navigator(f);
  TPicTreeNode* a = nav.Node(0);
  TPicTreeNode* b = nav.Node(1);
  // The timer is stopped and the queue length recorded so that only the events added here are
  // counted.
  nav.RxTimer.SetActive(false);
  int pending = nav.RxTimer.Count();

  nav.PicTreeAdvancedCustomDrawItem(a, true);
  nav.PicTreeAdvancedCustomDrawItem(a, true);  // each hot paint adds one
  nav.PicTreeAdvancedCustomDrawItem(b, true);
  EXPECT_EQ(nav.RxTimer.Count(), pending + 3);
  EXPECT_TRUE(nav.RxTimer.Active());
  nav.PicTreeAdvancedCustomDrawItem(a, false);
  // Going from pending + 3 to pending + 1 shows that a non-hot paint of a drops both events armed
  // for a and keeps b's.
  EXPECT_EQ(nav.RxTimer.Count(), pending + 1);

  // Firing shows the picture beside the tree, when the pointer still rests there.
  f.show();
  QWidget* names = nav.PicTree->viewport();
  QPoint pointer = names->mapToGlobal(nav.PicTree->visualItemRect(b).center());
  // PointerPos is replaced so the test decides where the pointer rests.
  nav.PointerPos = [&pointer] { return pointer; };
  // The event carries node a as an integer; firing it with the pointer over b shows no hint.
  plat::TTimerList::TEvent event{0, 750, false, intptr_t(a), nullptr, 0};
  nav.HintTimeEventTimer(event);
  EXPECT_TRUE(TImageHint::AllHints().empty());
  pointer = names->mapToGlobal(nav.PicTree->visualItemRect(a).center());
  nav.HintTimeEventTimer(event);
  ASSERT_EQ(TImageHint::AllHints().size(), 1u);
  TImageHint* hint = TImageHint::AllHints()[0];
  EXPECT_EQ(hint->Node, a);
  EXPECT_TRUE(hint->isVisible());
  // The 96 x 72 picture sits inside a one-pixel border on each side, giving 98 x 74.
  EXPECT_EQ(hint->size(), QSize(98, 74));  // 96 x 72 inside a one-pixel border
  // The hint is placed beside the tree's viewport, never over it, with its top level with item a's
  // top.
  EXPECT_FALSE(hint->geometry().intersects(QRect(names->mapToGlobal(QPoint(0, 0)), names->size())));
  EXPECT_EQ(hint->y(), names->mapToGlobal(nav.PicTree->visualItemRect(a).topLeft()).y());
  // Removing the border offset leaves the 200 x 100 image scaled to 96 x 48, centred 12 rows down.
  EXPECT_EQ(hint->Image->geometry().translated(-1, -1), QRect(0, 12, 96, 48));
  // The picture is the image with its transparent colour shown white.
  EXPECT_EQ(hint->Image->Picture.pixel(0, 0), QColor(255, 0, 0).rgb());

  // A non-hot paint of any item frees every hint.
  nav.PicTreeAdvancedCustomDrawItem(b, false);
  EXPECT_TRUE(TImageHint::AllHints().empty());
  EXPECT_EQ(nav.RxTimer.Count(), pending);

  // So does a pointer that left with no paint at all, as when the window
  // moves under it.
  nav.HintTimeEventTimer(event);
  ASSERT_EQ(TImageHint::AllHints().size(), 1u);
  pointer = names->mapToGlobal(QPoint(-40, -40));
  // With no paint at all, the hint must notice the pointer has left and close by itself; the test
  // polls for up to 5000 ms.
  QTRY_VERIFY_WITH_TIMEOUT(TImageHint::AllHints().empty(), 5000);

  // With hints off a hot item arms nothing.
  nav.cbHints->setChecked(false);
  nav.PicTreeAdvancedCustomDrawItem(a, true);
  EXPECT_EQ(nav.RxTimer.Count(), pending);
  // With hints off, even an event that names no node shows nothing.
  event.Tag = 0;
  nav.HintTimeEventTimer(event);
  EXPECT_TRUE(TImageHint::AllHints().empty());
}

TEST_F(NavigatorTest, TransparentPixelsShowWhiteInTheThumbnail) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("t.bmp", 2, 1, 0x0000FF)});
  Doc(0)->Image->SetPixelColor(1, 0, 0x00FF00);
  Doc(0)->SetTransparent(true);
  Doc(0)->SetTransparentColor(0x0000FF);
  TImageHint hint;
  Navigator(f)->ShowThumbnail(hint, Navigator(f)->Node(0));
  EXPECT_EQ(hint.Image->Picture.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(hint.Image->Picture.pixel(1, 0), qRgb(0, 255, 0));
  // A 2 x 1 image is smaller than the hint area, so it keeps its natural size.
  EXPECT_EQ(hint.Image->size(), QSize(2, 1));
}

// A soft pixel (alpha 127, kept as transparency 128) shows half over white.
TEST_F(NavigatorTest, SoftPixelsBlendWithTheThumbnailsWhite) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("s.bmp", 2, 1, 0x0000FF)});
  Doc(0)->Image->SetPixelFormat(plat::pf32bit);
  Doc(0)->Image->Row32(0)[1] = 0x80FF0000;  // red
  TImageHint hint;
  Navigator(f)->ShowThumbnail(hint, Navigator(f)->Node(0));
  EXPECT_EQ(hint.Image->Picture.pixel(0, 0), qRgb(255, 0, 0));
  // Each channel becomes colour times 127/255 plus white times 128/255. So red 255 stays 255, and
  // green and blue go from 0 to 128.
  EXPECT_EQ(hint.Image->Picture.pixel(1, 0), qRgb(255, 128, 128));
}

TEST_F(NavigatorTest, UnreadableOrUnsupportedFilesAddNothing) {
  TMainForm& f = MakeForm();
  // Both files hold the single byte "x". Each one is refused with an error message, leaving no
  // node and no recent-file entry.
  for (const char* name : {"a.gif", "b.ico"}) {
    std::ofstream(Dir + name) << "x";
    OpenThroughDialog({Dir + name});
  }
  EXPECT_EQ(Nodes(), 0);
  EXPECT_EQ(f.MRUFiles.Count(), 0);
  // The GIF probe and the icon reader refuse the bytes.
  ASSERT_EQ(Messages.Calls.size(), 2u);
  EXPECT_EQ(Messages.Calls[0].Kind, plat::mkError);
  EXPECT_EQ(Messages.Calls[1].Kind, plat::mkError);
}
