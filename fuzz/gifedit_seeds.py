# Writes the seeds of the GIF edit fuzz target: small animations with each
# structural fault the reader tolerates, and the kinds of frame whose saved
# copy depends on what the frames around them leave.
# Usage: gifedit_seeds.py [folder]   writes them (default: corpus/gifedit beside this file)
#        gifedit_seeds.py --check    fails when the committed seeds are not these
import os, sys, tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'testsupport'))
from gifmake import *

COLS = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 255, 255), (40, 90, 200), (9, 9, 9)]


def frames(n, w=8, h=6, disposal=1, transparent=None, delay=10, local=False):
    # n frames of w x h, each a box of another colour, the first of them whole.
    out = []
    for k in range(n):
        px = box(w, h, 0 if transparent == 0 else 5, k % (w - 2), k % (h - 2), k % (w - 2) + 2, k % (h - 2) + 2, 1 + k % 6)
        out.append(control(disposal, delay + k, transparent) +
                   image(0, 0, w, h, px, 3, colors=COLS if local else None))
    return out


def seeds():
    s = {}
    f = frames(4)
    # data sub-blocks that end without their zero terminator, in the middle,
    # last before the trailer, and last with no trailer
    s['cut_middle.gif'] = gif(8, 6, COLS, 3, loop(0) + f[0] + f[1][:-1] + f[2] + f[3])
    s['cut_last.gif'] = gif(8, 6, COLS, 3, loop(0) + f[0] + f[1] + f[2][:-1])
    s['cut_last_no_trailer.gif'] = gif(8, 6, COLS, 3, loop(0) + f[0] + f[1] + f[2][:-1])[:-1]
    # one stray byte between two frames
    s['stray_byte.gif'] = gif(8, 6, COLS, 3, loop(0) + f[0] + b'\x99' + f[1] + f[2] + f[3])
    # a stray 0x00 between a frame's control block and its image
    c = control(2, 50, 0)
    s['stray_zero.gif'] = gif(8, 6, COLS, 3, loop(0) + c + b'\0' + f[0][len(c):] + f[1] + f[2])
    # no colour table at all, and a frame without its own where the others have one
    s['no_tables.gif'] = gif(8, 6, None, 3, loop(0) + b''.join(frames(3)))
    fl = frames(3, local=True)
    s['one_without_table.gif'] = gif(8, 6, None, 3, loop(0) + fl[0] + f[1] + fl[2])
    # a stray byte in place of an image separator, after a second looping
    # block that an edit's save leaves out
    s['stray_separator.gif'] = gif(8, 6, COLS, 3, loop(0) + f[0] + f[1] + loop(0) + b'\x99' + f[2][len(control()) + 1:])
    # an opaque first frame smaller than the screen, no global table and a
    # background index past one: what it leaves uncovered shows its own first colour
    fs = frames(3, w=10, h=8, transparent=0, local=True)
    small = control(1, 10) + image(1, 1, 6, 4, box(6, 4, 2, 1, 1, 3, 2, 4), 3, colors=COLS[1:])
    s['small_first_no_table.gif'] = gif(10, 8, None, 3, loop(0) + small + fs[1] + fs[2])
    s['small_first_past_table.gif'] = gif(10, 8, COLS[:4], 2, loop(0) + small + fs[1] + fs[2], background=5)
    # an opaque frame wiped to background in a file without a global table
    body = loop(0) + control(2, 10) + image(0, 0, 8, 6, box(8, 6, 2, 2, 2, 4, 3, 6), 3, colors=COLS[1:])
    body += control(1, 10) + image(1, 1, 4, 3, box(4, 3, 3), 3, colors=COLS) + fl[2]
    s['wipe_no_table.gif'] = gif(8, 6, None, 3, body)
    # a control block whose size byte says 3, read as its four bytes
    c = control(1, 10)
    s['short_control.gif'] = gif(8, 6, COLS, 3, loop(0) + c[:2] + b'\x03' + f[0][3:] + f[1] + f[2])
    # pixel indices past a frame's table
    past = control(1, 10) + image(1, 1, 6, 4, [k % 8 for k in range(24)], 3, colors=COLS[:5])
    s['past_table.gif'] = gif(8, 6, COLS, 3, loop(0) + f[0] + past + f[2])
    # the looping block after frame 0's image, and two looping blocks
    s['loop_after_first.gif'] = gif(8, 6, COLS, 3, f[0] + loop(0) + f[1] + f[2])
    s['two_loops.gif'] = gif(8, 6, COLS, 3, loop(3) + loop(0) + f[0] + f[1] + f[2])
    # the looping block after the last frame's image
    s['loop_at_end.gif'] = gif(8, 6, COLS, 3, f[0] + f[1] + f[2] + loop(0))
    # an animation in a GIF87a file
    s['gif87a.gif'] = gif(8, 6, COLS, 3, b''.join(image(0, 0, 8, 6, box(8, 6, 1 + k, k, 1, k + 2, 3, 5), 3) for k in range(3)),
                          version=b'87a')
    # opaque frames that grow, wiped to background
    body = loop(0)
    for k in range(4):
        w, h = 3 + 2 * k, 2 + 2 * k
        body += control(2, 10) + image(0, 0, w, h, box(w, h, 1 + k, 0, 0, w // 2, h // 2, 6), 3)
    s['grow_d2.gif'] = gif(10, 8, COLS, 3, body)
    # frames smaller than the screen, no transparent colour, disposal 2 and 3
    for d in (2, 3):
        body = loop(0) + control(1, 10) + image(0, 0, 10, 8, box(10, 8, 4), 3)
        for k in range(3):
            body += control(d, 10) + image(1 + 2 * k, 1 + k, 4, 3, box(4, 3, 1 + k), 3)
        s['small_d%d.gif' % d] = gif(10, 8, COLS, 3, body)
    # see-through frames wiped to background, a background index not 0
    s['clear_d2.gif'] = gif(8, 6, COLS, 3, loop(0) + b''.join(frames(4, disposal=2, transparent=0)), background=6)
    # an opaque first frame whose data ends short, before see-through frames
    ft = frames(3, transparent=0)
    s['short_first.gif'] = gif(8, 6, COLS, 3, loop(0) + control(1, 10) + image(0, 0, 8, 6, box(8, 6, 2)[:20], 3) +
                               ft[1] + ft[2])
    # a frame that restores the screen before it, after one that no save
    # keeps (an image far off the screen comes with it)
    a, b = box(10, 8, 4, 2, 2, 5, 4, 1), box(10, 8, 4, 2, 2, 5, 4, 3)
    body = loop(0) + control(1, 10) + image(0, 0, 10, 8, a, 3) + image(1000, 1000, 300, 300, [0], 3)
    body += control(1, 10) + image(0, 0, 10, 8, b, 3) + control(3, 10) + image(0, 0, 10, 8, a, 3)
    body += control(1, 10) + image(6, 5, 3, 2, box(3, 2, 6), 3)
    s['restore_after_rewritten.gif'] = gif(10, 8, COLS, 3, body)
    # the looping block the count is read from goes with a frame no save
    # keeps; a second one with another count goes with a kept frame
    off = image(1000, 1000, 300, 300, [0], 3)
    s['loop_with_rewritten.gif'] = gif(8, 6, COLS, 3, f[0] + loop(5) + off + f[1] + loop(0) + f[2] + f[3])
    # frames of 256 colours each over a screen of more colours
    body = loop(0)
    for k in range(3):
        cols = [((i * 7 + k * 50) % 256, (i * 13 + k) % 256, (i * 29 + k * 90) % 256) for i in range(256)]
        body += control(1, 10) + image(4 * k, 0, 16, 16, list(range(256)), 8, colors=cols)
    s['local256.gif'] = gif(24, 16, COLS, 3, body)
    # an interlaced frame among plain ones
    il = control(1, 10) + image(0, 0, 8, 6, box(8, 6, 3, 1, 1, 5, 4, 4), 3, interlace=True)
    s['interlaced.gif'] = gif(8, 6, COLS, 3, loop(0) + f[0] + il + f[2])
    return s


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    committed = os.path.join(here, 'corpus', 'gifedit')
    made = seeds()
    if sys.argv[1:] == ['--check']:
        bad = [n for n, data in made.items()
               if not os.path.exists(os.path.join(committed, n)) or open(os.path.join(committed, n), 'rb').read() != data]
        if bad:
            sys.exit('seeds differ from gifedit_seeds.py (run it to write them): ' + ' '.join(sorted(bad)))
        return
    folder = sys.argv[1] if len(sys.argv) > 1 else committed
    os.makedirs(folder, exist_ok=True)
    for n, data in made.items():
        open(os.path.join(folder, n), 'wb').write(data)


if __name__ == '__main__':
    main()
