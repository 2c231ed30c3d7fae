#pragma once
// What ImageMagick, GraphicsMagick, Pillow and GdkPixbuf show of a BMP or an
// ICO entry, for the interop tests of what a save keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/tests/Fixtures.h"
#include "testsupport/PeerTools.h"

namespace fixtures {

enum class TReader { ImageMagick, GraphicsMagick, Pillow, GdkPixbuf };
constexpr TReader kReaders[] = {TReader::ImageMagick, TReader::GraphicsMagick, TReader::Pillow, TReader::GdkPixbuf};

inline const char* ReaderName(TReader r) {
  switch (r) {
    case TReader::ImageMagick: return "ImageMagick";
    case TReader::GraphicsMagick: return "GraphicsMagick";
    case TReader::Pillow: return "Pillow";
    default: return "GdkPixbuf";
  }
}

// Fails the test when a reader is missing.
inline void RequireReaders() {
  if (!HaveTool("convert")) GTEST_FAIL() << "ImageMagick is not installed";
  if (!HaveTool("gm")) GTEST_FAIL() << "GraphicsMagick is not installed";
  if (!HavePillow()) GTEST_FAIL() << "Pillow is not installed";
  if (std::system("/usr/bin/python3 -c \"import gi; gi.require_version('GdkPixbuf', '2.0'); "
                  "from gi.repository import GdkPixbuf\" >/dev/null 2>&1") != 0)
    GTEST_FAIL() << "GdkPixbuf for Python (python3-gi, gir1.2-gdkpixbuf-2.0) is not installed";
}

// RGBA rows from the top; empty when the reader refused the file.
struct TShown {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;
};

// The picture of entry `index` (ImageMagick, GraphicsMagick: in directory
// order) of w x h pixels (Pillow: the entry of that width; GdkPixbuf: the
// largest), a BMP's with index 0. scratch: a file the reader may write.
inline TShown Shown(TReader r, const std::string& file, int index, int w, int h, const std::string& scratch) {
  TShown s;
  std::remove(scratch.c_str());
  const std::string input = "'" + file + "[" + std::to_string(index) + "]'";
  if (r == TReader::ImageMagick || r == TReader::GraphicsMagick) {
    Shell(std::string(r == TReader::ImageMagick ? "convert " : "gm convert ") + input + " -depth 8 rgba:'" +
          scratch + "'");
    if (!std::filesystem::exists(scratch)) return {};
    s.Rgba = ReadAll(scratch);
    if (s.Rgba.size() != 4 * size_t(w) * size_t(h)) return {};
    s.Width = w;
    s.Height = h;
    return s;
  }
  Shell(std::string("/usr/bin/python3 ") + BRIXEL_SOURCE_DIR + "/documents/tests/peer_readers.py " +
        (r == TReader::Pillow ? "pillow '" : "gdkpixbuf '") + file + "' " + std::to_string(w) + " '" + scratch + "'");
  if (!std::filesystem::exists(scratch)) return {};
  const std::vector<uint8_t> b = ReadAll(scratch);
  if (b.size() < 8) return {};
  s.Width = int(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
  s.Height = int(b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24);
  s.Rgba.assign(b.begin() + 8, b.end());
  return s;
}

// Pixels that look different: by alpha, or by colour where either shows
// some. A picture of another size, or none, differs in every pixel. The
// pixel at index skip (-1: none) is not compared.
inline int DifferingPixels(const TShown& a, const TShown& b, int skip = -1) {
  const int n = a.Width * a.Height;
  if (a.Width != b.Width || a.Height != b.Height || a.Rgba.size() != 4 * size_t(n) || b.Rgba.size() != a.Rgba.size())
    return std::max(n, b.Width * b.Height);
  int differ = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = &a.Rgba[4 * size_t(i)];
    const uint8_t* q = &b.Rgba[4 * size_t(i)];
    const bool colour = (p[3] || q[3]) && (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]);
    differ += i != skip && (p[3] != q[3] || colour);
  }
  return differ;
}

}  // namespace fixtures
