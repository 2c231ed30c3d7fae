// Frame rendering (indices to a bitmap plus its transparency mask) and the
// import of bitmaps, icons and other graphics into frames.
#include <cstring>
#include <memory>
#include <vector>

#include "gif/GIFDIB.h"
#include "gif/GIFDither.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"
#include "gif/GIFPicture.h"
#include "gif/GIFReduce.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Icon.h"
#include "platform/system/Exceptions.h"

namespace {

// Yields null both when there is no owner and when the owner is not a TGIFImage, so callers must
// check the result.
TGIFImage* PictureOf(TGIFOwner* owner) { return dynamic_cast<TGIFImage*>(owner); }

void Report(TGIFOwner* owner, plat::TProgressStage stage, int percent, bool redraw, const char* message) {
  // Progress goes only to an owner that exists, always with an empty rectangle.
  if (owner) owner->Progress(stage, percent, redraw, plat::TRect{}, message);
}

// False when the owner is missing or is not a picture.
bool PaletteModifiedOf(TGIFOwner* owner) {
  TGIFImage* picture = PictureOf(owner);
  return picture && picture->PaletteModified();
}

// Mask rows of the frame's size, one bit per pixel, most significant first.
class TMaskRows {
public:
  // Each row is rounded up to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes. All bits
  // start clear, meaning opaque.
  TMaskRows(int width, int height) : RowBytes((width + 7) / 8), Width(width), Height(height) {
    Bits.assign(size_t(RowBytes) * size_t(height), 0);
  }
  void Set(int x, int y) {
    // For x = 10 this sets bit 0x80 >> 2 = 0x20 in the row's second byte. Any records that a bit
    // was set, so a mask is made only when some pixel is transparent.
    Bits[size_t(y) * RowBytes + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    Any = true;
  }
  std::unique_ptr<plat::TBitmap> Make() const {
    return plat::MonoBitmapFromRows(Width, Height, Bits.data(), RowBytes);
  }
  int RowBytes, Width, Height;
  bool Any = false;
  std::vector<uint8_t> Bits;
};

// The shared frame of both renderings; row(y, out, mask) fills one output row.
template <class RowFill>
std::unique_ptr<plat::TBitmap> RenderFrame(TGIFSubImage& frame, RowFill fillRow) {
  // Bound values 3 and 4 serve as the frame's width and height throughout this file.
  int width = frame.BoundValue(3), height = frame.BoundValue(4);
  auto bitmap = std::make_unique<plat::TBitmap>();
  // For more than 500000 pixels (for example 1000 × 600), the bitmap's format is set to 1 bit
  // before anything else touches it.
  if (int64_t(width) * height > 500000) SetBitmapPixelFormat(*bitmap, plat::pf1bit);
  plat::HPALETTE palette = frame.FramePalette();
  // An empty frame gets only its size and a copy of its palette. No rows are filled, and
  // MaskPending is left as it was.
  if (frame.IsEmpty()) {
    bitmap->SetSize(width, height);
    bitmap->SetPalette(plat::CopyPalette(palette));
    return bitmap;
  }
  TDIBWriter writer(*bitmap, plat::pf8bit, width, height, palette);
  // A mask is built only when one is pending, the frame is transparent and it has a graphic
  // control. MaskPending is cleared in every case, so a later call does not build the mask again.
  bool buildMask = frame.MaskPending && frame.Transparent && frame.GraphicControl;
  frame.MaskPending = false;
  // -1 never equals a byte index (0 to 255), so with no mask every pixel stays opaque.
  int transparent = buildMask ? frame.GraphicControl->TransparentIndex() : -1;
  std::unique_ptr<TMaskRows> mask;
  if (buildMask) mask = std::make_unique<TMaskRows>(width, height);
  for (int y = 0; y < height; ++y) {
    // Progress is reported every 32 rows, as a percentage of the height.
    if (y % 32 == 0)
      Report(frame.Image, plat::psRunning, plat::MulDiv(y, 100, height), false, "Rendering...");
    // Rows go from top to bottom. The dithered filler depends on this order, because its ditherer
    // carries state from one row to the next.
    fillRow(frame.PixelRow(y), writer.RowPointer(y), y, transparent, mask.get());
  }
  writer.Close();
  // The mask handle is replaced only when at least one pixel is transparent.
  if (mask && mask->Any) frame.MaskBitmapHandle = mask->Make();
  return bitmap;
}

std::unique_ptr<plat::TBitmap> RenderFramePlain(TGIFSubImage& frame) {
  int width = frame.BoundValue(3);
  // The frame palette is also the bitmap's palette, so indices are copied unchanged. Only the mask
  // needs a per-pixel pass.
  return RenderFrame(frame, [width](const uint8_t* in, uint8_t* out, int y, int transparent, TMaskRows* mask) {
    std::memcpy(out, in, size_t(width));
    if (mask)
      for (int x = 0; x < width; ++x)
        if (in[x] == transparent) mask->Set(x, y);
  });
}

std::unique_ptr<plat::TBitmap> RenderFrameDithered(TGIFSubImage& frame) {
  int width = frame.BoundValue(3);
  // The lookup maps colours onto the frame palette. The ditherer lives outside the row lambda,
  // which captures it by reference, so its error state runs across all rows.
  TNetscapeColorLookup lookup(frame.FramePalette());
  TFloydSteinbergDitherer ditherer(width, lookup);
  TGIFColorMap& map = frame.ActiveColorMap();
  const TGIFColor* colors = map.Entries();
  int count = map.Count();
  // Indices beyond the table (damaged files) show black.
  auto colorOf = [&](int index) { return index < count ? colors[index] : TGIFColor{}; };
  // Transparent pixels get the palette index nearest to the transparent entry's colour, so the
  // area under the mask shows that colour.
  uint8_t fill = 0;
  if (frame.Transparent && frame.GraphicControl) {
    TGIFColor c = colorOf(frame.GraphicControl->TransparentIndex());
    uint8_t r, g, b;
    fill = lookup.MapColor(c.Red, c.Green, c.Blue, r, g, b);
  }
  return RenderFrame(frame, [&](const uint8_t* in, uint8_t* out, int y, int transparent, TMaskRows* mask) {
    // The row is prefilled only when a mask exists, since transparent pixels are skipped below and
    // would otherwise stay unwritten.
    if (mask) std::memset(out, fill, size_t(width));
    // The ditherer chooses the column order. The loop ends once it returns a column outside 0 to
    // width - 1.
    for (int x = ditherer.ScanColumn(); x >= 0 && x < width; x = ditherer.ScanColumn()) {
      if (mask && in[x] == transparent) {
        mask->Set(x, y);
        // The ditherer is moved past a skipped pixel without mapping it, so its position stays in
        // step.
        ditherer.AdvanceColumn();
        continue;
      }
      TGIFColor c = colorOf(in[x]);
      uint8_t r, g, b;
      // MapPixel returns the bitmap index; the r, g, b it writes are not used here.
      out[x] = ditherer.MapPixel(c.Red, c.Green, c.Blue, r, g, b);
    }
    // EndRow closes the row inside the ditherer before the next one starts.
    ditherer.EndRow();
  });
}

// Size, 24 bits, the graphic drawn at 0, 0.
void DrawGraphicOnBitmap(plat::TBitmap& bitmap, plat::TGraphic& graphic) {
  // The bitmap is emptied before the format change. It then takes the graphic's size at 24 bits.
  bitmap.SetSize(0, 0);
  bitmap.SetPixelFormat(plat::pf24bit);
  bitmap.SetSize(graphic.Width(), graphic.Height());
  bitmap.Canvas().Draw(0, 0, graphic);
}

}  // namespace

plat::TBitmap* TGIFSubImage::FrameBitmap() {
  // A cached bitmap is returned as is. An empty frame with nothing cached returns null without
  // rendering.
  if (CachedBitmap || IsEmpty()) return CachedBitmap.get();
  try {
    TGIFOwner* owner = Image;
    // The progress span asks whether the picture's palette was modified, and calls the owner's
    // Changed when it asks for a redraw.
    TGIFProgressSpan progress(
        Image, "Rendering...", [owner] { return PaletteModifiedOf(owner); },
        [owner](bool redraw) {
          if (redraw) owner->Changed();
        });
    // Dithering is used only when the owning picture asks for it while drawing; otherwise indices
    // are copied. An abort thrown during rendering leaves no cache, so null is returned.
    CachedBitmap = Image && Image->DitherWhenDrawing() ? RenderFrameDithered(*this) : RenderFramePlain(*this);
  } catch (const plat::EAbort&) {
    CachedBitmap.reset();
  }
  return CachedBitmap.get();
}

bool TGIFSubImage::MaskReady() {
  if (MaskPending && Transparent) {
    // The cache is dropped first because FrameBitmap returns a cached bitmap without rendering,
    // and only a new render builds the mask.
    DiscardBitmap();
    FrameBitmap();
  }
  // This is true also for a mask left from an earlier render.
  return MaskBitmapHandle != nullptr;
}

void TGIFSubImage::AssignTo(plat::TPersistent& dest) const {
  if (auto* bitmap = dynamic_cast<plat::TBitmap*>(&dest)) {
    // Rendering fills the cache, which is why the const is cast away. A frame that renders nothing
    // gives the destination a size of 0 × 0.
    plat::TBitmap* rendered = const_cast<TGIFSubImage*>(this)->FrameBitmap();
    if (rendered)
      bitmap->Assign(*rendered);
    else
      bitmap->SetSize(0, 0);
    return;
  }
  TGIFItem::AssignTo(dest);
}

void TGIFSubImage::Assign(const plat::TPersistent& source) {
  if (&source == this) return;
  if (auto* other = dynamic_cast<const TGIFSubImage*>(&source)) {
    // Clearing first means an empty source leaves this frame empty.
    Clear();
    if (other->IsEmpty()) return;
    Descriptor = other->Descriptor;
    NarrowCodes = other->NarrowCodes;
    LateClears = other->LateClears;
    Transparent = other->Transparent;
    // Pixels are allocated after the descriptor is copied, so the buffer takes the copied bounds.
    // The copy uses this buffer's size.
    AllocPixels();
    if (PixelBuffer && other->PixelBuffer)
      std::memcpy(PixelBuffer.get(), other->PixelBuffer.get(), size_t(PixelBufferSize));
    LocalColorMap.Assign(other->LocalColorMap);
    GreyRamp.Assign(other->GreyRamp);
    // Extensions are copied by saving them to a stream and loading them back with this frame as
    // owner.
    if (other->ExtensionList.ItemCount() > 0) {
      plat::TMemoryStream stream;
      const_cast<TGIFExtensionList&>(other->ExtensionList).SaveToStream(stream);
      stream.SetPosition(0);
      ExtensionList.LoadFromStream(stream, this);
    }
    // The bitmap is copied only when the source had one cached. RenewBitmap gives this frame a
    // cache object to assign into.
    if (other->HasBitmap()) {
      RenewBitmap();
      CachedBitmap->Assign(*const_cast<TGIFSubImage*>(other)->FrameBitmap());
    }
    return;
  }
  if (auto* bitmap = dynamic_cast<const plat::TBitmap*>(&source)) {
    ImportBitmap(*bitmap);
    return;
  }
  if (auto* graphic = dynamic_cast<const plat::TGraphic*>(&source)) {
    Clear();
    if (graphic->Empty()) return;
    auto& g = const_cast<plat::TGraphic&>(*graphic);
    plat::TBitmap temp;
    auto* icon = dynamic_cast<const plat::TIcon*>(graphic);
    // Icons are drawn onto a 24-bit bitmap first, falling back to Assign. Other graphics try
    // Assign first and fall back to drawing.
    if (icon) {
      try {
        DrawGraphicOnBitmap(temp, g);
      } catch (const plat::Exception&) {
        temp.Assign(g);
      }
    } else {
      try {
        temp.Assign(g);
      } catch (const plat::Exception&) {
        DrawGraphicOnBitmap(temp, g);
      }
    }
    ImportBitmap(temp);
    // The icon's mask is then imported, turning its masked pixels into a transparent index.
    if (icon) {
      plat::TBitmap mask;
      mask.Assign(icon->IconMask());
      ImportMaskBitmap(mask);
    }
    return;
  }
  if (auto* picture = dynamic_cast<const plat::TPicture*>(&source)) {
    // A picture passes on its graphic; a picture with no graphic clears the frame.
    if (picture->Graphic())
      Assign(*picture->Graphic());
    else
      Clear();
    return;
  }
  TGIFItem::Assign(source);
}

namespace {

// The frame's cached bitmap made from the source: an indexed one as it is,
// any other reduced by the picture's colour reduction. The format to read
// its pixels in.
plat::TPixelFormat CacheIndexed(TGIFSubImage& frame, const plat::TBitmap& source) {
  // An indexed source is cached as it is and read in its own format.
  const plat::TPixelFormat format = BitmapPixelFormat(source);
  if (plat::IsIndexed(format)) {
    frame.RenewBitmap();
    frame.CachedBitmap->Assign(source);
    return format;
  }
  // The reduction converts its source in place: work on a copy, not the caller's bitmap.
  plat::TBitmap copy;
  copy.Assign(source);
  TGIFImage* picture = PictureOf(frame.Image);
  // Without a picture as owner, the defaults are a 216-colour cube, nearest colour and 8 bits.
  frame.CachedBitmap =
      ReduceBitmapColors(copy, TColorReduction(picture ? picture->ColorReduction : uint8_t(rmCube216)),
                         TDitherMode(picture ? picture->DitherMode : uint8_t(dmNearest)),
                         picture ? picture->QuantizeBits : 8, nullptr);
  // A missing or empty result leaves no cache behind and raises an error.
  if (!frame.CachedBitmap || frame.CachedBitmap->Empty()) {
    frame.CachedBitmap.reset();
    RaiseGIFError("Invalid reduction method");
  }
  const plat::TPixelFormat reduced = BitmapPixelFormat(*frame.CachedBitmap);
  // A reduction that is not indexed is read as 24-bit rows.
  return plat::IsIndexed(reduced) ? reduced : plat::pf24bit;
}

// Rows of 1 or 4 bits per pixel, most significant first.
template <class Progress>
void ImportPackedRows(TGIFSubImage& frame, TDIBReader& reader, int width, int height, int bits,
                      Progress progress) {
  for (int y = 0; y < height; ++y) {
    progress(y);
    const uint8_t* in = reader.RowPointer(y);
    uint8_t* out = frame.PixelRow(y);
    for (int x = 0; x < width; ++x) {
      const int bit = x * bits;
      // With bits = 4 and x = 3: bit 12, byte 1, shift 8 - 4 - 4 = 0, mask 15, giving the low
      // nibble. With bits = 1 and x = 10: byte 1, shift 5, mask 1.
      out[x] = uint8_t((in[bit >> 3] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1));
    }
  }
}

template <class Progress>
void ImportByteRows(TGIFSubImage& frame, TDIBReader& reader, int width, int height, Progress progress) {
  for (int y = 0; y < height; ++y) {
    progress(y);
    // Each 8-bit row is copied byte for byte, width bytes at a time.
    std::memcpy(frame.PixelRow(y), reader.RowPointer(y), size_t(width));
  }
}

// The last eight colours met, searched from the most recent one: true-colour
// pictures repeat a few colours in runs.
class TRecentColors {
public:
  explicit TRecentColors(TGIFColorMap& map) : Map(map) {}
  uint8_t IndexOf(uint32_t value) {
    // The search walks the ring backwards from Cursor. A slot still unused (Index -1) stops it
    // early.
    int i = Cursor;
    do {
      if (Cache[i].Index < 0) break;
      if (Cache[i].Color == value) {
        Cursor = i;
        return uint8_t(Cache[i].Index);
      }
      // (i + 7) & 7 steps back one slot with wraparound, so 0 goes to 7.
      i = (i + 7) & 7;
    } while (i != Cursor);
    // On a miss, the map supplies the index. The pair goes into the slot after Cursor, replacing
    // what that slot held.
    const int index = Map.AddUniqueColor(value);
    Cursor = (Cursor + 1) & 7;
    Cache[Cursor] = {value, index};
    return uint8_t(index);
  }

private:
  struct TEntry {
    uint32_t Color = 0;
    int Index = -1;
  };
  TGIFColorMap& Map;
  TEntry Cache[8];
  int Cursor = 0;
};

// Rows of 24 bits, blue first, each colour added to the local table.
template <class Progress>
void ImportTrueColorRows(TGIFSubImage& frame, TDIBReader& reader, int width, int height, Progress progress) {
  // in[0] is blue, so each value has blue in its low byte. The map thus holds red and blue swapped
  // until the loop at the end swaps them back.
  TRecentColors colors(frame.LocalColorMap);
  for (int y = 0; y < height; ++y) {
    progress(y);
    const uint8_t* in = reader.RowPointer(y);
    uint8_t* out = frame.PixelRow(y);
    for (int x = 0; x < width; ++x, in += 3)
      out[x] = colors.IndexOf(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16);
  }
  TGIFColor* entries = frame.LocalColorMap.Entries();
  for (int i = 0; i < frame.LocalColorMap.Count(); ++i) std::swap(entries[i].Red, entries[i].Blue);
}

}  // namespace

void TGIFSubImage::ImportBitmap(const plat::TBitmap& source) {
  Clear();
  if (source.Empty()) return;
  const int width = source.Width(), height = source.Height();
  // Bounds are set before CacheIndexed and AllocPixels, which depend on the frame's size.
  SetBoundValue(3, width);
  SetBoundValue(4, height);
  const plat::TPixelFormat format = CacheIndexed(*this, source);
  AllocPixels();
  TGIFOwner* owner = Image;
  TGIFProgressSpan converting(Image, "Converting...", [owner] { return PaletteModifiedOf(owner); });

  // Pixels are read from the cached, possibly reduced, bitmap rather than from the source.
  TDIBReader reader(*CachedBitmap, format);
  auto progress = [&](int y) {
    if (y % 32 == 0) Report(Image, plat::psRunning, plat::MulDiv(y, 100, height), false, "Converting...");
  };
  plat::HPALETTE palette = CachedBitmap->Palette();
  // An indexed bitmap without a palette takes the default palette for its bit count.
  if (!palette && format != plat::pf24bit) palette = plat::DefaultPaletteForBits(plat::FormatBits(format));
  switch (format) {
    case plat::pf1bit:
    case plat::pf4bit:
      LocalColorMap.ReadPaletteHandle(palette);
      ImportPackedRows(*this, reader, width, height, format == plat::pf1bit ? 1 : 4, progress);
      break;
    case plat::pf8bit:
      // A device-dependent bitmap, or one with no palette, is read through the palette handle;
      // otherwise the DIB's own colour table is used.
      if (CachedBitmap->HandleType() == plat::bmDDB || !CachedBitmap->Palette())
        LocalColorMap.ReadPaletteHandle(palette);
      else
        LocalColorMap.ReadDIBColorTable(*CachedBitmap);
      ImportByteRows(*this, reader, width, height, progress);
      break;
    default:
      ImportTrueColorRows(*this, reader, width, height, progress);
      break;
  }
  if (source.Transparent()) {
    std::unique_ptr<plat::TBitmap> mask = source.TransparentMask();
    if (mask) ImportMaskBitmap(*mask);
  }
}

void TGIFSubImage::ImportMaskBitmap(plat::TBitmap& mask) {
  // The table is optimized first, and the step is skipped when the table is empty or has no room
  // for one more colour.
  LocalColorMap.Optimize();
  if (LocalColorMap.Count() == 0 || LocalColorMap.Count() >= 256) return;
  // A black entry is added as the transparent index to try. It is deleted again if no mask pixel
  // is set.
  int candidate = LocalColorMap.AddColor(plat::clBlack);
  TDIBReader reader(mask, plat::pf8bit);
  // Only the area where the mask and the frame overlap is read; any nonzero mask byte marks a
  // pixel as transparent.
  int rows = std::min(BoundValue(4), mask.Height()), columns = std::min(BoundValue(3), mask.Width());
  bool any = false;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = reader.RowPointer(y);
    uint8_t* out = PixelRow(y);
    for (int x = 0; x < columns; ++x)
      if (in[x] != 0) {
        out[x] = uint8_t(candidate);
        any = true;
      }
  }
  if (!any) {
    LocalColorMap.DeleteColor(candidate);
    return;
  }
  // A graphic control extension declares the new index transparent, and is appended to this
  // frame's extensions.
  auto* gce = new TGIFGraphicControlExtension(this);
  gce->SetHasTransparency(true);
  gce->SetTransparentIndex(candidate);
  ExtensionList.Append(gce);
}
