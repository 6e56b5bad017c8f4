#!/usr/bin/env python3
"""Checks the colours of a PNG file's pixels, reading it with zlib alone.

    png_colours.py FILE CHECK...

Each CHECK is "X,Y=RRGGBB" for the pixel at column X and row Y, or
"X0,Y0,X1,Y1=RRGGBB" for every pixel of that rectangle, the last column and
row included. A pixel has the colour when each of its channels is within 16
of it. Prints every check that fails and exits 1 then; 2 for a file that is
no 8-bit, non-interlaced RGB or RGBA PNG.
"""

import struct
import sys
import zlib

TOLERANCE = 16


def read_png(path):
    with open(path, "rb") as png:
        data = png.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("%s: not a PNG file" % path)
    offset = 8
    compressed = b""
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        offset += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        print("%s: not an 8-bit non-interlaced RGB or RGBA PNG" % path)
        sys.exit(2)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        kind = raw[position]
        line = bytearray(raw[position + 1:position + 1 + stride])
        position += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - corner))
                nearest = (left, up, corner)[distances.index(min(distances))]
                line[i] = (line[i] + nearest) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    width, height, channels, rows = read_png(sys.argv[1])
    failed = False
    for check in sys.argv[2:]:
        where, colour = check.split("=")
        want = bytes.fromhex(colour)
        numbers = [int(n) for n in where.split(",")]
        x0, y0 = numbers[0], numbers[1]
        x1, y1 = (numbers[2], numbers[3]) if len(numbers) == 4 else (x0, y0)
        wrong = []
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if not (0 <= x < width and 0 <= y < height):
                    wrong.append((x, y, "outside the picture"))
                    continue
                got = rows[y][x * channels:x * channels + 3]
                if any(abs(g - w) > TOLERANCE for g, w in zip(got, want)):
                    wrong.append((x, y, got.hex()))
        if wrong:
            failed = True
            print("%s: %d pixels differ, first at %d,%d: %s" % (check, len(wrong), *wrong[0]))
    sys.exit(1 if failed else 0)


main()
