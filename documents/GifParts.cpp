// Steps the GIF documents share.
#include "documents/GifParts.h"

#include <algorithm>
#include <array>

#include "platform/system/Services.h"

std::unique_ptr<TGIFImage> ReadGifPicture(const std::string& path, TGifReading* reading) {
  auto picture = std::make_unique<TGIFImage>();
  // Documents hold the file's own colours, whatever the display.
  picture->PaintOptions &= uint16_t(~dfDither);
  if (reading)
    picture->WarningHandler = [reading](plat::TPersistent& sender, int, const std::string& message) {
      // The reader ends its frames where it cannot read on: the rest of the file is not read.
      if (message == "Unknown GIF block type") reading->Unread = true;
      if (message != "Premature end of data" && message != "Data ends before the trailer") return;
      reading->CutShort = true;
      // The frame whose pixels ran out; an extension cut short names no frame.
      auto* frame = dynamic_cast<const TGIFSubImage*>(&sender);
      if (frame && !reading->FirstCutFrame) reading->FirstCutFrame = frame;
    };
  // Every frame's indices, made together: their pages go back as the
  // document drawing them frees them.
  const plat::TPixelBatch batch;
  // The reader looks ahead and back at every block: from memory, not the disk.
  plat::TMemoryStream file;
  file.LoadFromFile(path);
  picture->LoadFromStream(file);
  picture->WarningHandler = nullptr;
  if (reading) reading->Bytes = std::make_shared<const std::vector<uint8_t>>(file.TakeBytes());
  return picture;
}

int WholeFrames(TGIFImage& picture, const TGifReading& reading) {
  for (int i = 0; i < picture.Frames.ItemCount(); ++i)
    if (picture.Frames.FrameAt(i) == reading.FirstCutFrame) return i;
  return picture.Frames.ItemCount();
}

void WarnCutShort(const std::string& path) {
  plat::MessageDlg(path + " is cut short: only the frames it holds whole were read.", plat::mkWarning, plat::mbOK);
}

void WarnUnread(const std::string& path, int frames) {
  const std::string n = std::to_string(frames);
  plat::MessageDlg(path + ": read " + n + (frames == 1 ? " frame" : " frames") + "; the bytes after frame " + n +
                       " could not be read.",
                   plat::mkWarning, plat::mbOK);
}

void CheckScreenForFrames(TGIFImage& picture, int64_t pictures, int64_t readingBytes) {
  const int w = picture.Width(), h = picture.Height();
  const int64_t screen = int64_t(w) * h;
  const std::string what = pictures > 1 ? "Animation of " + std::to_string(pictures) + " frames of " : "Picture of ";
  // Each picture: its 32-bit pixels and the rest of a document; the frames
  // share one selection mask until they are edited.
  const int64_t each = int64_t(plat::BytesPerRow(w, 32)) * h + kScreenPictureBytes;
  const int64_t bytes = picture.PixelBytes + int64_t(plat::BytesPerRow(w, 1)) * h + pictures * each + readingBytes;
  if (bytes > plat::MaxDocumentBytes)
    RaiseGIFError(plat::DocumentTooLarge(what + std::to_string(w) + " x " + std::to_string(h) + " pixels", bytes));
  // What no frame's data can draw is a frame without data, in every picture.
  int64_t drawn = 0;
  for (int i = 0; i < picture.Frames.ItemCount() && drawn < screen; ++i) {
    const TGIFSubImage& frame = *picture.Frames.FrameAt(i);
    drawn += std::min(frame.VisiblePixels(), frame.DataPixels);
  }
  if (drawn < screen && pictures * (screen - drawn) > kUndrawnScreenPixels)
    RaiseGIFError("Logical screen of " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels is too large for its frames");
}

std::unique_ptr<TGIFImage> NewGifPicture(int compression) {
  auto picture = std::make_unique<TGIFImage>();
  picture->PaintOptions &= uint16_t(~dfDither);
  picture->CompressionMethod = compression;
  return picture;
}

void LoadColorTable(TGIFColorMap& table, const TWorkPalette& palette) { table.LoadLogPalette(&palette); }

void PaletteFromTable(TWorkPalette& palette, int count, const TGIFColorMap& table) {
  count = std::clamp(count, 0, MaxPaletteEntries);
  palette.Count = uint16_t(count);
  const TGIFColor* colors = table.Entries();
  for (int i = 0; i < count; ++i)
    palette.Entries[i] = i < table.Count() ? plat::TPaletteEntry{colors[i].Red, colors[i].Green, colors[i].Blue, 0}
                                           : plat::TPaletteEntry{};
}

namespace {

int NearestIndex(const TGIFColorMap& table, uint32_t color) {
  const int r = plat::GetRValue(color), g = plat::GetGValue(color), b = plat::GetBValue(color);
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < table.Count(); ++i) {
    const TGIFColor& e = table.Entries()[i];
    const int d = (e.Red - r) * (e.Red - r) + (e.Green - g) * (e.Green - g) + (e.Blue - b) * (e.Blue - b);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

}  // namespace

TTableIndex::TTableIndex(TGIFColorMap& table, int room) : FTable(table), FRoom(room) {
  const int count = std::min(table.Count(), 256);
  // A full table fills a quarter of the slots.
  constexpr int kBits = 10;
  FSlots.assign(size_t(1) << kBits, kEmpty);
  FMask = FSlots.size() - 1;
  FShift = 32 - kBits;
  for (int k = 0; k < count; ++k) {
    const int i = table.Sorted() ? k : count - 1 - k;
    const TGIFColor& e = table.Entries()[i];
    Insert(SwapRedBlue(plat::RGB(e.Red, e.Green, e.Blue)), uint8_t(i));
  }
}

size_t TTableIndex::SlotOf(uint32_t pixel) const {
  // Palettes are regular (ramps, cubes): the bits are mixed before the top ones are taken.
  uint32_t h = (pixel ^ (pixel >> 15)) * 0x2C1B3C6Du;
  h ^= h >> 12;
  return (h * 0x297A2D39u) >> FShift;
}

void TTableIndex::Insert(uint32_t pixel, uint8_t entry) {
  if (2 * (FUsed + 1) > FSlots.size()) {
    std::vector<uint64_t> old(FSlots.size() * 2, kEmpty);
    old.swap(FSlots);
    FMask = FSlots.size() - 1;
    --FShift;
    FUsed = 0;
    for (uint64_t e : old)
      if (uint32_t(e) != kEmpty) Insert(uint32_t(e), uint8_t(e >> 32));
  }
  size_t i = SlotOf(pixel);
  while (uint32_t(FSlots[i]) != kEmpty) {
    if (uint32_t(FSlots[i]) == pixel) return;
    i = (i + 1) & FMask;
  }
  FSlots[i] = uint64_t(entry) << 32 | pixel;
  ++FUsed;
}

void TTableIndex::ChooseMultiplier() {
  FCache.resize(size_t(1) << kCacheBits);
  for (uint32_t s = 0; s < FCache.size(); ++s) FCache[s] = Vacant(s);
  std::vector<uint32_t> colors, taken;
  for (uint64_t e : FSlots)
    if (uint32_t(e) != kEmpty) colors.push_back(uint32_t(e));
  // The frames of an animation mostly share a table: the multiplier found
  // for a set of colours is remembered, so a small frame does not pay the
  // search again. The key sums a mix of each colour, so the order of the
  // table's entries does not matter; a key that two sets share costs only
  // cache misses.
  uint64_t key = colors.size();
  for (uint32_t pixel : colors) key += (uint64_t(pixel) + 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull >> 7;
  struct TKnown {
    uint64_t Key = 0;
    uint32_t Multiplier = 0;
  };
  thread_local std::array<TKnown, 8> known{};
  thread_local size_t nextKnown = 0;
  const auto it = std::find_if(known.begin(), known.end(), [&](const TKnown& k) { return k.Multiplier && k.Key == key; });
  // A table of 256 colours meets no other under about one multiplier in
  // fifty; after kTries the best goes, and the map takes the few it leaves.
  const int kTries = it != known.end() ? 0 : 200;
  size_t bestPlaced = 0;
  uint32_t multiplier = FMultiplier, best = it != known.end() ? it->Multiplier : multiplier;
  for (int t = 0; t < kTries && bestPlaced < colors.size(); ++t) {
    FMultiplier = multiplier | 1u << 31 | 1;  // odd, and 1 lands away from black's slot 0
    taken.clear();
    for (uint32_t pixel : colors) {
      const uint32_t s = CacheSlot(pixel);
      if (FCache[s] != Vacant(s)) continue;
      FCache[s] = pixel;
      taken.push_back(s);
    }
    if (taken.size() > bestPlaced) bestPlaced = taken.size(), best = FMultiplier;
    for (uint32_t s : taken) FCache[s] = Vacant(s);
    multiplier = multiplier * 0x2C1B3C6Du + 0x9E3779B9u;
  }
  FMultiplier = best;
  if (it == known.end()) known[nextKnown++ % known.size()] = {key, best};
  for (uint32_t pixel : colors) {
    const uint32_t s = CacheSlot(pixel);
    if (FCache[s] == Vacant(s)) FCache[s] = pixel << 8 | uint32_t(FindPixel(pixel));
  }
}

int TTableIndex::Find(plat::TColor color) const { return color > 0xFFFFFF ? -1 : FindPixel(SwapRedBlue(color)); }

int TTableIndex::FindPixel(uint32_t pixel) const {
  for (size_t i = SlotOf(pixel);; i = (i + 1) & FMask) {
    const uint64_t e = FSlots[i];
    if (uint32_t(e) == kEmpty) return -1;
    if (uint32_t(e) == pixel) return int(e >> 32);
  }
}

uint8_t TTableIndex::IndexOfPixel(uint32_t pixel) {
  pixel &= 0xFFFFFF;
  if (FCache.empty()) ChooseMultiplier();
  const uint32_t s = CacheSlot(pixel);
  if (FCache[s] >> 8 == pixel) return uint8_t(FCache[s]);
  if (const int found = FindPixel(pixel); found >= 0) return uint8_t(found);
  const plat::TColor color = SwapRedBlue(pixel);
  const uint8_t i = uint8_t(FTable.Count() < FRoom ? FTable.AddColor(color) : NearestIndex(FTable, color));
  Insert(pixel, i);
  if (FCache[s] == Vacant(s)) FCache[s] = pixel << 8 | i;
  return i;
}

void TTableIndex::IndexRow(const uint32_t* pixels, int count, uint8_t* out, uint32_t skip) {
  if (FCache.empty()) ChooseMultiplier();
  // Locals: the stores to out could alias the members.
  const uint32_t* const cache = FCache.data();
  const uint32_t multiplier = FMultiplier;
  for (int x = 0; x < count; ++x) {
    const uint32_t pixel = pixels[x] & 0xFFFFFF;
    const uint32_t e = cache[(pixel * multiplier) >> (32 - kCacheBits)];
    out[x] = e >> 8 == pixel ? uint8_t(e) : pixel == skip ? 0 : IndexOfPixel(pixel);
  }
}

bool TTableIndex::IndexHeldRow(const uint32_t* pixels, int count, uint8_t* out, uint32_t skip) {
  if (FCache.empty()) ChooseMultiplier();
  const uint32_t* const cache = FCache.data();
  const uint32_t multiplier = FMultiplier;
  for (int x = 0; x < count; ++x) {
    const uint32_t pixel = pixels[x] & 0xFFFFFF;
    const uint32_t e = cache[(pixel * multiplier) >> (32 - kCacheBits)];
    if (e >> 8 == pixel) {
      out[x] = uint8_t(e);
    } else if (pixel == skip) {
      out[x] = 0;
    } else {
      const int found = FindPixel(pixel);
      if (found < 0) return false;
      out[x] = uint8_t(found);
    }
  }
  return true;
}

std::unique_ptr<TGIFSubImage> FrameFromImage(TGIFImage& picture, const plat::TBitmap& image,
                                             const TWorkPalette* localPalette) {
  auto frame = std::make_unique<TGIFSubImage>(&picture);
  if (localPalette) LoadColorTable(frame->LocalColorMap, *localPalette);
  // A frame composited from a file shows colours of earlier frames that its
  // table may lack: they join the table while it has room, else the nearest is taken.
  TTableIndex index(localPalette ? frame->LocalColorMap : picture.HeaderColorMap());
  const int w = image.Width(), h = image.Height();
  frame->SetBounds(0, 0, w, h, false);  // every row is written below
  for (int y = 0; y < h; ++y) index.IndexRow(image.Row32(y), w, frame->PixelRow(y));
  return frame;
}

void ReadFrameComments(TGIFSubImage& frame, plat::TStringList& comments) {
  comments.BeginUpdate();
  comments.Clear();
  for (int i = 0; i < frame.ExtensionList.ItemCount(); ++i) {
    auto* comment = dynamic_cast<TGIFCommentExtension*>(frame.ExtensionList.ExtensionAt(i));
    if (!comment) continue;
    // The reader splits the text at its sub-blocks; the breaks are not the writer's lines.
    std::string text;
    for (const std::string& piece : comment->Lines) text += piece;
    comments.Add(text);
  }
  comments.EndUpdate();
}

void AddCommentExtension(TGIFSubImage& frame, const plat::TStringList& comments) {
  // One block per entry, as they were read; an entry's own line breaks stay in it.
  for (const std::string& text : comments) {
    auto* comment = new TGIFCommentExtension(&frame);
    frame.ExtensionList.Append(comment);
    comment->Lines.Add(text);
  }
}

void AddEndComments(TGIFImage& picture, const plat::TStringList& comments) {
  if (comments.Empty()) return;
  auto* end = new TGIFSubImage(&picture);
  picture.Frames.Append(end);
  AddCommentExtension(*end, comments);
}

void ReadEndComments(TGIFImage& picture, plat::TStringList& comments) {
  comments.Clear();
  for (int i = 1; i < picture.Frames.ItemCount(); ++i) {
    plat::TStringList own;
    ReadFrameComments(*picture.Frames.FrameAt(i), own);
    for (const std::string& c : own) comments.Add(c);
  }
}
