// Writing a GIF group back with the file's own blocks for what no edit touched.
#include "documents/GifKept.h"

#include <algorithm>
#include <cstring>

#include "documents/GifDocuments.h"
#include "documents/GifParts.h"


namespace {

using TBytes = std::span<const uint8_t>;

// The file's bytes from start to end; none when they are not all there.
TBytes KeptBytes(const std::vector<uint8_t>& file, int64_t start, int64_t end) {
  if (start < 0 || end < start || uint64_t(end) > file.size()) return {};
  return TBytes(file).subspan(size_t(start), size_t(end - start));
}

// One block of the kept bytes: an extension (its label) or an image (0x2C).
struct TBlock {
  size_t Start, End;
  uint8_t Label;
};
constexpr uint8_t kImage = 0x2C, kControl = 0xF9, kComment = 0xFE, kText = 0x01, kApplication = 0xFF;

std::vector<TBlock> Blocks(TBytes b) {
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

bool IsLooping(TBytes b, const TBlock& k) {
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

void Put(plat::TStream& out, TBytes b, const TBlock& k) {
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

// What a kept frame's control block changes: -1 for what stays as read.
struct TControlChange {
  int Delay = -1, Disposal = -1, Transparent = -1;
  bool Any() const { return Delay >= 0 || Disposal >= 0 || Transparent >= 0; }
};

void PutControl(plat::TStream& out, TBytes b, const TBlock& k, const TControlChange& c) {
  std::vector<uint8_t> block(b.begin() + k.Start, b.begin() + k.End);
  if (block.size() >= 8 && block[2] >= 4) {
    if (c.Disposal >= 0) block[3] = uint8_t((block[3] & ~0x1C) | (c.Disposal << 2));
    if (c.Delay >= 0) block[4] = uint8_t(c.Delay), block[5] = uint8_t(c.Delay >> 8);
    if (c.Transparent >= 0) block[3] |= 1, block[6] = uint8_t(c.Transparent);
  }
  out.WriteBuffer(block.data(), int64_t(block.size()));
}

// A frame written as the file had it, with what the document changed of its
// blocks: the delay, the comments, the loop, and what the frames written anew
// after it need of its control block (-1: as read).
void PutKeptFrame(plat::TStream& out, const TGifImageGroup& group, const TGifFileRead& file, const TWorkGifFrame& frame,
                  TControlChange change) {
  const TGifFrameRead& read = *frame.Read;
  const TBytes b = read.Bytes;
  const std::vector<TBlock> blocks = Blocks(b);
  const int own = OwnControl(blocks);
  const bool comments = CommentsFingerprint(frame.Comments) != read.Comments;
  const bool loop = read.Index == 0 && (group.LoopCount != file.LoopCount || group.LoopExtension != file.LoopExtension);
  if (frame.Delay != read.Delay) change.Delay = Centiseconds(frame.Delay);
  if (loop) PutLoop(out, group);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const TBlock& k = blocks[i];
    if ((comments && k.Label == kComment) || (loop && IsLooping(b, k))) continue;
    const bool before = own >= 0 ? int(i) == own : k.Label == kImage;
    if (before && comments) PutComments(out, frame.Comments);
    if (k.Label == kImage && own < 0 && change.Any()) {
      TGIFGraphicControlExtension control(nullptr);
      control.SetFrameDelay(std::max(change.Delay, 0));
      control.SetDisposalMethod(std::max(change.Disposal, 0));
      if (change.Transparent >= 0) control.SetHasTransparency(true), control.SetTransparentIndex(change.Transparent);
      control.SaveToStream(out);
    }
    if (int(i) == own) PutControl(out, b, k, change);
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
// written anew: what the document shows, unknown where a reader may show its
// own reading. Empty when the disposal cannot give what the next frame needs:
// see-through wherever it shows through.
std::vector<uint32_t> ScreenAfter(const TWorkGifFrame& kept, int disposal, const std::vector<uint32_t>& next, int w,
                                  int h) {
  std::vector<uint32_t> shown = FrameShows(kept, w, h);
  const TGifFrameRead& r = *kept.Read;
  if (r.Unsure)
    for (size_t p = 0; p < r.Unsure->size(); ++p)
      if ((*r.Unsure)[p]) shown[p] = kScreenUnknown;
  if (disposal == 2)
    for (int y = int(r.Top); y < std::min(r.Top + r.Height, h); ++y)
      for (int x = int(r.Left); x < std::min(r.Left + r.Width, w); ++x)
        shown[size_t(y) * size_t(w) + size_t(x)] = kScreenClear;
  for (size_t p = 0; p < shown.size(); ++p)
    if (next[p] == kScreenClear && shown[p] != kScreenClear) return {};
  return shown;
}

}  // namespace

namespace {

struct TMix {
  uint64_t H = 1469598103934665603ull;
  void operator()(uint64_t v) {
    H ^= v;
    H *= 0x100000001B3ull;
    H ^= H >> 29;
  }
};

void MixPalette(TMix& mix, const TWorkPalette& palette) {
  mix(palette.Count);
  for (int i = 0; i < palette.Count; ++i) {
    const plat::TPaletteEntry& e = palette.Entries[i];
    mix(uint64_t(e.peRed) | uint64_t(e.peGreen) << 8 | uint64_t(e.peBlue) << 16);
  }
}

}  // namespace

uint64_t PictureFingerprint(const TWorkFrame& frame) {
  TMix mix;
  const plat::TBitmap& b = *frame.Image;
  mix(uint64_t(b.Width()) << 32 | uint32_t(b.Height()));
  mix(frame.GetBitsPerPixel());
  mix(frame.GetTransparent() ? uint64_t(frame.GetTransparentColor()) | 1ull << 40 : 0);
  // The group's palette is the group's own fingerprint.
  auto* uniform = dynamic_cast<const TUniformFrame*>(&frame);
  mix(uniform && uniform->LocalPalette);
  if (frame.GetPalette() && (!uniform || uniform->LocalPalette)) MixPalette(mix, *frame.GetPalette());
  for (int y = 0; y < b.Height(); ++y) {
    const uint32_t* row = b.Row32(y);
    for (int x = 0; x + 1 < b.Width(); x += 2) mix(uint64_t(row[x] & 0xFFFFFF) << 32 | (row[x + 1] & 0xFFFFFF));
    if (b.Width() & 1) mix(row[b.Width() - 1] & 0xFFFFFF);
  }
  return mix.H;
}

uint64_t CommentsFingerprint(const plat::TStringList& comments) {
  TMix mix;
  for (const std::string& c : comments) {
    mix(c.size());
    for (unsigned char ch : c) mix(ch);
  }
  return mix.H;
}

uint64_t PaletteFingerprint(const TWorkPalette& palette) {
  TMix mix;
  MixPalette(mix, palette);
  return mix.H;
}

namespace {

// The bytes hold whole blocks ending with one image and no other.
bool OneImage(TBytes bytes) {
  const std::vector<TBlock> blocks = Blocks(bytes);
  return !blocks.empty() && blocks.back().Label == kImage && blocks.back().End == bytes.size() &&
         std::count_if(blocks.begin(), blocks.end(), [](const TBlock& k) { return k.Label == kImage; }) == 1;
}

}  // namespace

TGifKeeper::TGifKeeper(TGIFImage& picture, std::shared_ptr<const std::vector<uint8_t>> file)
    : FFile(std::move(file)) {
  if (!FFile || picture.ScreenHeader.ReadStart != 0) return;
  FHeader = KeptBytes(*FFile, 0, picture.ScreenHeader.ReadEnd);
  FFrom = FReached = picture.ScreenHeader.ReadEnd;
  W = picture.Width(), H = picture.Height();
  FUnsure.assign(size_t(W) * size_t(H), false);
  // Readers fill what an opaque first frame leaves uncovered each their own way.
  TGIFSubImage* first = picture.FirstShownFrame();
  if (first && !(first->GraphicControl && first->GraphicControl->HasTransparency()))
    std::fill(FUnsure.begin(), FUnsure.end(), true);
}

void TGifKeeper::Reach(const TGIFSubImage& g) {
  if (g.ReadEnd >= FReached) FReached = g.ReadEnd;
}

void TGifKeeper::Draw(TGIFSubImage& g, TGifFrameRead& read) {
  const int left = g.BoundValue(1), top = g.BoundValue(2), w = g.BoundValue(3), h = g.BoundValue(4);
  const int t = g.GraphicControl && g.GraphicControl->HasTransparency() ? g.GraphicControl->TransparentIndex() : -1;
  const int count = g.ActiveColorMap().Count();
  const int disposal = read.Disposal;
  bool held[256] = {};
  std::vector<bool> before;
  if (disposal == 3) before = FUnsure;
  for (int y = 0; y < h; ++y) {
    if (top + y >= H) break;
    const uint8_t* row = g.PixelRow(y);
    for (int x = 0; x < w && left + x < W; ++x) {
      const size_t p = size_t(top + y) * size_t(W) + size_t(left + x);
      held[row[x]] = true;
      // An index past the table shows what each reader makes of it.
      if (row[x] != t) FUnsure[p] = row[x] >= count;
    }
  }
  for (int i = 0; i < std::min(count, 256) && read.Spare < 0; ++i)
    if (!held[i]) read.Spare = int16_t(i);
  if (std::find(FUnsure.begin(), FUnsure.end(), true) == FUnsure.end()) {
    FLastUnsure = nullptr;
  } else {
    if (!FLastUnsure || *FLastUnsure != FUnsure) FLastUnsure = std::make_shared<const std::vector<bool>>(FUnsure);
    read.Unsure = FLastUnsure;
  }
  // What the disposal leaves for the next frame: wiping to background is
  // see-through everywhere only from a frame with a transparent index;
  // restoring before the first frame, and disposals past 3, are read two ways.
  const bool first = read.Index == 0;
  const bool same = disposal < 2 || (disposal == 2 && read.Transparent) || (disposal == 3 && !first);
  for (int y = std::max(top, 0); y < std::min(top + h, H); ++y)
    for (int x = std::max(left, 0); x < std::min(left + w, W); ++x) {
      const size_t p = size_t(y) * size_t(W) + size_t(x);
      if (!same) FUnsure[p] = true;
      else if (disposal == 2) FUnsure[p] = false;
      else if (disposal == 3) FUnsure[p] = before[p];
    }
}

void TGifKeeper::KeepFrame(const TGIFSubImage& g, TWorkGifFrame& frame, int index) {
  if (FHeader.empty()) return;
  auto read = std::make_unique<TGifFrameRead>();
  read->File = FFile;
  read->Bytes = KeptBytes(*FFile, FFrom, g.ReadEnd);
  FFrom = g.ReadEnd;
  read->Index = index;
  read->Comments = CommentsFingerprint(frame.Comments);
  read->Delay = frame.Delay;
  read->Disposal = frame.Disposal;
  read->Interlaced = frame.Interlaced;
  read->Transparent = g.GraphicControl && g.GraphicControl->HasTransparency();
  read->Left = uint16_t(g.BoundValue(1)), read->Top = uint16_t(g.BoundValue(2));
  read->Width = uint16_t(g.BoundValue(3)), read->Height = uint16_t(g.BoundValue(4));
  Draw(const_cast<TGIFSubImage&>(g), *read);
  // The frame is whole now: what it shows is taken here.
  read->Picture = PictureFingerprint(frame);
  if (g.ReadStart >= 0 && OneImage(read->Bytes)) frame.Read = std::move(read);
}

void TGifKeeper::Finish(TGifImageGroup& group) {
  group.Read = nullptr;
  if (FHeader.empty()) return;
  auto file = std::make_shared<TGifFileRead>();
  file->File = FFile;
  file->Header = FHeader;
  file->Tail = KeptBytes(*FFile, FFrom, FReached);
  file->EndComments = CommentsFingerprint(group.EndComments);
  file->LoopCount = group.LoopCount;
  file->LoopExtension = group.LoopExtension;
  file->Palette = PaletteFingerprint(*group.Palette);
  group.Read = file;
}

bool WriteKeptGroup(const TGifImageGroup& group, plat::TStream& out) {
  const TGifFileRead* file = group.Read.get();
  const int n = group.Count();
  int w = 0, h = 0;
  GroupScreen(group, w, h);
  if (!file || n == 0 || w == 0 || h == 0) return false;
  const TBytes header = file->Header;
  // A group whose palette changed writes its table anew.
  if (header.size() < 13 || GetLE16(&header[6]) != w || GetLE16(&header[8]) != h ||
      PaletteFingerprint(*group.Palette) != file->Palette)
    return false;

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
  std::vector<TControlChange> changes(static_cast<size_t>(kept));
  if (kept > 0) changes.back().Disposal = boundary;
  // A reader that sees no transparent index in the first frame may show
  // nothing see-through after it: a first frame that covers the screen takes
  // an index none of its pixels holds.
  const TGifFrameRead* first = kept > 0 ? GifFrame(group, 0)->Read.get() : nullptr;
  bool through = false;
  for (int i = kept; i < n && !through; ++i) through = group.GetFrame(i)->GetTransparent();
  if (first && through && !first->Transparent && first->Left == 0 && first->Top == 0 && first->Width >= w &&
      first->Height >= h)
    changes[0].Transparent = first->Spare;
  for (int i = 0; i < kept; ++i) PutKeptFrame(out, group, *file, *GifFrame(group, i), changes[size_t(i)]);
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
  const bool comments = CommentsFingerprint(group.EndComments) != file->EndComments;
  for (const TBlock& k : tail)
    if (k.Label != kImage && !(comments && k.Label == kComment)) Put(out, file->Tail, k);
  if (comments) PutComments(out, group.EndComments);
  const uint8_t trailer = 0x3B;
  out.WriteBuffer(&trailer, 1);
  return true;
}
