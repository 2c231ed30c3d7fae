// BMP and JPEG files exchanged with ImageMagick and Pillow: what we write they
// read with the same pixels, and what they write we read with the same pixels
// (JPEG: close). A tool that is not installed fails every case.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegImage.h"
#include "platform/graphics/Palette.h"
#include "testsupport/CodecsTestUtil.h"
#include "testsupport/PeerTools.h"

using namespace plat;
using namespace codecs_test;
namespace fs = std::filesystem;

namespace {

// A fresh directory under the system temp path, removed with its contents when the object goes out
// of scope; each test makes its own.
struct TempDir {
  fs::path Path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "codecs_interop_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why t is a writable string.
    Path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(Path); }
  // Joins a file name onto the directory and returns it as a string for shell commands and file
  // calls.
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

// Runs the command through the shell with all output discarded; true only when it exits with
// status 0.
bool Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

enum Tool { Magick, Pillow };
const char* Name(Tool t) { return t == Magick ? "ImageMagick" : "Pillow"; }
bool Have(Tool t) { return t == Magick ? fixtures::HaveTool("convert") : fixtures::HavePillow(); }
// Runs a Python statement with the file names as sys.argv[1:].
bool Py(const std::string& code, const std::string& a, const std::string& b) {
  // The Python code goes inside double quotes and each path inside single quotes, so code may use
  // only single quotes and no path may contain one; the two paths become a and b.
  return Shell("/usr/bin/python3 -c \"import sys; from PIL import Image; a, b = sys.argv[1:]; " + code + "\" '" + a +
             "' '" + b + "'");
}

Bytes ReadFile(const std::string& path) {
  // A missing or unreadable file gives empty bytes.
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tool's own decoding of a file, as R, G, B bytes row by row.
Bytes ToolRgb(Tool t, const std::string& file, const TempDir& dir) {
  std::string raw = dir / "decoded.rgb";
  // Removes any earlier decode first, so a failed tool run leaves empty bytes rather than the
  // previous picture.
  fs::remove(raw);
  // ImageMagick writes raw 8-bit RGB through the rgb: prefix; Pillow converts to RGB and dumps the
  // bytes.
  bool ok = t == Magick ? Shell("convert '" + file + "' -depth 8 rgb:'" + raw + "'")
                        : Py("open(b, 'wb').write(Image.open(a).convert('RGB').tobytes())", file, raw);
  EXPECT_TRUE(ok) << Name(t) << " could not read " << file;
  return ReadFile(raw);
}

Bytes Rgb(const TBitmap& b) {
  Bytes out;
  // Same R, G, B row-by-row layout as ToolRgb, here taken from our own decoding.
  for (TColor c : Colors(b)) {
    out.push_back(GetRValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetBValue(c));
  }
  return out;
}

void WritePpm(const std::string& path, int w, int h, const std::vector<TColor>& pixels) {
  std::ofstream out(path, std::ios::binary);
  // Binary P6 PPM: width, height and a maximum of 255, then three bytes per pixel in row order;
  // every tool run reads this file as its input.
  out << "P6\n" << w << ' ' << h << "\n255\n";
  for (TColor c : pixels) out << char(GetRValue(c)) << char(GetGValue(c)) << char(GetBValue(c));
}

// Pictures of 8 x 4 pixels.
std::vector<TColor> ManyColours() {  // 32 different colours: an 8-bit table
  std::vector<TColor> v;
  for (int i = 0; i < 32; ++i) v.push_back(RGB(uint8_t(i * 37 + 5), uint8_t(i * 101 + 17), uint8_t(i * 59 + 200)));
  return v;
}
std::vector<TColor> FewColours() {  // 8 colours: a 4-bit table; channels 0 or 255 survive 5-bit fields
  const TColor c[] = {clBlack, clRed, clLime, clBlue, clYellow, clFuchsia, clAqua, clWhite};
  std::vector<TColor> v;
  // Picks colour (i * 3 + i / 8) % 8, so i = 9 gives (27 + 1) % 8 = 4, yellow.
  for (int i = 0; i < 32; ++i) v.push_back(c[(i * 3 + i / 8) % 8]);
  return v;
}
std::vector<TColor> BlackWhite() {
  std::vector<TColor> v;
  // A pixel is white when (i * 7 + i / 8) % 3 is non-zero: i = 0 is black, i = 1 white.
  for (int i = 0; i < 32; ++i) v.push_back((i * 7 + i / 8) % 3 ? clWhite : clBlack);
  return v;
}
std::vector<TColor> Greys() {
  std::vector<TColor> v;
  // Grey levels from 0 to 248 in steps of 8.
  for (int i = 0; i < 32; ++i) v.push_back(RGB(uint8_t(i * 8), uint8_t(i * 8), uint8_t(i * 8)));
  return v;
}
Bytes RgbOf(const std::vector<TColor>& pixels) {
  Bytes out;
  for (TColor c : pixels) {
    out.push_back(GetRValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetBValue(c));
  }
  return out;
}

std::unique_ptr<TBitmap> LoadBmp(const std::string& path) {
  auto b = std::make_unique<TBitmap>();
  b->LoadFromFile(path);
  return b;
}

double MeanError(const Bytes& a, const Bytes& b) {
  // Sizes that differ, or no bytes at all, give 1e9, so a failed decode always fails the
  // thresholds below.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  // Mean absolute difference per byte, each channel counted on its own.
  return sum / double(a.size());
}

// A smooth 32 x 32 picture.
std::unique_ptr<TBitmap> Smooth() {
  auto b = std::make_unique<TBitmap>(32, 32, pf24bit);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) b->SetPixelColor(x, y, RGB(uint8_t(x * 8), uint8_t(y * 8), uint8_t(255 - x * 4)));
  return b;
}

class CodecsInterop : public ::testing::Test {
protected:
  void SetUp() override {
    for (Tool t : {Magick, Pillow}) ASSERT_TRUE(Have(t)) << Name(t) << " is not installed";
  }
};

}  // namespace

TEST_F(CodecsInterop, BmpWrittenHereReadsTheSameInTheTools) {
  TempDir dir;
  struct Case {
    TPixelFormat Format;
    std::vector<TColor> Picture;
  };
  const Case cases[] = {
      {pf1bit, BlackWhite()}, {pf4bit, FewColours()},  {pf8bit, ManyColours()}, {pf15bit, FewColours()},
      {pf16bit, FewColours()}, {pf24bit, ManyColours()}, {pf32bit, ManyColours()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Format));
    TBitmap b(8, 4, c.Format);
    // Indexed formats get a palette of the picture's distinct colours in first-seen order.
    if (IsIndexed(c.Format)) {
      std::vector<TPaletteEntry> pal;
      for (TColor col : c.Picture) {
        TPaletteEntry e{GetRValue(col), GetGValue(col), GetBValue(col), 0};
        if (std::find(pal.begin(), pal.end(), e) == pal.end()) pal.push_back(e);
      }
      b.SetPalette(CreatePalette(pal));
    }
    for (int i = 0; i < 32; ++i) b.SetPixelColor(i % 8, i / 8, c.Picture[size_t(i)]);
    // Confirms the bitmap holds the picture before saving, so a later mismatch lies in the file or
    // the tool.
    ASSERT_EQ(Colors(b), c.Picture);
    std::string file = dir / ("ours_" + std::to_string(int(c.Format)) + ".bmp");
    b.SaveToFile(file);
    for (Tool t : {Magick, Pillow}) {
      SCOPED_TRACE(Name(t));
      // Each tool must decode our file to exactly the picture's bytes.
      EXPECT_EQ(ToolRgb(t, file, dir), RgbOf(c.Picture));
    }
  }
}

TEST_F(CodecsInterop, BmpWrittenByTheToolsReadsTheSameHere) {
  TempDir dir;
  struct Case {
    Tool By;
    const char* Name;
    std::vector<TColor> Picture;
    std::string Args;  // ImageMagick options before the output, or Pillow's conversion of image a
    TPixelFormat Format;
  };
  const Case cases[] = {
      {Magick, "1 bit", BlackWhite(), "-type Bilevel BMP3:", pf1bit},
      {Magick, "4 bits", FewColours(), "-type Palette BMP3:", pf4bit},
      {Magick, "8 bits", ManyColours(), "-type Palette -compress None BMP3:", pf8bit},
      {Magick, "RLE8", ManyColours(), "-type Palette -compress RLE BMP3:", pf8bit},
      // Its 40-byte-header variants of these leave out the masks; it cannot read them back either.
      {Magick, "16 bits 5-5-5, V5 header", FewColours(), "-define bmp:subtype=RGB555 BMP:", pf15bit},
      {Magick, "16 bits 5-6-5, V5 header", FewColours(), "-define bmp:subtype=RGB565 BMP:", pf16bit},
      {Magick, "24 bits", ManyColours(), "-type TrueColor BMP3:", pf24bit},
      {Magick, "32 bits, V5 header", ManyColours(), "-alpha on -type TrueColorAlpha BMP:", pf32bit},
      {Pillow, "1 bit", BlackWhite(), "a.convert('1', dither=Image.NONE)", pf1bit},
      {Pillow, "8 bits", ManyColours(), "a.convert('P', palette=Image.ADAPTIVE, colors=256)", pf8bit},
      {Pillow, "8 bits grey", Greys(), "a.convert('L')", pf8bit},
      {Pillow, "24 bits", ManyColours(), "a", pf24bit},
      {Pillow, "32 bits", ManyColours(), "a.convert('RGBA')", pf32bit},
  };
  // n numbers the output files so each case writes its own.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.By)) + ", " + c.Name);
    std::string ppm = dir / "in.ppm", bmp = dir / ("theirs_" + std::to_string(n++) + ".bmp");
    WritePpm(ppm, 8, 4, c.Picture);
    // ImageMagick's Args end in a format prefix joined to the quoted output path; Pillow's Args is
    // an expression on the opened image a, whose result is saved to b.
    bool ok = c.By == Magick ? Shell("convert '" + ppm + "' " + c.Args + "'" + bmp + "'")
                             : Py("a = Image.open(a); (" + c.Args + ").save(b)", ppm, bmp);
    ASSERT_TRUE(ok);
    auto b = LoadBmp(bmp);
    // Our reader must pick the format matching the layout each tool wrote, and the colours must be
    // exact.
    EXPECT_EQ(b->PixelFormat(), c.Format);
    EXPECT_EQ(Colors(*b), c.Picture);
  }
}

TEST_F(CodecsInterop, JpegWrittenHereDecodesCloseInTheTools) {
  TempDir dir;
  auto pic = Smooth();
  TJPEGImage j;
  j.Assign(*pic);
  // Quality 95 keeps the decoding error within the 2.0 mean checked below.
  j.SetQuality(95);
  std::string file = dir / "ours.jpg";
  j.SaveToFile(file);
  for (Tool t : {Magick, Pillow}) {
    SCOPED_TRACE(Name(t));
    // Each tool's decoding must stay within a mean of 2.0 per byte of the source picture.
    EXPECT_LT(MeanError(ToolRgb(t, file, dir), Rgb(*pic)), 2.0);
  }
}

TEST_F(CodecsInterop, JpegWrittenByTheToolsDecodesCloseHere) {
  TempDir dir;
  auto pic = Smooth();
  std::string ppm = dir / "in.ppm";
  WritePpm(ppm, 32, 32, Colors(*pic));
  struct Case {
    Tool By;
    const char* Name;
    std::string Args;
  };
  const Case cases[] = {
      {Magick, "baseline", "-quality 90"},
      {Magick, "progressive", "-quality 90 -interlace Plane"},
      {Magick, "greyscale", "-colorspace Gray"},
      {Magick, "CMYK", "-colorspace CMYK"},
      {Pillow, "baseline", "a.save(b, quality=90)"},
      {Pillow, "4:4:4 progressive", "a.save(b, quality=90, subsampling=0, progressive=True)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.By)) + ", " + c.Name);
    std::string jpg = dir / ("theirs_" + std::to_string(n++) + ".jpg");
    // ImageMagick options go between the input and the output path; Pillow's Args makes its own
    // save call to b.
    bool ok = c.By == Magick ? Shell("convert '" + ppm + "' " + c.Args + " '" + jpg + "'")
                             : Py("a = Image.open(a); " + c.Args, ppm, jpg);
    ASSERT_TRUE(ok);
    TJPEGImage j;
    j.LoadFromFile(jpg);
    ASSERT_EQ(j.Width(), 32);
    ASSERT_EQ(j.Height(), 32);
    // Compared with the writer's own decoding: both sit on libjpeg, so close.
    EXPECT_LT(MeanError(Rgb(j.Bitmap()), ToolRgb(c.By, jpg, dir)), 1.5);
  }
}
