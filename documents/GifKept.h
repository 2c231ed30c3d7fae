#pragma once
// What a GIF file held, kept beside the document: a frame no edit touched is
// written back with the file's own blocks, so every reader shows it as it
// showed the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Containers.h"
#include "platform/system/Stream.h"

class TGIFImage;
class TGIFSubImage;
class TWorkFrame;
class TGifImageGroup;

// One frame as read: the blocks from the end of the previous frame's image
// up to the end of its own (blocks that make no frame come with the frame
// after them), and what the document made of it.
struct TGifFrameRead {
  std::vector<uint8_t> Bytes;
  int Index = 0;             // among the frames read
  uint64_t Picture = 0;      // PictureFingerprint of the document frame as loaded
  std::string Comments;      // the document frame's comments as loaded, joined
  uint32_t Delay = 0;        // ms, as loaded
  uint8_t Disposal = 0;      // as the file gave it
  bool Interlaced = false;
  bool Transparent = false;  // its control block marks a transparent index
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The file around its frames.
struct TGifFileRead {
  std::vector<uint8_t> Header;  // signature, screen descriptor, global table
  std::vector<uint8_t> Tail;    // blocks after the last frame's image
  std::string EndComments;
  int32_t LoopCount = 0;
  bool LoopExtension = false;
  int Frames = 0;
};

// The file's bytes from start to end; none when they are not all there.
std::vector<uint8_t> KeptBytes(const std::vector<uint8_t>& file, int64_t start, int64_t end);
// The bytes hold whole blocks ending with one image and no other.
bool OneImage(const std::vector<uint8_t>& bytes);
// Comments as the kept structure compares them.
std::string JoinedComments(const plat::TStringList& comments);

// What the document frame shows: pixels, size, palette and transparency.
uint64_t PictureFingerprint(const TWorkFrame& frame);

// The group written with the file's own blocks for every frame that neither
// changed nor follows a frame that changed; the rest as BuildGifImage writes
// frames. False when nothing was kept of the file (the caller writes it whole).
bool WriteKeptGroup(const TGifImageGroup& group, plat::TStream& out);
