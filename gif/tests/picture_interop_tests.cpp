// Animations written here play alike in ImageMagick and keep their delays,
// disposal and loop count as giflib and gifsicle read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "gif/tests/picture_helpers.h"
#include "testsupport/PeerTools.h"

namespace fs = std::filesystem;

namespace {

const plat::TColor kYellow = plat::RGB(255, 255, 0);

// Gathers everything the command writes to standard output; if the pipe cannot be opened the
// result is empty, and the exit status is ignored. Callers append 2>&1 so that errors are captured
// too.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Screen 8 x 6: an opaque pattern, a transparent patch that is taken away
// again (restore to previous), a patch that stays, and a loop count of 2.
std::unique_ptr<TGIFImage> Sample() {
  // Index 3 is yellow, the colour the patches use.
  auto picture = NewPicture(8, 6, {kRed, kGreen, kBlue, kYellow});
  TGIFSubImage* f0 = AddFrame(*picture, 0, 0, 8, 6, Bytes({0, 1, 0, 2, 1}));
  auto* loop = new TGIFAppExtNSLoop(f0);
  loop->LoopCount = 2;
  f0->ExtensionList.Append(loop);
  // Disposal 1 leaves the frame in place, with a delay of 20 hundredths of a second.
  AddControl(*f0, 1, 20);
  // This is a 3 x 3 patch at (2,1) with disposal 3 (restore to previous) and transparent index 2,
  // so its blue pixels show what lies beneath, and the whole patch is undone before the next
  // frame.
  AddControl(*AddFrame(*picture, 2, 1, 3, 3, Bytes({3, 3, 2, 3})), 3, 35, 2);
  // This is a 2 x 2 patch at (5,3) with disposal 1, so it stays.
  AddControl(*AddFrame(*picture, 5, 3, 2, 2, Bytes({3, 1})), 1, 7);
  return picture;
}

// What our painter shows after each frame: played inline onto a bitmap.
std::vector<std::vector<plat::TColor>> OurFrames(TGIFImage& picture) {
  // The counter is static, so it keeps rising across calls. Each read jumps 10000 ms, so every
  // frame delay has already elapsed when it is checked.
  static std::atomic<uint32_t> ticks{0};
  plat::SetTickCountSource([] { return ticks.fetch_add(10000); });  // no real waiting
  std::vector<std::vector<plat::TColor>> frames;
  plat::TBitmap target(8, 6, plat::pf24bit);
  picture.OnPainterAfterFrame = [&](TGIFPainter&) { frames.push_back(BitmapColors(target)); };
  // The painter runs inline and returns when playback ends. With dfRepeat and a loop count of 2 it
  // plays three frames twice, giving six snapshots.
  picture.StartPainter(nullptr, target.Canvas(), dfAnimated | dfMasked | dfRepeat, plat::Rect(0, 0, 8, 6));
  // The real clock and a null callback are restored, because the callback captures locals that are
  // about to go out of scope.
  plat::SetTickCountSource(nullptr);
  picture.OnPainterAfterFrame = nullptr;
  return frames;
}

// A binary PPM as colours.
std::vector<plat::TColor> ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  std::vector<plat::TColor> out;
  for (int i = 0; i < w * h; ++i) {
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    out.push_back(plat::RGB(rgb[0], rgb[1], rgb[2]));
  }
  return out;
}

class PictureInterop : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps parallel test runs out of each other's directories.
    dir = fs::temp_directory_path() / ("brixel_gifpic_" + std::to_string(getpid()));
    fs::create_directories(dir);
    path = (dir / "anim.gif").string();
    picture = Sample();
    picture->SaveToFile(path);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  std::string path;
  std::unique_ptr<TGIFImage> picture;
};

TEST_F(PictureInterop, ImageMagickComposesTheSameFrames) {
  if (!fixtures::HaveTool("/usr/bin/convert")) GTEST_FAIL() << "ImageMagick missing";
  auto ours = OurFrames(*picture);
  ASSERT_EQ(ours.size(), 6u);  // two passes of three frames
  // With -coalesce, each output file is the fully composed screen after its frame, which is what
  // OurFrames captures. Only one pass is written, so only the first three snapshots are compared.
  Shell("/usr/bin/convert '" + path + "' -coalesce '" + (dir / "frame_%d.ppm").string() + "' 2>&1");
  for (int i = 0; i < 3; ++i) {
    std::vector<plat::TColor> theirs = ReadPpm((dir / ("frame_" + std::to_string(i) + ".ppm")).string());
    EXPECT_EQ(theirs, ours[size_t(i)]) << "frame " << i;
  }
  // The second frame shows the patch with its transparent pixels, the third has lost it again.
  EXPECT_EQ(ours[1][size_t(1 * 8 + 2)], kYellow);
  // After disposal 3 that pixel shows frame 0's colour again.
  EXPECT_EQ(ours[2][size_t(1 * 8 + 2)], ours[0][size_t(1 * 8 + 2)]);
}

TEST_F(PictureInterop, DelaysDisposalAndLoopCountSurvive) {
  if (!fixtures::HaveTool("/usr/bin/giftext") || !fixtures::HaveTool("/usr/bin/gifsicle")) GTEST_FAIL() << "giflib-tools or gifsicle missing";
  std::string text = Shell("/usr/bin/giftext '" + path + "' 2>&1");
  // The lazy gaps keep each match inside one extension's block of giftext output, capturing
  // disposal mode, transparency flag and delay in order.
  std::regex control("Disposal Mode: (\\d+)[\\s\\S]*?Transparency on: (\\w+)[\\s\\S]*?DelayTime: (\\d+)");
  std::vector<std::string> seen;
  for (std::sregex_iterator it(text.begin(), text.end(), control), end; it != end; ++it)
    seen.push_back((*it)[1].str() + "/" + (*it)[2].str() + "/" + (*it)[3].str());
  EXPECT_EQ(seen, (std::vector<std::string>{"1/no/20", "3/yes/35", "1/no/7"})) << text;
  EXPECT_NE(text.find("GIF file terminated normally"), std::string::npos) << text;
  // gifsicle -I prints the file's info, including the loop count of the NETSCAPE extension.
  EXPECT_NE(Shell("/usr/bin/gifsicle -I '" + path + "' 2>&1").find("loop count 2"), std::string::npos);
}

TEST_F(PictureInterop, OptimisedOutputIsComparedWithGifsicle) {
  if (!fixtures::HaveTool("/usr/bin/gifsicle") || !fixtures::HaveTool("/usr/bin/convert")) GTEST_FAIL() << "gifsicle or ImageMagick missing";
  // Six full frames that differ in a small moving square.
  auto full = NewPicture(32, 32, {kRed, kGreen, kBlue});
  for (int k = 0; k < 6; ++k) {
    TGIFSubImage* f = AddFrame(*full, 0, 0, 32, 32, Bytes({0}));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) f->PixelAt(4 * k + x, 10 + y) = 1;
    AddControl(*f, 0, 10);
  }
  std::string plain = (dir / "full.gif").string(), theirs = (dir / "sicle.gif").string();
  full->SaveToFile(plain);
  full->OptimizeFrames(opMaskUnchanged | opTrimBorders, 0, 0, 8);
  std::string mine = (dir / "mine.gif").string();
  full->SaveToFile(mine);
  // gifsicle optimises the unoptimised copy; its size is only recorded and printed, never
  // asserted.
  Shell("/usr/bin/gifsicle -O2 '" + plain + "' -o '" + theirs + "' 2>&1");
  ASSERT_TRUE(fs::exists(theirs));
  auto ownSize = fs::file_size(mine), sicleSize = fs::file_size(theirs);
  // The only size requirement is that the optimised file be smaller than the plain one.
  EXPECT_LT(ownSize, fs::file_size(plain));
  RecordProperty("optimised_bytes", std::to_string(ownSize));
  RecordProperty("gifsicle_O2_bytes", std::to_string(sicleSize));
  std::printf("optimised %ju bytes, gifsicle -O2 %ju bytes, unoptimised %ju bytes\n", uintmax_t(ownSize),
              uintmax_t(sicleSize), uintmax_t(fs::file_size(plain)));
  // Both play the same frames.
  Shell("/usr/bin/convert '" + mine + "' -coalesce '" + (dir / "m_%d.ppm").string() + "' 2>&1");
  Shell("/usr/bin/convert '" + plain + "' -coalesce '" + (dir / "p_%d.ppm").string() + "' 2>&1");
  for (int i = 0; i < 6; ++i) {
    const std::vector<plat::TColor> optimised = ReadPpm((dir / ("m_" + std::to_string(i) + ".ppm")).string());
    // The size check also catches a missing frame file, which ReadPpm returns as an empty vector.
    ASSERT_EQ(optimised.size(), 32u * 32u) << "frame " << i << " of the optimised file";
    EXPECT_EQ(optimised, ReadPpm((dir / ("p_" + std::to_string(i) + ".ppm")).string())) << i;
  }
}

}  // namespace
