#pragma once
// Icon groups and hand-made ICO bytes for the icon tests.
#include <cstring>

#include "documents/FrameGroups.h"
#include "documents/IcoFormat.h"
#include "documents/tests/Fixtures.h"

namespace fixtures {

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
inline void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void Set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A sub-icon of the rows' colours ('i' clMarkInverting besides the usual
// characters), set up as a new icon document would be.
inline TIconFrame& AddSubIcon(TIconGroup& group, const Rows& rows, uint8_t bits) {
  auto& f = dynamic_cast<TIconFrame&>(*group.AddFrame());
  InitImage(f, int(rows[0].size()), int(rows.size()), nullptr, bits);
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x)
      f.Image->SetPixelColor(x, y, rows[y][x] == 'i' ? clMarkInverting : ColorOf(rows[y][x]));
  return f;
}

inline Rows IconRows(const plat::TBitmap& b) {
  Rows rows = RowsOf(b);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.PixelColor(x, y) == clMarkInverting) rows[y][x] = 'i';
  return rows;
}

// One 24-bit entry of w x h: colour rows of the given colours (top row first)
// and mask bits ('1' transparent), as another program might write them.
inline std::vector<uint8_t> Ico24(int w, const std::vector<std::vector<plat::TColor>>& colors,
                                  const Rows& mask) {
  const int h = int(colors.size());
  const size_t cs = size_t(plat::BytesPerRow(w, 24)), ms = size_t(plat::BytesPerRow(w, 1));
  std::vector<uint8_t> b(22 + 40 + (cs + ms) * size_t(h));
  Set16(b, 2, 1);
  Set16(b, 4, 1);
  b[6] = uint8_t(w);
  b[7] = uint8_t(h);
  Set16(b, 10, 1);
  Set16(b, 12, 24);
  Set32(b, 14, uint32_t(b.size() - 22));
  Set32(b, 18, 22);
  Set32(b, 22, 40);
  Set32(b, 26, uint32_t(w));
  Set32(b, 30, uint32_t(2 * h));
  Set16(b, 34, 1);
  Set16(b, 36, 24);
  for (int y = 0; y < h; ++y) {
    const size_t row = size_t(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const plat::TColor c = colors[size_t(y)][size_t(x)];
      uint8_t* p = &b[62 + row * cs + 3 * size_t(x)];
      p[0] = plat::GetBValue(c);
      p[1] = plat::GetGValue(c);
      p[2] = plat::GetRValue(c);
      if (mask[size_t(y)][size_t(x)] == '1') b[62 + cs * size_t(h) + row * ms + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return b;
}

}  // namespace fixtures
