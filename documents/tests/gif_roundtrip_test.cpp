// Animations written by other programs, opened as a document and saved again
// with no edit: the saved file must be the same animation in ImageMagick,
// Pillow and Chromium, frame by frame, delay by delay, comment by comment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "documents/tests/ChromiumReader.h"
#include "documents/tests/GifFixtures.h"
#include "testsupport/PeerTools.h"
#include "platform/system/Services.h"

using namespace fixtures;

namespace roundtrip {

const std::string kPython = "/usr/bin/python3";

// Writes the corpus: the kinds of animation that lose something when a save
// is careless.
const char* kMakeCorpus = R"SH(
set -e
cd "$1"
C=/usr/bin/convert
G=/usr/bin/gifsicle
/usr/bin/python3 - <<'PY'
from PIL import Image, ImageDraw
import random
random.seed(7)
# 22 distinct frames of a red square moving over a gradient, then 9 copies of the last
for k in range(22):
    im = Image.new('RGB', (40, 30))
    for x in range(40):
        for y in range(30):
            im.putpixel((x, y), (255 - x * 4, 255 - y * 5, 200))
    ImageDraw.Draw(im).rectangle((k, 5, k + 6, 12), fill=(255, 0, 0))
    im.save('m%02d.png' % k)
# full-colour frames: every frame quantised to its own 256 colours
for k in range(6):
    im = Image.new('RGB', (48, 32))
    for x in range(48):
        for y in range(32):
            im.putpixel((x, y), ((x * 5 + k * 9) % 256, (y * 8 + k * 3) % 256, (x * y + k * 20) % 256))
    d = ImageDraw.Draw(im)
    d.ellipse((k * 5, 4, k * 5 + 14, 18), fill=(random.randrange(256), random.randrange(256), 90))
    im.save('c%d.png' % k)
# Pillow's own animation: disposal 2 with transparency, a loop count, a comment
fr = []
for k in range(4):
    im = Image.new('P', (20, 16), 0)
    im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255])
    ImageDraw.Draw(im).rectangle((k * 3, 2, k * 3 + 7, 9), fill=1 + k % 4)
    ImageDraw.Draw(im).point((19, 15), fill=4)
    fr.append(im)
fr[0].save('pil_disp2.gif', save_all=True, append_images=fr[1:], duration=[50, 0, 120, 200], loop=4,
           disposal=2, transparency=0, comment=b'from Pillow')
# the same, but the first frame's opaque pixels fill a rectangle: what lies
# around it is see-through only because the first frame is transparent
fr = []
for k in range(4):
    im = Image.new('P', (20, 16), 0)
    im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
    ImageDraw.Draw(im).rectangle((2 + k * 3, 2, 9 + k * 3, 9), fill=1 + k % 4)
    fr.append(im)
fr[0].save('pil_box.gif', save_all=True, append_images=fr[1:], duration=80, loop=0, disposal=2, transparency=0)
PY
M="m00 m01 m02 m03 m04 m05 m06 m07 m08 m09 m10 m11 m12 m13 m14 m15 m16 m17 m18 m19 m20 m21"
$C -delay 10 -loop 0 $(for m in $M; do echo $m.png; done) $(for k in 1 2 3 4 5 6 7 8 9; do echo m21.png; done) dup31.gif
$C -delay 100 -size 20x12 xc:orange xc:orange xc:orange same3.gif
$C -delay 40 -size 20x12 xc:teal -delay 0 xc:teal nochange.gif
$G -O2 nochange.gif -o nochange_O2.gif
$C -loop 2 -delay 7 c0.png c1.png c2.png c3.png c4.png c5.png local256.gif
$G -O2 local256.gif -o local256_O2.gif
$C -loop 2 -delay 7 c0.png \( c1.png -crop 24x20+4+6 \) \( c2.png -crop 24x20+10+6 \) \( c3.png -crop 24x20+16+8 \) \
   \( c4.png -crop 24x20+20+10 \) \( c5.png -crop 24x20+22+12 \) local256_parts.gif
$C -delay 10 -loop 3 -dispose Background -size 24x16 xc:none -fill red -draw "rectangle 1,1 9,7" \
   -size 24x16 xc:none -fill lime -draw "rectangle 6,4 17,12" \
   -size 24x16 xc:none -fill blue -draw "rectangle 12,2 22,14" disp2.gif
$G -O2 disp2.gif -o disp2_O2.gif
$C -delay 20 -size 24x16 gradient:white-navy \
   -dispose Previous -page +3+2 -size 6x5 xc:yellow -page +10+6 -size 6x5 xc:red \
   -dispose None -page +0+0 -size 5x4 xc:lime disp3.gif
$C -delay 15 -page 75x50+25+0 -size 50x50 xc:green -page 75x50+30+10 -size 20x20 xc:yellow offset.gif
$C -delay 12 -interlace GIF -size 30x21 gradient:red-blue \( +clone -fill white -draw "rectangle 2,2 12,9" \) \
   \( +clone -fill black -draw "rectangle 14,9 27,18" \) interlaced.gif
$G -O2 dup31.gif -o dup31_O2.gif
$C -delay 25 -size 16x10 xc:white -fill red -draw "point 3,3" \( +clone -fill blue -draw "point 8,5" \) \
   \( +clone -fill lime -draw "point 12,7" \) \( +clone -fill black -draw "point 1,8" \) \( +clone -fill red -draw "point 14,1" \) five.gif
/usr/bin/python3 - <<'PY'
import struct
def frame_ends(data):
    pos = 13
    if data[10] & 0x80: pos += 3 * (2 << (data[10] & 7))
    ends = []
    while pos < len(data) and data[pos] != 0x3B:
        start = pos
        if data[pos] == 0x21:
            pos += 2
            while data[pos]: pos += data[pos] + 1
            pos += 1
        else:
            f = data[pos + 9]; pos += 10
            if f & 0x80: pos += 3 * (2 << (f & 7))
            pos += 1
            while data[pos]: pos += data[pos] + 1
            pos += 1
            ends.append((start, pos))
    return ends
def comment(text):
    return b'\x21\xfe' + bytes([len(text)]) + text + b'\x00'
data = open('five.gif', 'rb').read()
ends = frame_ends(data)
open('cut3.gif', 'wb').write(data[:ends[2][1]])
open('cut3_partial.gif', 'wb').write(data[:ends[3][0] + 40])
# cut between two sub-blocks of the fourth frame's data
data = open('local256.gif', 'rb').read()
start = frame_ends(data)[3][0]
while data[start] == 0x21:
    start += 2
    while data[start]: start += data[start] + 1
    start += 1
f = data[start + 9]
block = start + 10 + (3 * (2 << (f & 7)) if f & 0x80 else 0) + 1
assert data[block + data[block] + 1] != 0
open('cut3_block.gif', 'wb').write(data[:block + data[block] + 1])
# comments before the first frame (two blocks), between frames and after the last
e = frame_ends(open('disp3.gif', 'rb').read())
d = open('disp3.gif', 'rb').read()
first_gce = d.index(b'\x21\xf9')
out = d[:first_gce] + comment(b'first') + comment(b'second') + d[first_gce:e[1][1]] + comment(b'between') \
      + d[e[1][1]:e[-1][1]] + comment(b'at the end') + d[e[-1][1]:]
open('comments.gif', 'wb').write(out)
PY
rm -f m*.png c?.png five.gif
)SH";

// For each pair of files (original, saved) one tab-separated row: name, the
// original's facts, the saved file's facts, the pixels that differ in
// ImageMagick's, Pillow's and Chromium's coalesced frames (Chromium's timing
// and loop count too), both sizes. Facts are the
// whole frames (a frame cut short is not one), every delay, the total, the
// loop count and every comment with the frame it stands before.
const char* kCompare = R"PY(
import io, os, struct, subprocess, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from PIL import Image
import chromium_gif

def facts(data):
    pos = 13
    if data[10] & 0x80: pos += 3 * (2 << (data[10] & 7))
    delays, comments, loop, delay = [], [], 'none', 0
    while pos < len(data) and data[pos] != 0x3B:
        if data[pos] == 0x21:
            label, pos, subs = data[pos + 1], pos + 2, []
            while pos < len(data) and data[pos]:
                subs.append(data[pos + 1:pos + 1 + data[pos]]); pos += data[pos] + 1
            pos += 1
            if label == 0xFE: comments.append('%d:%s' % (len(delays), repr(b''.join(subs))[2:-1]))
            if label == 0xF9 and subs: delay = subs[0][1] | subs[0][2] << 8
            if label == 0xFF and len(subs) > 1 and subs[0][:8] == b'NETSCAPE': loop = str(subs[1][1] | subs[1][2] << 8)
        elif data[pos] == 0x2C:
            f = data[pos + 9]; pos += 10
            if f & 0x80: pos += 3 * (2 << (f & 7))
            pos += 1
            while pos < len(data) and data[pos]: pos += data[pos] + 1
            if pos >= len(data): break
            pos += 1
            delays.append(delay); delay = 0
        else: break
    comments = [c.replace(str(len(delays)) + ':', 'end:', 1) if c.startswith(str(len(delays)) + ':') else c for c in comments]
    return len(delays), 'frames %d delays %s total %d loop %s comments [%s]' % (
        len(delays), ','.join(map(str, delays)), sum(delays), loop, '|'.join(comments))

def pillow(path, n):
    im, out = Image.open(path), []
    for k in range(n):
        try:
            im.seek(k); out.append(im.convert('RGBA').tobytes())
        except Exception: break
    return out

def magick(path, n, w, h):
    raw = subprocess.run(['/usr/bin/convert', path, '-coalesce', '-depth', '8', 'rgba:-'], capture_output=True).stdout
    size = w * h * 4
    return [raw[i:i + size] for i in range(0, min(len(raw), n * size), size)]

def differences(a, b):
    if not a: return 'original unreadable'
    if len(a) != len(b): return "frames %d vs %d" % (len(a), len(b))
    n = 0
    for fa, fb in zip(a, b):
        if fa == fb: continue
        for i in range(0, len(fa), 4):
            if fa[i + 3] == 0 and fb[i + 3] == 0: continue
            n += fa[i:i + 4] != fb[i:i + 4]
    return n

def browser(a, b):
    if a is None: return 'original unreadable'
    if b is None: return 'saved unreadable'
    if (a[1], a[2]) != (b[1], b[2]): return 'timing %s loop %s vs %s loop %s' % (a[1], a[2], b[1], b[2])
    return differences(a[0], b[0])

args = sys.argv[1:]
chromium = chromium_gif.decode(args)
for k in range(0, len(args), 2):
    orig, saved = open(args[k], 'rb').read(), open(args[k + 1], 'rb').read()
    n, fo = facts(orig)
    _, fs = facts(saved)
    w, h = struct.unpack('<HH', orig[6:10])
    row = [args[k].split('/')[-1], fo, fs,
           str(differences(magick(args[k], n, w, h), magick(args[k + 1], n, w, h))),
           str(differences(pillow(args[k], n), pillow(args[k + 1], n))),
           str(browser(chromium[args[k]], chromium[args[k + 1]])), str(len(orig)), str(len(saved))]
    print('\t'.join(row))
)PY";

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
  const std::string script = dir.File("make.sh"), compare = dir.File("compare.py");
  std::ofstream(script) << kMakeCorpus;
  std::ofstream(compare) << kCompare;
  WriteChromiumReader(dir.Path.string());
  int status = 0;
  const std::string made = Shell("/bin/sh " + script + " " + dir.Path.string(), &status);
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
  const std::string table = Shell(kPython + " " + compare + pairs);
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
