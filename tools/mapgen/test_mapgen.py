#!/usr/bin/env python3
"""The editor round trip of the map generator: the tilesets cover every gid
without a hole, and cells painted in the editor and saved in its own format
come back through --adopt into the generated map and nowhere else."""

import contextlib
import io
import json
import os
import shutil
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import editor_tilesets  # noqa: E402
import mapgen  # noqa: E402



def run(*args):
    """mapgen's command line, in this process."""
    err, argv = io.StringIO(), sys.argv
    sys.argv = ["mapgen.py"] + list(args)
    try:
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            code = mapgen.main()
    finally:
        sys.argv = argv
    return types.SimpleNamespace(returncode=code, stderr=err.getvalue())


def as_editor_saves(doc):
    """What the editor (1.8) writes: no layer "class", its own key order."""
    layers = []
    for l in doc["layers"]:
        l = {k: v for k, v in l.items() if k != "class"}
        layers.append(dict(sorted(l.items())))
    out = dict(sorted(doc.items()))
    out["layers"] = layers
    out["tiledversion"] = "1.8.2"
    return out


class Lands(unittest.TestCase):
    def test_kaldvik_lies_on_snow(self):
        # The home land's card shows a frozen fjord: its ground is snow, not
        # the mainland's grass.
        with open(os.path.join(mapgen.ROOT, "assets", "maps", "niflheim_0.json")) as f:
            doc = json.load(f)
        ground = next(l for l in doc["layers"] if l["name"] == "ground")["data"]
        snow = {mapgen.SNOW, *mapgen.SNOW_ACCENTS}
        grass = {mapgen.FULL_GRASS} | {mapgen.GRASS_BASE + o for o in mapgen.BLOB_OFFSET}
        self.assertGreater(sum(g in snow for g in ground), len(ground) // 2)
        self.assertEqual(sum(g in grass for g in ground), 0)


    def test_the_mainland_respawn_tile_is_protected_ground(self):
        # Monsters never target a hero on protected ground: one who wakes
        # there is not met by the rats that followed it.
        with open(os.path.join(mapgen.ROOT, "assets", "maps", "start_area.json")) as f:
            doc = json.load(f)
        w = doc["width"]
        ground = next(l for l in doc["layers"] if l["name"] == "ground")["data"]
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                self.assertEqual(ground[(107 + dy) * w + 101 + dx], mapgen.NON_PVP, (101 + dx, 107 + dy))



    def test_cover_every_gid_once_from_one(self):
        registry = editor_tilesets.load_registry(mapgen.REGISTRY)
        blocks = editor_tilesets.build_blocks(registry, {2148: "Gold Coin"}, mapgen.tile_names())
        self.assertEqual(blocks[0].first, 1)
        for a, b in zip(blocks, blocks[1:]):
            self.assertEqual(a.last + 1, b.first, "%s then %s" % (a.name, b.name))
        for b in blocks:
            tiles = b.doc.get("tiles", [])
            if "image" in b.doc:  # a grid: the editor counts its cells
                self.assertEqual(b.doc["tilecount"], b.span, b.name)
                self.assertTrue(all(t["id"] < b.span for t in tiles), b.name)
            else:  # single images: the editor counts up to the highest id
                self.assertEqual(max(t["id"] for t in tiles) + 1, b.span, b.name)

    def test_a_gid_claimed_twice_is_refused(self):
        registry = {"sources": [
            {"source": "a", "kind": "blob", "id": 10, "path": "a.png"},
            {"source": "b", "kind": "image", "id": 20, "path": "b.png"},
        ]}
        with self.assertRaises(editor_tilesets.RegistryError):
            editor_tilesets.build_blocks(registry, {}, {})

    def test_items_without_art_get_a_named_placeholder(self):
        registry = {"sources": [{"source": "a", "kind": "image", "id": 5, "path": "x/a.png"},
                                {"source": "a", "kind": "strip", "id": 40, "path": "w.png"}]}
        blocks = editor_tilesets.build_blocks(registry, {7: "Gold Coin", 41: "Hidden"}, {})
        tiles = {b.first + t["id"]: t for b in blocks for t in b.doc.get("tiles", [])}
        self.assertEqual(tiles[7]["type"], "item: Gold Coin")
        self.assertEqual(tiles[7]["image"], editor_tilesets.PLACEHOLDER)
        self.assertNotIn(41, tiles)  # inside the strip's own cells


class Adopt(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="mapgen-test-")
        os.makedirs(os.path.join(self.root, "assets", "import"))
        shutil.copy(os.path.join(mapgen.ROOT, mapgen.ITEMS), os.path.join(self.root, mapgen.ITEMS))
        r = run("--root", self.root)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.map_path = os.path.join(self.root, "assets", "maps", "cellar.json")
        with open(self.map_path, encoding="utf-8") as f:
            self.generated = f.read()
        self.doc = json.loads(self.generated)

    def tearDown(self):
        shutil.rmtree(self.root)

    def layer(self, doc, name):
        return next(l for l in doc["layers"] if l.get("name") == name)

    def save(self, doc, name="cellar.json"):
        path = os.path.join(self.root, name)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(as_editor_saves(doc), f, indent=1)
        return path

    def test_painted_cells_come_back_into_the_map(self):
        w = self.doc["width"]
        painted = json.loads(self.generated)
        obstacles = self.layer(painted, "obstacles")["data"]
        overlay = self.layer(painted, "overlay")["data"]
        k = 100 * w + 100  # a cave floor cell of the first hall
        self.assertEqual(obstacles[k], 0)
        obstacles[k] = 4207  # a barrel
        overlay[k + 1] = 4140  # bones
        r = run("--root", self.root, "--adopt", self.save(painted))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.root, mapgen.EDITS, "cellar.json"), encoding="utf-8") as f:
            edits = json.load(f)
        self.assertEqual(edits["layers"], {"obstacles": [[100, 100, 4207]], "overlay": [[101, 100, 4140]]})
        with open(self.map_path, encoding="utf-8") as f:
            after = json.load(f)
        for layer in after["layers"]:
            self.assertIn("class", layer)
            before = self.layer(self.doc, layer["name"])["data"]
            changed = [i for i, (a, b) in enumerate(zip(before, layer["data"])) if a != b]
            want = {"obstacles": [k], "overlay": [k + 1]}.get(layer["name"], [])
            self.assertEqual(changed, want, layer["name"])
        self.assertEqual(run("--root", self.root, "--check").returncode, 0)
        # Painting the cells back the way the layout makes them drops the edits.
        r = run("--root", self.root, "--adopt", self.save(json.loads(self.generated)))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, mapgen.EDITS, "cellar.json")))
        with open(self.map_path, encoding="utf-8") as f:
            self.assertEqual(f.read(), self.generated)

    def test_a_save_whose_gids_mean_something_else_is_refused(self):
        cases = {
            "tileset moved": lambda d: d["tilesets"][5].update(firstgid=d["tilesets"][5]["firstgid"] + 1),
            "tileset removed": lambda d: d["tilesets"].pop(3),
            "flipped tile": lambda d: self.layer(d, "ground")["data"].__setitem__(0, 0x80000000 | 130),
            "other size": lambda d: d.update(width=d["width"] + 1),
            "unknown layer": lambda d: d["layers"].append(dict(self.layer(d, "items"), name="roof", id=9)),
            "compressed layer": lambda d: self.layer(d, "water").update(data="eJzt"),
        }
        for what, change in cases.items():
            with self.subTest(what):
                doc = json.loads(self.generated)
                change(doc)
                r = run("--root", self.root, "--adopt", self.save(doc))
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.root, mapgen.EDITS, "cellar.json")))
                with open(self.map_path, encoding="utf-8") as f:
                    self.assertEqual(f.read(), self.generated, "nothing is rewritten")

    def test_a_save_of_another_name_is_refused(self):
        r = run("--root", self.root, "--adopt", self.save(self.doc, "somewhere.json"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("no layout", r.stderr)


if __name__ == "__main__":
    unittest.main()
