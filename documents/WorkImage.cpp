// Work images: the snapshot stacks, undo and redo, and the load and save steps
// every kind ends with.
#include "documents/WorkBitmaps.h"

std::unique_ptr<TSelectBitmap> TUndoStack::Pop() {
  if (Items.empty()) return nullptr;
  std::unique_ptr<TSelectBitmap> top = std::move(Items.back());
  Items.pop_back();
  return top;
}

void PushSnapshot(TUndoStack& stack, std::unique_ptr<TSelectBitmap> snapshot) {
  stack.Push(std::move(snapshot));
  while (stack.Count() > MaxUndoSnapshots) stack.DropBottom();
}

std::unique_ptr<TSelectBitmap> PopSnapshot(TUndoStack& stack) { return stack.Pop(); }

TWorkImage::~TWorkImage() { ClearUndo(); }

void TWorkImage::ClearUndo() {
  UndoStack.Clear();
  RedoStack.Clear();
}

void TWorkImage::LoadFromFile(const std::string& path) {
  FileName = path;
  SetForeColor(NearestColor(plat::clBlack));
  SetBackColor(NearestColor(plat::clWhite));
  Modified = false;
}

void TWorkImage::SaveToFile(const std::string& path) {
  FileName = path;
  Modified = false;
}

std::unique_ptr<TSelectBitmap> TWorkImage::Snapshot() const {
  auto snapshot = std::make_unique<TSelectBitmap>();
  snapshot->TSelectBitmap::Assign(*this);
  return snapshot;
}

bool TWorkImage::SaveUndo() {
  try {
    PushSnapshot(UndoStack, Snapshot());
    return true;
  } catch (...) {
    return false;
  }
}

void TWorkImage::Undo() {
  if (!CanUndo()) return;
  std::unique_ptr<TSelectBitmap> state = PopSnapshot(UndoStack);
  try {
    PushSnapshot(RedoStack, Snapshot());
  } catch (...) {
    // The step stays undoable.
    UndoStack.Push(std::move(state));
    throw;
  }
  Restore(*state);
}

void TWorkImage::Redo() {
  if (!CanRedo()) return;
  std::unique_ptr<TSelectBitmap> state = PopSnapshot(RedoStack);
  SaveUndo();
  Restore(*state);
}
