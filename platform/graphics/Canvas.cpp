/*
 * Moves pixels between bitmaps of any formats and wraps that in the drawing calls of the canvas.
 * pixels::Transfer maps destination columns and rows to source samples by nearest neighbour. It
 * then takes one of three paths: a raw byte copy of rows, a word-wise raster op on 32-bit rows, or
 * decoding rows to 24-bit colours, combining, applying the key or mask and encoding back. BitBlt,
 * DrawKeyed, BrushCopy and MaskedStretchBlt only fill TTransferOptions and then fire the
 * destination's change event, and the TCanvas methods pass their brush, copy mode or target down
 * to them.
 */
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PixelRules.h"
#include "platform/system/Exceptions.h"

namespace plat {

namespace pixels {

namespace {

// Every result drops the top byte. On 32-bit pixels, SRCCOPY of 0xFF123456 stores 0x00123456.
constexpr TColor kMask24 = 0xFFFFFF;

// d := rop(s, d) on 24-bit colour values (or 32-bit pixels: the ops are bitwise).
void Combine(TRasterOp rop, const uint32_t* s, uint32_t* d, int n) {
  switch (rop) {
    case SRCCOPY: for (int i = 0; i < n; ++i) d[i] = s[i] & kMask24; break;
    case SRCPAINT: for (int i = 0; i < n; ++i) d[i] = (s[i] | d[i]) & kMask24; break;
    case SRCAND: for (int i = 0; i < n; ++i) d[i] = (s[i] & d[i]) & kMask24; break;
    case MERGEPAINT: for (int i = 0; i < n; ++i) d[i] = (~s[i] | d[i]) & kMask24; break;
    case DSTINVERT: for (int i = 0; i < n; ++i) d[i] = ~d[i] & kMask24; break;
    case SRCINVERT: for (int i = 0; i < n; ++i) d[i] = (s[i] ^ d[i]) & kMask24; break;
    case NOTSRCCOPY: for (int i = 0; i < n; ++i) d[i] = ~s[i] & kMask24; break;
  }
}

// Only these two ops ignore the destination, so for them Transfer can skip decoding the
// destination row.
bool UsesDest(TRasterOp rop) { return rop != SRCCOPY && rop != NOTSRCCOPY; }

// Destination positions [First, Last) and the source position each samples.
struct TAxis {
  // Destination positions dropped at either end leave First and Last inside the destination.
  int First = 0, Last = 0;
  // Holds one source position for each destination position in [First, Last), in order.
  std::vector<int> Source;
};

// Nearest neighbour: destination d in [dl, dl + dn) samples sl + floor((d - dl) * sn / dn).
// Positions outside the destination and samples outside the source are dropped.
TAxis MapAxis(int dl, int dn, int destSize, int sl, int sn, int srcSize) {
  // Example: dl = 0, dn = 4, sl = 0, sn = 2 gives samples 0, 0, 1, 1. With dl = -2 the first
  // destination 0 samples (0 + 2) * 2 / 4 = 1.
  TAxis a;
  int64_t first = std::max<int64_t>(dl, 0), last = std::min<int64_t>(int64_t(dl) + dn, destSize);
  // first is never below dl, so d - dl is never negative. The samples only grow with d, so
  // trimming the two ends is enough.
  auto sample = [&](int64_t d) { return sl + (d - dl) * sn / dn; };
  while (first < last && sample(first) < 0) ++first;
  while (last > first && sample(last - 1) >= srcSize) --last;
  a.First = int(first);
  // When every position is dropped, Last equals First rather than falling below it.
  a.Last = int(std::max(first, last));
  a.Source.reserve(size_t(a.Last - a.First));
  for (int64_t d = first; d < last; ++d) a.Source.push_back(int(sample(d)));
  return a;
}

bool SameColourTable(const TBitmap& a, const TBitmap& b) {
  HPALETTE pa = EffectivePalette(a.PixelFormat(), a.Palette());
  HPALETTE pb = EffectivePalette(b.PixelFormat(), b.Palette());
  // Different palette handles still match when their entries are equal.
  return pa == pb || pa->Entries == pb->Entries;
}

// Equal sizes, plain SRCCOPY, formats whose stored values mean the same: rows move as bytes.
bool CopyRowsAsBytes(const TBitmap& dest, const TBitmap& src) {
  TPixelFormat df = dest.PixelFormat(), sf = src.PixelFormat();
  int bits = StorageBits(df);
  // memcpy starts at whole bytes, so formats below 8 bits never take the byte path.
  if (bits < 8 || bits != StorageBits(sf)) return false;
  if (bits == 32) return false;  // handled word-wise (the top byte is cleared)
  if (IsIndexed(df)) return IsIndexed(sf) && SameColourTable(dest, src);
  // pf15bit and pf16bit store the same bit count but mean different colours, so formats must be
  // equal.
  return df == sf;
}

}  // namespace

void Transfer(TBitmap& dest, const TRect& destRect, const TBitmap& srcIn, const TRect& srcRect,
              const TTransferOptions& o) {
  // An empty rectangle or bitmap does nothing here; the wrappers still fire the change event.
  if (destRect.IsEmpty() || srcRect.IsEmpty() || dest.Empty() || srcIn.Empty()) return;
  // Reading and writing the same pixels: work from a copy of the source.
  std::optional<TBitmap> copy;
  // With source and destination the same bitmap, rows written early would otherwise be read back
  // as source.
  if (&srcIn == &dest) {
    copy.emplace();
    copy->Assign(srcIn);
  }
  const TBitmap& src = copy ? *copy : srcIn;

  TAxis cols = MapAxis(destRect.Left, destRect.Width(), dest.Width(), srcRect.Left, srcRect.Width(), src.Width());
  TAxis rows = MapAxis(destRect.Top, destRect.Height(), dest.Height(), srcRect.Top, srcRect.Height(), src.Height());
  int n = cols.Last - cols.First;
  if (n <= 0 || rows.Last <= rows.First) return;
  int sx0 = cols.Source.front(), sx1 = cols.Source.back() + 1;
  // Only widths are compared, because rows.Source already repeats or skips source rows, so a
  // vertical stretch can still copy whole rows.
  bool unstretched = destRect.Width() == srcRect.Width();
  bool plain = !o.Keyed && !o.Replace && !o.Mask;
  int dbits = StorageBits(dest.PixelFormat()), sbits = StorageBits(src.PixelFormat());

  if (unstretched && plain && o.Rop == SRCCOPY && CopyRowsAsBytes(dest, src)) {
    for (size_t i = 0; i < rows.Source.size(); ++i) {
      std::memcpy(dest.ScanLine(rows.First + int(i)) + size_t(cols.First) * dbits / 8,
                  src.ScanLine(rows.Source[i]) + size_t(sx0) * sbits / 8, size_t(n) * dbits / 8);
    }
    return;
  }
  if (unstretched && plain && dbits == 32 && sbits == 32) {
    for (size_t i = 0; i < rows.Source.size(); ++i) {
      Combine(o.Rop, src.Row32(rows.Source[i]) + sx0, dest.Row32(rows.First + int(i)) + cols.First, n);
    }
    return;
  }

  TDecoder sdec(src), ddec(dest);
  TEncoder enc(dest);
  const TBitmap* mask = o.Mask;
  std::optional<TDecoder> mdec;
  if (mask && mask->PixelFormat() != pf1bit) mdec.emplace(*mask);
  TColor key = o.Key & kMask24, replacement = o.Replacement & kMask24;
  bool needDest = UsesDest(o.Rop) || o.Keyed || mask;
  // span holds the decoded source columns sx0 to sx1 - 1; s holds the samples picked from span for
  // each destination column.
  std::vector<TColor> span(static_cast<size_t>(sx1 - sx0)), s(static_cast<size_t>(n)), d(s), r(s);
  int lastSy = -1;
  for (size_t i = 0; i < rows.Source.size(); ++i) {
    int sy = rows.Source[i], dy = rows.First + int(i);
    // In a vertical stretch, consecutive destination rows sample the same source row, and s is
    // reused.
    if (sy != lastSy) {
      sdec.ReadRow(src.ScanLine(sy), sx0, sx1 - sx0, span.data());
      for (int k = 0; k < n; ++k) {
        TColor c = span[size_t(cols.Source[size_t(k)] - sx0)];
        // The replacement happens before the raster op, so the op sees the replacement colour.
        s[size_t(k)] = (o.Replace && c == key) ? replacement : c;
      }
      lastSy = sy;
    }
    uint8_t* drow = dest.ScanLine(dy);
    if (needDest) ddec.ReadRow(drow, cols.First, n, d.data());
    // r starts as the destination and becomes rop(s, d); d is kept so that keyed and masked pixels
    // can be put back.
    r = d;
    Combine(o.Rop, s.data(), r.data(), n);
    if (o.Keyed) {
      for (int k = 0; k < n; ++k)
        if (s[size_t(k)] == key) r[size_t(k)] = d[size_t(k)];
    }
    if (mask) {
      // The mask follows source offsets, so in a stretch it is sampled at source resolution, like
      // the picture.
      int my = o.MaskOrigin.Y + (sy - srcRect.Top);
      const uint8_t* mrow = (my >= 0 && my < mask->Height()) ? mask->ScanLine(my) : nullptr;
      for (int k = 0; mrow && k < n; ++k) {
        int mx = o.MaskOrigin.X + (cols.Source[size_t(k)] - srcRect.Left);
        if (mx < 0 || mx >= mask->Width()) continue;
        // A pf1bit mask is read as raw bits. Other formats are decoded, and any non-black colour
        // keeps the destination.
        bool keep = mdec ? (mdec->Decode(GetRaw(mrow, mx, StorageBits(mask->PixelFormat()))) != 0)
                         : GetRaw(mrow, mx, 1) != 0;
        if (keep) r[size_t(k)] = d[size_t(k)];
      }
    }
    enc.WriteRow(drow, cols.First, n, r.data());
  }
}

}  // namespace pixels

void BitBlt(TBitmap& dest, const TRect& destRect, const TBitmap& src, const TRect& srcRect, TRasterOp rop) {
  pixels::TTransferOptions o;
  o.Rop = rop;
  pixels::Transfer(dest, destRect, src, srcRect, o);
  dest.Changed();
}

void FillRect(TBitmap& dest, const TRect& r, TColor c) {
  TRect clip = IntersectRect(r, TRect{0, 0, dest.Width(), dest.Height()});
  if (!clip.IsEmpty()) {
    int bits = StorageBits(dest.PixelFormat());
    // The colour is encoded once, and each clipped row is filled with that raw value.
    uint32_t v = pixels::EncodeOne(dest.PixelFormat(), dest.Palette(), ColorToRGB(c));
    for (int y = clip.Top; y < clip.Bottom; ++y) pixels::FillRaw(dest.ScanLine(y), clip.Left, clip.Right, bits, v);
  }
  dest.Changed();
}

void DrawKeyed(TBitmap& dest, const TRect& destRect, const TBitmap& src, const TRect& srcRect, TColor key) {
  pixels::TTransferOptions o;
  o.Keyed = true;
  o.Key = ColorToRGB(key);
  pixels::Transfer(dest, destRect, src, srcRect, o);
  dest.Changed();
}

void BrushCopy(TBitmap& dest, const TRect& destRect, const TBitmap& src, const TRect& srcRect, TColor key,
               TColor replacement) {
  pixels::TTransferOptions o;
  o.Replace = true;
  o.Key = ColorToRGB(key);
  o.Replacement = ColorToRGB(replacement);
  pixels::Transfer(dest, destRect, src, srcRect, o);
  dest.Changed();
}

void MaskedStretchBlt(TBitmap& dest, const TRect& destRect, const TBitmap& src, const TRect& srcRect,
                      const TBitmap& mask, TPoint maskOrigin) {
  pixels::TTransferOptions o;
  o.Mask = &mask;
  o.MaskOrigin = maskOrigin;
  pixels::Transfer(dest, destRect, src, srcRect, o);
  dest.Changed();
}

std::unique_ptr<TBitmap> MonoBitmapFromRows(int width, int height, const uint8_t* rows, int rowBytes) {
  if (width < 0 || height < 0) throw EInvalidGraphic("Invalid bitmap size");
  // Bytes used per row. For width 10, used = 2.
  int used = int((int64_t(width) + 7) / 8);
  if (width > 0 && height > 0 && (rows == nullptr || rowBytes < used))
    throw EInvalidGraphic("Bitmap rows are too short");
  auto b = std::make_unique<TBitmap>();
  b->SetPalette(CreatePalette(DefaultPaletteForBits(1)->Entries));
  b->SetPixelFormat(pf1bit);
  b->SetSize(width, height);
  if (b->Empty()) return b;
  // Bits after the last pixel stay 0.
  uint8_t tail = width % 8 ? uint8_t(0xFF << (8 - width % 8)) : 0xFF;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b->ScanLine(y);
    std::memcpy(row, rows + size_t(y) * size_t(rowBytes), size_t(used));
    // Padding after the used bytes is zeroed, whatever rows held there.
    std::memset(row + used, 0, size_t(b->Stride() - used));
    row[used - 1] &= tail;
  }
  // The filled bitmap is returned marked as not modified.
  b->SetModified(false);
  return b;
}

// The canvas.

TRect TCanvas::ClipRect() const { return TRect{0, 0, FTarget->Width(), FTarget->Height()}; }

void TCanvas::FillRect(const TRect& r) {
  // A clear brush paints nothing, but the change event still fires.
  if (Brush.Style == bsClear) {
    Changed();
    return;
  }
  plat::FillRect(*FTarget, r, Brush.Color);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
  // BitBlt uses the canvas copy mode as its raster op and fires the target's change event.
  BitBlt(*FTarget, dest, source.Target(), src, CopyMode);
}

// g is drawn at its own size, with its top-left corner at (x, y).
void TCanvas::Draw(int x, int y, TGraphic& g) { g.Draw(*this, TRect{x, y, x + g.Width(), y + g.Height()}); }

void TCanvas::StretchDraw(const TRect& r, TGraphic& g) { g.Draw(*this, r); }

void TCanvas::BrushCopy(const TRect& dest, const TBitmap& source, const TRect& src, TColor key) {
  // Pixels of colour key become the current brush colour.
  plat::BrushCopy(*FTarget, dest, source, src, key, Brush.Color);
}

TColor TCanvas::Pixel(int x, int y) const { return ReadPixel(*FTarget, x, y); }

void TCanvas::SetPixel(int x, int y, TColor c) {
  // A point outside the target changes nothing and fires no change event.
  if (x < 0 || y < 0 || x >= FTarget->Width() || y >= FTarget->Height()) return;
  WritePixel(*FTarget, x, y, c);
  Changed();
}

void TCanvas::Changed() { FTarget->Changed(); }

}  // namespace plat
