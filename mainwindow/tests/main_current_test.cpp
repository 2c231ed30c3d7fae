/*
 * Checks what happens in the main window when a document becomes current. The shared edit buffer
 * is refilled with a copy of the chosen image, and the image panels appear. The palette grid takes
 * a shape set by the entry count, and the chosen tool follows whether the image holds a floating
 * layer. Each test builds the form with MakeForm, then opens files through the scripted open
 * dialog or makes them with the navigator's NewImage. Selecting a navigator node is what switches
 * the current document. The work-area switch is driven directly by its two flags, one case at a
 * time.
 */
#include "MainFixture.h"
#include "dialogs/ColorChoiceUnit.h"

using CurrentDocumentTest = MainFixture;

TEST_F(CurrentDocumentTest, SelectingAnImageCopiesItIntoTheEditBuffer) {
  TMainForm& f = MakeForm();
  f.show();
  // With no image open, the image panels start hidden.
  EXPECT_FALSE(Panel4(f)->isVisible());
  // Both files come from one dialog answer; the second one, index 1, ends up current, so the
  // buffer first mirrors b.bmp at 6x5 in 0x00FF00.
  OpenThroughDialog({WriteBmp("a.bmp", 4, 3, 0x0000FF), WriteBmp("b.bmp", 6, 5, 0x00FF00)});
  ASSERT_EQ(f.CurrentImage, Doc(1));
  ASSERT_NE(EditBuffer, nullptr);
  // The raw pointer is kept so the test can check after the switch that the same buffer object was
  // reused rather than replaced.
  TSelectBitmap* buffer = EditBuffer.get();
  EXPECT_EQ(EditBuffer->Width, 6);
  EXPECT_EQ(EditBuffer->Image->PixelColor(5, 4), 0x00FF00u);
  EXPECT_EQ(ViewImg(f)->size(), QSize(6, 5));
  EXPECT_TRUE(Panel4(f)->isVisible() && Panel1(f)->isVisible() && Splitter3(f)->isVisible());
  // With a plain BMP current, the group panel stays hidden.
  EXPECT_FALSE(pnlGroup(f)->isVisible());

  // Selecting the other image reuses the buffer and overwrites it.
  Navigator(f)->Select(Navigator(f)->Node(0));
  EXPECT_EQ(f.CurrentImage, Doc(0));
  EXPECT_EQ(EditBuffer.get(), buffer);
  EXPECT_EQ(EditBuffer->Width, 4);
  EXPECT_EQ(EditBuffer->Height, 3);
  EXPECT_EQ(EditBuffer->Image->PixelColor(0, 0), 0x0000FFu);
  // The title carries the full path, built from the fixture's Dir.
  EXPECT_EQ(f.windowTitle().toStdString(), "Brixel: " + Dir + "a.bmp");
  // A copy: drawing into the buffer leaves the document alone.
  EditBuffer->Image->SetPixelColor(0, 0, 0);
  EXPECT_EQ(Doc(0)->Image->PixelColor(0, 0), 0x0000FFu);
  // The palette counts match as well, so the copy carries the palette along with the pixels.
  EXPECT_EQ(EditBuffer->GetPalette()->Count, Doc(0)->GetPalette()->Count);
}

TEST_F(CurrentDocumentTest, PaletteGridShape) {
  struct TCase {
    int Entries, Cols, Rows;
  } cases[] = {{2, 2, 1}, {16, 2, 8}, {17, 4, 5}, {32, 4, 8}, {33, 8, 5}, {256, 8, 32}, {0, 2, 0}};
  for (const TCase& c : cases) {
    int cols = 0, rows = 0;
    PaletteGridLayout(c.Entries, cols, rows);
    EXPECT_EQ(cols, c.Cols) << c.Entries;
    EXPECT_EQ(rows, c.Rows) << c.Entries;
  }
  TMainForm& f = MakeForm();
  TWorkPalette pal;
  pal.Count = 17;
  // The same rule reaches the visible grid: a new 8-bit image given a 17-entry palette shows 4 by
  // 5 cells.
  Navigator(f)->NewImage("Noname1.bmp", 2, 2, 8, false, &pal);
  EXPECT_EQ(ColorGrid(f)->ColCount(), 4);
  EXPECT_EQ(ColorGrid(f)->RowCount(), 5);
}

TEST_F(CurrentDocumentTest, ToolChoiceAcrossImages) {
  TMainForm& f = MakeForm();
  OpenThroughDialog({WriteBmp("a.bmp"), WriteBmp("b.bmp")});
  // The text tool stays chosen when another image becomes current.
  TextBtn(f)->SetDown(true);
  Navigator(f)->Select(Navigator(f)->Node(0));
  EXPECT_TRUE(TextBtn(f)->Down());
  EXPECT_FALSE(SelectBtn(f)->Down());

  // An image left with a floating selection brings the Select tool back.
  PencilBtn(f)->SetDown(true);
  // A floating bitmap is put on document 1 directly, so that it holds a lifted selection when it
  // is selected again.
  Doc(1)->Floating = std::make_unique<plat::TBitmap>(Doc(1)->Width, Doc(1)->Height, plat::pf32bit);
  Navigator(f)->Select(Navigator(f)->Node(1));
  EXPECT_TRUE(SelectBtn(f)->Down());
  // Becoming current copies the floating layer into the buffer as well.
  EXPECT_NE(EditBuffer->Floating, nullptr);
  // The wand may stay: it works on lifted pixels too.
  WandBtn(f)->SetDown(true);
  Navigator(f)->Select(Navigator(f)->Node(0));
  // The test leaves and comes back, so the floating image is reselected with the wand down.
  Navigator(f)->Select(Navigator(f)->Node(1));
  EXPECT_TRUE(WandBtn(f)->Down());
}

TEST_F(CurrentDocumentTest, ViewAllFramesNeedsAFrame) {
  TMainForm& f = MakeForm();
  // Update re-runs the action's enabling check; the command stays off both with no document and
  // with one plain image.
  GoParentAct(f)->Update();
  EXPECT_FALSE(GoParentAct(f)->isEnabled());
  OpenThroughDialog({WriteBmp("a.bmp")});
  GoParentAct(f)->Update();
  EXPECT_FALSE(GoParentAct(f)->isEnabled());
}

TEST_F(CurrentDocumentTest, WorkAreaSwitch) {
  TMainForm& f = MakeForm();
  f.show();
  struct TCase {
    bool Group, Image, GroupShown, ImageShown;
  } cases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, false, true},
               {true, true, true, false}};
  for (const TCase& c : cases) {
    f.SwitchWorkArea(c.Group, c.Image);
    EXPECT_EQ(pnlGroup(f)->isVisible(), c.GroupShown);
    // isVisibleTo judges the canvas against its own panel rather than the screen.
    EXPECT_EQ(ZoomBox(f)->isVisibleTo(ZoomPanel(f)), c.ImageShown);
    EXPECT_EQ(Panel4(f)->isVisible(), c.ImageShown);
    EXPECT_EQ(Splitter3(f)->isVisible(), c.ImageShown);
    EXPECT_EQ(Panel1(f)->isVisible(), c.ImageShown);
  }
}
