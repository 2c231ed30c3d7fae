// JPEGs and BMPs that ImageMagick and Pillow write, and some made by hand,
// opened as documents and saved. JPEGs unedited are written byte for byte;
// with one pixel changed they keep their sampling, tables, progression and
// markers as Pillow reads them, and lose no more than ImageMagick's own
// re-coding. BMPs keep every pixel and alpha value as each reader sees them,
// and the file's own bytes where no edit reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"
#include "documents/tests/PeerReaders.h"
#include "platform/graphics/PixelRules.h"
#include "testsupport/CodecsTestUtil.h"
#include "testsupport/PeerTools.h"

namespace {

using fixtures::ReadAll;
using fixtures::Shell;
using fixtures::StdoutOf;
using fixtures::TempDir;
using fixtures::WriteAll;
using TBytes = std::vector<uint8_t>;

// A picture with gradients, hard colour edges and fine lines, where a coarser
// sampling or other tables show.
void WriteSource(const std::string& path, int w, int h) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool text = (x / 3 + y / 5) % 4 == 0 && y > h / 2;
      ppm += char(text ? 230 : x * 255 / w);
      ppm += char(text ? 20 : y * 255 / h);
      ppm += char(text ? 20 : (x * y) % 256);
    }
  WriteAll(path, TBytes(ppm.begin(), ppm.end()));
}

std::string Py(const std::string& script, const std::string& args) {
  return StdoutOf("/usr/bin/python3 -c \"" + script + "\" " + args + " 2>&1");
}

// Sampling, the mean of each table, baseline or progressive, density,
// orientation and every APPn and COM segment (but JFIF's and Adobe's, which
// describe the coding) with a digest of its bytes, as Pillow reads them.
std::string Coding(const std::string& file) {
  return Py("import sys, hashlib; from PIL import Image\n"
            "im = Image.open(sys.argv[1]); q = im.quantization\n"
            "s = ' '.join('%dx%d' % (l[1], l[2]) for l in im.layer)\n"
            "t = ' '.join('%.2f' % (sum(q[k]) / 64.0) for k in sorted(q))\n"
            "p = 'progressive' if im.info.get('progressive') else 'baseline'\n"
            "d = 'density %s %s' % (im.info.get('jfif_unit'), im.info.get('jfif_density'))\n"
            "o = 'orientation %s' % im.getexif().get(0x0112)\n"
            "a = ' '.join(m + ':' + hashlib.md5(b).hexdigest()[:6] for m, b in im.applist\n"
            "     if not (m == 'APP0' and b[:5] == b'JFIF\\0') and not (m == 'APP14' and b[:5] == b'Adobe'))\n"
            "print(s + ' | ' + t + ' | ' + p + ' | ' + d + ' | ' + o + ' | ' + a)",
            "'" + file + "'");
}

TBytes PillowRgb(const std::string& file) {
  const std::string raw = file + ".rgb";
  Py("import sys; from PIL import Image; open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())",
     "'" + file + "' '" + raw + "'");
  return ReadAll(raw);
}

// Over every pixel but the edited one at (0, 0).
double Psnr(const TBytes& a, const TBytes& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size() || a.size() <= 3) return 0;
  double sum = 0;
  for (size_t i = 3; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  const double mse = sum / double(a.size() - 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A segment put right after the start of image.
void InsertSegment(TBytes& file, uint8_t marker, const std::string& body) {
  TBytes s = {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
  s.insert(s.end(), body.begin(), body.end());
  file.insert(file.begin() + 2, s.begin(), s.end());
}

void AddXmpAndIptc(const std::string& path) {
  TBytes b = ReadAll(path);
  InsertSegment(b, 0xED, std::string("Photoshop 3.0\0008BIM\004\004\0\0\0\0\0\016\034\002\005\0\012Brixel cat", 40));
  InsertSegment(b, 0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                             "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>");
  WriteAll(path, b);
}

void StrayByteBeforeTable(const std::string& path) {
  TBytes b = ReadAll(path);
  for (size_t i = 2; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xDB) {
      b.insert(b.begin() + long(i), 0x00);
      break;
    }
  WriteAll(path, b);
}

struct TJpegCase {
  const char* Name;
  std::string Make;  // a shell command from {src} to {out}
  void (*After)(const std::string& path) = nullptr;
};

const std::string kPillowSave =
    "/usr/bin/python3 -c \"import sys; from PIL import Image, ImageCms; im = Image.open(sys.argv[1]); "
    "icc = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes(); ";

std::string Expand(std::string cmd, const std::string& src, const std::string& out) {
  for (size_t at; (at = cmd.find("{src}")) != std::string::npos;) cmd.replace(at, 5, "'" + src + "'");
  for (size_t at; (at = cmd.find("{out}")) != std::string::npos;) cmd.replace(at, 5, "'" + out + "'");
  return cmd;
}

TEST(JpegInterop, SavesKeepWhatTheFileHeld) {
  const std::vector<TJpegCase> cases = {
      {"ImageMagick 4:4:4 q95", "convert {src} -sampling-factor 1x1 -quality 95 {out}"},
      {"ImageMagick 4:2:2 q85", "convert {src} -sampling-factor 2x1 -quality 85 {out}"},
      {"ImageMagick 4:2:0 q50", "convert {src} -sampling-factor 2x2 -quality 50 {out}"},
      {"ImageMagick q100", "convert {src} -quality 100 {out}"},
      {"ImageMagick progressive q85", "convert {src} -interlace Plane -quality 85 {out}"},
      {"ImageMagick comment, 300 dpi, q75",
       "convert {src} -comment 'made by ImageMagick' -density 300 -units PixelsPerInch -quality 75 {out}"},
      {"ImageMagick grey q70", "convert {src} -colorspace Gray -quality 70 {out}"},
      {"Pillow 4:4:4 q85, EXIF orientation 6, ICC, 300 dpi",
       kPillowSave + "e = Image.Exif(); e[0x0112] = 6; e[0x010F] = 'Camera'; e[0x0132] = '2026:12:17 10:00:00'; "
                     "im.save(sys.argv[2], quality=85, subsampling=0, exif=e.tobytes(), icc_profile=icc, "
                     "dpi=(300, 300))\" {src} {out}"},
      {"Pillow progressive 4:2:0 q60",
       kPillowSave + "im.save(sys.argv[2], quality=60, progressive=True)\" {src} {out}"},
      {"Pillow custom tables 4:2:2",
       kPillowSave + "t = [[1 + (i % 8 + i // 8) * 2 for i in range(64)], [2 + (i % 8) * 3 for i in range(64)]]; "
                     "im.save(sys.argv[2], qtables=t, subsampling=1)\" {src} {out}"},
      {"Pillow ICC over two markers",
       kPillowSave + "big = (100000).to_bytes(4, 'big') + icc[4:] + bytes(100000 - len(icc)); "
                     "im.save(sys.argv[2], quality=90, icc_profile=big)\" {src} {out}"},
      {"by hand: XMP and IPTC after ImageMagick q80", "convert {src} -quality 80 {out}", AddXmpAndIptc},
      {"by hand: q99, a stray byte before its table", "convert {src} -quality 99 {out}", StrayByteBeforeTable},
  };
  TempDir dir;
  const std::string src = dir.File("source.ppm");
  WriteSource(src, 96, 64);
  std::cout << "| file | unedited | edited: PSNR here / ImageMagick | coding before | coding after an edit |\n";
  for (const TJpegCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.File("in.jpg"), same = dir.File("same.jpg"), edited = dir.File("edited.jpg"),
                      magick = dir.File("magick.jpg");
    int status = 0;
    const std::string made = Shell(Expand(c.Make, src, file), &status);
    ASSERT_EQ(status, 0) << made;
    if (c.After) c.After(file);

    TWorkJpeg doc;
    doc.LoadFromFile(file);
    doc.SaveToFile(same);
    const bool identical = ReadAll(same) == ReadAll(file);
    EXPECT_TRUE(identical);

    doc.Image->SetPixelColor(0, 0, plat::clGray);
    doc.SaveToFile(edited);
    Shell("convert '" + file + "' -fill '#808080' -draw 'point 0,0' '" + magick + "'", &status);
    ASSERT_EQ(status, 0);
    const TBytes original = PillowRgb(file);
    const double here = Psnr(original, PillowRgb(edited)), peer = Psnr(original, PillowRgb(magick));
    // Below quality 90 ImageMagick codes with libjpeg's fast DCT: as near
    // as the accurate one we use, either side by up to 0.08 dB.
    EXPECT_GE(here, peer - 0.1);
    const std::string before = Coding(file), after = Coding(edited);
    EXPECT_EQ(after, before);
    char psnr[64];
    std::snprintf(psnr, sizeof psnr, "%.2f / %.2f dB", here, peer);
    char unedited[64] = "identical";
    if (!identical) std::snprintf(unedited, sizeof unedited, "re-coded, %.2f dB", Psnr(original, PillowRgb(same)));
    std::cout << "| " << c.Name << " | " << unedited << " | " << psnr << " | "
              << before.substr(0, before.size() - 1) << " | "
              << (after == before ? "same" : after.substr(0, after.size() - 1)) << " |\n";
  }
}

// The RGBA bytes each reader gives, rows from the top.
TBytes PillowRgba(const std::string& file) {
  const std::string raw = file + ".pil.rgba";
  Py("import sys; from PIL import Image; open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())",
     "'" + file + "' '" + raw + "'");
  return ReadAll(raw);
}
TBytes MagickRgba(const std::string& file) {
  const std::string raw = file + ".im.rgba";
  Shell("convert '" + file + "' -depth 8 rgba:'" + raw + "'");
  return ReadAll(raw);
}

int AlphaLevels(const TBytes& rgba) {
  bool seen[256] = {};
  int n = 0;
  for (size_t i = 3; i < rgba.size(); i += 4) n += !seen[rgba[i]], seen[rgba[i]] = true;
  return n;
}

// Pixels after the first, the edited one.
TBytes Rest(TBytes rgba) {
  rgba.erase(rgba.begin(), rgba.begin() + std::min<long>(4, long(rgba.size())));
  return rgba;
}

// An RGBA picture of many alpha levels, opaque and clear pixels among them.
void WriteRgbaSource(const std::string& path, int w, int h) {
  std::string pam = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      pam += char(x * 255 / w);
      pam += char(y * 255 / h);
      pam += char(200);
      pam += char(x < 4 ? 255 : y < 2 ? 0 : (x * 7 + y * 3) % 256);
    }
  WriteAll(path, TBytes(pam.begin(), pam.end()));
}

struct TBmpCase {
  const char* Name;
  std::string Make;  // from {src}, an RGBA picture, to {out}
};

TEST(BmpInterop, SavesKeepEveryAlphaValue) {
  const std::string pillow = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); ";
  const std::vector<TBmpCase> cases = {
      {"ImageMagick 32-bit v5, alpha mask", "convert {src} {out}"},
      {"Pillow 32-bit v3, alpha in the fourth bytes", pillow + "im.save(sys.argv[2])\" {src} {out}"},
      {"Pillow 32-bit v3, fourth bytes all 0", pillow + "im.putalpha(0); im.save(sys.argv[2])\" {src} {out}"},
      {"ImageMagick 24-bit", "convert {src} -alpha off -type TrueColor {out}"},
  };
  TempDir dir;
  const std::string pam = dir.File("source.pam"), src = dir.File("source.png");
  WriteRgbaSource(pam, 64, 40);
  int status = 0;
  Shell("convert '" + pam + "' '" + src + "'", &status);
  ASSERT_EQ(status, 0);
  std::cout << "| file | alpha levels (ImageMagick / Pillow) | unedited save | one-pixel edit |\n";
  for (const TBmpCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.File("in.bmp"), same = dir.File("same.bmp"), edited = dir.File("edited.bmp");
    const std::string made = Shell(Expand(c.Make, src, file), &status);
    ASSERT_EQ(status, 0) << made;
    TWorkBitmap doc;
    doc.LoadFromFile(file);
    doc.SaveToFile(same);
    doc.Image->SetPixelColor(0, 0, plat::clGray);
    doc.SaveToFile(edited);

    const TBytes magick = MagickRgba(file), pil = PillowRgba(file);
    const bool unedited = MagickRgba(same) == magick && PillowRgba(same) == pil;
    const bool edit = Rest(MagickRgba(edited)) == Rest(magick) && Rest(PillowRgba(edited)) == Rest(pil);
    EXPECT_TRUE(unedited);
    EXPECT_TRUE(edit);
    EXPECT_EQ(MagickRgba(edited)[3], magick[3] == 0 && AlphaLevels(magick) == 1 ? 0 : 255);  // drawn: opaque
    std::cout << "| " << c.Name << " | " << AlphaLevels(magick) << " / " << AlphaLevels(pil) << " | "
              << (unedited ? "every pixel and alpha the same" : "DIFFERS") << " | "
              << (edit ? "the others the same" : "DIFFERS") << " |\n";
  }
}

// A channel of 8 bits into a bit field of a hand-made file.
uint32_t Field(uint32_t value, uint32_t mask) {
  const int shift = __builtin_ctz(mask);
  return uint32_t((uint64_t(value) * (mask >> shift) + 127) / 255) << shift;
}

constexpr int kW = 24, kH = 16;

// 32-bit rows under bit fields (red, green, blue, alpha): gradients, with
// clear, partial and opaque alpha.
codecs_test::Bytes FieldPixels(const std::vector<uint32_t>& masks) {
  codecs_test::Bytes b;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t a = x < 4 ? 255 : y < 3 ? 0 : uint32_t(x * 37 + y * 11) % 256;
      uint32_t v = Field(uint32_t(x * 10), masks[0]) | Field(uint32_t(y * 15), masks[1]) |
                   Field(uint32_t(200 - x * 5), masks[2]);
      if (masks[3]) v |= Field(a, masks[3]);
      codecs_test::Put32(b, v);
    }
  return b;
}

codecs_test::Bytes V5(const std::vector<uint32_t>& masks) {
  codecs_test::BmpSpec s;
  s.HeaderSize = 124;
  s.Width = kW;
  s.Height = kH;
  s.Bits = 32;
  s.Compression = 3;
  s.Masks = masks;
  s.Pixels = FieldPixels(masks);
  return codecs_test::MakeBmp(s);
}

// Indices (x + y) mod 16 in 4-bit rows, under a table of `table` entries.
codecs_test::Bytes Indexed(uint32_t headerSize, int bits, size_t table, uint32_t colorsUsed) {
  codecs_test::BmpSpec s;
  s.HeaderSize = headerSize;
  s.Width = kW;
  s.Height = kH;
  s.Bits = uint16_t(bits);
  s.ColorsUsed = colorsUsed;
  for (size_t i = 0; i < table; ++i) s.Table.push_back(uint32_t(0x102030 + 0x0B0907 * i));
  const size_t stride = size_t((kW * bits + 31) / 32 * 4);
  s.Pixels.assign(stride * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) plat::pixels::PutRaw(&s.Pixels[size_t(y) * stride], x, bits, uint32_t(x + y) % (1u << bits));
  return codecs_test::MakeBmp(s);
}

// Plain 32-bit rows whose fourth bytes all hold one value.
codecs_test::Bytes FourthBytes(uint8_t value) {
  codecs_test::BmpSpec s;
  s.Width = kW;
  s.Height = kH;
  s.Bits = 32;
  s.Pixels = FieldPixels({0xFF0000, 0xFF00, 0xFF, 0});
  for (size_t i = 3; i < s.Pixels.size(); i += 4) s.Pixels[i] = value;
  return codecs_test::MakeBmp(s);
}

// Files whose bytes other writers read in their own ways, saved unedited and
// with one pixel changed: every reader shows every other pixel as it showed
// the file's, and an unedited save is the file's own bytes.
TEST(BmpInterop, SavesKeepWhatNoEditChanged) {
  fixtures::RequireReaders();
  struct TCase {
    const char* Name;
    codecs_test::Bytes File;
  };
  const TCase cases[] = {
      {"v5, alpha in the low byte", V5({0xFF000000, 0xFF0000, 0xFF00, 0xFF})},
      {"v5, 4-bit alpha", V5({0x0FF00000, 0x000FF000, 0x00000FF0, 0xF0000000})},
      {"v5, alpha over red", V5({0xFF0000, 0xFF00, 0xFF, 0xFFFF0000})},
      {"v5, one-bit masks", V5({0x4, 0x2, 0x1, 0x8})},
      {"v3, fourth bytes all 128", FourthBytes(128)},
      {"OS/2, 8 bits", Indexed(12, 8, 256, 0)},
      {"v3, 4 bits, a colour count of 0", Indexed(40, 4, 16, 0)},
      {"v3, 4 bits, 3 colours, indices past them", Indexed(40, 4, 3, 3)},
  };
  fixtures::TempDir dir;
  const std::string scratch = dir.File("shown.rgba");
  std::ostringstream table;
  table << "| file | reader | unedited save | one pixel edited |\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.File("in.bmp"), same = dir.File("same.bmp"), edited = dir.File("edited.bmp");
    WriteAll(file, c.File);
    TWorkBitmap doc;
    doc.LoadFromFile(file);
    doc.SaveToFile(same);
    const bool own = ReadAll(same) == c.File;
    EXPECT_TRUE(own);
    doc.Image->SetPixelColor(0, 0, plat::clGray);
    doc.SaveToFile(edited);
    for (fixtures::TReader r : fixtures::kReaders) {
      SCOPED_TRACE(fixtures::ReaderName(r));
      const fixtures::TShown before = fixtures::Shown(r, file, 0, kW, kH, scratch);
      const fixtures::TShown after = fixtures::Shown(r, edited, 0, kW, kH, scratch);
      if (r == fixtures::TReader::ImageMagick) {
        EXPECT_FALSE(before.Rgba.empty()) << "ImageMagick refuses the file";
      }
      const int unedited = fixtures::DifferingPixels(before, fixtures::Shown(r, same, 0, kW, kH, scratch));
      // The changed pixel is the first of the top row.
      const int others = fixtures::DifferingPixels(before, after, 0);
      EXPECT_EQ(unedited, 0);
      EXPECT_EQ(others, 0);
      EXPECT_TRUE(before.Rgba.empty() || fixtures::DifferingPixels(before, after) == others + 1) << "the edit is lost";
      table << "| " << c.Name << " | " << fixtures::ReaderName(r) << (before.Rgba.empty() ? " (refuses it)" : "")
            << " | " << (own ? "its own bytes, " : "rewritten, ") << unedited << " px differ | " << others
            << " others differ |\n";
    }
  }
  std::cout << table.str();
}

}  // namespace
