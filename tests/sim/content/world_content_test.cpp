// The shipped floors through the world rules: every map loads, every gid has
// a picture, the places the rules send characters to can be stood on, and a
// new character can walk from the start tile to the first dungeon.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "bundle_support.h"
#include "support/collision_cells.h"
#include "dungeon/tile_ids.h"
#include "sim/world/floor_collision_store.h"
#include "sim/lands.h"
#include "sim/monsters/ward_glyphs.h"
#include "sim/path_search.h"
#include "sim/quests/passage_catalog.h"
#include "imports/stairs.h"
#include "imports/tile_collision.h"
#include "sim/tile_map_loader.h"
#include "sim/waygate_authority.h"

using namespace vorthune;
using namespace vorthune::content_test;

namespace world_content_test {

struct LoadedFloor {
  int64_t id;
  std::string mapPath;
  std::shared_ptr<CachedFloorMap> map;
};

struct StairRecord {
  int64_t floor, x, y, toFloor, toX, toY;
  std::string dir, kind, opensInstance;
};

class ShippedWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    table() = TileCollision::fromJson(readJson("assets/import/tile_collision.json"));
    NpcPlacements::loadFromJsonString(readRepoFile("assets/import/npc_placements.json").value_or(""));
    for (const auto& f : shippedFloors()) {
      auto text = readRepoFile(f.map);
      ASSERT_TRUE(text.has_value()) << f.map;
      floors()[f.id] = {f.id, f.map, std::make_shared<CachedFloorMap>(parseTiledMapJson(*text))};
      store().registerFloor(f.id, *floors()[f.id].map, {}, &table());
    }
    auto floorsDoc = readJson("assets/import/dungeon_floors.json");
    for (const auto& raw : *json::getArray(floorsDoc, "floors")) {
      int64_t id = json::getInt(raw, "id");
      for (const auto& s : *json::getArray(raw, "stairs"))
        stairs().push_back({id, json::getInt(s, "x"), json::getInt(s, "y"), json::getInt(s, "toFloor"),
                            json::getInt(s, "toX"), json::getInt(s, "toY"), json::getString(s, "dir"),
                            json::getString(s, "kind", "stair"), json::getString(s, "opensInstance")});
    }
  }
  static void TearDownTestSuite() {
    NpcPlacements::clear();
    floors().clear();
    stairs().clear();
    store() = FloorCollisionStore();
  }
  static TileCollision& table() {
    static TileCollision t;
    return t;
  }
  static std::map<int64_t, LoadedFloor>& floors() {
    static std::map<int64_t, LoadedFloor> f;
    return f;
  }
  static std::vector<StairRecord>& stairs() {
    static std::vector<StairRecord> s;
    return s;
  }
  static FloorCollisionStore& store() {
    static FloorCollisionStore s;
    return s;
  }
  static const ObstacleLayer& layer(int64_t floor) {
    const auto* l = store().obstacleLayer(floor);
    if (!l) throw std::runtime_error("floor not registered");
    return *l;
  }
  static bool walkable(int64_t floor, int64_t x, int64_t y) { return layer(floor).isWalkable(x, y); }

  // A full search (no frame budget): the route a character could walk.
  static PathResult route(int64_t floor, TileXY from, TileXY to,
                          const std::set<std::pair<int64_t, int64_t>>& blocked = {}) {
    const auto& l = layer(floor);
    PathSearchLimits limits;
    limits.limit = std::numeric_limits<int64_t>::max() / 4;
    limits.maxExpansions = l.width() * l.height();
    return findPathResult(
        [&](int64_t x, int64_t y) {
          return l.isWalkable(x, y) && !blocked.count({x, y});
        },
        [&](int64_t x, int64_t y) { return l.inBounds(x, y); }, 10, 14, nullptr, from, to, limits);
  }
};

TEST_F(ShippedWorld, MapsHoldOnlyTileLayersAndEveryGidHasAPicture) {
  for (const auto& f : shippedFloors()) {
    auto doc = readJson(f.map);
    const auto& map = *floors()[f.id].map;
    int64_t w = map.width(), h = map.height();
    for (const auto& l : *json::getArray(doc, "layers")) {
      EXPECT_EQ(json::getString(l, "type"), "tilelayer") << f.map;
      EXPECT_FALSE(json::getString(l, "class").empty()) << f.map;
      EXPECT_EQ(static_cast<int64_t>(json::getArray(l, "data")->size()), w * h) << f.map;
    }
    for (const char* name : {"ground", "obstacles", "items", "overlay", "water"})
      ASSERT_NE(map.layer(name), nullptr) << f.map << " " << name;
    // Loading changed nothing: the water already sits in its own layer and
    // the doors in their canonical layers, so the editor file is what plays.
    for (const auto& l : *json::getArray(doc, "layers")) {
      const auto* loaded = map.layer(json::getString(l, "class"));
      const auto& data = *json::getArray(l, "data");
      int64_t diffs = 0;
      for (int64_t i = 0; i < w * h; ++i)
        if (loaded->at(i % w, i / w) != *json::asInt(&data[static_cast<size_t>(i)])) ++diffs;
      EXPECT_EQ(diffs, 0) << f.map << " layer " << json::getString(l, "class");
    }
    std::map<int64_t, int64_t> undrawn;
    for (const auto& [name, m] : map.layers())
      for (int64_t g : m.cells())
        if (g > 0 && !tileSourceFor(g) && !(name == "items" && groundCoinPicture(g))) ++undrawn[g];
    for (const auto& [g, n] : undrawn) ADD_FAILURE() << f.map << ": gid " << g << " has no picture (" << n << " cells)";
  }
}

TEST_F(ShippedWorld, NpcTilesRespawnPointsAndFixedSpotsAreWalkable) {
  for (const auto& npc : shippedNpcs()) {
    EXPECT_TRUE(walkable(npc.floor, npc.x, npc.y)) << npc.id << " stands on a blocked tile";
    EXPECT_TRUE(walkable(npc.floor, npc.approachX, npc.approachY)) << npc.id << " cannot be approached";
    // It strolls a tile about its home: from its approach tile it must stay
    // within talk range (3) wherever it stands, or a tap there says nothing.
    EXPECT_LE(std::max(std::abs(npc.approachX - npc.x), std::abs(npc.approachY - npc.y)) + 1, 3)
        << npc.id << " strolls out of talk range of its approach tile";
  }
  for (const auto& s : fixedSpots()) EXPECT_TRUE(walkable(s.floor, s.x, s.y)) << s.what;
  // The ritual site must be clear ground, not merely passable.
  EXPECT_EQ(floors()[100].map->layer("obstacles")->at(99, 97), 0);
  // The holy forge stands where the rules look for it, with room to use it.
  const auto* obstacles = floors()[100].map->layer("obstacles");
  for (int64_t y = 95; y <= 96; ++y)
    for (int64_t x = 90; x <= 91; ++x) EXPECT_TRUE(OutdoorTiles::isHolyForgeGid(obstacles->at(x, y))) << x << "," << y;
  int nearForge = 0;
  for (int64_t y = 92; y <= 99; ++y)
    for (int64_t x = 87; x <= 94; ++x)
      if (CityOutdoors::isNearHolyForge(x, y) && walkable(100, x, y)) ++nearForge;
  EXPECT_GT(nearForge, 10);
  // Every spawn node and sign of the zone files sits on a sensible tile.
  for (const auto& f : shippedFloors()) {
    auto zones = readJson(f.zones);
    EXPECT_EQ(json::getInt(zones, "width"), floors()[f.id].map->width()) << f.zones;
    EXPECT_EQ(json::getInt(zones, "height"), floors()[f.id].map->height()) << f.zones;
    const auto* grid = json::getArray(zones, "zones");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->empty() ||
                static_cast<int64_t>(grid->size()) == floors()[f.id].map->width() * floors()[f.id].map->height());
    for (const auto& s : *json::getArray(zones, "spawns"))
      EXPECT_TRUE(walkable(f.id, json::getInt(s, "x"), json::getInt(s, "y"))) << f.zones << " spawn";
    for (const auto& s : *json::getArray(zones, "signs")) {
      int64_t x = json::getInt(s, "x"), y = json::getInt(s, "y");
      EXPECT_FALSE(json::getString(s, "message").empty());
      bool readable = walkable(f.id, x + 1, y) || walkable(f.id, x - 1, y) || walkable(f.id, x, y + 1) ||
                      walkable(f.id, x, y - 1);
      EXPECT_TRUE(readable) << f.zones << " sign at " << x << "," << y << " cannot be reached";
    }
  }
}

TEST_F(ShippedWorld, StairTilesAreStairsAndTheirLandingsAreFree) {
  for (const auto& s : stairs()) {
    const auto* items = floors()[s.floor].map->layer("items");
    if (s.kind == "teleport") {
      EXPECT_TRUE(walkable(s.floor, s.x, s.y)) << "teleport on floor " << s.floor;
      continue;
    }
    const std::optional<int64_t> gid = stairGidForDirection(s.dir, std::nullopt);
    EXPECT_TRUE(items && gid && items->contains(s.x, s.y) && items->cell(s.x, s.y) == *gid)
        << "floor " << s.floor << " " << s.x << "," << s.y;
    EXPECT_TRUE(test::isStairTile(store(), s.floor, s.x, s.y));
    auto passable = [&](int64_t x, int64_t y) { return walkable(s.toFloor, x, y); };
    TileXY landing = stairAdjacentLanding(passable, s.toX, s.toY);
    EXPECT_NE(landing, (TileXY{s.toX, s.toY})) << "no free tile beside the stair that floor " << s.floor << " leads to";
  }
}

TEST_F(ShippedWorld, TheFirstDungeonIsReachableOnFootFromTheStartTile) {
  // Walk the stair graph: from the start tile, take any stair a route reaches,
  // land beside its far end and go on, until a stair opens the first dungeon.
  struct Node {
    int64_t floor;
    TileXY at;
    std::string via;
  };
  std::vector<Node> open{{101, {101, 107}, "start"}};
  std::set<std::tuple<int64_t, int64_t, int64_t>> taken;
  std::string reached;
  while (!open.empty() && reached.empty()) {
    Node n = open.back();
    open.pop_back();
    for (const auto& s : stairs()) {
      if (s.floor != n.floor || taken.count({s.floor, s.x, s.y})) continue;
      TileXY goal{s.x, s.y};
      if (!(n.at == goal) && route(n.floor, n.at, goal).status != PathStatus::found) continue;
      taken.insert({s.floor, s.x, s.y});
      std::string via = n.via + " -> floor " + std::to_string(s.floor) + " stair (" + std::to_string(s.x) + ", " +
                        std::to_string(s.y) + ")";
      if (s.opensInstance == "rat_warrens") {
        reached = via;
        break;
      }
      if (s.kind == "teleport") continue;
      auto passable = [&](int64_t x, int64_t y) { return walkable(s.toFloor, x, y); };
      open.push_back({s.toFloor, stairAdjacentLanding(passable, s.toX, s.toY), via});
    }
  }
  EXPECT_FALSE(reached.empty()) << "no stair into rat_warrens is reachable from (101, 107) on floor 101";
  EXPECT_NE(reached.find("floor -1"), std::string::npos) << reached;

  // The main road on the surface: the start tile reaches the city's NPCs too.
  auto toCity = route(101, {101, 107}, {80, 116});
  ASSERT_EQ(toCity.status, PathStatus::found);
  for (const auto& npc : shippedNpcs()) {
    if (npc.floor != 100) continue;
    EXPECT_EQ(route(100, {101, 127}, {npc.approachX, npc.approachY}).status, PathStatus::found) << npc.id;
  }
  EXPECT_EQ(route(100, {101, 127}, {99, 97}).status, PathStatus::found) << "ritual site";
  EXPECT_EQ(route(100, {101, 127}, {60, 112}).status, PathStatus::found) << "harbour";
  for (const auto& npc : shippedNpcs()) {
    if (npc.floor != 101) continue;
    EXPECT_EQ(route(101, {101, 107}, {npc.approachX, npc.approachY}).status, PathStatus::found) << npc.id;
  }
  // Below the city every NPC of the cellars can be walked to from the stair.
  for (const auto& npc : shippedNpcs()) {
    if (npc.floor != -1) continue;
    EXPECT_EQ(route(-1, {97, 98}, {npc.approachX, npc.approachY}).status, PathStatus::found) << npc.id;
  }
  // Lanternfall: from the harbour's landing, every NPC of the town, and the
  // ward ring's glyphs lie on open ground (a rune shows on each).
  for (const auto& npc : shippedNpcs()) {
    if (npc.floor != 400) continue;
    EXPECT_EQ(route(400, {182, 104}, {npc.approachX, npc.approachY}).status, PathStatus::found) << npc.id;
  }
  int blockedGlyphs = 0;
  for (const WardRing* ring : WardGlyphs::onFloor(400))
    for (const TileXY& c : ring->cells()) blockedGlyphs += !walkable(400, c.x, c.y);
  EXPECT_EQ(blockedGlyphs, 0);
}

// Every quest master can be walked to: from the new character's start, or
// from the harbour of a land the ships reach, down and up the stairs. A
// keeper's passage lies behind its gates: no way around them, a way through.
TEST_F(ShippedWorld, EveryQuestMasterIsWalkedToAndEveryPassageOnlyThroughItsGates) {
  struct Node {
    int64_t floor;
    TileXY at;
  };
  std::vector<Node> open{{101, {101, 107}}, {200, {100, 100}}, {300, {104, 103}}, {400, {182, 104}}};
  std::vector<Node> reached = open;
  std::set<std::tuple<int64_t, int64_t, int64_t>> taken;
  while (!open.empty()) {
    const Node n = open.back();
    open.pop_back();
    for (const auto& s : stairs()) {
      if (s.floor != n.floor || s.kind == "teleport" || taken.count({s.floor, s.x, s.y})) continue;
      if (route(n.floor, n.at, {s.x, s.y}).status != PathStatus::found) continue;
      taken.insert({s.floor, s.x, s.y});
      auto passable = [&](int64_t x, int64_t y) { return walkable(s.toFloor, x, y); };
      const Node next{s.toFloor, stairAdjacentLanding(passable, s.toX, s.toY)};
      open.push_back(next);
      reached.push_back(next);
    }
  }
  for (const QuestMasterEntry& m : QuestMasterTable::shipped().all()) {
    const NpcCatalogEntry* npc = NpcCatalog::byId(m.npcId);
    ASSERT_TRUE(npc) << m.npcId;
    EXPECT_EQ(npc->floorId, m.floorId) << m.npcId;
    EXPECT_EQ(npc->spawnTile(), (TileXY{m.x, m.y})) << m.npcId;
    ASSERT_TRUE(floors().count(m.floorId)) << m.npcId << " stands on a floor that does not ship";
    bool walkedTo = false;
    for (const Node& n : reached)
      walkedTo =
          walkedTo || (n.floor == m.floorId && route(n.floor, n.at, npc->approachTile()).status == PathStatus::found);
    EXPECT_TRUE(walkedTo) << m.npcId << " on floor " << m.floorId << " cannot be walked to";
    // A cache is a stash chest by its master, opened from the master's reach.
    if (m.cacheTile) {
      EXPECT_EQ(test::stashGidAt(store(), m.floorId, m.cacheTile->first, m.cacheTile->second), WorldTiles::kStash)
          << m.npcId << " cache";
    }
  }
  auto floorsDoc = readJson("assets/import/dungeon_floors.json");
  for (const PassageEntry& p : PassageCatalog::all()) {
    SCOPED_TRACE(p.id);
    std::set<std::pair<int64_t, int64_t>> gates;
    for (const auto& raw : *json::getArray(floorsDoc, "floors")) {
      if (json::getInt(raw, "id") != p.floorId || !json::getArray(raw, "levelGates")) continue;
      for (const auto& g : *json::getArray(raw, "levelGates"))
        if (json::getString(g, "requiresFlag") == PassageCatalog::flagFor(p.id))
          gates.insert({json::getInt(g, "x"), json::getInt(g, "y")});
    }
    ASSERT_FALSE(gates.empty()) << "no gate asks for " << PassageCatalog::flagFor(p.id);
    const NpcCatalogEntry* keeper = NpcCatalog::byId(p.keeperNpcId);
    ASSERT_TRUE(keeper);
    // Every open tile of the area is behind the gates.
    int64_t inside = 0, around = 0;
    std::optional<TileXY> far;
    for (int64_t y = p.y0; y <= p.y1; ++y)
      for (int64_t x = p.x0; x <= p.x1; ++x)
        if (walkable(p.floorId, x, y) && !gates.count({x, y})) {
          ++inside;
          if (!far) far = TileXY{x, y};
        }
    ASSERT_TRUE(far) << "the area holds no ground";
    EXPECT_GT(inside, 100);
    const TileXY from = keeper->approachTile();
    EXPECT_EQ(route(p.floorId, from, *far).status, PathStatus::found) << "no way through the gates";
    for (int64_t y = p.y0; y <= p.y1; y += 3)
      for (int64_t x = p.x0; x <= p.x1; x += 3)
        if (walkable(p.floorId, x, y) && !gates.count({x, y}) &&
            route(p.floorId, from, {x, y}, gates).status == PathStatus::found)
          ++around;
    EXPECT_EQ(around, 0) << "tiles of the area reached around the gates";
  }
}
}  // namespace world_content_test
