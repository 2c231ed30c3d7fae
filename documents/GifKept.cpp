// Writing a GIF group back with the file's own blocks for what no edit touched.
#include "documents/GifKept.h"

#include <algorithm>
#include <cstring>

#include "documents/GifDocuments.h"
#include "documents/GifParts.h"

std::vector<uint8_t> KeptBytes(const std::vector<uint8_t>& file, int64_t start, int64_t end) {
  if (start < 0 || end < start || uint64_t(end) > file.size()) return {};
  return std::vector<uint8_t>(file.begin() + start, file.begin() + end);
}

namespace {

// One block of the kept bytes: an extension (its label) or an image (0x2C).
struct TBlock {
  size_t Start, End;
  uint8_t Label;
};
constexpr uint8_t kImage = 0x2C, kControl = 0xF9, kComment = 0xFE, kText = 0x01, kApplication = 0xFF;

std::vector<TBlock> Blocks(const std::vector<uint8_t>& b) {
  std::vector<TBlock> out;
  const size_t n = b.size();
  auto subBlocks = [&](size_t q) {
    while (q < n && b[q]) q += size_t(b[q]) + 1;
    return std::min(q + 1, n);
  };
  size_t p = 0;
  while (p < n) {
    if (b[p] == 0) {
      ++p;
      continue;
    }
    const size_t start = p;
    if (b[p] == 0x21 && p + 1 < n) {
      p = subBlocks(p + 2);
      out.push_back({start, p, b[start + 1]});
    } else if (b[p] == kImage && p + 10 <= n) {
      const uint8_t packed = b[p + 9];
      p += 10;
      if (packed & 0x80) p += size_t(3) * size_t(2 << (packed & 7));
      p = subBlocks(p + 1);
      out.push_back({start, p, kImage});
    } else {
      break;  // the trailer
    }
  }
  return out;
}

bool IsLooping(const std::vector<uint8_t>& b, const TBlock& k) {
  if (k.Label != kApplication || k.Start + 14 > k.End || b[k.Start + 2] != 11) return false;
  const char* id = reinterpret_cast<const char*>(&b[k.Start + 3]);
  return std::memcmp(id, "NETSCAPE2.0", 11) == 0 || std::memcmp(id, "ANIMEXTS1.0", 11) == 0;
}

// The control block of the frame's image: the last before it that no plain
// text block takes; -1 for none.
int OwnControl(const std::vector<TBlock>& blocks) {
  int own = -1;
  for (size_t i = 0; i < blocks.size() && blocks[i].Label != kImage; ++i) {
    if (blocks[i].Label == kControl) own = int(i);
    if (blocks[i].Label == kText) own = -1;
  }
  return own;
}

std::string Joined(const plat::TStringList& comments) {
  std::string out;
  for (const std::string& c : comments) out += std::to_string(c.size()) + ":" + c;
  return out;
}

void Put(plat::TStream& out, const std::vector<uint8_t>& b, const TBlock& k) {
  out.WriteBuffer(&b[k.Start], int64_t(k.End - k.Start));
}

void PutComments(plat::TStream& out, const plat::TStringList& comments) {
  for (const std::string& text : comments) {
    TGIFCommentExtension block(nullptr);
    block.Lines.Add(text);
    block.SaveToStream(out);
  }
}

void PutLoop(plat::TStream& out, const TGifImageGroup& group) {
  if (!group.LoopExtension && group.LoopCount == 0) return;
  TGIFAppExtNSLoop loop(nullptr);
  loop.LoopCount = uint16_t(group.LoopCount);
  loop.SaveToStream(out);
}

int Centiseconds(uint32_t ms) { return int(std::min<uint32_t>(ms / 10, 0xFFFF)); }

// The control block with the delay and disposal given (-1: as it is).
void PutControl(plat::TStream& out, const std::vector<uint8_t>& b, const TBlock& k, int delay, int disposal) {
  std::vector<uint8_t> block(b.begin() + k.Start, b.begin() + k.End);
  if (block.size() >= 8 && block[2] >= 4) {
    if (disposal >= 0) block[3] = uint8_t((block[3] & ~0x1C) | (disposal << 2));
    if (delay >= 0) block[4] = uint8_t(delay), block[5] = uint8_t(delay >> 8);
  }
  out.WriteBuffer(block.data(), int64_t(block.size()));
}

// A frame written as the file had it, with what the document changed of its
// blocks: the delay, the comments, the loop, and the disposal chosen for the
// frame after it (-1: as read).
void PutKeptFrame(plat::TStream& out, const TGifImageGroup& group, const TGifFileRead& file, const TWorkGifFrame& frame,
                  int disposal) {
  const TGifFrameRead& read = *frame.Read;
  const std::vector<uint8_t>& b = read.Bytes;
  const std::vector<TBlock> blocks = Blocks(b);
  const int own = OwnControl(blocks);
  const bool comments = Joined(frame.Comments) != read.Comments;
  const bool loop = read.Index == 0 && (group.LoopCount != file.LoopCount || group.LoopExtension != file.LoopExtension);
  const int delay = frame.Delay != read.Delay ? Centiseconds(frame.Delay) : -1;
  if (loop) PutLoop(out, group);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const TBlock& k = blocks[i];
    if ((comments && k.Label == kComment) || (loop && IsLooping(b, k))) continue;
    const bool before = own >= 0 ? int(i) == own : k.Label == kImage;
    if (before && comments) PutComments(out, frame.Comments);
    if (k.Label == kImage && own < 0 && (delay >= 0 || disposal >= 0)) {
      TGIFGraphicControlExtension control(nullptr);
      control.SetFrameDelay(delay >= 0 ? delay : 0);
      control.SetDisposalMethod(std::max(disposal, 0));
      control.SaveToStream(out);
    }
    if (int(i) == own) PutControl(out, b, k, delay, disposal);
    else Put(out, b, k);
  }
}

// The blocks of a frame as read that the frame writer does not write again:
// application and plain-text blocks with their own control blocks.
void PutCarried(plat::TStream& out, const TGifFrameRead& read) {
  const std::vector<TBlock> blocks = Blocks(read.Bytes);
  const int own = OwnControl(blocks);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const TBlock& k = blocks[i];
    if (k.Label == kImage || k.Label == kComment || int(i) == own || IsLooping(read.Bytes, k)) continue;
    Put(out, read.Bytes, k);
  }
}

const TWorkGifFrame* GifFrame(const TGifImageGroup& group, int i) {
  return dynamic_cast<const TWorkGifFrame*>(group.GetFrame(i));
}

// The frame is written as read: it stands where it stood, after the frames
// that stood before it, and shows what it showed.
bool Unchanged(const TGifImageGroup& group, int i, int w, int h) {
  const TWorkGifFrame* f = GifFrame(group, i);
  if (!f || !f->Read || f->Read->Index != i || f->Floating) return false;
  const TGifFrameRead& read = *f->Read;
  return f->Image->Width() == w && f->Image->Height() == h && f->Disposal == read.Disposal &&
         f->Interlaced == read.Interlaced && PictureFingerprint(*f) == read.Picture;
}

// The screen after a kept frame with the disposal given, for the first frame
// written anew: kScreenClear where every reader shows through, unknown where
// a reader may show its own reading. Empty when the disposal cannot give
// what the next frame needs: see-through wherever it shows through.
std::vector<uint32_t> ScreenAfter(const TWorkGifFrame& kept, int disposal, const std::vector<uint32_t>& next, int w,
                                  int h) {
  std::vector<uint32_t> shown = FrameShows(kept, w, h);
  if (disposal == 2) {
    const TGifFrameRead& r = *kept.Read;
    for (int y = std::max(r.Top, 0); y < std::min(r.Top + r.Height, h); ++y)
      for (int x = std::max(r.Left, 0); x < std::min(r.Left + r.Width, w); ++x) shown[size_t(y) * size_t(w) + size_t(x)] = kScreenClear;
  }
  for (size_t p = 0; p < shown.size(); ++p) {
    if (next[p] == kScreenClear && shown[p] != kScreenClear) return {};
    if (shown[p] != kScreenClear) shown[p] = kScreenUnknown;
  }
  return shown;
}

}  // namespace

uint64_t PictureFingerprint(const TWorkFrame& frame) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001B3ull;
    h ^= h >> 29;
  };
  const plat::TBitmap& b = *frame.Image;
  mix(uint64_t(b.Width()) << 32 | uint32_t(b.Height()));
  mix(frame.GetBitsPerPixel());
  mix(frame.GetTransparent() ? uint64_t(frame.GetTransparentColor()) | 1ull << 40 : 0);
  if (const TWorkPalette* palette = frame.GetPalette()) {
    mix(palette->Count);
    for (int i = 0; i < palette->Count; ++i) {
      const plat::TPaletteEntry& e = palette->Entries[i];
      mix(uint64_t(e.peRed) | uint64_t(e.peGreen) << 8 | uint64_t(e.peBlue) << 16);
    }
  }
  if (auto* uniform = dynamic_cast<const TUniformFrame*>(&frame)) mix(uniform->LocalPalette);
  for (int y = 0; y < b.Height(); ++y) {
    const uint32_t* row = b.Row32(y);
    for (int x = 0; x + 1 < b.Width(); x += 2) mix(uint64_t(row[x] & 0xFFFFFF) << 32 | (row[x + 1] & 0xFFFFFF));
    if (b.Width() & 1) mix(row[b.Width() - 1] & 0xFFFFFF);
  }
  return h;
}

std::string JoinedComments(const plat::TStringList& comments) { return Joined(comments); }

bool OneImage(const std::vector<uint8_t>& bytes) {
  const std::vector<TBlock> blocks = Blocks(bytes);
  return std::count_if(blocks.begin(), blocks.end(), [](const TBlock& k) { return k.Label == kImage; }) == 1 &&
         blocks.back().Label == kImage && blocks.back().End == bytes.size();
}

bool WriteKeptGroup(const TGifImageGroup& group, plat::TStream& out) {
  const TGifFileRead* file = group.Read.get();
  const int n = group.Count();
  int w = 0, h = 0;
  GroupScreen(group, w, h);
  if (!file || n == 0 || w == 0 || h == 0) return false;
  const std::vector<uint8_t>& header = file->Header;
  if (header.size() < 13 || GetLE16(&header[6]) != w || GetLE16(&header[8]) != h) return false;

  int kept = 0;
  while (kept < n && Unchanged(group, kept, w, h)) ++kept;
  // The frame before the first one written anew leaves the screen that one
  // needs, with its own disposal or another; else it is written anew too.
  std::vector<uint32_t> shown;
  int boundary = -1;
  while (kept > 0 && kept < n) {
    const TWorkGifFrame& last = *GifFrame(group, kept - 1);
    const std::vector<uint32_t> next = FrameShows(*group.GetFrame(kept), w, h);
    const int d = last.Read->Disposal;
    std::vector<int> tries;
    if (d < 2 || (d == 2 && last.Read->Transparent)) tries.push_back(d);
    tries.push_back(1);
    if (last.Read->Transparent) tries.push_back(2);
    for (int t : tries)
      if (shown = ScreenAfter(last, t, next, w, h); !shown.empty()) {
        boundary = t == d ? -1 : t;
        break;
      }
    if (!shown.empty()) break;
    --kept;
  }
  if (kept == 0) shown.assign(size_t(w) * size_t(h), kScreenClear);

  // Frames written anew use the file's global table; colours it lacks join it.
  std::unique_ptr<TGIFImage> picture = NewGroupPicture(group);
  {
    plat::TMemoryStream head;
    head.WriteBuffer(header.data(), int64_t(header.size()));
    head.SetPosition(0);
    picture->ScreenHeader.LoadFromStream(head);
  }
  const int tableCount = picture->HeaderColorMap().Count();
  if (kept < n) WriteGroupFrames(*picture, group, kept, std::move(shown));

  if (picture->HeaderColorMap().Count() == tableCount) {
    out.WriteBuffer(header.data(), int64_t(header.size()));
  } else {
    out.WriteBuffer("GIF89a", 6);
    picture->ScreenHeader.PreparePacked();
    out.WriteBuffer(picture->ScreenHeader.ScreenDescriptor.data(), 7);
    picture->HeaderColorMap().SaveToStream(out);
  }
  for (int i = 0; i < kept; ++i) PutKeptFrame(out, group, *file, *GifFrame(group, i), i == kept - 1 ? boundary : -1);
  {
    // As TGIFImageList::SaveToStream holds it.
    picture->HeldDepth = -1;
    picture->HeldDepth = picture->MaxColorDepth();
    for (int i = kept; i < n; ++i) {
      if (const TWorkGifFrame* f = GifFrame(group, i); f && f->Read) PutCarried(out, *f->Read);
      picture->Frames.FrameAt(i - kept)->SaveToStream(out);
    }
    picture->HeldDepth = -1;
  }
  const std::vector<TBlock> tail = Blocks(file->Tail);
  const bool comments = Joined(group.EndComments) != file->EndComments;
  for (const TBlock& k : tail)
    if (k.Label != kImage && !(comments && k.Label == kComment)) Put(out, file->Tail, k);
  if (comments) PutComments(out, group.EndComments);
  const uint8_t trailer = 0x3B;
  out.WriteBuffer(&trailer, 1);
  return true;
}
