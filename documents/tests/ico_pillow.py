# Pillow's side of the icon interop tests.
# Usage: ico_pillow.py make <folder>: icons of a 32 x 32 picture with
#        transparent pixels, in every form Pillow writes;
#        ico_pillow.py decode <ico> <out>: each entry as width, height (32
#        bits each) and its RGBA bytes.
import struct, sys
from PIL import Image
if sys.argv[1] == 'make':
    d = sys.argv[2]
    im = Image.new('RGBA', (32, 32))
    for y in range(32):
        for x in range(32):
            clear = (x + y) % 7 == 0
            im.putpixel((x, y), (0, 0, 0, 0) if clear else (x * 8, y * 8, (x ^ y) * 8, 255))
    im.save(d + '/ref.png')
    im.save(d + '/pil_rgba.ico', sizes=[(32, 32)], bitmap_format='bmp')
    im.convert('RGB').save(d + '/pil_rgb.ico', sizes=[(32, 32)], bitmap_format='bmp')
    im.convert('RGB').convert('P').save(d + '/pil_p.ico', sizes=[(32, 32)], bitmap_format='bmp')
    im.convert('1').save(d + '/pil_1.ico', sizes=[(32, 32)], bitmap_format='bmp')
    im.save(d + '/pil_png.ico', sizes=[(32, 32)])
    # 8-bit icons at sizes whose mask rows Pillow pads only to bytes, with
    # the pixels it was given (its 8-bit icons have no transparent pixels).
    for s in (16, 24, 32, 48):
        p = im.resize((s, s)).convert('RGB').convert('P')
        p.save(d + '/pil8_%d.ico' % s, sizes=[(s, s)], bitmap_format='bmp')
        with open(d + '/pil8_%d.bin' % s, 'wb') as out:
            out.write(struct.pack('<II', s, s) + p.convert('RGBA').tobytes())
else:
    ico = Image.open(sys.argv[2]).ico
    with open(sys.argv[3], 'wb') as out:
        for i in range(len(ico.entry)):
            f = ico.frame(i).convert('RGBA')
            out.write(struct.pack('<II', f.width, f.height) + f.tobytes())
