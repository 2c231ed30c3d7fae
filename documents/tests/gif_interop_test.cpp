// GIF documents against the peers: a corpus of files that ImageMagick,
// gifsicle and Pillow write opens here as they show it, and what we save
// back reads the same there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "documents/tests/GifFixtures.h"
#include "testsupport/PeerTools.h"

using namespace fixtures;

namespace {

// Paths to the peer tools; SetUpTestSuite checks each with HaveTool before it builds the corpus,
// and a missing one leaves every test failing in SetUp.
const std::string kConvert = "/usr/bin/convert", kGifsicle = "/usr/bin/gifsicle", kGiftext = "/usr/bin/giftext",
                  kPython = "/usr/bin/python3";

// Wraps a path in single quotes so that a temporary directory path goes to the shell as one
// argument.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The corpus gif_interop_corpus.py writes: every kind of file the peers make.
std::vector<std::string> Corpus() {
  return {"im_dispose.gif", "im_transparent.gif", "im_interlaced.gif", "im_single.gif", "gs_O2.gif",
          "gs_O3.gif",      "gs_transparent.gif", "pil_anim.gif",      "pil_single.gif"};
}

// Per-frame facts that both gifsicle's report and the document can give; the defaulted == compares
// disposal, delay and comment together.
struct TFrameFacts {
  int Disposal = 0, Delay = 0;  // delay in ms
  std::string Comment;
  bool operator==(const TFrameFacts&) const = default;
};
// Whole-file facts; equality needs the same screen size, loop text and frame list in order, so a
// missing or extra frame fails the comparison.
struct TFileFacts {
  std::vector<TFrameFacts> Frames;
  std::string Loop;  // "forever", a count, or "" for no looping extension
  int Width = 0, Height = 0;
  bool operator==(const TFileFacts&) const = default;
};

// Lets EXPECT_EQ print facts on failure, for example "4x2 loop 'forever' [2 100 '']".
std::ostream& operator<<(std::ostream& os, const TFileFacts& f) {
  os << f.Width << "x" << f.Height << " loop '" << f.Loop << "'";
  for (const TFrameFacts& fr : f.Frames) os << " [" << fr.Disposal << " " << fr.Delay << " '" << fr.Comment << "']";
  return os;
}

// What gifsicle --info says about the file.
TFileFacts GifsicleFacts(const std::string& path) {
  // Parses the text of gifsicle --info; lines that match no pattern leave the defaults (0, 0 and
  // "").
  const std::string info = Shell(kGifsicle + " --info " + Quote(path));
  TFileFacts facts;
  std::smatch m;
  if (std::regex_search(info, m, std::regex("logical screen (\\d+)x(\\d+)"))) {
    facts.Width = std::stoi(m[1]);
    facts.Height = std::stoi(m[2]);
  }
  // "loop forever" sets "forever" and a later "loop count N" match overrides it with N; with
  // neither, Loop stays "", meaning no looping extension.
  if (info.find("loop forever") != std::string::npos) facts.Loop = "forever";
  if (std::regex_search(info, m, std::regex("loop count (\\d+)"))) facts.Loop = m[1];
  std::istringstream lines(info);
  std::string line;
  // Indexed by disposal code 0 to 3; a disposal name outside these four leaves the frame's
  // Disposal at 0.
  const char* names[] = {"none", "asis", "background", "previous"};
  while (std::getline(lines, line)) {
    // Each "+ image #" line opens a new frame, and lines before the first one (screen, loop) are
    // skipped by the check below.
    if (line.find("+ image #") != std::string::npos) facts.Frames.emplace_back();
    if (facts.Frames.empty()) continue;
    TFrameFacts& f = facts.Frames.back();
    if (std::regex_search(line, m, std::regex("disposal (\\w+)")))
      for (int d = 0; d < 4; ++d)
        if (m[1] == names[d]) f.Disposal = d;
    // Seconds to whole milliseconds, rounded: "0.07s" gives 70.
    if (std::regex_search(line, m, std::regex("delay ([0-9.]+)s"))) f.Delay = int(std::stod(m[1]) * 1000 + 0.5);
    if (std::regex_search(line, m, std::regex("^\\s+comment (.*)$"))) f.Comment = m[1];
  }
  return facts;
}

// One GIF as our document: a group, or a single image for one frame.
struct TOpened {
  // Only one of Group and Single is set by Open; Frames points at bitmaps owned by that one, so it
  // is valid only while this TOpened lives.
  std::unique_ptr<TGifImageGroup> Group;
  std::unique_ptr<TWorkGifImage> Single;
  std::vector<const plat::TBitmap*> Frames;
};

TOpened Open(const std::string& path, bool single) {
  TOpened o;
  if (single) {
    o.Single = std::make_unique<TWorkGifImage>();
    o.Single->LoadFromFile(path);
    o.Frames.push_back(o.Single->Image.get());
  } else {
    o.Group = LoadGroup(path);
    for (int i = 0; i < o.Group->Count(); ++i) o.Frames.push_back(o.Group->GetFrame(i)->Image.get());
  }
  return o;
}

// A single image keeps no timing: only what it holds is compared.
TFileFacts WithoutTiming(TFileFacts facts) {
  // Loop is left as gifsicle read it, so a single-frame file compares equal only when gifsicle
  // reports no looping extension, since OurFacts leaves Loop empty for a single image.
  for (TFrameFacts& f : facts.Frames) f.Disposal = f.Delay = 0;
  return facts;
}

TFileFacts OurFacts(const TOpened& o) {
  TFileFacts facts;
  if (o.Single) {
    facts.Width = o.Single->Width;
    facts.Height = o.Single->Height;
    // A single image reports one frame with zero timing and only its first comment.
    facts.Frames.push_back({0, 0, o.Single->Comments.Empty() ? "" : o.Single->Comments[0]});
    return facts;
  }
  facts.Width = o.Group->Width;
  facts.Height = o.Group->Height;
  // A LoopCount of 0 is written "forever" to match gifsicle's wording for an endless loop.
  if (o.Group->LoopExtension) facts.Loop = o.Group->LoopCount == 0 ? "forever" : std::to_string(o.Group->LoopCount);
  for (int i = 0; i < o.Group->Count(); ++i) {
    TWorkGifFrame& f = GifFrame(*o.Group, i);
    facts.Frames.push_back({f.Disposal, f.Delay, f.Comments.Empty() ? "" : f.Comments[0]});
  }
  return facts;
}

// Coalesced RGBA frames of a peer: ImageMagick or Pillow.
using TRgbaFrames = std::vector<std::vector<uint8_t>>;
// Cuts raw bytes into whole frames and drops a trailing partial one: with 32-byte frames (4 x 2
// RGBA), 70 bytes give 2 frames; a frameBytes of 0 gives none instead of looping forever.
TRgbaFrames Split(const std::string& raw, size_t frameBytes) {
  TRgbaFrames frames;
  for (size_t at = 0; frameBytes && at + frameBytes <= raw.size(); at += frameBytes)
    frames.emplace_back(raw.begin() + long(at), raw.begin() + long(at + frameBytes));
  return frames;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TRgbaFrames MagickFrames(const TempDir& dir, const std::string& path, int w, int h) {
  const std::string out = dir.File("magick.rgba");
  // -coalesce gives each frame at full screen size with what earlier frames left, so w and h must
  // be the logical screen size for Split to cut at frame boundaries.
  Shell(kConvert + " " + Quote(path) + " -coalesce -depth 8 " + Quote("rgba:" + out));
  return Split(ReadFile(out), size_t(w) * size_t(h) * 4);
}

TRgbaFrames PillowFrames(const TempDir& dir, const std::string& path, int w, int h) {
  const std::string out = dir.File("pillow.rgba");
  // Pillow's iterator also yields full-screen frames; each is converted to RGBA so it has the same
  // 4-byte layout as ImageMagick's output.
  Shell(kPython + " -c \"import sys; from PIL import Image, ImageSequence; im = Image.open(sys.argv[1]); "
                  "open(sys.argv[2], 'wb').write(b''.join(f.convert('RGBA').tobytes() for f in ImageSequence.Iterator(im)))\" " +
        Quote(path) + " " + Quote(out));
  return Split(ReadFile(out), size_t(w) * size_t(h) * 4);
}

// Pixels where the peer's frame is opaque (and, given a mask, the mask's too)
// that differ from ours; a few are named.
std::string OpaqueDifferences(const plat::TBitmap& ours, const std::vector<uint8_t>& theirs,
                              const std::vector<uint8_t>* mask = nullptr) {
  // Counts every differing pixel but names only the first three, with our colour in hex.
  std::ostringstream out;
  int n = 0;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x) {
      // Both sides are row-major RGBA; theirs must hold at least Width * Height * 4 bytes, and the
      // screen size passed to the peer readers ensures that.
      const size_t i = (size_t(y) * size_t(ours.Width()) + size_t(x)) * 4;
      // Pixels the peer shows as not fully opaque are skipped, as are those the optional mask does
      // not show opaque.
      if (theirs[i + 3] != 255 || (mask && (*mask)[i + 3] != 255)) continue;
      const plat::TColor c = ours.PixelColor(x, y);
      if (c == plat::RGB(theirs[i], theirs[i + 1], theirs[i + 2])) continue;
      if (n++ < 3)
        out << " (" << x << "," << y << ") ours " << std::hex << c << " theirs " << int(theirs[i]) << ","
            << int(theirs[i + 1]) << "," << int(theirs[i + 2]) << std::dec;
    }
  // An empty string means no difference, which is what the tests compare against.
  return n ? std::to_string(n) + " pixels differ:" + out.str() : "";
}

class GifInterop : public ::testing::Test {
protected:
  // Runs once per suite; with a tool missing it returns with Dir null, and SetUp then fails each
  // test with the reason.
  static void SetUpTestSuite() {
    if (!HaveTool(kConvert) || !HaveTool(kGifsicle) || !HaveTool(kGiftext) || !HavePillow()) return;
    Dir = new TempDir;
    int status = 0;
    const std::string out =
        Shell(PythonScript("documents/tests/gif_interop_corpus.py") + " " + Quote(Dir->Path.string()), &status);
    if (status != 0) {
      ADD_FAILURE() << "corpus: " << out;
      // A corpus that failed to build also leaves Dir null, so the tests fail in SetUp.
      TearDownTestSuite();
    }
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  void SetUp() override {
    if (!Dir) GTEST_FAIL() << "ImageMagick, gifsicle, giflib-tools or Pillow missing";
  }
  // A file gifsicle reports with one frame opens as a single image rather than a group.
  static bool Single(const std::string& path) { return GifsicleFacts(path).Frames.size() == 1; }
  static TempDir* Dir;
};
TempDir* GifInterop::Dir = nullptr;

TEST_F(GifInterop, CorpusOpensAsImageMagickAndGifsicleShowIt) {
  for (const std::string& name : Corpus()) {
    SCOPED_TRACE(name);
    const std::string path = Dir->File(name);
    const TFileFacts theirs = GifsicleFacts(path);
    const TOpened ours = Open(path, Single(path));
    const TFileFacts mine = OurFacts(ours);
    // A single image keeps no timing, so gifsicle's disposals and delays are zeroed before the
    // comparison.
    EXPECT_EQ(mine, ours.Single ? WithoutTiming(theirs) : theirs);
    const TRgbaFrames magick = MagickFrames(*Dir, path, theirs.Width, theirs.Height);
    // Frame counts must match before the per-frame comparison indexes both lists.
    ASSERT_EQ(magick.size(), ours.Frames.size());
    for (size_t i = 0; i < magick.size(); ++i) EXPECT_EQ(OpaqueDifferences(*ours.Frames[i], magick[i]), "") << "frame " << i;
  }
}

TEST_F(GifInterop, SavedBackThePeersReadTheSameFrames) {
  for (const std::string& name : Corpus()) {
    SCOPED_TRACE(name);
    const std::string path = Dir->File(name), saved = Dir->File("saved_" + name);
    const bool single = Single(path);
    TOpened ours = Open(path, single);
    // Saves through whichever object opened the file, so a single image goes through its own save.
    if (single) ours.Single->SaveToFile(saved);
    else ours.Group->SaveToFile(saved);

    // The document's facts after the save are checked against gifsicle's report on the saved file.
    const TFileFacts mine = OurFacts(ours);
    const TFileFacts theirs = GifsicleFacts(saved);
    EXPECT_EQ(mine, single ? WithoutTiming(theirs) : theirs);
    int status = 0;
    // giftext acts as a third reader: a non-zero exit or a printed GIF-LIB error fails the test.
    const std::string text = Shell(kGiftext + " " + Quote(saved), &status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text.find("GIF-LIB error"), std::string::npos) << text;

    // Both peers decode at the document's screen size, so Split's frame size matches the document.
    const TRgbaFrames magick = MagickFrames(*Dir, saved, mine.Width, mine.Height);
    const TRgbaFrames pillow = PillowFrames(*Dir, saved, mine.Width, mine.Height);
    ASSERT_EQ(magick.size(), ours.Frames.size());
    ASSERT_EQ(pillow.size(), ours.Frames.size());
    for (size_t i = 0; i < magick.size(); ++i) {
      EXPECT_EQ(OpaqueDifferences(*ours.Frames[i], magick[i]), "") << "ImageMagick, frame " << i;
      // Pillow disposes to the background colour where ImageMagick clears: compared where both see a picture.
      EXPECT_EQ(OpaqueDifferences(*ours.Frames[i], pillow[i], &magick[i]), "") << "Pillow, frame " << i;
    }
  }
}

TEST_F(GifInterop, TablelessGreyFileReadsAsPillowReadsIt) {
  // 4 x 1 without any colour table, code size 8, pixels 0 100 200 255.
  const uint64_t codes = 256 | 0ull << 9 | 100ull << 18 | 200ull << 27 | 255ull << 36 | 257ull << 45;
  // A 4 x 1 screen with packed byte 0 (no global table), an image descriptor at 0,0 of 4 x 1 with
  // no local table, LZW code size 8, then one 7-byte sub-block.
  std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 8, 7};
  // Six 9-bit codes take 54 bits, which fit in the 7 bytes; they are written little-endian, lowest
  // bits first.
  for (int i = 0; i < 7; ++i) bytes.push_back(uint8_t(codes >> (8 * i)));
  // The zero block terminator and then the trailer.
  bytes.insert(bytes.end(), {0, 0x3B});
  const std::string path = Dir->File("grey.gif");
  WriteAll(path, bytes);
  const TRgbaFrames pillow = PillowFrames(*Dir, path, 4, 1);
  ASSERT_EQ(pillow.size(), 1u);
  TWorkGifImage image;
  image.LoadFromFile(path);
  EXPECT_EQ(OpaqueDifferences(*image.Image, pillow[0]), "");
  // Index 100 is read as the grey 100,100,100, as the opening comment's pixel list gives.
  EXPECT_EQ(image.Image->PixelColor(1, 0), plat::RGB(100, 100, 100));
}

}  // namespace
