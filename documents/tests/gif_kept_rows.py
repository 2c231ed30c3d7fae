# Prints how Pillow and ImageMagick show a GIF, frame by frame, for the kept
# frame rows: "pil <delay> <digest>", "im <digest>", "loop <count|none>".
# A digest covers the composited RGBA screen, see-through pixels as 0.
import hashlib
import subprocess
import sys

from PIL import Image, ImageSequence


def digest(rgba):
    out = bytearray(rgba)
    for i in range(0, len(out), 4):
        if out[i + 3] == 0:
            out[i:i + 4] = b'\0\0\0\0'
    return hashlib.md5(bytes(out)).hexdigest()[:12]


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
        for i in range(0, len(raw) - n + 1, n):
            print('im', digest(raw[i:i + n]))


main(sys.argv[1])
