#pragma once
// The files the side-by-side benchmarks open and save, made on first use in
// the benchmark's temporary folder:
//   big.gif   a 4000 x 3000 photo-like frame of 256 colours
//   anim.gif  200 full frames of 320 x 240: a still picture with a sprite
//             walking over it and a lower band of fresh grain in every frame
//   big.bmp   a 4096 x 4096 24-bit photo-like picture
//   side<n>_420.jpg, side<n>_444.jpg  JPEGs of its top-left corner
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "SideBySide.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Bitmap.h"

namespace bench {

inline uint8_t Shade(int x, int y, int seed) {
  const double v = 128 + 60 * std::sin(x * 0.013 + seed) * std::cos(y * 0.021) + 40 * std::sin((x + y) * 0.004);
  return uint8_t(std::clamp(v, 0.0, 255.0));
}

inline uint8_t Grain(int k, int x, int y) {
  const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(k) * 83492791u;
  return uint8_t((h >> 13) % 9);
}

// Full frames drawn by pixel(frame, x, y) -> index on a 256-entry table;
// an animation's frames have a delay of 5.
template <class Pixel>
inline void AddFrames(TGIFImage& picture, int w, int h, int frames, Pixel pixel) {
  picture.SetWidth(w);
  picture.SetHeight(h);
  for (int i = 0; i < 256; ++i)
    picture.ScreenHeader.ColorMap.AddColor(plat::RGB(uint8_t(i), uint8_t((i * 7) & 255), uint8_t(255 - i)));
  for (int k = 0; k < frames; ++k) {
    auto* frame = new TGIFSubImage(&picture);
    picture.Frames.Append(frame);
    frame->SetBounds(0, 0, w, h);
    if (frames > 1) {
      auto* gce = new TGIFGraphicControlExtension(frame);
      frame->ExtensionList.Append(gce);
      gce->SetFrameDelay(5);
    }
    for (int y = 0; y < h; ++y) {
      uint8_t* row = frame->PixelRow(y);
      for (int x = 0; x < w; ++x) row[x] = pixel(k, x, y);
    }
  }
}

template <class Pixel>
inline void WriteGif(const std::string& path, int w, int h, int frames, Pixel pixel) {
  TGIFImage picture;
  AddFrames(picture, w, h, frames, pixel);
  picture.SaveToFile(path);
}

inline const std::string& BigGif() {
  static const std::string path = [] {
    std::string p = TempDir() + "/big.gif";
    std::mt19937 rng(1);
    WriteGif(p, 4000, 3000, 1, [&](int, int x, int y) { return uint8_t(std::clamp(Shade(x, y, 1) + int(rng() % 9) - 4, 0, 255)); });
    return p;
  }();
  return path;
}

inline const std::string& AnimGif() {
  static const std::string path = [] {
    std::string p = TempDir() + "/anim.gif";
    WriteGif(p, 320, 240, 200, [](int k, int x, int y) {
      const int sx = 20 + k, sy = 40 + int(30 * std::sin(k * 0.2));
      if (x >= sx && x < sx + 24 && y >= sy && y < sy + 32) return uint8_t(250 - (x - sx + y - sy) % 5);
      if (y >= 180) return uint8_t(std::clamp(Shade(x, y, k) + Grain(k, x, y) - 4, 0, 255));
      return uint8_t(std::clamp(Shade(x, y, 0) + Grain(0, x, y) - 4, 0, 240));
    });
    return p;
  }();
  return path;
}

inline const std::string& BigBmp() {
  static const std::string path = [] {
    std::string p = TempDir() + "/big.bmp";
    plat::TBitmap b(4096, 4096, plat::pf24bit);
    for (int y = 0; y < 4096; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < 4096; ++x)
        for (int c = 0; c < 3; ++c) row[3 * x + c] = uint8_t(Shade(x + 50 * c, y, c) ^ Grain(c, x, y));
    }
    b.SaveToFile(p);
    return p;
  }();
  return path;
}

// A photo-like JPEG at quality 90 as Pillow writes one: the top-left side x
// side of big.bmp, 4:2:0 or (full) 4:4:4.
inline const std::string& JpegFile(int side, bool full) {
  static std::map<std::pair<int, bool>, std::string> made;
  std::string& p = made[{side, full}];
  if (p.empty()) {
    p = TempDir() + "/side" + std::to_string(side) + (full ? "_444" : "_420") + ".jpg";
    TPillow::Get().Ms("", "Image.open('" + BigBmp() + "').crop((0, 0, " + std::to_string(side) + ", " +
                              std::to_string(side) + ")).save('" + p + "', quality=90, subsampling=" +
                              (full ? "0" : "2") + ")\n");
  }
  return p;
}

// The 4096 x 4096 one at 4:2:0.
inline const std::string& BigJpeg() { return JpegFile(4096, false); }

}  // namespace bench
