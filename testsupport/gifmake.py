# Writes GIF files block by block, for files no program makes: every field
# (disposal, background index, aspect, user input, tables, extensions) as given.
import struct

def lzw(pixels, bits):
    # Codes of one more bit than the pixels need, a clear before the table would widen them.
    size = max(2, bits)
    clear, width = 1 << size, size + 1
    codes, run = [clear], 0
    for p in pixels:
        if run == (1 << size) - 2:
            codes.append(clear); run = 0
        codes.append(p); run += 1
    codes.append(clear + 1)
    out, acc, n = bytearray(), 0, 0
    for c in codes:
        acc |= c << n; n += width
        while n >= 8:
            out.append(acc & 255); acc >>= 8; n -= 8
    if n: out.append(acc & 255)
    return bytes([size]) + sub_blocks(bytes(out))

def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        out += bytes([len(data[i:i + 255])]) + data[i:i + 255]
    return bytes(out) + b'\0'

def table(colors, bits):
    out = b''.join(bytes(c) for c in colors)
    return out + b'\0' * (3 * (1 << bits) - len(out))

def control(disposal=0, delay=0, transparent=None, user=False):
    packed = disposal << 2 | (2 if user else 0) | (1 if transparent is not None else 0)
    return b'\x21\xf9\x04' + bytes([packed]) + struct.pack('<H', delay) + bytes([transparent or 0]) + b'\0'

def comment(text):
    return b'\x21\xfe' + sub_blocks(text)

def application(ident, data):
    return b'\x21\xff\x0b' + ident + sub_blocks(data)

def loop(count=0):
    return b'\x21\xff\x0bNETSCAPE2.0\x03\x01' + struct.pack('<H', count) + b'\0'

def text(x, y, w, h, words):
    return b'\x21\x01\x0c' + struct.pack('<HHHHBBBB', x, y, w, h, 8, 8, 1, 0) + sub_blocks(words)

def image(x, y, w, h, pixels, bits, colors=None, interlace=False):
    packed = (0x40 if interlace else 0) | ((0x80 | (bits - 1)) if colors else 0)
    rows = [pixels[r * w:(r + 1) * w] for r in range(h)]
    if interlace:
        order = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
        pixels = [p for r in order for p in rows[r]]
    out = b'\x2c' + struct.pack('<HHHH', x, y, w, h) + bytes([packed])
    if colors: out += table(colors, bits)
    return out + lzw(pixels, bits)

def gif(w, h, colors, bits, body, background=0, aspect=0, version=b'89a'):
    packed = (0x80 | (bits - 1) << 4 | (bits - 1)) if colors else 0
    head = b'GIF' + version + struct.pack('<HH', w, h) + bytes([packed, background, aspect])
    return head + (table(colors, bits) if colors else b'') + body + b'\x3b'

def box(w, h, fill, x0=0, y0=0, x1=-1, y1=-1, inside=None):
    # A w x h frame of index fill, with a rectangle of index inside.
    px = [fill] * (w * h)
    if inside is not None:
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1): px[y * w + x] = inside
    return px
