// Animations other programs wrote, opened as a document, edited once the way
// the commands edit them and saved: in ImageMagick, Pillow and Chromium the
// saved file must show what the original showed in that reader, with only
// the edit changed: the edited pixel, the delay, the frame deleted or inserted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "documents/tests/ChromiumReader.h"
#include "documents/tests/GifFixtures.h"
#include "documents/tests/GifMake.h"
#include "testsupport/PeerTools.h"

using namespace fixtures;

namespace gifedit {

// Kinds of animation whose frames lean on what the frames before them leave.
const char* kMakeCorpus = R"SH(
set -e
cd "$1"
C=/usr/bin/convert
G=/usr/bin/gifsicle
# a sprite moving on a see-through background, each frame wiped before the next
$C -dispose Background -delay 8 -loop 0 \
   -size 32x32 xc:none -fill red -draw "rectangle 2,2 12,12" \
   -size 32x32 xc:none -fill red -draw "rectangle 8,6 18,16" \
   -size 32x32 xc:none -fill blue -draw "rectangle 14,10 24,20" \
   -size 32x32 xc:none -fill blue -draw "circle 22,22 27,27" sprite.gif
$G -O3 sprite.gif -o sprite_O3.gif
$C -dispose Previous -delay 9 -loop 0 -size 32x32 xc:none \
   \( -size 32x32 xc:none -fill lime -draw "rectangle 3,3 13,13" \) \
   \( -size 32x32 xc:none -fill lime -draw "rectangle 10,8 20,18" \) \
   \( -size 32x32 xc:none -fill navy -draw "rectangle 17,14 28,26" \) prev_sprite.gif
# squares moving on a see-through screen, optimised by ImageMagick
/usr/bin/python3 - <<'PY'
import subprocess
args = ['/usr/bin/convert', '-delay', '10', '-loop', '0']
for k in range(6):
    args += ['(', '-size', '40x30', 'xc:none', '-fill', 'red', '-draw', 'rectangle %d,2 %d,11' % (k * 5, k * 5 + 9),
             '-fill', 'blue', '-draw', 'rectangle 30,%d 37,%d' % (k * 3, k * 3 + 8), ')']
subprocess.run(args + ['-layers', 'Optimize', 'im_optimize.gif'], check=True)
PY
# restoring to previous over an opaque first frame
$C -delay 12 -size 32x24 gradient:yellow-purple -dispose Previous \
   -page +4+4 -size 8x8 xc:red -page +12+8 -size 8x8 xc:blue -page +20+12 -size 8x8 xc:lime prev_opaque.gif
/usr/bin/python3 - <<'PY'
import sys
sys.path.insert(0, '.')
from PIL import Image, ImageDraw
from gifmake import *
# Pillow's own RGBA animations
def rgba(n, w=32, h=24):
    out = []
    for k in range(n):
        im = Image.new('RGBA', (w, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        d.rectangle((k * 3, 2 + k, k * 3 + 8, 10 + k), fill=(220, 40 + k * 20, 30, 255))
        d.ellipse((w - 12, h - 12 - k, w - 3, h - 3 - k), fill=(20, 90, 200 - k * 10, 255))
        out.append(im)
    return out
for name, disposal in (('pil_d2', 2), ('pil_d3', 3), ('pil_mixed', [1, 2, 3, 2, 1, 3])):
    f = rgba(6)
    f[0].save(name + '.gif', save_all=True, append_images=f[1:], duration=70, loop=0, disposal=disposal)
f = rgba(8)
f[0].save('pil_d1.gif', save_all=True, append_images=f[1:], duration=50, loop=0, disposal=1)
f = rgba(6)
f[0].save('pil_noopt.gif', save_all=True, append_images=f[1:], duration=60, loop=0, disposal=1, optimize=False)

cols = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 255, 255), (40, 90, 200), (9, 9, 9)]
# opaque frames restoring to a background index that is not 0
body = loop(0)
for k in range(4):
    body += control(2, 20) + image(5 * k, 0, 10, 10, box(10, 10, 1 + k % 4, 2, 2, 6, 6, 5), 3)
open('bg6_d2.gif', 'wb').write(gif(30, 10, cols, 3, body, background=6))
# an opaque first frame restoring to what was before it
body = loop(0) + control(3, 15) + image(0, 0, 20, 12, box(20, 12, 4, 3, 3, 9, 8, 1), 3)
for k in range(3):
    body += control(1, 15) + image(4 + 3 * k, 2, 6, 6, box(6, 6, 2 + k), 3)
open('first_d3.gif', 'wb').write(gif(20, 12, cols, 3, body))
# frames one pixel high restoring to background
body = loop(0) + control(1, 10) + image(0, 0, 16, 8, box(16, 8, 6), 3)
for k in range(4):
    body += control(2, 10, transparent=0) + image(2 * k, k * 2, 8, 1, box(8, 1, 1 + k), 3)
open('thin_d2.gif', 'wb').write(gif(16, 8, cols, 3, body))
# disposal values no reader defines
body = loop(0)
for k, d in enumerate((4, 5, 6, 7)):
    body += control(d, 10) + image(k * 4, k * 2, 8, 8, box(8, 8, 1 + k, 2, 2, 5, 5, 5), 3)
open('disp47.gif', 'wb').write(gif(20, 16, cols, 3, body))
# an opaque 5 x 20 first frame on a 20 x 20 screen, then frames with disposal 4 to 7
body = loop(0) + control(4, 10) + image(0, 0, 5, 20, box(5, 20, 1), 3)
for k, d in enumerate((5, 6, 7)):
    body += control(d, 10) + image(5 + k * 5, 0, 5, 20, box(5, 20, 2 + k), 3)
open('narrow_first.gif', 'wb').write(gif(20, 20, cols, 3, body))
# pixel indices past a frame's local table
body = loop(0) + control(1, 10) + image(0, 0, 12, 8, box(12, 8, 2), 3)
body += control(1, 10) + image(2, 2, 8, 4, [k % 8 for k in range(32)], 3, colors=cols[:5])
body += control(1, 10) + image(4, 0, 4, 8, box(4, 8, 3), 3)
open('past_table.gif', 'wb').write(gif(12, 8, cols, 3, body))
# opaque frames restoring to background, each larger than the last
body = loop(0)
for k in range(5):
    w, h = 8 + 6 * k, 6 + 5 * k
    body += control(2, 10) + image(0, 0, w, h, box(w, h, 1 + k % 5, 1, 1, w // 2, h // 2, 6), 3)
open('grow_d2.gif', 'wb').write(gif(32, 26, cols, 3, body))
# delays past what 16 bits of milliseconds hold
body = loop(0)
for k, d in enumerate((6554, 65535, 7)):
    body += control(1, d) + image(0, 0, 8, 8, box(8, 8, 1 + k), 3)
open('long_delays.gif', 'wb').write(gif(8, 8, cols, 3, body))
# a plain-text block with its own control block and delay
body = loop(0) + control(1, 5) + image(0, 0, 16, 16, box(16, 16, 5), 3)
body += control(0, 100) + text(0, 0, 16, 16, b'hi') + control(1, 5) + image(4, 4, 8, 8, box(8, 8, 1), 3)
body += control(1, 10) + image(0, 0, 8, 8, box(8, 8, 2), 3)
open('text_gce.gif', 'wb').write(gif(16, 16, cols, 3, body))
# an opaque first frame smaller than the screen, with a local table
body = loop(0) + control(1, 10) + image(4, 4, 20, 14, box(20, 14, 1, 2, 2, 9, 9, 2), 2, colors=cols[4:8])
body += control(1, 10) + image(0, 0, 30, 24, box(30, 24, 3, 5, 5, 20, 15, 4), 3)
body += control(1, 10) + image(10, 10, 6, 6, box(6, 6, 6), 3)
open('small_first_local.gif', 'wb').write(gif(30, 24, cols, 3, body))
# what a careless save loses: XMP, an ICC profile, an unknown application
# block, the aspect byte, the user-input flag, the background index, a
# comment holding NUL bytes, a global table smaller than a frame's local one
body = application(b'XMP DataXMP', b'<x:xmpmeta/>' + bytes(range(255, -1, -1)))
body += application(b'ICCRGBG1012', b'\0\0\2\x0cicc profile bytes')
body += application(b'BRIXTEST1.0', b'\1\2\3') + loop(3)
body += comment(b'before\0after') + control(1, 10, user=True) + image(0, 0, 10, 8, box(10, 8, 1), 1)
big = [(k, 255 - k, (k * 7) % 256) for k in range(256)]
body += control(1, 10) + image(0, 0, 10, 8, [k * 3 % 256 for k in range(80)], 8, colors=big)
open('metadata.gif', 'wb').write(gif(10, 8, [(10, 20, 30), (200, 100, 50)], 1, body, background=1, aspect=49))
PY
rm -f sprite.gif
)SH";

// For each job (original, saved, edit) one tab-separated row: the saved
// file's frames against the original's with the edit applied, in each reader:
// "0", the pixels that differ, or what else differs (frames, delays, loop).
// Where a reader reads the original otherwise than the document does (an
// opaque frame wiped to background, disposals past 3, restoring before the
// first frame) and the saved file shows it the document's pixels, the row
// says "misreads the original: N px" instead.
const char* kCompare = R"PY(
import json, os, subprocess, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from PIL import Image
import chromium_gif

def pillow(path):
    im, frames, delays = Image.open(path), [], []
    loop = im.info.get('loop')
    for k in range(im.n_frames):
        im.seek(k)
        frames.append(im.convert('RGBA').tobytes()); delays.append(im.info.get('duration', 0) // 10)
    return frames, delays, loop

def magick(path):
    info = subprocess.run(['/usr/bin/identify', '-format', '%T %W %H %[gif:loop]\n', path], capture_output=True, text=True).stdout.split('\n')
    rows = [r.split() for r in info if r.strip()]
    w, h = int(rows[0][1]), int(rows[0][2])
    raw = subprocess.run(['/usr/bin/convert', path, '-coalesce', '-depth', '8', 'rgba:-'], capture_output=True).stdout
    size = w * h * 4
    return [raw[i:i + size] for i in range(0, len(raw), size)], [int(r[0]) for r in rows], rows[0][3] if len(rows[0]) > 3 else None

def expected(orig, edit):
    frames, delays, loop = list(orig[0]), list(orig[1]), orig[2]
    kind = edit['kind']
    if kind in ('pixel', 'paint', 'erase'):
        f, w = edit['frame'], edit['width']
        px = bytearray(frames[f]); i = 4 * (edit['y'] * w + edit['x'])
        px[i:i + 4] = bytes(edit['rgba']); frames[f] = bytes(px)
    elif kind == 'delay' and delays:
        delays[edit['frame']] = edit['cs']
    elif kind == 'delete':
        del frames[edit['frame']]
        if delays: del delays[edit['frame']]
    elif kind == 'insert':
        frames.insert(edit['frame'], None)
        if delays: delays.insert(edit['frame'], edit['cs'])
    return frames, delays, loop

def same(a, b, i):
    return (a[i + 3] == 0 and b[i + 3] == 0) or a[i:i + 4] == b[i:i + 4]

def differences(want, got, ours):
    if got is None: return 'saved unreadable'
    if len(want[0]) != len(got[0]): return 'frames %d vs %d' % (len(want[0]), len(got[0]))
    if want[1] != got[1]: return 'delays %s vs %s' % (want[1], got[1])
    if want[2] != got[2]: return 'loop %s vs %s' % (want[2], got[2])
    n, misread, where = 0, 0, []
    for k, (a, b, o) in enumerate(zip(want[0], got[0], ours)):
        if a is None or a == b: continue
        if len(a) != len(b): return 'frame %d: %d vs %d bytes' % (k, len(a), len(b))
        m = 0
        for i in range(0, len(a), 4):
            if same(a, b, i): continue
            if o is not None and same(o, b, i) and not same(o, a, i): misread += 1
            else: m += 1
        if m: where.append('%d:%d' % (k, m)); n += m
    if n: return '%d px (%s)' % (n, ' '.join(where))
    return 'misreads the original: %d px' % misread if misread else '0'

def document(path, n):
    # The frames as the document read them, RGBA.
    data = open(path + '.doc.rgba', 'rb').read()
    size = len(data) // n
    return [data[i * size:(i + 1) * size] for i in range(n)]

jobs = json.load(open(sys.argv[1]))
paths = sorted({j['orig'] for j in jobs} | {j['saved'] for j in jobs})
browser = chromium_gif.decode(paths)
cache = {}
def read(reader, path):
    if (reader, path) not in cache:
        try:
            cache[(reader, path)] = {'magick': magick, 'pillow': pillow}[reader](path) if reader != 'chromium' else browser[path]
        except Exception as e:
            cache[(reader, path)] = None
    return cache[(reader, path)]
for j in jobs:
    row = [os.path.basename(j['orig']), j['name']]
    ours = expected((document(j['orig'], j['frames']), [], None), j)[0]
    for reader in ('magick', 'pillow', 'chromium'):
        orig = read(reader, j['orig'])
        row.append('original unreadable' if orig is None else
                   differences(expected(orig, j), read(reader, j['saved']), ours if len(ours) == len(expected(orig, j)[0]) else []))
    print('\t'.join(row))
)PY";

std::vector<std::string> Corpus() {
  return {"sprite_O3.gif",  "prev_sprite.gif", "im_optimize.gif", "prev_opaque.gif", "pil_d2.gif",
          "pil_d3.gif",     "pil_mixed.gif",   "pil_d1.gif",      "pil_noopt.gif",   "bg6_d2.gif",
          "first_d3.gif",   "thin_d2.gif",     "disp47.gif",      "narrow_first.gif", "past_table.gif",
          "grow_d2.gif",    "long_delays.gif", "text_gce.gif",    "small_first_local.gif", "metadata.gif"};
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
                           "/usr/bin/chromium"})
    ASSERT_TRUE(HaveTool(tool)) << tool << " is missing";
  TempDir dir;
  const std::string script = dir.File("make.sh"), compare = dir.File("compare.py");
  std::ofstream(script) << kMakeCorpus;
  std::ofstream(compare) << kCompare;
  WriteChromiumReader(dir.Path.string());
  WriteGifMake(dir.Path.string());
  int status = 0;
  const std::string made = Shell("/bin/sh " + script + " " + dir.Path.string(), &status);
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
        EXPECT_TRUE(ReadAll(saved) == ReadAll(path)) << name << ": an unedited save is the file as it was";
      }
      jobs += std::string(count++ ? "," : "") + "{\"orig\":\"" + path + "\",\"saved\":\"" + saved + "\",\"name\":\"" +
              edit.Name + "\",\"frames\":" + std::to_string(frames) + "," + fields + "}";
    }
  }
  std::ofstream(dir.File("jobs.json")) << jobs << "]";
  const std::string table = Shell("/usr/bin/python3 " + compare + " " + dir.File("jobs.json"));
  std::istringstream rows(table);
  int seen = 0;
  std::cout << "file | edit | ImageMagick | Pillow | Chromium\n";
  for (std::string line; std::getline(rows, line);) {
    const std::vector<std::string> f = TabFields(line);
    ASSERT_EQ(f.size(), 5u) << table;
    ++seen;
    std::cout << f[0] << " | " << f[1] << " | " << f[2] << " | " << f[3] << " | " << f[4] << "\n";
    SCOPED_TRACE(f[0] + " " + f[1]);
    const char* readers[] = {"ImageMagick", "Pillow", "Chromium"};
    for (int r = 0; r < 3; ++r)
      EXPECT_TRUE(f[2 + r] == "0" || f[2 + r].rfind("misreads the original", 0) == 0) << readers[r] << ": " << f[2 + r];
  }
  EXPECT_EQ(seen, count) << table;
}

}  // namespace gifedit
