#!/usr/bin/env python3
"""Writes backdrop.bmp, the main window's tiled backdrop: 640 x 480, 8 bits per pixel, 65
palette colours. A diagonal navy-to-teal wash under a faint woven texture, with sparse
light flecks (the 65th colour), dark enough for silver panels to stand out.

Standard library only; deterministic, so running it again gives the same bytes.
    python3 make_backdrop.py [output]
"""
import math
import struct
import sys

WIDTH, HEIGHT = 640, 480
RAMP = 64  # navy .. teal; index 64 is the fleck colour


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
            # The wash runs from the top left (navy) to the bottom right (teal) ...
            t = (x / WIDTH) * 0.55 + (y / HEIGHT) * 0.45
            # ... under a soft weave of two crossing waves, and a little grain.
            weave = math.sin((x + y) * 0.09) * math.sin((x - y) * 0.09)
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
