#!/usr/bin/env python3
"""Builds the hand-made floors (tile maps and zone files) from the layout
descriptions in tools/mapgen/layouts/.

The output is a pure function of the layout files: the same layouts give the
same bytes on every machine, so the generated files are committed and
`--check` proves they are current. Maps hold tile layers only (each with
"class" and "data") plus the editor's own header fields, so they stay
editable in the tile-map editor.

Usage:
  mapgen.py            write assets/maps/*.json and assets/zones/*.json
  mapgen.py --check    regenerate in memory and fail when any file differs
"""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
LAYOUTS = os.path.join(HERE, "layouts")
LAYER_ORDER = ["ground", "water", "obstacles", "items", "overlay"]

# Offset into a 47-cell blob sheet by 4-neighbour mask (N=8, E=4, S=2, W=1);
# the same table the map loader uses to re-grass pond shores.
BLOB_OFFSET = [36, 35, 3, 2, 33, 34, 0, 1, 25, 24, 14, 13, 22, 23, 11, 12]

GRASS_BASE = 3910
WATER_BASE = 5800
ROCK_WALL_BASE = 4030
FULL_GRASS = 3922
DIRT = 3900
PLAZA = 7120
NON_PVP = 6110
CAVE_FLOOR = 130
CAVE_ACCENT = 131
TIMBER_WALL_BASE = 7810

# Building wall strip index by 4-neighbour mask of wall cells.
WALL_STRIP = {
    0: 11,   # lone pillar
    1: 0, 4: 0, 5: 0,          # horizontal run and its ends
    2: 1, 8: 1, 10: 1,         # vertical run and its ends
    6: 2,    # corner, walls east and south (top-left)
    3: 3,    # corner, walls west and south (top-right)
    12: 4,   # corner, walls north and east (bottom-left)
    9: 5,    # corner, walls north and west (bottom-right)
    7: 6,    # T opening down
    13: 7,   # T opening up
    14: 8,   # T opening right
    11: 9,   # T opening left
    15: 10,  # cross
}

# Decor pieces: (layer, gid) per cell offset from the anchor (the trunk or base).
DECOR = {
    "tree": [(0, 0, "obstacles", 4237), (0, -1, "overlay", 4200)],
    "pine": [(0, 0, "obstacles", 4238), (0, -1, "overlay", 4201)],
    "bush": [(0, 0, "obstacles", 4202)],
    "rock": [(0, 0, "obstacles", 4203)],
    "boulder": [(0, 0, "obstacles", 4204)],
    "mushroom": [(0, 0, "obstacles", 4205)],
    "flower": [(0, 0, "overlay", 4130)],
    "flower2": [(0, 0, "overlay", 4131)],
    "flower3": [(0, 0, "overlay", 4132)],
    "grass_tuft": [(0, 0, "overlay", 4139)],
    "crate": [(0, 0, "obstacles", 4206)],
    "barrel": [(0, 0, "obstacles", 4207)],
    "stalagmite": [(0, 0, "obstacles", 4208)],
    "bones": [(0, 0, "overlay", 4140)],
}

FENCE_H = 4110
FENCE_V = 4111
SIGN_GID = {"south": 6105, "north": 6106, "east": 6108, "west": 6107}
TORCH = 6100


class Rng:
    """splitmix64: small, fixed and the same in every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n if n > 0 else 0


class LayoutError(Exception):
    pass


class Floor:
    def __init__(self, spec):
        self.spec = spec
        self.w = int(spec["width"])
        self.h = int(spec["height"])
        base = spec.get("base", "G")
        self.terrain = [[base] * self.w for _ in range(self.h)]
        self.layers = {name: [[0] * self.w for _ in range(self.h)] for name in LAYER_ORDER}
        self.rng = Rng(int(spec.get("seed", 1)))
        self.protected = set()
        for p in spec.get("protect", []):
            self.protected.add((int(p[0]), int(p[1])))
        for s in spec.get("spawns", []):
            self.protected.add((int(s["x"]), int(s["y"])))
        self.signs = []
        self.spawns = []
        self.zone_rects = []

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def rect_cells(self, r):
        x0, y0, w, h = (int(v) for v in r)
        for y in range(max(0, y0), min(self.h, y0 + h)):
            for x in range(max(0, x0), min(self.w, x0 + w)):
                yield x, y

    def set_terrain(self, x, y, t):
        if self.inside(x, y):
            self.terrain[y][x] = t

    def put(self, layer, x, y, gid):
        if not self.inside(x, y):
            raise LayoutError("%s: tile (%d, %d) outside the map" % (self.spec["name"], x, y))
        self.layers[layer][y][x] = gid

    # ---- operations -------------------------------------------------------

    def op_fill(self, o):
        for x, y in self.rect_cells(o["rect"]):
            self.set_terrain(x, y, o["terrain"])

    def op_ellipse(self, o):
        x0, y0, w, h = (int(v) for v in o["rect"])
        cx, cy = x0 + (w - 1) / 2.0, y0 + (h - 1) / 2.0
        rx, ry = max(w / 2.0, 0.5), max(h / 2.0, 0.5)
        for x, y in self.rect_cells(o["rect"]):
            if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                self.set_terrain(x, y, o["terrain"])

    def op_road(self, o):
        width = int(o.get("width", 3))
        lo = -(width // 2)
        pts = o["points"]
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            steps = max(abs(bx - ax), abs(by - ay))
            for i in range(steps + 1):
                px = ax + round((bx - ax) * i / steps) if steps else ax
                py = ay + round((by - ay) * i / steps) if steps else ay
                for dy in range(lo, lo + width):
                    for dx in range(lo, lo + width):
                        self.set_terrain(px + dx, py + dy, o["terrain"])

    def op_building(self, o):
        x0, y0, w, h = (int(v) for v in o["rect"])
        floor = o.get("floor", "P")
        for x, y in self.rect_cells(o["rect"]):
            edge = x in (x0, x0 + w - 1) or y in (y0, y0 + h - 1)
            self.set_terrain(x, y, "X" if edge else floor)
        for d in o.get("doors", []):
            dx, dy, state = int(d[0]), int(d[1]), d[2] if len(d) > 2 else "open"
            self.set_terrain(dx, dy, floor)
            if state == "open":
                self.put("overlay", dx, dy, 6102)
            else:
                self.put("obstacles", dx, dy, 6101)
        for t in o.get("torches", []):
            self.put("overlay", int(t[0]), int(t[1]), TORCH)

    def op_fence(self, o):
        pts = o["points"]
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            if ax != bx and ay != by:
                raise LayoutError("fences run straight: %r" % o)
            gid = FENCE_H if ay == by else FENCE_V
            for x in range(min(ax, bx), max(ax, bx) + 1):
                for y in range(min(ay, by), max(ay, by) + 1):
                    if (x, y) not in self.protected:
                        self.put("obstacles", x, y, gid)

    def op_sheet(self, o):
        base, cols, rows = int(o["base"]), int(o["cols"]), int(o["rows"])
        ax, ay = int(o["at"][0]), int(o["at"][1])
        for r in range(rows):
            for c in range(cols):
                self.put(o["layer"], ax + c, ay + r, base + r * cols + c)

    def op_tile(self, o):
        self.put(o["layer"], int(o["at"][0]), int(o["at"][1]), int(o["gid"]))

    def op_decor(self, o):
        for p in o["at"]:
            self.place_decor(o["kind"], int(p[0]), int(p[1]), strict=True)

    def op_scatter(self, o):
        kinds = o["kinds"] if "kinds" in o else [o["kind"]]
        on = set(o.get("on", "G"))
        count = int(o["count"])
        cells = [(x, y) for x, y in self.rect_cells(o["rect"]) if self.terrain[y][x] in on]
        placed = 0
        tries = 0
        while placed < count and cells and tries < count * 20:
            tries += 1
            x, y = cells[self.rng.below(len(cells))]
            kind = kinds[self.rng.below(len(kinds))]
            if self.place_decor(kind, x, y, strict=False, on=on):
                placed += 1

    def op_sign(self, o):
        x, y = int(o["at"][0]), int(o["at"][1])
        facing = o.get("facing", "south")
        self.put("obstacles", x, y, SIGN_GID[facing])
        self.signs.append({"x": x, "y": y, "facing": facing, "message": o["message"]})

    def op_stair(self, o):
        x, y = int(o["at"][0]), int(o["at"][1])
        self.put("items", x, y, int(o["gid"]))
        self.protected.add((x, y))

    def op_item(self, o):
        self.put("items", int(o["at"][0]), int(o["at"][1]), int(o["gid"]))

    def place_decor(self, kind, x, y, strict, on=None):
        pieces = DECOR[kind]
        for dx, dy, layer, _ in pieces:
            px, py = x + dx, y + dy
            if not self.inside(px, py):
                if strict:
                    raise LayoutError("decor %s at (%d, %d) leaves the map" % (kind, x, y))
                return False
            if not strict:
                if layer == "obstacles" and self.near_protected(px, py):
                    return False
                if on is not None and self.terrain[py][px] not in on:
                    return False
                for name in ("obstacles", "overlay", "items"):
                    if self.layers[name][py][px] != 0:
                        return False
        for dx, dy, layer, gid in pieces:
            self.put(layer, x + dx, y + dy, gid)
        return True

    def near_protected(self, x, y):
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                if (x + dx, y + dy) in self.protected:
                    return True
        return False

    # ---- autotiling -------------------------------------------------------

    def mask(self, x, y, members, outside):
        def is_member(px, py):
            if not self.inside(px, py):
                return outside
            return self.terrain[py][px] in members

        m = 0
        if is_member(x, y - 1):
            m |= 8
        if is_member(x + 1, y):
            m |= 4
        if is_member(x, y + 1):
            m |= 2
        if is_member(x - 1, y):
            m |= 1
        return m

    def autotile(self):
        g, wat, obs = self.layers["ground"], self.layers["water"], self.layers["obstacles"]
        accent = Rng(int(self.spec.get("seed", 1)) * 7919 + 17)
        for y in range(self.h):
            for x in range(self.w):
                t = self.terrain[y][x]
                if t == "G":
                    g[y][x] = GRASS_BASE + BLOB_OFFSET[self.mask(x, y, "GW", True)]
                elif t == "W":
                    g[y][x] = FULL_GRASS
                    wat[y][x] = WATER_BASE + BLOB_OFFSET[self.mask(x, y, "W", True)]
                elif t == "D":
                    g[y][x] = DIRT
                elif t == "P":
                    g[y][x] = PLAZA
                elif t == "N":
                    g[y][x] = NON_PVP
                elif t == "F":
                    g[y][x] = CAVE_ACCENT if accent.below(9) == 0 else CAVE_FLOOR
                elif t == "R":
                    if obs[y][x] == 0:
                        obs[y][x] = ROCK_WALL_BASE + BLOB_OFFSET[self.mask(x, y, "R", True)]
                elif t == "X":
                    g[y][x] = PLAZA
                    if obs[y][x] == 0:
                        obs[y][x] = TIMBER_WALL_BASE + WALL_STRIP[self.mask(x, y, "X", False)]
                else:
                    raise LayoutError("unknown terrain %r at (%d, %d)" % (t, x, y))

    # ---- zones and checks -------------------------------------------------

    def walkable(self, x, y):
        """The generator's own quick rule; the bundle test checks the real one."""
        if self.layers["obstacles"][y][x] != 0 or self.layers["water"][y][x] != 0:
            return False
        item = self.layers["items"][y][x]
        if item == 6109:
            return False
        return self.layers["ground"][y][x] > 0 or 2001 <= item <= 2009

    def zone_grid(self):
        zones = self.spec.get("zones", [])
        if not zones:
            return []
        grid = [-1] * (self.w * self.h)
        for z in zones:
            for x, y in self.rect_cells(z["rect"]):
                grid[x + y * self.w] = int(z["index"])
        return grid

    def build(self):
        for o in self.spec.get("ops", []):
            getattr(self, "op_" + o["op"])(o)
        self.autotile()
        for s in self.spec.get("spawns", []):
            x, y = int(s["x"]), int(s["y"])
            if not self.walkable(x, y):
                raise LayoutError("%s: spawn node at (%d, %d) is not walkable" % (self.spec["name"], x, y))
            node = {"x": x, "y": y, "creatureId": int(s["creatureId"])}
            for key in ("cooldownSeconds", "fullPack", "extra", "event"):
                if key in s:
                    node[key] = s[key]
            self.spawns.append(node)
        for x, y in sorted(self.protected):
            if not self.inside(x, y) or not self.walkable(x, y):
                raise LayoutError("%s: protected tile (%d, %d) is not walkable" % (self.spec["name"], x, y))

    # ---- output -----------------------------------------------------------

    def map_text(self):
        out = ['{"width":%d,"height":%d,"type":"map","orientation":"orthogonal","renderorder":"right-down",'
               '"tilewidth":16,"tileheight":16,"infinite":false,"tilesets":[],"layers":[' % (self.w, self.h)]
        rows = []
        for i, name in enumerate(LAYER_ORDER):
            flat = [v for row in self.layers[name] for v in row]
            rows.append('{"id":%d,"name":"%s","class":"%s","type":"tilelayer","x":0,"y":0,"width":%d,"height":%d,'
                        '"visible":true,"opacity":1,"data":[%s]}'
                        % (i + 1, name, name, self.w, self.h, ",".join(str(v) for v in flat)))
        out.append(",\n".join(rows))
        out.append("]}\n")
        return "\n".join(out)

    def zones_text(self):
        doc = {
            "width": self.w,
            "height": self.h,
            "zones": self.zone_grid(),
            "spawns": self.spawns,
            "signs": self.signs,
            "offerAltairs": [],
            "summonAltairs": [],
            "hiddenPockets": [],
        }
        parts = []
        for key, value in doc.items():
            if key == "zones":
                parts.append('"zones":[%s]' % ",".join(str(v) for v in value))
            elif isinstance(value, list):
                inner = ",\n".join(json.dumps(e, ensure_ascii=False, separators=(",", ":")) for e in value)
                parts.append('"%s":[%s%s%s]' % (key, "\n" if value else "", inner, "\n" if value else ""))
            else:
                parts.append('"%s":%s' % (key, json.dumps(value)))
        return "{" + ",\n".join(parts) + "}\n"


def outputs():
    files = {}
    for entry in sorted(os.listdir(LAYOUTS)):
        if not entry.endswith(".json"):
            continue
        with open(os.path.join(LAYOUTS, entry), encoding="utf-8") as f:
            try:
                spec = json.load(f)
            except ValueError as e:
                raise LayoutError("%s: %s" % (entry, e))
        floor = Floor(spec)
        floor.build()
        files[os.path.join("assets", "maps", spec["name"] + ".json")] = floor.map_text()
        files[os.path.join("assets", "zones", spec["name"] + ".json")] = floor.zones_text()
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true", help="fail when a committed file is not current")
    parser.add_argument("--root", default=ROOT, help="repository root to write into or check")
    args = parser.parse_args()
    try:
        files = outputs()
    except (LayoutError, KeyError, ValueError) as e:
        print("mapgen: %s" % e, file=sys.stderr)
        return 2
    stale = []
    for rel, text in sorted(files.items()):
        path = os.path.join(args.root, rel)
        if args.check:
            try:
                with open(path, encoding="utf-8", newline="") as f:
                    if f.read() != text:
                        stale.append(rel)
            except OSError:
                stale.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
    if stale:
        print("mapgen: out of date (run tools/mapgen/mapgen.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    if not args.check:
        print("mapgen: wrote %d files" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
