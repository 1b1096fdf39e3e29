#!/usr/bin/env python3
"""docs/terrain.md's promise, checked end to end: tools/terrain_fixture.py writes fixtures that
`larkbench --terrain FILE` serves cell for cell, and the refusals the page lists are the ones
larkbench gives for fixtures broken in those ways.

usage: terrain_fixture_test.py LARKBENCH SOURCE_DIR
"""

import gzip
import os
import subprocess
import sys
import tempfile

LARKBENCH, SOURCE = sys.argv[1], sys.argv[2]
TOOL = os.path.join(SOURCE, "tools", "terrain_fixture.py")

sys.path.insert(0, os.path.dirname(TOOL))
import terrain_fixture as tool  # noqa: E402  (the generator, imported from tools/)

# Reads the cells the checks look at and prints them as one HUD line.
PLUGIN = """
function on_tick()
  local w, h, ok = terrain.size()
  local cells = {}
  for _, xy in ipairs(PROBES) do
    cells[#cells + 1] = terrain.at(xy[1], xy[2]) .. (terrain.walkable(xy[1], xy[2]) and "w" or "")
  end
  hud.print("%d %d %s %s", w, h, tostring(ok), table.concat(cells, " "))
end
"""

failures = []
UTF8 = dict(os.environ, PYTHONIOENCODING="utf-8")


def check(what, got, want):
    if got != want:
        failures.append(f"{what}:\n  got  {got!r}\n  want {want!r}")


def run(fixture, plugin_dir):
    return subprocess.run(
        [LARKBENCH, "--virtual-time", "--ticks", "1", "--terrain", fixture,
         os.path.join(plugin_dir, "probe.lua")],
        capture_output=True, text=True, encoding="utf-8", timeout=120)


def hud_text(out):
    for line in out.splitlines():
        if line.strip().startswith("hud.print"):
            return line.split('"')[1]
    return None


with tempfile.TemporaryDirectory() as tmp:
    plugins = os.path.join(tmp, "plugins")
    os.mkdir(plugins)

    def probe(points):
        table = ", ".join(f"{{{x}, {y}}}" for x, y in points)
        with open(os.path.join(plugins, "probe.lua"), "w") as f:
            f.write(f"local PROBES = {{{table}}}\n" + PLUGIN)

    # The generator's default room, written by the command line an author runs.
    room = os.path.join(tmp, "room.terrain.gz")
    gen = subprocess.run([sys.executable, TOOL, room], capture_output=True, text=True,
                         encoding="utf-8", env=UTF8)
    check("generator's status", gen.returncode, 0)
    check("generator's line", gen.stdout, f"{room}: Example Room 64x48, 2836 walkable cells\n")
    # A wall corner, the floor, the pillar, the grade-3 band, and a cell outside the grid.
    probe([(0, 0), (5, 5), (31, 23), (5, 45), (64, 0)])
    r = run(room, plugins)
    check("room's status", r.returncode, 0)
    check("room's notice", "· terrain: Example Room 64x48, 2836 walkable cells" in r.stdout, True)
    check("room's cells", hud_text(r.stdout), "64 48 true 255 1w 255 3w 0")

    # A zone drawn as text: rows padded with no ground, row y is the text's line y.
    picture = os.path.join(tmp, "zone.txt")
    with open(picture, "w") as f:
        f.write("#####\n#.5#\n#  2#\n")
    zone = os.path.join(tmp, "zone.terrain.gz")
    gen = subprocess.run([sys.executable, TOOL, zone, "--from", picture, "--name", "Zoné"],
                         capture_output=True, text=True, encoding="utf-8", env=UTF8)
    check("picture's generator line", gen.stdout, f"{zone}: Zoné 5x3, 3 walkable cells\n")
    probe([(1, 1), (2, 1), (4, 1), (1, 2), (3, 2), (4, 2)])
    r = run(zone, plugins)
    check("picture's notice", "· terrain: Zoné 5x3, 3 walkable cells" in r.stdout, True)
    check("picture's cells", hud_text(r.stdout), "5 3 true 1w 5w 0 0 2w 255")

    # Refusals, each a fixture broken in one way, with the page's reason for it.
    name = "Room"
    good = tool.encode(name, 4, 2, bytes(8))
    broken = [
        ("not gzip", good, "not a gzip stream: incorrect header check"),
        ("wrong magic", gzip.compress(b"GIF89a" + good[6:]),
         'not a terrain fixture: magic is "GIF89a", want "P2TERR"'),
        ("another version", gzip.compress(good[:6] + b"\x02" + good[7:]),
         "fixture is format version 2, and this build reads version 1"),
        ("too many cells", gzip.compress(good[:8] + (9000).to_bytes(4, "little") * 2 + good[16:]),
         "fixture claims 9000x9000 = 81000000 cells, above the 67108864 limit"),
        ("cells cut short", gzip.compress(good[:-3]),
         f"{name} is truncated: 8 cells expected: unexpected EOF"),
        ("bytes after the cells", gzip.compress(good + b"\0" * 5),
         f"{name} has 5 bytes after the 8 cells it declares"),
        ("bytes after the stream", gzip.compress(good) + b"abc",
         f"{name} is corrupt: 3 bytes follow the end of the gzip stream"),
    ]
    probe([(0, 0)])
    for what, data, reason in broken:
        path = os.path.join(tmp, "broken.terrain.gz")
        with open(path, "wb") as f:
            f.write(data)
        r = run(path, plugins)
        check(f"{what}: status", r.returncode, 2)
        check(f"{what}: reason", r.stderr, f"--terrain: {path}: {reason}\n")

    # The generator refuses what the format cannot hold, rather than write it.
    try:
        tool.encode("x" * 256, 1, 1, b"\0")
        failures.append("a 256-byte name was encoded")
    except ValueError:
        pass

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("terrain fixtures: ok")
