// Snapshot stacks, undo and redo.
#include <gtest/gtest.h>

#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"
#include "platform/system/Exceptions.h"

using namespace fixtures;

namespace {

// The state of a document as one colour of its top-left pixel.
void Paint(TWorkImage& doc, char c) {
  doc.Image->SetPixelColor(0, 0, ColorOf(c));
  doc.Modified = true;
}
char State(const TSelectBitmap& doc) { return CharOf(doc.Image->PixelColor(0, 0)); }

TEST(Undo, StacksKeepTheEightNewestSnapshots) {
  TUndoStack stack;
  for (int i = 0; i < 10; ++i) {
    auto s = std::make_unique<TSelectBitmap>();
    s->FloatX = i;
    PushSnapshot(stack, std::move(s));
  }
  EXPECT_EQ(stack.Count(), 8);
  EXPECT_EQ(PopSnapshot(stack)->FloatX, 9);
  for (int i = 0; i < 6; ++i) PopSnapshot(stack);
  EXPECT_EQ(PopSnapshot(stack)->FloatX, 2);
  EXPECT_EQ(stack.Count(), 0);
}

TEST(Undo, NineChangesUndoEightTimes) {
  auto doc = Picture<TWorkImage>({"k"});
  const std::string states = "rgbymt.rg";  // nine changes of a black picture
  for (char c : states) {
    ASSERT_TRUE(doc->SaveUndo());
    Paint(*doc, c);
  }
  EXPECT_EQ(doc->UndoStack.Count(), 8);
  std::string seen;
  for (int i = 0; i < 9; ++i) {
    doc->Undo();
    seen += State(*doc);
  }
  // The black state from before the first change is gone; the ninth undo finds
  // an empty stack.
  EXPECT_EQ(seen, "r.tmybgrr");
  EXPECT_FALSE(doc->CanUndo());
  EXPECT_TRUE(doc->CanRedo());
}

TEST(Undo, EmptyStacksChangeNothing) {
  auto doc = Picture<TWorkImage>({"r"});
  doc->Modified = true;
  doc->Undo();
  doc->Redo();
  EXPECT_EQ(State(*doc), 'r');
  EXPECT_TRUE(doc->Modified);
  EXPECT_FALSE(doc->CanUndo());
  EXPECT_FALSE(doc->CanRedo());
}

TEST(Undo, RestoresModifiedAndTheWholeSnapshotState) {
  auto doc = Picture<TWorkImage>({"rg", "by"}, 8);
  doc->FileName = "a.bmp";
  Select(*doc, {"#.", ".."});
  doc->FloatSelection(false, plat::clBlack);
  doc->FloatX = 1;
  doc->Modified = false;
  ASSERT_TRUE(doc->SaveUndo());
  doc->DropSelection();
  doc->SetWidth(5);
  doc->SetBitsPerPixel(24);
  doc->GetPalette()->Count = 1;
  doc->ForeColor = plat::clRed;
  ASSERT_TRUE(doc->Modified);

  doc->Undo();
  EXPECT_FALSE(doc->Modified);
  EXPECT_EQ(doc->Width, 2);
  EXPECT_EQ(RowsOf(*doc->Image), (Rows{"rg", "by"}));
  ASSERT_TRUE(doc->Floating);
  EXPECT_EQ(doc->FloatX, 1);
  EXPECT_EQ(Selected(*doc), (Rows{"#.", ".."}));
  EXPECT_EQ(doc->GetBitsPerPixel(), 8);
  EXPECT_EQ(doc->GetPalette()->Count, 256);
  EXPECT_EQ(doc->ForeColor, plat::clRed);  // work colours are no part of a snapshot
  EXPECT_EQ(doc->FileName, "a.bmp");

  doc->Redo();
  EXPECT_TRUE(doc->Modified);
  EXPECT_EQ(doc->Width, 5);
  EXPECT_FALSE(doc->Floating);
}

// Undo once brought a GIF back without its comments and could not take back a
// frame's delay or disposal (the JPEG quality: FileDocuments).
TEST(Undo, EachKindGetsItsOwnFieldsBack) {
  auto gif = Picture<TWorkGifImage>({"r"}, 8);
  gif->Comments.Add("made here");
  gif->Compression = 1;
  gif->Interlaced = true;
  gif->Modified = false;
  const std::string comments = gif->Comments.Text();
  ASSERT_TRUE(gif->SaveUndo());
  Paint(*gif, 'g');
  gif->Comments.Clear();
  gif->Compression = 0;
  gif->Interlaced = false;
  gif->Undo();
  EXPECT_EQ(gif->Comments.Text(), comments);
  EXPECT_EQ(gif->Compression, 1);
  EXPECT_TRUE(gif->Interlaced);
  EXPECT_FALSE(gif->Modified);

  TGifImageGroup group;
  group.SetBitsPerPixel(8);
  group.SetWidth(2);
  group.SetHeight(1);
  for (int i = 0; i < 2; ++i) InitImage(*group.AddFrame(), 2, 1, nullptr, 8);
  auto* frame = static_cast<TWorkGifFrame*>(group.GetFrame(1));
  frame->SetDelay(200);
  ASSERT_TRUE(frame->SaveUndo());
  frame->SetDelay(70);
  frame->Disposal = 3;
  frame->SetLocalPalette(true);
  frame->Comments.Add("late");
  frame->Undo();
  EXPECT_EQ(frame->Delay, 200);
  EXPECT_EQ(frame->Disposal, 0);
  EXPECT_FALSE(frame->LocalPalette);
  EXPECT_EQ(frame->Comments.Count(), 0);
  EXPECT_EQ(frame->Group, &group);
  EXPECT_EQ(group.Count(), 2);
  frame->Redo();
  EXPECT_EQ(frame->Delay, 70);
  EXPECT_EQ(frame->Disposal, 3);
  EXPECT_TRUE(frame->LocalPalette);
}

TEST(Undo, RedoSurvivesNewChanges) {
  auto doc = Picture<TWorkImage>({"k"});
  doc->SaveUndo();
  Paint(*doc, 'r');
  doc->Undo();  // back to black, red waits on the redo stack
  doc->SaveUndo();
  Paint(*doc, 'g');
  doc->Redo();
  EXPECT_EQ(State(*doc), 'r');
  doc->Undo();
  EXPECT_EQ(State(*doc), 'g');
}

// A document whose palette cannot be read while Broken is set, so that no
// snapshot of it can be made.
class TBrokenImage : public TWorkImage {
public:
  TWorkPalette* GetPalette() const override {
    if (Broken) throw plat::EOutOfMemory("Out of memory");
    return TWorkImage::GetPalette();
  }
  bool Broken = false;
};

TEST(Undo, FailedSnapshotsLoseNoStep) {
  TBrokenImage doc;
  InitImage(doc, 1, 1, nullptr, 24);
  Paint(doc, 'r');
  ASSERT_TRUE(doc.SaveUndo());
  Paint(doc, 'g');
  doc.Broken = true;
  EXPECT_FALSE(doc.SaveUndo());
  EXPECT_EQ(doc.UndoStack.Count(), 1);
  EXPECT_THROW(doc.Undo(), plat::EOutOfMemory);
  EXPECT_EQ(State(doc), 'g');
  EXPECT_EQ(doc.UndoStack.Count(), 1);
  EXPECT_FALSE(doc.CanRedo());
  doc.Broken = false;
  doc.Undo();
  EXPECT_EQ(State(doc), 'r');
}

TEST(WorkImage, LoadAndSaveStepsSetNameColoursAndModified) {
  TWorkImage doc;
  InitImage(doc, 1, 1, nullptr, 1);
  doc.ForeColor = doc.BackColor = plat::clRed;
  doc.Modified = true;
  doc.LoadFromFile("x.bmp");
  EXPECT_EQ(doc.GetFileName(), "x.bmp");
  EXPECT_EQ(doc.GetForeColor(), plat::clBlack);
  EXPECT_EQ(doc.GetBackColor(), plat::clWhite);
  EXPECT_FALSE(doc.Modified);
  doc.Modified = true;
  doc.SaveToFile("y.bmp");
  EXPECT_EQ(doc.FileName, "y.bmp");
  EXPECT_FALSE(doc.Modified);
  EXPECT_STREQ(doc.ClassName(), "TWorkImage");
}

}  // namespace

namespace {

// Three GIF frames of 2 x 1 at 3 bits, frame i's top-left pixel in colour c[i].
std::unique_ptr<TGifImageGroup> ThreeFrames(const char* c) {
  auto group = std::make_unique<TGifImageGroup>();
  group->SetBitsPerPixel(3);
  group->SetWidth(2);
  group->SetHeight(1);
  for (int i = 0; i < 3; ++i) {
    TWorkFrame& f = *group->AddFrame();
    f.Image->SetPixelColor(0, 0, ColorOf(c[i]));
  }
  return group;
}

}  // namespace

// A change of the whole group once came back on one frame only: the group
// stayed at its new depth while that frame went back to the old one.
TEST(Undo, AGroupWideStepIsTakenBackForEveryFrameAtOnce) {
  auto group = ThreeFrames("rgb");
  TWorkFrame& first = *group->GetFrame(0);
  ASSERT_TRUE(first.SaveUndo());  // an edit of its own before the group's
  Paint(first, 'y');
  group->SaveGroupUndo();
  group->SetWidth(5);
  group->SetBitsPerPixel(2);
  for (int i = 0; i < 3; ++i) Paint(*group->GetFrame(i), 'k');

  // Another frame's later edit comes first: until it is undone, no frame offers the group's step.
  TWorkFrame& last = *group->GetFrame(2);
  ASSERT_TRUE(last.SaveUndo());
  Paint(last, 't');
  EXPECT_FALSE(first.CanUndo());
  EXPECT_TRUE(last.CanUndo());
  last.Undo();
  EXPECT_EQ(State(last), 'k');
  ASSERT_TRUE(first.CanUndo());

  group->GetFrame(1)->Undo();
  EXPECT_EQ(group->Width, 2);
  EXPECT_EQ(group->BitsPerPixel, 3);
  std::string states;
  for (int i = 0; i < 3; ++i) {
    const TWorkFrame& f = *group->GetFrame(i);
    EXPECT_EQ(f.Width, 2);
    EXPECT_EQ(f.Image->Width(), 2);
    EXPECT_EQ(f.GetBitsPerPixel(), 3);
    states += State(f);
  }
  EXPECT_EQ(states, "ygb");
  // The frame's own step below is there as before.
  first.Undo();
  EXPECT_EQ(State(first), 'r');

  // Redo of the group's step from any frame brings every frame forward.
  first.Redo();
  ASSERT_TRUE(last.CanRedo());
  last.Redo();
  EXPECT_EQ(group->Width, 5);
  EXPECT_EQ(group->BitsPerPixel, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(group->GetFrame(i)->GetBitsPerPixel(), 2) << i;
    EXPECT_EQ(State(*group->GetFrame(i)), 'k') << i;
  }
  EXPECT_TRUE(first.CanUndo());
}
