/*
 * Checks the main form's undoable-command runner against a real document. The runner must snapshot
 * the document before the command acts, mark the document modified afterwards, and keep the edit
 * buffer and view in step. A single Undo must bring back the earlier picture. With no image open,
 * nothing runs and the runner returns false.
 */
#include "MainFixture.h"
#include "documents/GraphUtils.h"

namespace {

using UndoableCommandTest = MainFixture;

// Every pixel and mask bit, so one comparison shows any difference.
std::string Picture(const TSelectBitmap& b) {
  // Each pixel becomes its colour number followed by '*' for a black mask bit or '.' otherwise,
  // with one text line per image row.
  std::string s;
  for (int y = 0; y < b.Height; ++y) {
    for (int x = 0; x < b.Width; ++x) {
      s += std::to_string(b.Image->PixelColor(x, y)) + (b.Mask->PixelColor(x, y) == plat::clBlack ? "*" : ".");
    }
    s += '\n';
  }
  return s;
}

TEST_F(UndoableCommandTest, OneSnapshotThenActThenModifiedAndOneUndoRestores) {
  TMainForm& f = MakeForm();
  f.show();
  OpenThroughDialog({WriteBmp("a.bmp", 4, 3, 0x0000FF)});
  TWorkImage& doc = *f.CurrentImage;
  const std::string before = Picture(doc);
  ASSERT_FALSE(doc.Modified);

  bool ran = false;
  EXPECT_TRUE(f.RunUndoable([&](TWorkImage& d) {
    // The snapshot is already there when the command acts.
    EXPECT_TRUE(d.CanUndo());
    ran = true;
    d.Image->SetPixelColor(1, 1, plat::clLime);
    plat::FillRect(*d.Mask, plat::Rect(0, 0, 2, 2), plat::clBlack);
  }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(doc.Modified);
  // Exactly one snapshot is pushed per command, so one Undo returns to the state before it.
  EXPECT_EQ(doc.UndoStack.Count(), 1);
  // The edit buffer and the view follow the document.
  EXPECT_EQ(Picture(*EditBuffer), Picture(doc));
  EXPECT_NE(Picture(doc), before);

  doc.Undo();
  EXPECT_EQ(Picture(doc), before);
}

TEST_F(UndoableCommandTest, ResizingCommandResizesTheViewAndWithoutImageNothingRuns) {
  TMainForm& f = MakeForm();
  f.show();
  bool ran = false;
  // With no current image the lambda is never called, so ran stays false.
  EXPECT_FALSE(f.RunUndoable([&](TWorkImage&) { ran = true; }));
  EXPECT_FALSE(ran);

  OpenThroughDialog({WriteBmp("a.bmp", 4, 3, 0x0000FF)});
  // Reinitialising 4 x 3 as 3 x 4 swaps the sides, so the edit buffer and the preview must both be
  // resized.
  EXPECT_TRUE(f.RunUndoable([](TWorkImage& d) { InitImage(d, 3, 4, nullptr, 24); }));
  EXPECT_EQ(EditBuffer->Width, 3);
  EXPECT_EQ(EditBuffer->Height, 4);
  EXPECT_EQ(ViewImg(f)->size(), QSize(3, 4));
  f.CurrentImage->Undo();
  // Undo restores the snapshot taken before the resize, so the width is back to 4.
  EXPECT_EQ(f.CurrentImage->Width, 4);
}

}  // namespace
