// The BMP reader.
#include "platform/graphics/BmpCodec.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/Palette.h"
#include "platform/graphics/PixelRules.h"
#include "platform/system/Exceptions.h"

namespace plat {

using namespace bmp;

namespace {

[[noreturn]] void Invalid(const std::string& why) {
  throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

void ReadExactly(TStream& s, void* buf, int64_t n, const char* what) {
  if (s.Read(buf, n) != n) Invalid(std::string("the file is truncated in the ") + what);
}

struct TBmpInfo {
  uint32_t HeaderSize = 0;
  int64_t Width = 0, Height = 0;
  bool TopDown = false;
  int Bits = 0;
  uint32_t Compression = BI_RGB;
  uint32_t ColorsUsed = 0;
  uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  int EntrySize = 4;  // colour-table entry: 3 bytes after a core header
};

// One channel of a bit-field pixel, scaled to 8 bits with rounding.
struct TChannel {
  uint32_t Shift = 0;
  uint64_t Max = 0;
  explicit TChannel(uint32_t mask) {
    if (mask == 0) return;
    Shift = uint32_t(std::countr_zero(mask));
    Max = (uint64_t(1) << std::bit_width(mask >> Shift)) - 1;
  }
  uint8_t Get(uint32_t v, uint32_t mask) const {
    if (Max == 0) return 0;
    return uint8_t(((uint64_t((v & mask) >> Shift)) * 255 + Max / 2) / Max);
  }
};

TPixelFormat ChooseFormat(const TBmpInfo& h) {
  switch (h.Bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    case 16:
      if (h.Compression == BI_RGB) return pf15bit;
      if (h.Masks[0] == 0x7C00 && h.Masks[1] == 0x03E0 && h.Masks[2] == 0x001F) return pf15bit;
      if (h.Masks[0] == 0xF800 && h.Masks[1] == 0x07E0 && h.Masks[2] == 0x001F) return pf16bit;
      return pfCustom;
    default:  // 32
      if (h.Compression == BI_RGB) return pf32bit;
      if (h.Masks[0] == 0xFF0000 && h.Masks[1] == 0xFF00 && h.Masks[2] == 0xFF) return pf32bit;
      return pfCustom;
  }
}

// Copies a file row into a bitmap row of the same layout, clearing the bits
// beyond the last pixel so rows compare cleanly.
void CopyRow(uint8_t* dst, const uint8_t* src, int64_t width, int bits, int64_t stride) {
  int64_t usedBits = width * bits;
  int64_t full = usedBits / 8;
  std::memcpy(dst, src, size_t(full));
  int64_t n = full;
  if (usedBits % 8) {
    dst[n] = uint8_t(src[n] & (0xFF00 >> (usedBits % 8)));
    ++n;
  }
  std::memset(dst + n, 0, size_t(stride - n));
}

// The top byte takes 255 - alpha under an alpha mask, else 0.
void DecodeBitFieldsRow(uint8_t* dst, const uint8_t* src, int64_t width, int bits, const uint32_t* masks) {
  const TChannel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  for (int64_t x = 0; x < width; ++x) {
    uint32_t v = bits == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
    dst[4 * x] = b.Get(v, masks[2]);
    dst[4 * x + 1] = g.Get(v, masks[1]);
    dst[4 * x + 2] = r.Get(v, masks[0]);
    dst[4 * x + 3] = masks[3] ? uint8_t(255 - a.Get(v, masks[3])) : 0;
  }
}

void SetIndex(uint8_t* row, int64_t x, int bits, uint8_t v) {
  if (bits == 8) {
    row[x] = v;
  } else {
    uint8_t& b = row[x / 2];
    b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v << 4));
  }
}

// RLE8 / RLE4: pixels never written stay index 0; runs past a row or the
// bitmap are clipped. Returns the number of bytes consumed.
size_t DecodeRle(TBitmap& bmp, const TBmpInfo& h, const std::vector<uint8_t>& data) {
  const int bits = h.Bits;
  const int64_t w = h.Width, height = h.Height;
  auto rowOf = [&](int64_t y) { return bmp.ScanLine(int(h.TopDown ? y : height - 1 - y)); };
  int64_t x = 0, y = 0;
  size_t p = 0;
  const size_t n = data.size();
  auto need = [&](size_t k) {
    if (n - p < k) Invalid("the file is truncated in the compressed pixel data");
  };
  while (y < height) {
    need(2);
    uint8_t count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      uint8_t* row = rowOf(y);
      for (int i = 0; i < count; ++i, ++x)
        if (x < w) SetIndex(row, x, bits, bits == 8 ? value : uint8_t((i & 1) ? value & 0x0F : value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      need(2);
      x += data[p];
      y += data[p + 1];
      p += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      size_t bytes = bits == 8 ? value : (size_t(value) + 1) / 2;
      size_t padded = (bytes + 1) & ~size_t(1);
      need(padded);
      uint8_t* row = rowOf(y);
      for (int i = 0; i < value; ++i, ++x) {
        if (x >= w) continue;
        uint8_t v = bits == 8 ? data[p + i] : uint8_t((i & 1) ? data[p + i / 2] & 0x0F : data[p + i / 2] >> 4);
        SetIndex(row, x, bits, v);
      }
      p += padded;
    }
  }
  return p;
}

// The file and bitmap headers and the colour masks, checked for a depth and
// compression the reader knows. Leaves the stream behind the masks.
TBmpInfo ReadHeaders(TStream& stream, int64_t& offBits, int64_t& maskBytes) {
  uint8_t fh[18];
  ReadExactly(stream, fh, sizeof fh, "file header");
  if (fh[0] != 'B' || fh[1] != 'M') Invalid("not a BMP file");
  offBits = Le32(fh + 10);

  TBmpInfo h;
  h.HeaderSize = Le32(fh + 14);
  switch (h.HeaderSize) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124: break;
    default: Invalid("unknown header size " + std::to_string(h.HeaderSize));
  }
  uint8_t ih[124] = {};
  std::memcpy(ih, fh + 14, 4);
  ReadExactly(stream, ih + 4, h.HeaderSize - 4, "bitmap header");

  // Planes are not read: many writers get them wrong and nothing depends on them.
  if (h.HeaderSize == 12) {
    h.Width = Le16(ih + 4);
    h.Height = Le16(ih + 6);
    h.Bits = Le16(ih + 10);
    h.EntrySize = 3;
  } else {
    h.Width = int32_t(Le32(ih + 4));
    int32_t rawHeight = int32_t(Le32(ih + 8));
    if (rawHeight == INT32_MIN) Invalid("the height is out of range");
    h.TopDown = rawHeight < 0;
    h.Height = rawHeight < 0 ? -int64_t(rawHeight) : rawHeight;
    h.Bits = Le16(ih + 14);
    h.Compression = Le32(ih + 16);
    h.ColorsUsed = Le32(ih + 32);
    if (h.HeaderSize == 64 && h.Compression >= 3)  // OS/2: 3 = Huffman, 4 = RLE24
      Invalid("OS/2 compression type " + std::to_string(h.Compression) + " is not supported");
  }
  if (h.Width < 0) Invalid("the width is negative");

  maskBytes = 0;
  if (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS) {
    uint8_t m[16] = {};
    if (h.HeaderSize == 40) {
      maskBytes = h.Compression == BI_BITFIELDS ? 12 : 16;
      ReadExactly(stream, m, maskBytes, "colour masks");
    } else if (h.HeaderSize >= 52) {
      std::memcpy(m, ih + 40, h.HeaderSize >= 56 ? 16 : 12);
    } else {
      Invalid("bit fields without masks");
    }
    for (int i = 0; i < 4; ++i) h.Masks[i] = Le32(m + 4 * i);
    if (h.Bits != 32) h.Masks[3] = 0;  // alpha is kept for 32-bit pixels only
  }

  bool ok;
  switch (h.Compression) {
    case BI_RGB: ok = h.Bits == 1 || h.Bits == 4 || h.Bits == 8 || h.Bits == 16 || h.Bits == 24 || h.Bits == 32; break;
    case BI_RLE8: ok = h.Bits == 8; break;
    case BI_RLE4: ok = h.Bits == 4; break;
    case BI_BITFIELDS: case BI_ALPHABITFIELDS: ok = h.Bits == 16 || h.Bits == 32; break;
    case BI_JPEG: Invalid("JPEG-compressed bitmaps are not supported");
    case BI_PNG: Invalid("PNG-compressed bitmaps are not supported");
    default: Invalid("compression type " + std::to_string(h.Compression) + " is not supported");
  }
  if (!ok)
    Invalid(std::to_string(h.Bits) + " bits per pixel with compression type " + std::to_string(h.Compression) +
            " is not supported");
  return h;
}

bool IsRle(const TBmpInfo& h) { return h.Compression == BI_RLE8 || h.Compression == BI_RLE4; }

// Refuses a size the data cannot justify, before anything is allocated for it:
// uncompressed rows must all be there, and no RLE code yields more than 255
// pixels for its two bytes.
void CheckSize(const TBmpInfo& h, int64_t dataBytes) {
  const int64_t pixels = h.Width * h.Height;
  if (h.Height > INT_MAX || h.Width > INT_MAX || pixels > MaxPicturePixels)
    Invalid(PictureTooLarge(h.Width, h.Height));
  if (IsRle(h)) {
    if (pixels > SmallPicturePixels && pixels > (dataBytes + 1) / 2 * 255)
      Invalid(PictureTooLarge(h.Width, h.Height) + " for its " + std::to_string(dataBytes) +
              " bytes of compressed data");
  } else if (RowBytes(h.Width, h.Bits) * h.Height > dataBytes) {
    Invalid("the file is truncated in the pixel data");
  }
}

// Colour table entries at 8 bits or less, read from the stream's position.
std::vector<TPaletteEntry> ReadColorTable(TStream& stream, const TBmpInfo& h, int64_t declared) {
  std::vector<TPaletteEntry> entries;
  if (h.Bits > 8) return entries;
  int64_t n = std::min(declared, int64_t(1) << h.Bits);
  std::vector<uint8_t> table(size_t(n * h.EntrySize));
  ReadExactly(stream, table.data(), int64_t(table.size()), "colour table");
  entries.resize(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* e = table.data() + i * h.EntrySize;
    entries[size_t(i)] = TPaletteEntry{e[2], e[1], e[0], 0};
  }
  return entries;
}

// Turns one file row into one row of the picture.
using TRowWriter = std::function<void(uint8_t* dst, const uint8_t* src)>;

TRowWriter RowWriter(const TBmpInfo& h, TPixelFormat format, const HPALETTE& palette, bool widen, int64_t stride) {
  const int64_t w = h.Width;
  const int bits = h.Bits;
  if (format == pfCustom || h.Masks[3])
    return [&h](uint8_t* d, const uint8_t* s) { DecodeBitFieldsRow(d, s, h.Width, h.Bits, h.Masks); };
  if (!widen || format == pf32bit) return [=](uint8_t* d, const uint8_t* s) { CopyRow(d, s, w, bits, stride); };
  if (format == pf24bit) return [=](uint8_t* d, const uint8_t* s) { pixels::WidenRow24(d, s, w); };
  // Through colours by the rules of a conversion, a bounded run at a time.
  return [dec = pixels::TDecoder(format, palette), enc = pixels::TEncoder(pf32bit, HPALETTE()),
          w](uint8_t* d, const uint8_t* s) mutable {
    TColor colours[1024];
    for (int64_t x = 0; x < w; x += 1024) {
      const int n = int(std::min<int64_t>(1024, w - x));
      dec.ReadRow(s, int(x), n, colours);
      enc.WriteRow(d, int(x), n, colours);
    }
  };
}

// Uncompressed rows in blocks of whole rows: few stream calls, bounded buffer.
void ReadRows(TStream& stream, const TBmpInfo& h, const TRowWriter& write, TBitmap& tmp) {
  const int64_t fileStride = RowBytes(h.Width, h.Bits);
  const int64_t rowsPerBlock = fileStride == 0 ? 1 : std::max<int64_t>(1, (int64_t(1) << 20) / fileStride);
  std::vector<uint8_t> block(size_t(std::min(rowsPerBlock, std::max<int64_t>(h.Height, 1)) * fileStride));
  for (int64_t r0 = 0; r0 < h.Height; r0 += rowsPerBlock) {
    int64_t rows = std::min(rowsPerBlock, h.Height - r0);
    ReadExactly(stream, block.data(), rows * fileStride, "pixel data");
    for (int64_t i = 0; i < rows; ++i) {
      int64_t fileRow = r0 + i;
      write(tmp.ScanLine(int(h.TopDown ? fileRow : h.Height - 1 - fileRow)), block.data() + i * fileStride);
    }
  }
}

// A plain 32-bit file whose fourth bytes differ holds alpha there: the
// pixels' top bytes become 255 - alpha.
bool TakeFourthByteAlpha(TBitmap& bmp) {
  const uint8_t first = bmp.ScanLine(0)[3];
  bool varies = false;
  for (int y = 0; y < bmp.Height() && !varies; ++y) {
    const uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width() && !varies; ++x) varies = row[4 * x + 3] != first;
  }
  if (!varies) return false;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) row[4 * x + 3] = uint8_t(255 - row[4 * x + 3]);
  }
  return true;
}

}  // namespace

TPixelFormat ReadBmp(TStream& stream, TBitmap& dest, TBmpPixels pixels, TBmpAlpha* alpha, TBmpLayout* layout) {
  const int64_t start = stream.Position();
  const int64_t total = stream.Size();
  if (total - start <= 0) Invalid("the file is empty");
  int64_t offBits = 0, maskBytes = 0;
  const TBmpInfo h = ReadHeaders(stream, offBits, maskBytes);
  const TPixelFormat format = ChooseFormat(h);

  // Colour table, then the pixels: at bfOffBits when that lies inside the
  // stream behind the headers, else right after the table.
  const int64_t tablePos = start + 14 + h.HeaderSize + maskBytes;
  int64_t declared = h.ColorsUsed;
  if (h.Bits <= 8 && (declared == 0 || h.HeaderSize == 12)) declared = int64_t(1) << h.Bits;
  int64_t pixelPos = tablePos + declared * h.EntrySize;
  if (offBits >= 14 + h.HeaderSize + maskBytes && start + offBits <= total) {
    pixelPos = start + offBits;
    declared = std::min(declared, (pixelPos - tablePos) / h.EntrySize);
  }
  // Bounded by the file before the table's own allocation.
  CheckSize(h, std::max<int64_t>(0, total - pixelPos));
  const std::vector<TPaletteEntry> entries = ReadColorTable(stream, h, declared);
  const HPALETTE palette = entries.empty() ? HPALETTE() : CreatePalette(entries);

  if (pixelPos > total) Invalid("the file is truncated before the pixel data");
  if ((h.Width == 0 || h.Height == 0) && pixelPos < total) Invalid("an empty picture carries pixel data");
  stream.SetPosition(pixelPos);

  // RLE decodes in the stored format and widens after: its codes address
  // pixels anywhere in the picture. Every row is written below, by the reader
  // or the RLE path's clearing.
  const bool widen = pixels == TBmpPixels::Widened;
  TBitmap tmp;
  tmp.AllocateUnfilled(int(h.Width), int(h.Height), widen && !IsRle(h) ? pf32bit : format);
  if (palette) tmp.SetPalette(palette);

  if (tmp.Empty()) {
    // nothing to read
  } else if (IsRle(h)) {
    std::vector<uint8_t> data(size_t(total - pixelPos));
    ReadExactly(stream, data.data(), int64_t(data.size()), "compressed pixel data");
    for (int y = 0; y < int(h.Height); ++y) std::memset(tmp.ScanLine(y), 0, size_t(tmp.Stride()));
    size_t used = DecodeRle(tmp, h, data);
    stream.SetPosition(pixelPos + int64_t(used));
  } else {
    ReadRows(stream, h, RowWriter(h, format, palette, widen, tmp.Stride()), tmp);
  }
  TBmpAlpha found = h.Masks[3] && !tmp.Empty() ? TBmpAlpha::Mask : TBmpAlpha::None;
  if (h.Bits == 32 && h.Compression == BI_RGB && !tmp.Empty() && TakeFourthByteAlpha(tmp))
    found = TBmpAlpha::FourthByte;
  if (layout) {
    TBmpLayout l;
    l.PixelOffset = pixelPos - start;
    l.Width = h.Width;
    l.Height = h.Height;
    l.Bits = h.Bits;
    l.TopDown = h.TopDown;
    l.BitFields = h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS;
    std::copy(h.Masks, h.Masks + 4, l.Masks);
    l.Alpha = found;
    if (h.Bits == 32 && found == TBmpAlpha::None && !tmp.Empty()) l.FourthByte = tmp.ScanLine(0)[3];
    l.Palette = palette;
    l.InPlace = !IsRle(h) && (h.Bits > 8 || palette);
    *layout = std::move(l);
  }
  if (widen) tmp.SetPixelFormat(pf32bit);  // RLE pictures: the others have it already
  dest.SwapContents(tmp);
  if (alpha) *alpha = found;
  return format;
}

}  // namespace plat
