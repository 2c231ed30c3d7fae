#pragma once
// Helpers of the codec tests: BMP files built from bytes, pixel grids.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/system/Stream.h"

namespace codecs_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A BMP file as a writer of the given header kind lays it out. Table entries
// are colour values (red lowest); pixels are the raw rows as stored.
struct BmpSpec {
  uint32_t HeaderSize = 40;
  int32_t Width = 0, Height = 0;
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  uint32_t ColorsUsed = 0, Important = 0;
  std::vector<uint32_t> Table;
  std::vector<uint32_t> Masks;  // after a 40-byte header, or inside V4/V5/52/56
  Bytes Pixels;
  int64_t OffBits = -1;         // -1: right after the table
  size_t Gap = 0;               // bytes between table and pixels
};

inline Bytes MakeBmp(const BmpSpec& s) {
  Bytes h;
  bool core = s.HeaderSize == 12;
  Put32(h, s.HeaderSize);
  if (core) {
    Put16(h, uint32_t(s.Width));
    Put16(h, uint32_t(s.Height));
    Put16(h, 1);
    Put16(h, s.Bits);
  } else {
    Put32(h, uint32_t(s.Width));
    Put32(h, uint32_t(s.Height));
    Put16(h, 1);
    Put16(h, s.Bits);
    Put32(h, s.Compression);
    Put32(h, uint32_t(s.Pixels.size()));
    Put32(h, 2835);
    Put32(h, 2835);
    Put32(h, s.ColorsUsed);
    Put32(h, s.Important);
    if (s.HeaderSize > 40)
      for (uint32_t m : s.Masks) Put32(h, m);
    h.resize(s.HeaderSize, 0);
    if (s.HeaderSize == 40)
      for (uint32_t m : s.Masks) Put32(h, m);
  }
  for (uint32_t c : s.Table) {
    h.push_back(uint8_t(c >> 16));
    h.push_back(uint8_t(c >> 8));
    h.push_back(uint8_t(c));
    if (!core) h.push_back(0);
  }
  h.resize(h.size() + s.Gap, 0xEE);
  Bytes f{'B', 'M'};
  uint32_t off = s.OffBits >= 0 ? uint32_t(s.OffBits) : uint32_t(14 + h.size());
  Put32(f, uint32_t(14 + h.size() + s.Pixels.size()));
  Put32(f, 0);
  Put32(f, off);
  f.insert(f.end(), h.begin(), h.end());
  f.insert(f.end(), s.Pixels.begin(), s.Pixels.end());
  return f;
}

inline plat::TMemoryStream StreamOf(const Bytes& b) {
  plat::TMemoryStream s;
  if (!b.empty()) s.WriteBuffer(b.data(), int64_t(b.size()));
  s.SetPosition(0);
  return s;
}

// One file of every kind the reader knows (depths, bit fields, RLE), in both
// row orders, mostly 13 x 3 pixels: wide enough for the four-pixel steps of a
// widening and its tail; 24-bit rows without padding too, where a read past a
// row's pixels leaves the file. Colour tables are shorter than their depth allows.
struct BmpKind {
  std::string Name;
  Bytes File;
};
inline std::vector<BmpKind> EveryBmpKind() {
  struct Kind {
    const char* Name;
    uint16_t Bits;
    uint32_t Compression;
    std::vector<uint32_t> Masks;
    uint32_t Colours;
    Bytes Rle;  // 13 x 3; varied bytes when empty
    int Width = 13;
  };
  const Kind kinds[] = {
      {"1 bit", 1, 0, {}, 2, {}},
      {"4 bits", 4, 0, {}, 5, {}},
      {"8 bits", 8, 0, {}, 100, {}},
      {"16 bits 5-5-5", 16, 0, {}, 0, {}},
      {"16 bits 5-6-5", 16, 3, {0xF800, 0x07E0, 0x001F}, 0, {}},
      {"16 bits 4-4-4", 16, 3, {0x0F00, 0x00F0, 0x000F}, 0, {}},
      {"24 bits", 24, 0, {}, 0, {}},
      {"24 bits, rows without padding", 24, 0, {}, 0, {}, 12},
      {"32 bits", 32, 0, {}, 0, {}},
      {"32 bits R-G-B-A", 32, 3, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0, {}},
      {"RLE8", 8, 1, {}, 9, {3, 1, 0, 0, 0, 3, 2, 3, 4, 0, 0, 0, 13, 7, 0, 1}},
      {"RLE4", 4, 2, {}, 16, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 2, 0xAB, 0, 2, 1, 1, 3, 0x67, 0, 1}},
  };
  std::vector<BmpKind> out;
  for (const Kind& k : kinds)
    for (int32_t height : {3, -3}) {
      BmpSpec s;
      s.Width = k.Width; s.Height = height; s.Bits = k.Bits; s.Compression = k.Compression; s.Masks = k.Masks;
      s.ColorsUsed = k.Colours;
      for (uint32_t i = 0; i < k.Colours; ++i)
        s.Table.push_back(plat::RGB(uint8_t(i * 37), uint8_t(i * 91 + 5), uint8_t(i * 53 + 9)));
      s.Pixels = k.Rle;
      const int bytes = k.Rle.empty() ? plat::BytesPerRow(k.Width, k.Bits) * 3 : 0;
      for (int i = 0; i < bytes; ++i) s.Pixels.push_back(uint8_t((i * 151 + 7) ^ (i >> 2)));
      out.push_back({std::string(k.Name) + (height < 0 ? ", top-down" : ", bottom-up"), MakeBmp(s)});
    }
  return out;
}

// The stored values of a 32-bit picture, top byte included, row 0 first.
inline std::vector<uint32_t> Words32(const plat::TBitmap& b) {
  std::vector<uint32_t> out;
  for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.Row32(y), b.Row32(y) + b.Width());
  return out;
}

// Row-major colours (red lowest), row 0 at the top.
inline std::vector<plat::TColor> Colors(const plat::TBitmap& b) {
  std::vector<plat::TColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.PixelColor(x, y));
  return out;
}

}  // namespace codecs_test
