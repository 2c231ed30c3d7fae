#pragma once
// Multi-image documents: a group owns an ordered list of frames; each frame is
// a work image that knows its group.
#include <cstdint>
#include <memory>
#include <string>

#include "documents/WorkBitmaps.h"
#include "platform/system/Containers.h"

class TImageGroup;

// A frame's file name, load and save are its group's.
class TWorkFrame : public TWorkImage {
public:
  TWorkFrame() = default;
  const char* ClassName() const override { return "TWorkFrame"; }
  // From another frame: joins that frame's group before the pixels are copied.
  void Assign(const plat::TPersistent& source) override;
  std::string GetFileName() const override;
  void SetFileName(const std::string& path) override;
  // The whole group is read or written.
  void LoadFromFile(const std::string& path) override;
  void SaveToFile(const std::string& path) override;
  virtual void SetGroup(TImageGroup* group) { Group = group; }

  TImageGroup* Group = nullptr;  // not owned

protected:
  explicit TWorkFrame(TNoPalette none) : TWorkImage(none) {}
};

// Size and depth are always the group's; palette and work colours are the
// group's unless the frame keeps a local palette.
class TUniformFrame : public TWorkFrame {
public:
  // A frame's own palette is made when it first needs one: a long animation
  // of frames sharing their group's would otherwise carry a kilobyte each.
  TUniformFrame() : TWorkFrame(TNoPalette{}) {}
  const char* ClassName() const override { return "TUniformFrame"; }
  plat::TColor GetForeColor() const override;
  plat::TColor GetBackColor() const override;
  // Group colours are stored unsnapped; local ones snap to the local palette.
  void SetForeColor(plat::TColor color) override;
  void SetBackColor(plat::TColor color) override;
  TWorkPalette* GetPalette() const override;
  // Resizes the whole group.
  void SetWidth(int w) override;
  void SetHeight(int h) override;
  // Takes the new group's size and depth and drops a local palette.
  void SetGroup(TImageGroup* group) override;
  // On: a copy of the group's palette and colours. Either way the frame is
  // remapped to the palette now in force.
  void SetLocalPalette(bool flag);
  // On without the remap, for a frame whose palette and pixels are written
  // next (a file being read): remapping a whole screen of pixels that are
  // then replaced made large GIFs slow to open.
  void UseLocalPalette();
  // A step that changed the whole group (TImageGroup::SaveGroupUndo) is
  // taken back, and offered, only for every frame of the group at once.
  void Undo() override;
  void Redo() override;
  bool CanUndo() const override;
  bool CanRedo() const override;

  bool LocalPalette = false;

private:
  bool Shared() const;
  TWorkPalette& OwnPalette() const;
  void ReplayGroupStep(TUndoStack TWorkImage::*from, TUndoStack TWorkImage::*to);
};

class TWorkImageListFrame : public TUniformFrame {
public:
  const char* ClassName() const override { return "TWorkImageListFrame"; }
};

// Owns its frames and the palette that frames without a local one share.
// A group cannot be assigned.
class TImageGroup : public plat::TPersistent {
public:
  TImageGroup();
  ~TImageGroup() override;
  TImageGroup(const TImageGroup&) = delete;
  TImageGroup& operator=(const TImageGroup&) = delete;
  const char* ClassName() const override { return "TImageGroup"; }

  // The navigator appends the frame's index to this.
  virtual std::string GetFrameName() const { return "Child"; }
  // Every frame takes the new size; frames already at it are skipped.
  virtual void SetHeight(int h);
  virtual void SetWidth(int w);
  virtual void SetBitsPerPixel(uint8_t bits);
  virtual TWorkFrame* GetFrame(int index) const { return Frames.Items(index); }
  // A new frame of the kind, attached to this group (EAbstractError here).
  virtual std::unique_ptr<TWorkFrame> CreateFrame();
  virtual std::string GetColorModes() const;  // EAbstractError here
  // Kinds read or write the file first, then call these.
  virtual void LoadFromFile(const std::string& path);
  virtual void SaveToFile(const std::string& path);

  int Count() const { return Frames.Count(); }
  // The index is clamped to 0..Count.
  TWorkFrame* InsertFrame(int index);
  TWorkFrame* AddFrame();
  // As AddFrame, for a reader that writes every pixel of the frame next: its
  // picture is not filled first.
  TWorkFrame* AddFrameToWrite();
  // The index is clamped to the frames there are; every remaining frame
  // becomes modified. EListError without frames.
  void DeleteFrame(int index);
  bool IsModified() const;
  // False: the group is its file (TWorkImage::MarkSaved of every frame).
  // True: it changed in a way no frame's undo takes back.
  void SetModified(bool flag);
  // Before a change of the whole group (its size, depth or shared palette):
  // one undo step of every frame, undone and redone for all of them together,
  // so that no frame comes back at a size or depth other than its group's.
  // Frames that keep their own size and depth (sub-icons) take plain steps;
  // sharingPaletteOnly leaves out frames with a palette of their own.
  void SaveGroupUndo(bool sharingPaletteOnly = false);

  plat::TObjectList<TWorkFrame> Frames;
  std::unique_ptr<TWorkPalette> Palette;
  std::string FileName;
  // What FileName led to when the group was read from it or saved there.
  plat::TFileStamp FileStamp;
  uint8_t BitsPerPixel = 0;
  int Height = 0, Width = 0;
  plat::TColor ForeColor = plat::clBlack;
  plat::TColor BackColor = plat::clBlack;
  bool Transparent = false;

private:
  friend class TUniformFrame;
  TWorkFrame* NewFrame();
  // An unselected mask of the group's size, whose pixels the frames that
  // AddFrameToWrite makes share.
  const plat::TBitmap& BlankMask();
  bool NewFrameUnfilled = false;  // while AddFrameToWrite makes one
  std::unique_ptr<plat::TBitmap> FBlankMask;
};

// Image lists have no file format: load and save only do the bookkeeping.
class TImageListGroup : public TImageGroup {
public:
  const char* ClassName() const override { return "TImageListGroup"; }
  std::string GetFrameName() const override { return "Img"; }
  std::unique_ptr<TWorkFrame> CreateFrame() override;
  std::string GetColorModes() const override;
};

struct TIconEntryRead;

// A sub-icon: its own size, depth, palette and work colours. Always
// transparent; transparent and screen-inverting pixels carry the marker colours.
class TIconFrame : public TWorkFrame {
public:
  TIconFrame();
  ~TIconFrame() override;
  const char* ClassName() const override { return "TIconFrame"; }
  // The markers are kept as they are; other colours snap to the palette.
  void SetForeColor(plat::TColor color) override;
  void SetBackColor(plat::TColor color) override;
  bool GetTransparent() const override { return true; }
  void SetTransparent(bool) override {}
  plat::TColor GetTransparentColor() const override { return clMarkTransparent; }
  void SetTransparentColor(plat::TColor) override {}
  std::string GetColorModes() const override;
  plat::TColor GetInvColor() const { return clMarkInverting; }

  // What the file held for the sub-icon, while the sub-icon is the file's;
  // its own, not copied by Assign.
  std::unique_ptr<const TIconEntryRead> Read;
};

// An ICO file. The group's size and depth only remember what a new document
// was given; the sub-icons keep their own.
class TIconGroup : public TImageGroup {
public:
  const char* ClassName() const override { return "TIconGroup"; }
  std::string GetFrameName() const override { return "SubIcon"; }
  void SetHeight(int h) override { Height = h; }
  void SetWidth(int w) override { Width = w; }
  void SetBitsPerPixel(uint8_t bits) override { BitsPerPixel = bits; }
  std::unique_ptr<TWorkFrame> CreateFrame() override;
  std::string GetColorModes() const override;
  // Appends one sub-icon per directory entry. A file that cannot be read
  // whole raises EInvalidGraphic or a stream error and leaves the group as it was.
  void LoadFromFile(const std::string& path) override;
  void SaveToFile(const std::string& path) override;
};
