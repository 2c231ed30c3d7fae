#include "MainFixture.h"
#include "platform/system/Files.h"

using GroupDocumentTest = MainFixture;

TEST_F(GroupDocumentTest, NewIconIsAGroupWithOneSubIcon) {
  TMainForm& f = MakeForm();
  f.show();
  auto* group = dynamic_cast<TIconGroup*>(f.Navigator->NewImage("Noname7.ico", 16, 16, 8, false, nullptr));
  ASSERT_NE(group, nullptr);  // ".ico" is always a group
  ASSERT_EQ(Nodes(), 2);
  TPicTreeNode* root = f.Navigator->Node(0);
  EXPECT_EQ(root->text(0), "Noname7.ico");
  EXPECT_EQ(f.Navigator->Node(1)->text(0), "SubIcon0");
  EXPECT_EQ(f.Navigator->Node(1)->Image(), group->GetFrame(0));
  EXPECT_EQ(f.CurrentGroup, group);
  EXPECT_EQ(f.CurrentImage, nullptr);
  EXPECT_EQ(EditBuffer, nullptr);
  EXPECT_TRUE(f.pnlGroup->isVisible());
  EXPECT_FALSE(f.Panel1->isVisible());
  EXPECT_EQ(f.Navigator->PicTreeGetImageIndex(root), 6);
  EXPECT_EQ(f.Navigator->PicTreeGetImageIndex(f.Navigator->Node(1)), 6);
  // The group counts through its frame.
  EXPECT_EQ(f.Navigator->MaxNonameNumber(), 7);
  f.SaveAct->Update();
  EXPECT_TRUE(f.SaveAct->isEnabled());
}

TEST_F(GroupDocumentTest, FrameAndGroupSelection) {
  TMainForm& f = MakeForm();
  f.show();
  auto* group = static_cast<TImageGroup*>(f.Navigator->NewImage("Noname1.ico", 16, 16, 8, true, nullptr));
  TPicTreeNode* root = f.Navigator->Node(0);
  f.Navigator->Select(f.Navigator->Node(1));
  TWorkFrame* frame = group->GetFrame(0);
  EXPECT_EQ(f.CurrentImage, frame);
  EXPECT_EQ(f.CurrentGroup, nullptr);
  ASSERT_NE(EditBuffer, nullptr);
  EXPECT_EQ(EditBuffer->Width, 16);
  f.GoParentAct->Update();
  EXPECT_TRUE(f.GoParentAct->isEnabled());
  EXPECT_EQ(f.windowTitle(), "Brixel: Noname1.ico");

  // Back to the group: a modified frame gets one more snapshot, then the buffer goes.
  const int undo = frame->UndoStack.Count();
  ASSERT_TRUE(frame->Modified);
  Trigger(f.GoParentAct);
  EXPECT_EQ(f.Navigator->Selected(), root);
  EXPECT_EQ(f.CurrentGroup, group);
  EXPECT_EQ(f.CurrentImage, nullptr);
  EXPECT_EQ(EditBuffer, nullptr);
  EXPECT_EQ(frame->UndoStack.Count(), undo + 1);
  f.GoParentAct->Update();
  EXPECT_FALSE(f.GoParentAct->isEnabled());
}

TEST_F(GroupDocumentTest, SaveAsAndCloseWhileAFrameIsCurrentActOnTheGroup) {
  TMainForm& f = MakeForm();
  f.show();
  f.Navigator->NewImage("Noname1.ico", 16, 16, 4, true, nullptr);
  f.Navigator->Select(f.Navigator->Node(1));
  Dialogs.Answers.push_back({Dir + "icon.bmp"});
  Trigger(f.SaveAsAct);
  EXPECT_EQ(Dialogs.Shown.back().FilterIndex, 5);  // "Icons (*.ico)"
  ASSERT_TRUE(plat::FileExists(Dir + "icon.ico"));
  EXPECT_EQ(f.Navigator->Node(0)->text(0), "icon.ico");
  EXPECT_EQ(f.Navigator->Node(1)->text(0), "SubIcon0");

  // The saved file opens as a group with its sub-icon.
  OpenThroughDialog({Dir + "icon.ico"});
  ASSERT_EQ(Nodes(), 4);
  EXPECT_EQ(f.Navigator->Node(3)->text(0), "SubIcon0");
  EXPECT_NE(f.Navigator->Node(2)->Group(), nullptr);

  // Closing a frame asks about its group and closes all of it.
  f.Navigator->Select(f.Navigator->Node(1));
  f.CurrentImage->Modified = true;  // as a stroke leaves frame and buffer
  EditBuffer->Modified = true;
  Messages.Answers = {plat::mrNo};
  Trigger(f.CloseAct);
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text,
            "Multi framed Image \"" + Dir + "icon.ico\" is not saved. Do you want to save it before close?");
  ASSERT_EQ(Nodes(), 2);
  EXPECT_EQ(f.Navigator->Node(0)->text(0), "icon.ico");
  EXPECT_EQ(f.CurrentGroup, f.Navigator->Node(0)->Group());
}
