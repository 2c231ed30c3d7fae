#pragma once
// What a GIF file held, kept beside the document: a frame no edit touched is
// written back with the file's own blocks, so every reader shows it as it
// showed the file.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gif/GIFItems.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Containers.h"
#include "platform/system/Stream.h"

class TGIFImage;
class TGIFSubImage;
class TWorkGifImage;
class TWorkFrame;
class TGifImageGroup;
class TWorkGifFrame;
class TSelectBitmap;

// A bit a screen pixel, row after row; whole rows and runs are set a word at a time.
class TScreenBits {
public:
  TScreenBits() = default;
  TScreenBits(size_t n, bool value);
  size_t size() const { return N; }
  bool operator[](size_t p) const { return Words[p >> 6] >> (p & 63) & 1; }
  void Set(size_t p, bool value);
  bool Any() const;
  // Over the pixels [from, to).
  bool AnyIn(size_t from, size_t to) const;
  void Fill(size_t from, size_t to, bool value);
  void CopyIn(const TScreenBits& source, size_t from, size_t to);
  bool operator==(const TScreenBits& other) const { return N == other.N && Words == other.Words; }

private:
  std::vector<uint64_t> Words;  // bits past N stay clear
  size_t N = 0;
};

// What a document picture shows as loaded: its pixels, shared with it until
// either is written (an edit gives the document pixels of its own), and a
// fingerprint of the rest: size, depth, transparency, a palette of its own.
struct TLookRead {
  std::shared_ptr<const plat::TPixelBuffer> Pixels;
  uint64_t Rest = 0;
};
void KeepLook(TLookRead& look, const TSelectBitmap& picture);
// The picture still shows it: at once while it shares the pixels.
bool ShowsLook(const TSelectBitmap& picture, const TLookRead& look);
// The picture shows the colours it was loaded with at every pixel where(x, y) holds.
bool ShowsLookWhere(const TSelectBitmap& picture, const TLookRead& look, const std::function<bool(int, int)>& where);

// One frame as read: the blocks from the end of the previous frame's image
// up to the end of its own (blocks that make no frame come with the frame
// after them), and what the document made of it.
struct TGifFrameRead {
  // A frame holds only a view of the file's bytes, kept once for all of them.
  std::shared_ptr<const std::vector<uint8_t>> File;
  TGIFFrameRecord Record;
  TLookRead Picture;         // the document frame as loaded
  uint64_t Comments = 0;     // CommentsFingerprint of the document frame's comments as loaded
  int Index = 0;             // among the frames read
  uint32_t Delay = 0;        // ms, as loaded
  uint8_t Disposal = 0;      // as the file gave it
  bool Interlaced = false;
  bool Transparent = false;  // its control block marks a transparent index
  bool OwnTable = false;     // it has a colour table of its own
  uint8_t MaxIndex = 0;      // the highest index its pixels hold
  int16_t Spare = -1;        // an index of its table that none of its pixels holds
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;  // as the file gave them
  // Screen pixels that readers may show otherwise than the document does once
  // the frame is drawn: left uncovered, wiped or restored in ways readers
  // differ on, or drawn with an index past the table. None when none;
  // frames that leave the same share one.
  std::shared_ptr<const TScreenBits> Unsure;
};

// The file around its frames.
struct TGifFileRead {
  std::shared_ptr<const std::vector<uint8_t>> File;  // the bytes its frames view too
  int64_t HeaderEnd = 0;     // signature, screen descriptor, global table
  int TableCount = 0;        // entries of the global table
  TGIFFrameRecord Tail;      // blocks after the last frame's image
  uint64_t EndComments = 0;  // CommentsFingerprint
  int32_t LoopCount = 0;
  bool LoopExtension = false;
  int64_t FirstLoop = -1;  // where the looping block the count was read from starts, -1 for none
  int Frames = 0;  // the group's frames as read
  uint8_t Compression = 0;
  uint64_t Palette = 0;  // PaletteFingerprint of the group's palette as loaded
};

// A single picture as read, and what the document made of it.
struct TGifPictureRead {
  std::shared_ptr<const std::vector<uint8_t>> File;
  // The picture's own blocks, and those of what follows it that makes no
  // frame: the blocks that are not the picture are written back from them.
  TGIFFrameRecord Blocks, Tail;
  TLookRead Picture;
  uint64_t Comments = 0, EndComments = 0;
  bool Interlaced = false;
  uint8_t Compression = 0;
};

// Keeps, while a group reads a file's frames, what the file held for each.
class TGifKeeper {
public:
  // file: the bytes the picture was read from; nothing is kept without them.
  TGifKeeper(TGIFImage& picture, std::shared_ptr<const std::vector<uint8_t>> file);
  // Reading has reached the item (a frame or blocks that make none).
  void Reach(const TGIFSubImage& g);
  // The item made the group's frame index; held: the indices of its pixels
  // on the screen.
  void KeepFrame(const TGIFSubImage& g, TWorkGifFrame& frame, int index, const bool* held);
  // The group's frames are final: what each shows is taken now.
  void Finish(TGifImageGroup& group);

private:
  void Draw(TGIFSubImage& g, TGifFrameRead& read, const bool* held);
  void DrawUnsure(TGIFSubImage& g, int t, int count, const bool* held);
  std::shared_ptr<const std::vector<uint8_t>> FFile;
  int64_t FHeaderEnd = 0;
  int FTableCount = 0;
  TGIFFrameRecord FPending;      // blocks read since the last frame's image
  int64_t FFirstLoop = -1;
  int W = 0, H = 0;
  TScreenBits FUnsure;           // as the frames read so far leave the screen
  std::shared_ptr<const TScreenBits> FLastUnsure;  // the copy the last frame took
};

struct TWorkPalette;
uint64_t PaletteFingerprint(const TWorkPalette& palette);
uint64_t CommentsFingerprint(const plat::TStringList& comments);

// The group written with the file's own blocks for every frame that neither
// changed nor follows a frame that changed; the rest as BuildGifImage writes
// frames. False when nothing of the file can be kept: none was read, or the
// screen or the group's palette changed (the caller writes the group whole).
bool WriteKeptGroup(const TGifImageGroup& group, plat::TStream& out);

// What the picture document holds of its file, taken when it has read it
// into picture; whole: reading found nothing wrong.
void KeepPicture(TWorkGifImage& image, const TGIFImage& picture, std::shared_ptr<const std::vector<uint8_t>> file,
                 bool whole);
// The file's own bytes, when the document still shows what it read.
bool WriteKeptPicture(const TWorkGifImage& image, plat::TStream& out);
// The picture written anew (its first frame, built for the document) with
// the blocks of the document's file that are not the picture: looping and
// other application blocks (the first looping one alone) and what follows,
// the document's end comments in place of the file's. False when the file
// held none (the caller writes the picture as it is).
bool WriteCarriedPicture(const TWorkGifImage& image, TGIFImage& picture, plat::TStream& out);
