#!/usr/bin/env python3
"""Writes a terrain fixture (.terrain.gz) that `larkbench --terrain FILE` serves to terrain.*.

An example for plugin authors of the format docs/terrain.md describes. Two ways to use it:

  python3 tools/terrain_fixture.py OUT.terrain.gz
      a 64 x 48 room: a ring of wall (value 255) around walkable floor (value 1), a 4 x 4
      pillar of wall in its middle and a band of grade-3 floor along its bottom.

  python3 tools/terrain_fixture.py OUT.terrain.gz --from PICTURE.txt [--name NAME]
      the zone drawn as text, one line a row of cells, top row first: " " no ground (0),
      "." walkable (1), "1" to "5" a walkable grade, "#" wall (255); rows shorter than the
      longest are padded with no ground.

Or import it and call write_fixture(path, name, width, height, cells) with cells a bytes-like
object of width x height values, row by row.
"""

import argparse
import gzip
import struct
import sys

MAGIC = b"P2TERR"
VERSION = 1
MAX_CELLS = 67108864  # 8192 x 8192
MAX_NAME = 255  # bytes of UTF-8

WALL, FLOOR, NO_GROUND = 255, 1, 0
PICTURE = {" ": NO_GROUND, ".": FLOOR, "#": WALL, "1": 1, "2": 2, "3": 3, "4": 4, "5": 5}


def encode(name, width, height, cells):
    """The decompressed content of a fixture: the 18-byte header, the name, the cells."""
    raw = name.encode("utf-8")
    if len(raw) > MAX_NAME:
        raise ValueError(f"name is {len(raw)} bytes, above the {MAX_NAME} limit")
    if width < 1 or height < 1 or width * height > MAX_CELLS:
        raise ValueError(f"{width}x{height} is not a grid of 1 to {MAX_CELLS} cells")
    cells = bytes(cells)
    if len(cells) != width * height:
        raise ValueError(f"{width}x{height} wants {width * height} cells, got {len(cells)}")
    # magic, version, a reserved 0, width, height, name length: little-endian.
    header = MAGIC + struct.pack("<BBIIH", VERSION, 0, width, height, len(raw))
    return header + raw + cells


def write_fixture(path, name, width, height, cells):
    """Writes one gzip stream holding the fixture, and nothing after it."""
    with open(path, "wb") as out:
        out.write(gzip.compress(encode(name, width, height, cells), mtime=0))


def room(width=64, height=48):
    cells = bytearray(width * height)
    for y in range(height):
        for x in range(width):
            edge = x in (0, width - 1) or y in (0, height - 1)
            pillar = abs(x - width // 2 + 0.5) < 2 and abs(y - height // 2 + 0.5) < 2
            band = y >= height - 4
            cells[y * width + x] = WALL if edge or pillar else (3 if band else FLOOR)
    return width, height, cells


def from_picture(text):
    rows = text.splitlines()
    while rows and not rows[-1].strip():
        rows.pop()
    width = max((len(r) for r in rows), default=0)
    cells = bytearray()
    for n, row in enumerate(rows, 1):
        for ch in row.ljust(width):
            if ch not in PICTURE:
                raise ValueError(f"line {n}: {ch!r} is not one of {''.join(sorted(PICTURE))!r}")
            cells.append(PICTURE[ch])
    return width, len(rows), cells


def main(argv):
    ap = argparse.ArgumentParser(description="Write a .terrain.gz fixture for larkbench --terrain.")
    ap.add_argument("out", help="the file to write, e.g. myzone.terrain.gz")
    ap.add_argument("--name", default="Example Room", help="the zone's name (at most 255 bytes)")
    ap.add_argument("--from", dest="picture", help="a text picture of the zone, one line a row")
    args = ap.parse_args(argv)
    try:
        if args.picture:
            with open(args.picture, encoding="utf-8") as f:
                width, height, cells = from_picture(f.read())
        else:
            width, height, cells = room()
        write_fixture(args.out, args.name, width, height, cells)
    except (OSError, ValueError) as e:
        print(f"terrain_fixture: {e}", file=sys.stderr)
        return 1
    walkable = sum(1 for c in cells if 1 <= c <= 5)
    print(f"{args.out}: {args.name} {width}x{height}, {walkable} walkable cells")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
