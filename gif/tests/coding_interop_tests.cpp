// GIFs written here must decode to the same indices and colours with giflib's
// tools, ImageMagick and Pillow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gif/GIFImage.h"
#include "gif/tests/coding_helpers.h"
#include "platform/system/Stream.h"
#include "testsupport/PeerTools.h"

using namespace coding_test;
namespace fs = std::filesystem;

namespace {

struct TSample {
  std::string Path;
  int Width, Height;
  Bytes Pixels;
  Bytes Palette;  // r, g, b per entry
};

// A one-frame picture with a global table of 2^depth colours, written by the
// unit's own stream writer. Method 2 is LZW with late clears.
Bytes WriteGIF(const TSample& s, int depth, bool interlaced, int compression) {
  TGIFOwner picture;
  picture.CompressionMethod = compression & 1;
  for (int i = 0; i < (1 << depth); ++i)
    picture.ScreenHeader.ColorMap.AddColor(plat::RGB(
        s.Palette[size_t(i) * 3], s.Palette[size_t(i) * 3 + 1], s.Palette[size_t(i) * 3 + 2]));
  auto* frame = new TGIFSubImage(&picture);
  picture.Frames.Append(frame);
  frame->SetBounds(0, 0, s.Width, s.Height);
  frame->SetInterlacedFlag(interlaced);
  frame->LateClears = compression == 2;
  std::copy(s.Pixels.begin(), s.Pixels.end(), frame->PixelBuffer.get());
  plat::TMemoryStream out;
  picture.ScreenHeader.SaveToStream(out);
  picture.Frames.SaveToStream(out);
  TGIFTrailer(&picture).SaveToStream(out);
  return out.Bytes();
}

Bytes RgbOf(const TSample& s) {
  Bytes rgb;
  for (uint8_t p : s.Pixels)
    rgb.insert(rgb.end(), s.Palette.begin() + p * 3, s.Palette.begin() + p * 3 + 3);
  return rgb;
}

Bytes Output(const std::string& command) {
  Bytes out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(pipe);
  return out;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every code size, both methods, interlaced or not.
class CodingInterop : public testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("brixel_coding_" + std::to_string(getpid()));
    fs::create_directories(Dir);
    for (int depth = 1; depth <= 8; ++depth)
      for (int compression : {0, 1, 2})
        for (bool interlaced : {false, true}) {
          // Noise fills the string table; the runs below it build run codes.
          // Late clears see the noise twice and keep the full table for it.
          TSample s;
          s.Width = 201;
          s.Height = 157;
          s.Pixels = Pattern("noise", s.Width, compression == 2 ? 50 : 100, 1 << depth, uint32_t(depth));
          if (compression == 2) s.Pixels.insert(s.Pixels.end(), s.Pixels.begin(), s.Pixels.end());
          Bytes runs = Pattern("runs", s.Width, s.Height - 100, 1 << depth);
          s.Pixels.insert(s.Pixels.end(), runs.begin(), runs.end());
          for (int i = 0; i < (1 << depth); ++i)
            s.Palette.insert(s.Palette.end(), {uint8_t(i), uint8_t(i * 7 + 3), uint8_t(255 - i)});
          s.Path = (Dir / ("d" + std::to_string(depth) + "_m" + std::to_string(compression) +
                           (interlaced ? "_i" : "") + ".gif"))
                       .string();
          Bytes gif = WriteGIF(s, depth, interlaced, compression);
          // The picture's compression choice reaches the coder.
          Bytes frameData =
              Encode(s.Pixels, s.Width, s.Height, interlaced, depth, compression & 1, -1, compression == 2);
          EXPECT_NE(std::search(gif.begin(), gif.end(), frameData.begin(), frameData.end()),
                    gif.end());
          // From 4 colours on, the noise fills the table and the late clears take effect.
          if (compression == 2 && depth >= 2) {
            EXPECT_NE(frameData, Encode(s.Pixels, s.Width, s.Height, interlaced, depth, 0));
          }
          std::ofstream(s.Path, std::ios::binary)
              .write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
          Samples.push_back(std::move(s));
        }
  }
  void TearDown() override { fs::remove_all(Dir); }


  fs::path Dir;
  std::vector<TSample> Samples;
};

}  // namespace

TEST_F(CodingInterop, GiflibIndicesAndColours) {
  if (!fixtures::HaveTool("/usr/bin/giftext") || !fixtures::HaveTool("/usr/bin/gif2rgb"))
    GTEST_FAIL() << "giflib-tools missing";
  for (const TSample& s : Samples) {
    SCOPED_TRACE(s.Path);
    // giftext -r dumps the indices in stored (pass) order.
    Bytes stored = s.Pixels;
    if (s.Path.find("_i.gif") != std::string::npos) {
      stored.clear();
      for (int row : InterlaceOrder(s.Height))
        stored.insert(stored.end(), s.Pixels.begin() + long(row) * s.Width,
                      s.Pixels.begin() + long(row + 1) * s.Width);
    }
    EXPECT_EQ(Output("/usr/bin/giftext -r '" + s.Path + "' 2>/dev/null"), stored);
    std::string rgb = s.Path + ".rgb";
    Output("/usr/bin/gif2rgb -1 -o '" + rgb + "' '" + s.Path + "' 2>/dev/null");
    EXPECT_EQ(ReadFile(rgb), RgbOf(s));
  }
}

TEST_F(CodingInterop, ImageMagickColours) {
  if (!fixtures::HaveTool("/usr/bin/convert")) GTEST_FAIL() << "ImageMagick missing";
  for (const TSample& s : Samples) {
    SCOPED_TRACE(s.Path);
    EXPECT_EQ(Output("/usr/bin/convert '" + s.Path + "' -depth 8 rgb:- 2>/dev/null"), RgbOf(s));
  }
}

TEST_F(CodingInterop, PillowIndices) {
  if (!fixtures::HavePillow())
    GTEST_FAIL() << "Pillow missing";
  // One interpreter for all files: each file's indices, in file order.
  std::string script = Dir / "dump.py";
  std::ofstream(script) << "import sys\nfrom PIL import Image\n"
                           "for p in sys.argv[1:]:\n"
                           "    sys.stdout.buffer.write(Image.open(p).tobytes())\n";
  std::string command = "/usr/bin/python3 '" + script + "'";
  Bytes expected;
  for (const TSample& s : Samples) {
    command += " '" + s.Path + "'";
    expected.insert(expected.end(), s.Pixels.begin(), s.Pixels.end());
  }
  Bytes got = Output(command + " 2>/dev/null");
  ASSERT_EQ(got.size(), expected.size());
  size_t at = 0;
  for (const TSample& s : Samples) {
    SCOPED_TRACE(s.Path);
    EXPECT_TRUE(std::equal(s.Pixels.begin(), s.Pixels.end(), got.begin() + long(at)));
    at += s.Pixels.size();
  }
}
