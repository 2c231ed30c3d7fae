// What a JPEG document notes of its edits since its file was read or
// written, through steps, undo, redo and saves: a save keeps the file's
// blocks outside it, so the note may hold more than an edit changed, never less.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "documents/EditSteps.h"
#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"

using namespace fixtures;

namespace {

// The edits as text: "none", "whole", "turn 3" and an area "x0,y0-x1,y1".
std::string Noted(const plat::TPictureEdits& e) {
  std::string s;
  if (e.Whole) s += "whole ";
  // The area prints as Left,Top-Right,Bottom, with Right and Bottom one past the last pixel: the
  // single pixel at (5,2) prints "5,2-6,3".
  if (!e.Area.IsEmpty())
    s += std::to_string(e.Area.Left) + "," + std::to_string(e.Area.Top) + "-" + std::to_string(e.Area.Right) + "," +
         std::to_string(e.Area.Bottom) + " ";
  if (e.Turn) s += "turn " + std::to_string(e.Turn) + " ";
  // Each part ends in a space, so the last character is cut; with no part at all the text is
  // "none". A pixel followed by a mirror, for instance, reads "whole 5,2-6,3 turn 4".
  return s.empty() ? "none" : s.substr(0, s.size() - 1);
}

// Takes the undo state before act runs and pushes it afterwards, as a command does, so that one
// undo takes back exactly what act did.
void Step(TWorkJpeg& doc, const std::function<void(TWorkJpeg&)>& act) {
  auto before = doc.UndoState();
  act(doc);
  doc.PushUndoState(std::move(before));
}

TEST(JpegEdits, NotedThroughStepsUndoAndSaves) {
  TempDir dir;
  const std::string path = dir.File("a.jpg");
  const auto pixel = [](int x, int y) {
    return [x, y](TWorkJpeg& d) { Step(d, [x, y](TWorkJpeg& e) { e.Image->SetPixelColor(x, y, plat::clRed); }); };
  };
  // The transform is called on the document itself, so one step turns or mirrors the whole
  // picture.
  const auto turn = [](void (*t)(TSelectBitmap&)) { return [t](TWorkJpeg& d) { Step(d, [t](TWorkJpeg& e) { t(e); }); }; };
  const std::function<void(TWorkJpeg&)> undo = [](TWorkJpeg& d) { d.Undo(); };
  const std::function<void(TWorkJpeg&)> redo = [](TWorkJpeg& d) { d.Redo(); };
  const std::function<void(TWorkJpeg&)> save = [path](TWorkJpeg& d) { d.SaveToFile(path); };
  // A state pushed with nothing changed after it gives no reach for the step, and the note can
  // only be "whole".
  const std::function<void(TWorkJpeg&)> unknown = [](TWorkJpeg& d) { d.SaveUndo(); };
  // Reads the file that save writes at the same path; an undo after it returns to a state from
  // before the read, which again is noted only as "whole".
  const std::function<void(TWorkJpeg&)> load = [path](TWorkJpeg& d) { d.LoadFromFile(path); };
  struct Case {
    const char* Name;
    std::vector<std::function<void(TWorkJpeg&)>> Steps;
    const char* Edits;
  };
  // Two pixels note the union of their areas: 5,2-6,3 with 1,6-2,7 gives 1,2-6,7. A save clears
  // the note, so an undo after it notes the taken-back pixel, and a redo back to the saved state
  // notes nothing.
  const Case cases[] = {
      {"one pixel", {pixel(5, 2)}, "5,2-6,3"},
      {"two pixels", {pixel(5, 2), pixel(1, 6)}, "1,2-6,7"},
      {"an edit taken back", {pixel(5, 2), undo}, "none"},
      {"taken back and again", {pixel(5, 2), undo, redo}, "5,2-6,3"},
      {"saved, then taken back", {pixel(5, 2), save, undo}, "5,2-6,3"},
      {"saved, taken back and again", {pixel(5, 2), save, undo, redo}, "none"},
      {"a quarter turn", {turn(RotateImage90)}, "turn 3"},
      {"turned and back", {turn(RotateImage90), turn(RotateImage90ccw)}, "none"},
      {"a turn taken back", {turn(RotateImage180), undo}, "none"},
      {"turned after a save, taken back", {turn(MirrorImageH), save, undo}, "turn 2"},
      {"a pixel, then a turn", {pixel(5, 2), turn(MirrorImageV)}, "whole 5,2-6,3 turn 4"},
      {"a step of unknown reach", {unknown}, "whole"},
      {"a state from before a load", {pixel(5, 2), load, undo}, "whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Saved and read again, so that each case starts from a file just read and with nothing noted.
    auto doc = Picture<TWorkJpeg>({"rrrrgggg", "rrkrgggg", "bbbb.y..", "bbbb....", "........", "........",
                                   "........", "........"});
    doc->SaveToFile(path);
    doc->LoadFromFile(path);
    for (const auto& s : c.Steps) s(*doc);
    EXPECT_EQ(Noted(doc->Edits), c.Edits);
  }
}

}  // namespace
