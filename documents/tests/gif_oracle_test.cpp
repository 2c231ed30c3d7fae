// Each kind of edit on animations with the faults the reader tolerates (the
// edit fuzz target's seeds) and the kinds whose frames lean on the frames
// around them: saved and opened again, no frame is lost and every untouched
// frame shows the picture and delay it showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <utility>

#include "documents/tests/GifFixtures.h"
#include "gif/GIFImage.h"
#include "platform/system/Services.h"
#include "testsupport/GifEditOracle.h"
#include "testsupport/PeerTools.h"

using namespace fixtures;
using giforacle::TEditKind;

namespace {

const std::string kSeeds = BRIXEL_SOURCE_DIR "/fuzz/corpus/gifedit";

// Each row runs with these choices of frame, pixel and value.
constexpr uint32_t kChoices[] = {0, 1, 2, 7};

// Animations gif_producers.py writes.
const std::vector<std::string> kProducerAnimations = {"gimp_combine.gif", "gimp_replace.gif", "gm_d1.gif", "gm_d2.gif",
                                                      "gm_d3.gif",        "ff_rect.gif",      "vips_anim.gif"};

// Rows the save still gets wrong: each must still fail, so that a row that
// starts to hold is taken off the list (the test says which).
// file, edit kind
const std::set<std::pair<std::string, std::string>> kKnownFaults = {};

// Every edit of every file in the folder, each row (file, edit) checked and
// printed; a known row must still fail.
void EditRows(const std::string& folder, const std::vector<std::string>& files) {
  TempDir dir;
  const std::string saved = dir.File("saved.gif");
  for (const std::string& name : files) {
    for (TEditKind kind : giforacle::kEditKinds) {
      std::string fault;
      for (uint32_t choice : kChoices) {
        giforacle::TOutcome out;
        try {
          out = giforacle::RunEdit(folder + "/" + name, saved, kind, choice);
        } catch (const std::exception& e) {
          fault = std::string("open: ") + e.what();
          break;
        }
        if (!out.Fault.empty()) {
          fault = out.Edit.Describe() + ": " + out.Fault;
          break;
        }
      }
      const std::pair<std::string, std::string> row(name, giforacle::Name(kind));
      const bool known = kKnownFaults.count(row) != 0;
      std::cout << name << " | " << row.second << " | " << (fault.empty() ? "holds" : fault) << (known ? " (known)" : "")
                << "\n";
      if (known) EXPECT_FALSE(fault.empty()) << name << " " << row.second << " now holds: take it off kKnownFaults";
      else EXPECT_EQ(fault, "") << name << " " << row.second;
    }
  }
}

TEST(GifOracle, EveryEditKeepsTheUntouchedFrames) {
  ASSERT_TRUE(std::filesystem::is_directory(kSeeds)) << kSeeds;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(kSeeds)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  EditRows(kSeeds, files);
  for (const auto& row : kKnownFaults)
    EXPECT_TRUE(std::filesystem::exists(kSeeds + "/" + row.first) ||
                std::count(kProducerAnimations.begin(), kProducerAnimations.end(), row.first))
        << row.first << " is no file of the tables";
}

TEST(GifOracle, EveryEditOfOtherProgramsAnimationsKeepsTheUntouchedFrames) {
  for (const char* tool : {"/usr/bin/gimp-console", "/usr/bin/gm", "/usr/bin/ffmpeg", "/usr/bin/vips"})
    ASSERT_TRUE(HaveTool(tool)) << tool << " is missing";
  TempDir dir;
  int status = 0;
  const std::string made =
      Shell(PythonScript("documents/tests/gif_producers.py") + " " + dir.Path.string() + " animations", &status);
  ASSERT_EQ(status, 0) << made;
  EditRows(dir.Path.string(), kProducerAnimations);
}

// The frames of local256.gif have 256 colours each and lie over parts of one
// another, so a frame written anew may need more colours than one table
// holds (257-384): it loses the pixels of the colours past what its table
// holds, not a screen's worth matched to the group's table; a frame the
// next can follow once it is gone restores the screen, and the next keeps
// its bytes, and one whose disposal alone changed keeps its own.
// (ImageMagick's and gifsicle's deletes of frame 0 lose 64-235 px.)
TEST(GifOracle, AFrameOfMoreColoursThanATableLosesOnlyThosePastIt) {
  struct TRow {
    TEditKind Kind;
    int64_t AtMost;  // pixels of colours no table of the frame can hold
  };
  const TRow rows[] = {{TEditKind::Pixel, 2}, {TEditKind::Delete, 64}, {TEditKind::Insert, 0},
                       {TEditKind::Interlace, 1}, {TEditKind::Disposal, 65}};
  TempDir dir;
  for (const TRow& row : rows) {
    const giforacle::TOutcome out = giforacle::RunEdit(kSeeds + "/local256.gif", dir.File("saved.gif"), row.Kind, 0);
    const size_t at = out.Fault.find(" px differ");
    int64_t lost = out.PastTable;
    if (at != std::string::npos)
      lost = std::max<int64_t>(lost, std::stoll(out.Fault.substr(out.Fault.rfind(' ', at - 1) + 1)));
    else EXPECT_EQ(out.Fault, "") << giforacle::Name(row.Kind);
    EXPECT_LE(lost, row.AtMost) << out.Edit.Describe() << ": " << out.Fault;
  }
}

// Seeds of which the document reads fewer frames than Pillow with no word to the user.
const std::set<std::string> kKnownSilentLosses = {};

TEST(GifOracle, AFileOpensWithAllItsFramesOrSaysSo) {
  ASSERT_TRUE(HavePillow()) << "Pillow is missing";
  std::string args;
  for (const auto& e : std::filesystem::directory_iterator(kSeeds)) args += " '" + e.path().string() + "'";
  const std::string table = Shell(PythonScript("documents/tests/pillow_frames.py") + args);
  std::istringstream rows(table);
  auto& messages = dynamic_cast<plat::TScriptedMessages&>(plat::Services::Messages());
  int seen = 0;
  for (std::string line; std::getline(rows, line); ++seen) {
    const std::vector<std::string> f = TabFields(line);
    ASSERT_EQ(f.size(), 2u) << table;
    const size_t told = messages.Calls.size();
    TGifImageGroup group;
    group.LoadFromFile(kSeeds + "/" + f[0]);
    const bool said = messages.Calls.size() > told, lost = group.Count() < std::stoi(f[1]);
    std::cout << f[0] << " | " << group.Count() << " frames, Pillow " << f[1] << (said ? ", with a warning" : "") << "\n";
    if (kKnownSilentLosses.count(f[0]))
      EXPECT_TRUE(lost && !said) << f[0] << " now holds: take it off kKnownSilentLosses";
    else
      EXPECT_TRUE(!lost || said) << f[0] << ": " << group.Count() << " frames read, Pillow reads " << f[1];
    messages.Calls.clear();
  }
  EXPECT_GT(seen, 0) << table;
}

// One-picture files of other programs, opened as an image: saved unedited
// they are their own bytes; with a pixel edited they show the edit, keep
// their looping block and gain no control block (a GIF87a picture shown for
// a viewer's default time would get a delay of 0).
const std::set<std::pair<std::string, std::string>> kKnownPictureFaults = {};

// What the file's frames hold: their count, control blocks and looping blocks.
struct TBlocksRead {
  int Frames = 0, Controls = 0, Loops = 0;
};
TBlocksRead BlocksOf(const std::string& path) {
  TGIFImage picture;
  picture.LoadFromFile(path);
  TBlocksRead b;
  b.Frames = picture.Frames.ItemCount();
  for (int i = 0; i < b.Frames; ++i) {
    const TGIFExtensionList& list = picture.Frames.FrameAt(i)->ExtensionList;
    b.Controls += picture.Frames.FrameAt(i)->GraphicControl != nullptr;
    for (int k = 0; k < list.ItemCount(); ++k) b.Loops += dynamic_cast<const TGIFAppExtNSLoop*>(list.ItemAt(k)) != nullptr;
  }
  return b;
}

TEST(GifOracle, OnePictureFilesOfOtherProgramsKeepWhatTheyHeld) {
  for (const char* tool : {"/usr/bin/pbmtext", "/usr/bin/pamtogif", "/usr/bin/vips"})
    ASSERT_TRUE(HaveTool(tool)) << tool << " is missing";
  TempDir dir;
  int status = 0;
  const std::string made =
      Shell(PythonScript("documents/tests/gif_producers.py") + " " + dir.Path.string() + " pictures", &status);
  ASSERT_EQ(status, 0) << made;
  const std::string saved = dir.File("saved.gif");
  for (const std::string name : {"netpbm.gif", "vips_single.gif"}) {
    const std::string path = dir.File(name);
    for (const std::string edit : {"unedited", "pixel"}) {
      TWorkGifImage image;
      image.LoadFromFile(path);
      std::string fault;
      if (edit == "pixel") {
        plat::TColor c = 0;
        ASSERT_TRUE(giforacle::OtherColor(image, 1, 1, c)) << name;
        image.Image->SetPixelColor(1, 1, c);
        image.Image->Changed();
        image.Modified = true;
      }
      const giforacle::TShown want = giforacle::Shown(image);
      image.SaveToFile(saved);
      TWorkGifImage reloaded;
      reloaded.LoadFromFile(saved);
      const TBlocksRead was = BlocksOf(path), now = BlocksOf(saved);
      if (const int64_t d = giforacle::Differing(want, giforacle::Shown(reloaded))) fault = std::to_string(d) + " px differ";
      else if (edit == "unedited" && giforacle::Bytes(saved) != giforacle::Bytes(path)) fault = "not the file's own bytes";
      else if (now.Loops < was.Loops) fault = "the looping block is lost";
      else if (now.Controls > was.Controls) fault = "a control block is added";
      std::cout << name << " | " << edit << " | " << (fault.empty() ? "holds" : fault) << "\n";
      if (kKnownPictureFaults.count({name, edit}))
        EXPECT_FALSE(fault.empty()) << name << " " << edit << " now holds: take it off kKnownPictureFaults";
      else
        EXPECT_EQ(fault, "") << name << " " << edit;
    }
  }
}

}  // namespace
