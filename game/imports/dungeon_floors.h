#pragma once
// The floor row of "assets/import/dungeon_floors.json", `DungeonFloor`, from
// its one reader: under the client rule integers must be JSON integers, under
// the simulation rule any number (truncated). The loaded catalogue
// (imports/floor_catalog_load.h), the client's registry and the co-op host's
// `HeadlessFloorRegistry` hold these rows; each keeps a stair that is not a
// teleport only when its stair item is drawn in the floor map's items layer,
// so every side sees the same stairs.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
