// Animations other programs wrote, opened as a document, edited once the way
// the commands edit them and saved: in ImageMagick, Pillow, Chromium and GdkPixbuf the
// saved file must show what the original showed in that reader, with only
// the edit changed: the edited pixel, the delay, the frame deleted or inserted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <iostream>
#include <sstream>

#include "documents/tests/GifFixtures.h"
#include "testsupport/PeerTools.h"

using namespace fixtures;

namespace gifedit {

// gif_edit_corpus.py writes kinds of animation whose frames lean on what the
// frames before them leave. gif_edit_compare.py gives for each job
// (original, saved, edit) one tab-separated row: the saved file's frames
// against the original's with the edit applied, in each reader: "0", the
// pixels that differ, or what else differs (frames, delays, loop). Where a
// reader reads the original otherwise than the document does (an opaque frame
// wiped to background, disposals past 3, restoring before the first frame)
// and the saved file shows it the document's pixels, the row says "misreads
// the original: N px" instead.

std::vector<std::string> Corpus() {
  return {"sprite_O3.gif",  "prev_sprite.gif", "im_optimize.gif", "prev_opaque.gif", "pil_d2.gif",
          "pil_d3.gif",     "pil_mixed.gif",   "pil_d1.gif",      "pil_noopt.gif",   "bg6_d2.gif",
          "first_d3.gif",   "thin_d2.gif",     "disp47.gif",      "narrow_first.gif", "past_table.gif",
          "grow_d2.gif",    "long_delays.gif", "text_gce.gif",    "small_first_local.gif", "metadata.gif",
          "restore_later.gif",
          // gif_producers.py
          "gimp_combine.gif", "gimp_replace.gif", "gm_d1.gif", "gm_d2.gif", "gm_d3.gif", "ff_rect.gif", "vips_anim.gif"};
}

// Cells the save still gets wrong, "file|edit|reader" ("bytes" for an
// unedited save that is not the file's own bytes): each must still fail,
// so that a cell that starts to hold is taken off the list (the test says which).
const std::set<std::string> kKnownFaults = {
    // The pixel edited lies on the screen an opaque first frame leaves
    // uncovered: ImageMagick shows the background colour around it,
    // Chromium and GdkPixbuf see-through, and a first frame that covers it
    // cannot show both.
    "bg6_d2.gif|pixel first|Chromium", "bg6_d2.gif|pixel first|GdkPixbuf", "disp47.gif|pixel first|Chromium",
    "disp47.gif|pixel first|GdkPixbuf", "narrow_first.gif|pixel first|Chromium",
    "narrow_first.gif|pixel first|GdkPixbuf", "grow_d2.gif|pixel first|Chromium", "grow_d2.gif|pixel first|GdkPixbuf",
    // An edited opaque first frame restoring what was before it: Pillow
    // shows the first frame under the frames after it, so written with its
    // disposal the edit shows in them; written without, Chromium and
    // GdkPixbuf lose what they showed see-through (and Pillow 9.4 shows
    // gm_d3's later frames in another frame's colours).
    "first_d3.gif|pixel first|Chromium", "first_d3.gif|pixel first|GdkPixbuf", "gm_d3.gif|pixel first|Pillow",
    "gm_d3.gif|pixel first|Chromium", "gm_d3.gif|pixel first|GdkPixbuf",
};

// Checks a cell: it holds, or it is known to fail and still does.
void ExpectCell(const std::string& file, const std::string& edit, const std::string& reader, bool holds,
                const std::string& what) {
  const bool known = kKnownFaults.count(file + "|" + edit + "|" + reader) != 0;
  if (known) EXPECT_FALSE(holds) << file << "|" << edit << "|" << reader << " now holds: take it off kKnownFaults";
  else EXPECT_TRUE(holds) << reader << ": " << what;
}

// What a frame shows at a pixel: its colour, or nothing where it is see-through.
bool SeeThrough(const TWorkFrame& f, int x, int y) {
  return f.GetTransparent() && f.Image->PixelColor(x, y) == (plat::ColorToRGB(f.GetTransparentColor()) & 0xFFFFFF);
}

// The first pixel from the middle of the frame on that is shown (or, with
// clear, see-through in this frame and the next); false when there is none.
bool FindPixel(const TImageGroup& g, int frame, bool clear, int& px, int& py) {
  const TWorkFrame& f = *g.GetFrame(frame);
  const int w = f.Image->Width(), h = f.Image->Height();
  for (int k = 0; k < w * h; ++k) {
    const int p = (k + w * h / 2 + w / 2) % (w * h), x = p % w, y = p / w;
    const bool wanted = clear ? SeeThrough(f, x, y) && frame + 1 < g.Count() && SeeThrough(*g.GetFrame(frame + 1), x, y)
                              : !SeeThrough(f, x, y);
    if (wanted) return px = x, py = y, true;
  }
  return false;
}

// A colour of the frame's palette other than what it shows at the pixel and
// other than its see-through colour; false when the palette has none.
bool OtherColor(const TWorkFrame& f, int x, int y, plat::TColor& out) {
  const TWorkPalette& p = *f.GetPalette();
  const plat::TColor now = f.Image->PixelColor(x, y), see = plat::ColorToRGB(f.GetTransparentColor()) & 0xFFFFFF;
  for (int i = p.Count - 1; i >= 0; --i) {
    const plat::TColor c = plat::RGB(p.Entries[i].peRed, p.Entries[i].peGreen, p.Entries[i].peBlue);
    if (c != now && (!f.GetTransparent() || c != see)) return out = c, true;
  }
  return false;
}

// The group's frames as RGBA, see-through pixels (0, 0, 0, 0), one after another.
void WriteFrames(const TImageGroup& g, const std::string& path) {
  std::string out;
  for (int i = 0; i < g.Count(); ++i) {
    const TWorkFrame& f = *g.GetFrame(i);
    for (int y = 0; y < f.Image->Height(); ++y)
      for (int x = 0; x < f.Image->Width(); ++x) {
        const plat::TColor c = f.Image->PixelColor(x, y);
        const bool clear = SeeThrough(f, x, y);
        out += clear ? '\0' : char(plat::GetRValue(c));
        out += clear ? '\0' : char(plat::GetGValue(c));
        out += clear ? '\0' : char(plat::GetBValue(c));
        out += clear ? '\0' : '\xff';
      }
  }
  std::ofstream(path, std::ios::binary) << out;
}

void SetPixel(TWorkFrame& f, int x, int y, plat::TColor c) {
  f.Image->SetPixelColor(x, y, c);
  f.Image->Changed();
  f.Modified = true;
}

std::string Rgba(plat::TColor c, int alpha) {
  return "[" + std::to_string(plat::GetRValue(c)) + "," + std::to_string(plat::GetGValue(c)) + "," +
         std::to_string(plat::GetBValue(c)) + "," + std::to_string(alpha) + "]";
}

// One edit: its name, and what it does to a loaded group, giving the JSON
// fields that tell the comparison what changed; empty when it does not apply.
struct TEdit {
  const char* Name;
  std::function<std::string(TGifImageGroup&)> Apply;
};

std::string PixelEdit(TGifImageGroup& g, int frame, bool clear, bool erase) {
  int x = 0, y = 0;
  TWorkFrame& f = *g.GetFrame(frame);
  if (erase && !f.GetTransparent()) return "";
  if (!FindPixel(g, frame, clear, x, y)) return "";
  plat::TColor c = plat::ColorToRGB(f.GetTransparentColor()) & 0xFFFFFF;
  if (!erase && !OtherColor(f, x, y, c)) return "";
  SetPixel(f, x, y, c);
  return std::string("\"kind\":\"") + (erase ? "erase" : "pixel") + "\",\"frame\":" + std::to_string(frame) + ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
         ",\"width\":" + std::to_string(f.Image->Width()) + ",\"rgba\":" + (erase ? "[0,0,0,0]" : Rgba(c, 255));
}

std::vector<TEdit> Edits() {
  return {
      {"unedited", [](TGifImageGroup&) { return std::string("\"kind\":\"none\""); }},
      {"pixel first", [](TGifImageGroup& g) { return PixelEdit(g, 0, false, false); }},
      {"pixel middle", [](TGifImageGroup& g) { return PixelEdit(g, g.Count() / 2, false, false); }},
      {"pixel last", [](TGifImageGroup& g) { return PixelEdit(g, g.Count() - 1, false, false); }},
      {"paint see-through", [](TGifImageGroup& g) { return PixelEdit(g, 0, true, false); }},
      {"erase middle", [](TGifImageGroup& g) { return PixelEdit(g, g.Count() / 2, false, true); }},
      {"delay middle", [](TGifImageGroup& g) {
         // Another delay the file can hold.
         auto& f = GifFrame(g, g.Count() / 2);
         f.SetDelay(f.Delay + 130 <= 655350 ? f.Delay + 130 : f.Delay - 130);
         return "\"kind\":\"delay\",\"frame\":" + std::to_string(g.Count() / 2) + ",\"cs\":" + std::to_string(f.Delay / 10);
       }},
      {"delete middle", [](TGifImageGroup& g) {
         if (g.Count() < 3) return std::string();
         const int k = g.Count() / 2;
         g.DeleteFrame(k);
         return "\"kind\":\"delete\",\"frame\":" + std::to_string(k);
       }},
      {"insert at 1", [](TGifImageGroup& g) {
         auto& f = dynamic_cast<TWorkGifFrame&>(*g.InsertFrame(1));
         return "\"kind\":\"insert\",\"frame\":1,\"cs\":" + std::to_string(f.Delay / 10);
       }},
  };
}

TEST(GifEdit, AnEditChangesOnlyWhatItEditsInEveryReader) {
  for (const char* tool : {"/usr/bin/convert", "/usr/bin/identify", "/usr/bin/gifsicle", "/usr/bin/python3",
                           "/usr/bin/chromium", "/usr/bin/gimp-console", "/usr/bin/gm", "/usr/bin/ffmpeg", "/usr/bin/vips"})
    ASSERT_TRUE(HaveTool(tool)) << tool << " is missing";
  TempDir dir;
  int status = 0;
  std::string made = Shell(PythonScript("documents/tests/gif_edit_corpus.py") + " " + dir.Path.string(), &status);
  ASSERT_EQ(status, 0) << made;
  made = Shell(PythonScript("documents/tests/gif_producers.py") + " " + dir.Path.string() + " animations", &status);
  ASSERT_EQ(status, 0) << made;

  std::string jobs = "[";
  int count = 0;
  std::cout << "file | bytes original -> unedited save\n";
  for (const std::string& name : Corpus()) {
    const std::string path = dir.File(name);
    int frames = 0;
    try {
      const std::unique_ptr<TGifImageGroup> read = LoadGroup(path);
      WriteFrames(*read, path + ".doc.rgba");
      frames = read->Count();
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << ": " << e.what();
      continue;
    }
    for (const TEdit& edit : Edits()) {
      std::unique_ptr<TGifImageGroup> group;
      std::string fields;
      try {
        group = LoadGroup(path);
        fields = edit.Apply(*group);
      } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": " << e.what();
        continue;
      }
      if (fields.empty()) continue;
      const std::string saved = dir.File("saved_" + std::to_string(count) + ".gif");
      group->SaveToFile(saved);
      if (std::string(edit.Name) == "unedited") {
        // Everything the file held comes back: blocks, tables, screen fields.
        std::cout << name << " | " << ReadAll(path).size() << " -> " << ReadAll(saved).size() << "\n";
        ExpectCell(name, edit.Name, "bytes", ReadAll(saved) == ReadAll(path), name + ": an unedited save is the file as it was");
      }
      jobs += std::string(count++ ? "," : "") + "{\"orig\":\"" + path + "\",\"saved\":\"" + saved + "\",\"name\":\"" +
              edit.Name + "\",\"frames\":" + std::to_string(frames) + "," + fields + "}";
    }
  }
  std::ofstream(dir.File("jobs.json")) << jobs << "]";
  const std::string table = Shell(PythonScript("documents/tests/gif_edit_compare.py") + " " + dir.File("jobs.json"));
  std::istringstream rows(table);
  int seen = 0;
  std::cout << "file | edit | ImageMagick | Pillow | Chromium | GdkPixbuf\n";
  for (std::string line; std::getline(rows, line);) {
    const std::vector<std::string> f = TabFields(line);
    ASSERT_EQ(f.size(), 6u) << table;
    ++seen;
    std::cout << f[0] << " | " << f[1] << " | " << f[2] << " | " << f[3] << " | " << f[4] << " | " << f[5] << "\n";
    SCOPED_TRACE(f[0] + " " + f[1]);
    const char* readers[] = {"ImageMagick", "Pillow", "Chromium", "GdkPixbuf"};
    for (int r = 0; r < 4; ++r)
      ExpectCell(f[0], f[1], readers[r], f[2 + r] == "0" || f[2 + r].rfind("misreads the original", 0) == 0, f[2 + r]);
  }
  EXPECT_EQ(seen, count) << table;
}

}  // namespace gifedit
