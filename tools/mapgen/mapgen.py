#!/usr/bin/env python3
"""Builds the hand-made floors (tile maps and zone files) from the layout
descriptions in tools/mapgen/layouts/.

The output is a pure function of the layout files, the cells painted in the
editor (edits/) and the tile registry: the same inputs give the same bytes on
every machine, so the generated files are committed and `--check` proves they
are current. Maps hold tile layers only (each with "class" and "data") plus
the editor's own header fields and references to the editor's tilesets
(assets/maps/tilesets/, see editor_tilesets.py), so they open in the tile-map
editor with their art.

Usage:
  mapgen.py                 write assets/maps/*.json, the tilesets and assets/zones/*.json
  mapgen.py --check         regenerate in memory and fail when any file differs
  mapgen.py --adopt FILE    take the cells of a map saved by the editor into
                            edits/<name>.json, then regenerate
"""

import argparse
import json
import os
import sys

import editor_tilesets

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
LAYOUTS = os.path.join(HERE, "layouts")
EDITS = os.path.join("tools", "mapgen", "edits")  # under the root
REGISTRY = os.path.join(HERE, "tile_registry.json")
ITEMS = os.path.join("assets", "import", "items.json")
MAPS = os.path.join("assets", "maps")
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
# Niflheim's snow (the land tiles niflheim_snow, _sastrugi, _tufts, _stones).
SNOW = 7430
SNOW_ACCENTS = [7431, 7432, 7433]

# Hallowmere's surface: moor, black sand, cobbles, pier boards and flagstones,
# with the grave soil, fog bank and pumpkin field blobs on the ground and the
# bog water blob in the water layer.
MOOR = 13000
MOOR_ACCENTS = [13001, 13002, 13003]
BLACK_SAND, BLACK_SAND_WRACK = 13004, 13005
COBBLES, COBBLES_MOSSY = 13010, 13011
CHAPEL_FLAGSTONES = 13013
PIER_BOARDS = 13014
GRAVE_SOIL_BASE = 14000
FOG_BANK_BASE = 13240
PUMPKIN_FIELD_BASE = 13130
BOG_WATER_BASE = 13185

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
    # Hallowmere: graves and watchers stand in "items", where the haunted
    # layer looks for them; lanterns and lamp heads in "overlay".
    "headstone": [(0, 0, "items", 13043)],
    "celtic_cross": [(0, 0, "items", 13044)],
    "leaning_grave": [(0, 0, "items", 13045)],
    "open_grave": [(0, 0, "items", 13046)],
    "coffin": [(0, 0, "items", 13056)],
    "bone_pile": [(0, 0, "items", 13057)],
    "scarecrow": [(0, 0, "items", 13042)],
    "crow_post": [(0, 0, "items", 13060)],
    "soul_brazier": [(0, 0, "items", 13346)],
    "spectral_brazier": [(0, 0, "items", 13736)],
    "dead_tree": [(0, 0, "obstacles", 13047)],
    "gibbet": [(0, 0, "obstacles", 13052)],
    "pumpkin": [(0, 0, "obstacles", 13040)],
    "pumpkin_pile": [(0, 0, "obstacles", 13041)],
    "bog_reeds": [(0, 0, "obstacles", 13059)],
    "toadstools": [(0, 0, "obstacles", 13058)],
    "jack_o_lantern": [(0, 0, "overlay", 13030)],
    "jack_o_lantern_grin": [(0, 0, "overlay", 13031)],
    "street_lamp": [(0, 0, "obstacles", 13053), (0, -1, "overlay", 13034)],
}

FENCE_H = 4110
FENCE_V = 4111
SIGN_GID = {"south": 6105, "north": 6106, "east": 6108, "west": 6107}
TORCH = 6100
DOOR_CLOSED, DOOR_OPEN = 6101, 6102


def tile_names():
    """The editor's tile type of every gid this generator places by name."""
    names = {}
    for kind, pieces in DECOR.items():
        for _, dy, layer, gid in pieces:
            part = "" if len(pieces) == 1 else (" crown" if dy < 0 else " trunk")
            names[gid] = kind + part
    for facing, gid in SIGN_GID.items():
        names[gid] = "sign " + facing
    names.update({FENCE_H: "fence horizontal", FENCE_V: "fence vertical", TORCH: "wall torch",
                  DOOR_CLOSED: "door closed", DOOR_OPEN: "door open", DIRT: "dirt", PLAZA: "sandstone plaza",
                  NON_PVP: "non-PvP ground", CAVE_FLOOR: "cave floor", CAVE_ACCENT: "cave floor accent",
                  FULL_GRASS: "grass", MOOR: "moor grass", BLACK_SAND: "black sand", COBBLES: "cobbles",
                  CHAPEL_FLAGSTONES: "chapel flagstones", PIER_BOARDS: "pier boards"})
    for i, offset in enumerate(WALL_STRIP_NAMES):
        names[TIMBER_WALL_BASE + i] = "timber wall " + offset
    return names


WALL_STRIP_NAMES = ["horizontal", "vertical", "corner top-left", "corner top-right", "corner bottom-left",
                    "corner bottom-right", "T open down", "T open up", "T open right", "T open left", "cross",
                    "pillar"]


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
        self.summon_altars = []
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
        sign = {"x": x, "y": y, "facing": facing, "message": o["message"]}
        # A sign that names its lore entry opens that page when tapped.
        if "lore" in o:
            sign["lore"] = o["lore"]
        self.signs.append(sign)

    def op_summon_altar(self, o):
        # The altar tile stands in "items" like the stairs; the zone entry is
        # what the world answers a summoning by.
        x, y = int(o["at"][0]), int(o["at"][1])
        self.put("items", x, y, 6115)
        self.protected.add((x, y))
        entry = {"x": x, "y": y, "itemIds": [int(i) for i in o["itemIds"]], "creatureId": int(o["creatureId"])}
        if "summonPlace" in o:
            entry["summonPlace"] = o["summonPlace"]
        self.summon_altars.append(entry)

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
                if layer in ("obstacles", "items") and self.near_protected(px, py):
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
                    g[y][x] = {"S": SNOW, "M": MOOR}.get(self.spec.get("base"), FULL_GRASS)
                    wat[y][x] = WATER_BASE + BLOB_OFFSET[self.mask(x, y, "W", True)]
                elif t == "M":
                    g[y][x] = MOOR_ACCENTS[accent.below(3)] if accent.below(9) == 0 else MOOR
                elif t == "B":
                    g[y][x] = BLACK_SAND_WRACK if accent.below(7) == 0 else BLACK_SAND
                elif t == "C":
                    g[y][x] = COBBLES_MOSSY if accent.below(14) == 0 else COBBLES
                elif t == "H":
                    g[y][x] = CHAPEL_FLAGSTONES
                elif t == "K":
                    g[y][x] = PIER_BOARDS
                elif t == "Y":
                    g[y][x] = GRAVE_SOIL_BASE + BLOB_OFFSET[self.mask(x, y, "Y", True)]
                elif t == "Z":
                    g[y][x] = FOG_BANK_BASE + BLOB_OFFSET[self.mask(x, y, "Z", True)]
                elif t == "U":
                    g[y][x] = PUMPKIN_FIELD_BASE + BLOB_OFFSET[self.mask(x, y, "U", True)]
                elif t == "O":
                    g[y][x] = MOOR
                    wat[y][x] = BOG_WATER_BASE + BLOB_OFFSET[self.mask(x, y, "O", True)]
                elif t == "S":
                    g[y][x] = SNOW_ACCENTS[accent.below(3)] if accent.below(9) == 0 else SNOW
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
                elif t == "V":
                    pass  # no ground: the floor below shows through
                else:
                    raise LayoutError("unknown terrain %r at (%d, %d)" % (t, x, y))

    # ---- cells painted in the editor --------------------------------------

    def apply_edits(self, edits):
        """Cells painted in the tile-map editor win over what the layout made."""
        for layer, cells in sorted(edits.get("layers", {}).items()):
            if layer not in self.layers:
                raise LayoutError("%s: edits name an unknown layer %r" % (self.spec["name"], layer))
            for x, y, gid in cells:
                self.put(layer, int(x), int(y), int(gid))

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

    def build(self, edits=None):
        for o in self.spec.get("ops", []):
            getattr(self, "op_" + o["op"])(o)
        self.autotile()
        self.apply_edits(edits or {})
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

    def map_text(self, tilesets="[]"):
        out = ['{"width":%d,"height":%d,"type":"map","orientation":"orthogonal","renderorder":"right-down",'
               '"tilewidth":16,"tileheight":16,"infinite":false,"tilesets":%s,"layers":[' % (self.w, self.h, tilesets)]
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
            "summonAltairs": self.summon_altars,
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


def read_json(path, what):
    with open(path, encoding="utf-8") as f:
        try:
            return json.load(f)
        except ValueError as e:
            raise LayoutError("%s %s: %s" % (what, path, e))


def read_layouts():
    specs = []
    for entry in sorted(os.listdir(LAYOUTS)):
        if entry.endswith(".json"):
            specs.append(read_json(os.path.join(LAYOUTS, entry), "layout"))
    return specs


def read_edits(root, name):
    path = os.path.join(root, EDITS, name + ".json")
    return read_json(path, "edits") if os.path.exists(path) else {}


def editor_blocks(root, registry):
    items = {int(i["id"]): str(i.get("name", i["id"])) for i in read_json(os.path.join(root, ITEMS), "items")["items"]}
    return editor_tilesets.build_blocks(editor_tilesets.load_registry(registry), items, tile_names())


def outputs(root, registry):
    """Every generated file: path relative to the root -> bytes."""
    files = {}
    blocks = editor_blocks(root, registry)
    refs = editor_tilesets.map_references(blocks)
    tiles_dir = os.path.join(MAPS, editor_tilesets.TILESET_DIR)
    for b in blocks:
        files[os.path.join(tiles_dir, editor_tilesets.file_name(b))] = editor_tilesets.tileset_text(b).encode()
    files[os.path.join(tiles_dir, editor_tilesets.PLACEHOLDER)] = editor_tilesets.placeholder_png()
    for spec in read_layouts():
        floor = Floor(spec)
        floor.build(read_edits(root, spec["name"]))
        files[os.path.join(MAPS, spec["name"] + ".json")] = floor.map_text(refs).encode()
        files[os.path.join("assets", "zones", spec["name"] + ".json")] = floor.zones_text().encode()
    return files


def adopt(path, root, registry):
    """Takes the cells of a map saved by the editor into edits/<name>.json:
    every cell that differs from what the layout alone makes."""
    saved = read_json(path, "map")
    name = os.path.splitext(os.path.basename(path))[0]
    specs = {s["name"]: s for s in read_layouts()}
    if name not in specs:
        raise LayoutError("%s: no layout named %r in %s" % (path, name, LAYOUTS))
    # The editor renumbers tilesets on save; gids only mean the same when
    # every tileset still starts where ours do.
    want = [(b.first, editor_tilesets.TILESET_DIR + "/" + editor_tilesets.file_name(b))
            for b in editor_blocks(root, registry)]
    have = [(int(t.get("firstgid", 0)), str(t.get("source", "")).replace("\\/", "/"))
            for t in saved.get("tilesets", [])]
    if have != want:
        raise LayoutError("%s: its tilesets are not the generated ones (added, removed or reordered in the "
                          "editor?); gids would not mean the same" % path)
    floor = Floor(specs[name])
    floor.build()
    if int(saved.get("width", -1)) != floor.w or int(saved.get("height", -1)) != floor.h:
        raise LayoutError("%s: size %sx%s, the layout makes %dx%d" % (path, saved.get("width"), saved.get("height"),
                                                                      floor.w, floor.h))
    layers = {}
    for layer in saved.get("layers", []):
        key = layer.get("class") or layer.get("name")
        if key not in floor.layers:
            raise LayoutError("%s: layer %r is not one of %s" % (path, key, ", ".join(LAYER_ORDER)))
        data = layer.get("data")
        if not isinstance(data, list) or len(data) != floor.w * floor.h:
            raise LayoutError("%s: layer %r must be stored as a list of %d gids (the editor's CSV layer format)"
                              % (path, key, floor.w * floor.h))
        cells = []
        for k, gid in enumerate(data):
            if not isinstance(gid, int) or gid < 0 or gid >= 1 << 29:
                raise LayoutError("%s: layer %r cell %d holds %r; flipped or rotated tiles are not supported"
                                  % (path, key, k, gid))
            x, y = k % floor.w, k // floor.w
            if floor.layers[key][y][x] != gid:
                cells.append([x, y, gid])
        if cells:
            layers[key] = cells
    os.makedirs(os.path.join(root, EDITS), exist_ok=True)
    out = os.path.join(root, EDITS, name + ".json")
    if layers:
        parts = ['"%s":[%s]' % (k, ",\n".join(json.dumps(c, separators=(",", ":")) for c in layers[k]))
                 for k in LAYER_ORDER if k in layers]
        with open(out, "w", encoding="utf-8", newline="") as f:
            f.write('{"layers":{\n' + ",\n".join(parts) + "\n}}\n")
    elif os.path.exists(out):
        os.remove(out)
    return sum(len(c) for c in layers.values())


def stale_tilesets(root, files):
    """Tileset files on disk that the generator no longer makes."""
    rel_dir = os.path.join(MAPS, editor_tilesets.TILESET_DIR)
    folder = os.path.join(root, rel_dir)
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(rel_dir, e) for e in os.listdir(folder) if os.path.join(rel_dir, e) not in files)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true", help="fail when a committed file is not current")
    parser.add_argument("--adopt", metavar="FILE", help="take the cells of a map saved by the editor")
    parser.add_argument("--root", default=ROOT, help="repository root to write into or check")
    parser.add_argument("--registry", default=REGISTRY, help="the tile registry (tile_registry --write)")
    args = parser.parse_args()
    try:
        if args.adopt:
            n = adopt(args.adopt, args.root, args.registry)
            print("mapgen: %d painted cells kept in %s" % (n, os.path.join(EDITS, "")))
        files = outputs(args.root, args.registry)
    except (LayoutError, editor_tilesets.RegistryError, KeyError, ValueError, OSError) as e:
        print("mapgen: %s" % e, file=sys.stderr)
        return 2
    stale = []
    for rel, data in sorted(files.items()):
        path = os.path.join(args.root, rel)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(rel)
            except OSError:
                stale.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    extra = stale_tilesets(args.root, files)
    if args.check:
        stale += extra
    else:
        for rel in extra:
            os.remove(os.path.join(args.root, rel))
    if stale:
        print("mapgen: out of date (run tools/mapgen/mapgen.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    if not args.check:
        print("mapgen: wrote %d files" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
