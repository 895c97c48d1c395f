/*
 * Parses floors and their stairs, and builds two things from them: the static floor catalogue and
 * a separate registry returned by value. The catalogue loads as a coroutine from the asset source,
 * while the registry reads maps through a loader passed in by the caller. On both paths a floor's
 * map is read as well, and stairs that are not drawn on it are removed before the floor is stored.
 * The catalogue load also fills the teleport stones and installs the tile collision table. Stored
 * floor ids from a save can be mapped onto the catalogue with the migration function.
 */
#include "imports/dungeon_floors.h"
#include "imports/floor_catalog_load.h"

#include <boost/json/value.hpp>
#include <algorithm>

#include "core/world_sim_log.h"
#include "imports/asset_source.h"
#include "imports/catalog_json.h"
#include "imports/catalog_loader.h"
#include "imports/content_versions.h"

namespace vorthune {

namespace bj = boost::json;

namespace {

const bj::array* floorRowListOf(const bj::object& o, std::string_view key) {
  const auto* v = catalog::present(o, key);
  // Null means absent, which callers treat as no entries; a value of another kind throws. The
  // pointer leads into o, so the document must outlive it.
  if (!v) return nullptr;
  if (!v->is_array()) throw CatalogFormatError("\"" + std::string(key) + "\" must be a list");
  return &v->get_array();
}

const bj::object& floorRowObjectAt(const bj::value& v, const char* what) {
  if (!v.is_object()) throw CatalogFormatError(std::string(what) + " is not an object");
  return v.get_object();
}

std::vector<DungeonStair> keepDrawnStairs(std::vector<DungeonStair> stairs, const TileRows& items) {
  std::erase_if(stairs, [&](const DungeonStair& s) {
    // Teleports need no stair item on the map, so they stay whatever the tiles show.
    if (s.isTeleport()) return false;
    std::optional<std::string_view> facing;
    if (s.facing) facing = *s.facing;
    // A plain stair stays only if the tile at its own position holds a stair item fitting its
    // direction and, when given, its facing.
    return !stairs::hasStairItemAt(s.dir, facing, &items, s.x, s.y);
  });
  return stairs;
}

}  // namespace

const DungeonStair* DungeonFloor::stairAt(int64_t x, int64_t y) const {
  for (const auto& s : stairs) {
    if (s.x == x && s.y == y) return &s;
  }
  return nullptr;
}

DungeonStair DungeonStair::fromJson(const bj::object& o, catalog::RowReader side) {
  const auto rule = side == catalog::RowReader::client ? catalog::IntRule::integer : catalog::IntRule::number;
  // The side changes only how strictly whole numbers are read; the same keys are required on both.
  auto need = [&](std::string_view k) { return catalog::requiredWholeNumber(o, k, rule); };
  DungeonStair s;
  s.x = need("x");
  s.y = need("y");
  s.dir = catalog::requiredText(o, "dir");
  s.toFloor = need("toFloor");
  s.toX = need("toX");
  s.toY = need("toY");
  s.kind = catalog::text(o, "kind", "stair");
  s.opensInstance = catalog::text(o, "opensInstance");
  s.facing = catalog::text(o, "facing");
  s.toHome = catalog::isTrue(o, "toHome");
  return s;
}

DungeonFloor DungeonFloor::fromJson(const bj::object& o, catalog::RowReader side) {
  const bool client = side == catalog::RowReader::client;
  const auto rule = client ? catalog::IntRule::integer : catalog::IntRule::number;
  DungeonFloor f;
  f.id = catalog::requiredWholeNumber(o, "id", rule);
  f.map = catalog::requiredText(o, "map");
  if (client) {
    f.name = catalog::text(o, "name", "Floor");
    f.zones = catalog::requiredText(o, "zones");
    if (const auto* list = floorRowListOf(o, "creatures")) {
      for (const auto& c : *list) {
        // Tests the JSON kind, not the value, so a 3.0 held as a double throws here. The
        // simulation branch below skips such an entry and reads on.
        if (!c.is_int64() && !c.is_uint64()) throw CatalogFormatError("\"creatures\" must hold integers");
        f.creatures.push_back(catalog::toTruncated(c));
      }
    }
    f.underwaterLighting = catalog::boolean(o, "underwaterLighting").value_or(false);
  } else {
    f.zones = catalog::text(o, "zones", "");
    // A name of the wrong kind is ignored here, so the record keeps its default name instead of
    // failing the floor.
    if (const auto* v = catalog::present(o, "name"); v && v->is_string()) f.name = std::string(v->get_string());
    if (const auto* v = catalog::present(o, "creatures"); v && v->is_array()) {
      for (const auto& c : v->get_array())
        if (c.is_int64() || c.is_uint64()) f.creatures.push_back(catalog::toTruncated(c));
    }
    f.underwaterLighting = catalog::isTrue(o, "underwaterLighting");
  }
  if (const auto* list = floorRowListOf(o, "stairs")) {
    for (const auto& sv : *list) f.stairs.push_back(DungeonStair::fromJson(floorRowObjectAt(sv, "a stair"), side));
  }
  if (const auto* start = catalog::present(o, "start")) {
    const auto& st = floorRowObjectAt(*start, "\"start\"");
    // Inside a start object a missing coordinate becomes 10: {"x": 4} gives 4, 10.
    f.startX = catalog::wholeNumber(st, "x", rule, 10);
    f.startY = catalog::wholeNumber(st, "y", rule, 10);
  }
  f.levelGates = readLevelGates(o);
  // Takes the floor id, so the id has to be read before this point.
  f.teleportStones = readTeleportStones(o, f.id);
  return f;
}

// ---- the simulation's floor catalogue

int64_t migrateStoredFloorId(int64_t id, bool knownFloor, bool anyFloorKnown, int64_t cityFloorId) {
  // A floor that exists keeps its id, even if the number lies in one of the ranges below.
  if (knownFloor) return id;
  // Ids -3 to -1 move to the city only once some floor is known. With city 100, -2 becomes 100
  // after a load but stays -2 while the catalogue is empty.
  if (id >= -3 && id <= -1) return anyFloorKnown ? cityFloorId : id;
  // Ids 0 to 2 move to the city whether or not floors are loaded. Unknown ids outside both ranges,
  // such as 250, come back unchanged.
  if (id >= 0 && id <= 2) return cityFloorId;
  return id;
}

std::vector<DungeonFloor>& FloorCatalogLoad::_floors() {
  static std::vector<DungeonFloor> f;
  return f;
}

void FloorCatalogLoad::reset() {
  _floors().clear();
  _inflight = {};
  // These defaults are the same ones _load uses for absent keys; change them together.
  _stairDownId = stair_ids::kDownWest;
  _stairUpId = stair_ids::kUpWest;
  _cityFloorId = 100;
}

const DungeonFloor* FloorCatalogLoad::byId(int64_t id) {
  // Searching from the front is what makes the first of two floors with the same id win.
  for (const auto& f : _floors()) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

int64_t FloorCatalogLoad::migrateFloorId(int64_t id) {
  return migrateStoredFloorId(id, byId(id) != nullptr, !_floors().empty(), _cityFloorId);
}

Async<void> FloorCatalogLoad::load() {
  // Callers that arrive while a load runs share it; a later call loads afresh.
  if (_inflight.valid()) return _inflight;
  Async<void> task = _load();
  // A task that has already finished is not kept, so the next call starts a new load. Storing it
  // comes before the callback is registered, so that the callback's clearing is the last write.
  if (!task.isDone()) {
    _inflight = task;
    task.then([] { _inflight = {}; });
  }
  return task;
}

Async<void> FloorCatalogLoad::_load() {
  try {
    // The old floors go before the first wait, and new ones are added one by one between waits.
    // Until the load ends, and after a failure, byId may find only some of the floors or none.
    _floors().clear();
    AssetSource& src = CatalogAssets::current();
    std::string text = co_await src.loadString(path);
    bj::value doc = catalog::decode(text, path);
    if (!doc.is_object()) throw CatalogFormatError(std::string(path) + " is not a JSON object");
    const auto& o = doc.get_object();
    LoadedContentVersions::noteMaps(doc);
    _stairDownId = catalog::integer(o, "stairDownId", stair_ids::kDownWest);
    _stairUpId = catalog::integer(o, "stairUpId", stair_ids::kUpWest);
    _cityFloorId = catalog::integer(o, "cityFloorId", 100);
    const bj::array* list = floorRowListOf(o, "floors");
    std::vector<int64_t> seen;
    if (list) {
      size_t index = 0;
      for (const auto& fv : *list) {
        DungeonFloor floor;
        try {
          floor = DungeonFloor::fromJson(floorRowObjectAt(fv, "a floor"));
        } catch (const CatalogFormatError& e) {
          throw CatalogFormatError("floor " + std::to_string(index) + ": " + e.what());
        }
        // The loop waits here while holding references into doc; they stay valid because doc is a
        // local of this coroutine.
        std::string mapText = co_await src.loadString(floor.map);
        TileRows items;
        try {
          items = FloorMapItems::read(mapText);
        } catch (const CatalogFormatError& e) {
          // Names the map file, since the fault lies there and not in the floor row.
          throw CatalogFormatError(floor.map + ": " + e.what());
        }
        floor.stairs = keepDrawnStairs(std::move(floor.stairs), items);
        // A repeated id only draws a warning and the floor is still stored.
        if (std::find(seen.begin(), seen.end(), floor.id) != seen.end())
          WorldSimLog::warn("floor id " + std::to_string(floor.id) + " is listed twice; the first one is used");
        seen.push_back(floor.id);
        _floors().push_back(std::move(floor));
        ++index;
      }
      // Reached only after every floor has passed, so a bad floor leaves the teleport stones as
      // they were. Without a list they are emptied instead.
      TeleportStoneCatalog::loadFromFloorJsonList(*list);
    } else {
      TeleportStoneCatalog::setStones({});
    }
    try {
      std::string table = co_await src.loadString(tileCollisionPath);
      TileCollision::install(std::make_shared<const TileCollision>(TileCollision::fromJson(catalog::decode(table, tileCollisionPath))));
    } catch (...) {
      WorldSimLog::warn(std::string("tile collision table not loaded (") + tileCollisionPath +
                        "), using the default rules: " + describeCurrentException());
      // A missing or bad table does not fail the load. Installing a default one also replaces
      // whatever table an earlier load put in place.
      TileCollision::install(std::make_shared<const TileCollision>());
    }
  } catch (...) {
    WorldSimLog::error(std::string("floor catalogue load failed (") + path + ")", describeCurrentException());
    throw;
  }
}

// ---- simulation registry

DungeonFloor DungeonFloorsBalance::_floorFromJson(const bj::object& o, const FloorMapLoader& maps) {
  // The map is read first: a floor whose map cannot be read fails on that.
  TileRows items = maps(catalog::requiredText(o, "map"));
  DungeonFloor e = DungeonFloor::fromJson(o, catalog::RowReader::simulation);
  // The same filter as in the catalogue load, so both paths keep the same stairs for the same row
  // and map.
  e.stairs = keepDrawnStairs(std::move(e.stairs), items);
  return e;
}

// Builds a registry without touching the static catalogue. The "cityFloorId" is read but its value
// is not kept in the result.
HeadlessFloorRegistry HeadlessFloorRegistry::fromJson(const bj::value& doc, const FloorMapLoader& maps) {
  if (!doc.is_object()) throw CatalogFormatError("a floor registry must be a JSON object");
  const auto& o = doc.get_object();
  (void)catalog::numberInt(o, "cityFloorId");
  HeadlessFloorRegistry r;
  if (const auto* list = floorRowListOf(o, "floors")) {
    size_t index = 0;
    for (const auto& fv : *list) {
      try {
        r.floors.push_back(DungeonFloorsBalance::_floorFromJson(floorRowObjectAt(fv, "a floor"), maps));
      } catch (const CatalogFormatError& e) {
        // Only format errors gain the floor's index; any other exception from the map loader
        // passes through unchanged.
        throw CatalogFormatError("floor " + std::to_string(index) + ": " + e.what());
      }
      ++index;
    }
  }
  return r;
}

}  // namespace vorthune
