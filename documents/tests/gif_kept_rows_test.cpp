// Frames a save keeps: small GIFs written byte by byte with the faults and
// contexts that lost or changed frames, one edit each (or none, and then
// also an edit of another frame), saved, and read back by Brixel, Pillow,
// ImageMagick, GdkPixbuf and Chromium. Every frame the edit did not touch
// must show what it showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "documents/FrameGroups.h"
#include "documents/GifDocuments.h"
#include "documents/GifKept.h"
#include "documents/GifParts.h"
#include "documents/tests/Fixtures.h"
#include "platform/system/Services.h"
#include "testsupport/PeerTools.h"

using namespace fixtures;

namespace {

using TBytes = std::vector<uint8_t>;

// --- GIF blocks --------------------------------------------------------------

TBytes operator+(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TBytes Le16(int v) { return {uint8_t(v), uint8_t(v >> 8)}; }

using TColors = std::vector<uint32_t>;  // 0xRRGGBB

TBytes Table(const TColors& colors, int bits) {
  TBytes out;
  for (int i = 0; i < (1 << bits); ++i) {
    const uint32_t c = i < int(colors.size()) ? colors[size_t(i)] : 0;
    out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
  return out;
}

TBytes Header(int w, int h, const TColors& global, int bits, const char* version = "89a", int background = 0) {
  TBytes out = {'G', 'I', 'F', uint8_t(version[0]), uint8_t(version[1]), uint8_t(version[2])};
  const uint8_t packed = global.empty() ? 0 : uint8_t(0x80 | (bits - 1) << 4 | (bits - 1));
  out = out + Le16(w) + Le16(h) + TBytes{packed, uint8_t(background), 0};
  return global.empty() ? out : out + Table(global, bits);
}

TBytes Control(int disposal, int delay, int transparent = -1) {
  const uint8_t packed = uint8_t(disposal << 2 | (transparent >= 0 ? 1 : 0));
  return TBytes{0x21, 0xF9, 4, packed} + Le16(delay) + TBytes{uint8_t(std::max(transparent, 0)), 0};
}

TBytes Loop(int count) {
  TBytes out = {0x21, 0xFF, 11};
  for (char c : std::string("NETSCAPE2.0")) out.push_back(uint8_t(c));
  return out + TBytes{3, 1} + Le16(count) + TBytes{0};
}

// Codes one bit wider than the pixels need, a clear before the table would widen them.
TBytes Lzw(const TBytes& pixels, int bits, bool terminated) {
  const int size = std::max(2, bits), clear = 1 << size, width = size + 1;
  std::vector<int> codes = {clear};
  int run = 0;
  for (uint8_t p : pixels) {
    if (run == clear - 2) codes.push_back(clear), run = 0;
    codes.push_back(p), ++run;
  }
  codes.push_back(clear + 1);
  TBytes data;
  uint32_t acc = 0;
  int n = 0;
  for (int c : codes) {
    acc |= uint32_t(c) << n, n += width;
    while (n >= 8) data.push_back(uint8_t(acc)), acc >>= 8, n -= 8;
  }
  if (n) data.push_back(uint8_t(acc));
  TBytes out = {uint8_t(size)};
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t k = std::min<size_t>(255, data.size() - i);
    out.push_back(uint8_t(k));
    out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + k));
  }
  if (terminated) out.push_back(0);
  return out;
}

struct TImage {
  int X = 0, Y = 0, W = 0, H = 0;
  TBytes Pixels;
  int Bits = 2;
  TColors Local;
  bool Interlaced = false;
  bool Terminated = true;
};

TBytes Image(const TImage& m) {
  TBytes px = m.Pixels;
  if (m.Interlaced) {
    std::vector<int> order;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int r = start; r < m.H; r += step) order.push_back(r);
    px.clear();
    for (int r : order) px.insert(px.end(), m.Pixels.begin() + r * m.W, m.Pixels.begin() + (r + 1) * m.W);
  }
  const uint8_t packed = uint8_t((m.Interlaced ? 0x40 : 0) | (m.Local.empty() ? 0 : 0x80 | (m.Bits - 1)));
  TBytes out = TBytes{0x2C} + Le16(m.X) + Le16(m.Y) + Le16(m.W) + Le16(m.H) + TBytes{packed};
  if (!m.Local.empty()) out = out + Table(m.Local, m.Bits);
  return out + Lzw(px, m.Bits, m.Terminated);
}

TBytes Box(int w, int h, uint8_t fill, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1, uint8_t inside = 0) {
  TBytes px(size_t(w * h), fill);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) px[size_t(y * w + x)] = inside;
  return px;
}

const TBytes kTrailer = {0x3B};
const TColors kRgbw = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// --- reading back ------------------------------------------------------------

// What a frame shows: its pixels, see-through ones as one value, and its delay.
struct TShown {
  std::vector<uint32_t> Pixels;
  uint32_t Delay = 0;
  bool Interlaced = false;
  bool operator==(const TShown&) const = default;
};

std::vector<TShown> Shown(const TGifImageGroup& g) {
  std::vector<TShown> out;
  for (int i = 0; i < g.Count(); ++i) {
    const auto& f = dynamic_cast<const TWorkGifFrame&>(*g.GetFrame(i));
    TShown s{{}, f.Delay, f.Interlaced};
    const uint32_t see = plat::ColorToRGB(f.GetTransparentColor()) & 0xFFFFFF;
    for (int y = 0; y < f.Image->Height(); ++y)
      for (int x = 0; x < f.Image->Width(); ++x) {
        const uint32_t c = f.Image->PixelColor(x, y) & 0xFFFFFF;
        s.Pixels.push_back(f.GetTransparent() && c == see ? 0xFF000000u : c);
      }
    out.push_back(std::move(s));
  }
  return out;
}

// As the navigator opens a file.
std::unique_ptr<TGifImageGroup> Open(const std::string& path) {
  TGifReading reading;
  const std::unique_ptr<TGIFImage> picture = ReadGifPicture(path, &reading);
  auto group = std::make_unique<TGifImageGroup>();
  group->LoadFromPicture(*picture, path, &reading);
  return group;
}

TBytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const TBytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Pillow's, ImageMagick's and GdkPixbuf's reading: frame digests (Pillow's
// and GdkPixbuf's with delays), the loop.
struct TPeers {
  std::vector<std::string> Pil, Im, Gdk;
  std::string Loop;
};

TPeers Peers(const std::string& path) {
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "gif_kept_rows.py").string();
  std::istringstream lines(Shell("/usr/bin/python3 " + script + " " + path));
  TPeers p;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("pil ", 0) == 0) p.Pil.push_back(line.substr(4));
    else if (line.rfind("im ", 0) == 0) p.Im.push_back(line.substr(3));
    else if (line.rfind("gdk ", 0) == 0) p.Gdk.push_back(line.substr(4));
    else if (line.rfind("loop ", 0) == 0) p.Loop = line.substr(5);
  }
  return p;
}

size_t Occurrences(const TBytes& b, const std::string& text) {
  size_t n = 0;
  const TBytes t(text.begin(), text.end());
  for (auto it = b.begin(); (it = std::search(it, b.end(), t.begin(), t.end())) != b.end(); ++it) ++n;
  return n;
}

// --- edits -------------------------------------------------------------------

// What an edit did: the frame it touched (-1 none), and frames inserted or deleted there.
struct TDone {
  int Frame = -1;
  int Inserted = 0, Deleted = 0;
  bool Loop = false;  // the loop count changed
};

using TEdit = std::function<TDone(TGifImageGroup&)>;

TDone NoEdit(TGifImageGroup&) { return {}; }

TEdit Paint(int frame, int x = 0, int y = 0) {
  return [=](TGifImageGroup& g) {
    TWorkFrame& f = *g.GetFrame(frame);
    const plat::TColor now = f.Image->PixelColor(x, y);
    f.Image->SetPixelColor(x, y, now == plat::clBlue ? plat::clLime : plat::clBlue);
    f.Image->Changed();
    f.Modified = true;
    return TDone{frame};
  };
}

TEdit Insert(int at) {
  return [=](TGifImageGroup& g) {
    g.InsertFrame(at);
    return TDone{at, 1, 0};
  };
}

TEdit Delete(int at) {
  return [=](TGifImageGroup& g) {
    g.DeleteFrame(at);
    return TDone{at, 0, 1};
  };
}

// The saved index of an original frame the edit did not touch; -1 for a touched one.
int SavedIndex(int i, const TDone& d) {
  if (d.Frame < 0) return i;
  if (d.Inserted) return i < d.Frame ? i : i + d.Inserted;
  if (d.Deleted) return i == d.Frame ? -1 : i < d.Frame ? i : i - 1;
  return i == d.Frame ? -1 : i;
}

// --- the rows ----------------------------------------------------------------

constexpr int kAll = 1 << 20;

struct TRow {
  const char* Name;
  TBytes File;
  TEdit Edit;
  // The frames the peer readers must show as before: all, none, or
  // the first k (frames after them they read otherwise than Brixel, so a
  // frame written anew shows them Brixel's reading).
  int PeerFrames = kAll;
  std::function<void(const TBytes& original, const TBytes& saved, const TGifImageGroup& reloaded)> Check;
};

// A 4 x 2 screen, three frames of one colour each, with a stray byte or
// block between frames as given.
TBytes ThreeFrames(const TBytes& between, const TBytes& withinFirst = {}) {
  TBytes body;
  for (int i = 0; i < 3; ++i) {
    body = body + Control(1, 10 * (i + 1) + 40);
    if (i == 0) body = body + withinFirst;
    body = body + Image({0, 0, 4, 2, Box(4, 2, uint8_t(i))});
    if (i == 0) body = body + between;
  }
  return Header(4, 2, kRgbw, 2) + body + kTrailer;
}

// Two frames, the last one's data without its terminator; with the trailer
// after it, or nothing.
TBytes CutLast(bool trailer) {
  TImage last{0, 0, 4, 2, Box(4, 2, 2, 1, 0, 2, 1, 3)};
  last.Terminated = false;
  return Header(4, 2, kRgbw, 2) + Control(1, 20) + Image({0, 0, 4, 2, Box(4, 2, 0)}) + Control(1, 20) + Image(last) +
         (trailer ? kTrailer : TBytes{});
}

// Opaque frames that grow and move, each restored to background; no transparent colour.
TBytes GrowingDisposal2(int w, int h, int step) {
  TBytes body;
  for (int i = 0; i < 4; ++i)
    body = body + Control(2, 10) + Image({step * i, 0, 2 + 2 * i, 2 + i, Box(2 + 2 * i, 2 + i, uint8_t(i))});
  return Header(w, h, kRgbw, 2, "89a", 3) + body + kTrailer;
}

// An opaque screen, then opaque frames side by side, each wiped by disposal
// 2 before the next: what they leave shows see-through in ImageMagick, the
// background colour in Pillow.
TBytes SideBySideDisposal2() {
  TBytes body = Control(2, 10) + Image({0, 0, 12, 3, Box(12, 3, 0)});
  for (int i = 1; i < 4; ++i) body = body + Control(2, 10) + Image({3 * i, 0, 3, 3, Box(3, 3, uint8_t(i))});
  return Header(12, 3, kRgbw, 2, "89a", 3) + body + kTrailer;
}

std::vector<TRow> Rows() {
  const auto framesAre = [](int n) {
    return [n](const TBytes&, const TBytes&, const TGifImageGroup& g) { EXPECT_EQ(g.Count(), n); };
  };
  return {
      {"cut short, no trailer: insert after it", CutLast(false), Insert(2), kAll, framesAre(3)},
      {"cut short, the trailer read as data: insert after it", CutLast(true), Insert(2), kAll, framesAre(3)},
      {"a stray byte between frames: no edit", ThreeFrames({0x99}), NoEdit, kAll, framesAre(3)},
      {"a stray byte between frames: paint frame 2", ThreeFrames({0x99}), Paint(2), kAll, framesAre(3)},
      {"a stray zero between control and image: no edit",
       Header(4, 2, kRgbw, 2) + Control(1, 50, 3) + TBytes{0} + Image({0, 0, 4, 2, Box(4, 2, 3, 0, 0, 1, 1, 0)}) +
           Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 1)}) + kTrailer,
       NoEdit, kAll, nullptr},
      {"a stray zero between control and image: paint frame 1",
       Header(4, 2, kRgbw, 2) + Control(1, 50, 3) + TBytes{0} + Image({0, 0, 4, 2, Box(4, 2, 3, 0, 0, 1, 1, 0)}) +
           Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 1)}) + kTrailer,
       Paint(1), kAll, nullptr},
      // Only Brixel reads a file without any table as greys.
      {"no colour table anywhere: insert a frame",
       Header(4, 2, {}, 2) + Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 0, 0, 0, 1, 1, 3)}) + Control(1, 10) +
           Image({0, 0, 4, 2, Box(4, 2, 1)}) + kTrailer,
       Insert(1), 1, nullptr},
      {"opaque frames that move, disposal 2: paint the last", GrowingDisposal2(12, 7, 1), Paint(3, 7, 4), kAll, nullptr},
      // What an opaque frame's disposal wipes, ImageMagick shows see-through,
      // Pillow and Brixel in the background colour: a frame written anew
      // after it shows what Brixel shows.
      {"opaque frames that move, disposal 2: delete frame 3", GrowingDisposal2(12, 7, 1), Delete(2), 2, nullptr},
      // Frames written anew after the edit wipe as the file did.
      {"opaque frames side by side, disposal 2: paint the first", SideBySideDisposal2(), Paint(0, 1, 1), kAll, nullptr},
      {"indices past the table: paint frame 1",
       Header(4, 2, {0xFF0000, 0x00FF00}, 1) + Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 0, 0, 0, 1, 1, 2)}) +
           Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 1)}) + kTrailer,
       Paint(1, 3, 1), kAll, nullptr},
      {"a looping block after frame 0's image: paint frame 1",
       Header(4, 2, kRgbw, 2) + Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 0)}) + Loop(3) + Control(1, 10) +
           Image({0, 0, 4, 2, Box(4, 2, 1)}) + kTrailer,
       Paint(1), kAll,
       [](const TBytes&, const TBytes& saved, const TGifImageGroup& g) {
         EXPECT_EQ(Occurrences(saved, "NETSCAPE2.0"), 1u);
         EXPECT_EQ(g.LoopCount, 3);
       }},
      {"two looping blocks: set the loop count to 5",
       Header(4, 2, kRgbw, 2) + Loop(2) + Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 0)}) + Loop(2) +
           Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 1)}) + kTrailer,
       [](TGifImageGroup& g) {
         g.LoopCount = 5;
         return TDone{-1, 0, 0, true};
       },
       kAll,
       [](const TBytes&, const TBytes& saved, const TGifImageGroup& g) {
         EXPECT_EQ(Occurrences(saved, "NETSCAPE2.0"), 1u);
         EXPECT_EQ(g.LoopCount, 5);
       }},
      {"compression set to RLE", ThreeFrames({}),
       [](TGifImageGroup& g) {
         g.SetCompression(1);
         return TDone{};
       },
       kAll, [](const TBytes& original, const TBytes& saved, const TGifImageGroup&) { EXPECT_NE(original, saved); }},
      // Holds on the old code too; fails once the kept-frame choice stops
      // comparing the interlace flag.
      {"interlace set on a kept frame", ThreeFrames({}),
       [](TGifImageGroup& g) {
         dynamic_cast<TWorkGifFrame&>(*g.GetFrame(1)).SetInterlaced(true);
         return TDone{};
       },
       kAll,
       [](const TBytes&, const TBytes&, const TGifImageGroup& g) {
         EXPECT_TRUE(dynamic_cast<const TWorkGifFrame&>(*g.GetFrame(1)).Interlaced);
       }},
      {"a GIF87a animation: paint frame 1",
       Header(4, 2, kRgbw, 2, "87a") + Image({0, 0, 4, 2, Box(4, 2, 0)}) + Image({0, 0, 4, 2, Box(4, 2, 1)}) + kTrailer,
       Paint(1), kAll,
       [](const TBytes&, const TBytes& saved, const TGifImageGroup&) {
         const bool control = Occurrences(saved, std::string("\x21\xF9", 2)) > 0;
         EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), control ? "GIF89a" : "GIF87a");
       }},
  };
}

// Frame by frame in one reader: every original frame the edit did not touch
// shows in the saved file what it showed in the original. A reader that
// cannot read the original (GdkPixbuf refuses cut-short files and frames
// without a colour table) has nothing to keep; one that stops where Brixel
// reads on (Chromium at a stray byte) keeps the frames it read.
void CompareUntouched(const char* reader, const std::vector<std::string>& before,
                      const std::vector<std::string>& after, const TDone& done, int frames, size_t brixelRead) {
  if (before.empty()) return;
  if (before.size() >= brixelRead)
    ASSERT_EQ(after.size(), before.size() + size_t(done.Inserted) - size_t(done.Deleted)) << reader;
  for (size_t i = 0; i < std::min(before.size(), size_t(frames)); ++i)
    if (const int j = SavedIndex(int(i), done); j >= 0) {
      ASSERT_LT(size_t(j), after.size()) << reader << " frame " << i;
      EXPECT_EQ(after[size_t(j)], before[i]) << reader << " frame " << i;
    }
}

// Chromium's reading of each file, one browser for them all: frame digests by path.
std::map<std::string, std::vector<std::string>> ChromiumReads(const std::vector<std::string>& paths) {
  std::string cmd = "/usr/bin/python3 " + (std::filesystem::path(__FILE__).parent_path() / "gif_kept_rows.py").string() +
                    " --chromium";
  for (const std::string& p : paths) cmd += " " + p;
  std::istringstream lines(Shell(cmd));
  std::map<std::string, std::vector<std::string>> out;
  std::vector<std::string>* file = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("file ", 0) == 0) file = &out[line.substr(5)];
    else if (line.rfind("chr ", 0) == 0 && file) file->push_back(line.substr(4));
  }
  return out;
}

void CheckRow(const TRow& row, const std::string& path, const std::string& saved, TDone& done, size_t& read) {
  WriteBytes(path, row.File);
  auto group = Open(path);
  const std::vector<TShown> before = Shown(*group);
  read = before.size();
  done = row.Edit(*group);
  group->SaveToFile(saved);
  auto reloaded = Open(saved);
  const std::vector<TShown> after = Shown(*reloaded);
  const size_t frames = before.size() + size_t(done.Inserted) - size_t(done.Deleted);
  ASSERT_EQ(after.size(), frames) << "Brixel's frames";
  for (size_t i = 0; i < before.size(); ++i)
    if (const int j = SavedIndex(int(i), done); j >= 0) {
      EXPECT_TRUE(after[size_t(j)].Pixels == before[i].Pixels) << "Brixel frame " << i;
      EXPECT_EQ(after[size_t(j)].Delay, before[i].Delay) << "Brixel frame " << i;
    }
  const TBytes original = FileBytes(path), written = FileBytes(saved);
  if (row.Check) row.Check(original, written, *reloaded);
  const TPeers was = Peers(path), now = Peers(saved);
  CompareUntouched("Pillow", was.Pil, now.Pil, done, row.PeerFrames, before.size());
  CompareUntouched("ImageMagick", was.Im, now.Im, done, row.PeerFrames, before.size());
  CompareUntouched("GdkPixbuf", was.Gdk, now.Gdk, done, row.PeerFrames, before.size());
  EXPECT_EQ(now.Loop, done.Loop ? "5" : was.Loop);
}

TEST(GifKeptRows, UntouchedFramesShowWhatTheyShowed) {
  ASSERT_TRUE(HavePillow()) << "Pillow is missing";
  ASSERT_TRUE(HaveTool("/usr/bin/convert")) << "ImageMagick is missing";
  ASSERT_TRUE(HaveTool("/usr/bin/chromium")) << "Chromium is missing";
  TempDir dir;
  struct TSaved {
    const TRow* Row;
    std::string Path, Saved;
    TDone Done;
    size_t Read = 0;  // the frames Brixel read of the original
  };
  std::vector<TSaved> saves;
  const std::vector<TRow> rows = Rows();
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string k = std::to_string(saves.size());
    TSaved s{&row, dir.File("row" + k + ".gif"), dir.File("saved" + k + ".gif"), {}};
    try {
      CheckRow(row, s.Path, s.Saved, s.Done, s.Read);
      saves.push_back(s);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  std::vector<std::string> paths;
  for (const TSaved& s : saves) paths.insert(paths.end(), {s.Path, s.Saved});
  const auto browser = ChromiumReads(paths);
  for (const TSaved& s : saves) {
    SCOPED_TRACE(s.Row->Name);
    const auto was = browser.find(s.Path), now = browser.find(s.Saved);
    ASSERT_TRUE(was != browser.end() && now != browser.end()) << "Chromium read nothing";
    CompareUntouched("Chromium", was->second, now->second, s.Done, s.Row->PeerFrames, s.Read);
  }
}

// Bytes after the frames that cannot be read: the open says so, so no save
// drops them in silence.
TEST(GifKeptRows, UnreadBytesAreToldAtOpen) {
  TempDir dir;
  const std::string path = dir.File("unread.gif");
  WriteBytes(path, Header(4, 2, kRgbw, 2) + Control(1, 10) + Image({0, 0, 4, 2, Box(4, 2, 0)}) +
                       TBytes{0x99, 0x21, 0x02, 0x01, 0x00} + Image({0, 0, 4, 2, Box(4, 2, 1)}) + kTrailer);
  auto& messages = dynamic_cast<plat::TScriptedMessages&>(plat::Services::Messages());
  const size_t told = messages.Calls.size();
  auto group = Open(path);
  ASSERT_EQ(messages.Calls.size(), told + 1);
  EXPECT_EQ(messages.Calls.back().Kind, plat::mkWarning);
  EXPECT_NE(messages.Calls.back().Text.find(path + ": read 1 frame; the bytes after frame 1 could not be read"),
            std::string::npos)
      << messages.Calls.back().Text;
}

// One picture, as netpbm (GIF87a, no extension) and libvips (a looping
// block) write it, and one smaller than its screen.
TEST(GifKeptRows, APictureSavedAsReadIsItsOwnBytes) {
  TempDir dir;
  const TBytes px = Box(4, 2, 1, 0, 0, 1, 0, 2);
  struct TCase {
    const char* Name;
    TBytes File;
  } cases[] = {
      {"GIF87a without extensions", Header(4, 2, kRgbw, 2, "87a") + Image({0, 0, 4, 2, px}) + kTrailer},
      {"a looping block and a control block",
       Header(4, 2, kRgbw, 2) + Loop(0) + Control(0, 0) + Image({0, 0, 4, 2, px}) + kTrailer},
      {"smaller than its screen, with a looping block",
       Header(6, 3, kRgbw, 2) + Loop(0) + Control(0, 0) + Image({1, 1, 4, 2, px}) + kTrailer},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File("one" + std::to_string(n) + ".gif"),
                      saved = dir.File("saved" + std::to_string(n++) + ".gif");
    WriteBytes(path, c.File);
    TGifReading reading;
    const std::unique_ptr<TGIFImage> picture = ReadGifPicture(path, &reading);
    TWorkGifImage image;
    image.LoadFromPicture(*picture, path, &reading);
    image.SaveToFile(saved);
    EXPECT_EQ(FileBytes(saved), c.File);
    // Edited, the GIF87a picture stays one: no control block that says nothing.
    image.Image->SetPixelColor(3, 1, plat::clRed);
    image.Image->Changed();
    image.Modified = true;
    image.SaveToFile(saved);
    const TBytes edited = FileBytes(saved);
    EXPECT_NE(edited, c.File);
    if (n == 1) {
      EXPECT_EQ(std::string(edited.begin(), edited.begin() + 6), "GIF87a");
      EXPECT_EQ(Occurrences(edited, "\x21\xF9"), 0u);
    }
  }
}

// Pixels written with the colours they had still show what the file showed:
// once the document holds pixels of its own they are compared with those
// read, and the save is the file's own bytes; other colours are not.
TEST(GifKeptRows, PixelsWrittenWithTheirOwnColoursAreKept) {
  TempDir dir;
  const TBytes two = Header(4, 2, kRgbw, 2) + Control(1, 20) + Image({0, 0, 4, 2, Box(4, 2, 0)}) + Control(1, 20) +
                     Image({0, 0, 4, 2, Box(4, 2, 1, 1, 0, 2, 1, 2)}) + kTrailer;
  const TBytes one = Header(4, 2, kRgbw, 2) + Image({0, 0, 4, 2, Box(4, 2, 1, 1, 0, 2, 1, 2)}) + kTrailer;
  TGifImageGroup group;
  TWorkGifImage picture;
  struct TCase {
    const char* Name;
    const TBytes& File;
    std::function<plat::TBitmap&(const std::string&)> Open;  // the pixels written
    std::function<void(const std::string&)> Save;
  } cases[] = {
      {"the second frame of two", two,
       [&](const std::string& path) -> plat::TBitmap& {
         group.LoadFromFile(path);
         return *group.GetFrame(1)->Image;
       },
       [&](const std::string& path) { group.SaveToFile(path); }},
      {"a single picture", one,
       [&](const std::string& path) -> plat::TBitmap& {
         picture.LoadFromFile(path);
         return *picture.Image;
       },
       [&](const std::string& path) { picture.SaveToFile(path); }},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File("in" + std::to_string(n) + ".gif"),
                      saved = dir.File("out" + std::to_string(n++) + ".gif");
    WriteBytes(path, c.File);
    plat::TBitmap& image = c.Open(path);
    const uint32_t green = image.Row32(0)[0], blue = image.Row32(0)[1];
    image.Row32(0)[1] = blue;
    c.Save(saved);
    EXPECT_EQ(FileBytes(saved), c.File);
    image.Row32(0)[1] = green;
    c.Save(saved);
    EXPECT_NE(FileBytes(saved), c.File);
  }
}

// The screen map's runs against the same steps taken pixel by pixel, at
// every offset in a word and across words, on a map that ends inside one.
TEST(GifKeptRows, ScreenMapRunsAgreeWithPixels) {
  constexpr size_t kPixels = 200;
  std::mt19937 rng(7);
  TScreenBits bits(kPixels, true), other(kPixels, false);
  std::vector<bool> want(kPixels, true), otherWant(kPixels, false);
  for (int step = 0; step < 3000; ++step) {
    size_t from = rng() % (kPixels + 1), to = rng() % (kPixels + 1);
    if (from > to) std::swap(from, to);
    const unsigned op = rng() % 4;
    if (op < 2) bits.Fill(from, to, op == 0);
    else if (op == 2) bits.CopyIn(other, from, to);
    else {
      const bool v = rng() % 2;
      other.Set(from % kPixels, v);
      otherWant[from % kPixels] = v;
    }
    bool any = false;
    for (size_t p = from; p < to; ++p) {
      if (op < 2) want[p] = op == 0;
      else if (op == 2) want[p] = otherWant[p];
      any = any || want[p];
    }
    ASSERT_EQ(bits.AnyIn(from, to), any) << step;
    for (size_t p = 0; p < kPixels; ++p) ASSERT_EQ(bits[p], want[p]) << step << " at " << p;
    ASSERT_EQ(bits.Any(), std::find(want.begin(), want.end(), true) != want.end());
  }
  TScreenBits filled(kPixels, false);
  filled.Fill(0, kPixels, true);
  EXPECT_TRUE(filled == TScreenBits(kPixels, true));
}

}  // namespace
