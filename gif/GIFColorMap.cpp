/*
 * Keeps a GIF colour table of up to 256 RGB triplets in a buffer that grows in steps, fills it
 * from palette handles, DIB quads, logical palette records or the stream, and writes it back
 * padded with black. Edits end in Changed, which each kind routes to clear the cached palette of
 * its image or frame. Optimize counts how often the pixels of the frames that use the table pick
 * each entry, sorts the entries by that count, remaps those pixels and the transparent index to
 * the new order, and drops the unused entries at the end. The global kind reaches frames through
 * its header's image, the local kind through its one frame.
 */
#include "gif/GIFColorMap.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"

void TGIFColorMap::Assign(const plat::TPersistent& source) {
  // Sources of any other kind go to the base class; a colour map copies capacity, count and sorted
  // flag, and the entries past Count come out zero.
  auto* src = dynamic_cast<const TGIFColorMap*>(&source);
  if (!src) {
    plat::TPersistent::Assign(source);
    return;
  }
  if (src == this) return;
  Reset();
  FCapacity = src->FCapacity;
  FCount = src->FCount;
  FSorted = src->FSorted;
  FEntries.assign(size_t(FCapacity), TGIFColor{});
  std::copy_n(src->FEntries.begin(), FCount, FEntries.begin());
  Changed();
}

void TGIFColorMap::Reset() {
  FEntries.clear();
  FEntries.shrink_to_fit();
  FCount = 0;
  FCapacity = 0;
  FSorted = false;
}

void TGIFColorMap::EnsureCapacity(int n) {
  if (n < FCapacity) return;
  // Rounds up so repeated AddColor calls seldom resize: 0 to 16 gives 16, 17 gives 32, 40 gives
  // 64, and anything above 256 is cut to 256. Nothing happens only when n is below the current
  // capacity.
  int cap = n <= 16 ? 16 : (n + 31) / 32 * 32;
  cap = std::min(cap, 256);
  FCapacity = cap;
  FEntries.resize(size_t(cap));
}

void TGIFColorMap::ReadPaletteHandle(const plat::HPALETTE& palette) {
  Reset();
  plat::TPaletteEntry entries[256];
  int n = plat::GetPaletteEntries(palette, 0, 256, entries);
  // An empty palette leaves the table empty after Reset and sends no Changed.
  if (n == 0) return;
  EnsureCapacity(n);
  for (int i = 0; i < n; ++i) FEntries[size_t(i)] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
  FCount = n;
  Changed();
}

void TGIFColorMap::ImportRGBQuads(const uint8_t* quads, int count) {
  Reset();
  count = std::min(count, 256);
  if (count <= 0 || !quads) return;
  EnsureCapacity(count);
  for (int i = 0; i < count; ++i) {
    const uint8_t* q = quads + 4 * i;
    // DIB quads are stored blue, green, red, so bytes 2, 1, 0 give the triplet.
    FEntries[size_t(i)] = {q[2], q[1], q[0]};
  }
  FCount = count;
  Changed();
}

void TGIFColorMap::LoadLogPalette(const void* record) {
  Reset();
  auto* rec = static_cast<const uint8_t*>(record);
  // The record's count is the 16-bit little-endian word after the version word; entries start at
  // byte 4, four bytes each.
  int n = std::min(GetLE16(rec + 2), 256);
  if (n == 0) return;
  EnsureCapacity(n);
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = rec + 4 + 4 * i;
    FEntries[size_t(i)] = {e[0], e[1], e[2]};
  }
  FCount = n;
  Changed();
}

void TGIFColorMap::ReadDIBColorTable(const plat::TBitmap& bitmap) {
  uint8_t quads[256 * 4] = {};
  int n = 0;
  if (plat::IsIndexed(bitmap.PixelFormat())) {
    plat::TPaletteEntry entries[256];
    n = plat::GetPaletteEntries(bitmap.Palette(), 0, 256, entries);
    for (int i = 0; i < n; ++i) {
      quads[4 * i] = entries[i].peBlue;
      quads[4 * i + 1] = entries[i].peGreen;
      quads[4 * i + 2] = entries[i].peRed;
    }
  }
  // A bitmap that is not indexed gives n = 0, so the table ends empty; Changed is still signalled
  // here because ImportRGBQuads skips it when empty.
  ImportRGBQuads(quads, n);
  Changed();
}

plat::HPALETTE TGIFColorMap::MakePaletteHandle() const {
  if (FCount == 0) return nullptr;
  std::vector<plat::TPaletteEntry> entries(static_cast<size_t>(FCount));
  for (int i = 0; i < FCount; ++i) {
    const TGIFColor& c = FEntries[size_t(i)];
    entries[size_t(i)] = {c.Red, c.Green, c.Blue, plat::PC_NOCOLLAPSE};
  }
  return plat::CreatePalette(entries);
}

int TGIFColorMap::FindColor(plat::TColor color) const {
  TGIFColor t = ColorToTriplet(color);
  auto same = [&](int i) {
    const TGIFColor& e = FEntries[size_t(i)];
    return e.Red == t.Red && e.Green == t.Green && e.Blue == t.Blue;
  };
  // A sorted table has its most used entries first, so the first match is searched from the front;
  // otherwise the last duplicate wins.
  if (FSorted) {
    for (int i = 0; i < FCount; ++i)
      if (same(i)) return i;
  } else {
    for (int i = FCount - 1; i >= 0; --i)
      if (same(i)) return i;
  }
  return -1;
}

plat::TColor TGIFColorMap::ColorAt(int index) {
  // An out-of-range index only warns and falls back to entry 0; a table with no entries raises
  // instead.
  if (index < 0 || index >= FCount) {
    Warning(1, "Invalid color index");
    if (FCount == 0) RaiseGIFError("Color table is empty");
    index = 0;
  }
  return TripletToColor(FEntries[size_t(index)]);
}

int TGIFColorMap::AddColor(plat::TColor color) {
  if (FCount >= 256) RaiseGIFError("Color table overflow");
  if (FCount >= FCapacity) EnsureCapacity(FCount + 1);
  FEntries[size_t(FCount)] = ColorToTriplet(color);
  int index = FCount++;
  FSorted = false;
  Changed();
  return index;
}

int TGIFColorMap::AddUniqueColor(plat::TColor color) {
  int i = FindColor(color);
  return i >= 0 ? i : AddColor(color);
}

void TGIFColorMap::DeleteColor(int index) {
  if (index < 0 || index >= FCount) RaiseGIFError("Invalid color index");
  // Moves the entries after index down one place, so every later index drops by one.
  std::copy(FEntries.begin() + index + 1, FEntries.begin() + FCount, FEntries.begin() + index);
  --FCount;
  FSorted = false;
  Changed();
}

void TGIFColorMap::SaveToStream(plat::TStream& stream) const {
  if (FCount == 0) return;
  // Pads to a power-of-two entry count with zero bytes: if BitDepth is 3 and Count 5, eight
  // triplets (24 bytes) are written. The memcpy relies on the 3-byte TGIFColor layout checked
  // below.
  int padded = 1 << BitDepth();
  std::vector<uint8_t> bytes(size_t(padded) * 3, 0);
  std::memcpy(bytes.data(), FEntries.data(), size_t(FCount) * 3);
  stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TGIFColorMap::LoadFromStream(plat::TStream& stream, int count) {
  Reset();
  // Reads count triplets straight into the entries; no Changed is sent and the sorted flag stays
  // cleared by Reset.
  count = std::clamp(count, 0, 256);
  EnsureCapacity(count);
  ReadExact(stream, FEntries.data(), int64_t(count) * 3);
  FCount = count;
}

static_assert(sizeof(TGIFColor) == 3, "colour entries are stored as the file's triplets");

namespace {

// Most used first; equal counts end in whatever order the partitioning leaves.
void SortByUse(TColormapHistogram& h, int lo, int hi) {
  // A quicksort on Count, descending: it recurses into the left part and loops on the right part
  // instead of recursing.
  while (true) {
    int i = lo, j = hi;
    int pivot = h[size_t((lo + hi) / 2)].Count;
    do {
      while (h[size_t(i)].Count > pivot) ++i;
      while (h[size_t(j)].Count < pivot) --j;
      if (i <= j) {
        std::swap(h[size_t(i)], h[size_t(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) SortByUse(h, lo, j);
    lo = i;
    if (i >= hi) return;
  }
}

}  // namespace

bool TGIFColorMap::DoOptimize() {
  if (FCount <= 1) return false;
  // The flag is set before any early return, so FindColor searches front to back from now on.
  FSorted = true;
  TColormapHistogram histogram;
  CountColorUse(histogram);
  SortByUse(histogram, 0, FCount - 1);

  bool unchanged = true;
  for (int k = 0; k < FCount; ++k)
    if (histogram[size_t(k)].Index != k) unchanged = false;
  // When the sort left every entry in place, no pixels are remapped and unused entries are not
  // trimmed.
  if (unchanged) return true;

  TColormapReverse map;
  for (int i = 0; i < 256; ++i) map[size_t(i)] = uint8_t(i);
  // map takes an old index to its sorted position; indices at or past Count keep their own value.
  // Example: sorted (9 uses, index 2), (5, 0), (0, 1) gives map[2]=0, map[0]=1, map[1]=2.
  for (int k = 0; k < FCount; ++k) map[size_t(histogram[size_t(k)].Index)] = uint8_t(k);
  RemapPixels(map);

  std::vector<TGIFColor> old(FEntries.begin(), FEntries.begin() + FCount);
  for (int i = 0; i < FCount; ++i) FEntries[map[size_t(i)]] = old[size_t(i)];

  int used = FCount;
  // Counts are descending, so the first zero count ends the used entries: in the example above
  // Count becomes 2.
  for (int k = 0; k < FCount; ++k)
    if (histogram[size_t(k)].Count == 0) {
      used = k;
      break;
    }
  FCount = used;
  Changed();
  return true;
}

// Pixel handling shared by both kinds: one frame at a time.
static void CountFramePixels(const TGIFSubImage& frame, TColormapHistogram& h) {
  const uint8_t* p = frame.PixelBuffer.get();
  if (!p) return;
  for (int64_t i = 0; i < frame.PixelBufferSize; ++i) ++h[p[i]].Count;
}

static void RemapFramePixels(TGIFSubImage& frame, const TColormapReverse& map) {
  uint8_t* p = frame.PixelBuffer.get();
  if (p)
    for (int64_t i = 0; i < frame.PixelBufferSize; ++i) p[i] = map[p[i]];
  // The transparent index moves with its colour so it keeps naming the same entry.
  if (frame.Transparent && frame.GraphicControl)
    frame.GraphicControl->SetTransparentIndex(map[size_t(frame.GraphicControl->TransparentIndex())]);
}

static void StartHistogram(TColormapHistogram& h) {
  for (int i = 0; i < 256; ++i) h[size_t(i)] = {0, i};
}

// --- the global table -------------------------------------------------------

TGIFGlobalColorMap::~TGIFGlobalColorMap() {
  // Drops the image's cached palette as the table goes away.
  Reset();
  Changed();
}

void TGIFGlobalColorMap::Warning(int severity, const std::string& message) {
  if (Header && Header->Image) Header->Image->Warning(*this, severity, message);
}

void TGIFGlobalColorMap::CountColorUse(TColormapHistogram& histogram) {
  StartHistogram(histogram);
  if (!Header || !Header->Image) return;
  TGIFImageList& frames = Header->Image->Frames;
  for (int i = 0; i < frames.ItemCount(); ++i) {
    TGIFSubImage* f = frames.FrameAt(i);
    // Only frames whose active map is this table are counted, so frames with their own local table
    // do not skew it.
    if (&f->ActiveColorMap() == this) CountFramePixels(*f, histogram);
  }
}

void TGIFGlobalColorMap::RemapPixels(const TColormapReverse& map) {
  if (!Header || !Header->Image) return;
  TGIFImageList& frames = Header->Image->Frames;
  for (int i = 0; i < frames.ItemCount(); ++i) {
    TGIFSubImage* f = frames.FrameAt(i);
    if (&f->ActiveColorMap() == this) RemapFramePixels(*f, map);
  }
}

bool TGIFGlobalColorMap::Optimize() {
  // With no image or no frames there are no uses to count, so nothing is reordered.
  if (!Header || !Header->Image || Header->Image->Frames.ItemCount() == 0) return false;
  return DoOptimize();
}

void TGIFGlobalColorMap::Changed() {
  // Any edit clears the image's palette; the next user has to build it again.
  if (Header && Header->Image) Header->Image->SetPalette(nullptr);
}

// --- the local table --------------------------------------------------------

TGIFLocalColorMap::~TGIFLocalColorMap() {
  Reset();
  Changed();
}

void TGIFLocalColorMap::Warning(int severity, const std::string& message) {
  if (Frame && Frame->Image) Frame->Image->Warning(*this, severity, message);
}

void TGIFLocalColorMap::CountColorUse(TColormapHistogram& histogram) {
  StartHistogram(histogram);
  if (Frame) CountFramePixels(*Frame, histogram);
}

void TGIFLocalColorMap::RemapPixels(const TColormapReverse& map) {
  if (Frame) RemapFramePixels(*Frame, map);
}

bool TGIFLocalColorMap::Optimize() { return DoOptimize(); }

void TGIFLocalColorMap::Changed() {
  if (Frame) Frame->SetFramePalette(nullptr);
}
