#!/usr/bin/env python3
"""Writes resources/glyphs/*.bmp, resources/cursors/*.bmp and the application
icon resources/icons/brixel-<size>.png from the text art in
resources/glyphs.txt, resources/cursors.txt and resources/icon.txt. Run it after editing
the art and commit the pictures with it; with --check it only tells whether
the committed pictures are those of the art (exit status 1 when not)."""
import os
import struct
import sys
import zlib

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
ICON_COLOURS = dict(COLOURS, **{
    "p": (255, 160, 160), "l": (255, 255, 176), "e": (160, 255, 160), "u": (144, 144, 255),
    "a": (255, 192, 128), "v": (208, 128, 208),
})
# Each icon size: the drawing it enlarges and by how much.
ICON_SIZES = {16: (16, 1), 32: (32, 1), 48: (16, 3), 64: (32, 2), 128: (32, 4), 256: (32, 8)}


def pictures(path, size=None):
    """(header words, rows) for each picture of a text-art file; without a
    size, the second header word gives it."""
    lines = [l.rstrip("\n") for l in open(path) if not l.startswith("#")]
    i = 0
    while i < len(lines):
        if not lines[i].strip():
            i += 1
            continue
        head = lines[i].split()
        n = size or int(head[1])
        rows = lines[i + 1:i + 1 + n]
        if len(rows) != n or any(len(r) != n for r in rows):
            sys.exit(f"{path}: {head[0]} is not {n}x{n}")
        yield head, rows
        i += 1 + n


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


def png(rows, scale):
    """An RGBA PNG of the art, each pixel a scale x scale square."""
    raw = b""
    for r in rows:
        try:
            line = b"".join(bytes(ICON_COLOURS[c] + (255,)) if c != "." else bytes(4) for c in r for _ in range(scale))
        except KeyError as e:
            sys.exit(f"unknown colour {e}")
        raw += (b"\0" + line) * scale
    side = len(rows) * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def art():
    """{relative path: file bytes} of every picture the text art gives."""
    out = {}
    for head, rows in pictures(os.path.join(ROOT, "glyphs.txt"), 16):
        if rows[15][0] != ".":
            sys.exit(f"{head[0]}: the bottom-left pixel must be background")
        out[os.path.join("glyphs", head[0] + ".bmp")] = glyph(rows)
    for head, rows in pictures(os.path.join(ROOT, "cursors.txt"), 32):
        out[os.path.join("cursors", head[0] + ".bmp")] = cursor(rows)
    drawn = {int(head[1]): rows for head, rows in pictures(os.path.join(ROOT, "icon.txt"))}
    for size, (source, scale) in ICON_SIZES.items():
        out[os.path.join("icons", f"brixel-{size}.png")] = png(drawn[source], scale)
    return out


def main():
    wanted = art()
    present = {os.path.join(d, f) for d in ("glyphs", "cursors", "icons") if os.path.isdir(os.path.join(ROOT, d))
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
