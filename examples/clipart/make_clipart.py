#!/usr/bin/env python3
"""Writes the sample clipart of this folder: placeable Windows metafiles (rectangles,
ellipses, polygons, text), bitmaps and 16-colour icons. Standard library only and
deterministic: running it again gives the same bytes.
    python3 make_clipart.py [folder]
"""
import math
import os
import struct
import sys


def rgb(r, g, b):
    return r | (g << 8) | (b << 16)


# --- Metafiles ---------------------------------------------------------------------------

class Metafile:
    def __init__(self, width, height, inch=1440):
        self.width, self.height, self.inch = width, height, inch
        self.records = []
        self.slots = []  # object table: True while in use
        self.objects = 0
        self.record(0x020B, 0, 0)            # SetWindowOrg y, x
        self.record(0x020C, height, width)   # SetWindowExt y, x
        self.record(0x0102, 1, 0)            # SetBkMode transparent

    def record(self, function, *words, raw=b""):
        params = b"".join(struct.pack("<h" if w < 0 else "<H", w) for w in words) + raw
        if len(params) % 2:
            params += b"\0"
        self.records.append(struct.pack("<IH", 3 + len(params) // 2, function) + params)

    def _new_object(self):
        for i, used in enumerate(self.slots):
            if not used:
                self.slots[i] = True
                return i
        self.slots.append(True)
        self.objects = max(self.objects, len(self.slots))
        return len(self.slots) - 1

    def _select(self, function, raw):
        index = self._new_object()
        self.record(function, raw=raw)
        self.record(0x012D, index)   # SelectObject
        return index

    def delete(self, index):
        self.record(0x01F0, index)
        self.slots[index] = False

    def pen(self, colour, width=1, style=0):
        return self._select(0x02FA, struct.pack("<HhhI", style, width, 0, colour))

    def brush(self, colour, style=0):
        return self._select(0x02FC, struct.pack("<HIH", style, colour, 0))

    def font(self, height, face="Arial", weight=700):
        name = face.encode("ascii")[:31] + b"\0"
        name += b"\0" * (32 - len(name))
        raw = struct.pack("<hhhhhBBBBBBBB", -height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 2, 0x22)
        return self._select(0x02FB, raw + name)

    def rectangle(self, l, t, r, b):
        self.record(0x041B, b, r, t, l)

    def round_rect(self, l, t, r, b, w, h):
        self.record(0x061C, h, w, b, r, t, l)

    def ellipse(self, l, t, r, b):
        self.record(0x0418, b, r, t, l)

    def polygon(self, points):
        words = [len(points)]
        for x, y in points:
            words += [x, y]
        self.record(0x0324, *words)

    def polyline(self, points):
        words = [len(points)]
        for x, y in points:
            words += [x, y]
        self.record(0x0325, *words)

    def text_colour(self, colour):
        self.record(0x0209, raw=struct.pack("<I", colour))

    def text(self, x, y, s):
        data = s.encode("ascii")
        padded = data + (b"\0" if len(data) % 2 else b"")
        self.record(0x0521, raw=struct.pack("<H", len(data)) + padded + struct.pack("<hh", y, x))

    def bytes(self):
        body = b"".join(self.records) + struct.pack("<IH", 3, 0)
        max_record = max(len(r) for r in self.records) // 2
        header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(body)) // 2,
                             self.objects, max_record, 0)
        words = struct.unpack("<10H", struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0,
                                                  self.width, self.height, self.inch, 0))
        checksum = 0
        for w in words:
            checksum ^= w
        placeable = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, self.width, self.height,
                                self.inch, 0, checksum)
        return placeable + header + body


def sunset():
    m = Metafile(2880, 2160)   # 2 x 1.5 inches: 192 x 144 pixels
    p = m.pen(rgb(0, 0, 0), 0, 5)   # null pen
    for i, colour in enumerate([(40, 30, 110), (120, 50, 140), (220, 90, 90), (250, 170, 70)]):
        b = m.brush(rgb(*colour))
        m.rectangle(0, i * 360, 2880, (i + 1) * 360 + 10)
        m.delete(b)
    b = m.brush(rgb(255, 220, 90))
    m.ellipse(1100, 900, 1780, 1580)
    m.delete(b)
    b = m.brush(rgb(30, 40, 70))
    m.polygon([(0, 2160), (0, 1300), (600, 800), (1100, 1400), (1700, 900), (2300, 1450),
               (2880, 1000), (2880, 2160)])
    m.delete(b)
    b = m.brush(rgb(20, 70, 120))
    m.rectangle(0, 1750, 2880, 2160)
    m.delete(b)
    m.delete(p)
    f = m.font(300)
    m.text_colour(rgb(255, 255, 255))
    m.text(120, 1800, "SUNSET")
    m.delete(f)
    return m


def house():
    m = Metafile(1440, 1440)   # 1 inch square: 96 x 96 pixels
    p = m.pen(rgb(0, 0, 0), 20)
    b = m.brush(rgb(180, 220, 255))
    m.rectangle(0, 0, 1440, 1440)
    m.delete(b)
    b = m.brush(rgb(90, 160, 70))
    m.rectangle(0, 1150, 1440, 1440)
    m.delete(b)
    b = m.brush(rgb(240, 220, 170))
    m.rectangle(300, 650, 1140, 1250)
    m.delete(b)
    b = m.brush(rgb(170, 40, 40))
    m.polygon([(220, 660), (720, 220), (1220, 660)])
    m.delete(b)
    b = m.brush(rgb(110, 70, 30))
    m.rectangle(630, 900, 810, 1250)
    m.delete(b)
    b = m.brush(rgb(255, 255, 160))
    m.rectangle(380, 750, 540, 900)
    m.rectangle(900, 750, 1060, 900)
    m.delete(b)
    m.delete(p)
    return m


def shapes():
    m = Metafile(4000, 3000, 1000)   # 4 x 3 inches: 384 x 288 pixels, larger than the frame
    p = m.pen(rgb(0, 0, 128), 30)
    b = m.brush(rgb(255, 255, 255))
    m.rectangle(0, 0, 4000, 3000)
    m.delete(b)
    for i, colour in enumerate([(220, 30, 30), (30, 160, 60), (40, 80, 220)]):
        b = m.brush(rgb(*colour))
        m.ellipse(300 + i * 1200, 300, 1200 + i * 1200, 1200)
        m.delete(b)
    b = m.brush(rgb(250, 200, 0))
    star = []
    for k in range(10):
        radius = 800 if k % 2 == 0 else 330
        angle = math.pi / 2 + k * math.pi / 5
        star.append((2000 + round(radius * math.cos(angle)), 2150 - round(radius * math.sin(angle))))
    m.polygon(star)
    m.delete(b)
    b = m.brush(rgb(0, 128, 128))
    m.round_rect(300, 1600, 1200, 2700, 200, 200)
    m.round_rect(2800, 1600, 3700, 2700, 200, 200)
    m.delete(b)
    m.delete(p)
    f = m.font(220)
    m.text_colour(rgb(128, 0, 0))
    m.text(1450, 2750, "Shapes")
    m.delete(f)
    return m


def wave():
    m = Metafile(2160, 720)   # 1.5 x 0.5 inches: 144 x 48 pixels
    p = m.pen(rgb(0, 0, 160), 40)
    m.polyline([(x, 360 + round(250 * math.sin(x / 2160 * 4 * math.pi))) for x in range(0, 2161, 60)])
    m.delete(p)
    return m


# --- Bitmaps -----------------------------------------------------------------------------

def bmp24(width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = b"".join(struct.pack("<BBB", *reversed(pixel(x, y))) for x in range(width))
        rows.append(row + b"\0" * (stride - width * 3))
    data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54) + header + data


def bmp8(width, height, palette, index):
    stride = (width + 3) & ~3
    rows = [bytes(index(x, y) for x in range(width)) + b"\0" * (stride - width)
            for y in reversed(range(height))]
    data = b"".join(rows)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 54 + len(pal)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 3780, 3780,
                         len(palette), 0)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + header + pal + data


def banner(x, y):
    # 100 x 50: a warm gradient with a navy frame.
    if x < 3 or y < 3 or x >= 97 or y >= 47:
        return (0, 0, 128)
    return (255, 120 + x, 60 + 3 * y)


def checker_palette():
    return [(255, 255, 255), (0, 128, 128), (192, 192, 192), (128, 0, 0)]


def checker(x, y):
    if (x - 32) ** 2 + (y - 32) ** 2 < 18 ** 2:
        return 3
    return 1 if (x // 8 + y // 8) % 2 else 2


# --- Icons -------------------------------------------------------------------------------

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def ico(pixel):
    """pixel(x, y) gives a VGA colour index, or None for transparent."""
    size = 32
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        for x in range(0, size, 2):
            a, b = pixel(x, y), pixel(x + 1, y)
            xor.append(((a or 0) << 4) | (b or 0))
        bits = 0
        for x in range(size):
            bits = (bits << 1) | (1 if pixel(x, y) is None else 0)
        mask += struct.pack(">I", bits)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + pal + bytes(xor) + bytes(mask)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 22) + image


def smiley(x, y):
    d = (x - 15.5) ** 2 + (y - 15.5) ** 2
    if d > 15 ** 2:
        return None
    if d > 13.5 ** 2:
        return 0
    if ((x - 10) ** 2 + (y - 11) ** 2 < 5) or ((x - 21) ** 2 + (y - 11) ** 2 < 5):
        return 0
    if 18 < y < 24 and abs((x - 15.5) ** 2 / 60 + 17 - y) < 1.2:
        return 0
    return 11


def diamond(x, y):
    d = abs(x - 15.5) + abs(y - 15.5)
    if d > 15:
        return None
    return 12 if d > 9 else (14 if d > 4 else 15)


def main(folder):
    files = {
        "sunset.wmf": sunset().bytes(),
        "house.wmf": house().bytes(),
        "shapes.wmf": shapes().bytes(),
        "wave.wmf": wave().bytes(),
        "banner.bmp": bmp24(100, 50, banner),
        "checker.bmp": bmp8(64, 64, checker_palette(), checker),
        "smiley.ico": ico(smiley),
        "diamond.ico": ico(diamond),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
