// Icons against ImageMagick and Pillow: ours open there with the same pixels
// and transparent area, theirs open here with the pixels Pillow decodes, and
// saved again show every reader what they showed where no edit reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "documents/FrameGroups.h"
#include "documents/tests/IcoFixtures.h"
#include "documents/tests/PeerReaders.h"
#include "testsupport/PeerTools.h"

using namespace fixtures;

namespace {

// Pillow's side (ico_pillow.py): "make <folder>" writes icons of a 32 x 32
// picture with transparent pixels; "decode <ico> <out>" writes each entry as
// width, height (32 bits each) and RGBA bytes.
const std::string kPillowSide = PythonScript("documents/tests/ico_pillow.py");

class IcoInterop : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HavePillow()) GTEST_FAIL() << "Pillow is not installed";
  }

  struct TDecoded {
    int Width, Height;
    std::vector<uint8_t> Rgba;
  };
  std::vector<TDecoded> PillowDecode(const std::string& ico) {
    const std::string out = Dir.File("decoded.bin");
    int rc = -1;
    const std::string log = Shell(kPillowSide + " decode " + ico + " " + out, &rc);
    EXPECT_EQ(rc, 0) << log;
    std::vector<TDecoded> frames;
    if (rc != 0) return frames;
    const std::vector<uint8_t> b = ReadAll(out);
    for (size_t at = 0; at + 8 <= b.size();) {
      TDecoded d{int(Le32(b, at)), int(Le32(b, at + 4)), {}};
      at += 8;
      const size_t n = 4 * size_t(d.Width) * size_t(d.Height);
      d.Rgba.assign(b.begin() + long(at), b.begin() + long(at + n));
      at += n;
      frames.push_back(std::move(d));
    }
    return frames;
  }

  // Alpha 0 there is a marker here; every other pixel has the same colour.
  static void ExpectSamePixels(const TWorkFrame& ours, const TDecoded& theirs) {
    ASSERT_EQ(ours.Width, theirs.Width);
    ASSERT_EQ(ours.Height, theirs.Height);
    int wrong = 0;
    for (int y = 0; y < ours.Height; ++y)
      for (int x = 0; x < ours.Width; ++x) {
        const uint8_t* p = &theirs.Rgba[4 * (size_t(y) * size_t(ours.Width) + size_t(x))];
        const plat::TColor c = ours.Image->PixelColor(x, y);
        const bool marker = c == clMarkTransparent || c == clMarkInverting;
        const bool same = p[3] == 0 ? marker : !marker && p[3] == 255 && c == plat::RGB(p[0], p[1], p[2]);
        if (!same && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << std::hex << c << ", theirs "
                        << plat::RGB(p[0], p[1], p[2]) << " alpha " << int(p[3]);
      }
    EXPECT_EQ(wrong, 0);
  }

  TempDir Dir;
};

// One sub-icon per depth, each with both markers; every colour is one that
// 5-5-5 keeps exactly.
std::unique_ptr<TIconGroup> OurIcon() {
  auto g = std::make_unique<TIconGroup>();
  const std::pair<int, uint8_t> entries[] = {{16, 1}, {24, 4}, {32, 8}, {48, 16}, {64, 24}, {256, 24}};
  for (auto [size, bits] : entries) {
    Rows rows(size_t(size), std::string(size_t(size), '.'));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) rows[y][x] = "kr.gbyti"[(x / 3 + y) % (bits == 1 ? 1 : 8)];
    for (int y = 0; y < size; ++y) rows[y][y] = 't', rows[y][size - 1 - y] = 'i';
    if (bits == 1)
      for (int x = 0; x < size; ++x) rows[0][x] = '.';
    AddSubIcon(*g, rows, bits);
  }
  return g;
}

}  // namespace

TEST_F(IcoInterop, ImageMagickListsEveryEntry) {
  if (!HaveTool("identify")) GTEST_FAIL() << "ImageMagick is not installed";
  // ImageMagick 6 reads no 16-bit entries at all, so its icon leaves that one out.
  const auto g = OurIcon();
  g->DeleteFrame(3);
  const std::string path = Dir.File("ours.ico");
  g->SaveToFile(path);
  int rc = -1;
  const std::string out = Shell("identify " + path, &rc);
  ASSERT_EQ(rc, 0) << out;
  std::istringstream lines(out);
  std::string line;
  for (int i = 0; i < g->Count(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(std::getline(lines, line));
    const TWorkFrame& f = *g->GetFrame(i);
    const std::string size = std::to_string(f.Width) + "x" + std::to_string(f.Height);
    // It names the depth of paletted entries and the channel depth of the others.
    const std::string depth = std::to_string(f.GetBitsPerPixel() <= 8 ? f.GetBitsPerPixel() : 8) + "-bit";
    EXPECT_NE(line.find("[" + std::to_string(i) + "] ICO " + size + " " + size + "+0+0 " + depth), std::string::npos)
        << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(IcoInterop, PillowSeesOurPixelsAndTransparentArea) {
  const auto g = OurIcon();
  const std::string path = Dir.File("ours.ico");
  g->SaveToFile(path);
  const std::vector<TDecoded> frames = PillowDecode(path);
  ASSERT_EQ(int(frames.size()), g->Count());
  // Pillow orders the entries by size; ours have one size each.
  for (int i = 0; i < g->Count(); ++i) {
    SCOPED_TRACE(i);
    const TWorkFrame& f = *g->GetFrame(i);
    auto same = std::find_if(frames.begin(), frames.end(), [&](const TDecoded& d) { return d.Width == f.Width; });
    ASSERT_NE(same, frames.end());
    ExpectSamePixels(f, *same);
  }
}

TEST_F(IcoInterop, IconsWrittenByPillowAndImageMagickLoad) {
  if (!HaveTool("convert")) GTEST_FAIL() << "ImageMagick is not installed";
  int rc = -1;
  const std::string log = Shell(kPillowSide + " make " + Dir.Path.string(), &rc);
  ASSERT_EQ(rc, 0) << log;
  std::vector<std::pair<std::string, int>> files = {
      {"pil_rgba.ico", 32}, {"pil_rgb.ico", 24}, {"pil_p.ico", 8}, {"pil_1.ico", 1}, {"im.ico", 32}};
  const std::string im = Shell("convert " + Dir.File("ref.png") + " " + Dir.File("im.ico"), &rc);
  ASSERT_EQ(rc, 0) << im;
  for (const auto& [name, bits] : files) {
    SCOPED_TRACE(name);
    TIconGroup g;
    g.LoadFromFile(Dir.File(name));
    ASSERT_EQ(g.Count(), 1);
    EXPECT_EQ(g.GetFrame(0)->GetBitsPerPixel(), bits);
    const std::vector<TDecoded> frames = PillowDecode(Dir.File(name));
    ASSERT_EQ(frames.size(), 1u);
    ExpectSamePixels(*g.GetFrame(0), frames[0]);
  }

  // Pillow's 8-bit icons of every size load with the pixels Pillow was given.
  for (int size : {16, 24, 32, 48}) {
    SCOPED_TRACE(size);
    const std::string name = "pil8_" + std::to_string(size);
    TIconGroup g;
    g.LoadFromFile(Dir.File(name + ".ico"));
    ASSERT_EQ(g.Count(), 1);
    EXPECT_EQ(g.GetFrame(0)->GetBitsPerPixel(), 8);
    const std::vector<uint8_t> b = ReadAll(Dir.File(name + ".bin"));
    ASSERT_EQ(b.size(), 8 + 4u * size_t(size) * size_t(size));
    ExpectSamePixels(*g.GetFrame(0), {size, size, std::vector<uint8_t>(b.begin() + 8, b.end())});
  }

  // Modern PNG entries are refused by name, and nothing is added.
  TIconGroup g;
  try {
    g.LoadFromFile(Dir.File("pil_png.ico"));
    ADD_FAILURE() << "a PNG entry loaded";
  } catch (const plat::EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("PNG"), std::string::npos) << e.what();
  }
  EXPECT_EQ(g.Count(), 0);
}

namespace {

// An RGBA picture with clear pixels of many colours, partial alpha below
// the middle and opaque pixels above it, as a PNG.
void WriteRgbaPng(const TempDir& dir, const std::string& name, int size) {
  std::string pam = "P7\nWIDTH " + std::to_string(size) + "\nHEIGHT " + std::to_string(size) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      pam += char(x * 255 / size);
      pam += char(y * 255 / size);
      pam += char(200);
      pam += char((x + y) % 5 == 0 ? 0 : y > size / 2 ? (x * 37 + y * 11) % 256 : 255);
    }
  WriteAll(dir.File(name + ".pam"), std::vector<uint8_t>(pam.begin(), pam.end()));
  int rc = -1;
  const std::string log = Shell("convert '" + dir.File(name + ".pam") + "' '" + dir.File(name + ".png") + "'", &rc);
  ASSERT_EQ(rc, 0) << log;
}

}  // namespace

// Icons of a 32 x 32 and a 16 x 16 entry, saved unedited and with the first
// pixel of the small one changed: every reader shows the large entry as it
// showed the file's, and the small one but for that pixel; an unedited save
// is the file's own bytes. GraphicsMagick is the reader that goes by the
// AND mask of a 32-bit entry.
TEST(IcoKept, SavesKeepTheMasksAndColoursNoEditChanged) {
  RequireReaders();
  struct TCase {
    const char* Name;
    std::string Make;  // from big.png and small.png to out.ico
  };
  const TCase cases[] = {
      {"icotool -c -b 24", "icotool -c -b 24 -o out.ico big.png small.png"},
      {"icotool -c -b 32", "icotool -c -b 32 -o out.ico big.png small.png"},
      {"ImageMagick", "convert big.png small.png out.ico"},
  };
  TempDir dir;
  WriteRgbaPng(dir, "big", 32);
  WriteRgbaPng(dir, "small", 16);
  const std::string scratch = dir.File("shown.rgba");
  std::ostringstream table;
  table << "| file | reader | unedited save: large entry | small entry edited: large / small entry |\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.File("out.ico"), same = dir.File("same.ico"), edited = dir.File("edited.ico");
    int rc = -1;
    const std::string log = Shell("cd '" + dir.Path.string() + "' && " + c.Make, &rc);
    ASSERT_EQ(rc, 0) << log;
    TIconGroup g;
    g.LoadFromFile(file);
    ASSERT_EQ(g.Count(), 2);
    g.SaveToFile(same);
    const bool own = ReadAll(same) == ReadAll(file);
    EXPECT_TRUE(own);
    g.GetFrame(1)->Image->SetPixelColor(0, 0, plat::clGray);
    g.SaveToFile(edited);
    for (TReader r : kReaders) {
      SCOPED_TRACE(ReaderName(r));
      const TShown large = Shown(r, file, 0, 32, 32, scratch);
      if (r == TReader::ImageMagick) {
        EXPECT_FALSE(large.Rgba.empty()) << "ImageMagick refuses the file";
      }
      const int unedited = DifferingPixels(large, Shown(r, same, 0, 32, 32, scratch));
      const int kept = DifferingPixels(large, Shown(r, edited, 0, 32, 32, scratch));
      EXPECT_EQ(unedited, 0);
      EXPECT_EQ(kept, 0);
      table << "| " << c.Name << " | " << ReaderName(r) << (large.Rgba.empty() ? " (refuses it)" : "") << " | "
            << (own ? "its own bytes, " : "rewritten, ") << unedited << " px differ | " << kept << " / ";
      // GdkPixbuf shows only the largest entry.
      if (r == TReader::GdkPixbuf) {
        table << "- |\n";
        continue;
      }
      const TShown small = Shown(r, file, 1, 16, 16, scratch), after = Shown(r, edited, 1, 16, 16, scratch);
      const int others = DifferingPixels(small, after, 0);
      EXPECT_EQ(others, 0);
      EXPECT_TRUE(small.Rgba.empty() || DifferingPixels(small, after) == others + 1) << "the edit is lost";
      table << others << " others differ |\n";
    }
  }
  std::cout << table.str();
}
