#pragma once
// GIF documents: a single-frame file is a TWorkGifImage, an animated one a
// TGifImageGroup of TWorkGifFrame frames. Reading and writing go through the
// GIF picture (gif/GIFImage.h); a failed read leaves the document unchanged.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "platform/system/Containers.h"
#include "platform/system/Stream.h"

class TGIFImage;
struct TGifReading;
struct TGifFrameRead;
struct TGifFileRead;
struct TGifPictureRead;

class TWorkGifImage : public TWorkImage {
public:
  TWorkGifImage();
  const char* ClassName() const override { return "TWorkGifImage"; }
  // Comments follow a TWorkGifImage source, stay for a plain bitmap (the
  // edit buffer) and are emptied for any other kind; compression and
  // interlacing stay.
  void Assign(const plat::TPersistent& source) override;
  bool SameState(const TSelectBitmap& state) const override;
  std::string GetColorModes() const override;
  void LoadFromFile(const std::string& path) override;
  // The same from the picture read from path (as ReadGifPicture reads it,
  // with what it found wrong when given), which it may change.
  void LoadFromPicture(TGIFImage& picture, const std::string& path, const TGifReading* reading = nullptr);
  void SaveToFile(const std::string& path) override;

  // Marks the document modified only when the value changes.
  void SetCompression(uint8_t c);
  void SetInterlaced(bool flag);
  void CommentChanged() { Modified = true; }

  uint8_t Compression = 0;  // 0 LZW, 1 RLE
  plat::TStringList Comments;
  // Comments of the file that follow its picture, one entry per block.
  plat::TStringList EndComments;
  bool Interlaced = false;
  // What the file held, once read whole: saved unchanged, it is written back.
  std::shared_ptr<const TGifPictureRead> Read;

protected:
  std::unique_ptr<TSelectBitmap> Snapshot() const override;
  void Restore(const TSelectBitmap& state) override;

private:
  // The picture as the file's only frame, written straight from the image;
  // false (nothing added) for a floating selection, deep pixels or no pixels.
  bool WriteOnlyFrame(TGIFImage& picture) const;
  // As Assign from a picture whose first frame covers its screen, with no
  // copy of the frame but the document's; false (nothing changed) for other pictures.
  bool TakeWholeFrame(TGIFImage& picture);
};

class TWorkGifFrame : public TUniformFrame {
public:
  TWorkGifFrame();
  ~TWorkGifFrame() override;
  const char* ClassName() const override { return "TWorkGifFrame"; }
  // From another GIF frame also its delay, interlacing, local palette,
  // comments and disposal.
  void Assign(const plat::TPersistent& source) override;
  bool SameState(const TSelectBitmap& state) const override;
  std::string GetColorModes() const override;

  void SetDelay(uint32_t ms);
  void SetInterlaced(bool flag);
  void CommentChanged() { Modified = true; }

  uint32_t Delay = 0;  // milliseconds; the file holds hundredths of a second up to 65535
  bool Interlaced = false;
  // 0 none, 1 don't remove, 2 fill with background, 3 restore previous;
  // 4 to 7 from a file are kept as they are.
  uint8_t Disposal = 0;
  plat::TStringList Comments;
  // What the file held for the frame, while the frame is the file's.
  std::unique_ptr<const TGifFrameRead> Read;
  // Screen rectangles the frame shows in a colour only because an opaque
  // frame's disposal 2 wiped them, or no frame has covered them behind an
  // opaque first frame: the save leaves them so where the pixel still shows
  // that colour.
  struct TCleared {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom exclusive
    plat::TColor Color = 0;
    bool Uncovered = false;  // else wiped
  };
  // One list for the frames that leave the same, counted by its holders: a
  // pointer a frame, since long animations hold many frames.
  class TClearedRects {
  public:
    TClearedRects() = default;
    explicit TClearedRects(std::vector<TCleared> rects) : P(new TList{std::move(rects), {1}}) {}
    TClearedRects(const TClearedRects& o) : P(o.P) {
      if (P) ++P->Users;
    }
    TClearedRects& operator=(const TClearedRects& o) {
      TClearedRects copy(o);
      std::swap(P, copy.P);
      return *this;
    }
    ~TClearedRects() {
      if (P && --P->Users == 0) delete P;
    }
    explicit operator bool() const { return P != nullptr; }
    const std::vector<TCleared>& operator*() const { return P->Rects; }

  private:
    struct TList {
      std::vector<TCleared> Rects;
      std::atomic<int> Users;
    };
    TList* P = nullptr;
  };
  TClearedRects Cleared;

protected:
  // The state is not a frame: restoring it must not move this frame to
  // another group.
  std::unique_ptr<TSelectBitmap> Snapshot() const override;
  void Restore(const TSelectBitmap& state) override;
};

class TGifImageGroup : public TImageGroup {
public:
  TGifImageGroup();
  const char* ClassName() const override { return "TGifImageGroup"; }
  std::string GetFrameName() const override { return "Frame"; }
  std::unique_ptr<TWorkFrame> CreateFrame() override;
  std::string GetColorModes() const override;
  // Composites every frame of the file onto the logical screen. A file cut
  // short keeps its whole frames, with a warning naming it. A file that
  // cannot be read, or whose frames together would take more memory than one
  // document may (plat::MaxDocumentBytes), leaves the group as it was; an
  // error while the frames are built leaves the frames built so far.
  void LoadFromFile(const std::string& path) override;
  // The same from the picture read from path (as ReadGifPicture reads it,
  // with what it found wrong when given), which it may change: the frames
  // it has made pictures of are freed on the way.
  void LoadFromPicture(TGIFImage& picture, const std::string& path, const TGifReading* reading = nullptr);
  void SaveToFile(const std::string& path) override;
  // Marks every frame modified when the value changes.
  void SetCompression(uint8_t c);

  int32_t LoopCount = 0;  // 0 plays for ever; the low 16 bits are written
  // False only for a file read without a looping extension: such a file gets
  // none written back while LoopCount stays 0.
  bool LoopExtension = true;
  uint8_t Compression = 0;
  // Comments of the file that follow its last frame, one entry per block.
  plat::TStringList EndComments;
  // What the file held around its frames, once read.
  std::shared_ptr<const TGifFileRead> Read;
};

// A new picture of the group's frames, optimised (trimmed borders, unchanged
// pixels masked); any kind of group, for the thumbnail hint as well.
std::unique_ptr<TGIFImage> BuildGifImage(const TImageGroup& group);
// Appends the frame to the picture as built by BuildGifImage; scratch is a
// bitmap the caller lends for the frame's merged copy.
void AddGifFrame(TGIFImage& picture, const TWorkFrame& frame, TSelectBitmap& scratch);
// The GIF file of BuildGifImage(group), the position left at its end.
std::unique_ptr<plat::TMemoryStream> GifGroupToStream(const TImageGroup& group);
// The colour occurs exactly in the global table or in a frame's local table.
bool GifUsesColor(TGIFImage& picture, plat::TColor color);
