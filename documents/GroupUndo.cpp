// Undo steps that span a whole group of uniform frames.
#include <memory>
#include <vector>

#include "documents/FrameGroups.h"

namespace {

// What a group-wide step takes back of the group itself, and the frames it
// was taken of. One object is shared by the step's entries on those frames'
// stacks, which is how they are known to belong together.
struct TGroupFields {
  int Width = 0, Height = 0;
  uint8_t BitsPerPixel = 0;
  TWorkPalette Palette;
  std::vector<const TWorkFrame*> Members;
};

// A frame's entry of a group-wide step: the frame's own state and the group's.
// Its own Modified is the frame's, which a save marks.
struct TGroupStepState : TSelectBitmap {
  std::unique_ptr<TSelectBitmap> Frame;
  std::shared_ptr<const TGroupFields> Group;
};

std::shared_ptr<TGroupFields> GroupFields(const TImageGroup& group, const std::vector<TUniformFrame*>& members) {
  auto fields = std::make_shared<TGroupFields>();
  fields->Width = group.Width;
  fields->Height = group.Height;
  fields->BitsPerPixel = group.BitsPerPixel;
  fields->Palette = *group.Palette;
  fields->Members.assign(members.begin(), members.end());
  return fields;
}

const TGroupFields* StepOf(const TUndoStack& stack) {
  const auto* step = dynamic_cast<const TGroupStepState*>(stack.Top());
  return step ? step->Group.get() : nullptr;
}

// The step's frames that are still in the group; empty when one is gone or
// has a later step of its own on top, so the step is not offered.
std::vector<TUniformFrame*> Members(const TImageGroup& group, const TGroupFields* step, TUndoStack TWorkImage::*stack) {
  std::vector<TUniformFrame*> frames;
  for (const TWorkFrame* member : step->Members) {
    TUniformFrame* found = nullptr;
    for (TWorkFrame* f : group.Frames)
      if (f == member) found = dynamic_cast<TUniformFrame*>(f);
    if (!found || StepOf(found->*stack) != step) return {};
    frames.push_back(found);
  }
  return frames;
}

}  // namespace

// The states it replaces are taken first: a copy that fails leaves every
// stack as it was.
void TUniformFrame::ReplayGroupStep(TUndoStack TWorkImage::*from, TUndoStack TWorkImage::*to) {
  if (!Group) return;
  TImageGroup& group = *Group;
  const TGroupFields* step = StepOf(this->*from);
  const std::vector<TUniformFrame*> frames = Members(group, step, from);
  if (frames.empty()) return;
  const std::shared_ptr<const TGroupFields> now = GroupFields(group, frames);
  std::vector<std::unique_ptr<TSelectBitmap>> replaced;
  for (TUniformFrame* f : frames) {
    auto state = std::make_unique<TGroupStepState>();
    state->Frame = f->Snapshot();
    state->Modified = f->Modified;
    state->Group = now;
    replaced.push_back(std::move(state));
  }
  std::vector<std::unique_ptr<TSelectBitmap>> steps;
  for (size_t i = 0; i < frames.size(); ++i) {
    steps.push_back(PopSnapshot(frames[i]->*from));
    PushSnapshot(frames[i]->*to, std::move(replaced[i]));
  }
  const TGroupFields& old = *static_cast<TGroupStepState&>(*steps.front()).Group;
  // The size first, in one pass, so that no frame's own resizing of the
  // group comes back to frames not yet restored; a frame added since takes
  // the group's size and depth with the others.
  group.SetWidth(old.Width);
  group.SetHeight(old.Height);
  group.SetBitsPerPixel(old.BitsPerPixel);
  *group.Palette = old.Palette;
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i]->Restore(*static_cast<TGroupStepState&>(*steps[i]).Frame);
    frames[i]->Modified = steps[i]->Modified;
  }
}

void TImageGroup::SaveGroupUndo(bool sharingPaletteOnly) {
  std::vector<TUniformFrame*> members;
  for (TWorkFrame* f : Frames)
    if (auto* u = dynamic_cast<TUniformFrame*>(f); u && !(sharingPaletteOnly && u->LocalPalette)) members.push_back(u);
  const std::shared_ptr<const TGroupFields> fields = GroupFields(*this, members);
  for (TWorkFrame* f : Frames) {
    auto* u = dynamic_cast<TUniformFrame*>(f);
    if (u && sharingPaletteOnly && u->LocalPalette) continue;
    std::unique_ptr<TSelectBitmap> state = f->UndoState();
    if (!state || !u) {
      f->PushUndoState(std::move(state));
      continue;
    }
    auto step = std::make_unique<TGroupStepState>();
    step->Modified = state->Modified;
    step->Frame = std::move(state);
    step->Group = fields;
    f->PushUndoState(std::move(step));
  }
}

bool TUniformFrame::CanUndo() const {
  const TGroupFields* step = StepOf(UndoStack);
  if (!step) return TWorkFrame::CanUndo();
  return Group && !Members(*Group, step, &TWorkImage::UndoStack).empty();
}

bool TUniformFrame::CanRedo() const {
  const TGroupFields* step = StepOf(RedoStack);
  if (!step) return TWorkFrame::CanRedo();
  return Group && !Members(*Group, step, &TWorkImage::RedoStack).empty();
}

void TUniformFrame::Undo() {
  if (!StepOf(UndoStack)) return TWorkFrame::Undo();
  ReplayGroupStep(&TWorkImage::UndoStack, &TWorkImage::RedoStack);
}

void TUniformFrame::Redo() {
  if (!StepOf(RedoStack)) return TWorkFrame::Redo();
  ReplayGroupStep(&TWorkImage::RedoStack, &TWorkImage::UndoStack);
}
