#pragma once
// The document classes: the selectable bitmap behind every image, the work
// images with their undo and redo stacks, and the BMP and JPEG documents.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/GraphUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/PictureEdits.h"
#include "platform/system/Files.h"
#include "platform/system/Persistent.h"

// A selection mask of w x h with nothing selected (white), on the mono palette.
std::unique_ptr<plat::TBitmap> NewUnselectedMask(int w, int h);

// A 32-bit image with a 1-bit selection mask (black = selected), an optional
// floating selection, the palette in force, the colour depth, transparency and
// the two work colours. Image, Mask and Floating always share Width x Height.
class TSelectBitmap : public plat::TPersistent {
public:
  TSelectBitmap();
  ~TSelectBitmap() override;
  TSelectBitmap(const TSelectBitmap&) = delete;
  TSelectBitmap& operator=(const TSelectBitmap&) = delete;

  const char* ClassName() const override { return "TSelectBitmap"; }
  // From another TSelectBitmap: its whole editable state (not the work colours).
  // From a platform graphic: its picture, depth, palette and transparency.
  void Assign(const plat::TPersistent& source) override;

  virtual plat::TColor GetForeColor() const { return ForeColor; }
  virtual plat::TColor GetBackColor() const { return BackColor; }
  virtual void SetForeColor(plat::TColor color);
  virtual void SetBackColor(plat::TColor color);
  virtual uint8_t GetBitsPerPixel() const { return BitsPerPixel; }
  // Only the value: converting pixels is the job of the colour-depth change.
  virtual void SetBitsPerPixel(uint8_t bits) { BitsPerPixel = bits; }
  // The palette in force; kinds may hand out a shared buffer.
  virtual TWorkPalette* GetPalette() const { return Palette.get(); }
  virtual bool GetTransparent() const { return Transparent; }
  virtual void SetTransparent(bool value) { Transparent = value; }
  virtual void SetWidth(int w);
  virtual void SetHeight(int h);
  // Both at once, the picture's pixels unset: for a reader that writes every
  // one next. Nothing is selected: the mask shares the pixels of blank, an
  // unselected mask of that size, until the selection changes.
  void SetSizeUnfilled(int w, int h, const plat::TBitmap& blank);
  virtual plat::TColor GetTransparentColor() const { return TransparentColor; }
  virtual void SetTransparentColor(plat::TColor color) { TransparentColor = color; }
  virtual std::string GetColorModes() const;
  // Makes the clipboard's bitmap the floating selection, at (0, 0); false,
  // and nothing changed, without one.
  virtual bool PasteFromClipboard(int ditherMode);

  void ClearSelection();
  // Lifts the selected pixels into Floating; with erase they leave fill behind.
  void FloatSelection(bool erase, plat::TColor fill);
  // The selected pixels of the image take fill; the layer is not touched.
  void EraseSelection(plat::TColor fill);
  // Merges Floating at (FloatX, FloatY) and moves the mask with it.
  void DropSelection();
  // Needs at least one selected pixel.
  void CopySelection(bool cut, plat::TColor fill);
  void ClearFloating();
  void DiscardFloating();
  // At 8 bits or less the nearest colour of the palette in force.
  plat::TColor NearestColor(plat::TColor color) const;
  void ImageChanged() { Modified = true; }
  // As Assign from a bitmap read from a file, but its pixels are taken instead
  // of copied; the bitmap is left with what the document held. stored is the
  // pixel format of the file, which the bitmap may already have widened: it
  // gives the depth, and at 8 bits or less the bitmap's palette is the document's.
  void TakeBitmap(plat::TBitmap& bitmap, plat::TPixelFormat stored);
  // The same for a 32-bit bitmap of a picture of depth bits.
  void TakeBitmap(plat::TBitmap& bitmap, uint8_t depth);

  std::unique_ptr<plat::TBitmap> Image;
  std::unique_ptr<plat::TBitmap> Mask;
  std::unique_ptr<plat::TBitmap> Floating;
  // Kinds that mostly use another's palette make their own only when needed.
  std::unique_ptr<TWorkPalette> Palette;
  uint8_t BitsPerPixel = 0;
  int FloatX = 0, FloatY = 0;
  int Width = 1, Height = 1;
  bool Modified = false;
  bool Transparent = false;
  // In a document that tracks them, what its picture went through since its
  // file was read or written (the Round-th time); an undo state keeps the
  // document's as they were, and what the step after it did. Assign leaves them.
  plat::TPictureEdits Edits;
  plat::TPictureEdits Step;
  uint32_t Round = 0;
  plat::TColor TransparentColor = plat::clBlack;
  plat::TColor ForeColor = plat::clBlack;
  plat::TColor BackColor = plat::clBlack;

protected:
  // Without a palette of its own: the kind makes one when it needs it.
  struct TNoPalette {};
  explicit TSelectBitmap(TNoPalette);

private:
  void AssignSelectBitmap(const TSelectBitmap& source);
  void AssignGraphic(const plat::TGraphic& source);
  void AdoptPicture(plat::TBitmap& picture, const plat::TGraphic& source, uint8_t depth,
                    plat::TColor transparentColor);
  void BindImage();
};

constexpr int MaxUndoSnapshots = 8;

// Last in, first out; owns the snapshots it holds.
class TUndoStack {
public:
  int Count() const { return Items ? int(Items->size()) : 0; }
  void Push(std::unique_ptr<TSelectBitmap> snapshot);
  std::unique_ptr<TSelectBitmap> Pop();  // nullptr when empty
  const TSelectBitmap* Top() const { return Count() ? Items->back().get() : nullptr; }
  void DropBottom() { Items->erase(Items->begin()); }
  void Clear() { Items.reset(); }
  // Every state it holds differs from the document's file.
  void MarkModified();

private:
  // A few items at most, made at the first step: every frame of a long
  // animation has two stacks, mostly empty.
  std::unique_ptr<std::vector<std::unique_ptr<TSelectBitmap>>> Items;
};

// Keeps at most MaxUndoSnapshots, dropping the oldest.
void PushSnapshot(TUndoStack& stack, std::unique_ptr<TSelectBitmap> snapshot);
std::unique_ptr<TSelectBitmap> PopSnapshot(TUndoStack& stack);

// A document: a file name, load and save, undo and redo.
class TWorkImage : public TSelectBitmap {
public:
  TWorkImage() = default;
  ~TWorkImage() override;
  const char* ClassName() const override { return "TWorkImage"; }

  virtual std::string GetFileName() const { return FileName; }
  virtual void SetFileName(const std::string& path) { FileName = path; }
  // Kinds read or write the file first, then call these.
  virtual void LoadFromFile(const std::string& path);
  virtual void SaveToFile(const std::string& path);

  // False when the snapshot could not be made.
  bool SaveUndo();
  // SaveUndo in two halves, for a command that takes a step only when it
  // changed something: the state now (nullptr when it cannot be made) ...
  std::unique_ptr<TSelectBitmap> UndoState() const;
  // ... and that state pushed as the newest undo step.
  void PushUndoState(std::unique_ptr<TSelectBitmap> state);
  // The document still is what UndoState gave: pixels, selection, size,
  // depth, palette, transparency and what the kind keeps beside them.
  virtual bool SameState(const TSelectBitmap& state) const;
  virtual void Undo();
  virtual void Redo();
  virtual bool CanUndo() const { return UndoStack.Count() > 0; }
  virtual bool CanRedo() const { return RedoStack.Count() > 0; }
  void ClearUndo();
  // A snapshot's Modified tells whether its state differs from the file, and
  // undo and redo bring it back with the state: after a save or load the
  // state now is the file's, every other one on the stacks is not, so undo
  // past the save point marks the document modified and a return to it
  // unmodified. A save point that fell off the bounded stack is gone.
  void MarkSaved();
  // The document changed in a way its own undo does not take back (a frame
  // of its group deleted, the group's loop count): neither it nor any state
  // of its history is the file's.
  void MarkChangedForGood();

  std::string FileName;
  // What FileName led to when the document was read from it or saved there.
  plat::TFileStamp FileStamp;
  TUndoStack UndoStack;
  TUndoStack RedoStack;

protected:
  explicit TWorkImage(TNoPalette none) : TSelectBitmap(none) {}
  // An undo state: the pixels, selection and palette, and what a kind keeps
  // beside them (quality, delay, comments ...), which Restore brings back.
  virtual std::unique_ptr<TSelectBitmap> Snapshot() const;
  virtual void Restore(const TSelectBitmap& state) { Assign(state); }
  // Kinds whose save keeps what the edits did not reach keep Edits up to date.
  virtual bool TracksEdits() const { return false; }

private:
  // The step from state to now, added to Edits.
  plat::TPictureEdits NoteStep(const TSelectBitmap& state);
  void RestoreEdits(const TSelectBitmap& state, const plat::TPictureEdits& step);
  uint32_t LoadedRound = 0;  // the Round the last load began
};

// Stored bytes the same, the top byte of 32-bit pixels included; at once
// while the two still share one buffer.
bool SamePixels(const plat::TBitmap* a, const plat::TBitmap* b);
// The same count of colours, and the same colours.
bool SamePalette(const TWorkPalette& a, const TWorkPalette& b);

// A plain selectable bitmap, such as the edit buffer or an undo state, is no
// other kind of document: assigning it keeps the fields a kind adds.
bool IsPlainBitmap(const plat::TPersistent& source);

class TWorkBitmap : public TWorkImage {
public:
  TWorkBitmap();
  ~TWorkBitmap() override;
  const char* ClassName() const override { return "TWorkBitmap"; }
  std::string GetColorModes() const override;
  // A 32-bit file's alpha loads into the top byte of the pixels (255 - alpha)
  // and is saved back where the file kept it.
  void LoadFromFile(const std::string& path) override;
  // A picture still of the file's size, depth and palette is written into the
  // file's own bytes: those of every pixel no edit changed stay.
  void SaveToFile(const std::string& path) override;

private:
  // What the document's file holds; its own, not copied by Assign.
  struct TReadFile;
  std::shared_ptr<const TReadFile> Read;
};

namespace plat {
class TJPEGImage;
}

class TWorkJpeg : public TWorkImage {
public:
  TWorkJpeg();
  ~TWorkJpeg() override;
  const char* ClassName() const override { return "TWorkJpeg"; }
  // Quality follows a TWorkJpeg source and stays for a plain bitmap (the
  // edit buffer); any other kind gives 90.
  void Assign(const plat::TPersistent& source) override;
  bool SameState(const TSelectBitmap& state) const override;
  std::string GetColorModes() const override;
  void LoadFromFile(const std::string& path) override;
  void SaveToFile(const std::string& path) override;

  uint8_t Quality = 90;  // a new picture is coded as a loaded one would be

protected:
  std::unique_ptr<TSelectBitmap> Snapshot() const override;
  bool TracksEdits() const override { return true; }

private:
  // What the document's file holds; its own, not copied by Assign.
  struct TSavedFile;
  void Remember(const plat::TJPEGImage& picture, const plat::TBitmap& image);
  plat::TPictureEdits EditsSinceFile() const;
  std::shared_ptr<const TSavedFile> Saved;
};
