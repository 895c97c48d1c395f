#pragma once
// The real asset bundle of the source tree for the content tests, and the
// facts about it that both the catalogue side and the world side check: the
// tile sources that can draw a gid, the NPCs and fixed spots of the shipped
// floors. Only headers both test binaries link, so either side can include it.
#include <boost/json/value.hpp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "dungeon/land_tiles.h"
#include "imports/asset_source.h"
#include "imports/spell_balance.h"
#include "sim/npcs/npc_catalog.h"

namespace vorthune::content_test {

// The repository root, found from the fixtures folder the build names, so the
// tests read the committed bundle (not a copy that may be stale). __FILE__ is
// no anchor: a compiler cache may compile with paths relative to the build.
inline std::filesystem::path repoRoot() {
  return std::filesystem::weakly_canonical(std::filesystem::path(VORTHUNE_TEST_FIXTURES) / ".." / "..");
}

inline std::optional<std::string> readRepoFile(const std::string& rel) {
  // Catalogues name these paths; never let one climb out of the tree.
  std::filesystem::path p(rel);
  if (p.is_absolute()) return std::nullopt;
  for (const auto& part : p)
    if (part == "..") return std::nullopt;
  std::ifstream in(repoRoot() / p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class RepoAssets final : public AssetSource {
 public:
  Async<std::string> loadString(const std::string& path) override {
    auto text = readRepoFile(path);
    if (!text) return Async<std::string>::failure(std::make_exception_ptr(AssetNotFound(path)));
    return Async<std::string>::ready(*text);
  }
};

// The spell balance the game ships, for tests of play on its real numbers;
// false when the file is missing.
inline bool loadShippedSpellBalance() {
  const auto text = readRepoFile("assets/import/spells.json");
  if (!text) return false;
  SpellBalanceData::loadFromJsonString(*text);
  return true;
}

inline boost::json::value readJson(const std::string& rel) {
  auto text = readRepoFile(rel);
  if (!text) throw std::runtime_error("missing bundle file " + rel);
  std::string err;
  auto v = json::parse(*text, &err);
  if (!v) throw std::runtime_error(rel + ": " + err);
  return *v;
}

// Images under "assets/images/" that an outdoor map's gid can come from. Only
// sources with a fixed path in the tile-set tables are listed; a gid outside
// them draws nothing.
inline constexpr int64_t kDungeonSheetCells = 32 * 62;  // the sheet the art tool draws

inline bool blobCellFilled(int64_t offset) {
  static const std::set<int64_t> skipped{10, 21, 44, 45, 46, 47, 53, 54};
  return offset >= 0 && offset < 55 && !skipped.count(offset);
}

inline std::optional<std::string> tileSourceFor(int64_t gid) {
  struct Range {
    int64_t base, count;
    const char* path;
    bool blob;
  };
  static const Range ranges[] = {
      {3910, 55, "tileset/outdoors/grass/GrassTile.png", true},
      {5980, 55, "tileset/outdoors/mud/MudTile.png", true},
      {5800, 55, "tileset/outdoors/water/WaterTile.png", true},
      {6960, 55, "tileset/outdoors/water/RedWaterTile.png", true},
      {3970, 55, "tileset/outdoors/grass/GrassWall.png", true},
      {4030, 55, "tileset/outdoors/walls/RockWall.png", true},
      {6040, 55, "tileset/outdoors/mud/MudWall.png", true},
      {4090, 18, "tileset/outdoors/decor/RockCliff.png", false},
      {4110, 20, "tileset/outdoors/decor/fence.png", false},
      {4130, 54, "tileset/outdoors/decor/FlowerAndGrass.png", false},
      {4200, 37 * 26, "tileset/outdoors/decor/stone and bush.png", false},
      {5200, 26 * 23, "tileset/outdoors/decor/Giant_Tree.png", false},
      {6930, 16, "tileset/epic_holy_forge_64.png", false},
      {5860, 13, "tileset/DungeonWall.png", false},
      {5920, 13, "tileset/CastleWall.png", false},
      {7810, 13, "tileset/TimberWall.png", false},
  };
  if (gid >= 1 && gid <= kDungeonSheetCells) return "tileset/dungeon_tileset.png";
  for (const auto& r : ranges) {
    if (gid < r.base || gid >= r.base + r.count) continue;
    if (r.blob && !blobCellFilled(gid - r.base)) return std::nullopt;
    return r.path;
  }
  struct Single {
    int64_t gid;
    const char* path;
  };
  static const Single singles[] = {
      {2001, "world/stairs_down.png"}, {2002, "world/stairs_up.png"}, {2003, "world/portal.png"},
      {2004, "world/stairs_up_north.png"}, {2005, "world/stairs_up_east.png"},
      {2006, "world/stairs_up_south.png"}, {2007, "world/stairs_down_north.png"},
      {2008, "world/stairs_down_east.png"}, {2009, "world/stairs_down_south.png"},
      {3900, "tileset/outdoors/dirt/DirtTile.png"}, {3901, "tileset/outdoors/mud/MudFill.png"},
      {6100, "world/wall_torch.png"}, {6101, "world/doors_closed.png"}, {6102, "world/doors_open.png"},
      {6103, "world/wall_torch_left.png"}, {6104, "world/wall_torch_right.png"},
      {6105, "world/wooden_sign_front.png"}, {6106, "world/wooden_sign_back.png"},
      {6107, "world/wooden_sign_left.png"}, {6108, "world/wooden_sign_right.png"}, {6109, "world/stash.png"},
      {6110, "world/non_pvp_ground.png"}, {6112, "world/doors_closed.png"}, {6113, "world/doors_open.png"},
      {6114, "world/offer_altair.png"}, {6115, "world/summon_altair.png"},
      {6920, "tileset/outdoors/bridge/wooden_bridge.png"},
      {6950, "tileset/outdoors/wooden_counter/wooden_counter_vertical.png"},
      {6951, "tileset/outdoors/wooden_counter/wooden_counter_horizontal.png"},
      {6954, "tileset/outdoors/wooden_counter/wooden_counter_edge_top.png"},
      {6955, "tileset/outdoors/wooden_counter/wooden_counter_edge_bottom.png"},
      {7120, "tileset/outdoors/egyptian_ruins/SandstonePlaza.png"},
      // The snow of Kaldvik's floor, from the Niflheim land tiles.
      {7430, "tileset/outdoors/niflheim/Snow.png"}, {7431, "tileset/outdoors/niflheim/SnowSastrugi.png"},
      {7432, "tileset/outdoors/niflheim/SnowTufts.png"}, {7433, "tileset/outdoors/niflheim/SnowStones.png"},
  };
  for (const auto& s : singles)
    if (s.gid == gid) return s.path;
  // The lands' own tiles and blob sheets (Hallowmere's moor, graves, fog).
  for (const LandTile& t : LandTileSets::tiles())
    if (t.gid == gid) return t.assetPath;
  for (const LandBlobSheet& b : LandTileSets::blobSheets())
    if (gid >= b.baseGid && gid < b.baseGid + LandBlobSheet::kGidCount)
      return blobCellFilled(gid - b.baseGid) ? std::optional<std::string>(b.assetPath) : std::nullopt;
  return std::nullopt;
}

// Coins lying on the floor draw from their currency strip, not from a tile.
inline std::optional<std::string> groundCoinPicture(int64_t gid) {
  if (gid >= 2148 && gid <= 2151) return "animations/currency/gold.png";
  if (gid >= 2152 && gid <= 2155) return "animations/currency/platinum.png";
  if (gid >= 2156 && gid <= 2159) return "animations/currency/crystal.png";
  return std::nullopt;
}

// The frames that come with a source (water animates over four images).
inline std::vector<std::string> companionImages(const std::string& path) {
  if (path == "tileset/outdoors/water/WaterTile.png")
    return {"tileset/outdoors/water/WaterTile_f1.png", "tileset/outdoors/water/WaterTile_f2.png",
            "tileset/outdoors/water/WaterTile_f3.png"};
  return {};
}

struct FloorFile {
  int64_t id;
  std::string map, zones;
};
// Every floor the floor catalogue ships, in its file order.
inline const std::vector<FloorFile>& shippedFloors() {
  static const std::vector<FloorFile> f = [] {
    std::vector<FloorFile> out;
    const boost::json::value doc = readJson("assets/import/dungeon_floors.json");
    for (const auto& row : *json::getArray(doc, "floors"))
      out.push_back({json::getInt(row, "id"), json::getString(row, "map"), json::getString(row, "zones")});
    return out;
  }();
  return f;
}

// The NPCs of the built-in roster that stand on the shipped floors, with
// their spawn and approach tiles (placements applied).
struct NpcSpot {
  std::string id;
  int64_t floor, x, y, approachX, approachY, sprite;
};
inline std::vector<NpcSpot> shippedNpcs() {
  std::vector<NpcSpot> n;
  for (const NpcCatalogEntry& e : NpcCatalog::entries())
    for (const FloorFile& f : shippedFloors())
      if (f.id == e.floorId) {
        const TileXY at = e.spawnTile(), approach = e.approachTile();
        n.push_back({e.id, e.floorId, at.x, at.y, approach.x, approach.y, e.spriteId});
      }
  return n;
}

struct Spot {
  const char* what;
  int64_t floor, x, y;
};
// Tiles the rules send characters to or act on.
inline const std::vector<Spot>& fixedSpots() {
  static const std::vector<Spot> s{
      {"new character start", 101, 101, 107},
      {"mainland respawn", 101, 101, 107},
      {"harbour respawn", 100, 60, 112},
      {"ritual site", 100, 99, 97},
      {"Kaldvik residence", 300, 104, 103},
      {"Waset residence", 200, 100, 100},
      {"Lanternfall harbour", 400, 182, 104},
  };
  return s;
}

// Every gid of every layer of a map document, read without the loader.
inline std::set<int64_t> gidsOfMapDocument(const boost::json::value& doc) {
  std::set<int64_t> out;
  if (const auto* layers = json::getArray(doc, "layers"))
    for (const auto& l : *layers)
      if (const auto* data = json::getArray(l, "data"))
        for (const auto& v : *data)
          if (auto g = json::asInt(&v); g && *g != 0) out.insert(*g);
  return out;
}

}  // namespace vorthune::content_test
