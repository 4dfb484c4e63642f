#!/usr/bin/env python3
"""Writes the application icons of artvane and setup for the hicolor theme, at the usual
sizes, as PNG files: hicolor/<N>x<N>/apps/<id>.png.

artvane: a framed picture (sky, hill and sun) with a weather vane's arrow across its corner.
setup: a diskette with a green arrow pointing into it.

Standard library only; deterministic, so running it again gives the same bytes.
    python3 make_icons.py [output folder]   (default: the folder of this script)
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis, for smooth edges


def png(width, height, rgba):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(rgba[y * width * 4:(y + 1) * width * 4])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# Shapes live in a unit square (0..1, y down); each answers "is this point inside?".
def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside


def clipped(shape, clip):
    return lambda x, y: shape(x, y) and clip(x, y)


def artvane_layers():
    frame = rounded_rect(0.06, 0.14, 0.86, 0.90, 0.06)
    canvas = rounded_rect(0.12, 0.20, 0.80, 0.84, 0.02)
    sky = clipped(lambda x, y: y < 0.62, canvas)
    hill = clipped(circle(0.40, 1.15, 0.58), canvas)
    sun = clipped(circle(0.62, 0.38, 0.09), canvas)
    # The vane: a shaft from lower left to upper right, a head and a tail fin.
    angle = math.radians(-35)
    ux, uy = math.cos(angle), math.sin(angle)
    nx, ny = -uy, ux

    def along(t, s, ox=0.50, oy=0.47):
        return (ox + ux * t + nx * s, oy + uy * t + ny * s)

    shaft = polygon([along(-0.42, -0.025), along(0.30, -0.025), along(0.30, 0.025),
                     along(-0.42, 0.025)])
    head = polygon([along(0.44, 0), along(0.26, -0.11), along(0.26, 0.11)])
    fin = polygon([along(-0.46, -0.12), along(-0.30, -0.03), along(-0.30, 0.03),
                   along(-0.46, 0.12), along(-0.40, 0)])
    return [
        (frame, (120, 78, 40, 255)),
        (canvas, (64, 150, 90, 255)),
        (sky, (110, 176, 230, 255)),
        (hill, (58, 132, 72, 255)),
        (sun, (250, 206, 60, 255)),
        (fin, (40, 44, 60, 255)),
        (shaft, (40, 44, 60, 255)),
        (head, (200, 40, 40, 255)),
    ]


def setup_layers():
    body = rounded_rect(0.10, 0.10, 0.90, 0.90, 0.05)
    shutter = rounded_rect(0.28, 0.10, 0.72, 0.36, 0.01)
    slot = rounded_rect(0.56, 0.14, 0.66, 0.32, 0.01)
    label = rounded_rect(0.20, 0.50, 0.80, 0.86, 0.02)
    arrow = polygon([(0.42, 0.52), (0.58, 0.52), (0.58, 0.66), (0.68, 0.66), (0.50, 0.84),
                     (0.32, 0.66), (0.42, 0.66)])
    return [
        (body, (44, 62, 110, 255)),
        (shutter, (190, 196, 206, 255)),
        (slot, (44, 62, 110, 255)),
        (label, (240, 240, 232, 255)),
        (arrow, (40, 150, 70, 255)),
    ]


def render(layers, size):
    out = bytearray(size * size * 4)
    step = 1.0 / (size * SAMPLES)
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px * SAMPLES + sx + 0.5) * step
                    y = (py * SAMPLES + sy + 0.5) * step
                    colour = None
                    for shape, rgba in layers:
                        if shape(x, y):
                            colour = rgba
                    if colour:
                        a = colour[3] / 255.0
                        for i in range(3):
                            acc[i] += colour[i] * a
                        acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            at = (py * size + px) * 4
            if alpha > 0:
                for i in range(3):
                    out[at + i] = min(255, round(acc[i] / acc[3]))
                out[at + 3] = round(alpha * 255)
    return bytes(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for app_id, layers in (("works.velmora.artvane", artvane_layers()),
                           ("works.velmora.setup", setup_layers())):
        for size in SIZES:
            folder = os.path.join(root, "hicolor", f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, app_id + ".png"), "wb") as f:
                f.write(png(size, size, render(layers, size)))


if __name__ == "__main__":
    main()
