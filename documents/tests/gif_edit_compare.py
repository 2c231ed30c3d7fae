# The edit table's comparison. Usage: gif_edit_compare.py <jobs.json>, a list
# of jobs {orig, saved, name, frames, kind, ...the edit's fields}, beside each
# original its frames as the document read them (<orig>.doc.rgba). Prints for
# each job one tab-separated row: the original's name, the edit's, then for
# ImageMagick, Pillow, Chromium and GdkPixbuf "0", the pixels that differ, or what else
# differs (frames, delays, loop); "misreads the original: N px" where the
# reader reads the original otherwise than the document and the saved file
# shows the document's pixels, unless the reader showed them see-through.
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

def gdkpixbuf(path, n):
    # GdkPixbuf counts no frames: its animation is stepped through n frames by
    # each frame's delay, from time 0.
    import gi
    gi.require_version('GdkPixbuf', '2.0')
    from gi.repository import GdkPixbuf, GLib
    anim = GdkPixbuf.PixbufAnimation.new_from_file(path)
    t = GLib.TimeVal()
    it = anim.get_iter(t)
    frames, delays = [], []
    for k in range(n):
        pb = it.get_pixbuf()
        if not pb.get_has_alpha(): pb = pb.add_alpha(False, 0, 0, 0)
        w, h, stride, px = pb.get_width(), pb.get_height(), pb.get_rowstride(), pb.get_pixels()
        frames.append(b''.join(px[y * stride:y * stride + 4 * w] for y in range(h)))
        d = max(it.get_delay_time(), 0)
        delays.append(d // 10)
        t.tv_usec += d * 1000
        t.tv_sec, t.tv_usec = t.tv_sec + t.tv_usec // 1000000, t.tv_usec % 1000000
        it.advance(t)
    return frames, delays, None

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
    # ours: the document's reading of each frame, where it counts the frames
    # as the reader does; without it every pixel that differs counts.
    n, misread, where = 0, 0, []
    for k, (a, b) in enumerate(zip(want[0], got[0])):
        o = ours[k] if len(ours) == len(want[0]) else None
        if a is None or a == b: continue
        if len(a) != len(b): return 'frame %d: %d vs %d bytes' % (k, len(a), len(b))
        m = 0
        for i in range(0, len(a), 4):
            if same(a, b, i): continue
            # What the reader showed see-through must stay so, whatever the document shows there.
            if o is not None and same(o, b, i) and not same(o, a, i) and a[i + 3]: misread += 1
            else: m += 1
        if m: where.append('%d:%d' % (k, m)); n += m
    if n: return '%d px (%s)' % (n, ' '.join(where))
    return 'misreads the original: %d px' % misread if misread else '0'

def document(path, n):
    # The frames as the document read them, RGBA.
    data = open(path + '.doc.rgba', 'rb').read()
    size = len(data) // n
    return [data[i * size:(i + 1) * size] for i in range(n)]

def main():
    jobs = json.load(open(sys.argv[1]))
    paths = sorted({j['orig'] for j in jobs} | {j['saved'] for j in jobs})
    browser = chromium_gif.decode(paths)
    cache = {}
    def read(reader, path, n):
        if (reader, path, n) not in cache:
            try:
                cache[(reader, path, n)] = (browser[path] if reader == 'chromium' else gdkpixbuf(path, n) if reader == 'gdkpixbuf'
                                            else {'magick': magick, 'pillow': pillow}[reader](path))
            except Exception as e:
                cache[(reader, path, n)] = None
        return cache[(reader, path, n)]
    for j in jobs:
        row = [os.path.basename(j['orig']), j['name']]
        ours = expected((document(j['orig'], j['frames']), [], None), j)[0]
        for reader in ('magick', 'pillow', 'chromium', 'gdkpixbuf'):
            orig = read(reader, j['orig'], j['frames'])
            want = None if orig is None else expected(orig, j)
            row.append('original unreadable' if orig is None else
                       differences(want, read(reader, j['saved'], len(want[0])), ours))
        print('\t'.join(row))

if __name__ == '__main__':
    main()
