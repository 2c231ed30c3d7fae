// A document is modified exactly when it differs from the state last saved,
// wherever undo and redo take it; what an undo took back is what the next
// save writes.
#include <gtest/gtest.h>

#include <functional>

#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"
#include "documents/tests/GifFixtures.h"
#include "documents/tests/IcoFixtures.h"
#include "gif/GIFImage.h"

using namespace fixtures;

namespace {

// A picture, or a group whose frame Frame is edited; a group-wide edit takes
// one step for all frames and paints each.
struct TDoc {
  std::unique_ptr<TWorkImage> Image;
  std::unique_ptr<TImageGroup> Group;
  int Frame = 0;
  bool GroupWide = false;

  TWorkImage& Edited() const { return Image ? *Image : *Group->GetFrame(Frame); }
  bool Modified() const { return Image ? Image->Modified : Group->IsModified(); }
  void Save(const std::string& path) {
    if (Image) Image->SaveToFile(path);
    else Group->SaveToFile(path);
  }
  // As a command does: a step, then the change that marks the document.
  void Paint(plat::TColor c) {
    std::vector<TWorkImage*> painted{&Edited()};
    if (GroupWide) {
      Group->SaveGroupUndo();
      painted.clear();
      for (int i = 0; i < Group->Count(); ++i) painted.push_back(Group->GetFrame(i));
    } else {
      ASSERT_TRUE(Edited().SaveUndo());
    }
    for (TWorkImage* im : painted) {
      im->Image->SetPixelColor(0, 0, c);
      im->Modified = true;
    }
  }
  void Undo() { Edited().Undo(); }
  void Redo() { Edited().Redo(); }
};

// Red where the file's edited image starts, black elsewhere: the colour of
// its top-left pixel as the kind reads the file anew.
struct TKind {
  const char* Name;
  const char* Ext;
  std::function<void(const std::string& path)> Write;
  std::function<TDoc(const std::string& path)> Load;
};

template <class Kind>
TDoc LoadImage(const std::string& path) {
  TDoc doc;
  doc.Image = std::make_unique<Kind>();
  doc.Image->LoadFromFile(path);
  return doc;
}

template <class Group>
TDoc LoadGroupFile(const std::string& path, int frame, bool groupWide = false) {
  TDoc doc;
  doc.Group = std::make_unique<Group>();
  doc.Group->LoadFromFile(path);
  doc.Frame = frame;
  doc.GroupWide = groupWide;
  return doc;
}

void WriteAnimation(const std::string& path) {
  auto picture = GifPicture(2, 2, "kr", {{0, 0, 2, 2, "kkkk", 1, 10}, {0, 0, 2, 2, "kkkr", 1, 10}}, 0);
  picture->SaveToFile(path);
}

const TKind kKinds[] = {
    {"BMP", ".bmp", [](const std::string& p) { Picture<TWorkBitmap>({"kk", "kk"})->SaveToFile(p); },
     LoadImage<TWorkBitmap>},
    {"JPEG", ".jpg", [](const std::string& p) { Picture<TWorkJpeg>({"kkkkkkkk"})->SaveToFile(p); },
     LoadImage<TWorkJpeg>},
    {"GIF picture", ".gif",
     [](const std::string& p) { GifPicture(2, 1, "kr", {{0, 0, 2, 1, "kk"}})->SaveToFile(p); },
     LoadImage<TWorkGifImage>},
    {"icon", ".ico",
     [](const std::string& p) {
       TIconGroup icon;
       AddSubIcon(icon, {"kk", "kk"}, 24);
       AddSubIcon(icon, {"kkk", "kkk", "kkk"}, 24);
       icon.SaveToFile(p);
     },
     [](const std::string& p) { return LoadGroupFile<TIconGroup>(p, 1); }},
    {"animation frame", ".gif", WriteAnimation, [](const std::string& p) { return LoadGroupFile<TGifImageGroup>(p, 1); }},
    {"animation, group-wide", ".gif", WriteAnimation,
     [](const std::string& p) { return LoadGroupFile<TGifImageGroup>(p, 1, true); }},
};

bool RedInFile(const TKind& kind, const std::string& path) {
  const TDoc read = kind.Load(path);
  return plat::GetRValue(read.Edited().Image->PixelColor(0, 0)) > 128;
}

// The user's steps: draw, save, undo (the drawing is taken back and the
// document differs from its file again), save, and back and forth.
TEST(SavePoint, UndoAndRedoPastASaveModifyAndAReturnToItDoesNot) {
  for (const TKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    TempDir dir;
    const std::string path = dir.File(std::string("doc") + kind.Ext);
    kind.Write(path);
    TDoc doc = kind.Load(path);
    EXPECT_FALSE(doc.Modified());
    doc.Paint(plat::clRed);
    EXPECT_TRUE(doc.Modified());
    doc.Save(path);
    EXPECT_FALSE(doc.Modified());
    EXPECT_TRUE(RedInFile(kind, path));

    doc.Undo();
    EXPECT_TRUE(doc.Modified());
    doc.Redo();
    EXPECT_FALSE(doc.Modified());
    doc.Undo();
    doc.Save(path);
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(RedInFile(kind, path));
    doc.Redo();
    EXPECT_TRUE(doc.Modified());
    doc.Undo();
    EXPECT_FALSE(doc.Modified());
  }
}

TEST(SavePoint, ASavePointPushedOffTheStackNeverComesBack) {
  auto doc = Picture<TWorkImage>({"k"});
  TempDir dir;
  ASSERT_TRUE(doc->SaveUndo());
  doc->Image->SetPixelColor(0, 0, plat::clRed);
  doc->SaveToFile(dir.File("a.bmp"));
  // Nine more steps push the saved state off the stack of eight.
  for (char c : std::string("gbymkrgby")) {
    ASSERT_TRUE(doc->SaveUndo());
    doc->Image->SetPixelColor(0, 0, ColorOf(c));
    doc->Modified = true;
  }
  ASSERT_EQ(doc->UndoStack.Count(), MaxUndoSnapshots);
  std::string seen;
  while (doc->CanUndo()) {
    doc->Undo();
    seen += doc->Modified ? 'M' : '-';
  }
  while (doc->CanRedo()) {
    doc->Redo();
    seen += doc->Modified ? 'M' : '-';
  }
  EXPECT_EQ(seen, "MMMMMMMMMMMMMMMM");

  // Undone to the saved state, a new change and a redo come back to it.
  auto other = Picture<TWorkImage>({"k"});
  ASSERT_TRUE(other->SaveUndo());
  other->Image->SetPixelColor(0, 0, plat::clRed);
  other->SaveToFile(dir.File("b.bmp"));
  other->Undo();
  ASSERT_TRUE(other->SaveUndo());
  other->Image->SetPixelColor(0, 0, plat::clLime);
  other->Modified = true;
  other->Redo();
  EXPECT_EQ(other->Image->PixelColor(0, 0), plat::clRed);
  EXPECT_FALSE(other->Modified);
}

// A deleted frame or a changed group field is in no frame's history: undoing
// every frame's edits leaves the group modified.
TEST(SavePoint, AGroupChangeNoUndoTakesBackKeepsTheGroupModified) {
  const std::function<void(TGifImageGroup&)> changes[] = {
      [](TGifImageGroup& g) { g.DeleteFrame(0); },
      [](TGifImageGroup& g) { g.SetCompression(1); },
  };
  for (const auto& change : changes) {
    TempDir dir;
    const std::string path = dir.File("anim.gif");
    WriteAnimation(path);
    auto group = LoadGroup(path);
    TWorkFrame& last = *group->GetFrame(1);
    ASSERT_TRUE(last.SaveUndo());
    last.Image->SetPixelColor(0, 0, plat::clRed);
    last.Modified = true;
    group->SaveToFile(path);
    change(*group);
    ASSERT_TRUE(group->IsModified());
    group->GetFrame(group->Count() - 1)->Undo();
    EXPECT_TRUE(group->IsModified());
  }
}

}  // namespace
