#!/usr/bin/python3
"""Makes a folder of N small real TrueType fonts, each with a family name of its own, and a
fontconfig configuration that holds only them and the Liberation faces the window's own
controls ask for, for the Fonts page benchmark.

The fonts are the installed Liberation and DejaVu regular faces cut down to printable ASCII
with fontTools and renamed ("Velmora Bench 00001 Sans" and so on), so every face opens,
measures and draws like a real one of its design.

    /usr/bin/python3 bench/make_fonts.py OUT 10000
    VELMORA_FONT_SET=OUT build/bench/bench_fonts

Needs the Debian package python3-fonttools.
"""

import argparse
import io
import logging
import multiprocessing
import os
import subprocess
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Without them every button's "Arial" or "System" would be a face missing from the set, which
# Qt answers by walking the whole collection, a cost no real desktop has.
UI_FACES = "/usr/share/fonts/truetype/liberation"

SOURCES = [
    ("Sans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"),
    ("Serif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"),
    ("Mono", "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"),
    ("Book", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    ("Roman", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
    ("Code", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
]

_templates = []


def cut_down(path):
    """The face with printable ASCII only, as bytes."""
    font = TTFont(path)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.hinting = True
    options.layout_features = []
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F))
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def init(templates):
    _templates.extend(templates)


def make_one(args):
    index, folder = args
    kind, data = _templates[index % len(_templates)]
    font = TTFont(io.BytesIO(data))
    family = "Velmora Bench %05d %s" % (index + 1, kind)
    postscript = family.replace(" ", "")
    table = font["name"]
    for record in list(table.names):
        if record.nameID in (16, 17, 21, 22):
            table.removeNames(nameID=record.nameID)
    for name_id, value in ((1, family), (2, "Regular"), (3, postscript), (4, family),
                           (6, postscript)):
        table.setName(value, name_id, 3, 1, 0x409)
        table.setName(value, name_id, 1, 0, 0)
    font.save(os.path.join(folder, "bench%05d.ttf" % (index + 1)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", help="folder to make (fonts/, cache/, fonts.conf)")
    parser.add_argument("count", type=int, help="how many fonts")
    args = parser.parse_args()
    logging.getLogger("fontTools").setLevel(logging.ERROR)

    sources = [(kind, p) for kind, p in SOURCES if os.path.exists(p)]
    if not sources:
        sys.exit("make_fonts: no Liberation or DejaVu fonts installed")
    out = os.path.abspath(args.out)
    fonts = os.path.join(out, "fonts")
    cache = os.path.join(out, "cache")
    os.makedirs(fonts, exist_ok=True)
    os.makedirs(cache, exist_ok=True)
    for old in os.listdir(fonts):
        os.remove(os.path.join(fonts, old))

    templates = []
    for kind, path in sources:
        templates.append((kind, cut_down(path)))
    with multiprocessing.Pool(initializer=init, initargs=(templates,)) as pool:
        pool.map(make_one, [(i, fonts) for i in range(args.count)], chunksize=64)

    conf = os.path.join(out, "fonts.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n  <dir>%s</dir>\n  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n"
                "</fontconfig>\n" % (fonts, UI_FACES, cache))
    # Build fontconfig's cache now, so the benchmark times the page and not the first scan.
    env = dict(os.environ, FONTCONFIG_FILE=conf)
    subprocess.run(["fc-cache", "-f"], env=env, check=True)
    listed = subprocess.run(["fc-list", ":", "family"], env=env, check=True,
                            capture_output=True, text=True).stdout.splitlines()
    print("%s: %d fonts, %d families listed by fontconfig" % (out, args.count, len(set(listed))))


if __name__ == "__main__":
    main()
