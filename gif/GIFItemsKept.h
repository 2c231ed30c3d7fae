#pragma once
// Writing back what the reader parsed: a frame's own blocks from its record,
// with what a save changes of them, the header and the trailer.
#include <cstdint>
#include <span>
#include <vector>

#include "gif/GIFItems.h"
#include "platform/system/Containers.h"
#include "platform/system/Stream.h"

using TGIFBytes = std::span<const uint8_t>;

// What a frame written with its own blocks changes of them.
struct TGIFKeptChange {
  // The fields of the control block the image takes, -1 for as read. A
  // frame without one gets one when any is set.
  int Delay = -1, Disposal = -1, Transparent = -1;
  // Replaces the frame's comment blocks (written before its control block
  // or image) when given.
  const plat::TStringList* Comments = nullptr;
  // Looping blocks: as read, left out, the first one alone, or one new one
  // ahead of the frame's blocks in place of its own.
  enum TLoop : uint8_t { lpAsRead, lpDrop, lpFirst, lpSet };
  TLoop Loop = lpAsRead;
  uint16_t LoopCount = 0;
  bool Any() const { return Delay >= 0 || Disposal >= 0 || Transparent >= 0; }
};

// The frame's blocks from the bytes it was read from (record made by the
// reader from those bytes): an image cut short ends with the sub-block the
// end cut, shortened to what there was, and a terminator.
void WriteKeptFrame(plat::TStream& out, TGIFBytes file, const TGIFFrameRecord& record, const TGIFKeptChange& change);
// The blocks of the record that a frame written anew does not write itself:
// application blocks (looping ones as loop says: lpAsRead, lpDrop or
// lpFirst) and plain text with the control blocks it takes.
void WriteCarriedBlocks(plat::TStream& out, TGIFBytes file, const TGIFFrameRecord& record, TGIFKeptChange::TLoop loop);
// The record's blocks no frame writes anew: all but images, comment blocks
// when comments are given, which follow them, and looping blocks as loop
// says (lpAsRead, lpDrop or lpFirst).
void WriteKeptTail(plat::TStream& out, TGIFBytes file, const TGIFFrameRecord& record,
                   const plat::TStringList* comments, TGIFKeptChange::TLoop loop);
// The header as read (ReadStart to ReadEnd of the bytes), or the header
// given, under the signature of at least version (1 87a, 2 89a).
void WriteKeptHeader(plat::TStream& out, TGIFBytes file, const TGIFHeader& read, int version,
                     TGIFHeader* replacement = nullptr);
void WriteGIFTrailer(plat::TStream& out);
// The record holds a looping block.
bool RecordLoops(const TGIFFrameRecord& record);
// Where the record's first looping block starts, -1 for none.
int64_t FirstLoopStart(const TGIFFrameRecord& record);
// 2 when the record holds an extension block, else 1.
int RecordVersion(const TGIFFrameRecord& record);
// The record's frame can be written from its bytes: one image, last, that
// the bytes hold whole.
bool KeptWhole(TGIFBytes file, const TGIFFrameRecord& record);

// The image of a record as its bytes decode: the rectangle its descriptor
// gives, one index a pixel, rows top to bottom, and the transparent index of
// the control block it took (-1 for none).
struct TGIFKeptPixels {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Transparent = -1;
  std::vector<uint8_t> Pixels;
};
// Pixels the data does not reach hold the transparent index (else 0), as
// the reader fills them. False, with nothing decoded, for a record whose
// image size the reader had to make up or whose data does not decode.
bool ReadKeptPixels(TGIFBytes file, const TGIFFrameRecord& record, TGIFKeptPixels& out);
