"""A PNG decoder for the tests: a palette of 4 or 8 bits, or 8-bit gray, RGB or RGBA, each
filter; pixels as (r, g, b) rows."""
import struct
import zlib


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, palette = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert depth == 8 or (color == 3 and depth == 4), f"bit depth {depth}"
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color]
    raw = zlib.decompress(idat)
    stride = width * channels if depth == 8 else (width + 1) // 2
    channels = channels if depth == 8 else 1  # the filters' unit: one byte
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride if kind else 0):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            row[i] = (row[i] + (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]) & 0xFF
        previous = row
        if color == 3 and depth == 4:
            rows.append([palette[row[x // 2] >> (4 if x % 2 == 0 else 0) & 0x0F]
                         for x in range(width)])
        elif color == 3:
            rows.append([palette[v] for v in row])
        elif color in (2, 6):
            rows.append([tuple(row[i:i + 3]) for i in range(0, stride, channels)])
        else:
            rows.append([(v, v, v) for v in row[::channels]])
    return width, height, rows
