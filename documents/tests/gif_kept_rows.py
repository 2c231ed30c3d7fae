# Prints how Pillow, ImageMagick and GdkPixbuf show a GIF, frame by frame, for
# the kept frame rows: "pil <delay> <digest>", "im <digest>", "gdk <delay>
# <digest>", "loop <count|none>". With --chromium FILE..., one browser reads
# them all: "file <path>", then "chr <digest>" a frame (nothing when it cannot).
# A digest covers the composited RGBA screen, see-through pixels as 0.
import hashlib
import os
import subprocess
import sys

from PIL import Image, ImageSequence


def digest(rgba):
    out = bytearray(rgba)
    for i in range(0, len(out), 4):
        if out[i + 3] == 0:
            out[i:i + 4] = b'\0\0\0\0'
    return hashlib.md5(bytes(out)).hexdigest()[:12]


def gdkpixbuf(path, n):
    # GdkPixbuf counts no frames: its animation is stepped through as many
    # frames as ImageMagick read, by each frame's delay from time 0.
    import gi
    gi.require_version('GdkPixbuf', '2.0')
    from gi.repository import GdkPixbuf, GLib
    try:
        anim = GdkPixbuf.PixbufAnimation.new_from_file(path)
    except GLib.Error as e:
        print('gdk-error', e.message)
        return
    t = GLib.TimeVal()
    it = anim.get_iter(t)
    for _ in range(n):
        pb = it.get_pixbuf()
        if not pb.get_has_alpha():
            pb = pb.add_alpha(False, 0, 0, 0)
        w, h, stride, px = pb.get_width(), pb.get_height(), pb.get_rowstride(), pb.get_pixels()
        d = max(it.get_delay_time(), 0)
        print('gdk', d, digest(b''.join(px[y * stride:y * stride + 4 * w] for y in range(h))))
        t.tv_usec += d * 1000
        t.tv_sec, t.tv_usec = t.tv_sec + t.tv_usec // 1000000, t.tv_usec % 1000000
        it.advance(t)


def main(path):
    try:
        with Image.open(path) as im:
            print('loop', im.info.get('loop', 'none'))
            for frame in ImageSequence.Iterator(im):
                print('pil', frame.info.get('duration', 0), digest(frame.convert('RGBA').tobytes()))
    except Exception as e:  # a file Pillow cannot read prints what it read
        print('pil-error', type(e).__name__)
    size = subprocess.run(['identify', '-format', '%W %H\n', path], capture_output=True, text=True).stdout.split()
    raw = subprocess.run(['convert', path, '-coalesce', 'rgba:-'], capture_output=True).stdout
    if len(size) >= 2:
        n = int(size[0]) * int(size[1]) * 4
        frames = [raw[i:i + n] for i in range(0, len(raw) - n + 1, n)]
        for f in frames:
            print('im', digest(f))
        gdkpixbuf(path, len(frames))


def chromium(paths):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import chromium_gif
    for path, read in chromium_gif.decode(paths).items():
        print('file', path)
        for f in read[0] if read else []:
            print('chr', digest(f))


if sys.argv[1] == '--chromium':
    chromium(sys.argv[2:])
else:
    main(sys.argv[1])
