// Small files that claim huge pictures: each document refuses them quickly,
// within little memory, and names the size it was asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "documents/FrameGroups.h"
#include "documents/WorkBitmaps.h"
#include "testsupport/CountFiles.h"
#include "documents/tests/Fixtures.h"
#include "documents/tests/GifFixtures.h"
#include "documents/GifParts.h"
#include "testsupport/CaseCost.h"
#include "testsupport/LongestStrings.h"
#include "platform/graphics/JpegImage.h"
#include "platform/system/Exceptions.h"

using namespace fixtures;

namespace {

using countfiles::Put;
using countfiles::TBytes;

// A BMP with a 40-byte header, a 16-entry grey table and the given pixel data.
TBytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const TBytes& data) {
  const uint32_t offset = 14 + 40 + 16 * 4;
  TBytes b = {'B', 'M'};
  Put(b, offset + uint32_t(data.size()), 4);
  Put(b, 0, 4);
  Put(b, offset, 4);
  for (uint32_t v : {40u, uint32_t(w), uint32_t(h)}) Put(b, v, 4);
  Put(b, 1, 2);
  Put(b, bits, 2);
  for (uint32_t v : {compression, uint32_t(data.size()), 0u, 0u, 16u, 0u}) Put(b, v, 4);
  for (int i = 0; i < 16; ++i) Put(b, uint32_t(i * 0x111111), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// RLE codes of an even number of bytes: runs of 255 pixels, a line end after
// each, then the end of the bitmap.
TBytes RleRuns(size_t bytes) {
  TBytes d;
  while (d.size() + 6 <= bytes) d.insert(d.end(), {255, 0x11, 0, 0});
  while (d.size() + 2 < bytes) d.insert(d.end(), {1, 0x11});
  d.insert(d.end(), {0, 1});
  return d;
}

// A real 8 x 8 JPEG whose frame header claims w x h; where its scan header
// ends.
TBytes JpegClaiming(int w, int h, size_t& scanData) {
  plat::TBitmap picture(8, 8, plat::pf24bit);
  plat::TJPEGImage jpeg;
  jpeg.Assign(picture);
  plat::TMemoryStream s;
  jpeg.SaveToStream(s);
  TBytes b = s.Bytes();
  for (size_t i = 0; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 5] = uint8_t(h >> 8), b[i + 6] = uint8_t(h), b[i + 7] = uint8_t(w >> 8), b[i + 8] = uint8_t(w);
    } else if (b[i] == 0xFF && b[i + 1] == 0xDA) {
      scanData = i + 2 + size_t(b[i + 2] << 8 | b[i + 3]);
      break;
    }
  return b;
}

// Cut after the scan header.
TBytes JpegWithoutData(int w, int h) {
  size_t scanData = 0;
  TBytes b = JpegClaiming(w, h, scanData);
  b.resize(scanData);
  return b;
}

// Comments of the given bytes in all before the scan header and after the
// scan's data: what they hold codes no pixels.
TBytes JpegWithComments(int w, int h, size_t before, size_t after) {
  size_t scanData = 0;
  TBytes b = JpegClaiming(w, h, scanData);
  const auto comments = [](size_t bytes) {
    TBytes c;
    for (size_t n; bytes > 4; bytes -= n + 4) {
      n = std::min<size_t>(bytes - 4, 65533);
      c.insert(c.end(), {0xFF, 0xFE, uint8_t((n + 2) >> 8), uint8_t(n + 2)});
      c.insert(c.end(), n, 'x');
    }
    return c;
  };
  const TBytes tail = comments(after);
  b.insert(b.end() - 2, tail.begin(), tail.end());
  size_t sos = scanData;
  while (b[sos] != 0xFF || b[sos + 1] != 0xDA) --sos;
  const TBytes head = comments(before);
  b.insert(b.begin() + long(sos), head.begin(), head.end());
  return b;
}

// Bits into bytes as a JPEG scan holds them: a 0 after every 0xFF, ones to
// fill the last byte.
class TScanBits {
public:
  explicit TScanBits(TBytes& out) : Out(out) {}
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      Byte = uint8_t(Byte << 1 | (bits >> i & 1));
      if (++Count == 8) Flush();
    }
  }
  void Finish() {
    while (Count) Put(1, 1);
  }

private:
  void Flush() {
    Out.push_back(Byte);
    if (Byte == 0xFF) Out.push_back(0);
    Byte = 0;
    Count = 0;
  }
  TBytes& Out;
  uint8_t Byte = 0;
  int Count = 0;
};

// A valid progressive JPEG of a grey w x h picture (4:2:0) in the given
// number of scans: the DC scan, then one scan per coefficient of the luma and
// then of the chroma, each at every bit from the 10th down. Every block is 0,
// so a scan is a few runs of empty blocks.
TBytes ProgressiveJpeg(int w, int h, int scans) {
  TBytes b = {0xFF, 0xD8};
  auto segment = [&b](uint8_t marker, const TBytes& body) {
    b.insert(b.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
    b.insert(b.end(), body.begin(), body.end());
  };
  TBytes table = {0};
  table.insert(table.end(), 64, 1);
  segment(0xDB, table);
  segment(0xC2, {8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
  // DC: the one difference 0 coded "0"; AC: the runs of 2^n empty blocks coded as n in 4 bits.
  TBytes dc = {0x00, 1};
  dc.insert(dc.end(), 16, 0);
  TBytes ac = {0x10, 0, 0, 0, 15};
  ac.insert(ac.end(), 12, 0);
  for (uint8_t n = 0; n < 15; ++n) ac.push_back(uint8_t(n << 4));
  segment(0xC4, dc);
  segment(0xC4, ac);
  const int64_t mcus = int64_t((w + 15) / 16) * ((h + 15) / 16);
  segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
  TScanBits dcBits(b);
  for (int64_t i = 0; i < 6 * mcus; ++i) dcBits.Put(0, 1);
  dcBits.Finish();
  int made = 1;
  for (uint8_t component = 1; component <= 3 && made < scans; ++component) {
    const int64_t blocks = component == 1 ? int64_t((w + 7) / 8) * ((h + 7) / 8) : mcus;
    for (uint8_t k = 1; k < 64 && made < scans; ++k)
      for (int bit = 10; bit >= 0 && made < scans; --bit, ++made) {
        segment(0xDA, {1, component, 0, k, k, uint8_t(bit == 10 ? bit : (bit + 1) << 4 | bit)});
        TScanBits runs(b);
        for (int64_t left = blocks; left > 0;) {
          const int64_t run = std::min<int64_t>(left, 32767);
          int n = 0;
          while (int64_t(2) << n <= run) ++n;
          runs.Put(uint32_t(n), 4);
          runs.Put(uint32_t(run - (int64_t(1) << n)), n);
          left -= run;
        }
        runs.Finish();
      }
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

TBytes Gif(int w, int h, const std::vector<TGifFrameSpec>& frames, int loop = -1) {
  const std::unique_ptr<TGIFImage> picture = GifPicture(w, h, "", frames, loop);
  plat::TMemoryStream s;
  picture->SaveToStream(s);
  return s.Bytes();
}

// The given number of frames of 1 x 1 pixel.
std::vector<TGifFrameSpec> TinyFrames(int count) {
  std::vector<TGifFrameSpec> frames;
  for (int i = 0; i < count; ++i) frames.emplace_back(i, 0, 1, 1, "r", -1, 0, 0, "rk");
  return frames;
}

struct TBadCase {
  const char* Name;
  const char* File;
  TBytes Bytes;
  std::function<void(const std::string&)> Load;
  const char* Message;  // empty: the file loads
};

template <class Kind>
std::function<void(const std::string&)> Open() {
  return [](const std::string& path) {
    Kind document;
    document.LoadFromFile(path);
    EXPECT_EQ(document.Image->Width(), document.Width);
  };
}

// Every frame of an animation is a picture of the whole screen.
std::function<void(const std::string&)> OpenAnimation() {
  return [](const std::string& path) {
    TGifImageGroup group;
    group.LoadFromFile(path);
    EXPECT_GT(group.Count(), 0);
    for (int i = 0; i < group.Count(); ++i) EXPECT_EQ(group.GetFrame(i)->Image->Width(), group.Width);
  };
}

// Refused with the message, or loaded, within the bad-input bounds.
void ExpectBounded(const TBadCase& c, TempDir& dir) {
  SCOPED_TRACE(c.Name);
  const std::string path = dir.File(c.File);
  WriteAll(path, c.Bytes);
  std::string message;
  const TCaseCost cost = CostOf([&] {
    try {
      c.Load(path);
    } catch (const plat::Exception& e) {
      message = e.what();
    }
  });
  if (*c.Message)
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
  else
    EXPECT_EQ(message, "");
  EXPECT_EQ(message.find("Out of memory"), std::string::npos);
  EXPECT_LT(cost.Seconds, kBadInputSeconds);
  EXPECT_LT(cost.Kilobytes, kBadInputKilobytes);
}

std::function<void(const std::string&)> OpenIcon() {
  return [](const std::string& path) {
    TIconGroup group;
    group.LoadFromFile(path);
  };
}

// Sub-blocks of the given count holding any codes of 3 bits.
TBytes SomeCodes(int blocks) {
  TBytes d = {2};
  for (int i = 0; i < blocks; ++i) {
    d.push_back(255);
    d.insert(d.end(), 255, 0x55);
  }
  d.push_back(0);
  return d;
}

// A screen with frames of the given sizes at (0, 0), each with the longest
// strings of that many bytes at code size 0 (interlaced when asked), and
// tiny frames after them.
struct TBigFrame {
  int W, H;
  size_t Bytes;
  bool Interlaced = false;
};
TBytes GifOfBigFrames(int w, int h, const std::vector<TBigFrame>& frames, int tiny = 0) {
  using namespace countfiles;
  TBytes b = GifHeader(w, h);
  for (const TBigFrame& f : frames) {
    PutFrame(b, 0, 0, f.W, f.H, {});
    if (f.Interlaced) b.back() = 0x40;
    const TBytes data = LongestStrings(0, f.Bytes);
    b.insert(b.end(), data.begin(), data.end());
  }
  for (int i = 0; i < tiny; ++i) PutFrame(b, 0, 0, 1, 1, kOnePixel);
  b.push_back(0x3B);
  return b;
}

// A 1 x 1 frame on a 1 x 1 screen, then frames of 256 x 256 wholly off it.
TBytes GifOfFramesOffScreen(int frames) {
  using namespace countfiles;
  TBytes b = GifHeader();
  PutFrame(b, 0, 0, 1, 1, kOnePixel);
  const TBytes data = LongestStrings(0, 50);
  for (int i = 0; i < frames; ++i) PutFrame(b, 1, 1, 256, 256, data);
  b.push_back(0x3B);
  return b;
}

// Icons of entries of size x size pixels at 1 bit, white; without rows when
// the size alone is refused.
TBytes IconOfSize(int entries, int size, bool rows = true) {
  using countfiles::Put;
  const uint32_t stride = uint32_t(size + 31) / 32 * 4, rowBytes = rows ? stride * uint32_t(size) : 0;
  const uint32_t bytes = 40 + 8 + 2 * rowBytes;
  TBytes b;
  for (uint32_t v : {0u, 1u, uint32_t(entries)}) Put(b, v, 2);
  for (int i = 0; i < entries; ++i) {
    b.insert(b.end(), {0, 0, 2, 0, 1, 0, 1, 0});
    Put(b, bytes, 4);
    Put(b, 6 + 16 * uint32_t(entries) + uint32_t(i) * bytes, 4);
  }
  for (int i = 0; i < entries; ++i) {
    for (uint32_t v : {40u, uint32_t(size), 2u * uint32_t(size), 0x00010001u, 0u, 0u, 0u, 0u, 0u, 0u}) Put(b, v, 4);
    for (uint32_t v : {0u, 0xFFFFFFu}) Put(b, v, 4);
    b.insert(b.end(), rowBytes, 0xFF);
    b.insert(b.end(), rowBytes, 0);
  }
  return b;
}

// A 7 x 5 frame, then a frame of the given size at (x, y) with enough data to be read.
TBytes GifWithFrameAt(int x, int y, int w, int h) {
  TBytes b = countfiles::GifHeader(7, 5);
  countfiles::PutFrame(b, 0, 0, 7, 5, countfiles::kOnePixel);
  countfiles::PutFrame(b, x, y, w, h, SomeCodes(700));
  b.push_back(0x3B);
  return b;
}

}  // namespace

TEST(BadInput, HugeClaimsAreRefusedQuicklyAndNameTheSize) {
  const TBadCase cases[] = {
      {"RLE8 of 1 x 268435456", "tall.bmp", Bmp(1, 268435456, 8, 1, RleRuns(1024)), Open<TWorkBitmap>(),
       "a picture of 1 x 268435456 pixels is too large for its 1024 bytes of compressed data"},
      {"RLE8 of 32768 x 32768", "square.bmp", Bmp(32768, 32768, 8, 1, RleRuns(1024)), Open<TWorkBitmap>(),
       "a picture of 32768 x 32768 pixels is too large"},
      {"RLE4 of 65536 x 32768", "wide.bmp", Bmp(65536, 32768, 4, 2, RleRuns(120)), Open<TWorkBitmap>(),
       "a picture of 65536 x 32768 pixels is too large"},
      {"RLE8 of 4000 x 4000 in 1 KB", "sparse.bmp", Bmp(4000, 4000, 8, 1, RleRuns(1024)), Open<TWorkBitmap>(),
       "a picture of 4000 x 4000 pixels is too large for its 1024 bytes of compressed data"},
      {"RLE8 of 260 x 260, a code for every row", "fine.bmp", Bmp(260, 260, 8, 1, RleRuns(260 * 4 + 2)),
       Open<TWorkBitmap>(), ""},
      {"no rows of 600000000 pixels", "flat.bmp", Bmp(600000000, 0, 24, 0, {}), Open<TWorkBitmap>(), ""},
      {"4 bits of 12000 x 12000 without rows", "rows.bmp", Bmp(12000, 12000, 4, 0, TBytes(300)), Open<TWorkBitmap>(),
       "the file is truncated in the pixel data"},
      {"JPEG of 18000 x 18000 without data", "big.jpg", JpegWithoutData(18000, 18000), Open<TWorkJpeg>(),
       "a picture of 18000 x 18000 pixels is too large"},
      {"JPEG of 4000 x 4000 without data", "mid.jpg", JpegWithoutData(4000, 4000), Open<TWorkJpeg>(),
       "a picture of 4000 x 4000 pixels is too large for its"},
      {"JPEG of 256 x 256 without data", "small.jpg", JpegWithoutData(256, 256), Open<TWorkJpeg>(), ""},
      {"GIF screen of 1273 x 1033 with two 6 x 4 frames", "screen.gif",
       Gif(1273, 1033,
           {{0, 0, 6, 4, "rgbkrgbkrgbkrgbkrgbkrgbk", 2, 0, 'k', "rgbk"},
            {0, 7, 6, 4, std::string(24, 'y'), 2, 0, 0, "y.kb"}}),
       OpenAnimation(), ""},
      {"GIF screen of 1799 x 1280, looping, with two 7 x 5 frames", "looping.gif",
       Gif(1799, 1280,
           {{0, 0, 7, 5, std::string(35, 'g'), -1, 0, 0, "gk"}, {0, 0, 7, 5, std::string(35, 'k'), 1, 0, 0, "gk"}}, 0),
       OpenAnimation(), ""},
      {"GIF of 16 frames of 1 x 1 on a screen of 4200 x 4200", "many.gif", Gif(4200, 4200, TinyFrames(16)),
       OpenAnimation(), "Logical screen of 4200 x 4200 pixels is too large for its frames"},
  };
  TempDir dir;
  for (const TBadCase& c : cases) {
    EXPECT_LT(c.Bytes.size(), 1300u);
    ExpectBounded(c, dir);
  }
}

// Screens and frames beyond what the data shows, and files of many items.
TEST(BadInput, ScreensFramesAndCountsStayWithinTheData) {
  using namespace countfiles;
  const TBytes noData = {8, 1, 0, 0};
  const TBadCase cases[] = {
      {"GIF screen of 16384 x 16384 with one 1 x 1 frame", "screen.gif", GifOfFrames(1, 16384),
       Open<TWorkGifImage>(), "Logical screen of 16384 x 16384 pixels is too large for its frames"},
      {"GIF of 16 frames of 1 x 1 on a screen of 4096 x 4096", "sixteen.gif", GifOfFrames(16, 4096),
       OpenAnimation(), "Logical screen of 4096 x 4096 pixels is too large for its frames"},
      {"GIF of 4096 frames of 256 x 256 without data", "empty.gif", GifOfFrames(4096, 256, 256, noData),
       OpenAnimation(), "Frame of 256 x 256 pixels is too large for its data"},
      {"GIF frame of 62464 x 7040 wholly off its 7 x 5 screen", "off.gif", GifWithFrameAt(3000, 3000, 62464, 7040),
       Open<TWorkGifImage>(), ""},
      {"GIF frame of 62464 x 7040 mostly off its 7 x 5 screen", "edge.gif", GifWithFrameAt(0, 0, 62464, 7040),
       Open<TWorkGifImage>(), "Frame of 62464 x 7040 pixels lies mostly outside the logical screen of 7 x 5 pixels"},
      {"GIF of 65535 frames of 1 x 1", "long.gif", GifOfFrames(65535), OpenAnimation(), ""},
      // Data that makes the longest strings LZW can: no more than its bytes
      // can show, now that codes widen as the table grows.
      {"GIF screen of 16384 x 16384, one 4096 x 4096 frame in 780 bytes", "wide.gif",
       GifOfBigFrames(16384, 16384, {{4096, 4096, 780}}), Open<TWorkGifImage>(),
       "Frame of 4096 x 4096 pixels is too large for its data"},
      {"GIF of 16 frames on a 4096 x 4096 screen, one of 1024 x 1024 in 500 bytes", "sixteen2.gif",
       GifOfBigFrames(4096, 4096, {{1024, 1024, 500}}, 15), OpenAnimation(),
       "Frame of 1024 x 1024 pixels is too large for its data"},
      {"GIF of 16 frames on a 4096 x 4096 screen, one of 1024 x 1024 that its data fills", "undrawn.gif",
       GifOfBigFrames(4096, 4096, {{1024, 1024, 2000}}, 15), OpenAnimation(),
       "Logical screen of 4096 x 4096 pixels is too large for its frames"},
      {"GIF of 4096 frames of 1 x 1 on a 256 x 256 screen", "dots.gif", GifOfFrames(4096, 256), OpenAnimation(),
       "Logical screen of 256 x 256 pixels is too large for its frames"},
      {"GIF screen of 8192 x 8192, a 16384 x 16384 frame a quarter on it", "quarter.gif",
       GifOfBigFrames(8192, 8192, {{16384, 16384, 8450}}), Open<TWorkGifImage>(),
       "Frame of 16384 x 16384 pixels is too large for its data"},
      {"GIF screen of 8192 x 8192, four such frames", "quarters.gif",
       GifOfBigFrames(8192, 8192, {{16384, 16384, 8450}, {16384, 16384, 8450}, {16384, 16384, 8450},
                                   {16384, 16384, 8450}}),
       OpenAnimation(), "Frame of 16384 x 16384 pixels is too large for its data"},
      {"GIF frame of 16384 x 16384, interlaced, at code size 0", "interlaced.gif",
       GifOfBigFrames(16384, 16384, {{16384, 16384, 8450, true}}), Open<TWorkGifImage>(),
       "Frame of 16384 x 16384 pixels is too large for its data"},
      {"GIF of 8 frames of 4352 x 4096 in 2200 bytes each", "eight.gif",
       GifOfBigFrames(4352, 4096, std::vector<TBigFrame>(8, {4352, 4096, 2200})), OpenAnimation(),
       "Frame of 4352 x 4096 pixels is too large for its data"},
      {"GIF frame of 4096 x 2048 that its data fills", "full.gif", GifOfBigFrames(4096, 2048, {{4096, 2048, 6000}}),
       Open<TWorkGifImage>(), ""},
      {"GIF of 16384 frames of exactly 256 x 256 wholly off a 1 x 1 screen", "off256.gif",
       GifOfFramesOffScreen(16384), Open<TWorkGifImage>(), ""},
      {"GIF with 100000 comment blocks", "comments.gif", GifOfComments(100000), Open<TWorkGifImage>(), ""},
      {"ICO of 65535 entries sharing one offset", "shared.ico", IconOfEntries(65535, true), OpenIcon(),
       "The icon images overlap each other in the file."},
      {"ICO entry of 23200 x 23200 at 1 bit", "huge.ico", IconOfSize(1, 23200, false), OpenIcon(),
       "Icon image 1 of 23200 x 23200 pixels is too large."},
      {"JPEG of 16384 x 16384, 585 KB of comments before its scan", "before.jpg",
       JpegWithComments(16384, 16384, 585000, 0), Open<TWorkJpeg>(), "bytes of scan data"},
      {"JPEG of 16384 x 16384, 585 KB of comments after its scan", "after.jpg",
       JpegWithComments(16384, 16384, 0, 585000), Open<TWorkJpeg>(), "bytes of scan data"},
      {"JPEG of 4000 x 4000, 585 KB of comments around its scan", "around.jpg",
       JpegWithComments(4000, 4000, 292500, 292500), Open<TWorkJpeg>(), "bytes of scan data"},
      {"progressive JPEG of 8192 x 8192 in 1000 scans", "scans.jpg", ProgressiveJpeg(8192, 8192, 1000),
       Open<TWorkJpeg>(), "the picture has more than 500 scans"},
      {"progressive JPEG of 8192 x 8192 in 400 scans", "work.jpg", ProgressiveJpeg(8192, 8192, 400),
       Open<TWorkJpeg>(), "a picture of 8192 x 8192 pixels in 400 scans is too much work"},
      {"progressive JPEG of 1024 x 1024 in 100 scans", "fine.jpg", ProgressiveJpeg(1024, 1024, 100),
       Open<TWorkJpeg>(), ""},
  };
  TempDir dir;
  for (const TBadCase& c : cases) ExpectBounded(c, dir);
}

// Each frame of an animation is a picture of the screen: how many may be made
// follows the memory one document may take, and a refusal says how much the
// document would need.
TEST(BadInput, AnimationsOpenWhereTheMemoryIsAndARefusalSaysHowMuch) {
  // A first frame that fills the screen, as read from a file.
  const TBytes bytes = Gif(1280, 720, {{0, 0, 1280, 720, std::string(1280 * 720, 'r'), -1, 0, 0, "rk"}});
  const auto picture = std::make_unique<TGIFImage>();
  plat::TBufferStream in(bytes.data(), int64_t(bytes.size()));
  picture->LoadFromStream(in);
  const int64_t saved = plat::MaxDocumentBytes;
  plat::MaxDocumentBytes = int64_t(2) << 30;
  EXPECT_NO_THROW(CheckScreenForFrames(*picture, 300));  // a screen recording of 12 s
  plat::MaxDocumentBytes = int64_t(1) << 30;
  try {
    CheckScreenForFrames(*picture, 300);
    ADD_FAILURE() << "300 frames of 1280 x 720 fitted 1 GB";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(),
                 "Animation of 300 frames of 1280 x 720 pixels would need 1056 MB of memory; one document may take "
                 "1024 MB here");
  }
  plat::MaxDocumentBytes = saved;
}

// A long animation of one-pixel frames: each frame, with what the file kept
// of it, holds a few hundred bytes once loaded (the table above bounds the
// load's peak).
TEST(BadInput, AOnePixelFrameCostsAFewHundredBytes) {
  constexpr int kFrames = 1 << 16;
  TempDir dir;
  const std::string path = dir.File("dots.gif");
  WriteAll(path, countfiles::GifOfFrames(kFrames));
  TGifImageGroup group;
  const size_t before = LiveHeapBytes();
  group.LoadFromFile(path);
  const size_t held = LiveHeapBytes() - before;
  ASSERT_EQ(group.Count(), kFrames);
  EXPECT_LT(held / kFrames, 800u);
}

// The icon reader holds each entry, and all of them together, to the limit
// of one picture (lowered here so that the files stay small).
TEST(BadInput, IconsAreHeldToThePictureLimit) {
  const int64_t saved = plat::MaxPicturePixels;
  plat::MaxPicturePixels = int64_t(1) << 20;
  const TBadCase cases[] = {
      {"ICO of four entries of 512 x 512", "four.ico", IconOfSize(4, 512), OpenIcon(), ""},
      {"ICO of five entries of 512 x 512", "five.ico", IconOfSize(5, 512), OpenIcon(),
       "The icon images of 5 entries, 1310720 pixels together, are too large."},
      {"ICO entry of 1025 x 1025", "one.ico", IconOfSize(1, 1025), OpenIcon(),
       "Icon image 1 of 1025 x 1025 pixels is too large."},
  };
  TempDir dir;
  for (const TBadCase& c : cases) ExpectBounded(c, dir);
  plat::MaxPicturePixels = saved;
}
