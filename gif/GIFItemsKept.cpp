// Frames, header and trailer written back from what the reader recorded.
#include "gif/GIFItemsKept.h"

#include <algorithm>
#include <vector>

#include "gif/GIFCoding.h"
#include "gif/GIFExtensions.h"

namespace {

constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kImageSeparator = 0x2C;

// A span that was never set (Start -1) or that runs past the bytes read is not held; Start is at
// most 2^63 and Size below 2^32, so the unsigned sum cannot wrap.
bool Holds(TGIFBytes file, const TGIFBlockSpan& k) {
  return k.Start >= 0 && uint64_t(k.Start) + k.Size <= file.size();
}

// A span the bytes do not hold writes nothing, so the output simply lacks that block.
void Put(plat::TStream& out, TGIFBytes file, const TGIFBlockSpan& k) {
  if (Holds(file, k)) out.WriteBuffer(&file[size_t(k.Start)], int64_t(k.Size));
}

// Each string becomes its own comment extension holding one line; an empty list writes nothing.
void PutComments(plat::TStream& out, const plat::TStringList& comments) {
  for (const std::string& text : comments) {
    TGIFCommentExtension block(nullptr);
    block.Lines.Add(text);
    block.SaveToStream(out);
  }
}

void PutLoop(plat::TStream& out, uint16_t count) {
  TGIFAppExtNSLoop loop(nullptr);
  loop.LoopCount = count;
  loop.SaveToStream(out);
}

void PutControl(plat::TStream& out, TGIFBytes file, const TGIFBlockSpan& k, const TGIFKeptChange& c) {
  if (!Holds(file, k)) return;
  // The block is copied so edits leave the read bytes untouched. Offsets follow the control
  // extension layout: 0 introducer, 1 label, 2 size, 3 flags, 4 and 5 delay little-endian, 6
  // transparent index, 7 terminator; a block shorter than 8 bytes is written as read.
  std::vector<uint8_t> block(file.begin() + k.Start, file.begin() + k.Start + k.Size);
  // A block that says it holds fewer than its four bytes was read as four
  // and a terminator: changed, it says so, or the change reaches no reader.
  if (block.size() >= 8 && block[2] < 4 && c.Any()) block[2] = 4, block[7] = 0;
  if (block.size() >= 8 && block[2] >= 4) {
    // Disposal sits in flag bits 2 to 4: Disposal 2 turns flags 0x05 into 0x09.
    if (c.Disposal >= 0) block[3] = uint8_t((block[3] & ~0x1C) | ((c.Disposal & 7) << 2));
    // A delay of 300 is written as 0x2C then 0x01.
    if (c.Delay >= 0) block[4] = uint8_t(c.Delay), block[5] = uint8_t(c.Delay >> 8);
    // Sets the transparency flag as well; a flag already set stays set when no index is given.
    if (c.Transparent >= 0) block[3] |= 1, block[6] = uint8_t(c.Transparent);
  }
  out.WriteBuffer(block.data(), int64_t(block.size()));
}

void PutNewControl(plat::TStream& out, const TGIFKeptChange& c) {
  TGIFGraphicControlExtension control(nullptr);
  // Fields left at -1 become delay 0 and disposal 0; transparency is set only when an index is
  // given.
  control.SetFrameDelay(std::max(c.Delay, 0));
  control.SetDisposalMethod(std::max(c.Disposal, 0));
  if (c.Transparent >= 0) control.SetHasTransparency(true), control.SetTransparentIndex(c.Transparent);
  control.SaveToStream(out);
}

// The image as read; data the end cut is closed where it ended. A stray
// byte read in place of the separator is written as one: without the
// blocks before it, it would read as a stray byte between frames.
void PutImage(plat::TStream& out, TGIFBytes file, const TGIFFrameRecord& r, const TGIFBlockSpan& k) {
  // An empty or unheld span writes nothing, not even the separator.
  if (!Holds(file, k) || k.Size == 0) return;
  const uint8_t* b = &file[size_t(k.Start)];
  WriteStreamByte(out, kImageSeparator);
  // Terminated data already ends with its zero-length sub-block, so the rest goes out unchanged.
  if (r.Terminated) {
    out.WriteBuffer(b + 1, int64_t(k.Size) - 1);
    return;
  }
  // Example: Size 50 and CutBlock 40 write bytes 1 to 39, a size byte of 9, bytes 41 to 49, then
  // the terminator; a size byte that is the span's last byte (rest 0) is dropped.
  if (r.CutBlock > 0 && r.CutBlock < k.Size) {
    out.WriteBuffer(b + 1, int64_t(r.CutBlock) - 1);
    const uint32_t rest = k.Size - r.CutBlock - 1;
    if (rest > 0) {
      WriteStreamByte(out, uint8_t(rest));
      out.WriteBuffer(b + r.CutBlock + 1, int64_t(rest));
    }
  } else {
    // A cut with no known size byte is closed by the terminator alone, after all its bytes.
    out.WriteBuffer(b + 1, int64_t(k.Size) - 1);
  }
  WriteStreamByte(out, 0);
}

}  // namespace

namespace {

// The looping block is left out: all are, or all after the first.
bool DropLoop(TGIFKeptChange::TLoop loop, bool& first) {
  // lpSet drops every looping block read because WriteKeptFrame writes a new one ahead. Any call
  // clears first, so callers test Kind before calling and a non-looping block never uses up the
  // first.
  const bool drop = loop == TGIFKeptChange::lpDrop || loop == TGIFKeptChange::lpSet ||
                    (loop == TGIFKeptChange::lpFirst && !first);
  first = false;
  return drop;
}

}  // namespace

void WriteKeptFrame(plat::TStream& out, TGIFBytes file, const TGIFFrameRecord& r, const TGIFKeptChange& change) {
  // The new looping block precedes every block of the frame, its comments and control block
  // included.
  if (change.Loop == TGIFKeptChange::lpSet) PutLoop(out, change.LoopCount);
  bool first = true;
  for (size_t i = 0; i < r.Blocks.size(); ++i) {
    const TGIFBlockSpan& k = r.Blocks[i];
    if ((change.Comments && k.Kind == bkComment) || (k.Kind == bkLoop && DropLoop(change.Loop, first))) continue;
    // Replacement comments go before the control block the image took, or before the image when it
    // took none.
    const bool before = r.Control >= 0 ? int(i) == r.Control : k.Kind == bkImage;
    if (before && change.Comments) PutComments(out, *change.Comments);
    if (k.Kind == bkImage) {
      // A frame with no control block of its own gets a new one only when some field changes.
      if (r.Control < 0 && change.Any()) PutNewControl(out, change);
      PutImage(out, file, r, k);
    } else if (int(i) == r.Control) {
      PutControl(out, file, k, change);
    } else {
      Put(out, file, k);
    }
  }
}

void WriteCarriedBlocks(plat::TStream& out, TGIFBytes file, const TGIFFrameRecord& r, TGIFKeptChange::TLoop loop) {
  bool first = true;
  for (size_t i = 0; i < r.Blocks.size(); ++i) {
    const TGIFBlockSpan& k = r.Blocks[i];
    // Only the frame's other extension blocks pass, in read order; under lpSet every looping block
    // is dropped here too.
    if (k.Kind == bkImage || k.Kind == bkComment || int(i) == r.Control || (k.Kind == bkLoop && DropLoop(loop, first)))
      continue;
    Put(out, file, k);
  }
}

void WriteKeptTail(plat::TStream& out, TGIFBytes file, const TGIFFrameRecord& r, const plat::TStringList* comments,
                   TGIFKeptChange::TLoop loop) {
  bool first = true;
  // Image blocks are never written; replaced comment blocks are skipped here and the new comments
  // follow all kept blocks.
  for (const TGIFBlockSpan& k : r.Blocks)
    if (k.Kind != bkImage && !(comments && k.Kind == bkComment) && !(k.Kind == bkLoop && DropLoop(loop, first)))
      Put(out, file, k);
  if (comments) PutComments(out, *comments);
}

void WriteKeptHeader(plat::TStream& out, TGIFBytes file, const TGIFHeader& read, int version,
                     TGIFHeader* replacement) {
  const char* signature = version >= 2 ? "GIF89a" : "GIF87a";
  if (replacement) {
    // Runs first so the packed byte, whose 0x80 bit decides whether the global table follows,
    // matches the header's current table.
    replacement->PreparePacked();
    out.WriteBuffer(signature, 6);
    out.WriteBuffer(replacement->ScreenDescriptor.data(), int64_t(replacement->ScreenDescriptor.size()));
    if (replacement->ScreenDescriptor[4] & 0x80) replacement->ColorMap.SaveToStream(out);
    return;
  }
  // The read header must begin the bytes and hold at least the 6-byte signature and the 7-byte
  // screen descriptor.
  if (read.ReadStart != 0 || read.ReadEnd < 13 || uint64_t(read.ReadEnd) > file.size()) RaiseGIFError("Invalid GIF signature");
  // The signature stands first, or after the four bytes some writers put ahead.
  std::vector<uint8_t> header(file.begin(), file.begin() + read.ReadEnd);
  // header[0] | 0x20 matches 'G' or 'g'; anything else puts the signature at offset 4. A ReadEnd
  // of at least 13 keeps at + 4 inside the copy.
  const size_t at = (header[0] | 0x20) == 'g' ? 0 : 4;
  // Only the version digit changes: "87a" becomes "89a" when version asks for it, and a header
  // read as 89a is never lowered.
  if (version >= 2 && header[at + 4] == '7') header[at + 4] = '9';
  out.WriteBuffer(header.data(), int64_t(header.size()));
}

void WriteGIFTrailer(plat::TStream& out) { WriteStreamByte(out, kTrailer); }

bool RecordLoops(const TGIFFrameRecord& record) { return FirstLoopStart(record) >= 0; }

int64_t FirstLoopStart(const TGIFFrameRecord& record) {
  for (const TGIFBlockSpan& k : record.Blocks)
    if (k.Kind == bkLoop) return k.Start;
  return -1;
}

// Any block other than an image is an extension, which needs 89a; a record with no blocks counts
// as 87a.
int RecordVersion(const TGIFFrameRecord& record) {
  for (const TGIFBlockSpan& k : record.Blocks)
    if (k.Kind != bkImage) return 2;
  return 1;
}

bool KeptWhole(TGIFBytes file, const TGIFFrameRecord& r) {
  // Rewrite marks data with no code size, which cannot be copied as is.
  if (!r.HasImage() || r.Rewrite) return false;
  for (size_t i = 0; i < r.Blocks.size(); ++i)
    if (!Holds(file, r.Blocks[i]) || (r.Blocks[i].Kind == bkImage) != (i + 1 == r.Blocks.size())) return false;
  return true;
}

bool ReadKeptPixels(TGIFBytes file, const TGIFFrameRecord& r, TGIFKeptPixels& out) {
  if (!KeptWhole(file, r)) return false;
  const TGIFBlockSpan& image = r.Blocks.back();
  const uint8_t* b = &file[size_t(image.Start)];
  constexpr uint32_t kDescriptor = 10;
  if (image.Size <= kDescriptor || b[0] != 0x2C) return false;
  const auto le16 = [&](int at) { return int(b[at] | b[at + 1] << 8); };
  const uint8_t packed = b[9];
  // The local table holds 3 bytes for each of 2^(n+1) entries: packed 0x83 gives 3 << 4 = 48
  // bytes, skipped before the data.
  const uint32_t table = packed & 0x80 ? 3u << ((packed & 7) + 1) : 0;
  const int w = le16(5), h = le16(7);
  if (w == 0 || h == 0 || int64_t(w) * h > MaxGIFPixelBytes || image.Size <= kDescriptor + table) return false;
  int transparent = -1;
  if (r.Control >= 0) {
    if (size_t(r.Control) >= r.Blocks.size()) return false;
    const TGIFBlockSpan& k = r.Blocks[size_t(r.Control)];
    // Introducer, label, size, flags, delay, then the index.
    if (k.Size < 7) return false;
    const uint8_t* c = &file[size_t(k.Start)];
    // Flag bit 0 says the index at offset 6 is in use.
    if (c[3] & 1) transparent = c[6];
  }
  plat::TBufferStream data(b + kDescriptor + table, int64_t(image.Size - kDescriptor - table));
  std::vector<uint8_t> pixels(size_t(w) * size_t(h));
  try {
    // Pixels the data does not reach take the transparent index, or 0 without one, as the reader
    // fills them; warnings are dropped.
    ReadGIFFramePixels(data, pixels.data(), w, h, (packed & 0x40) != 0, uint8_t(std::max(transparent, 0)),
                       [](int, const std::string&) {});
  } catch (const GIFException&) {  // the reader kept what it decoded; this caller needs all or nothing
    return false;
  }
  // out is filled only after a full decode, so a false result leaves it untouched.
  out.Left = le16(1), out.Top = le16(3), out.Width = w, out.Height = h;
  out.Transparent = transparent;
  out.Pixels = std::move(pixels);
  return true;
}
