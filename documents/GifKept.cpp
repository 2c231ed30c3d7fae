// Writing a GIF group back with the file's own blocks for what no edit touched.
#include "documents/GifKept.h"

#include <algorithm>
#include <cstring>

#include "documents/GifDocuments.h"
#include "documents/GifParts.h"
#include "gif/GIFItemsKept.h"


namespace {

const TWorkGifFrame* GifFrame(const TGifImageGroup& group, int i) {
  return dynamic_cast<const TWorkGifFrame*>(group.GetFrame(i));
}

// The frame can be written as read: it shows what it showed (where it
// stands is for the caller), and with anyDisposal, whatever its disposal.
bool Unchanged(const TGifImageGroup& group, int i, int w, int h, bool anyDisposal = false) {
  const TWorkGifFrame* f = GifFrame(group, i);
  if (!f || !f->Read || f->Floating || f->Read->File != group.Read->File) return false;
  const TGifFrameRead& read = *f->Read;
  return f->Image->Width() == w && f->Image->Height() == h && (anyDisposal || f->Disposal == read.Disposal) &&
         f->Interlaced == read.Interlaced && ShowsLook(*f, read.Picture);
}

// The screen after a kept frame with the disposal given, for the first frame
// written anew: what the document shows, unknown where a reader may show its
// own reading. Empty when the disposal cannot give what the next frame needs:
// see-through wherever it shows through, and with exact, wiped wherever it
// shows a wipe (else the frame written anew draws the wipe's colour).
std::vector<uint32_t> ScreenAfter(const TWorkGifFrame& kept, int disposal, const std::vector<uint32_t>& next, int w,
                                  int h, bool exact) {
  std::vector<uint32_t> shown = FrameShows(kept, w, h);
  const TGifFrameRead& r = *kept.Read;
  if (r.Unsure)
    for (size_t p = 0; p < r.Unsure->size(); ++p)
      if ((*r.Unsure)[p]) shown[p] |= kScreenUnknownOf;
  // A first frame restoring what was before it leaves its rectangle to each
  // reader, as disposals past 3 do, which the document reads as none.
  if (disposal >= 2)
    for (int y = int(r.Top); y < std::min(r.Top + r.Height, h); ++y)
      for (int x = int(r.Left); x < std::min(r.Left + r.Width, w); ++x) {
        uint32_t& c = shown[size_t(y) * size_t(w) + size_t(x)];
        c = disposal == 3 ? kScreenUnknownOf | kScreenUncovered
            : disposal > 3 ? c | kScreenUnknownOf
            : r.Transparent ? kScreenClear
                            : kScreenWiped;
      }
  for (size_t p = 0; p < shown.size(); ++p)
    if ((next[p] == kScreenClear || (exact && next[p] == kScreenWiped)) && shown[p] != next[p]) return {};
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

namespace {

// What a picture shows beside its pixels.
uint64_t LookRest(const TSelectBitmap& picture) {
  TMix mix;
  const plat::TBitmap& b = *picture.Image;
  mix(uint64_t(b.Width()) << 32 | uint32_t(b.Height()));
  mix(b.PixelFormat());
  mix(picture.GetBitsPerPixel());
  mix(picture.GetTransparent() ? uint64_t(picture.GetTransparentColor()) | 1ull << 40 : 0);
  // The group's palette is the group's own fingerprint.
  auto* uniform = dynamic_cast<const TUniformFrame*>(&picture);
  mix(uniform && uniform->LocalPalette);
  if (picture.GetPalette() && (!uniform || uniform->LocalPalette)) MixPalette(mix, *picture.GetPalette());
  return mix.H;
}

// The colours alike (the top byte of a pixel shows nothing), at once while
// the bitmap still shows the buffer kept.
bool SameColours(const plat::TBitmap& b, const plat::TPixelBuffer& kept) {
  if (b.Bits() == kept.data()) return true;
  const size_t stride = size_t(b.Stride()), w = size_t(b.Width());
  if (!b.Bits() || kept.size() < stride * size_t(b.Height())) return false;
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* was = kept.data() + stride * size_t(y);
    if (b.PixelFormat() != plat::pf32bit) {
      if (std::memcmp(b.ScanLine(y), was, stride) != 0) return false;
      continue;
    }
    const uint32_t* p = b.Row32(y);
    uint32_t differ = 0;
    for (size_t x = 0; x < w; ++x) {
      uint32_t q;
      std::memcpy(&q, was + 4 * x, 4);
      differ |= (p[x] ^ q) & 0xFFFFFF;
    }
    if (differ) return false;
  }
  return true;
}

}  // namespace

void KeepLook(TLookRead& look, const TSelectBitmap& picture) {
  look.Pixels = picture.Image->SharedPixels();
  look.Rest = LookRest(picture);
}

bool ShowsLook(const TSelectBitmap& picture, const TLookRead& look) {
  if (LookRest(picture) != look.Rest) return false;
  return look.Pixels ? SameColours(*picture.Image, *look.Pixels) : !picture.Image->Bits();
}

bool ShowsLookWhere(const TSelectBitmap& picture, const TLookRead& look, const std::function<bool(int, int)>& where) {
  const plat::TBitmap& b = *picture.Image;
  if (!look.Pixels || !b.Bits()) return false;
  if (b.Bits() == look.Pixels->data()) return true;
  if (b.PixelFormat() != plat::pf32bit) return SameColours(b, *look.Pixels);
  const size_t stride = size_t(b.Stride());
  if (look.Pixels->size() < stride * size_t(b.Height())) return false;
  for (int y = 0; y < b.Height(); ++y) {
    const uint32_t* p = b.Row32(y);
    const uint8_t* was = look.Pixels->data() + stride * size_t(y);
    for (int x = 0; x < b.Width(); ++x) {
      uint32_t q;
      std::memcpy(&q, was + 4 * size_t(x), 4);
      if (((p[x] ^ q) & 0xFFFFFF) && where(x, y)) return false;
    }
  }
  return true;
}

TScreenBits::TScreenBits(size_t n, bool value) : Words((n + 63) / 64, value ? ~0ull : 0), N(n) {
  if (value && n % 64) Words.back() = ~0ull >> (64 - n % 64);
}

void TScreenBits::Set(size_t p, bool value) {
  const uint64_t bit = 1ull << (p & 63);
  Words[p >> 6] = value ? Words[p >> 6] | bit : Words[p >> 6] & ~bit;
}

bool TScreenBits::Any() const {
  uint64_t any = 0;
  for (uint64_t w : Words) any |= w;
  return any != 0;
}

namespace {

// Calls f(word, mask) for each word of the bits [from, to), mask its bits among them.
template <class F>
void EachWord(size_t from, size_t to, F f) {
  if (from >= to) return;
  const size_t a = from >> 6, b = (to - 1) >> 6;
  const uint64_t first = ~0ull << (from & 63), last = ~0ull >> (63 - ((to - 1) & 63));
  if (a == b) return f(a, first & last);
  f(a, first);
  for (size_t i = a + 1; i < b; ++i) f(i, ~0ull);
  f(b, last);
}

}  // namespace

bool TScreenBits::AnyIn(size_t from, size_t to) const {
  uint64_t any = 0;
  EachWord(from, to, [&](size_t i, uint64_t m) { any |= Words[i] & m; });
  return any != 0;
}

void TScreenBits::Fill(size_t from, size_t to, bool value) {
  EachWord(from, to, [&](size_t i, uint64_t m) { Words[i] = value ? Words[i] | m : Words[i] & ~m; });
}

void TScreenBits::CopyIn(const TScreenBits& source, size_t from, size_t to) {
  EachWord(from, to, [&](size_t i, uint64_t m) { Words[i] = (Words[i] & ~m) | (source.Words[i] & m); });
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

TGifKeeper::TGifKeeper(TGIFImage& picture, std::shared_ptr<const std::vector<uint8_t>> file)
    : FFile(std::move(file)) {
  if (!FFile || picture.ScreenHeader.ReadStart != 0 || picture.ScreenHeader.ReadEnd <= 0 ||
      uint64_t(picture.ScreenHeader.ReadEnd) > FFile->size())
    return;
  FHeaderEnd = picture.ScreenHeader.ReadEnd;
  FTableCount = picture.HeaderColorMap().Count();
  W = picture.Width(), H = picture.Height();
  // Readers fill what an opaque first frame leaves uncovered each their own
  // way: a state of its own that the writer keeps where frame 0 is kept.
  FUnsure = TScreenBits(size_t(W) * size_t(H), false);
}

void TGifKeeper::Reach(const TGIFSubImage& g) {
  if (FFirstLoop < 0) FFirstLoop = FirstLoopStart(g.Record);
  // Blocks of an item that makes no frame go with the next frame, or after the last.
  if (g.BoundValue(3) > 0 && g.BoundValue(4) > 0) return;
  if (g.ReadStart < 0) FFile = nullptr;
  for (const TGIFBlockSpan& k : g.Record.Blocks) FPending.Blocks.push_back(k);
}

// A frame's pixels on the screen's map: an index past the table shows what
// each reader makes of it, any other drawn index what the document shows.
void TGifKeeper::DrawUnsure(TGIFSubImage& g, int t, int count, const bool* held) {
  const int left = g.BoundValue(1), top = g.BoundValue(2);
  const int right = std::min(left + g.BoundValue(3), W), bottom = std::min(top + g.BoundValue(4), H);
  bool past = false;
  for (int i = std::max(count, 0); i < 256; ++i) past |= held[i] && i != t;
  const bool keeps = t >= 0 && t < 256 && held[t];  // pixels that leave the screen as it was
  for (int y = top; y < bottom && left < right; ++y) {
    const size_t from = size_t(y) * size_t(W) + size_t(left), to = from + size_t(right - left);
    if (!past && !keeps) {
      FUnsure.Fill(from, to, false);
    } else if (past || FUnsure.AnyIn(from, to)) {
      const uint8_t* row = g.PixelRow(y - top);
      for (int x = 0; x < right - left; ++x)
        if (row[x] != t) FUnsure.Set(from + size_t(x), row[x] >= count);
    }
  }
}

void TGifKeeper::Draw(TGIFSubImage& g, TGifFrameRead& read, const bool* held) {
  const int left = g.BoundValue(1), top = g.BoundValue(2), w = g.BoundValue(3), h = g.BoundValue(4);
  const int right = std::min(left + w, W), bottom = std::min(top + h, H);
  const int t = g.GraphicControl && g.GraphicControl->HasTransparency() ? g.GraphicControl->TransparentIndex() : -1;
  const int count = g.ActiveColorMap().Count();
  const int disposal = read.Disposal;
  for (int i = 0; i < std::min(count, 256) && read.Spare < 0; ++i)
    if (!held[i]) read.Spare = int16_t(i);
  for (int i = 255; i > 0 && !read.MaxIndex; --i)
    if (held[i]) read.MaxIndex = uint8_t(i);
  TScreenBits before;
  if (disposal == 3) before = FUnsure;
  DrawUnsure(g, t, count, held);
  if (!FUnsure.Any()) {
    FLastUnsure = nullptr;
  } else {
    if (!FLastUnsure || !(*FLastUnsure == FUnsure)) FLastUnsure = std::make_shared<const TScreenBits>(FUnsure);
    read.Unsure = FLastUnsure;
  }
  // What the disposal leaves for the next frame: wiping to background is
  // see-through everywhere only from a frame with a transparent index, and
  // an opaque frame's wipe is a state of its own that the writer gives too;
  // restoring before the first frame, and disposals past 3, are read two ways.
  const bool first = read.Index == 0;
  const bool same = disposal <= 2 || (disposal == 3 && !first);
  if (same && disposal < 2) return;
  for (int y = top; y < bottom && left < right; ++y) {
    const size_t from = size_t(y) * size_t(W) + size_t(left), to = from + size_t(right - left);
    if (!same) FUnsure.Fill(from, to, true);
    else if (disposal == 2) FUnsure.Fill(from, to, false);
    else FUnsure.CopyIn(before, from, to);
  }
}

void TGifKeeper::KeepFrame(const TGIFSubImage& g, TWorkGifFrame& frame, int index, const bool* held) {
  if (!FFile || FHeaderEnd == 0) return;
  auto read = std::make_unique<TGifFrameRead>();
  read->File = FFile;
  read->Record = g.Record;
  if (!FPending.Blocks.empty()) {
    read->Record.Blocks.insert(read->Record.Blocks.begin(), FPending.Blocks.begin(), FPending.Blocks.end());
    if (read->Record.Control >= 0) read->Record.Control = int16_t(read->Record.Control + FPending.Blocks.size());
    FPending.Blocks.clear();
  }
  read->Index = index;
  read->Comments = CommentsFingerprint(frame.Comments);
  read->Delay = frame.Delay;
  read->Disposal = frame.Disposal;
  read->Interlaced = frame.Interlaced;
  read->Transparent = g.GraphicControl && g.GraphicControl->HasTransparency();
  read->OwnTable = g.LocalColorMap.Count() > 0;
  read->Left = uint16_t(g.BoundValue(1)), read->Top = uint16_t(g.BoundValue(2));
  read->Width = uint16_t(g.BoundValue(3)), read->Height = uint16_t(g.BoundValue(4));
  Draw(const_cast<TGIFSubImage&>(g), *read, held);
  // The frame is whole now: what it shows is taken here.
  KeepLook(read->Picture, frame);
  if (g.ReadStart >= 0 && KeptWhole(*FFile, read->Record)) frame.Read = std::move(read);
}

void TGifKeeper::Finish(TGifImageGroup& group) {
  group.Read = nullptr;
  if (!FFile || FHeaderEnd == 0) return;
  auto file = std::make_shared<TGifFileRead>();
  file->File = FFile;
  file->HeaderEnd = FHeaderEnd;
  file->TableCount = FTableCount;
  file->Tail = std::move(FPending);
  file->EndComments = CommentsFingerprint(group.EndComments);
  file->LoopCount = group.LoopCount;
  file->LoopExtension = group.LoopExtension;
  file->FirstLoop = FFirstLoop;
  file->Frames = group.Count();
  file->Compression = group.Compression;
  file->Palette = PaletteFingerprint(*group.Palette);
  group.Read = file;
}

namespace {

// The file's screen and global table, as read.
std::unique_ptr<TGIFImage> PictureOfHeader(const TImageGroup& group, const TGifFileRead& file) {
  std::unique_ptr<TGIFImage> picture = NewGroupPicture(group);
  plat::TBufferStream head(file.File->data(), file.HeaderEnd);
  picture->ScreenHeader.LoadFromStream(head);
  return picture;
}

// A kept frame that takes its colours from the global table shows other
// colours once the table grows under the indices it holds past its end (or
// a file without one gains one): the frames written anew then take tables
// of their own. So do kept frames that show the background colour while the
// file has none (another colour stands in for it until the table holds one):
// an opaque first frame that leaves screen uncovered, an opaque frame that
// wipes to background.
bool GlobalTableHeld(const TGifImageGroup& group, const std::vector<char>& kept, int table, int background, int w,
                     int h) {
  for (size_t i = 0; i < kept.size() && (table == 0 || background >= table); ++i) {
    if (!kept[i]) continue;
    const TGifFrameRead& r = *GifFrame(group, int(i))->Read;
    const bool uncovers = i == 0 && (r.Left > 0 || r.Top > 0 || r.Left + r.Width < w || r.Top + r.Height < h);
    if (!r.Transparent && (uncovers || r.Disposal == 2)) return true;
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    if (!kept[i]) continue;
    const TGifFrameRead& r = *GifFrame(group, int(i))->Read;
    if (!r.OwnTable && (table == 0 || r.MaxIndex >= table)) return true;
  }
  return false;
}

}  // namespace

namespace {

// The screen the kept frame leaves for a frame written anew after it, with
// its own disposal or another (disposal: -1 for its own); empty when none
// gives what that frame needs.
std::vector<uint32_t> Boundary(const TGifImageGroup& group, int kept, int& disposal, int w, int h) {
  const TWorkGifFrame& last = *GifFrame(group, kept);
  const std::vector<uint32_t> next = FrameShows(*group.GetFrame(kept + 1), w, h);
  const int d = last.Read->Disposal;
  std::vector<int> tries;
  // Its own disposal first: the screen it leaves is the file's, its wipes
  // and what a first frame restoring what was before it leaves to each
  // reader; else not disposing, else wiping from a transparent frame.
  if (d != 3 || (kept == 0 && last.Read->Index == 0)) tries.push_back(d);
  if (d != 1) tries.push_back(1);
  if (d != 2 && last.Read->Transparent) tries.push_back(2);
  for (bool exact : {true, false})
    for (int t : tries)
      if (std::vector<uint32_t> shown = ScreenAfter(last, t, next, w, h, exact); !shown.empty()) {
        disposal = t == d ? -1 : t;
        return shown;
      }
  return {};
}

// The kept frame can follow frames written anew: it draws, with its own
// pixels, every pixel where the screen they leave differs from the file's
// (or is what a reader makes of it), and its disposal keeps it so. A
// see-through frame is decoded only when some pixel differs.
bool Resumes(const TGifFrameRead& r, const std::vector<uint32_t>& shown, const std::vector<uint32_t>& shows, int w,
             int h) {
  const int right = std::min(int(r.Left) + int(r.Width), w), bottom = std::min(int(r.Top) + int(r.Height), h);
  std::vector<size_t> differ;
  for (int y = 0; y < h; ++y) {
    const size_t row = size_t(y) * size_t(w);
    const bool drawn = y >= r.Top && y < bottom;
    for (int x = 0; x < w; ++x) {
      const uint32_t was = shown[row + size_t(x)];
      if (!ScreenUnknown(was) && was == shows[row + size_t(x)]) continue;
      // Restoring the screen after the frame brings the difference back.
      if (r.Disposal > 2 || !drawn || x < r.Left || x >= right) return false;
      if (r.Transparent) differ.push_back(row + size_t(x));
    }
  }
  if (differ.empty()) return true;
  TGIFKeptPixels pixels;
  if (!ReadKeptPixels(*r.File, r.Record, pixels) || pixels.Left != r.Left || pixels.Top != r.Top ||
      pixels.Width != r.Width || pixels.Height != r.Height)
    return false;
  for (const size_t p : differ) {
    const size_t x = p % size_t(w) - r.Left, y = p / size_t(w) - r.Top;
    if (pixels.Pixels[y * size_t(pixels.Width) + x] == pixels.Transparent) return false;
  }
  return true;
}

// A kept frame that restores the screen before it (or may, in some readers)
// brings back what the frames written anew left: that must be the file's
// screen before it, known when the file's frame before it shows as read and
// does not restore either.
bool RestoresAsRead(const TGifImageGroup& group, const std::vector<char>& unchanged, int k,
                    const std::vector<uint32_t>& shown, int w, int h) {
  const TGifFrameRead& r = *GifFrame(group, k)->Read;
  for (int j = k - 1; j >= 0; --j) {
    const TWorkGifFrame* f = GifFrame(group, j);
    if (!f || !f->Read || f->Read->File != r.File || f->Read->Index >= r.Index) continue;
    if (f->Read->Index + 1 != r.Index || !unchanged[size_t(j)] || f->Read->Disposal > 2) return false;
    // What it leaves, whatever a next frame needs.
    const std::vector<uint32_t> before =
        ScreenAfter(*f, f->Read->Disposal, std::vector<uint32_t>(shown.size(), 0), w, h, false);
    for (size_t p = 0; p < before.size(); ++p)
      if (ScreenUnknown(before[p]) || before[p] != shown[p]) return false;
    return true;
  }
  return false;
}

// Frames written anew, from First up to Stop, in a picture of their own.
struct TRun {
  int First = 0, Stop = 0;
  std::unique_ptr<TGIFImage> Picture;
};

}  // namespace

bool WriteKeptGroup(const TGifImageGroup& group, plat::TStream& out) {
  const TGifFileRead* file = group.Read.get();
  const int n = group.Count();
  int w = 0, h = 0;
  GroupScreen(group, w, h);
  if (!file || n == 0 || w == 0 || h == 0) return false;
  // Frames written anew use the file's global table; colours it lacks join it.
  const std::unique_ptr<TGIFImage> header = PictureOfHeader(group, *file);
  // A group whose screen, palette or compression changed is written anew.
  if (header->Width() != w || header->Height() != h || PaletteFingerprint(*group.Palette) != file->Palette ||
      group.Compression != file->Compression)
    return false;

  std::vector<char> unchanged(size_t(n), 0);
  for (int i = 0; i < n; ++i) unchanged[size_t(i)] = Unchanged(group, i, w, h);
  // A kept frame stands after the frame that stood before it in the file.
  const auto follows = [&](int i) {
    const int index = GifFrame(group, i)->Read->Index;
    return i == 0 ? index == 0 : unchanged[size_t(i - 1)] && GifFrame(group, i - 1)->Read->Index + 1 == index;
  };
  int kept = 0;
  while (kept < n && unchanged[size_t(kept)] && follows(kept)) ++kept;
  // The frame before the first one written anew leaves the screen that one
  // needs, with its own disposal or another; else it is written anew too.
  std::vector<int> disposals(size_t(n), -1);
  std::vector<uint32_t> shown;
  // A frame whose disposal alone changed keeps its bytes, its control block
  // given the disposal (a first frame's restore written as a wipe, as a
  // frame written anew has it), where the screen that leaves serves the next
  // frame written anew: its own picture stays as read.
  int disposed = -1;
  if (kept < n && Unchanged(group, kept, w, h, true) && follows(kept)) {
    const TWorkGifFrame& f = *GifFrame(group, kept);
    const int d = f.Disposal == 3 && kept == 0 ? 2 : f.Disposal;
    const std::vector<uint32_t> next = kept + 1 < n ? FrameShows(*group.GetFrame(kept + 1), w, h)
                                                    : std::vector<uint32_t>(size_t(w) * size_t(h), 0);
    for (bool exact : {true, false})
      if (d <= 2 && disposed < 0 && !(shown = ScreenAfter(f, d, next, w, h, exact)).empty()) disposed = kept;
    if (disposed >= 0) disposals[size_t(kept++)] = d == f.Read->Disposal ? -1 : d;
  }
  while (disposed < 0 && kept > 0 && kept < n &&
         (shown = Boundary(group, kept - 1, disposals[size_t(kept - 1)], w, h)).empty())
    --kept;
  if (kept == 0) shown.assign(size_t(w) * size_t(h), kScreenClear);

  // After frames written anew, the file's frames are kept again from the
  // first that finds the screen as the file left it for it: an edit costs
  // the frames that show it, not every frame after it.
  const int tableCount = header->HeaderColorMap().Count();
  std::vector<char> keptFrames(unchanged);
  if (disposed >= 0) keptFrames[size_t(disposed)] = 1;
  const bool held =
      GlobalTableHeld(group, keptFrames, tableCount, header->ScreenHeader.ScreenDescriptor[5], w, h);
  std::vector<TRun> runs;
  int resumeFrom = 0, runFirst = 0;
  // Some readers restore what was before a frame of disposal 4 to 7, which
  // frames written anew do not dispose of: after one, a kept frame of those
  // would restore the screen the frames written anew leave, not the file's.
  const auto restoresLater = [&](int k) {
    const auto restores = [&](int m) {
      const TWorkGifFrame* f = GifFrame(group, m);
      return f && f->Read && f->Read->Disposal >= 4;
    };
    bool anew = false;
    for (const TRun& r : runs)
      for (int m = r.First; m < r.Stop && !anew; ++m) anew = restores(m);
    for (int m = runFirst; m < k && !anew; ++m) anew = restores(m);
    for (int m = k; m < n && anew; ++m)
      if (unchanged[size_t(m)] && restores(m)) return true;
    return false;
  };
  const TResume resume = [&](int k, const std::vector<uint32_t>& screen, const std::vector<uint32_t>& shows) {
    if (k < resumeFrom || !unchanged[size_t(k)] || restoresLater(k)) return false;
    const TGifFrameRead& r = *GifFrame(group, k)->Read;
    return Resumes(r, screen, shows, w, h) && (r.Disposal < 3 || RestoresAsRead(group, unchanged, k, screen, w, h));
  };
  for (int i = kept; i < n;) {
    TRun run;
    run.First = runFirst = i;
    run.Picture = PictureOfHeader(group, *file);
    if (!runs.empty()) run.Picture->ScreenHeader.Assign(runs.back().Picture->ScreenHeader);
    std::vector<uint32_t> left;
    run.Stop = i = WriteGroupFrames(*run.Picture, group, i, std::move(shown), held, resume, &left);
    runs.push_back(std::move(run));
    if (i >= n) break;
    int j = i + 1;
    while (j < n && unchanged[size_t(j)] && follows(j)) ++j;
    if (j == n) break;
    while (j > i && (shown = Boundary(group, j - 1, disposals[size_t(j - 1)], w, h)).empty()) --j;
    if (j == i) {
      // No kept frame leads into the next frame written anew: the frames
      // written anew go on from here.
      shown = std::move(left);
      resumeFrom = i + 1;
    } else {
      i = j;
    }
  }
  for (const TRun& run : runs)
    for (int k = run.First; k < run.Stop; ++k) keptFrames[size_t(k)] = 0;
  TGIFImage& last = runs.empty() ? *header : *runs.back().Picture;
  if (held && last.HeaderColorMap().Count() != tableCount) return false;

  // What changes of the kept frames' blocks.
  std::vector<TGIFKeptChange> changes(static_cast<size_t>(n));
  // A reader that sees no transparent index in the first frame may show
  // nothing see-through after it: a first frame that covers the screen takes
  // an index none of its pixels holds, unless it restores what was before
  // it, which each reader shows its own way only behind an opaque frame, or
  // its data ends short, where the rest would take that index too.
  const TGifFrameRead* first = keptFrames[0] ? GifFrame(group, 0)->Read.get() : nullptr;
  bool through = false;
  for (int i = 0; i < n && !through; ++i) through = !keptFrames[size_t(i)] && group.GetFrame(i)->GetTransparent();
  const bool restores = first && first->Disposal == 3 && disposals[0] < 0;
  if (first && through && !restores && !first->Transparent && !first->Record.Filled && first->Left == 0 &&
      first->Top == 0 && first->Width >= w && first->Height >= h)
    changes[0].Transparent = first->Spare;
  // One looping block: as read while the loop stays, else the frame written
  // anew first carries it, or one before the first frame kept.
  const bool loopChanged = group.LoopCount != file->LoopCount || group.LoopExtension != file->LoopExtension;
  const bool newLoop = !keptFrames[0] && WayOf(*group.GetFrame(0)).Loop;
  const bool loops = !newLoop && !loopChanged;
  // Looping blocks as read: all while nothing is written anew or changed,
  // else the first alone (readers take different ones of two).
  const auto edited = [&] {
    if (!runs.empty() || n != file->Frames || CommentsFingerprint(group.EndComments) != file->EndComments) return true;
    for (int i = 0; i < n; ++i) {
      const TWorkGifFrame& f = *GifFrame(group, i);
      if (f.Read->Index != i) return true;  // a frame before it deleted
      if (changes[size_t(i)].Any() || disposals[size_t(i)] >= 0 || f.Delay != f.Read->Delay ||
          CommentsFingerprint(f.Comments) != f.Read->Comments)
        return true;
    }
    return false;
  };
  // The blocks of the file that go with each frame written; the blocks after
  // the last frame count as one more frame's.
  const auto recordOf = [&](int i) -> const TGIFFrameRecord* {
    if (i == n) return &file->Tail;
    const TWorkGifFrame* f = GifFrame(group, i);
    return f && f->Read && f->Read->File == file->File ? &f->Read->Record : nullptr;
  };
  std::vector<TGIFKeptChange::TLoop> ownLoops(size_t(n) + 1, loops ? TGIFKeptChange::lpAsRead : TGIFKeptChange::lpDrop);
  if (loops && edited()) {
    bool seen = false;
    for (int i = 0; i <= n; ++i) {
      ownLoops[size_t(i)] = seen ? TGIFKeptChange::lpDrop : TGIFKeptChange::lpFirst;
      if (const TGIFFrameRecord* r = recordOf(i)) seen |= RecordLoops(*r);
    }
  }
  // The loop count is the first looping block's: when that one is not the
  // first written (it went with a deleted frame, or a frame written anew
  // without the file's blocks), one new block before the first frame says it.
  int64_t firstWritten = -1;
  for (int i = 0; i <= n && loops && firstWritten < 0; ++i)
    if (const TGIFFrameRecord* r = recordOf(i); r && ownLoops[size_t(i)] != TGIFKeptChange::lpDrop)
      firstWritten = FirstLoopStart(*r);
  const bool lost =
      loops && file->LoopExtension && keptFrames[0] && (firstWritten < 0 || firstWritten != file->FirstLoop);
  if (lost) std::fill(ownLoops.begin(), ownLoops.end(), TGIFKeptChange::lpDrop);
  int version = runs.empty() ? 1 : 2;
  for (int i = 0; i < n; ++i) {
    if (!keptFrames[size_t(i)]) continue;
    const TWorkGifFrame& f = *GifFrame(group, i);
    TGIFKeptChange& c = changes[size_t(i)];
    c.Disposal = disposals[size_t(i)];
    if (f.Delay != f.Read->Delay) c.Delay = DelayCentiseconds(f.Delay);
    if (CommentsFingerprint(f.Comments) != f.Read->Comments) c.Comments = &f.Comments;
    c.Loop = ownLoops[size_t(i)];
    if (i == 0 && (lost || (loopChanged && (group.LoopExtension || group.LoopCount != 0))))
      c.Loop = TGIFKeptChange::lpSet, c.LoopCount = uint16_t(group.LoopCount);
    // A control block the frame gains says the delay it showed without one.
    if (f.Read->Record.Control < 0 && c.Any() && c.Delay < 0) c.Delay = DelayCentiseconds(f.Delay);
    const bool adds = c.Any() || (c.Comments && !c.Comments->Empty()) || c.Loop == TGIFKeptChange::lpSet;
    version = std::max(version, adds ? 2 : RecordVersion(f.Read->Record));
  }
  const bool endComments = CommentsFingerprint(group.EndComments) != file->EndComments;
  version = std::max(version, RecordVersion(file->Tail));
  if (endComments && !group.EndComments.Empty()) version = 2;

  const TGIFBytes bytes(*file->File);
  TGIFHeader read(nullptr);
  read.ReadStart = 0, read.ReadEnd = file->HeaderEnd;
  WriteKeptHeader(out, bytes, read, version,
                  last.HeaderColorMap().Count() == tableCount ? nullptr : &runs.back().Picture->ScreenHeader);
  size_t r = 0;
  for (int i = 0; i < n; ++i) {
    if (keptFrames[size_t(i)]) {
      WriteKeptFrame(out, bytes, GifFrame(group, i)->Read->Record, changes[size_t(i)]);
      continue;
    }
    while (runs[r].Stop <= i) ++r;
    TGIFImage& picture = *runs[r].Picture;
    if (const TWorkGifFrame* f = GifFrame(group, i); f && f->Read && f->Read->File == file->File)
      WriteCarriedBlocks(out, bytes, f->Read->Record, ownLoops[size_t(i)]);
    // As TGIFImageList::SaveToStream holds it.
    if (i == runs[r].First) picture.HeldDepth = -1, picture.HeldDepth = picture.MaxColorDepth();
    picture.Frames.FrameAt(i - runs[r].First)->SaveToStream(out);
  }
  for (TRun& run : runs) run.Picture->HeldDepth = -1;
  WriteKeptTail(out, bytes, file->Tail, endComments ? &group.EndComments : nullptr, ownLoops[size_t(n)]);
  WriteGIFTrailer(out);
  return true;
}

void KeepPicture(TWorkGifImage& image, const TGIFImage& picture, std::shared_ptr<const std::vector<uint8_t>> file,
                 bool whole) {
  image.Read = nullptr;
  if (!file || !whole) return;
  auto read = std::make_shared<TGifPictureRead>();
  read->File = std::move(file);
  bool spans = picture.Frames.ItemCount() > 0;
  for (int i = 0; i < picture.Frames.ItemCount(); ++i) {
    const TGIFSubImage& g = *picture.Frames.FrameAt(i);
    spans &= g.ReadStart >= 0;
    if (i == 0) read->Blocks = g.Record;
    else if (!g.Record.HasImage()) read->Tail.Blocks.insert(read->Tail.Blocks.end(), g.Record.Blocks.begin(), g.Record.Blocks.end());
  }
  if (!spans) read->Blocks = read->Tail = TGIFFrameRecord{};
  KeepLook(read->Picture, image);
  read->Comments = CommentsFingerprint(image.Comments);
  read->EndComments = CommentsFingerprint(image.EndComments);
  read->Interlaced = image.Interlaced;
  read->Compression = image.Compression;
  image.Read = std::move(read);
}

bool WriteKeptPicture(const TWorkGifImage& image, plat::TStream& out) {
  const TGifPictureRead* read = image.Read.get();
  if (!read || image.Floating || image.Interlaced != read->Interlaced || image.Compression != read->Compression ||
      CommentsFingerprint(image.Comments) != read->Comments ||
      CommentsFingerprint(image.EndComments) != read->EndComments || !ShowsLook(image, read->Picture))
    return false;
  out.WriteBuffer(read->File->data(), int64_t(read->File->size()));
  return true;
}

bool WriteCarriedPicture(const TWorkGifImage& image, TGIFImage& picture, plat::TStream& out) {
  const TGifPictureRead* read = image.Read.get();
  if (!read || picture.Frames.ItemCount() == 0) return false;
  bool carries = false;
  for (const TGIFBlockSpan& k : read->Blocks.Blocks) carries |= k.Kind != bkImage && k.Kind != bkComment && k.Kind != bkControl;
  for (const TGIFBlockSpan& k : read->Tail.Blocks) carries |= k.Kind != bkComment;
  if (!carries) return false;
  const TGIFBytes bytes(*read->File);
  TGIFHeader unused(nullptr);
  WriteKeptHeader(out, bytes, unused, 2, &picture.ScreenHeader);
  WriteCarriedBlocks(out, bytes, read->Blocks, TGIFKeptChange::lpFirst);
  TGIFSubImage& g = *picture.Frames.FrameAt(0);
  picture.HeldDepth = -1, picture.HeldDepth = picture.MaxColorDepth();
  g.SaveToStream(out);
  picture.HeldDepth = -1;
  WriteKeptTail(out, bytes, read->Tail, &image.EndComments,
                RecordLoops(read->Blocks) ? TGIFKeptChange::lpDrop : TGIFKeptChange::lpFirst);
  WriteGIFTrailer(out);
  return true;
}
