# Writes the interop corpus into the folder given: every kind of file the
# peers make. Usage: gif_interop_corpus.py <folder>
import os, shlex, subprocess, sys
from PIL import Image

def sh(command):
    subprocess.run(shlex.split(command), check=True)

os.chdir(sys.argv[1])
C, G = '/usr/bin/convert', '/usr/bin/gifsicle'
sh(C + ''' -comment "made by ImageMagick" -loop 3 -delay 7 -dispose None -size 8x6 xc:red -fill blue -draw "point 1,1"
   -dispose Background -delay 12 -page +2+1 -size 3x3 xc:blue
   -dispose Previous -delay 0 -page +4+2 -size 3x3 xc:lime
   -dispose None -delay 30 -page +1+1 -size 2x2 xc:yellow im_dispose.gif''')
sh(C + ''' -delay 10 -dispose Background -size 8x6 xc:none -fill red -draw "rectangle 1,1 4,3"
   -dispose Previous -size 8x6 xc:none -fill lime -draw "rectangle 3,2 7,5"
   -dispose None -size 8x6 xc:none -fill blue -draw "rectangle 0,0 2,5" im_transparent.gif''')
sh(C + ''' -size 16x12 gradient:red-blue -interlace GIF ( +clone -fill white -draw "rectangle 2,2 6,6" )
   -set delay 20 -loop 0 im_interlaced.gif''')
sh(C + ' -size 9x7 gradient:yellow-navy -comment "one frame" -transparent "#FFFF00" im_single.gif')
for k in range(5):
    sh(C + ' -size 24x16 gradient:white-green -fill red -draw "rectangle %d,4 %d,9" f%d.gif' % (k * 4, k * 4 + 5, k))
sh(C + ' -delay 8 -loop 0 f0.gif f1.gif f2.gif f3.gif f4.gif moving.gif')
sh(G + ' -O2 moving.gif -o gs_O2.gif')
sh(G + ' -O3 --comment "gifsicle was here" moving.gif -o gs_O3.gif')
sh(G + ' -O2 im_transparent.gif -o gs_transparent.gif')
for f in ['f%d.gif' % k for k in range(5)] + ['moving.gif']:
    os.remove(f)
ims = [Image.new('RGB', (8, 6), (255, 0, 0)), Image.new('RGB', (8, 6), (0, 0, 255)), Image.new('RGB', (8, 6), (0, 255, 0))]
ims[1].paste((0, 255, 0), (2, 2, 5, 5))
ims[2].paste((255, 255, 0), (0, 0, 3, 3))
ims[0].save('pil_anim.gif', save_all=True, append_images=ims[1:], duration=[70, 120, 200], loop=2,
            disposal=[1, 2, 1], comment=b'from Pillow')
p = Image.new('P', (6, 4))
p.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
for x in range(6):
    for y in range(4):
        p.putpixel((x, y), (x + y) % 4)
p.save('pil_single.gif', transparency=2)
