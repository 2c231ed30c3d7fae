// Frames, uniform frames and the frame groups with their list operations.
#include <algorithm>

#include "documents/FrameGroups.h"
#include "documents/PaletteRemap.h"
#include "documents/WorkBitmaps.h"

// ---------------------------------------------------------------------------
// TWorkFrame

void TWorkFrame::Assign(const plat::TPersistent& source) {
  // The frame joins the group before the pixels are copied, so a uniform frame is already at the
  // group's size and depth when TWorkImage::Assign runs. A source that is not a frame leaves the
  // group as it is.
  if (auto* frame = dynamic_cast<const TWorkFrame*>(&source)) SetGroup(frame->Group);
  TWorkImage::Assign(source);
}

// A frame on its own (a temporary copy) falls back to its own name.
std::string TWorkFrame::GetFileName() const { return Group ? Group->FileName : FileName; }

void TWorkFrame::SetFileName(const std::string& path) {
  if (Group) Group->FileName = path;
  else FileName = path;
}

void TWorkFrame::LoadFromFile(const std::string& path) {
  // A frame without a group reads and writes nothing.
  if (Group) Group->LoadFromFile(path);
}

void TWorkFrame::SaveToFile(const std::string& path) {
  if (Group) Group->SaveToFile(path);
}

// ---------------------------------------------------------------------------
// TUniformFrame

bool TUniformFrame::Shared() const { return !LocalPalette && Group; }

plat::TColor TUniformFrame::GetForeColor() const { return Shared() ? Group->ForeColor : ForeColor; }
plat::TColor TUniformFrame::GetBackColor() const { return Shared() ? Group->BackColor : BackColor; }

void TUniformFrame::SetForeColor(plat::TColor color) {
  if (Shared()) Group->ForeColor = color;
  else ForeColor = NearestColor(color);
}

void TUniformFrame::SetBackColor(plat::TColor color) {
  if (Shared()) Group->BackColor = color;
  else BackColor = NearestColor(color);
}

TWorkPalette& TUniformFrame::OwnPalette() const {
  // Made on first use, also from a getter: it is the frame's, not shared state.
  auto& own = const_cast<std::unique_ptr<TWorkPalette>&>(Palette);
  if (!own) own = std::make_unique<TWorkPalette>();
  return *own;
}

TWorkPalette* TUniformFrame::GetPalette() const { return Shared() ? Group->Palette.get() : &OwnPalette(); }

// A group already at the size holds its frames at it: a frame joining a large
// group must not walk all the others.
void TUniformFrame::SetWidth(int w) {
  TSelectBitmap::SetWidth(w);
  // This frame is already at w, so the group's walk over its frames passes it by.
  if (Group && Group->Width != w) Group->SetWidth(w);
}

void TUniformFrame::SetHeight(int h) {
  TSelectBitmap::SetHeight(h);
  if (Group && Group->Height != h) Group->SetHeight(h);
}

void TUniformFrame::SetGroup(TImageGroup* group) {
  // Rejoining the same group does nothing: there is no resize and no palette remap.
  if (group == Group) return;
  Group = group;
  if (!group) return;
  // While AddFrameToWrite runs, the frame takes the group's size with the shared blank mask, and
  // its pixels are left for the reader to write.
  if (group->NewFrameUnfilled) {
    SetSizeUnfilled(group->Width, group->Height, group->BlankMask());
  } else {
    SetWidth(group->Width);
    SetHeight(group->Height);
  }
  SetBitsPerPixel(group->BitsPerPixel);
  // A local palette is turned off and the frame is remapped to the group's palette; a frame
  // already shared is not remapped.
  SetLocalPalette(false);
}

void TUniformFrame::SetLocalPalette(bool flag) {
  if (flag == LocalPalette) return;
  if (flag) UseLocalPalette();
  else LocalPalette = false;
  // Once the flag has changed, GetPalette gives the palette now in force: the frame's own when
  // local, the group's when shared.
  ApplyPalette(*this, *GetPalette(), 0);
}

void TUniformFrame::UseLocalPalette() {
  if (LocalPalette) return;
  if (Group) {
    // Without a group, the own palette and the frame's colours stay as they are.
    OwnPalette() = *Group->Palette;
    ForeColor = Group->ForeColor;
    BackColor = Group->BackColor;
  }
  LocalPalette = true;
}

// ---------------------------------------------------------------------------
// TImageGroup

TImageGroup::TImageGroup() : Palette(std::make_unique<TWorkPalette>()) {}

// The frames go before the palette they may share.
TImageGroup::~TImageGroup() { Frames.Clear(); }

void TImageGroup::SetHeight(int h) {
  Height = h;
  // The frames' own setters would come back here.
  for (TWorkFrame* frame : Frames)
    if (frame->Height != h) frame->TSelectBitmap::SetHeight(h);
}

void TImageGroup::SetWidth(int w) {
  Width = w;
  for (TWorkFrame* frame : Frames)
    if (frame->Width != w) frame->TSelectBitmap::SetWidth(w);
}

void TImageGroup::SetBitsPerPixel(uint8_t bits) {
  if (bits == BitsPerPixel) return;
  BitsPerPixel = bits;
  for (TWorkFrame* frame : Frames) frame->SetBitsPerPixel(bits);
}

std::unique_ptr<TWorkFrame> TImageGroup::CreateFrame() { throw plat::EAbstractError("Abstract Error"); }
std::string TImageGroup::GetColorModes() const { throw plat::EAbstractError("Abstract Error"); }

void TImageGroup::LoadFromFile(const std::string& path) {
  FileName = path;
  // No fingerprint is taken after a load, so ConfirmOverwrite then compares only identity, size
  // and time.
  FileStamp = plat::FileStampOf(path);
  SetModified(false);
}

void TImageGroup::SaveToFile(const std::string& path) {
  FileName = path;
  // The stamp is taken with the fingerprint, so the next save's ConfirmOverwrite also compares the
  // bytes and catches a rewrite that keeps size and time.
  FileStamp = plat::FileStampOf(path, true);
  SetModified(false);
}

TWorkFrame* TImageGroup::NewFrame() {
  std::unique_ptr<TWorkFrame> frame = CreateFrame();
  // This goes through the virtual setters: a shared uniform frame stores the colours in the group,
  // and a local one snaps them to its palette.
  frame->SetForeColor(frame->NearestColor(plat::clBlack));
  frame->SetBackColor(frame->NearestColor(plat::clWhite));
  frame->Modified = true;
  // The caller takes ownership of the frame.
  return frame.release();
}

TWorkFrame* TImageGroup::AddFrame() {
  std::unique_ptr<TWorkFrame> frame(NewFrame());
  // If Add throws, the unique_ptr still deletes the frame; once the frame is listed, Frames holds
  // it.
  Frames.Add(frame.get());
  return frame.release();
}

const plat::TBitmap& TImageGroup::BlankMask() {
  // The mask is rebuilt only when it is missing or no longer at the group's size.
  if (!FBlankMask || FBlankMask->Width() != Width || FBlankMask->Height() != Height)
    FBlankMask = NewUnselectedMask(Width, Height);
  return *FBlankMask;
}

TWorkFrame* TImageGroup::AddFrameToWrite() {
  NewFrameUnfilled = true;
  // The flag goes back to false even when AddFrame throws.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{NewFrameUnfilled};
  return AddFrame();
}

TWorkFrame* TImageGroup::InsertFrame(int index) {
  std::unique_ptr<TWorkFrame> frame(NewFrame());
  // With 3 frames, index 7 appends at 3 and index -2 inserts at 0.
  Frames.Insert(std::clamp(index, 0, Count()), frame.get());
  return frame.release();
}

void TImageGroup::DeleteFrame(int index) {
  // With 3 frames, index 5 becomes 2; with no frames, -1 becomes 0 and Delete fails.
  if (index > Count() - 1) index = Count() - 1;
  if (index < 0) index = 0;
  Frames.Delete(index);
  SetModified(true);
}

bool TImageGroup::IsModified() const {
  // One modified frame makes the whole group modified.
  for (const TWorkFrame* frame : Frames)
    if (frame->Modified) return true;
  return false;
}

void TImageGroup::SetModified(bool flag) {
  for (TWorkFrame* frame : Frames) {
    if (flag) frame->MarkChangedForGood();
    else frame->MarkSaved();
  }
}

// ---------------------------------------------------------------------------
// Image lists

std::unique_ptr<TWorkFrame> TImageListGroup::CreateFrame() {
  auto frame = std::make_unique<TWorkImageListFrame>();
  // Joining the group gives the new frame its size, depth and the shared palette.
  frame->SetGroup(this);
  return frame;
}

std::string TImageListGroup::GetColorModes() const { return ColorModesText({1, 4, 8, 16, 24, 32}); }
