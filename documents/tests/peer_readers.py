# The pixels Pillow or GdkPixbuf read from a BMP or ICO file, for the
# interop tests: peer_readers.py pillow|gdkpixbuf FILE WIDTH OUT writes the
# entry of that width (a BMP's only picture; GdkPixbuf shows an icon's
# largest) as width, height (32 bits each) and RGBA bytes, rows from the top.
import struct
import sys


def pillow(path, width):
    from PIL import Image
    im = Image.open(path)
    if im.format == 'ICO':
        entries = [i for i, e in enumerate(im.ico.entry) if e['width'] == width]
        im = im.ico.frame(entries[0])
    im = im.convert('RGBA')
    return im.width, im.height, im.tobytes()


def gdkpixbuf(path, width):
    import gi
    gi.require_version('GdkPixbuf', '2.0')
    from gi.repository import GdkPixbuf
    p = GdkPixbuf.Pixbuf.new_from_file(path)
    if not p.get_has_alpha():
        p = p.add_alpha(False, 0, 0, 0)
    w, h, stride, data = p.get_width(), p.get_height(), p.get_rowstride(), p.get_pixels()
    return w, h, b''.join(data[y * stride:y * stride + 4 * w] for y in range(h))


def main():
    reader, path, width, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    w, h, rgba = (pillow if reader == 'pillow' else gdkpixbuf)(path, width)
    with open(out, 'wb') as f:
        f.write(struct.pack('<II', w, h) + rgba)


main()
