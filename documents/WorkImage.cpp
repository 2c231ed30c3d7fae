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
  Edits = {};
  LoadedRound = ++Round;
}

void TWorkImage::SaveToFile(const std::string& path) {
  FileName = path;
  FileStamp = plat::FileStampOf(path, true);
  MarkSaved();
  Edits = {};
  ++Round;
}

std::unique_ptr<TSelectBitmap> TWorkImage::Snapshot() const {
  auto snapshot = std::make_unique<TSelectBitmap>();
  snapshot->TSelectBitmap::Assign(*this);
  return snapshot;
}

std::unique_ptr<TSelectBitmap> TWorkImage::UndoState() const {
  try {
    std::unique_ptr<TSelectBitmap> state = Snapshot();
    state->Edits = Edits;
    state->Round = Round;
    return state;
  } catch (...) {
    // No memory for the copy: the command goes on without an undo step.
    return nullptr;
  }
}

void TWorkImage::PushUndoState(std::unique_ptr<TSelectBitmap> state) {
  if (TracksEdits() && !state) Edits.Whole = true;  // a step whose start is unknown
  if (!state) return;
  if (TracksEdits()) state->Step = NoteStep(*state);
  PushSnapshot(UndoStack, std::move(state));
}

bool TWorkImage::SaveUndo() {
  std::unique_ptr<TSelectBitmap> state = UndoState();
  if (!state) return false;
  // The step is still to come: whatever it does is not known here.
  if (TracksEdits()) Edits.Whole = state->Step.Whole = true;
  PushSnapshot(UndoStack, std::move(state));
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

namespace {

// The rectangle holding every pixel of a that differs in b, found from the
// first and last rows that differ inwards; whole when their sizes differ.
plat::TRect ChangedArea(const plat::TBitmap& a, const plat::TBitmap& b, bool& whole) {
  const int w = a.Width(), h = a.Height();
  whole = w != b.Width() || h != b.Height() || a.PixelFormat() != b.PixelFormat();
  if (whole || a.Bits() == b.Bits()) return {};
  const size_t bits = size_t(plat::FormatBits(a.PixelFormat()));
  const size_t used = std::min(size_t(plat::BytesPerRow(w, int(bits))), size_t(a.Stride()));
  const auto same = [&](int y) { return std::memcmp(a.ScanLine(y), b.ScanLine(y), used) == 0; };
  int top = 0, bottom = h;
  while (top < h && same(top)) ++top;
  if (top == h) return {};
  while (same(bottom - 1)) --bottom;
  if (bits < 8) return plat::Rect(0, top, w, bottom);
  const size_t pixel = bits / 8;
  size_t left = used / pixel, right = 0;  // in pixels
  for (int y = top; y < bottom; ++y) {
    const uint8_t *p = a.ScanLine(y), *q = b.ScanLine(y);
    if (std::memcmp(p, q, left * pixel) != 0) {
      size_t i = 0;
      while (std::memcmp(p + i * pixel, q + i * pixel, pixel) == 0) ++i;
      left = i;
    }
    const size_t from = std::max(right, left);
    if (std::memcmp(p + from * pixel, q + from * pixel, (size_t(w) - from) * pixel) != 0) {
      size_t j = size_t(w);
      while (std::memcmp(p + (j - 1) * pixel, q + (j - 1) * pixel, pixel) == 0) --j;
      right = j;
    }
  }
  return plat::Rect(int(left), top, int(right), bottom);
}

}  // namespace

plat::TPictureEdits TWorkImage::NoteStep(const TSelectBitmap& state) {
  plat::TPictureEdits step;
  // A rotation or mirror noted its turn in Edits as it went.
  step.Turn = plat::ThenTurn(plat::InverseTurn(state.Edits.Turn), Edits.Turn);
  if (step.Turn == plat::trNone) {
    step.Area = ChangedArea(*state.Image, *Image, step.Whole);
    Edits.Then(step);
  }
  return step;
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
    std::unique_ptr<TSelectBitmap> redo = Snapshot();
    redo->Edits = Edits;
    redo->Round = Round;
    redo->Step = state->Step;
    PushSnapshot(RedoStack, std::move(redo));
  } catch (...) {
    // The step stays undoable.
    UndoStack.Push(std::move(state));
    throw;
  }
  Restore(*state);
  RestoreEdits(*state, state->Step.Inverse());
}

void TWorkImage::Redo() {
  if (!CanRedo()) return;
  std::unique_ptr<TSelectBitmap> state = PopSnapshot(RedoStack);
  if (std::unique_ptr<TSelectBitmap> undo = UndoState()) {
    undo->Step = state->Step;
    PushSnapshot(UndoStack, std::move(undo));
  }
  Restore(*state);
  RestoreEdits(*state, state->Step);
}

// A state taken since the file was last read or written brings its edits
// back; an older one adds the step taken back or again.
void TWorkImage::RestoreEdits(const TSelectBitmap& state, const plat::TPictureEdits& step) {
  if (!TracksEdits()) return;
  if (state.Round == Round) Edits = state.Edits;
  else if (state.Round < LoadedRound) Edits.Whole = true;  // a picture of another file
  else Edits.Then(step);
}
