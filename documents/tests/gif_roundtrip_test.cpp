// Animations written by other programs, opened as a document and saved again
// with no edit: the saved file must be the same animation in ImageMagick,
// Pillow and Chromium, frame by frame, delay by delay, comment by comment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "documents/tests/GifFixtures.h"
#include "testsupport/PeerTools.h"
#include "platform/system/Services.h"

using namespace fixtures;

namespace roundtrip {

// gif_roundtrip_corpus.py writes the corpus: the kinds of animation that lose
// something when a save is careless. gif_roundtrip_compare.py gives for each
// pair of files (original, saved) one tab-separated row: name, the original's
// facts, the saved file's facts, the pixels that differ in ImageMagick's,
// Pillow's and Chromium's coalesced frames (Chromium's timing and loop count
// too), both sizes.

// Files that an optimiser wrote: saving them unedited may not make them larger.
bool Optimised(const std::string& name) { return name.find("_O2") != std::string::npos || name.rfind("pil_", 0) == 0; }

std::vector<std::string> Corpus() {
  return {"dup31.gif",   "dup31_O2.gif",   "same3.gif",     "nochange.gif",    "nochange_O2.gif",
          "local256.gif", "local256_O2.gif", "local256_parts.gif", "disp2.gif",      "disp2_O2.gif",    "pil_disp2.gif", "pil_box.gif",
          "disp3.gif",   "offset.gif",     "interlaced.gif", "comments.gif",    "cut3.gif",
          "cut3_partial.gif", "cut3_block.gif"};
}

TEST(GifRoundTrip, UneditedSaveKeepsTheAnimation) {
  for (const char* tool : {"/usr/bin/convert", "/usr/bin/gifsicle", "/usr/bin/python3", "/usr/bin/chromium"})
    ASSERT_TRUE(fixtures::HaveTool(tool)) << tool << " is missing";
  TempDir dir;
  int status = 0;
  const std::string made = Shell(PythonScript("documents/tests/gif_roundtrip_corpus.py") + " " + dir.Path.string(), &status);
  ASSERT_EQ(status, 0) << made;

  std::string pairs;
  auto& messages = dynamic_cast<plat::TScriptedMessages&>(plat::Services::Messages());
  for (const std::string& name : Corpus()) {
    const std::string path = dir.File(name), saved = dir.File("saved_" + name);
    const size_t told = messages.Calls.size();
    try {
      LoadGroup(path)->SaveToFile(saved);
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << ": " << e.what();
      std::ofstream(saved) << "";
    }
    // A file cut short says so, naming itself; a whole one says nothing.
    const bool cut = name.rfind("cut", 0) == 0;
    ASSERT_EQ(messages.Calls.size(), told + (cut ? 1 : 0)) << name;
    if (cut) {
      EXPECT_EQ(messages.Calls.back().Kind, plat::mkWarning);
      EXPECT_NE(messages.Calls.back().Text.find(path), std::string::npos) << messages.Calls.back().Text;
    }
    pairs += " " + path + " " + saved;
    // Saved again, the file keeps its tables: the global one does not grow.
    const std::string again = dir.File("again_" + name);
    LoadGroup(saved)->SaveToFile(again);
    const std::vector<uint8_t> once = ReadAll(saved), twice = ReadAll(again);
    ASSERT_GT(once.size(), 10u) << name;
    ASSERT_GT(twice.size(), 10u) << name;
    EXPECT_EQ(twice[10], once[10]) << name << ": global table flags and size";
    EXPECT_LE(twice.size(), once.size()) << name;
    messages.Calls.clear();
  }
  const std::string table = Shell(PythonScript("documents/tests/gif_roundtrip_compare.py") + pairs);
  std::istringstream rows(table);
  int seen = 0;
  std::cout << "file | original | saved | ImageMagick / Pillow / Chromium pixels differing | bytes original -> saved\n";
  for (std::string line; std::getline(rows, line);) {
    const std::vector<std::string> f = TabFields(line);
    ASSERT_EQ(f.size(), 8u) << table;
    ++seen;
    std::cout << f[0] << " | " << f[1] << " | " << (f[1] == f[2] ? "same" : f[2]) << " | " << f[3] << " / " << f[4]
              << " / " << f[5] << " | " << f[6] << " -> " << f[7] << "\n";
    SCOPED_TRACE(f[0]);
    EXPECT_EQ(f[2], f[1]);
    // ImageMagick reads nothing of a file cut inside a frame; every other
    // file it must read, with the same pixels.
    const bool cutInFrame = f[0] == "cut3_partial.gif" || f[0] == "cut3_block.gif";
    if (!cutInFrame || f[3] != "original unreadable") EXPECT_EQ(f[3], "0") << "ImageMagick";
    EXPECT_EQ(f[4], "0") << "Pillow";
    // Chromium, like ImageMagick, shows nothing of a file whose frame data is cut.
    if (f[5] != "original unreadable") {
      EXPECT_EQ(f[5], "0") << "Chromium";
    }
    if (Optimised(f[0])) {
      EXPECT_LE(std::stol(f[7]), std::stol(f[6]));
    }
  }
  EXPECT_EQ(seen, int(Corpus().size())) << table;
}

}  // namespace roundtrip
