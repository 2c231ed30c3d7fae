# The round-trip table's comparison. Usage: gif_roundtrip_compare.py
# <original> <saved> [<original> <saved>...]. Prints for each pair one
# tab-separated row: name, the original's facts, the saved file's facts, the
# pixels that differ in ImageMagick's, Pillow's and Chromium's coalesced
# frames (Chromium's timing and loop count too), both sizes. Facts are the
# whole frames (a frame cut short is not one), every delay, the total, the
# loop count and every comment with the frame it stands before.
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
