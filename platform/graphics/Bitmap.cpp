/*
 * Provides a bitmap in several pixel formats whose rows are padded to 32 bits and held in a shared
 * pixel buffer. Bitmaps copied with Assign share that buffer until one of them writes, because the
 * non-const Bits copies a buffer that is still shared. Reallocation fills new pixels with the
 * canvas brush colour, and format changes go row by row through pixel decoders and encoders.
 * Single-pixel access, transparency, masks, stream loading and saving, and size and memory limits
 * are built on these pieces.
 */
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <unistd.h>

#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PixelRules.h"
#include "platform/system/Exceptions.h"

namespace plat {

using pixels::GetRaw;
using pixels::PutRaw;
using pixels::FillRaw;

// Storage bits per pixel: 15-bit pixels take 16 bits, and every format not listed, 32-bit and
// device included, takes 32.
int StorageBits(TPixelFormat f) {
  switch (f) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
  }
}

// Only pf15bit reports fewer bits than it stores.
int FormatBits(TPixelFormat f) { return f == pf15bit ? 15 : StorageBits(f); }

bool IsIndexed(TPixelFormat f) { return f == pf1bit || f == pf4bit || f == pf8bit; }

// A pixel-count limit of 16384 x 16384 = 268435456 by default.
int64_t MaxPicturePixels = int64_t(16384) * 16384;

namespace {

// Half of physical memory is computed as pages times page size divided by 2. When sysconf gives no
// answer, 1 GiB is used instead.
int64_t HalfTheMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // Where the system does not say, what a small machine has.
  return pages > 0 && size > 0 ? int64_t(pages) * size / 2 : int64_t(1) << 30;
}

// Rounds up to whole megabytes: one byte gives "1 MB" and 0 gives "0 MB".
std::string Megabytes(int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

}  // namespace

// This is set once during static initialisation, from the machine's memory.
int64_t MaxDocumentBytes = HalfTheMemory();

std::string DocumentTooLarge(const std::string& what, int64_t bytes) {
  return what + " would need " + Megabytes(bytes) + " of memory; one document may take " +
         Megabytes(MaxDocumentBytes) + " here";
}

std::string PictureTooLarge(int64_t width, int64_t height) {
  return "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
}

// Rows are rounded up to 32 bits, computed in 64 bits before dividing. Width 5 at 24 bits is 120
// bits, which rounds up to 128, giving 16 bytes.
int BytesPerRow(int width, int bits) { return int(((int64_t(width) * bits + 31) & ~int64_t(31)) / 8); }

TPixelBuffer::TPixelBuffer(size_t bytes) {
  // Zero bytes allocates nothing and leaves P unset.
  if (bytes == 0) return;
  // Sizes that fit the inline Small array use it without any heap allocation. Larger sizes come
  // from AllocatePixelMemory, where bad_alloc is turned into EOutOfMemory.
  if (bytes <= sizeof(Small)) {
    P = Small;
    N = bytes;
    return;
  }
  try {
    P = static_cast<uint8_t*>(AllocatePixelMemory(bytes));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  N = bytes;
}

// The copy gets its own storage of the same size, inline or heap, and then copies the bytes.
TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) : TPixelBuffer(other.N) {
  if (N) std::memcpy(P, other.P, N);
}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  // Move assignment just swaps, so this object's old storage is freed when the moved-from object
  // is destroyed.
  swap(other);
  return *this;
}

TPixelBuffer::~TPixelBuffer() {
  // Only heap storage is freed; the inline array goes with the object.
  if (P && P != Small) FreePixelMemory(P, N);
}

void TPixelBuffer::swap(TPixelBuffer& other) noexcept {
  // These checks must come before the swap, while P is still compared with this object's own Small
  // array.
  const bool mine = P == Small, theirs = other.P == other.Small;
  std::swap(P, other.P);
  std::swap(N, other.N);
  std::swap(Small, other.Small);
  // Bytes held in place moved with the arrays.
  if (theirs) P = Small;
  if (mine) other.P = other.Small;
}

namespace {

// Formats whose stored values read alike: relabelling between them moves no pixel.
bool SameStorage(TPixelFormat a, TPixelFormat b) {
  return a == b || (StorageBits(a) == 32 && StorageBits(b) == 32);
}

// Pixels unset; the padding of every row (from the byte of the last pixel on)
// is zero, so that no stale heap bytes reach a file.
TPixelBuffer AllocatePixels(int w, int h, int bits, int& stride) {
  // Negative sizes are rejected. A total size above the int32 maximum is refused, so y * stride
  // products stay inside int.
  if (w < 0 || h < 0) throw EInvalidGraphic("Invalid bitmap size");
  int64_t s = ((int64_t(w) * bits + 31) & ~int64_t(31)) / 8;
  if (s * h > std::numeric_limits<int32_t>::max()) throw EOutOfMemory("Out of memory");
  stride = int(s);
  TPixelBuffer buffer(size_t(s * h));
  // Worked example: w = 3 at 24 bits gives s = 12 and used = 9, so bytes 9 to 11 are zeroed. w = 5
  // at 4 bits gives s = 4 and used = 2, so byte 2, which holds the fifth pixel, and byte 3 are
  // zeroed.
  const int64_t used = int64_t(w) * bits / 8;
  if (used < s)
    for (int64_t y = 0; y < h; ++y) std::memset(buffer.data() + y * s + used, 0, size_t(s - used));
  return buffer;
}

// Copies the first n pixels of a row.
void CopyPixels(uint8_t* dst, const uint8_t* src, int n, int bits) {
  if (n <= 0) return;
  int64_t bitCount = int64_t(n) * bits;
  std::memcpy(dst, src, size_t(bitCount / 8));
  // After the whole bytes, pixels that share a partial byte are copied one at a time, so
  // destination bits after pixel n keep their values. For n = 5 at 4 bits, 2 bytes hold pixels 0
  // to 3, and pixel 4 is put on its own.
  for (int x = int(bitCount / 8 * 8 / bits); x < n; ++x) PutRaw(dst, x, bits, GetRaw(src, x, bits));
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap() {
  Reallocate(width, height, format, false);
}

TBitmap::~TBitmap() = default;

void TBitmap::Reallocate(int w, int h, TPixelFormat f, bool keep) {
  int bits = StorageBits(f);
  int stride = 0;
  TPixelBuffer nb = AllocatePixels(w, h, bits, stride);
  if (stride > 0 && h > 0) {
    // New pixels take the canvas brush colour, or a default brush when no canvas exists yet,
    // encoded in the new format with the current palette.
    const TColor brush = FCanvas ? FCanvas->Brush.Color : TBrush().Color;
    uint32_t fill = pixels::EncodeOne(f, FPalette, ColorToRGB(brush));
    int keepW = keep ? std::min(w, FWidth) : 0;
    int keepH = keep ? std::min(h, FHeight) : 0;
    // Rows below the kept area are all new: build one and repeat it.
    FillRaw(nb.data(), 0, w, bits, fill);
    for (int y = 1; y < h; ++y) std::memcpy(nb.data() + size_t(y) * stride, nb.data(), size_t(stride));
    for (int y = 0; y < keepH; ++y) {
      uint8_t* row = nb.data() + size_t(y) * stride;
      // as_const reads the old pixels through the const Bits, which does not copy a shared buffer
      // that is about to be replaced.
      CopyPixels(row, std::as_const(*this).Bits() + size_t(y) * FStride, keepW, bits);
    }
  }
  Own(std::move(nb));
  FWidth = w;
  FHeight = h;
  FStride = stride;
  FFormat = f;
}

void TBitmap::AllocateUnfilled(int w, int h, TPixelFormat f) {
  int stride = 0;
  TPixelBuffer nb = AllocatePixels(w, h, StorageBits(f), stride);
  Own(std::move(nb));
  FWidth = w;
  FHeight = h;
  FStride = stride;
  FFormat = f;
}

void TBitmap::SetWidth(int w) { SetSize(w, FHeight); }
void TBitmap::SetHeight(int h) { SetSize(FWidth, h); }

void TBitmap::SetSize(int w, int h) {
  // The same size returns early, so no reallocation happens and Changed is not signalled.
  if (w == FWidth && h == FHeight) return;
  Reallocate(w, h, FFormat, true);
  Changed();
}

void TBitmap::ConvertTo(TPixelFormat f, const HPALETTE& palette) {
  TPixelFormat old = FFormat;
  // An empty picture is only relabelled: the stride is recomputed for the new format and the
  // buffer dropped.
  if (Empty()) {
    FFormat = f;
    FPalette = palette;
    FStride = BytesPerRow(FWidth, StorageBits(f));
    Own(TPixelBuffer());  // an empty picture holds no bytes
    return;
  }
  if (SameStorage(old, f) && palette == FPalette) {
    FFormat = f;
    Changed();
    return;
  }
  int oldBits = StorageBits(old), bits = StorageBits(f);
  int stride = 0;
  TPixelBuffer nb = AllocatePixels(FWidth, FHeight, bits, stride);
  pixels::TDecoder dec(old, FPalette);
  pixels::TEncoder enc(f, palette);
  // Between indexed formats an index that still exists in the kept palette stays.
  uint32_t keepBelow = 0;
  // Example: going from 8-bit to 4-bit with the same 256-entry palette gives keepBelow = min(256,
  // 16) = 16. Index 5 is kept, while index 200 is re-encoded through its colour.
  if (IsIndexed(old) && IsIndexed(f) && palette == FPalette)
    keepBelow = uint32_t(std::min(PaletteEntryCount(palette), 1 << bits));
  std::vector<TColor> colours(static_cast<size_t>(FWidth));
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* src = std::as_const(*this).Bits() + size_t(y) * FStride;
    uint8_t* dst = nb.data() + size_t(y) * stride;
    // 24-bit to 32-bit or device goes through a direct widening of each row; every other case
    // decodes each row to colours and then encodes them.
    if (old == pf24bit && (f == pf32bit || f == pfDevice)) {
      pixels::WidenRow24(dst, src, FWidth);
    } else if (keepBelow > 0) {
      for (int x = 0; x < FWidth; ++x) {
        uint32_t i = GetRaw(src, x, oldBits);
        PutRaw(dst, x, bits, i < keepBelow ? i : enc.Encode(dec.Decode(i)));
      }
    } else {
      dec.ReadRow(src, 0, FWidth, colours.data());
      enc.WriteRow(dst, 0, FWidth, colours.data());
    }
  }
  Own(std::move(nb));
  FStride = stride;
  FFormat = f;
  FPalette = palette;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat f) {
  // The same format leaves the bitmap as it is, with no Changed.
  if (f == FFormat) return;
  ConvertTo(f, FPalette);
}

TBitmapHandleType TBitmap::HandleType() const { return FFormat == pfDevice ? bmDDB : bmDIB; }

void TBitmap::SetHandleType(TBitmapHandleType t) {
  // Asking for DIB changes only device bitmaps, and then to pf32bit; asking for DDB always goes to
  // pfDevice.
  if (t == bmDIB && FFormat == pfDevice) SetPixelFormat(pf32bit);
  else if (t == bmDDB) SetPixelFormat(pfDevice);
}

bool TBitmap::Monochrome() const { return FFormat == pf1bit; }

void TBitmap::SetMonochrome(bool mono) {
  if (mono) {
    const HPALETTE& bw = DefaultPaletteForBits(1);
    // A palette counts as black-and-white when its entries equal the default 1-bit ones. Such a
    // palette is reused; otherwise a new copy of the default is made.
    bool isBw = FPalette && FPalette->Entries == bw->Entries;
    if (FFormat == pf1bit && isBw) return;
    ConvertTo(pf1bit, isBw ? FPalette : CreatePalette(bw->Entries));
  } else if (FFormat == pf1bit) {
    // Leaving monochrome changes only pf1bit pixels, and always to pfDevice.
    SetPixelFormat(pfDevice);
  }
}

uint8_t* TBitmap::Bits() {
  // Pixels shared with another bitmap are copied before the first write.
  if (FBits && FBits.use_count() > 1) Own(TPixelBuffer(*FBits));
  return FBits ? FBits->data() : nullptr;
}

uint8_t* TBitmap::ScanLine(int y) {
  // Rows outside 0 to Height - 1 throw rather than returning a pointer.
  if (y < 0 || y >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  return Bits() + size_t(y) * FStride;
}

const uint8_t* TBitmap::ScanLine(int y) const {
  // The const overload reads through the const Bits, so it never copies a shared buffer.
  if (y < 0 || y >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  return Bits() + size_t(y) * FStride;
}

void TBitmap::SetPalette(HPALETTE p) {
  FPalette = std::move(p);
  FPaletteModified = true;
  Changed();
}

TColor ReadPixel(const TBitmap& b, int x, int y) {
  // Coordinates outside the picture return 0xFFFFFFFF rather than throwing.
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return 0xFFFFFFFF;
  uint32_t v = GetRaw(b.ScanLine(y), x, StorageBits(b.PixelFormat()));
  if (!IsIndexed(b.PixelFormat())) return pixels::TDecoder(b).Decode(v);
  HPALETTE p = pixels::EffectivePalette(b.PixelFormat(), b.Palette());
  // An index beyond the effective palette reads as black.
  if (int(v) >= p->Count()) return clBlack;
  const TPaletteEntry& e = (*p)[int(v)];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

void WritePixel(TBitmap& b, int x, int y, TColor c) {
  // Writes outside the picture are ignored. The colour goes through ColorToRGB before it is
  // encoded for the format and palette.
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
  PutRaw(b.ScanLine(y), x, StorageBits(b.PixelFormat()), pixels::EncodeOne(b.PixelFormat(), b.Palette(), ColorToRGB(c)));
}

TColor TBitmap::PixelColor(int x, int y) const { return ReadPixel(*this, x, y); }
void TBitmap::SetPixelColor(int x, int y, TColor c) { WritePixel(*this, x, y, c); }

void TBitmap::SetTransparent(bool value) { TGraphic::SetTransparent(value); }

TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == tmFixed) return FTransparentColor;
  // In automatic mode a monochrome or empty bitmap reports white, and any other bitmap reports its
  // bottom-left pixel.
  if (Monochrome() || Empty()) return clWhite;
  return PixelColor(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor c) {
  // Setting a colour always switches to fixed mode. Repeating the same fixed colour signals
  // nothing.
  if (FTransparentMode == tmFixed && FTransparentColor == c) return;
  FTransparentColor = c;
  FTransparentMode = tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode m) {
  if (m == FTransparentMode) return;
  // Fixing keeps the colour that was in force.
  if (m == tmFixed) FTransparentColor = TransparentColor();
  FTransparentMode = m;
  Changed();
}

std::unique_ptr<TBitmap> TBitmap::TransparentMask() const {
  auto mask = std::make_unique<TBitmap>();
  // The palette is set before Reallocate, so the fill colour is encoded against it.
  mask->FPalette = CreatePalette(DefaultPaletteForBits(1)->Entries);
  mask->Reallocate(FWidth, FHeight, pf1bit, false);
  if (Empty()) return mask;
  TColor key = ColorToRGB(TransparentColor());
  pixels::TDecoder dec(*this);
  std::vector<TColor> colours(static_cast<size_t>(FWidth));
  for (int y = 0; y < FHeight; ++y) {
    dec.ReadRow(ScanLine(y), 0, FWidth, colours.data());
    uint8_t* row = mask->ScanLine(y);
    // A mask bit is 1 where the decoded colour equals the transparent colour and 0 elsewhere.
    for (int x = 0; x < FWidth; ++x) PutRaw(row, x, 1, colours[size_t(x)] == key ? 1 : 0);
  }
  return mask;
}

void TBitmap::Assign(const TPersistent& source) {
  const auto* b = dynamic_cast<const TBitmap*>(&source);
  if (!b) {
    TPersistent::Assign(source);
    return;
  }
  if (b == this) return;
  // The pixel buffer is shared, not copied: the first write through either bitmap's Bits makes
  // that bitmap its own copy.
  FBits = b->FBits;
  FWidth = b->FWidth;
  FHeight = b->FHeight;
  FStride = b->FStride;
  FFormat = b->FFormat;
  // A palette the two share already stays shared.
  if (FPalette != b->FPalette) FPalette = CopyPalette(b->FPalette);
  FTransparent = b->FTransparent;
  FTransparentMode = b->FTransparentMode;
  FTransparentColor = b->FTransparentColor;
  Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& r) {
  if (Empty()) return;
  TRect src{0, 0, FWidth, FHeight};
  pixels::TTransferOptions o;
  o.Rop = canvas.CopyMode;
  o.Keyed = Transparent();
  // Keyed transfer applies only when Transparent is set, with the key being the current
  // transparent colour in RGB.
  o.Key = ColorToRGB(TransparentColor());
  // The whole bitmap is transferred into r, and the canvas copy mode serves as the raster
  // operation.
  pixels::Transfer(canvas.Target(), r, *this, src, o);
  canvas.Changed();
}

void TBitmap::LoadFromStream(TStream& stream) {
  ReadBmp(stream, *this);
  Changed();
}

void TBitmap::SaveToStream(TStream& stream) { WriteBmp(stream, *this); }

// Made when first drawn on: most bitmaps (a frame's mask, an undo step) never are.
TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(*this);
  return *FCanvas;
}

void TBitmap::SwapContents(TBitmap& other) {
  // Only size, format, pixels and palette are exchanged; transparency settings and canvases stay
  // put, and Changed is not signalled.
  std::swap(FWidth, other.FWidth);
  std::swap(FHeight, other.FHeight);
  std::swap(FStride, other.FStride);
  std::swap(FFormat, other.FFormat);
  FBits.swap(other.FBits);
  FPalette.swap(other.FPalette);
}

bool BitmapsEqual(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  HPALETTE pa = a.Palette(), pb = b.Palette();
  // Palettes must both be absent, or both present with equal entries.
  if (bool(pa) != bool(pb) || (pa && pa->Entries != pb->Entries)) return false;
  int bits = StorageBits(a.PixelFormat());
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t *ra = a.ScanLine(y), *rb = b.ScanLine(y);
    for (int x = 0; x < a.Width(); ++x) {
      uint32_t va = GetRaw(ra, x, bits), vb = GetRaw(rb, x, bits);
      // In 32-bit storage the top byte is ignored, so 0x80FF0000 and 0x00FF0000 compare equal. Row
      // padding is never read.
      if (bits == 32) va &= 0xFFFFFF, vb &= 0xFFFFFF;
      if (va != vb) return false;
    }
  }
  return true;
}

}  // namespace plat
