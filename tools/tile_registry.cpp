// Prints the tile registry the game's tile set is built from (the dungeon
// sheet, every fixed tile source, the world tiles and the animated tiles) as
// the JSON document the map generator reads to write the editor's tilesets.
//
//   tile_registry             print it
//   tile_registry --write F   write it to F
//   tile_registry --check F   fail when F differs (run by the tests)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assetgen/fixed_tables.h"
#include "assets/sprites.h"
#include "assets/tile_animation.h"
#include "assets/tile_set.h"
#include "assets/tile_set_sources.h"

using namespace vorthune;

namespace {

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string kindName(TileSourceStep::Kind k) {
  switch (k) {
    case TileSourceStep::Kind::image: return "image";
    case TileSourceStep::Kind::blob: return "blob";
    case TileSourceStep::Kind::strip: return "strip";
    case TileSourceStep::Kind::sheet: return "sheet";
    case TileSourceStep::Kind::waterFrames: return "waterFrames";
  }
  return "?";
}

// One entry a line, so a change of the tables reads as a small diff.
std::string registryText() {
  std::vector<std::string> lines;
  auto add = [&](std::string_view source, const TileSourceStep& s) {
    std::ostringstream o;
    o << "{\"source\":" << quoted(source) << ",\"kind\":" << quoted(kindName(s.kind)) << ",\"id\":" << s.id
      << ",\"path\":" << quoted(s.path);
    if (s.kind == TileSourceStep::Kind::sheet)
      o << ",\"columns\":" << s.columns << ",\"rows\":" << s.rows << ",\"sourceRowOffset\":" << s.sourceRowOffset;
    o << "}";
    lines.push_back(o.str());
  };
  // The dungeon sheet's size is that of the drawn image; the game counts its cells.
  add("dungeon", {TileSourceStep::Kind::sheet, 1, SpriteUtil::kDungeonSheet, assetgen::fixed::kDungeonCols,
                  assetgen::fixed::kDungeonRows, 0});
  const std::pair<const char*, std::vector<TileSourceStep>> tables[] = {
      {"stairs", TileSetSources::stairSteps()},          {"underwater", TileSetSources::underwaterSteps()},
      {"biome", TileSetSources::biomeSteps()},           {"autotile", TileSetSources::editorAutotileSteps()},
      {"outdoor", TileSetSources::outdoorSteps()},
  };
  for (const auto& [name, steps] : tables)
    for (const auto& s : steps) add(name, s);
  // World tiles show the first 16 x 16 cell of their image.
  for (const auto& w : TileSet::worldTiles()) {
    std::ostringstream o;
    o << "{\"source\":\"world\",\"kind\":\"firstFrame\",\"id\":" << w.id << ",\"path\":" << quoted(w.path) << "}";
    lines.push_back(o.str());
  }
  std::vector<std::string> animations;
  for (const auto& a : WorldTileAnimations::table()) {
    std::ostringstream o;
    o << "{\"id\":" << a.tileId << ",\"path\":" << quoted(a.path) << ",\"secondsPerFrame\":" << a.secondsPerFrame
      << "}";
    animations.push_back(o.str());
  }
  auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ",\n" : "\n") + v[i];
    return out + "\n";
  };
  std::ostringstream doc;
  doc << "{\"tileSize\":16,\n\"sources\":[" << join(lines)
      << "],\n\"animations\":[" << join(animations) << "]}\n";
  return doc.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << "usage: tile_registry [--write FILE | --check FILE]\n"
                 "  prints the game's tile registry; --write writes it, --check fails when FILE differs\n";
    return 0;
  }
  const std::string text = registryText();
  if (argc == 1) {
    std::cout << text;
    return 0;
  }
  if (argc != 3 || (std::string_view(argv[1]) != "--write" && std::string_view(argv[1]) != "--check")) {
    std::cerr << "usage: tile_registry [--write FILE | --check FILE]\n";
    return 2;
  }
  if (std::string_view(argv[1]) == "--write") {
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    return out ? 0 : 1;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::ostringstream have;
  have << in.rdbuf();
  if (have.str() != text) {
    std::cerr << "tile_registry: " << argv[2] << " is out of date (run tile_registry --write " << argv[2]
              << ", then tools/mapgen/mapgen.py)\n";
    return 1;
  }
  return 0;
}
