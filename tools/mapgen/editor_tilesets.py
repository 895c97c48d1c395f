"""The tile-map editor's tilesets for every gid the game can draw.

Written from tile_registry.json (the game's own tile tables, printed by the
tile_registry tool) so that gid N opens in the editor as the image and cell the
game draws for N.

The editor numbers tilesets on save: each one starts where the one before it
ends (its first gid plus its tile count, or its highest tile id plus one for a
tileset of single images). So the tilesets here cover every gid from 1 without
a hole and without an overlap, in gid order; a map saved by the editor then
keeps every gid it had. Holes between the game's tables are filled with
tilesets of single images that hold no picture (or a placeholder for an item).

What the editor's format cannot say, and what is used instead:
- Animated tiles (wall torches, the animated land tiles) and world tiles show
  the first frame: the game crops the first 16 x 16 cell of the image, and a
  tileset whose spacing is wider than the strip holds exactly that one cell.
  The tile carries an "animation" property naming the strip and frame time.
- Water shows frame 0; frames 1 to 3 are other images, and an editor animation
  can only step through cells of its own image.
- Gids the game draws as ground items (item objects) show a placeholder with
  the item's name as the tile's type.
- The giant tree sheet skips its image's first row: its tileset starts one row
  of cells earlier, so those gids (free in the game) show the skipped row.
"""

import json
import os
import struct
import zlib

TILE = 16
TILESET_DIR = "tilesets"  # beside the maps
IMAGES_FROM_TILESETS = "../../images/"  # assets/maps/tilesets -> assets/images
PLACEHOLDER = "item_placeholder.png"
# Wider than any strip: the image then holds one whole cell, the first.
FIRST_FRAME_SPACING = 4096
BLOB = (11, 5)
STRIP = (13, 1)


class RegistryError(Exception):
    pass


def load_registry(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def _slug(text):
    out = []
    for ch in text:
        out.append(ch.lower() if ch.isalnum() else "_")
    s = "".join(out).strip("_")
    while "__" in s:
        s = s.replace("__", "_")
    return s


def _stem(path):
    return os.path.splitext(os.path.basename(path))[0]


class Block:
    """One tileset: its first gid, how many gids it takes, and its document."""

    def __init__(self, first, span, name, doc):
        self.first = first
        self.span = span
        self.name = name
        self.doc = doc

    @property
    def last(self):
        return self.first + self.span - 1


def _image_tileset(name, path, columns, rows, spacing=0):
    doc = {
        "name": name,
        "image": IMAGES_FROM_TILESETS + path,
        "imagewidth": columns * TILE,
        "imageheight": rows * TILE,
        "columns": columns,
        "tilecount": columns * rows,
        "margin": 0,
        "spacing": spacing,
    }
    return doc


def _grid_blocks(registry):
    """Every table entry that is a grid of cells, and the single images."""
    grids, singles = [], []
    for s in registry["sources"]:
        kind, gid, path = s["kind"], int(s["id"]), s["path"]
        if kind == "sheet":
            cols, rows, off = int(s["columns"]), int(s["rows"]), int(s.get("sourceRowOffset", 0))
            name = "%s (%s)" % (_stem(path), s["source"])
            grids.append(Block(gid - off * cols, cols * (rows + off), name,
                               _image_tileset(name, path, cols, rows + off)))
        elif kind in ("blob", "strip"):
            cols, rows = BLOB if kind == "blob" else STRIP
            grids.append(Block(gid, cols * rows, _stem(path), _image_tileset(_stem(path), path, cols, rows)))
        elif kind == "firstFrame":
            doc = _image_tileset(_stem(path), path, 1, 1, FIRST_FRAME_SPACING)
            grids.append(Block(gid, 1, _stem(path), doc))
        elif kind == "image":
            singles.append((gid, path, s["source"]))
        elif kind == "waterFrames":
            continue  # frames 1..3: no gids of their own
        else:
            raise RegistryError("unknown tile source kind %r" % kind)
    return grids, singles


def _collection(name, first, tiles, span):
    """A tileset of single images; `tiles` maps local id -> tile document."""
    doc = {
        "name": name,
        "columns": 0,
        "tilecount": len(tiles),
        "margin": 0,
        "spacing": 0,
        "grid": {"orientation": "orthogonal", "width": 1, "height": 1},
        "tiles": [dict({"id": i}, **tiles[i]) for i in sorted(tiles)],
    }
    return Block(first, span, name, doc)


def build_blocks(registry, items, tile_names):
    """The covering tilesets, in gid order. `items` maps item id -> name;
    `tile_names` maps gid -> a name for the editor's tile type."""
    grids, singles = _grid_blocks(registry)
    grids.sort(key=lambda b: b.first)
    claimed = {}
    for b in grids:
        for g in range(b.first, b.first + b.span):
            if g in claimed:
                raise RegistryError("gid %d lies in %s and in %s" % (g, claimed[g], b.name))
            claimed[g] = b.name
    single_at = {}
    for gid, path, source in singles:
        if gid in claimed or gid in single_at:
            raise RegistryError("gid %d has two pictures (%s)" % (gid, path))
        single_at[gid] = (path, source)
    animations = {int(a["id"]): a for a in registry.get("animations", [])}

    end = max([b.last for b in grids] + list(single_at) + [0])
    blocks = []
    grid_at = {b.first: b for b in grids}
    gid = 1
    while gid <= end:
        if gid in grid_at:
            b = grid_at[gid]
            blocks.append(b)
            gid = b.last + 1
            continue
        # A run of single images and holes up to the next grid tileset.
        stop = min([b.first for b in grids if b.first > gid] + [end + 1])
        run_first = gid
        groups = []  # (name, first, {local: tile}) split by table and folder
        current = None
        for g in range(run_first, stop):
            if g in single_at:
                path, source = single_at[g]
                key = (source, os.path.dirname(path))
                if current is None or current[0] != key:
                    current = (key, g, {})
                    groups.append(current)
                tile = {"image": IMAGES_FROM_TILESETS + path, "imagewidth": TILE, "imageheight": TILE}
                current[2][g - current[1]] = tile
        if not groups:
            groups.append((("unused", ""), run_first, {}))
        # Each group runs up to the next group's first gid; the last one to
        # the next grid tileset, so the run is covered without a hole.
        for i, (key, first, tiles) in enumerate(groups):
            start = run_first if i == 0 else first
            upto = groups[i + 1][1] if i + 1 < len(groups) else stop
            shifted = {g + first - start: t for g, t in tiles.items()}
            for g in range(start, upto):
                local = g - start
                if g in items and local not in shifted:
                    shifted[local] = {"image": PLACEHOLDER, "imagewidth": TILE, "imageheight": TILE,
                                      "type": "item: " + items[g]}
            span = upto - start
            if span - 1 not in shifted:
                shifted[span - 1] = {}  # no picture: it only makes the span whole
            source, folder = key
            name = "%s %s" % (source, folder.split("/")[-1]) if folder else source
            name = "%s %d-%d" % (name, start, upto - 1)
            blocks.append(_collection(name, start, shifted, span))
        gid = stop
    _name_tiles(blocks, tile_names, animations)
    return blocks


def _name_tiles(blocks, tile_names, animations):
    for b in blocks:
        wanted = {}
        for gid in range(b.first, b.first + b.span):
            extra = {}
            if gid in tile_names:
                extra["type"] = tile_names[gid]
            if gid in animations:
                a = animations[gid]
                extra["properties"] = [{"name": "animation", "type": "string",
                                        "value": "%s, %g s a frame" % (a["path"], a["secondsPerFrame"])}]
            if extra:
                wanted[gid - b.first] = extra
        if not wanted:
            continue
        tiles = {t["id"]: t for t in b.doc.get("tiles", [])}
        for local, extra in wanted.items():
            tile = tiles.setdefault(local, {"id": local})
            for k, v in extra.items():
                tile.setdefault(k, v)
        b.doc["tiles"] = [tiles[i] for i in sorted(tiles)]


def file_name(block):
    return "%05d_%s.json" % (block.first, _slug(block.name))


def tileset_text(block):
    doc = {"type": "tileset", "version": "1.8", "tiledversion": "1.8.2", "tilewidth": TILE, "tileheight": TILE}
    doc.update(block.doc)
    tiles = doc.pop("tiles", None)
    head = json.dumps(doc, ensure_ascii=False, separators=(",", ":"))
    if not tiles:
        return head + "\n"
    body = ",\n".join(json.dumps(t, ensure_ascii=False, separators=(",", ":")) for t in tiles)
    return head[:-1] + ',"tiles":[\n' + body + "\n]}\n"


def map_references(blocks):
    """The map's "tilesets" value, one reference a line."""
    refs = ['{"firstgid":%d,"source":"%s/%s"}' % (b.first, TILESET_DIR, file_name(b)) for b in blocks]
    return "[\n" + ",\n".join(refs) + "\n]"


def placeholder_png():
    """A 16 x 16 question-mark badge for items; stored blocks, so the bytes
    are the same with every zlib."""
    glyph = ["....######....", "...##....##...", "..........##..", ".........##...",
             "........##....", ".......##.....", ".......##.....", "..............",
             ".......##.....", ".......##....."]
    rows = []
    for y in range(TILE):
        row = bytearray([0])
        for x in range(TILE):
            edge = x in (0, TILE - 1) or y in (0, TILE - 1)
            gy, gx = y - 3, x - 1
            ink = 0 <= gy < len(glyph) and 0 <= gx < len(glyph[gy]) and glyph[gy][gx] == "#"
            if edge:
                row += bytes((40, 20, 60, 255))
            elif ink:
                row += bytes((255, 230, 90, 255))
            else:
                row += bytes((150, 70, 190, 200))
        rows.append(bytes(row))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", TILE, TILE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"".join(rows), 0))
            + chunk(b"IEND", b""))
