#!/usr/bin/env python3
"""Writes backdrop.bmp, the main window's tiled backdrop: 640 x 480, 8 bits per pixel, 65
palette colours. A navy wash brightening to teal towards the middle under a faint woven
texture, with sparse light flecks (the 65th colour), dark enough for silver panels to stand
out. Every term repeats with the tile's width and height, so tiles meet without a seam
when the window is larger than one tile.

Standard library only; deterministic, so running it again gives the same bytes.
    python3 make_backdrop.py [output]
"""
import math
import struct
import sys

WIDTH, HEIGHT = 640, 480
RAMP = 64  # navy .. teal; index 64 is the fleck colour
WEAVE = 2 * math.pi / 80


def palette():
    colours = []
    for i in range(RAMP):
        t = i / (RAMP - 1)
        r = round(8 * t)
        g = round(20 + 92 * t)
        b = round(96 + 24 * t)
        colours.append((r, g, b))
    colours.append((150, 190, 200))
    return colours


def pixels():
    seed = 0x2468ACE
    rows = []
    for y in range(HEIGHT):
        row = bytearray(WIDTH)
        for x in range(WIDTH):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise = (seed >> 16) & 0xFF
            if noise == 0 and (seed >> 8) & 0x7 == 0:
                row[x] = RAMP
                continue
            # The wash: navy at the tile's edges, teal in its middle ...
            t = (0.55 * (1 - math.cos(2 * math.pi * x / WIDTH))
                 + 0.45 * (1 - math.cos(2 * math.pi * y / HEIGHT))) / 2
            # ... under a soft weave of two crossing waves, and a little grain. The waves' 80
            # pixels divide both 640 and 480.
            weave = math.sin((x + y) * WEAVE) * math.sin((x - y) * WEAVE)
            v = t * (RAMP - 1) + weave * 3.0 + (noise - 128) / 64.0
            row[x] = max(0, min(RAMP - 1, int(round(v))))
        rows.append(bytes(row))
    return rows


def write_bmp(path):
    colours = palette()
    rows = pixels()
    stride = (WIDTH + 3) & ~3
    image_size = stride * HEIGHT
    offset = 14 + 40 + 4 * len(colours)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + image_size, 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, image_size,
                            3780, 3780, len(colours), len(colours)))
        for r, g, b in colours:
            f.write(struct.pack("<BBBB", b, g, r, 0))
        for row in reversed(rows):  # bottom-up
            f.write(row + b"\0" * (stride - WIDTH))


if __name__ == "__main__":
    write_bmp(sys.argv[1] if len(sys.argv) > 1 else "backdrop.bmp")
