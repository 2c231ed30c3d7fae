// JPEGs made by cjpeg, jpegtran and exiftool, edited as the commands edit a
// document (one pixel, a quarter turn) and saved: the blocks the edit did not
// reach stay as the file coded them (libjpeg's coefficients), the file keeps
// its Huffman optimisation, scans, restart interval and every marker in its
// place, loses its thumbnail of the old pixels, and shows upright after a
// turn; read back by djpeg, exiftool, ImageMagick, Pillow and GdkPixbuf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "documents/GraphUtils.h"
#include "documents/WorkBitmaps.h"
#include "documents/tests/Fixtures.h"
#include "testsupport/PeerTools.h"

namespace jpeg_blocks {
namespace {

using fixtures::HaveTool;
using fixtures::ReadAll;
using fixtures::Shell;
using fixtures::StdoutOf;
using fixtures::TempDir;
using fixtures::WriteAll;
using TBytes = std::vector<uint8_t>;

// A photo-like picture of 96 x 64 (whole MCUs at every sampling): gradients
// and fine detail, so that a block coded again shows.
void WriteSource(const std::string& path, int w, int h) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ppm += char(x * 255 / w);
      ppm += char((x * y) % 251);
      ppm += char(((x / 3 + y / 2) % 5) * 50);
    }
  WriteAll(path, TBytes(ppm.begin(), ppm.end()));
}

// As a command does it: one undo step, noted by the document.
void EditPixel(TWorkImage& doc, int x, int y) {
  auto before = doc.UndoState();
  doc.Image->SetPixelColor(x, y, plat::clGray);
  doc.PushUndoState(std::move(before));
}
void Turn(TWorkImage& doc, void (*turn)(TSelectBitmap&)) {
  auto before = doc.UndoState();
  turn(doc);
  doc.PushUndoState(std::move(before));
}

// The MCUs where any component's coefficients differ, as libjpeg reads
// them: each as its top-left pixel and size, "32,16 16x16".
std::string ChangedMcus(const std::string& a, const std::string& b) {
  struct TFile {
    jpeg_decompress_struct D{};
    jpeg_error_mgr Err{};
    FILE* F = nullptr;
    jvirt_barray_ptr* Blocks = nullptr;
    explicit TFile(const std::string& path) {
      D.err = jpeg_std_error(&Err);
      jpeg_create_decompress(&D);
      F = std::fopen(path.c_str(), "rb");
      jpeg_stdio_src(&D, F);
      jpeg_read_header(&D, TRUE);
      Blocks = jpeg_read_coefficients(&D);
    }
    ~TFile() {
      jpeg_destroy_decompress(&D);
      std::fclose(F);
    }
    JBLOCKROW Row(int c, JDIMENSION y) {
      return (*D.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&D), Blocks[c], y, 1, FALSE)[0];
    }
  };
  TFile x(a), y(b);
  if (x.D.num_components != y.D.num_components || x.D.image_width != y.D.image_width ||
      x.D.image_height != y.D.image_height)
    return "other sizes";
  std::set<std::pair<int, int>> changed;
  const int mw = x.D.num_components > 1 ? 8 * x.D.max_h_samp_factor : 8;
  const int mh = x.D.num_components > 1 ? 8 * x.D.max_v_samp_factor : 8;
  for (int c = 0; c < x.D.num_components; ++c) {
    const jpeg_component_info& info = x.D.comp_info[c];
    const int h = x.D.num_components > 1 ? info.h_samp_factor : 1, v = x.D.num_components > 1 ? info.v_samp_factor : 1;
    for (JDIMENSION by = 0; by < info.height_in_blocks; ++by) {
      JBLOCKROW p = x.Row(c, by), q = y.Row(c, by);
      for (JDIMENSION bx = 0; bx < info.width_in_blocks; ++bx)
        if (std::memcmp(p[bx], q[bx], sizeof(JBLOCK)) != 0) changed.insert({int(bx) / h, int(by) / v});
    }
  }
  std::string out;
  for (const auto& [mx, my] : changed)
    out += (out.empty() ? "" : " ") + std::to_string(mx * mw) + "," + std::to_string(my * mh) + " " +
           std::to_string(mw) + "x" + std::to_string(mh);
  return out.empty() ? "none" : out;
}

// The APPn and COM segments with the scans before each, and every scan's
// components and coefficients: "E1@0 FE@0 scan(0 1 2:0-0:0/1) E1@1".
std::string Layout(const TBytes& b) {
  std::string out;
  int scans = 0;
  size_t at = 2;
  while (at + 4 <= b.size()) {
    const uint8_t m = b[at + 1];
    const size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
    if (m == 0xD9) break;
    if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
      char s[16];
      std::snprintf(s, sizeof s, "%02X@%d ", m, scans);
      out += s;
    }
    if (m == 0xDD) out += "restart(" + std::to_string(b[at + 4] << 8 | b[at + 5]) + ") ";
    at += 2 + length;
    if (m != 0xDA) continue;
    ++scans;
    const size_t n = b[at - length + 2];
    std::string scan = "scan(";
    for (size_t k = 0; k < n; ++k) scan += std::to_string(b[at - length + 3 + 2 * k]) + (k + 1 < n ? " " : "");
    const size_t p = at - 3;
    scan += ":" + std::to_string(b[p]) + "-" + std::to_string(b[p + 1]) + ":" + std::to_string(b[p + 2] >> 4) + "/" +
            std::to_string(b[p + 2] & 15) + ") ";
    out += scan;
    // The coded data runs to the next marker but a restart.
    while (at + 1 < b.size() && !(b[at] == 0xFF && b[at + 1] != 0 && (b[at + 1] < 0xD0 || b[at + 1] > 0xD7))) ++at;
  }
  return out;
}

// The picture as a reader decodes it: "w h\n" and RGB rows.
TBytes Decoded(const std::string& reader, const std::string& file, const std::string& out) {
  if (reader == "djpeg") {
    Shell("djpeg -rgb -ppm -outfile '" + out + "' '" + file + "'");
    TBytes b = ReadAll(out);
    // P6, size, 255: three lines
    size_t at = 0;
    for (int lines = 0; lines < 3 && at < b.size(); ++at) lines += b[at] == '\n';
    return TBytes(b.begin() + long(at), b.end());
  }
  if (reader == "ImageMagick") {
    Shell("convert '" + file + "' -depth 8 rgb:'" + out + "'");
    return ReadAll(out);
  }
  Shell("/usr/bin/python3 " BRIXEL_SOURCE_DIR "/documents/tests/jpeg_readers.py " + reader + " '" + file + "' '" + out +
        "'");
  TBytes b = ReadAll(out);
  size_t at = 0;
  while (at < b.size() && b[at] != '\n') ++at;
  return TBytes(b.begin() + long(std::min(b.size(), at + 1)), b.end());
}

// Pixels that differ farther than one MCU (16 px) from the edited one; all
// that differ when there is none.
int FarPixelsChanged(const TBytes& a, const TBytes& b, int width, int ex, int ey) {
  if (a.size() != b.size() || a.empty()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 3) {
    const int x = int(i / 3) % width, y = int(i / 3) / width;
    const bool near = ex >= 0 && x / 16 >= ex / 16 - 1 && x / 16 <= ex / 16 + 1 && y / 16 >= ey / 16 - 1 &&
                      y / 16 <= ey / 16 + 1;
    if (!near && std::memcmp(&a[i], &b[i], 3) != 0) ++n;
  }
  return n;
}

std::string Exif(const std::string& file, const std::string& tags) {
  std::string out = StdoutOf("exiftool -q -q -S -n -a -G1 " + tags + " '" + file + "'");
  for (char& c : out)
    if (c == '\n') c = ' ';
  return out;
}

// Segments put right after the start of image or after its first scan.
void Insert(const std::string& path, bool afterFirstScan, uint8_t marker, const std::string& body, int times) {
  TBytes b = ReadAll(path);
  // JFIF's segment comes first.
  size_t at = b[3] == 0xE0 ? 4 + (size_t(b[4]) << 8 | b[5]) : 2;
  if (afterFirstScan) {
    size_t sos = 2;
    while (!(b[sos] == 0xFF && b[sos + 1] == 0xDA)) sos += 2 + (size_t(b[sos + 2]) << 8 | b[sos + 3]);
    at = sos + 2;
    while (!(b[at] == 0xFF && b[at + 1] != 0 && (b[at + 1] < 0xD0 || b[at + 1] > 0xD7))) ++at;
  }
  TBytes s;
  for (int i = 0; i < times; ++i) {
    const std::string text = body + std::to_string(i);
    s.insert(s.end(), {0xFF, marker, uint8_t((text.size() + 2) >> 8), uint8_t(text.size() + 2)});
    s.insert(s.end(), text.begin(), text.end());
  }
  b.insert(b.begin() + long(at), s.begin(), s.end());
  WriteAll(path, b);
}

enum TEdit { OnePixel, QuarterTurn };

struct TCase {
  const char* Name;
  std::string Make;  // shell commands from {src} to {out}
  TEdit Edit = OnePixel;
  void (*After)(const std::string& path) = nullptr;
};

std::string Expand(std::string cmd, const std::string& dir) {
  for (size_t at; (at = cmd.find("{d}")) != std::string::npos;) cmd.replace(at, 3, dir);
  return cmd;
}

const char* const kReaders[] = {"djpeg", "ImageMagick", "pillow", "gdkpixbuf"};

TEST(JpegBlocksInterop, AnEditKeepsWhatItDidNotReach) {
  for (const char* tool : {"cjpeg", "djpeg", "jpegtran", "exiftool", "convert"}) ASSERT_TRUE(HaveTool(tool)) << tool;
  ASSERT_TRUE(fixtures::HavePillow());
  const std::string camera =
      "cjpeg -quality 85 {d}/src.ppm > {d}/in.jpg && exiftool -q -overwrite_original -n -Orientation=6 "
      "-ExifImageWidth=96 -ExifImageHeight=64 -XMP-tiff:Orientation=6 -XMP-tiff:ImageWidth=96 "
      "-XMP-tiff:ImageHeight=64 -XMP-exif:ExifImageWidth=96 -XMP-exif:ExifImageHeight=64 {d}/in.jpg";
  const std::vector<TCase> cases = {
      {"cjpeg q85 4:2:0", "cjpeg -quality 85 {d}/src.ppm > {d}/in.jpg"},
      {"cjpeg -optimize q75", "cjpeg -optimize -quality 75 {d}/src.ppm > {d}/in.jpg"},
      {"cjpeg -progressive q80", "cjpeg -progressive -quality 80 {d}/src.ppm > {d}/in.jpg"},
      {"jpegtran -scans, a script of its own",
       "printf '0: 0 0 0 0; 1 2: 0 0 0 0; 0: 1 9 0 0; 0: 10 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;' > {d}/scans && "
       "cjpeg -quality 90 {d}/src.ppm | jpegtran -scans {d}/scans > {d}/in.jpg"},
      {"cjpeg -restart 2 4:4:4", "cjpeg -sample 1x1 -restart 2B -quality 90 {d}/src.ppm > {d}/in.jpg"},
      {"cjpeg -grayscale", "cjpeg -grayscale -quality 80 {d}/src.ppm > {d}/in.jpg"},
      {"exiftool -ThumbnailImage",
       "cjpeg -quality 85 {d}/src.ppm > {d}/in.jpg && convert {d}/src.ppm -resize 24x16 {d}/t.jpg && "
       "exiftool -q -overwrite_original -Make=Brixel '-ThumbnailImage<={d}/t.jpg' {d}/in.jpg"},
      {"EXIF and XMP orientation 6, rotated upright", camera, QuarterTurn},
      {"EXIF and XMP orientation 6, one pixel", camera},
      {"progressive, COM and APP1 after the first scan", "cjpeg -progressive -quality 80 {d}/src.ppm > {d}/in.jpg",
       OnePixel, [](const std::string& p) {
         Insert(p, true, 0xFE, "after a scan ", 1);
         Insert(p, true, 0xE1, "late ", 1);
       }},
      {"300 APP1 segments and a second JFIF", "cjpeg -quality 80 {d}/src.ppm > {d}/in.jpg", OnePixel,
       [](const std::string& p) {
         Insert(p, false, 0xE1, "fuzz", 300);
         Insert(p, false, 0xE0, std::string("JFIF\0\1\2\0\0\1\0\1\0\0", 14), 1);
       }},
  };
  TempDir dir;
  const std::string d = dir.Path.string(), file = d + "/in.jpg", edited = d + "/edited.jpg";
  WriteSource(d + "/src.ppm", 96, 64);
  std::cout << "| file | edit | MCUs coded anew | bytes (without a thumbnail) | scans and markers | thumbnail | orientation, size"
               " | pixels changed beyond one MCU: djpeg / ImageMagick / Pillow / GdkPixbuf |\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int status = 0;
    const std::string made = Shell(Expand(c.Make, d), &status);
    ASSERT_EQ(status, 0) << made;
    if (c.After) c.After(file);
    const TBytes original = ReadAll(file);

    TWorkJpeg doc;
    doc.LoadFromFile(file);
    const int ex = 37, ey = 21;
    if (c.Edit == OnePixel) EditPixel(doc, ex, ey);
    else Turn(doc, RotateImage90);
    // A save that fails on the way leaves nothing half-coded for the next one.
    EXPECT_ANY_THROW(doc.SaveToFile(d + "/no such folder/edited.jpg"));
    doc.SaveToFile(edited);
    const TBytes saved = ReadAll(edited);

    // What the file should have become: jpegtran's lossless turn.
    std::string expected = file;
    if (c.Edit == QuarterTurn) {
      expected = d + "/turned.jpg";
      Shell("jpegtran -perfect -rotate 90 -copy none -outfile '" + expected + "' '" + file + "'", &status);
      ASSERT_EQ(status, 0);
    }
    const std::string mcus = ChangedMcus(expected, edited);
    // The MCU of the pixel: 16 x 16 at 4:2:0, 8 x 8 at 4:4:4 and in grey.
    const bool small = std::string(c.Name).find("4:4:4") != std::string::npos ||
                       std::string(c.Name).find("gray") != std::string::npos;
    EXPECT_EQ(mcus, c.Edit == QuarterTurn ? "none" : small ? "32,16 8x8" : "32,16 16x16")
        << "the blocks of the MCU edited alone are coded anew";
    // Saved again after another edit: from the blocks the first save wrote.
    if (c.Edit == OnePixel) {
      const std::string again = d + "/again.jpg";
      EditPixel(doc, 70, 40);
      doc.SaveToFile(again);
      EXPECT_EQ(ChangedMcus(edited, again), small ? "64,40 8x8" : "64,32 16x16");
    }
    // The thumbnail's bytes go: the rest is held to 1%.
    const std::string thumbnailBytes = StdoutOf("exiftool -b -ThumbnailImage '" + file + "'");
    const double base = double(original.size() - thumbnailBytes.size());
    const double growth = 100.0 * (double(saved.size()) - base) / base;
    // The thumbnail's IFD goes with it.
    EXPECT_LT(growth, 1.0) << saved.size() << " bytes against " << original.size();
    EXPECT_GT(growth, thumbnailBytes.empty() ? -1.0 : -3.0) << saved.size() << " bytes against " << original.size();
    const std::string layout = Layout(saved);
    EXPECT_EQ(layout, Layout(original));

    const std::string thumbnail = Exif(edited, "-IFD1:all -ThumbnailImage");
    EXPECT_EQ(thumbnail, "");
    if (std::string(c.Name).find("Thumbnail") != std::string::npos) {
      const std::string& t = thumbnailBytes;
      ASSERT_GT(t.size(), 100u);
      EXPECT_EQ(std::search(saved.begin(), saved.end(), t.begin(), t.end()), saved.end()) << "its bytes stay";
    }
    const std::string orientation =
        Exif(edited, "-IFD0:Orientation -XMP-tiff:Orientation -ExifIFD:ExifImageWidth -ExifIFD:ExifImageHeight "
                     "-XMP-tiff:ImageWidth -XMP-exif:ExifImageHeight");
    if (std::string(c.Make) == camera)
      EXPECT_EQ(orientation, c.Edit == QuarterTurn ? "[IFD0] Orientation: 1 [XMP-tiff] Orientation: 1 [ExifIFD] "
                                                     "ExifImageWidth: 64 [ExifIFD] ExifImageHeight: 96 [XMP-tiff] "
                                                     "ImageWidth: 64 [XMP-exif] ExifImageHeight: 96 "
                                                   : "[IFD0] Orientation: 6 [XMP-tiff] Orientation: 6 [ExifIFD] "
                                                     "ExifImageWidth: 96 [ExifIFD] ExifImageHeight: 64 [XMP-tiff] "
                                                     "ImageWidth: 96 [XMP-exif] ExifImageHeight: 64 ");

    std::string readers;
    for (const char* reader : kReaders) {
      const int far = FarPixelsChanged(Decoded(reader, expected, d + "/a.raw"), Decoded(reader, edited, d + "/b.raw"),
                                       c.Edit == QuarterTurn ? 64 : 96, c.Edit == OnePixel ? ex : -1, ey);
      EXPECT_EQ(far, 0) << reader;
      readers += (readers.empty() ? "" : " / ") + std::to_string(far);
    }
    char bytes[48];
    std::snprintf(bytes, sizeof bytes, "%zu -> %zu (%+.2f%%)", original.size(), saved.size(), growth);
    std::cout << "| " << c.Name << " | " << (c.Edit == OnePixel ? "one pixel" : "quarter turn") << " | " << mcus
              << " | " << bytes << " | " << (layout == Layout(original) ? "kept" : layout) << " | "
              << (thumbnail.empty() ? "none" : thumbnail) << " | " << orientation << " | " << readers << " |\n";
  }
}

}  // namespace
}  // namespace jpeg_blocks
