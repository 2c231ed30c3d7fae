#pragma once
// Steps the GIF documents share: reading a file into a picture, colour
// tables from palette records, pixels to table indices and comments.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/GraphUtils.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Containers.h"

// What reading a file found wrong with it.
struct TGifReading {
  bool CutShort = false;                     // the data ends before the trailer
  const TGIFSubImage* FirstCutFrame = nullptr;  // the frame whose pixels the end cut, if any
  bool Unread = false;  // bytes after the frames could not be read
  // The bytes read, for what the document keeps of the file.
  std::shared_ptr<const std::vector<uint8_t>> Bytes;
};
// The whole file in a new picture that renders without dithering; reading
// gets what the reader warned of.
std::unique_ptr<TGIFImage> ReadGifPicture(const std::string& path, TGifReading* reading = nullptr);
// The frames before the first one the end of the data cut.
int WholeFrames(TGIFImage& picture, const TGifReading& reading);
// Tells the user the file was cut short and what of it was kept.
void WarnCutShort(const std::string& path);
// Tells the user what of the file was read when bytes after its frames
// could not be: frames of the document, the last of them shown as read.
void WarnUnread(const std::string& path, int frames);
// A document makes pictures of the whole logical screen of a picture just
// read, checked before any is made. Pictures that, with the frames read and
// the reading's own copies beside them (readingBytes: the screens the frames
// are drawn on, whole-picture copies, the file's bytes), would take more
// than plat::MaxDocumentBytes raise GIFException
// (plat::DocumentTooLarge). So does a screen where the frames' data leaves
// more than kUndrawnScreenPixels pixels undrawn in all those pictures:
// "Logical screen of <w> x <h> pixels is too large for its frames".
constexpr int64_t kUndrawnScreenPixels = int64_t(1) << 24;
// What a picture of a document holds beside its pixels (measured: about 800
// bytes for a frame of a long animation, what the file kept of it included).
constexpr int64_t kScreenPictureBytes = 1 << 10;
void CheckScreenForFrames(TGIFImage& picture, int64_t pictures, int64_t readingBytes = 0);
// A new picture that writes with the compression given.
std::unique_ptr<TGIFImage> NewGifPicture(int compression);

// A frame's delay as a control block holds it: centiseconds, cut to 16 bits.
inline int DelayCentiseconds(uint32_t ms) { return int(std::min<uint32_t>(ms / 10, 0xFFFF)); }

// The record's first entries (at most 256) become the table.
void LoadColorTable(TGIFColorMap& table, const TWorkPalette& palette);
// count entries: the table's colours, then black.
void PaletteFromTable(TWorkPalette& palette, int count, const TGIFColorMap& table);

// Colours found in a table by exact match, as the table's own search finds
// them (the first match of a sorted table, the last of an unsorted one).
class TTableIndex {
public:
  // A colour the table lacks joins it while it has fewer than room entries.
  explicit TTableIndex(TGIFColorMap& table, int room = 256);
  // The entry of the colour, -1 when the table lacks it.
  int Find(plat::TColor color) const;
  // The entry of a 24-bit colour; a colour not there joins the table while it
  // has room, else takes its nearest entry.
  uint8_t IndexOf(plat::TColor color) { return IndexOfPixel(SwapRedBlue(color)); }
  // The entries of count 32-bit pixels, whose top bytes are not looked at.
  // A pixel of the colour skip (a 32-bit pixel's low bytes; none when above
  // 0xFFFFFF) is not looked up and gets entry 0.
  void IndexRow(const uint32_t* pixels, int count, uint8_t* out, uint32_t skip = 0xFFFFFFFF);
  // IndexRow for a table that holds every colour of the row but skip's: false,
  // with out unfinished and the table as it was, at the first it lacks.
  bool IndexHeldRow(const uint32_t* pixels, int count, uint8_t* out, uint32_t skip);

private:
  int FindPixel(uint32_t pixel) const;
  uint8_t IndexOfPixel(uint32_t pixel);
  // Every colour seen: open addressing, at most half full, the pixel in the
  // low half of a slot and its entry above.
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  size_t SlotOf(uint32_t pixel) const;
  void Insert(uint32_t pixel, uint8_t entry);
  // Ahead of the map, made on first use: one slot per colour, pixel << 8 |
  // entry, under a multiplier chosen so that the table's own colours meet no
  // other, so a picture of the table's colours never reaches the map.
  static constexpr int kCacheBits = 13;
  uint32_t CacheSlot(uint32_t pixel) const { return (pixel * FMultiplier) >> (32 - kCacheBits); }
  // What an empty cache slot holds: a colour that lands elsewhere (black lands at 0).
  static uint32_t Vacant(uint32_t slot) { return slot == 0 ? 1u << 8 : 0; }
  void ChooseMultiplier();

  TGIFColorMap& FTable;
  int FRoom = 256;
  std::vector<uint64_t> FSlots;
  size_t FMask = 0, FUsed = 0;
  int FShift = 32;
  std::vector<uint32_t> FCache;
  uint32_t FMultiplier = 2654435761u;
};

// A new frame of the image's size whose pixels are the exact matches of the
// image's colours in its table: a local one loaded from localPalette, else
// the picture's global table. Colours not there are added to that table
// while it has room, else take its nearest colour. The caller adds the frame
// to the picture.
std::unique_ptr<TGIFSubImage> FrameFromImage(TGIFImage& picture, const plat::TBitmap& image,
                                             const TWorkPalette* localPalette);

// The frame writer under BuildGifImage. A screen pixel is a colour value, or
// one of these.
constexpr uint32_t kScreenClear = 0x1000000;    // see-through
constexpr uint32_t kScreenUnknown = 0x2000000;  // what a reader shows there is its own
// With this bit, each reader's own reading of what the file's frames left,
// which the document shows as the rest of the value (a colour or a state).
constexpr uint32_t kScreenUnknownOf = 0x10000000;
inline bool ScreenUnknown(uint32_t c) { return c == kScreenUnknown || (c & kScreenUnknownOf) != 0; }
// Wiped by an opaque frame's disposal 2: see-through in most readers, the
// background colour in others; only that disposal gives it.
constexpr uint32_t kScreenWiped = 0x3000000;
// Never covered behind an opaque first frame: each reader fills it its own
// way; only such a first frame gives it.
constexpr uint32_t kScreenUncovered = 0x4000000;
class TImageGroup;
class TWorkFrame;
class TSelectBitmap;
// How a frame is written besides its pixels.
struct TFrameWay {
  const plat::TStringList* Comments = nullptr;
  bool Interlaced = false;
  uint32_t Delay = 300;  // ms
  int Disposal = 2;      // as wanted; the writer may choose another
  bool GlobalTable = false;  // else a table of its own from the image's palette
  bool Loop = false;         // a looping extension, when it is the file's first frame
  uint16_t LoopCount = 0;
  bool SnapTransparent = false;  // the transparent colour stands for its nearest palette colour
};
// How a group writes the frame.
TFrameWay WayOf(const TWorkFrame& frame);
// A picture for the group's frames, with its compression, no table yet.
std::unique_ptr<TGIFImage> NewGroupPicture(const TImageGroup& group);
// The logical screen the group's frames need.
void GroupScreen(const TImageGroup& group, int& w, int& h);
// What the frame shows on a screen of w x h.
std::vector<uint32_t> FrameShows(const TWorkFrame& frame, int w, int h);
// Appends the group's frames from first on to the picture (its screen and
// global table set), on a screen that shows `shown` before them; first is
// also the index in the file of the first frame written. ownTables: each
// frame gets a table of its own, the global one stays as it is. resume,
// asked before each frame after the first with the screen the frames
// written leave and what the frame shows, ends the writing there when it
// says so. Answers the frame it ended before (the count when it wrote all);
// left gets the screen the last frame written leaves.
using TResume = std::function<bool(int frame, const std::vector<uint32_t>& shown, const std::vector<uint32_t>& shows)>;
int WriteGroupFrames(TGIFImage& picture, const TImageGroup& group, int first, std::vector<uint32_t> shown,
                     bool ownTables, const TResume& resume, std::vector<uint32_t>* left = nullptr);
// A control block that says nothing (no delay, disposal, transparency or
// user input) is left out: a viewer's own delay stands, and a file of one
// opaque picture stays GIF87a.
void DropEmptyControl(TGIFSubImage& frame);
// The image as the picture's only frame (its screen and global table set),
// written as a group's frames are.
void WriteGifPicture(TGIFImage& picture, const TSelectBitmap& image, const TFrameWay& way);

// One entry per comment extension of the frame, its sub-blocks joined.
void ReadFrameComments(TGIFSubImage& frame, plat::TStringList& comments);
// A comment extension for each entry; nothing when empty.
void AddCommentExtension(TGIFSubImage& frame, const plat::TStringList& comments);
// Comments that follow the last frame: an item of extensions alone, appended.
void AddEndComments(TGIFImage& picture, const plat::TStringList& comments);
// The comments of the items after the first frame that draw nothing.
void ReadEndComments(TGIFImage& picture, plat::TStringList& comments);
