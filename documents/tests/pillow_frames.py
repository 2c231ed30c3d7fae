# Prints for each GIF given its name and the frames Pillow reads of it
# (those before the first it cannot decode), tab-separated.
# Usage: pillow_frames.py <file.gif>...
import os, sys
from PIL import Image

for path in sys.argv[1:]:
    n = 0
    try:
        im = Image.open(path)
        while True:
            im.seek(n)
            im.load()
            n += 1
    except EOFError:
        pass
    except Exception:
        pass
    print('%s\t%d' % (os.path.basename(path), n))
