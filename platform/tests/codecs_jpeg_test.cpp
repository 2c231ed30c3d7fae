// The JPEG graphic: round trips, qualities, colour spaces, truncated and refused files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegImage.h"
#include "platform/system/Exceptions.h"
#include "testsupport/CodecsTestUtil.h"
#include "testsupport/PeerTools.h"

using namespace plat;
using namespace codecs_test;

namespace {

// A smooth picture, JPEG's natural subject, so errors stay small; 32 bits
// like a document's image, with a top byte that must not matter.
std::unique_ptr<TBitmap> TestPicture(int w, int h) {
  auto b = std::make_unique<TBitmap>(w, h, pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      b->SetPixelColor(x, y, RGB(uint8_t(x * 255 / w), uint8_t(y * 255 / h), 128));
      b->Row32(y)[x] |= 0xFF000000u;
    }
  return b;
}

Bytes Save(TJPEGImage& j) {
  TMemoryStream s;
  j.SaveToStream(s);
  return s.Bytes();
}

Bytes Encode(const TBitmap& b, int quality) {
  TJPEGImage j;
  j.Assign(b);
  j.SetQuality(quality);
  return Save(j);
}

void LoadInto(TJPEGImage& j, const Bytes& bytes) {
  TMemoryStream s = StreamOf(bytes);
  j.LoadFromStream(s);
}

double MeanError(const TBitmap& a, const TBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      TColor p = a.PixelColor(x, y), q = b.PixelColor(x, y);
      sum += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
             std::abs(GetBValue(p) - GetBValue(q));
    }
  return sum / (3.0 * a.Width() * a.Height());
}

size_t FindMarker(const Bytes& b, uint8_t marker) {
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  return b.size();
}

// Encodes raw samples with libjpeg directly, for colour spaces the graphic never writes.
Bytes EncodeRaw(int w, int h, int components, J_COLOR_SPACE in, J_COLOR_SPACE file, bool progressive,
                const std::vector<uint8_t>& pixel) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = in;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, file);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  for (int x = 0; x < w; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  JSAMPROW r = row.data();
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, &r, 1);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes b(out, out + size);
  std::free(out);
  return b;
}


}  // namespace

TEST(CodecsJpeg, RoundTripAtTwoQualities) {
  auto pic = TestPicture(64, 48);
  Bytes high = Encode(*pic, 95), low = Encode(*pic, 20);
  EXPECT_LT(low.size(), high.size());

  // Baseline JFIF.
  ASSERT_GE(high.size(), 11u);
  EXPECT_EQ(Bytes(high.begin(), high.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
  EXPECT_EQ(std::string(high.begin() + 6, high.begin() + 10), "JFIF");
  EXPECT_LT(FindMarker(high, 0xC0), high.size());
  EXPECT_EQ(FindMarker(high, 0xC2), high.size());

  for (auto [bytes, maxError] : {std::pair{high, 1.5}, std::pair{low, 8.0}}) {
    TJPEGImage j;
    LoadInto(j, bytes);
    TBitmap back;
    back.Assign(j);
    ASSERT_EQ(back.Width(), 64);
    ASSERT_EQ(back.Height(), 48);
    EXPECT_EQ(back.PixelFormat(), pf32bit);
    EXPECT_LT(MeanError(*pic, back), maxError);
  }
}

TEST(CodecsJpeg, QualityIsClampedWhenEncoding) {
  auto pic = TestPicture(16, 16);
  const std::pair<int, int> cases[] = {{0, 1}, {-7, 1}, {101, 100}, {1000, 100}};
  for (auto [given, used] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(Encode(*pic, given), Encode(*pic, used));
  }
  EXPECT_NE(Encode(*pic, 1), Encode(*pic, 100));
  EXPECT_EQ(TJPEGImage().Quality(), 90);
}

TEST(CodecsJpeg, DecodesOtherColourSpacesToRgb) {
  struct Case {
    const char* Name;
    int Components;
    J_COLOR_SPACE In, File;
    bool Progressive;
    std::vector<uint8_t> Pixel;
    TColor Expected;
  };
  // Adobe CMYK is stored inverted: 255 means no ink.
  const Case cases[] = {
      {"greyscale", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, {100}, RGB(100, 100, 100)},
      {"Adobe CMYK", 4, JCS_CMYK, JCS_CMYK, false, {255, 0, 0, 255}, RGB(255, 0, 0)},
      {"Adobe YCCK", 4, JCS_CMYK, JCS_YCCK, false, {0, 255, 255, 128}, RGB(0, 128, 128)},
      {"progressive", 3, JCS_RGB, JCS_YCbCr, true, {30, 200, 90}, RGB(30, 200, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TJPEGImage j;
    LoadInto(j, EncodeRaw(16, 8, c.Components, c.In, c.File, c.Progressive, c.Pixel));
    ASSERT_EQ(j.Width(), 16);
    ASSERT_EQ(j.Height(), 8);
    EXPECT_EQ(j.Bitmap().PixelFormat(), pf32bit);
    TColor got = j.Bitmap().PixelColor(5, 5);
    EXPECT_NEAR(GetRValue(got), GetRValue(c.Expected), 3);
    EXPECT_NEAR(GetGValue(got), GetGValue(c.Expected), 3);
    EXPECT_NEAR(GetBValue(got), GetBValue(c.Expected), 3);
  }
}

TEST(CodecsJpeg, DataEndingBeforeTheLastRowOpensAsLibjpegFillsIt) {
  // Cut, and cut with the end marker put back: the top rows are the picture's,
  // the rest as libjpeg fills it; only the file that ends early is cut short.
  Bytes full = Encode(*TestPicture(64, 64), 90);
  TJPEGImage whole;
  LoadInto(whole, full);
  EXPECT_FALSE(whole.CutShort());
  Bytes cut(full.begin(), full.begin() + long(full.size() * 6 / 10));
  Bytes ended = cut;
  ended.insert(ended.end(), {0xFF, 0xD9});
  for (const Bytes* bytes : {&cut, &ended}) {
    TJPEGImage j;
    LoadInto(j, *bytes);
    ASSERT_EQ(j.Width(), 64);
    ASSERT_EQ(j.Height(), 64);
    EXPECT_EQ(j.CutShort(), bytes == &cut);
    // The first block is coded first.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(j.Bitmap().PixelColor(x, y), whole.Bitmap().PixelColor(x, y)) << x << y;
  }
}

TEST(CodecsJpeg, SavingALoadedPictureKeepsItsBytesUntilChanged) {
  Bytes original = Encode(*TestPicture(16, 16), 50);
  TJPEGImage j;
  LoadInto(j, original);
  EXPECT_EQ(Save(j), original);
  j.SetQuality(95);
  EXPECT_NE(Save(j), original);
}

TEST(CodecsJpeg, RefusedFilesRaiseAndLeaveThePictureUnchanged) {
  Bytes valid = Encode(*TestPicture(16, 16), 90);
  Bytes headerOnly(valid.begin(), valid.begin() + long(FindMarker(valid, 0xDA)));
  Bytes huge = valid;
  size_t sof = FindMarker(huge, 0xC0);
  ASSERT_LT(sof + 9, huge.size());
  huge[sof + 5] = 0xEA;  // height 60000
  huge[sof + 6] = 0x60;
  huge[sof + 7] = 0xEA;  // width 60000
  huge[sof + 8] = 0x60;
  Bytes garbage(200);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 91 + 7);

  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"garbage", garbage},
      {"no scan", headerOnly},
      {"absurd size", huge},
  };
  TJPEGImage j;
  LoadInto(j, Encode(*TestPicture(8, 4), 90));
  const TColor before = j.Bitmap().PixelColor(0, 0);
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    try {
      LoadInto(j, bytes);
      ADD_FAILURE() << "no exception";
    } catch (const EJpegError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("JPEG error: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(j.Width(), 8);
    EXPECT_EQ(j.Height(), 4);
    EXPECT_EQ(j.Bitmap().PixelColor(0, 0), before);
  }
  try {
    LoadInto(j, garbage);
  } catch (const EJpegError& e) {
    EXPECT_NE(std::string(e.what()).find("Not a JPEG file"), std::string::npos) << e.what();
  }
}

TEST(CodecsJpeg, EncodingAnEmptyPictureRaises) {
  TJPEGImage j;
  TMemoryStream s;
  EXPECT_THROW(j.SaveToStream(s), EJpegError);
}

namespace {

// An EXIF segment, Intel order: orientation 6 and the picture's size in the
// first IFD's EXIF IFD (LONG and SHORT), and a second IFD for a thumbnail.
std::string Exif(uint32_t width, uint16_t height) {
  Bytes t = {'I', 'I', 42, 0};
  Put32(t, 8);
  const auto entry = [&t](uint16_t tag, uint16_t type, uint32_t value) {
    Put16(t, tag);
    Put16(t, type);
    Put32(t, 1);
    Put32(t, value);
  };
  Put16(t, 2);  // IFD0 at 8
  entry(0x0112, 3, 6);
  entry(0x8769, 4, 38);
  Put32(t, 68);  // the thumbnail's IFD
  Put16(t, 2);   // EXIF IFD at 38
  entry(0xA002, 4, width);
  entry(0xA003, 3, height);
  Put32(t, 0);
  Put16(t, 1);  // IFD1 at 68
  entry(0x0103, 3, 6);
  Put32(t, 0);
  return std::string("Exif\0\0", 6) + std::string(t.begin(), t.end());
}

Bytes WithApp1(Bytes jpeg, const std::string& body) {
  Bytes s = {0xFF, 0xE1, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
  s.insert(s.end(), body.begin(), body.end());
  jpeg.insert(jpeg.begin() + 2, s.begin(), s.end());
  return jpeg;
}

// What exiftool reads of the EXIF a save writes: orientation, size and the
// thumbnail's IFD, one tag a line.
std::string ExifRead(TJPEGImage& j) {
  char path[] = "/tmp/brixel-exif-XXXXXX";
  const int fd = ::mkstemp(path);
  const Bytes b = Save(j);
  const bool written = fd >= 0 && ::write(fd, b.data(), b.size()) == ssize_t(b.size());
  if (fd >= 0) ::close(fd);
  EXPECT_TRUE(written);
  const std::string out = fixtures::StdoutOf(
      "exiftool -q -q -S -G1 -a -n -Orientation -ExifImageWidth -ExifImageHeight -IFD1:all '" + std::string(path) + "'");
  ::unlink(path);
  return out;
}

}  // namespace

// An edit keeps the EXIF's orientation, gives it the new size and no
// thumbnail of the old pixels; a new quality alone keeps the thumbnail.
TEST(CodecsJpeg, EditedPictureRevisesItsExif) {
  ASSERT_TRUE(fixtures::HaveTool("exiftool"));
  const Bytes file = WithApp1(Encode(*TestPicture(16, 8), 80), Exif(16, 8));
  TJPEGImage j;
  LoadInto(j, file);
  j.SetQuality(60);
  EXPECT_EQ(ExifRead(j),
            "[IFD0] Orientation: 6\n[ExifIFD] ExifImageWidth: 16\n[ExifIFD] ExifImageHeight: 8\n"
            "[IFD1] Compression: 6\n");

  LoadInto(j, file);
  j.Assign(*TestPicture(24, 8));
  EXPECT_EQ(ExifRead(j), "[IFD0] Orientation: 6\n[ExifIFD] ExifImageWidth: 24\n[ExifIFD] ExifImageHeight: 8\n");
  EXPECT_EQ(j.Coding()->Width, 24);
}

// Photoshop's thumbnail of the old pixels goes with an edit; its other
// resources (IPTC here) stay.
TEST(CodecsJpeg, EditedPictureDropsPhotoshopsThumbnail) {
  const std::string iptc("8BIM\4\4\0\0\0\0\0\5\034\2\5\0\1\0", 18);
  const std::string thumbnail("8BIM\4\014\3abc\0\0\0\3xyz\0", 18);
  const std::string header("Photoshop 3.0\0", 14);
  Bytes file = WithApp1(Encode(*TestPicture(16, 8), 80), header + thumbnail + iptc);
  file[3] = 0xED;  // APP13
  TJPEGImage j;
  LoadInto(j, file);
  j.Assign(*TestPicture(16, 8));
  TJPEGImage back;
  LoadInto(back, Save(j));
  std::string saved;
  for (const auto& m : back.Coding()->Markers)
    if (m.Code == 0xED) saved.assign(m.Data.begin(), m.Data.end());
  EXPECT_EQ(saved, header + iptc);
}

// The colour space an edit is coded in, and the markers that describe it: a
// profile of the colours the file no longer codes goes.
TEST(CodecsJpeg, EditedPictureKeepsOrLeavesItsColourSpace) {
  const auto icc = [](const char* space) {
    std::string profile(128, '\0');
    profile.replace(16, 4, space);
    return std::string("ICC_PROFILE\0\1\1", 14) + profile;
  };
  const auto withApp2 = [](Bytes jpeg, const std::string& body) {
    Bytes s = {0xFF, 0xE2, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
    s.insert(s.end(), body.begin(), body.end());
    jpeg.insert(jpeg.begin() + 2, s.begin(), s.end());
    return jpeg;
  };
  struct Case {
    const char* Name;
    Bytes File;
    J_COLOR_SPACE Coded;
    bool ProfileKept;
  };
  const Case cases[] = {
      {"CMYK with a CMYK profile",
       withApp2(EncodeRaw(16, 8, 4, JCS_CMYK, JCS_CMYK, false, {10, 200, 30, 40}), icc("CMYK")), JCS_YCbCr, false},
      {"RGB with an RGB profile", withApp2(EncodeRaw(16, 8, 3, JCS_RGB, JCS_RGB, false, {10, 200, 30}), icc("RGB ")),
       JCS_RGB, true},
      {"grey, edited in grey", withApp2(EncodeRaw(16, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, true, {90}), icc("GRAY")),
       JCS_GRAYSCALE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TJPEGImage j;
    LoadInto(j, c.File);
    TBitmap edited;
    edited.Assign(j.Bitmap());
    edited.SetPixelColor(0, 0, clGray);
    j.Assign(edited);
    TJPEGImage back;
    LoadInto(back, Save(j));
    EXPECT_EQ(back.Coding()->ColorSpace, c.Coded);
    EXPECT_EQ(back.Coding()->Progressive, c.Coded == JCS_GRAYSCALE);  // as the grey file was
    size_t profiles = 0;
    for (const auto& m : back.Coding()->Markers) profiles += m.Code == 0xE2;
    EXPECT_EQ(profiles, c.ProfileKept ? 1u : 0u);
    EXPECT_LT(MeanError(back.Bitmap(), edited), 3);
  }
}
