#!/usr/bin/python3
"""Decodes a JPEG as one reader does and writes its RGB bytes, rows from the top.

Usage: jpeg_readers.py pillow|gdkpixbuf IN.jpg OUT.rgb
"""
import sys


def pillow(path):
    from PIL import Image
    im = Image.open(path).convert('RGB')
    return im.size, im.tobytes()


def gdkpixbuf(path):
    import gi
    gi.require_version('GdkPixbuf', '2.0')
    from gi.repository import GdkPixbuf
    pb = GdkPixbuf.Pixbuf.new_from_file(path)
    w, h, n, stride = pb.get_width(), pb.get_height(), pb.get_n_channels(), pb.get_rowstride()
    data = pb.get_pixels()
    rows = bytearray()
    for y in range(h):
        row = data[y * stride:y * stride + w * n]
        for x in range(w):
            rows += row[x * n:x * n + 3]
    return (w, h), bytes(rows)


def main():
    reader, src, out = sys.argv[1:4]
    (w, h), rgb = {'pillow': pillow, 'gdkpixbuf': gdkpixbuf}[reader](src)
    with open(out, 'wb') as f:
        f.write(b'%d %d\n' % (w, h) + rgb)


if __name__ == '__main__':
    main()
