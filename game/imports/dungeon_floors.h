#pragma once
// Floor registries read from "assets/import/dungeon_floors.json": the client's
// `DungeonFloors` and the simulation's `HeadlessFloorRegistry`. Both hold the
// one floor row, `DungeonFloor`, from its one reader: the client's integers
// must be JSON integers, the simulation's may be any number (truncated). Both
// keep a stair that is not a teleport only when its stair item is drawn in
// the floor map's items layer, so the two sides see the same stairs.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/async.h"
#include "imports/catalog_json.h"
#include "imports/floor_services.h"

namespace vorthune {

struct DungeonStair {
  int64_t x = 0, y = 0;
  std::string dir;
  int64_t toFloor = 0, toX = 0, toY = 0;
  std::string kind = "stair";
  std::optional<std::string> opensInstance;
  std::optional<std::string> facing;
  bool toHome = false;
  bool isTeleport() const { return kind == "teleport"; }
  static DungeonStair fromJson(const boost::json::object& o, catalog::RowReader side);
};

struct DungeonFloor {
  int64_t id = 0;
  std::string name = "Floor";
  std::string map;
  std::string zones;
  std::vector<int64_t> creatures;
  std::vector<DungeonStair> stairs;
  int64_t startX = 10, startY = 10;
  std::vector<LevelGate> levelGates;
  std::vector<TeleportStone> teleportStones;
  bool underwaterLighting = false;

  const DungeonStair* stairAt(int64_t x, int64_t y) const;
  // The client's reader requires "zones" and checks the presentation keys
  // ("name", "creatures", "underwaterLighting"); the simulation reads those
  // only where they are well typed.
  static DungeonFloor fromJson(const boost::json::object& o, catalog::RowReader side = catalog::RowReader::client);
};

// Tile ids that other tile sets own; the world rules install them.
struct FixedMapItemTiles {
  std::function<bool(int64_t)> biomeWalkableDecor, worldOverlayDecor, landTileSet;
};

class DungeonFloors {
 public:
  static constexpr const char* path = "assets/import/dungeon_floors.json";
  static constexpr const char* tileCollisionPath = "assets/import/tile_collision.json";
  // Errors reach the caller; floors appended before the error stay.
  static Async<void> load();
  static const std::vector<DungeonFloor>& floors() { return _floors(); }
  static const DungeonFloor* byId(int64_t id);
  static bool isRegisteredFloor(int64_t id) { return byId(id) != nullptr; }
  static const DungeonFloor* city();
  static void registerFloor(DungeonFloor floor);
  static void unregisterFloor(int64_t id);
  static int64_t migrateFloorId(int64_t id);
  static void setCityEntryPortal(const std::string& instance, int64_t targetFloor, int64_t targetX, int64_t targetY,
                                 int64_t x, int64_t y);
  static void clearCityEntryPortal();
  static bool hasStaticInstanceEntry(std::string_view instance);
  static bool isFixedMapItem(int64_t gid);
  static void setFixedMapItemTiles(FixedMapItemTiles t) { _fixedTiles = std::move(t); }
  static int64_t stairDownId() { return _stairDownId; }
  static int64_t stairUpId() { return _stairUpId; }
  static int64_t cityFloorId() { return _cityFloorId; }
  static constexpr int64_t teleportStoneInactiveTopId = 4767;
  static constexpr int64_t teleportStoneInactiveBottomId = 4804;
  static constexpr int64_t teleportStoneActiveTopId = 4768;
  static constexpr int64_t teleportStoneActiveBottomId = 4805;
  static void reset();

 private:
  static Async<void> _load();
  static std::vector<DungeonFloor>& _floors();
  static DungeonFloor* _city();
  static inline Async<void> _inflight;
  static inline int64_t _stairDownId = stair_ids::kDownWest, _stairUpId = stair_ids::kUpWest, _cityFloorId = 100;
  static inline FixedMapItemTiles _fixedTiles;
};


// Gives a floor map's items layer for a map path; throws when it cannot.
using FloorMapLoader = std::function<TileRows(const std::string& mapPath)>;

class DungeonFloorsBalance {
 public:
  static DungeonFloor _floorFromJson(const boost::json::object& o, const FloorMapLoader& maps);
  static const DungeonFloor* byId(int64_t) { return nullptr; }  // the built-in table is empty
};

class HeadlessFloorRegistry {
 public:
  std::vector<DungeonFloor> floors;
  // No partial registry: any error throws.
  static HeadlessFloorRegistry fromJson(const boost::json::value& doc, const FloorMapLoader& maps);
};

}  // namespace vorthune
