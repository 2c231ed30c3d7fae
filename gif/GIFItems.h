#pragma once
// The items of a GIF stream: header, frames, trailer, the owning item lists
// and the picture side that the items report to.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFBase.h"
#include "gif/GIFColorMap.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Palette.h"
#include "platform/system/Persistent.h"
#include "platform/system/Stream.h"
#include "platform/system/Types.h"

class TGIFOwner;
class TGIFSubImage;
class TGIFExtension;
class TGIFGraphicControlExtension;

// What the reader parsed of one item of frames, for writing it back as read:
// its blocks in file order (bytes between blocks that it stepped over are in
// none), and what it made of them.
enum TGIFBlockKind : uint8_t { bkImage, bkControl, bkComment, bkText, bkLoop, bkApplication, bkOther };
struct TGIFBlockSpan {
  int64_t Start = 0;  // in the stream read
  uint32_t Size = 0;
  TGIFBlockKind Kind = bkOther;
};
struct TGIFFrameRecord {
  std::vector<TGIFBlockSpan> Blocks;
  int16_t Control = -1;  // the block of the control extension the image took, -1 for none
  // The image's data ended with its zero-length sub-block; when not, the end
  // of the data cut it, at CutBlock (the offset in the image's span of a
  // sub-block's size byte that promised more than there was; 0 for none).
  bool Terminated = true;
  uint32_t CutBlock = 0;
  // The image's bytes cannot be written as they are (its data has no code size).
  bool Rewrite = false;
  // The data ends before the last pixel: the rest take the fill value, the
  // transparent index when the control block gives one.
  bool Filled = false;
  bool HasImage() const { return !Blocks.empty() && Blocks.back().Kind == bkImage; }
};

// Bound on the pixel bytes all frames of one picture may hold; larger
// declared sizes are refused instead of allocated.
extern int64_t MaxGIFPixelBytes;
// A logical screen above plat::MaxPicturePixels cannot be rendered or become a
// document: "Logical screen of <w> x <h> pixels is too large".
void CheckScreenArea(int width, int height);

class TGIFItem : public plat::TPersistent {
public:
  explicit TGIFItem(TGIFOwner* image) : Image(image) {}
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  // 1 means 87a, 2 means 89a.
  virtual int GetVersion() const { return 1; }
  virtual void Warning(int severity, const std::string& message);
  virtual void SaveToStream(plat::TStream& stream) = 0;
  virtual void LoadFromStream(plat::TStream& stream) = 0;
  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromFile(const std::string& fileName);

  TGIFOwner* Image;
};

// Owns its items; an item that is freed takes itself out of its list.
class TGIFList : public plat::TPersistent {
public:
  explicit TGIFList(TGIFOwner* image) : Image(image) {}
  ~TGIFList() override;
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;
  const char* ClassName() const override { return "TGIFList"; }

  TGIFItem* ItemAt(int index) const;  // EListError outside
  int ItemCount() const { return int(Items.size()); }
  int Append(TGIFItem* item);  // the list owns the item from now on
  void Clear();
  void DeleteItem(int index);
  // Frees the first count items at once (a reader done with them).
  void DeleteFirst(int count);
  void RemoveItem(TGIFItem* item);  // without freeing it

  virtual void Warning(int severity, const std::string& message);
  virtual void SaveToStream(plat::TStream& stream);

  TGIFOwner* Image;

protected:
  std::vector<TGIFItem*> Items;

private:
  TGIFItem* Deleting = nullptr;  // out of Items already while its destructor runs
};

class TGIFImageList : public TGIFList {
public:
  using TGIFList::TGIFList;
  const char* ClassName() const override { return "TGIFImageList"; }
  TGIFSubImage* FrameAt(int index) const;
  void LoadFromStream(plat::TStream& stream, TGIFOwner* picture);
  void SaveToStream(plat::TStream& stream) override;
};

class TGIFExtensionList : public TGIFList {
public:
  using TGIFList::TGIFList;
  const char* ClassName() const override { return "TGIFExtensionList"; }
  TGIFExtension* ExtensionAt(int index) const;
  void LoadFromStream(plat::TStream& stream, TGIFSubImage* frame);

private:
  void NoteBlock(TGIFSubImage* frame, const TGIFExtension* ext, int64_t start, int64_t end);
};

class TGIFHeader : public TGIFItem {
public:
  explicit TGIFHeader(TGIFOwner* image);
  const char* ClassName() const override { return "TGIFHeader"; }
  void Assign(const plat::TPersistent& source) override;
  int GetVersion() const override;
  void SaveToStream(plat::TStream& stream) override;
  void LoadFromStream(plat::TStream& stream) override;

  void Clear();
  plat::TColor BackgroundColor();
  int BitsPerPixel() const { return ColorMap.BitDepth(); }
  int ColorResolution() const { return BitsPerPixel() - 1; }
  void PreparePacked();

  int ScreenWidth() const { return GetLE16(&ScreenDescriptor[0]); }
  int ScreenHeight() const { return GetLE16(&ScreenDescriptor[2]); }
  void SetScreenWidth(int w) { PutLE16(&ScreenDescriptor[0], w); }
  void SetScreenHeight(int h) { PutLE16(&ScreenDescriptor[2], h); }

  // Width, height, packed byte, background index, pixel aspect ratio.
  std::array<uint8_t, 7> ScreenDescriptor{};
  // Where the stream held the signature and where the global table ended, as read.
  int64_t ReadStart = -1, ReadEnd = -1;
  TGIFGlobalColorMap ColorMap{this};
};

class TGIFSubImage : public TGIFItem {
public:
  explicit TGIFSubImage(TGIFOwner* image);
  ~TGIFSubImage() override;
  const char* ClassName() const override { return "TGIFSubImage"; }
  int GetVersion() const override;
  void SaveToStream(plat::TStream& stream) override;
  void LoadFromStream(plat::TStream& stream) override;
  // The code-size byte, the coded pixels and the terminator.
  void WritePixels(plat::TStream& stream);

  void Clear();
  // 1 left, 2 top, 3 width, 4 height; 0 for any other index.
  int BoundValue(int index) const;
  void SetBoundValue(int index, int value);
  // Pixels of a new size are zero, or left unset for a caller that writes them all.
  void SetBounds(int left, int top, int width, int height, bool cleared = true);
  plat::TRect BoundsRect() const;
  // Of the frame's pixels, those on the picture's logical screen.
  int64_t VisiblePixels() const;

  void AllocPixels(bool cleared = true);
  void FreePixels();
  void NeedPixels();
  uint8_t* PixelRow(int y);
  uint8_t& PixelAt(int x, int y);
  bool IsEmpty() const;

  TGIFColorMap& ActiveColorMap();
  // The grey ramp only serves a frame of a file without any table.
  int ColorDepth() const { return LocalColorMap.Count() > 0 ? LocalColorMap.BitDepth() : GreyRamp.BitDepth(); }
  int ColorResolution() const { return ColorDepth() - 1; }
  bool IsInterlaced() const { return (Descriptor[9] & 0x40) != 0; }
  void SetInterlacedFlag(bool value);

  plat::HPALETTE FramePalette();
  void SetFramePalette(const plat::HPALETTE& palette);
  bool HasBitmap() const { return CachedBitmap != nullptr; }
  void RenewBitmap();
  void DiscardBitmap();
  void DiscardMask();
  void PreparePacked();

  // Rendering and import.
  // The cached rendering, made first when there is none; nullptr for an empty frame.
  plat::TBitmap* FrameBitmap();
  // Renders again when a mask is still to be built; true when the frame has one.
  bool MaskReady();
  // Another frame, a bitmap, an icon or any graphic (through a bitmap), a picture.
  void Assign(const plat::TPersistent& source) override;
  // Pixels whose mask sample is not 0 take a new black, transparent entry.
  void ImportMaskBitmap(plat::TBitmap& mask);

  // Drawing; the rectangle stands for the whole logical screen.
  plat::TRect ScaledBounds(const plat::TRect& r) const;
  void DrawFrame(plat::TCanvas& canvas, const plat::TRect& r, bool masked, bool tiled);
  void BlitFrame(plat::TCanvas& canvas, const plat::TRect& r, bool masked, bool tiled);

  // Optimisation.
  // cropped: the frame is cropped to what is not transparent afterwards, so
  // the choice of what to mask weighs the cropped frame.
  // cutTables: a local table may lose the entries after the last one still shown.
  void MaskUnchangedPixels(TGIFSubImage* previous, bool cropped = false, bool cutTables = false);
  void TrimTransparentBorders();

  std::unique_ptr<plat::TBitmap> CachedBitmap;
  std::unique_ptr<plat::TBitmap> MaskBitmapHandle;
  bool MaskPending = true;
  plat::HPALETTE CachedPalette;
  std::unique_ptr<uint8_t[], plat::TPixelMemoryDelete> PixelBuffer;
  int64_t PixelBufferSize = 0;
  TGIFLocalColorMap LocalColorMap{this};
  TGIFLocalColorMap GreyRamp{this};  // what a frame without any table shows
  // Separator, left, top, width, height, packed byte.
  std::array<uint8_t, 10> Descriptor{0x2C};
  TGIFExtensionList ExtensionList;
  bool Transparent = false;
  TGIFGraphicControlExtension* GraphicControl = nullptr;  // an item of ExtensionList
  // Written with the code size its pixels need rather than its table's depth.
  bool NarrowCodes = false;
  // Coded keeping the full string table until a clear pays (see TLZWEncoder).
  bool LateClears = false;
  // As read: the most pixels the frame's data can show (MaxGIFFramePixels).
  int64_t DataPixels = 0;
  // As read: where its first block began in the stream and its last one ended.
  int64_t ReadStart = -1, ReadEnd = -1;
  // As read: its blocks.
  TGIFFrameRecord Record;
  // Codes the pixels as WritePixels writes them into bytes, and keeps them
  // for WritePixels while the pixels and the way they are coded stay the same.
  void CodePixels(std::vector<uint8_t>& bytes);
  // Keeps bytes that CodePixels gave for the pixels as they are coded now.
  void KeepCodedPixels(const std::vector<uint8_t>& bytes);
  // The code size WritePixels codes the pixels with now.
  int CodingDepth() const;

protected:
  void AssignTo(plat::TPersistent& dest) const override;

private:
  // What CodePixels coded, and from what.
  struct TCoded {
    std::vector<uint8_t> Pixels, Bytes;
    std::array<int, 7> Way{};  // width, height, interlaced, depth, limit, compression, late clears
  };
  std::array<int, 7> CodingWay(int& depth, int& limit) const;
  std::unique_ptr<TCoded> Coded;

private:
  void ImportBitmap(const plat::TBitmap& source);
  void ReadGreyRamp(plat::TStream& stream);
  void RecordImage(plat::TStream& stream, int64_t start, int64_t data);
  bool CheckAgainstScreen(plat::TStream& stream);
  void CheckAgainstData(plat::TStream& stream);
  void ClearContents(bool growScreen);
  void StoreBounds(int left, int top, int width, int height, bool growScreen, bool cleared = true);
};

class TGIFTrailer : public TGIFItem {
public:
  using TGIFItem::TGIFItem;
  const char* ClassName() const override { return "TGIFTrailer"; }
  void SaveToStream(plat::TStream& stream) override;
  void LoadFromStream(plat::TStream& stream) override;
};

// Receives every warning of the picture's items: sender, severity, message.
using TGIFWarningHandler =
    std::function<void(plat::TPersistent& sender, int severity, const std::string& message)>;

// The picture as its items see it: it owns the header and the frames and
// answers the questions the readers and writers ask. The defaults serve a
// picture that is not drawn; the drawable picture overrides the rest.
class TGIFOwner {
public:
  TGIFOwner();
  virtual ~TGIFOwner();
  TGIFOwner(const TGIFOwner&) = delete;
  TGIFOwner& operator=(const TGIFOwner&) = delete;

  virtual void Warning(plat::TPersistent& sender, int severity, const std::string& message);

  // Highest frame version (0 without frames), stopping at the first 89a frame.
  int RequiredVersion() const;
  int MaxColorResolution() const;
  int MaxColorDepth() const;

  // The logical screen.
  virtual int Width() const { return ScreenHeader.ScreenWidth(); }
  virtual int Height() const { return ScreenHeader.ScreenHeight(); }
  // "Image width/height too small for contained frames" below a frame's extent.
  virtual void SetWidth(int value);
  virtual void SetHeight(int value);

  virtual plat::HPALETTE Palette() const { return nullptr; }
  virtual void SetPalette(plat::HPALETTE) {}
  virtual bool DitherWhenDrawing() const { return false; }
  virtual void SetPaletteModified(bool) {}
  virtual void Changed() {}
  virtual void Progress(plat::TProgressStage, int, bool, const plat::TRect&, const std::string&) {}

  TGIFHeader ScreenHeader{this};
  TGIFImageList Frames{this};
  int CompressionMethod;  // 0 LZW, 1 run-length
  TGIFWarningHandler WarningHandler;
  int64_t PixelBytes = 0;  // held by the frames' pixel buffers
  // Pixels of the frames read so far that their data cannot show.
  int64_t PixelsBeyondData = 0;
  // While the frames are written: MaxColorDepth, which writing does not change.
  int HeldDepth = -1;
};
