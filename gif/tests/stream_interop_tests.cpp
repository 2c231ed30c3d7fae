// Files written here are read by giflib, gifsicle and ImageMagick; files they
// and Pillow write are read here with the same frames, pixels and extensions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gif/tests/stream_helpers.h"
#include "testsupport/PeerTools.h"

namespace fs = std::filesystem;

namespace {

// These are fixed install paths, and SetUp fails the test when any of them is absent.
constexpr const char* kGifsicle = "/usr/bin/gifsicle";
constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kGif2Rgb = "/usr/bin/gif2rgb";
constexpr const char* kGifText = "/usr/bin/giftext";
constexpr const char* kPython = "/usr/bin/python3";

// Standard output of a shell command; the exit status in *status.
std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  // popen runs the command through the shell; callers wrap paths in single quotes.
  FILE* p = popen(command.c_str(), "r");
  // If the process cannot start, the result is empty and *status is left untouched.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose answers the raw wait status, so 0 means a normal exit with code 0.
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

TBytes ReadFileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The extra parentheses around the first iterator stop this from parsing as a function
  // declaration.
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& p, const TBytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class StreamInterop : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {kGifsicle, kConvert, kGif2Rgb, kGifText, kPython})
      if (!fixtures::HaveTool(tool)) GTEST_FAIL() << tool << " is not installed";
    // One directory per process and test name keeps concurrent runs apart. Dir stays empty if
    // SetUp fails first, so TearDown then removes nothing.
    Dir = fs::temp_directory_path() / ("brixel_stream_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override {
    if (!Dir.empty()) fs::remove_all(Dir);
  }
  fs::path Dir;
};

// What gifsicle reports about a file.
struct TToolFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  int LocalColors = 0;
  // -1 when no transparent index applies.
  int Transparent = -1;
  int Disposal = 0;
  // In hundredths of a second.
  int Delay = 0;
  std::string Comments;
};
struct TToolInfo {
  int Loop = -1;  // -1 none, 0 forever
  std::vector<TToolFrame> Frames;
};

TToolInfo GifsicleInfo(const fs::path& file) {
  TToolInfo info;
  // Standard error is discarded, so a failed run parses as no loop and no frames.
  std::istringstream lines(RunTool(std::string(kGifsicle) + " --info '" + file.string() + "' 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream w(line);
    std::string a, b;
    w >> a;
    if (a == "loop") {
      w >> b;
      // forever is mapped to 0, matching a stored loop count of 0.
      if (b == "forever")
        info.Loop = 0;
      else
        w >> info.Loop;
    } else if (a == "+") {
      TToolFrame f;
      std::string image, number, size;
      // A frame line reads "+ image #N WxH", followed by optional words for position, interlacing
      // and transparency.
      w >> image >> number >> size;
      std::sscanf(size.c_str(), "%dx%d", &f.Width, &f.Height);
      while (w >> b) {
        if (b == "at") {
          w >> b;
          std::sscanf(b.c_str(), "%d,%d", &f.Left, &f.Top);
        } else if (b == "interlaced") {
          f.Interlaced = true;
        } else if (b == "transparent") {
          w >> f.Transparent;
        }
      }
      info.Frames.push_back(f);
    } else if (!info.Frames.empty()) {
      TToolFrame& f = info.Frames.back();
      if (a == "comment") {
        // Takes the text after "comment" and one following character (7 + 1).
        f.Comments += line.substr(line.find("comment") + 8);
      } else if (a == "local") {
        std::sscanf(line.c_str(), " local color table [%d]", &f.LocalColors);
      } else {
        std::string word = a;
        while (!word.empty()) {
          if (word == "disposal") {
            w >> b;
            // Named disposals map to their method numbers; any other word is parsed as a number.
            f.Disposal = b == "asis" ? 1 : b == "background" ? 2 : b == "previous" ? 3 : std::atoi(b.c_str());
          } else if (word == "delay") {
            w >> b;
            // The delay is printed in seconds, so "0.07s" becomes 7 hundredths after rounding.
            f.Delay = int(std::lround(std::atof(b.c_str()) * 100));
          }
          // Words are scanned to the end of the line, because disposal and delay can share one
          // line.
          if (!(w >> word)) word.clear();
        }
      }
    }
  }
  return info;
}

// The same facts as read here: only frames with an image count, their
// extensions are the ones that stood before them.
TToolInfo OurInfo(TGIFOwner& pic) {
  TToolInfo info;
  // Comments gather across frames until a frame with an image takes them, which matches how the
  // comment lines are attached above.
  TToolFrame pending;
  for (int i = 0; i < pic.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = pic.Frames.FrameAt(i);
    for (int k = 0; k < f->ExtensionList.ItemCount(); ++k) {
      TGIFExtension* e = f->ExtensionList.ExtensionAt(k);
      if (auto* c = dynamic_cast<TGIFCommentExtension*>(e))
        for (const std::string& l : c->Lines) pending.Comments += l;
      // Only the first loop block found sets the count.
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(e); loop && info.Loop < 0) info.Loop = loop->LoopCount;
    }
    // A frame without an image adds no entry, and its comments carry over to the next one.
    if (f->IsEmpty()) continue;
    TToolFrame t = pending;
    pending = TToolFrame{};
    plat::TRect r = f->BoundsRect();
    t.Left = r.Left, t.Top = r.Top, t.Width = r.Width(), t.Height = r.Height();
    t.Interlaced = f->IsInterlaced();
    // A local table is reported at its written size, a power of two from BitDepth, so 5 entries
    // show as 8.
    t.LocalColors = f->LocalColorMap.Count() ? 1 << f->LocalColorMap.BitDepth() : 0;
    if (auto* g = f->GraphicControl) {
      t.Disposal = g->DisposalMethod();
      t.Delay = g->FrameDelay();
      // The transparent index is reported only while the frame's transparency flag is on.
      if (f->Transparent) t.Transparent = g->TransparentIndex();
    }
    info.Frames.push_back(t);
  }
  return info;
}

void ExpectSameInfo(const TToolInfo& tool, const TToolInfo& ours, const std::string& what) {
  EXPECT_EQ(ours.Loop, tool.Loop) << what;
  // ASSERT stops the comparison when frame counts differ, so the loop below never indexes past
  // either list.
  ASSERT_EQ(ours.Frames.size(), tool.Frames.size()) << what;
  for (size_t i = 0; i < tool.Frames.size(); ++i) {
    const TToolFrame &t = tool.Frames[i], &o = ours.Frames[i];
    std::string at = what + " frame " + std::to_string(i);
    EXPECT_EQ(plat::Rect(o.Left, o.Top, o.Width, o.Height), plat::Rect(t.Left, t.Top, t.Width, t.Height)) << at;
    EXPECT_EQ(o.Interlaced, t.Interlaced) << at;
    EXPECT_EQ(o.LocalColors, t.LocalColors) << at;
    EXPECT_EQ(o.Transparent, t.Transparent) << at;
    EXPECT_EQ(o.Disposal, t.Disposal) << at;
    EXPECT_EQ(o.Delay, t.Delay) << at;
    EXPECT_EQ(o.Comments, t.Comments) << at;
  }
}

// Every frame's pixels as ImageMagick decodes them (frame size, RGBA) against
// the colours of our indices; transparent pixels compare by alpha only.
void ExpectSamePixels(const fs::path& file, TGIFOwner& pic, const std::string& what) {
  // The tool numbers only frames that have an image, so this counter advances only for those.
  int image = 0;
  for (int i = 0; i < pic.Frames.ItemCount(); ++i) {
    TGIFSubImage* f = pic.Frames.FrameAt(i);
    if (f->IsEmpty()) continue;
    // file[n] selects the tool's n-th image, and rgba:- writes its raw RGBA bytes to standard
    // output.
    std::string rgba = RunTool(std::string(kConvert) + " '" + file.string() + "[" + std::to_string(image++) + "]' rgba:-");
    int w = f->BoundValue(3), h = f->BoundValue(4);
    // Four bytes per pixel of the frame.
    ASSERT_EQ(rgba.size(), size_t(w) * h * 4) << what << " frame " << i;
    TGIFColorMap& map = f->ActiveColorMap();
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* px = reinterpret_cast<const uint8_t*>(rgba.data()) + 4 * (size_t(y) * w + x);
        int index = f->PixelAt(x, y);
        // A transparent pixel only needs alpha 0, whatever colour it decodes to.
        if (f->Transparent && index == f->GraphicControl->TransparentIndex()) {
          bad += px[3] != 0;
          continue;
        }
        plat::TColor c = map.ColorAt(index);
        // An opaque pixel needs full alpha and exactly the table colour of its index.
        bad += px[3] != 255 || plat::RGB(px[0], px[1], px[2]) != c;
      }
    EXPECT_EQ(bad, 0) << what << " frame " << i;
  }
}

// Two frames on a 9 x 8 screen: one interlaced with a local table,
// transparency, a comment and the loop block; one placed inside on the global table.
void BuildPicture(TGIFOwner& pic) {
  pic.ScreenHeader.SetScreenWidth(9);
  pic.ScreenHeader.SetScreenHeight(8);
  SetColors(pic.ScreenHeader.ColorMap, {plat::clBlack, plat::clWhite, plat::clRed, plat::clBlue});
  TBytes a, b;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 5; ++x) a.push_back(uint8_t((x + 2 * y) % 8));
  TGIFSubImage* first = AddFrame(pic, 0, 0, 5, 7, a);
  for (int i = 0; i < 8; ++i) first->LocalColorMap.AddColor(plat::RGB(uint8_t(30 * i), uint8_t(255 - 30 * i), 77));
  first->SetInterlacedFlag(true);
  auto* loop = new TGIFAppExtNSLoop(first);
  loop->LoopCount = 4;
  first->ExtensionList.Append(loop);
  auto* comment = new TGIFCommentExtension(first);
  comment->Lines.Add("made here");
  first->ExtensionList.Append(comment);
  auto* gce = new TGIFGraphicControlExtension(first);
  first->ExtensionList.Append(gce);
  gce->SetHasTransparency(true);
  // The index is set after the local table exists, so 2 is checked against its 8 entries.
  gce->SetTransparentIndex(2);
  gce->SetFrameDelay(7);
  gce->SetDisposalMethod(1);

  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.push_back(uint8_t((x + y) % 4));
  TGIFSubImage* second = AddFrame(pic, 2, 3, 3, 2, b);
  auto* gce2 = new TGIFGraphicControlExtension(second);
  second->ExtensionList.Append(gce2);
  gce2->SetFrameDelay(12);
  gce2->SetDisposalMethod(3);
}

}  // namespace

TEST_F(StreamInterop, WrittenHereReadsElsewhere) {
  for (int compression : {0, 1}) {
    TTestPicture pic;
    BuildPicture(pic);
    // 0 and 1 select LZW and run-length, as the labels below name them.
    pic.CompressionMethod = compression;
    fs::path file = Dir / ("ours" + std::to_string(compression) + ".gif");
    WriteFileBytes(file, SavePicture(pic));
    std::string what = compression ? "run-length" : "LZW";

    ExpectSameInfo(GifsicleInfo(file), OurInfo(pic), what);
    ExpectSamePixels(file, pic, what);
    int status = -1;
    std::string text = RunTool(std::string(kGifText) + " '" + file.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    // "Image #2" shows the tool found the second frame.
    EXPECT_NE(text.find("Image #2"), std::string::npos) << text;
    EXPECT_NE(text.find("Image is Interlaced"), std::string::npos) << text;
  }

  // giflib's decoder on a full 256-colour frame covering the screen.
  TTestPicture single;
  TBytes pixels(17 * 13);
  // 17 * 13 = 221 pixels, and stepping by 37 mod 256 spreads their indices over the 256-entry
  // table.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 % 256);
  TGIFSubImage* f = AddFrame(single, 0, 0, 17, 13, pixels);
  for (int i = 0; i < 256; ++i) f->LocalColorMap.AddColor(plat::RGB(uint8_t(i), uint8_t(i * 7), uint8_t(255 - i)));
  f->SetInterlacedFlag(true);
  fs::path file = Dir / "single.gif";
  WriteFileBytes(file, SavePicture(single));
  fs::path rgb = Dir / "single.rgb";
  int status = -1;
  RunTool(std::string(kGif2Rgb) + " -1 -o '" + rgb.string() + "' '" + file.string() + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  TBytes got = ReadFileBytes(rgb);
  // Three bytes per pixel in the output file.
  ASSERT_EQ(got.size(), pixels.size() * 3);
  int bad = 0;
  for (size_t i = 0; i < pixels.size(); ++i)
    bad += plat::RGB(got[3 * i], got[3 * i + 1], got[3 * i + 2]) != f->LocalColorMap.ColorAt(pixels[i]);
  EXPECT_EQ(bad, 0);
}

TEST_F(StreamInterop, ToolFilesReadHereAndWriteBack) {
  // Opens a single-quoted path inside Dir; each command closes the quote after the file name.
  const std::string d = "'" + Dir.string() + "/";
  // An ASSERT inside the lambda only leaves the lambda, so a failed command is reported and the
  // test goes on.
  auto sh = [&](const std::string& cmd) {
    int status = -1;
    std::string out = RunTool(cmd + " 2>&1", &status);
    ASSERT_EQ(status, 0) << cmd << "\n" << out;
  };
  // A three-frame animation with delay, loop count, comment and interlacing.
  sh(std::string(kConvert) + " -delay 20 -loop 3 -comment 'hello there' -size 7x5 xc:red xc:lime xc:blue -interlace GIF " +
     d + "magick.gif'");
  sh(std::string(kConvert) + " -size 40x30 gradient:red-blue -colors 200 " + d + "gradient.gif'");
  sh(std::string(kConvert) + " -size 23x17 plasma:fractal -seed 3 -colors 60 " + d + "plasma.gif'");
  // Frames from files with their own colours keep local tables; -O2 crops and adds transparency.
  sh(std::string(kGifsicle) + " -O2 --loopcount=forever --delay 5 --disposal previous " + d + "gradient.gif' " + d +
     "plasma.gif' " + d + "magick.gif' -o " + d + "sicle.gif'");
  sh(std::string(kGifsicle) + " --interlace --crop 3,2+30x20 " + d + "gradient.gif' -o " + d + "sicle_crop.gif'");
  // Pillow writes three 6x4 paletted frames with one palette entry changing per frame, durations
  // 30/40/50 ms, loop 2, transparency 0, disposal 2 and a comment, and optimize=False.
  std::string pil = "from PIL import Image\n"
                    "frames=[]\n"
                    "for k in range(3):\n"
                    "  im=Image.new('P',(6,4))\n"
                    "  im.putpalette([0,0,0, 255,0,0, 0,255,0, 40*k,0,255, 9,9,9]+[0]*(251*3))\n"
                    "  im.putdata([(x*y+k)%5 for y in range(4) for x in range(6)])\n"
                    "  frames.append(im)\n"
                    "frames[0].save('" + Dir.string() + "/pillow.gif',save_all=True,append_images=frames[1:],"
                    "duration=[30,40,50],loop=2,transparency=0,disposal=2,comment=b'from pillow',optimize=False)\n";
  WriteFileBytes(Dir / "make.py", Text(pil));
  sh(std::string(kPython) + " '" + (Dir / "make.py").string() + "'");

  for (const char* name : {"magick.gif", "gradient.gif", "plasma.gif", "sicle.gif", "sicle_crop.gif", "pillow.gif"}) {
    fs::path file = Dir / name;
    TTestPicture pic;
    LoadPicture(pic, ReadFileBytes(file));
    // A file from any of these tools must load without a single warning.
    EXPECT_TRUE(pic.Warnings.empty()) << name << ": " << (pic.Warnings.empty() ? "" : pic.Warnings[0]);
    ExpectSameInfo(GifsicleInfo(file), OurInfo(pic), name);
    ExpectSamePixels(file, pic, name);

    // Written back: the tools see the same file, and every extension comes back byte for byte.
    fs::path back = Dir / (std::string("back_") + name);
    WriteFileBytes(back, SavePicture(pic));
    // The written-back file is compared against the tool's file through the tool's own listing,
    // not through our reading.
    ExpectSameInfo(GifsicleInfo(file), GifsicleInfo(back), std::string("back ") + name);
    ExpectSamePixels(back, pic, std::string("back ") + name);
    TTestPicture again;
    LoadPicture(again, ReadFileBytes(back));
    ASSERT_EQ(again.Frames.ItemCount(), pic.Frames.ItemCount()) << name;
    for (int i = 0; i < pic.Frames.ItemCount(); ++i) {
      TGIFExtensionList &x = pic.Frames.FrameAt(i)->ExtensionList, &y = again.Frames.FrameAt(i)->ExtensionList;
      ASSERT_EQ(x.ItemCount(), y.ItemCount()) << name;
      // Loaded a second time, each extension must write the same bytes as before.
      for (int k = 0; k < x.ItemCount(); ++k) EXPECT_EQ(SaveItem(*x.ExtensionAt(k)), SaveItem(*y.ExtensionAt(k))) << name;
    }
  }
}
