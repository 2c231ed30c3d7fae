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

// Row-major colours (red lowest), row 0 at the top.
inline std::vector<plat::TColor> Colors(const plat::TBitmap& b) {
  std::vector<plat::TColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.PixelColor(x, y));
  return out;
}

}  // namespace codecs_test
