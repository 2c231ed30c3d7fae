// Frame groups: list operations, shared size and depth, shared and local palettes.
#include <gtest/gtest.h>

#include "documents/FrameGroups.h"
#include "documents/tests/Fixtures.h"

namespace {

// An image-list group of n frames, 4 x 3 at 8 bits with a three-colour palette.
std::unique_ptr<TImageListGroup> ListGroup(int n) {
  // Size, depth and palette are set on the group before any frame is added, because
  // NewGroupAndNewFrames shows each added frame taking its 4 x 3 size and 8-bit depth from the
  // group.
  auto group = std::make_unique<TImageListGroup>();
  group->Width = 4;
  group->Height = 3;
  group->BitsPerPixel = 8;
  // Red, black and white: later tests rely on black and white becoming the snapped work colours
  // and on red being the entry nearest to orange.
  group->Palette->Count = 3;
  group->Palette->Entries[0] = ColorEntry(plat::clRed);
  group->Palette->Entries[1] = ColorEntry(plat::clBlack);
  group->Palette->Entries[2] = ColorEntry(plat::clWhite);
  for (int i = 0; i < n; ++i) group->AddFrame();
  return group;
}

// The reference dynamic_cast throws std::bad_cast if the frame at i is not a TUniformFrame, so a
// wrong frame class fails the test at once.
TUniformFrame& Uniform(TImageGroup& g, int i) { return dynamic_cast<TUniformFrame&>(*g.GetFrame(i)); }

}  // namespace

TEST(FramesGroup, NewGroupAndNewFrames) {
  TImageListGroup empty;
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.Palette->Version, 0x0300);
  EXPECT_EQ(empty.Palette->Count, 0);
  EXPECT_EQ(empty.Width, 0);
  EXPECT_FALSE(empty.IsModified());

  auto g = ListGroup(1);
  TWorkFrame* f = g->GetFrame(0);
  EXPECT_STREQ(f->ClassName(), "TWorkImageListFrame");
  EXPECT_EQ(f->Group, g.get());
  EXPECT_EQ(f->Width, 4);
  EXPECT_EQ(f->Height, 3);
  EXPECT_EQ(f->Image->Width(), 4);
  EXPECT_EQ(f->Mask->Height(), 3);
  EXPECT_EQ(f->GetBitsPerPixel(), 8);
  // A new frame starts modified, which is why a group holding one reports IsModified until it is
  // loaded or saved.
  EXPECT_TRUE(f->Modified);
  EXPECT_EQ(f->GetPalette(), g->Palette.get());
  // The new frame's work colours are the group's, snapped to its palette.
  EXPECT_EQ(g->ForeColor, plat::clBlack);
  EXPECT_EQ(g->BackColor, plat::clWhite);
  EXPECT_EQ(g->GetFrameName(), "Img");
  EXPECT_EQ(TIconGroup().GetFrameName(), "SubIcon");
}

TEST(FramesGroup, InsertAndDeleteClampTheIndex) {
  auto g = ListGroup(3);
  std::vector<TWorkFrame*> old = {g->GetFrame(0), g->GetFrame(1), g->GetFrame(2)};
  // Out-of-range indices clamp: -5 inserts at the front and 99 appends, so after the middle insert
  // the list is front, old 0, middle, old 1, old 2, back.
  TWorkFrame* front = g->InsertFrame(-5);
  EXPECT_EQ(g->GetFrame(0), front);
  TWorkFrame* back = g->InsertFrame(99);
  EXPECT_EQ(g->Count(), 5);
  EXPECT_EQ(g->GetFrame(4), back);
  TWorkFrame* middle = g->InsertFrame(2);
  EXPECT_EQ(g->GetFrame(2), middle);
  EXPECT_EQ(g->GetFrame(1), old[0]);

  // Clearing the flags first lets the loop below show that deleting re-marks every remaining frame
  // as modified.
  g->SetModified(false);
  g->DeleteFrame(99);  // the last frame
  EXPECT_EQ(g->Count(), 5);
  EXPECT_EQ(g->GetFrame(4), old[2]);
  for (int i = 0; i < g->Count(); ++i) EXPECT_TRUE(g->GetFrame(i)->Modified) << i;
  // With back gone, -1 clamps to 0 and removes front, leaving four frames, so index 4 throws
  // below.
  g->DeleteFrame(-1);  // the first frame
  EXPECT_EQ(g->GetFrame(0), old[0]);

  EXPECT_THROW(g->GetFrame(4), plat::EListError);
  EXPECT_THROW(g->GetFrame(-1), plat::EListError);
  TImageListGroup none;
  // An empty group has no index to clamp to, so delete throws here instead.
  EXPECT_THROW(none.DeleteFrame(0), plat::EListError);
}

TEST(FramesGroup, ModifiedStateAndBaseLoadSave) {
  auto g = ListGroup(2);
  EXPECT_TRUE(g->IsModified());
  // Loading here records the name and leaves the group unmodified; one modified frame below is
  // enough to make the group report modified again.
  g->LoadFromFile("a.lst");
  EXPECT_FALSE(g->IsModified());
  EXPECT_EQ(g->FileName, "a.lst");
  g->GetFrame(1)->Modified = true;
  EXPECT_TRUE(g->IsModified());
  // A frame's file, load and save are its group's.
  g->GetFrame(0)->SaveToFile("b.lst");
  EXPECT_EQ(g->FileName, "b.lst");
  EXPECT_FALSE(g->IsModified());
  // The frame keeps no name of its own: setting it writes the group's FileName, which frame 0 then
  // reads.
  g->GetFrame(1)->SetFileName("c.lst");
  EXPECT_EQ(g->FileName, "c.lst");
  EXPECT_EQ(g->GetFrame(0)->GetFileName(), "c.lst");
}

TEST(FramesGroup, AbstractBaseAndNoAssignment) {
  TImageGroup base;
  // The base class can be built, so these members throw EAbstractError when called rather than
  // being pure virtual.
  EXPECT_THROW(base.CreateFrame(), plat::EAbstractError);
  EXPECT_THROW(base.AddFrame(), plat::EAbstractError);
  EXPECT_THROW(base.GetColorModes(), plat::EAbstractError);
  EXPECT_EQ(base.GetFrameName(), "Child");
  EXPECT_EQ(base.Count(), 0);

  TImageListGroup a, b;
  EXPECT_THROW(a.Assign(b), plat::EConvertError);
  TSelectBitmap image;
  EXPECT_THROW(image.Assign(a), plat::EConvertError);
  EXPECT_EQ(a.GetColorModes(), ColorModesText({1, 4, 8, 16, 24, 32}));
}

TEST(FramesUniform, SizeAndDepthAreTheGroups) {
  auto g = ListGroup(3);
  // Setting the width through one frame sets the group's width and resizes every frame's image and
  // mask, not only this frame's.
  Uniform(*g, 1).SetWidth(20);
  EXPECT_EQ(g->Width, 20);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g->GetFrame(i)->Width, 20) << i;
    EXPECT_EQ(g->GetFrame(i)->Image->Width(), 20) << i;
    EXPECT_EQ(g->GetFrame(i)->Mask->Width(), 20) << i;
  }
  // Frame 0 gets a floating layer so the height change below can be seen to resize that layer as
  // well.
  g->GetFrame(0)->FloatSelection(false, plat::clWhite);
  Uniform(*g, 2).SetHeight(7);
  EXPECT_EQ(g->Height, 7);
  EXPECT_EQ(g->GetFrame(0)->Floating->Height(), 7);
  EXPECT_EQ(g->GetFrame(1)->Image->Height(), 7);

  // The group's depth only reaches the frames when it changes.
  g->GetFrame(2)->SetBitsPerPixel(4);
  // 8 is already the group's depth, so nothing reaches the frames and frame 2 keeps its own 4
  // bits.
  g->SetBitsPerPixel(8);
  EXPECT_EQ(g->GetFrame(2)->GetBitsPerPixel(), 4);
  g->SetBitsPerPixel(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g->GetFrame(i)->GetBitsPerPixel(), 1) << i;
}

TEST(FramesUniform, SharedAndLocalWorkColours) {
  auto g = ListGroup(1);
  TUniformFrame& f = Uniform(*g, 0);
  const plat::TColor orange = plat::RGB(250, 100, 0);
  // With the shared palette the colour is stored in the group unsnapped, even though ListGroup's
  // palette holds no orange.
  f.SetForeColor(orange);
  EXPECT_EQ(g->ForeColor, orange);  // not snapped
  EXPECT_EQ(f.GetForeColor(), orange);

  f.SetLocalPalette(true);
  EXPECT_EQ(f.GetPalette(), f.Palette.get());
  EXPECT_EQ(f.GetPalette()->Count, 3);
  EXPECT_EQ(f.GetForeColor(), orange);  // copied from the group
  f.SetForeColor(orange);
  // Of red, black and white, red is the entry closest to (250, 100, 0).
  EXPECT_EQ(f.GetForeColor(), plat::clRed);  // snapped to the local palette
  f.SetBackColor(plat::RGB(10, 10, 10));
  // (10, 10, 10) likewise snaps to black, while the group's own colour stays orange.
  EXPECT_EQ(f.GetBackColor(), plat::clBlack);
  EXPECT_EQ(g->ForeColor, orange);

  // Editing the local palette leaves the group's alone.
  f.GetPalette()->Entries[0] = ColorEntry(plat::clBlue);
  EXPECT_EQ(EntryColor(g->Palette->Entries[0]), plat::clRed);
  // Back on the shared palette the getters read the group's colours again, so the unsnapped orange
  // returns.
  f.SetLocalPalette(false);
  EXPECT_EQ(f.GetPalette(), g->Palette.get());
  EXPECT_EQ(f.GetForeColor(), orange);
}

TEST(FramesUniform, AssignFromAnotherGroupsFrameJoinsIt) {
  auto a = ListGroup(1);
  auto b = std::make_unique<TImageListGroup>();
  b->Width = 2;
  b->Height = 2;
  b->BitsPerPixel = 24;
  b->Palette->Count = 1;
  TUniformFrame& source = dynamic_cast<TUniformFrame&>(*b->AddFrame());
  source.Image->SetPixelColor(1, 1, plat::clBlue);

  TUniformFrame& f = Uniform(*a, 0);
  // The local palette set here is dropped by Assign, which takes the source's group and with it
  // that group's shared palette.
  f.SetLocalPalette(true);
  f.Assign(source);
  EXPECT_EQ(f.Group, b.get());
  EXPECT_FALSE(f.LocalPalette);
  EXPECT_EQ(f.GetPalette(), b->Palette.get());
  EXPECT_EQ(f.Width, 2);
  EXPECT_EQ(f.GetBitsPerPixel(), 24);
  EXPECT_EQ(f.Image->PixelColor(1, 1), plat::clBlue);
  // The old group keeps its size; the frame still lives in its list.
  EXPECT_EQ(a->Width, 4);
  EXPECT_EQ(a->Count(), 1);
}
