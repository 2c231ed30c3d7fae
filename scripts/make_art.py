#!/usr/bin/env python3
"""Writes resources/glyphs/*.bmp and resources/cursors/*.bmp from the text
art in resources/glyphs.txt and resources/cursors.txt. Run it after editing
the art and commit the pictures with it; with --check it only tells whether
the committed pictures are those of the art (exit status 1 when not)."""
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
# The background is a colour no glyph uses; the program keys it out.
BACKGROUND = (255, 0, 255)
COLOURS = {
    ".": BACKGROUND, "k": (0, 0, 0), "g": (128, 128, 128), "s": (192, 192, 192),
    "w": (255, 255, 255), "r": (128, 0, 0), "R": (255, 0, 0), "n": (0, 128, 0),
    "N": (0, 255, 0), "b": (0, 0, 128), "B": (0, 0, 255), "y": (128, 128, 0),
    "Y": (255, 255, 0), "c": (0, 128, 128), "C": (0, 255, 255), "m": (128, 0, 128),
    "o": (255, 128, 0),
}


def pictures(path, size):
    """(header words, rows) for each picture of a text-art file."""
    lines = [l.rstrip("\n") for l in open(path) if not l.startswith("#")]
    i = 0
    while i < len(lines):
        if not lines[i].strip():
            i += 1
            continue
        head, rows = lines[i].split(), lines[i + 1:i + 1 + size]
        if len(rows) != size or any(len(r) != size for r in rows):
            sys.exit(f"{path}: {head[0]} is not {size}x{size}")
        yield head, rows
        i += 1 + size


def bmp(width, height, bits, palette, row_bytes):
    """A BMP file: rows given top first, stored bottom first."""
    stride = (len(row_bytes[0]) + 3) & ~3
    data = b"".join(r.ljust(stride, b"\0") for r in reversed(row_bytes))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(palette), 0)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + table + data


def glyph(rows):
    out = []
    for r in rows:
        try:
            out.append(b"".join(bytes(reversed(COLOURS[c])) for c in r))
        except KeyError as e:
            sys.exit(f"unknown colour {e}")
    return bmp(16, 16, 24, [], out)


def cursor(rows):
    out = []
    for r in rows:
        bits = 0
        for c in r:
            bits = bits << 1 | (c == "#")
        out.append(bits.to_bytes(4, "big"))
    return bmp(32, 32, 1, [(255, 255, 255), (0, 0, 0)], out)


def art():
    """{relative path: file bytes} of every picture the text art gives."""
    out = {}
    for head, rows in pictures(os.path.join(ROOT, "glyphs.txt"), 16):
        if rows[15][0] != ".":
            sys.exit(f"{head[0]}: the bottom-left pixel must be background")
        out[os.path.join("glyphs", head[0] + ".bmp")] = glyph(rows)
    for head, rows in pictures(os.path.join(ROOT, "cursors.txt"), 32):
        out[os.path.join("cursors", head[0] + ".bmp")] = cursor(rows)
    return out


def main():
    wanted = art()
    present = {os.path.join(d, f) for d in ("glyphs", "cursors") if os.path.isdir(os.path.join(ROOT, d))
               for f in os.listdir(os.path.join(ROOT, d))}
    if "--check" in sys.argv:
        stale = [p for p, data in wanted.items() if not os.path.exists(os.path.join(ROOT, p))
                 or open(os.path.join(ROOT, p), "rb").read() != data]
        stale += sorted(present - set(wanted))
        for p in stale:
            print(f"resources/{p} is not the picture of its text art: run scripts/make_art.py")
        sys.exit(1 if stale else 0)
    for p in present - set(wanted):
        os.remove(os.path.join(ROOT, p))
    for p, data in wanted.items():
        os.makedirs(os.path.dirname(os.path.join(ROOT, p)), exist_ok=True)
        with open(os.path.join(ROOT, p), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
