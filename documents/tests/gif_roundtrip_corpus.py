# Writes the round-trip table's animations into the folder given: the kinds
# that lose something when a save is careless.
# Usage: gif_roundtrip_corpus.py <folder>
import glob, os, random, shlex, struct, subprocess, sys
from PIL import Image, ImageDraw

def sh(command):
    subprocess.run(shlex.split(command), check=True)

os.chdir(sys.argv[1])
C, G = '/usr/bin/convert', '/usr/bin/gifsicle'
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
M = ' '.join('m%02d.png' % k for k in range(22))
sh(C + ' -delay 10 -loop 0 ' + M + ' m21.png' * 9 + ' dup31.gif')
sh(C + ' -delay 100 -size 20x12 xc:orange xc:orange xc:orange same3.gif')
sh(C + ' -delay 40 -size 20x12 xc:teal -delay 0 xc:teal nochange.gif')
sh(G + ' -O2 nochange.gif -o nochange_O2.gif')
sh(C + ' -loop 2 -delay 7 c0.png c1.png c2.png c3.png c4.png c5.png local256.gif')
sh(G + ' -O2 local256.gif -o local256_O2.gif')
sh(C + ''' -loop 2 -delay 7 c0.png ( c1.png -crop 24x20+4+6 ) ( c2.png -crop 24x20+10+6 ) ( c3.png -crop 24x20+16+8 )
   ( c4.png -crop 24x20+20+10 ) ( c5.png -crop 24x20+22+12 ) local256_parts.gif''')
sh(C + ''' -delay 10 -loop 3 -dispose Background -size 24x16 xc:none -fill red -draw "rectangle 1,1 9,7"
   -size 24x16 xc:none -fill lime -draw "rectangle 6,4 17,12"
   -size 24x16 xc:none -fill blue -draw "rectangle 12,2 22,14" disp2.gif''')
sh(G + ' -O2 disp2.gif -o disp2_O2.gif')
sh(C + ''' -delay 20 -size 24x16 gradient:white-navy
   -dispose Previous -page +3+2 -size 6x5 xc:yellow -page +10+6 -size 6x5 xc:red
   -dispose None -page +0+0 -size 5x4 xc:lime disp3.gif''')
sh(C + ' -delay 15 -page 75x50+25+0 -size 50x50 xc:green -page 75x50+30+10 -size 20x20 xc:yellow offset.gif')
sh(C + ''' -delay 12 -interlace GIF -size 30x21 gradient:red-blue ( +clone -fill white -draw "rectangle 2,2 12,9" )
   ( +clone -fill black -draw "rectangle 14,9 27,18" ) interlaced.gif''')
sh(G + ' -O2 dup31.gif -o dup31_O2.gif')
sh(C + ''' -delay 25 -size 16x10 xc:white -fill red -draw "point 3,3" ( +clone -fill blue -draw "point 8,5" )
   ( +clone -fill lime -draw "point 12,7" ) ( +clone -fill black -draw "point 1,8" ) ( +clone -fill red -draw "point 14,1" ) five.gif''')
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
for f in glob.glob('m*.png') + glob.glob('c?.png') + ['five.gif']:
    os.remove(f)
