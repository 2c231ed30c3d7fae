/*
 * Checks icon groups in the main window. A new .ico document becomes a root node with one frame
 * node. Selecting the frame makes it the current image with an edit buffer, and going back to the
 * parent flushes the frame into its undo stack and drops the buffer. Save As, reopening and Close
 * act on the whole group even while a frame is selected.
 */
#include "MainFixture.h"
#include "documents/FrameGroups.h"
#include "platform/system/Files.h"

using GroupDocumentTest = MainFixture;

TEST_F(GroupDocumentTest, NewIconIsAGroupWithOneSubIcon) {
  TMainForm& f = MakeForm();
  f.show();
  // isGroup is passed false here, yet the factory still returns a TIconGroup.
  auto* group = dynamic_cast<TIconGroup*>(Navigator(f)->NewImage("Noname7.ico", 16, 16, 8, false, nullptr));
  ASSERT_NE(group, nullptr);  // ".ico" is always a group
  ASSERT_EQ(Nodes(), 2);
  TPicTreeNode* root = Navigator(f)->Node(0);
  EXPECT_EQ(root->text(0), "Noname7.ico");
  EXPECT_EQ(Navigator(f)->Node(1)->text(0), "SubIcon0");
  EXPECT_EQ(Navigator(f)->Node(1)->Image(), group->GetFrame(0));
  EXPECT_EQ(f.CurrentGroup, group);
  EXPECT_EQ(f.CurrentImage, nullptr);
  EXPECT_EQ(EditBuffer, nullptr);
  EXPECT_TRUE(pnlGroup(f)->isVisible());
  EXPECT_FALSE(Panel1(f)->isVisible());
  // The group root and its frame node share icon index 6.
  EXPECT_EQ(Navigator(f)->PicTreeGetImageIndex(root), 6);
  EXPECT_EQ(Navigator(f)->PicTreeGetImageIndex(Navigator(f)->Node(1)), 6);
  // The group counts through its frame.
  EXPECT_EQ(Navigator(f)->MaxNonameNumber(), 7);
  SaveAct(f)->Update();
  EXPECT_TRUE(SaveAct(f)->isEnabled());
}

TEST_F(GroupDocumentTest, FrameAndGroupSelection) {
  TMainForm& f = MakeForm();
  f.show();
  auto* group = static_cast<TImageGroup*>(Navigator(f)->NewImage("Noname1.ico", 16, 16, 8, true, nullptr));
  TPicTreeNode* root = Navigator(f)->Node(0);
  Navigator(f)->Select(Navigator(f)->Node(1));
  TWorkFrame* frame = group->GetFrame(0);
  EXPECT_EQ(f.CurrentImage, frame);
  EXPECT_EQ(f.CurrentGroup, nullptr);
  ASSERT_NE(EditBuffer, nullptr);
  EXPECT_EQ(EditBuffer->Width, 16);
  GoParentAct(f)->Update();
  EXPECT_TRUE(GoParentAct(f)->isEnabled());
  EXPECT_EQ(f.windowTitle(), "Brixel: Noname1.ico");

  // Back to the group: a modified frame gets one more snapshot, then the buffer goes.
  const int undo = frame->UndoStack.Count();
  // The fresh frame is already modified, so the switch to the group must push exactly one more
  // undo snapshot.
  ASSERT_TRUE(frame->Modified);
  Trigger(GoParentAct(f));
  EXPECT_EQ(Navigator(f)->Selected(), root);
  EXPECT_EQ(f.CurrentGroup, group);
  EXPECT_EQ(f.CurrentImage, nullptr);
  EXPECT_EQ(EditBuffer, nullptr);
  EXPECT_EQ(frame->UndoStack.Count(), undo + 1);
  GoParentAct(f)->Update();
  EXPECT_FALSE(GoParentAct(f)->isEnabled());
}

TEST_F(GroupDocumentTest, SaveAsAndCloseWhileAFrameIsCurrentActOnTheGroup) {
  TMainForm& f = MakeForm();
  f.show();
  Navigator(f)->NewImage("Noname1.ico", 16, 16, 4, true, nullptr);
  Navigator(f)->Select(Navigator(f)->Node(1));
  // The answer names a .bmp path, yet the file appears as icon.ico: Save As on a frame saves its
  // group under the icon extension.
  Dialogs.Answers.push_back({Dir + "icon.bmp"});
  Trigger(SaveAsAct(f));
  EXPECT_EQ(Dialogs.Shown.back().FilterIndex, 5);  // "Icons (*.ico)"
  ASSERT_TRUE(plat::FileExists(Dir + "icon.ico"));
  EXPECT_EQ(Navigator(f)->Node(0)->text(0), "icon.ico");
  EXPECT_EQ(Navigator(f)->Node(1)->text(0), "SubIcon0");

  // The saved file opens as a group with its sub-icon.
  OpenThroughDialog({Dir + "icon.ico"});
  // The reopened file adds its own root and frame, so the tree holds 2 + 2 = 4 nodes.
  ASSERT_EQ(Nodes(), 4);
  EXPECT_EQ(Navigator(f)->Node(3)->text(0), "SubIcon0");
  EXPECT_NE(Navigator(f)->Node(2)->Group(), nullptr);

  // Closing a frame asks about its group and closes all of it.
  Navigator(f)->Select(Navigator(f)->Node(1));
  f.CurrentImage->Modified = true;  // as a stroke leaves frame and buffer
  EditBuffer->Modified = true;
  // Answering No closes the group without saving. Only the reopened document's root and frame
  // remain, and its group becomes current.
  Messages.Answers = {plat::mrNo};
  Trigger(CloseAct(f));
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text,
            "Multi framed Image \"" + Dir + "icon.ico\" is not saved. Do you want to save it before close?");
  ASSERT_EQ(Nodes(), 2);
  EXPECT_EQ(Navigator(f)->Node(0)->text(0), "icon.ico");
  EXPECT_EQ(f.CurrentGroup, Navigator(f)->Node(0)->Group());
}
