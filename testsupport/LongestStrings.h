#pragma once
// LZW data that shows the most pixels its bytes can: after the clear a root,
// then every code the newest entry it can name, each string one longer than
// the one before, and once the table is full its last entry again. All
// pixels are 0.
#include <algorithm>
#include <cstdint>
#include <vector>

// The code-size byte, the sub-blocks of about bytes codes, the terminator.
inline std::vector<uint8_t> LongestStrings(int codeSize, size_t bytes) {
  std::vector<uint8_t> codes;
  uint32_t bits = 0;
  int held = 0;
  auto put = [&](int code, int width) {
    bits |= uint32_t(code) << held;
    for (held += width; held >= 8; held -= 8, bits >>= 8) codes.push_back(uint8_t(bits));
  };
  const int clear = 1 << codeSize;
  int width = codeSize + 1, growAt = 2 * clear, next = clear + 2;
  put(clear, width);
  put(0, width);
  while (codes.size() < bytes) {
    if (next == 4096) {
      put(4095, 12);
      continue;
    }
    // The entry being defined, else the newest one the width can name (at
    // code size 0 the second code can name only a root).
    int code = std::min(next, (1 << width) - 1);
    if (code < clear + 2) code = 0;
    put(code, width);
    if (++next >= growAt && growAt < 4096) growAt *= 2, ++width;
  }
  put(clear + 1, width);
  if (held > 0) codes.push_back(uint8_t(bits));
  std::vector<uint8_t> data = {uint8_t(codeSize)};
  for (size_t i = 0; i < codes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - i);
    data.push_back(uint8_t(n));
    data.insert(data.end(), codes.begin() + long(i), codes.begin() + long(i + n));
  }
  data.push_back(0);
  return data;
}
