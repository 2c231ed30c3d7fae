/*
 * Reads and writes the parts of a GIF stream: the logical screen header, frames made of extensions
 * plus an image descriptor, colour table and coded pixels, and the trailer, along with the owner's
 * picture-wide checks. TGIFImageList::LoadFromStream steps from block to block and hands each one
 * to a new TGIFSubImage. Each frame then reads its extensions, its descriptor and its table,
 * checks its size against the screen and its data, and decodes into a one-byte-per-pixel buffer.
 * Frames share three counters on their TGIFOwner: PixelBytes for allocated pixels,
 * PixelsBeyondData for pixels their data cannot fill, and HeldDepth, which is set only while
 * frames are being saved.
 */
#include "gif/GIFItems.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "gif/GIFCoding.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFReduce.h"

// Upper bound for the pixel bytes of all frames of one picture together, as summed in the owner's
// PixelBytes; AllocPixels refuses any buffer that would pass it.
int64_t MaxGIFPixelBytes = int64_t(1) << 30;

namespace {

constexpr uint8_t kTrailer = 0x3B;      // ';'
constexpr uint8_t kImageSeparator = 0x2C;  // ','
constexpr uint8_t kExtensionIntroducer = 0x21;  // '!'
// Descriptor and screen fields are 16-bit little-endian, so a frame's left + width and top +
// height must stay within this.
constexpr int kMaxCoordinate = 65535;

// Both values are clamped to the int range before MulDiv, so streams past 2 GiB still give a
// percentage; e.g. done 50 of total 200 gives 25.
int Percent(int64_t done, int64_t total) {
  constexpr int64_t kMax = 0x7FFFFFFF;
  return plat::MulDiv(int(std::min(done, kMax)), 100, int(std::min(total, kMax)));
}

}  // namespace

// --- items and lists --------------------------------------------------------

void TGIFItem::Warning(int severity, const std::string& message) {
  // Warnings go through the owning picture to its handler; an item without an owner drops them.
  if (Image) Image->Warning(*this, severity, message);
}

void TGIFItem::SaveToFile(const std::string& fileName) {
  plat::TFileStream file(fileName, plat::fmCreate);
  SaveToStream(file);
  file.Flush();  // a write error must reach the caller, not the destructor
}

void TGIFItem::LoadFromFile(const std::string& fileName) {
  plat::TFileStream file(fileName, plat::fmOpenRead);
  LoadFromStream(file);
}

TGIFList::~TGIFList() { Clear(); }

TGIFItem* TGIFList::ItemAt(int index) const {
  // An out-of-range index throws through plat::ThrowListIndex instead of returning a value.
  if (index < 0 || index >= ItemCount()) plat::ThrowListIndex(index);
  return Items[size_t(index)];
}

int TGIFList::Append(TGIFItem* item) {
  Items.push_back(item);
  return ItemCount() - 1;
}

// The list owns its items and deletes them here.
void TGIFList::Clear() {
  // Taken out of the list first: the items' destructors find nothing to remove.
  std::vector<TGIFItem*> items;
  items.swap(Items);
  for (TGIFItem* item : items) delete item;
}

// The item is erased first and marked as Deleting, so RemoveItem called from its destructor
// returns at once instead of searching.
void TGIFList::DeleteItem(int index) {
  TGIFItem* item = ItemAt(index);
  Items.erase(Items.begin() + index);
  Deleting = item;
  delete item;
  Deleting = nullptr;
}

void TGIFList::DeleteFirst(int count) {
  // A negative count deletes nothing; a count past the end deletes every item.
  count = std::clamp(count, 0, ItemCount());
  // Out of the list first; each destructor is told it is gone already.
  std::vector<TGIFItem*> items(Items.begin(), Items.begin() + count);
  Items.erase(Items.begin(), Items.begin() + count);
  for (TGIFItem* item : items) {
    Deleting = item;
    delete item;
  }
  Deleting = nullptr;
}

void TGIFList::RemoveItem(TGIFItem* item) {
  // Called from item destructors; the item being deleted by DeleteItem or DeleteFirst is already
  // out of the list. An item that is not found leaves the list unchanged.
  if (item == Deleting) return;
  // Items mostly leave from the end, the one just appended first.
  auto it = std::find(Items.rbegin(), Items.rend(), item);
  // std::next(it).base() is the forward iterator to the same element the reverse iterator points
  // at.
  if (it != Items.rend()) Items.erase(std::next(it).base());
}

void TGIFList::Warning(int severity, const std::string& message) {
  if (Image) Image->Warning(*this, severity, message);
}

void TGIFList::SaveToStream(plat::TStream& stream) {
  for (TGIFItem* item : Items) item->SaveToStream(stream);
}

TGIFSubImage* TGIFImageList::FrameAt(int index) const { return static_cast<TGIFSubImage*>(ItemAt(index)); }

void TGIFImageList::LoadFromStream(plat::TStream& stream, TGIFOwner* picture) {
  // The data-based size budget counts only the frames of this load.
  if (picture) picture->PixelsBeyondData = 0;
  uint8_t b = 0;
  // Steps over zero bytes, such as terminators and padding, and leaves b at the next non-zero
  // byte; e.g. 00 00 2C leaves b = 0x2C. Answers false at the end of the data.
  auto nextBlock = [&] {
    while (stream.Read(&b, 1) == 1)
      if (b != 0) return true;
    return false;
  };
  // The data ending before the trailer: what was read stays, with a warning.
  auto cutShort = [&] { Warning(1, "Data ends before the trailer"); };
  // The frames read stay when what follows them cannot be read.
  auto stop = [&] { Warning(1, "Unknown GIF block type"); };
  // Stray bytes between frames are stepped over up to the next block, as
  // other readers do; a block found that way that cannot be read ends the frames.
  bool skipped = false;
  if (!nextBlock()) return cutShort();
  while (b != kTrailer) {
    if (b != kExtensionIntroducer && b != kImageSeparator) {
      // A scan that reaches the end of the data keeps the frames read so far.
      while (b != kExtensionIntroducer && b != kImageSeparator && b != kTrailer)
        if (stream.Read(&b, 1) != 1) return stop();
      Warning(1, "Stray bytes between blocks");
      skipped = true;
      if (b == kTrailer) break;
    }
    // The byte that chose the block is put back, so the frame reads its own introducer or
    // separator and ReadStart marks the block's first byte.
    stream.Seek(-1, plat::soCurrent);
    auto* frame = new TGIFSubImage(picture);
    frame->ReadStart = stream.Position();
    // On a GIF error the half-read frame is dropped. The frames already read survive only when the
    // data has ended, or when stray bytes were stepped over earlier; otherwise the error goes on
    // to the caller. Any other exception always propagates.
    try {
      frame->LoadFromStream(stream);
    } catch (const GIFException&) {
      delete frame;
      // A block cut by the end of the data after whole frames: those frames stay.
      if (ItemCount() > 0 && stream.Position() >= stream.Size()) return cutShort();
      if (skipped && ItemCount() > 0) return stop();
      throw;
    } catch (...) {
      delete frame;
      throw;
    }
    frame->ReadEnd = stream.Position();
    Append(frame);
    if (picture)
      picture->Progress(plat::psRunning, Percent(stream.Position(), stream.Size()), false, plat::TRect{},
                        "Loading...");
    if (!nextBlock()) return cutShort();
  }
  // The trailer is put back for the trailer item to read, both here and after the break out of the
  // stray-byte scan.
  stream.Seek(-1, plat::soCurrent);
}

void TGIFImageList::SaveToStream(plat::TStream& stream) {
  // Frames without a table of their own are written at the picture's depth,
  // one for all of them: worked out once, not once for every frame.
  struct THold {
    TGIFOwner* Owner;
    // Releases the held depth on every exit, exceptions included.
    ~THold() {
      if (Owner) Owner->HeldDepth = -1;
    }
  } hold{Image};
  if (Image) {
    // Cleared first because MaxColorDepth answers HeldDepth whenever it is 0 or more; a value left
    // from before would come back instead of being worked out.
    Image->HeldDepth = -1;
    Image->HeldDepth = Image->MaxColorDepth();
  }
  int n = ItemCount();
  for (int k = 0; k < n; ++k) {
    FrameAt(k)->SaveToStream(stream);
    // E.g. 3 frames report 33, 66 and 100; with no frames nothing is reported.
    if (Image) Image->Progress(plat::psRunning, plat::MulDiv(k + 1, 100, n), false, plat::TRect{}, "Saving...");
  }
}

// --- header -----------------------------------------------------------------

TGIFHeader::TGIFHeader(TGIFOwner* image) : TGIFItem(image) { Clear(); }

void TGIFHeader::Clear() {
  ColorMap.Reset();
  ScreenDescriptor.fill(0);
}

// Self-assignment returns early. A bare colour map clears the screen descriptor and becomes the
// global table.
void TGIFHeader::Assign(const plat::TPersistent& source) {
  if (auto* h = dynamic_cast<const TGIFHeader*>(&source)) {
    if (h == this) return;
    ColorMap.Assign(h->ColorMap);
    ScreenDescriptor = h->ScreenDescriptor;
  } else if (auto* map = dynamic_cast<const TGIFColorMap*>(&source)) {
    Clear();
    ColorMap.Assign(*map);
  } else {
    TGIFItem::Assign(source);
  }
}

// The 89a signature is needed when the global table is marked sorted or byte 6 of the screen
// descriptor is non-zero.
int TGIFHeader::GetVersion() const { return ColorMap.Sorted() || ScreenDescriptor[6] != 0 ? 2 : 1; }

// Byte 5 of the screen descriptor is the background index into the global table.
plat::TColor TGIFHeader::BackgroundColor() { return ColorMap.ColorAt(ScreenDescriptor[5]); }

// Builds the packed byte: 0x80 when a global table exists, colour resolution in bits 4 to 6, 0x08
// when sorted, and depth - 1 in the low three bits; e.g. a 256-entry table (depth 8) gives low
// bits 7.
void TGIFHeader::PreparePacked() {
  uint8_t packed = 0;
  bool hasTable = ColorMap.Count() > 0;
  if (hasTable) {
    packed |= 0x80;
    if (ColorMap.Sorted()) packed |= 0x08;
  }
  int resolution = Image ? Image->MaxColorResolution() : ColorResolution();
  packed |= (uint32_t(resolution) << 4) & 0x70;
  if (hasTable)
    packed |= (ColorMap.BitDepth() - 1) & 7;
  else
    packed |= uint32_t((Image ? Image->MaxColorDepth() : 0) - 1) & 7;
  ScreenDescriptor[4] = packed;
}

void TGIFHeader::SaveToStream(plat::TStream& stream) {
  // RequiredVersion answers 0 when there are no frames, and an owner is required, so an empty or
  // ownerless header cannot be saved.
  int version = Image ? Image->RequiredVersion() : 0;
  if (version == 0) RaiseGIFError("Unsupported GIF version");
  version = std::max(version, GetVersion());
  PreparePacked();
  stream.WriteBuffer(version >= 2 ? "GIF89a" : "GIF87a", 6);
  stream.WriteBuffer(ScreenDescriptor.data(), int64_t(ScreenDescriptor.size()));
  // The colour table follows the descriptor only when the packed byte just built marks it.
  if (ScreenDescriptor[4] & 0x80) ColorMap.SaveToStream(stream);
}

void TGIFHeader::LoadFromStream(plat::TStream& stream) {
  // Only the first three signature bytes are checked, case-insensitively; a zero byte fails at
  // once.
  auto isSignature = [](const uint8_t* s) {
    for (int i = 0; i < 3; ++i)
      if (s[i] == 0 || std::toupper(s[i]) != "GIF"[i]) return false;
    return true;
  };
  int64_t start = stream.Position();
  uint8_t sig[6];
  ReadExact(stream, sig, 6);
  if (!isSignature(sig)) {
    // A second try looks for the signature four bytes further on; ReadStart still records the
    // first position.
    stream.SetPosition(start);
    stream.Seek(4, plat::soCurrent);
    ReadExact(stream, sig, 6);
    if (!isSignature(sig)) RaiseGIFError("Invalid GIF signature");
  }
  ReadExact(stream, ScreenDescriptor.data(), int64_t(ScreenDescriptor.size()));
  // The screen area is checked before any colour table is read.
  CheckScreenArea(ScreenWidth(), ScreenHeight());
  uint8_t packed = ScreenDescriptor[4];
  if (packed & 0x80)
    ColorMap.LoadFromStream(stream, 2 << (packed & 7));
  else
    ColorMap.Reset();
  ReadStart = start;
  ReadEnd = stream.Position();
}

// --- frame ------------------------------------------------------------------

TGIFSubImage::TGIFSubImage(TGIFOwner* image) : TGIFItem(image), ExtensionList(image) {}

TGIFSubImage::~TGIFSubImage() {
  // RemoveItem returns at once when the list itself is deleting this frame.
  if (Image) Image->Frames.RemoveItem(this);
  // The picture may be going away too: no screen growth from here.
  ClearContents(false);
  CachedPalette.reset();
}

void TGIFSubImage::Clear() { ClearContents(true); }

void TGIFSubImage::ClearContents(bool growScreen) {
  ExtensionList.Clear();
  LocalColorMap.Reset();
  GreyRamp.Reset();
  FreePixels();
  // Leaves the position and sets both sizes to zero; once the size is zero AllocPixels allocates
  // nothing, so the frame ends without a pixel buffer.
  StoreBounds(BoundValue(1), BoundValue(2), BoundValue(3), 0, growScreen);
  StoreBounds(BoundValue(1), BoundValue(2), 0, 0, growScreen);
  Transparent = false;
  GraphicControl = nullptr;
  DiscardBitmap();
  DiscardMask();
}

// Indexes 1 to 4 are left, top, width and height, read at descriptor offsets 1, 3, 5 and 7; byte 0
// is the separator. Any other index answers 0.
int TGIFSubImage::BoundValue(int index) const {
  if (index < 1 || index > 4) return 0;
  return GetLE16(&Descriptor[size_t(2 * index - 1)]);
}

void TGIFSubImage::SetBoundValue(int index, int value) {
  int b[5] = {0, BoundValue(1), BoundValue(2), BoundValue(3), BoundValue(4)};
  // An out-of-range index is ignored. A valid one goes through SetBounds, so it is validated and
  // may grow the screen.
  if (index < 1 || index > 4) return;
  b[index] = value;
  SetBounds(b[1], b[2], b[3], b[4]);
}

void TGIFSubImage::SetBounds(int left, int top, int width, int height, bool cleared) {
  // The descriptor holds 16-bit values and the screen must still contain the frame.
  if (left < 0 || top < 0 || width < 0 || height < 0 || left + width > kMaxCoordinate ||
      top + height > kMaxCoordinate)
    RaiseGIFError("Invalid pixel coordinates");
  StoreBounds(left, top, width, height, true, cleared);
}

void TGIFSubImage::StoreBounds(int left, int top, int width, int height, bool growScreen, bool cleared) {
  // Only a change of size rebuilds the pixel buffer; a move keeps the pixels.
  bool sizeChanged = width != BoundValue(3) || height != BoundValue(4);
  PutLE16(&Descriptor[1], left);
  PutLE16(&Descriptor[3], top);
  PutLE16(&Descriptor[5], width);
  PutLE16(&Descriptor[7], height);
  if (sizeChanged) {
    DiscardBitmap();
    DiscardMask();
    FreePixels();
    AllocPixels(cleared);
  }
  // The screen grows to contain the frame. Growth of a screen that had no size yet is silent;
  // growth of one that already had a size warns. SetWidth and SetHeight can still throw on their
  // own checks.
  if (!growScreen || !Image) return;
  bool warned = false;
  if (Image->Width() < left + width) {
    if (Image->Width() > 0) {
      Warning(1, "Image width too small for contained frames");
      warned = true;
    }
    Image->SetWidth(left + width);
  }
  if (Image->Height() < top + height) {
    if (Image->Height() > 0) {
      Warning(1, "Image height too small for contained frames");
      warned = true;
    }
    Image->SetHeight(top + height);
  }
  if (warned) Warning(1, "Image exceeds Logical Screen size");
}

plat::TRect TGIFSubImage::BoundsRect() const {
  int l = BoundValue(1), t = BoundValue(2);
  return plat::Rect(l, t, l + BoundValue(3), t + BoundValue(4));
}

void TGIFSubImage::AllocPixels(bool cleared) {
  FreePixels();
  // One byte per pixel. A zero-area frame leaves no buffer and PixelBufferSize stays 0 from
  // FreePixels.
  int64_t n = int64_t(BoundValue(3)) * BoundValue(4);
  if (n == 0) return;
  int64_t held = Image ? Image->PixelBytes : 0;
  // E.g. with the 1 << 30 default, a first frame of 32768 x 32768 uses the whole budget, and any
  // later allocation fails.
  if (held + n > MaxGIFPixelBytes) RaiseGIFError("Image too large");
  PixelBuffer = {static_cast<uint8_t*>(plat::AllocatePixelMemory(size_t(n))), plat::TPixelMemoryDelete{size_t(n)}};
  // Uncleared memory is only safe to use when the caller then writes every byte, as the decoder
  // does.
  if (cleared) std::memset(PixelBuffer.get(), 0, size_t(n));
  PixelBufferSize = n;
  if (Image) Image->PixelBytes += n;
}

void TGIFSubImage::FreePixels() {
  // Gives this frame's bytes back to the owner's total, keeping PixelBytes equal to the sum of
  // live buffers.
  if (Image && PixelBuffer) Image->PixelBytes -= PixelBufferSize;
  PixelBuffer.reset();
  PixelBufferSize = 0;
}

void TGIFSubImage::NeedPixels() {
  if (!PixelBuffer) AllocPixels();
  // A zero-area frame gets no buffer, so pixel access on it raises.
  if (PixelBufferSize == 0) RaiseGIFError("Image is empty");
}

uint8_t* TGIFSubImage::PixelRow(int y) {
  if (y < 0 || y >= BoundValue(4)) RaiseGIFError("Invalid pixel coordinates");
  NeedPixels();
  // Rows are stored one after another, each width bytes long.
  return PixelBuffer.get() + int64_t(y) * BoundValue(3);
}

uint8_t& TGIFSubImage::PixelAt(int x, int y) {
  if (x < 0 || x >= BoundValue(3)) RaiseGIFError("Invalid pixel coordinates");
  return PixelRow(y)[x];
}

bool TGIFSubImage::IsEmpty() const {
  return !PixelBuffer || PixelBufferSize == 0 || BoundValue(3) == 0 || BoundValue(4) == 0;
}

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
  // Precedence is local table, then global table, then grey ramp; with all of them empty the empty
  // local table is answered.
  if (LocalColorMap.Count() > 0) return LocalColorMap;
  if (Image && Image->ScreenHeader.ColorMap.Count() > 0) return Image->ScreenHeader.ColorMap;
  if (GreyRamp.Count() > 0) return GreyRamp;
  return LocalColorMap;
}

void TGIFSubImage::SetInterlacedFlag(bool value) {
  // Bit 0x40 of the packed byte is the interlace flag.
  if (value)
    Descriptor[9] |= 0x40;
  else
    Descriptor[9] &= uint8_t(~0x40);
}

int TGIFSubImage::GetVersion() const {
  // Any extension, or a sorted local table, needs the 89a format.
  return LocalColorMap.Sorted() || ExtensionList.ItemCount() > 0 ? 2 : 1;
}

plat::HPALETTE TGIFSubImage::FramePalette() {
  // Lookup order: the cached bitmap's palette, the cached palette, a 216-colour cube when the
  // owner dithers, this frame's own table or grey ramp, and finally the owner's palette, which is
  // not cached here.
  if (CachedBitmap && CachedBitmap->Palette()) return CachedBitmap->Palette();
  if (CachedPalette) return CachedPalette;
  if (Image && Image->DitherWhenDrawing()) {
    CachedPalette = CubePalette216();
    return CachedPalette;
  }
  TGIFColorMap& own = LocalColorMap.Count() > 0 ? LocalColorMap : GreyRamp;
  if (own.Count() == 0) return Image ? Image->Palette() : nullptr;
  CachedPalette = own.MakePaletteHandle();
  return CachedPalette;
}

void TGIFSubImage::SetFramePalette(const plat::HPALETTE& palette) {
  if (palette == CachedPalette) return;
  CachedPalette = palette;
  // A bitmap built with another palette is dropped and the owner is marked as changed.
  if (CachedBitmap && CachedBitmap->Palette() != palette) {
    CachedBitmap.reset();
    if (Image) {
      Image->SetPaletteModified(true);
      Image->Changed();
    }
  }
}

void TGIFSubImage::RenewBitmap() { CachedBitmap = std::make_unique<plat::TBitmap>(); }

void TGIFSubImage::DiscardBitmap() { CachedBitmap.reset(); }

void TGIFSubImage::DiscardMask() {
  MaskBitmapHandle.reset();
  // Flags the mask to be built again later.
  MaskPending = true;
}

void TGIFSubImage::PreparePacked() {
  uint8_t& packed = Descriptor[9];
  if (LocalColorMap.Count() > 0)
    packed = uint8_t(0x80 | (LocalColorMap.Sorted() ? 0x20 : 0) | (ColorResolution() & 7) | (packed & 0x40));
  else
    packed &= 0x58;
}

void TGIFSubImage::LoadFromStream(plat::TStream& stream) {
  Clear();
  Record = TGIFFrameRecord{};
  ExtensionList.LoadFromStream(stream, this);
  // Record.Control is the position of the graphic control among the extensions just read.
  for (int i = 0; i < ExtensionList.ItemCount(); ++i)
    if (ExtensionList.ItemAt(i) == GraphicControl) Record.Control = int16_t(i);
  uint8_t b = 0;
  // A peeked trailer, zero byte or end of data after the extensions leaves a frame that has
  // extensions but no image.
  if (stream.Read(&b, 1) != 1) return;
  stream.Seek(-1, plat::soCurrent);
  if (b == kTrailer || b == 0) return;

  const int64_t start = stream.Position();
  ReadExact(stream, Descriptor.data(), int64_t(Descriptor.size()));
  // A zero width or height is replaced with the screen's size.
  if (BoundValue(3) == 0 || BoundValue(4) == 0) {
    PutLE16(&Descriptor[5], Image ? Image->Width() : 0);
    PutLE16(&Descriptor[7], Image ? Image->Height() : 0);
    Warning(1, "Image exceeds Logical Screen size");
  }
  uint8_t packed = Descriptor[9];
  if (packed & 0x80) LocalColorMap.LoadFromStream(stream, 2 << (packed & 7));
  // The grey ramp is read only when neither the local nor the global table has colours.
  if (LocalColorMap.Count() == 0 && (!Image || Image->ScreenHeader.ColorMap.Count() == 0)) ReadGreyRamp(stream);
  // A transparent index past the table still marks its pixels, as every
  // other reader has it (optimisers write such files on purpose).

  const int64_t data = stream.Position();
  // A frame stepped over still records its span.
  if (!CheckAgainstScreen(stream)) return RecordImage(stream, start, data);
  // The decoder writes every byte, the fill value where the data stops short.
  AllocPixels(false);
  // Pixels the data does not reach take the transparent index when there is one, and 0 otherwise.
  uint8_t fill = Transparent && GraphicControl ? uint8_t(GraphicControl->TransparentIndex()) : 0;
  const size_t reached =
      ReadGIFFramePixels(stream, PixelBuffer.get(), BoundValue(3), BoundValue(4), IsInterlaced(), fill,
                         [this](int severity, const std::string& message) { Warning(severity, message); });
  RecordImage(stream, start, data);
  // E.g. a 10 x 10 frame whose data gives 60 pixels is marked Filled.
  Record.Filled = reached < size_t(BoundValue(3)) * size_t(BoundValue(4));
}

// The image's span, and how its data sub-blocks ended, walked as the decoder
// read them: up to the zero-length one or the end of the stream.
void TGIFSubImage::RecordImage(plat::TStream& stream, int64_t start, int64_t data) {
  const int64_t end = stream.Position();
  Record.Blocks.push_back({start, uint32_t(end - start), bkImage});
  Record.Terminated = false;
  // Nothing read after the descriptor and table means no code size byte was read.
  if (data >= end) {
    Record.Rewrite = true;  // no code size
    return;
  }
  // data points at the code size byte; the sub-blocks start one byte later. E.g. data 120, a
  // size-255 block at 121 leads to 377, and a zero there sets Terminated.
  int64_t p = data + 1;
  uint8_t size = 0;
  stream.SetPosition(p);
  while (p < end && stream.Read(&size, 1) == 1) {
    if (size == 0) {
      Record.Terminated = true;
      break;
    }
    if (p + 1 + size > end) {
      // The offset of a sub-block that runs past what the decoder read, taken from the frame's
      // start.
      Record.CutBlock = uint32_t(p - start);
      break;
    }
    p += 1 + size;
    stream.SetPosition(p);
  }
  // The stream is left where the decoder stopped, whatever the walk read.
  stream.SetPosition(end);
}

int64_t TGIFSubImage::VisiblePixels() const {
  const int sw = Image ? Image->Width() : 0, sh = Image ? Image->Height() : 0;
  const plat::TRect r = BoundsRect();
  // Area of the frame within the screen; e.g. screen 100 x 100 with a 50 x 50 frame at 80,90 gives
  // 20 x 10 = 200. A frame past an edge gives 0.
  return int64_t(std::max(0, std::min(r.Right, sw) - r.Left)) * std::max(0, std::min(r.Bottom, sh) - r.Top);
}

// What is drawn decides what may be allocated. A large frame wholly off the
// screen is stepped over and kept without pixels (false); one mostly off it
// is refused.
bool TGIFSubImage::CheckAgainstScreen(plat::TStream& stream) {
  const int sw = Image ? Image->Width() : 0, sh = Image ? Image->Height() : 0;
  const int64_t pixels = int64_t(BoundValue(3)) * BoundValue(4);
  // Without a screen the frames' extent becomes one.
  const bool screen = sw > 0 && sh > 0;
  const int64_t visible = VisiblePixels();
  if (screen && visible == 0 && pixels >= plat::SmallPicturePixels) {
    Warning(1, "Image lies outside the Logical Screen");
    // The size is written straight into the descriptor, bypassing StoreBounds, so no buffer is
    // allocated and the data is skipped.
    PutLE16(&Descriptor[5], 0);
    PutLE16(&Descriptor[7], 0);
    SkipGIFFramePixels(stream);
    return false;
  }
  CheckAgainstData(stream);
  // E.g. a 1000 x 1000 frame with 200000 visible pixels passes 4 x 200000 and is refused, provided
  // it is also above SmallPicturePixels.
  if (screen && pixels > plat::SmallPicturePixels && pixels > 4 * visible)
    RaiseGIFError("Frame of " + std::to_string(BoundValue(3)) + " x " + std::to_string(BoundValue(4)) +
                  " pixels lies mostly outside the logical screen of " + std::to_string(sw) + " x " +
                  std::to_string(sh) + " pixels");
  return true;
}

// The frame's data, not its descriptor, decides what may be allocated: all
// frames of a picture together may hold no more than SmallPicturePixels
// pixels beyond what their data can show.
void TGIFSubImage::CheckAgainstData(plat::TStream& stream) {
  // DataPixels is what MaxGIFFramePixels answers for the data; beyond is the rest of the area, at
  // least 0. E.g. a 100 x 100 frame with 4000 such pixels adds 6000.
  DataPixels = MaxGIFFramePixels(stream);
  const int64_t beyond = std::max<int64_t>(0, int64_t(BoundValue(3)) * BoundValue(4) - DataPixels);
  int64_t alone = 0;
  // Without an owner a local counter is used, so only this frame counts.
  int64_t& held = Image ? Image->PixelsBeyondData : alone;
  if (held + beyond > plat::SmallPicturePixels)
    RaiseGIFError("Frame of " + std::to_string(BoundValue(3)) + " x " + std::to_string(BoundValue(4)) +
                  " pixels is too large for its data");
  held += beyond;
}

// A frame without any colour table is a grey picture of 2^(code size) greys
// from black to white. The ramp is read, not written: the file stays as it was.
void TGIFSubImage::ReadGreyRamp(plat::TStream& stream) {
  uint8_t codeSize = 0;
  if (stream.Read(&codeSize, 1) != 1) return;
  stream.Seek(-1, plat::soCurrent);
  // The code size byte is peeked, not consumed, and clamped to 1..8, so count is at least 2. E.g.
  // size 2 gives the greys 0, 85, 170 and 255; size 0 gives 0 and 255.
  const int count = 1 << std::clamp<int>(codeSize, 1, 8);
  for (int i = 0; i < count; ++i) {
    const uint8_t grey = uint8_t(i * 255 / (count - 1));
    GreyRamp.AddColor(plat::RGB(grey, grey, grey));
  }
}

void TGIFSubImage::SaveToStream(plat::TStream& stream) {
  ExtensionList.SaveToStream(stream);
  // A frame without pixels writes only its extensions.
  if (IsEmpty()) return;
  PreparePacked();
  // A frame read after a stray byte keeps that byte as its separator; the
  // file must still get a real one.
  Descriptor[0] = kImageSeparator;
  stream.WriteBuffer(Descriptor.data(), int64_t(Descriptor.size()));
  LocalColorMap.SaveToStream(stream);
  WritePixels(stream);
}

// The returned array is the key a cached coding must match: width, height, interlace, depth,
// limit, compression method and LateClears.
std::array<int, 7> TGIFSubImage::CodingWay(int& depth, int& limit) const {
  if (LocalColorMap.Count() > 0) {
    depth = LocalColorMap.BitDepth();
    limit = LocalColorMap.Count();
  } else {
    depth = Image ? Image->MaxColorDepth() : 0;
    limit = 1 << depth;
  }
  if (NarrowCodes && PixelBuffer && PixelBufferSize > 0) {
    const uint8_t* px = PixelBuffer.get();
    // With NarrowCodes the depth shrinks to what the highest used index needs, and the limit
    // shrinks with it.
    const int needed = BitsForColorCount(*std::max_element(px, px + PixelBufferSize) + 1);
    if (needed < depth) depth = needed, limit = std::min(limit, 1 << needed);
  }
  return {BoundValue(3), BoundValue(4), IsInterlaced(), depth, limit, Image ? Image->CompressionMethod : 0, LateClears};
}

int TGIFSubImage::CodingDepth() const {
  int depth, limit;
  CodingWay(depth, limit);
  return depth;
}

void TGIFSubImage::WritePixels(plat::TStream& stream) {
  int depth, limit;
  const std::array<int, 7> way = CodingWay(depth, limit);
  // Earlier coded bytes are reused only when both the way and every pixel byte match.
  if (Coded && Coded->Way == way && int64_t(Coded->Pixels.size()) == PixelBufferSize &&
      std::equal(Coded->Pixels.begin(), Coded->Pixels.end(), PixelBuffer.get())) {
    stream.WriteBuffer(Coded->Bytes.data(), int64_t(Coded->Bytes.size()));
    return;
  }
  WriteGIFFramePixels(stream, PixelBuffer.get(), BoundValue(3), BoundValue(4), IsInterlaced(), depth, limit,
                      Image ? Image->CompressionMethod : 0,
                      [this](int severity, const std::string& message) { Warning(severity, message); },
                      LateClears);
}

void TGIFSubImage::CodePixels(std::vector<uint8_t>& bytes) {
  // The cache is dropped first, so WritePixels encodes anew instead of replaying it.
  Coded.reset();
  plat::TMemoryStream out;
  WritePixels(out);
  bytes = out.Bytes();
  KeepCodedPixels(bytes);
}

void TGIFSubImage::KeepCodedPixels(const std::vector<uint8_t>& bytes) {
  int depth, limit;
  auto coded = std::make_unique<TCoded>();
  coded->Way = CodingWay(depth, limit);
  // The pixels are copied, so a later edit to the buffer makes the cache no longer match.
  coded->Pixels.assign(PixelBuffer.get(), PixelBuffer.get() + PixelBufferSize);
  coded->Bytes = bytes;
  Coded = std::move(coded);
}

// --- trailer ----------------------------------------------------------------

void TGIFTrailer::SaveToStream(plat::TStream& stream) { WriteStreamByte(stream, kTrailer); }

void TGIFTrailer::LoadFromStream(plat::TStream& stream) {
  uint8_t b = 0;
  // Missing data is silent; a wrong byte is consumed with a warning.
  if (stream.Read(&b, 1) == 1 && b != kTrailer) Warning(1, "Invalid Image trailer");
}

// --- the picture side -------------------------------------------------------

TGIFOwner::TGIFOwner() : CompressionMethod(DefaultGIFCompression) {}

TGIFOwner::~TGIFOwner() { Frames.Clear(); }

void TGIFOwner::Warning(plat::TPersistent& sender, int severity, const std::string& message) {
  if (WarningHandler) WarningHandler(sender, severity, message);
}

int TGIFOwner::RequiredVersion() const {
  // 0 with no frames; the scan stops at the first frame that needs version 2.
  int version = 0;
  for (int i = 0; i < Frames.ItemCount(); ++i) {
    version = std::max(version, Frames.FrameAt(i)->GetVersion());
    if (version >= 2) break;
  }
  return version;
}

int TGIFOwner::MaxColorResolution() const {
  int r = ScreenHeader.ColorResolution();
  for (int i = 0; i < Frames.ItemCount(); ++i) r = std::max(r, Frames.FrameAt(i)->ColorResolution());
  return r;
}

int TGIFOwner::MaxColorDepth() const {
  // During TGIFImageList::SaveToStream the value worked out once is answered for every frame.
  if (HeldDepth >= 0) return HeldDepth;
  int d = ScreenHeader.ColorMap.BitDepth();
  for (int i = 0; i < Frames.ItemCount(); ++i) d = std::max(d, Frames.FrameAt(i)->ColorDepth());
  return d;
}

void CheckScreenArea(int width, int height) {
  // The product is taken in 64 bits, so 65535 x 65535 cannot overflow.
  if (int64_t(width) * height > plat::MaxPicturePixels)
    RaiseGIFError("Logical screen of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels is too large");
}

static void CheckScreenSize(const TGIFImageList& frames, int value, bool horizontal) {
  // Every frame's right or bottom edge (position plus size) must still fit inside the new value.
  if (value < 0 || value > kMaxCoordinate) RaiseGIFError("Invalid pixel coordinates");
  for (int i = 0; i < frames.ItemCount(); ++i) {
    plat::TRect r = frames.FrameAt(i)->BoundsRect();
    if (horizontal && value < r.Right) RaiseGIFError("Image width too small for contained frames");
    if (!horizontal && value < r.Bottom) RaiseGIFError("Image height too small for contained frames");
  }
}

void TGIFOwner::SetWidth(int value) {
  // The checks run even for an unchanged value; Changed fires only on a real change.
  CheckScreenSize(Frames, value, true);
  CheckScreenArea(value, Height());
  if (value == Width()) return;
  ScreenHeader.SetScreenWidth(value);
  Changed();
}

void TGIFOwner::SetHeight(int value) {
  CheckScreenSize(Frames, value, false);
  CheckScreenArea(Width(), value);
  if (value == Height()) return;
  ScreenHeader.SetScreenHeight(value);
  Changed();
}
