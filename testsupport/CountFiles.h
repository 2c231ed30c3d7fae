#pragma once
// Files made of many small items, for the bad-input table and the scaling
// benchmark: GIF frames and comment blocks, icon directory entries.
#include <cstdint>
#include <vector>

namespace countfiles {

using TBytes = std::vector<uint8_t>;

inline void Put(TBytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A w x h screen with a black and white table.
inline TBytes GifHeader(int w = 1, int h = 1) {
  TBytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put(b, uint32_t(w), 2);
  Put(b, uint32_t(h), 2);
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  return b;
}

// A frame after a control extension of 10 ms, its pixel data given as the
// code-size byte, sub-blocks and terminator.
inline void PutFrame(TBytes& b, int x, int y, int w, int h, const TBytes& data) {
  b.insert(b.end(), {0x21, 0xF9, 4, 4, 1, 0, 0, 0, 0x2C});
  for (int v : {x, y, w, h}) Put(b, uint32_t(v), 2);
  b.push_back(0);
  b.insert(b.end(), data.begin(), data.end());
}

// One pixel of colour 1: clear, 1, end.
inline const TBytes kOnePixel = {2, 2, 0x4C, 0x01, 0};

inline TBytes GifOfFrames(int frames, int screen = 1, int size = 1, const TBytes& data = kOnePixel) {
  TBytes b = GifHeader(screen, screen);
  for (int i = 0; i < frames; ++i) PutFrame(b, 0, 0, size, size, data);
  b.push_back(0x3B);
  return b;
}

// One pixel after the given number of empty comment blocks.
inline TBytes GifOfComments(int comments) {
  TBytes b = GifHeader();
  for (int i = 0; i < comments; ++i) b.insert(b.end(), {0x21, 0xFE, 0});
  PutFrame(b, 0, 0, 1, 1, kOnePixel);
  b.push_back(0x3B);
  return b;
}

// Entries of 1 x 1 white pixel at 1 bit; with shared true all point at one image.
inline TBytes IconOfEntries(int entries, bool shared) {
  constexpr uint32_t kImageBytes = 40 + 8 + 4 + 4;
  TBytes b;
  for (uint32_t v : {0u, 1u, uint32_t(entries)}) Put(b, v, 2);
  const uint32_t first = 6 + 16 * uint32_t(entries);
  for (int i = 0; i < entries; ++i) {
    b.insert(b.end(), {1, 1, 2, 0, 1, 0, 1, 0});
    Put(b, kImageBytes, 4);
    Put(b, first + (shared ? 0 : uint32_t(i) * kImageBytes), 4);
  }
  for (int i = 0; i < (shared ? 1 : entries); ++i) {
    for (uint32_t v : {40u, 1u, 2u, 0x00010001u, 0u, 0u, 0u, 0u, 0u, 0u}) Put(b, v, 4);
    for (uint32_t v : {0u, 0xFFFFFFu, 0x80u, 0u}) Put(b, v, 4);  // black, white, the pixel, the mask
  }
  return b;
}

}  // namespace countfiles
