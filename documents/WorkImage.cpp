// Work images: the snapshot stacks, undo and redo, and the load and save steps
// every kind ends with.
#include "documents/WorkBitmaps.h"

#include <algorithm>
#include <cstring>

void TUndoStack::Push(std::unique_ptr<TSelectBitmap> snapshot) {
  if (!Items) Items = std::make_unique<std::vector<std::unique_ptr<TSelectBitmap>>>();
  Items->push_back(std::move(snapshot));
}

void TUndoStack::MarkModified() {
  if (Items)
    for (const std::unique_ptr<TSelectBitmap>& state : *Items) state->Modified = true;
}

std::unique_ptr<TSelectBitmap> TUndoStack::Pop() {
  if (!Count()) return nullptr;
  std::unique_ptr<TSelectBitmap> top = std::move(Items->back());
  Items->pop_back();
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

void TWorkImage::MarkSaved() {
  Modified = false;
  UndoStack.MarkModified();
  RedoStack.MarkModified();
}

void TWorkImage::MarkChangedForGood() {
  Modified = true;
  UndoStack.MarkModified();
  RedoStack.MarkModified();
}

void TWorkImage::LoadFromFile(const std::string& path) {
  FileName = path;
  FileStamp = plat::FileStampOf(path);
  SetForeColor(NearestColor(plat::clBlack));
  SetBackColor(NearestColor(plat::clWhite));
  MarkSaved();
}

void TWorkImage::SaveToFile(const std::string& path) {
  FileName = path;
  FileStamp = plat::FileStampOf(path, true);
  MarkSaved();
}

std::unique_ptr<TSelectBitmap> TWorkImage::Snapshot() const {
  auto snapshot = std::make_unique<TSelectBitmap>();
  snapshot->TSelectBitmap::Assign(*this);
  return snapshot;
}

std::unique_ptr<TSelectBitmap> TWorkImage::UndoState() const {
  try {
    return Snapshot();
  } catch (...) {
    // No memory for the copy: the command goes on without an undo step.
    return nullptr;
  }
}

void TWorkImage::PushUndoState(std::unique_ptr<TSelectBitmap> state) {
  if (state) PushSnapshot(UndoStack, std::move(state));
}

bool TWorkImage::SaveUndo() {
  std::unique_ptr<TSelectBitmap> state = UndoState();
  if (!state) return false;
  PushUndoState(std::move(state));
  return true;
}

bool IsPlainBitmap(const plat::TPersistent& source) {
  return dynamic_cast<const TSelectBitmap*>(&source) && !dynamic_cast<const TWorkImage*>(&source);
}

// Stored bytes, the top byte of 32-bit pixels included: a sub-icon keeps its
// transparency there.
bool SamePixels(const plat::TBitmap* a, const plat::TBitmap* b) {
  if (!a || !b) return a == b;
  if (a->Width() != b->Width() || a->Height() != b->Height() || a->PixelFormat() != b->PixelFormat()) return false;
  if (a->Bits() == b->Bits()) return true;  // still sharing one buffer
  const size_t used = size_t(plat::BytesPerRow(a->Width(), plat::FormatBits(a->PixelFormat())));
  for (int y = 0; y < a->Height(); ++y)
    if (std::memcmp(a->ScanLine(y), b->ScanLine(y), std::min(used, size_t(a->Stride()))) != 0) return false;
  return true;
}

bool SamePalette(const TWorkPalette& a, const TWorkPalette& b) {
  const size_t n = std::min<size_t>(a.Count, MaxPaletteEntries);
  return a.Count == b.Count && std::memcmp(a.Entries, b.Entries, n * sizeof a.Entries[0]) == 0;
}

bool TWorkImage::SameState(const TSelectBitmap& state) const {
  return Width == state.Width && Height == state.Height && GetBitsPerPixel() == state.GetBitsPerPixel() &&
         FloatX == state.FloatX && FloatY == state.FloatY && GetTransparent() == state.GetTransparent() &&
         GetTransparentColor() == state.GetTransparentColor() && SamePalette(*GetPalette(), *state.GetPalette()) &&
         SamePixels(Image.get(), state.Image.get()) && SamePixels(Mask.get(), state.Mask.get()) &&
         SamePixels(Floating.get(), state.Floating.get());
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
