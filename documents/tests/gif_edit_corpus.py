# Writes the edit table's animations into the folder given: kinds whose
# frames lean on what the frames before them leave.
# Usage: gif_edit_corpus.py <folder>
import os, shlex, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'testsupport'))
from PIL import Image, ImageDraw
from gifmake import *

def sh(command):
    subprocess.run(shlex.split(command), check=True)

os.chdir(sys.argv[1])
C, G = '/usr/bin/convert', '/usr/bin/gifsicle'
# a sprite moving on a see-through background, each frame wiped before the next
sh(C + ''' -dispose Background -delay 8 -loop 0
   -size 32x32 xc:none -fill red -draw "rectangle 2,2 12,12"
   -size 32x32 xc:none -fill red -draw "rectangle 8,6 18,16"
   -size 32x32 xc:none -fill blue -draw "rectangle 14,10 24,20"
   -size 32x32 xc:none -fill blue -draw "circle 22,22 27,27" sprite.gif''')
sh(G + ' -O3 sprite.gif -o sprite_O3.gif')
os.remove('sprite.gif')
sh(C + ''' -dispose Previous -delay 9 -loop 0 -size 32x32 xc:none
   ( -size 32x32 xc:none -fill lime -draw "rectangle 3,3 13,13" )
   ( -size 32x32 xc:none -fill lime -draw "rectangle 10,8 20,18" )
   ( -size 32x32 xc:none -fill navy -draw "rectangle 17,14 28,26" ) prev_sprite.gif''')
# squares moving on a see-through screen, optimised by ImageMagick
args = [C, '-delay', '10', '-loop', '0']
for k in range(6):
    args += ['(', '-size', '40x30', 'xc:none', '-fill', 'red', '-draw', 'rectangle %d,2 %d,11' % (k * 5, k * 5 + 9),
             '-fill', 'blue', '-draw', 'rectangle 30,%d 37,%d' % (k * 3, k * 3 + 8), ')']
subprocess.run(args + ['-layers', 'Optimize', 'im_optimize.gif'], check=True)
# restoring to previous over an opaque first frame
sh(C + ''' -delay 12 -size 32x24 gradient:yellow-purple -dispose Previous
   -page +4+4 -size 8x8 xc:red -page +12+8 -size 8x8 xc:blue -page +20+12 -size 8x8 xc:lime prev_opaque.gif''')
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
# a frame of disposal 7, then one of disposal 6 over what it drew
body = loop(0) + control(1, 10) + image(0, 0, 12, 12, box(12, 12, 1), 3)
body += control(7, 10) + image(0, 6, 12, 6, box(12, 6, 2), 3)
body += control(1, 10) + image(0, 0, 4, 4, box(4, 4, 3), 3)
body += control(6, 10) + image(2, 2, 10, 10, box(10, 10, 4), 3)
body += control(1, 10) + image(8, 0, 4, 4, box(4, 4, 5), 3)
open('restore_later.gif', 'wb').write(gif(12, 12, cols, 3, body))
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
