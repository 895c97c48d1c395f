#pragma once
// The client's registry of floors: the rows of the simulation's floor
// catalogue, with the floors of open dungeon instances registered at run time
// and the city's entry portal.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/async.h"
#include "components/catalogs/dungeon_floors.h"
#include "imports/floor_catalog_load.h"

namespace vorthune {

class DungeonFloors {
 public:
  static constexpr const char* path = FloorCatalogLoad::path;
  static constexpr const char* tileCollisionPath = FloorCatalogLoad::tileCollisionPath;
  // Loads the simulation's floor catalogue and takes its rows; registered
  // floors are dropped. Errors reach the caller; floors read before the error stay.
  static Async<void> load();
  static const std::vector<DungeonFloor>& floors() { return _floors(); }
  static const DungeonFloor* byId(int64_t id);
  static bool isRegisteredFloor(int64_t id) { return byId(id) != nullptr; }
  // The map file of a registered floor, none for another.
  static std::optional<std::string> mapPathOf(int64_t id) {
    const DungeonFloor* f = byId(id);
    return f ? std::optional<std::string>(f->map) : std::nullopt;
  }
  static void registerFloor(DungeonFloor floor);
  static void unregisterFloor(int64_t id);
  static int64_t migrateFloorId(int64_t id);
  static void setCityEntryPortal(const std::string& instance, int64_t targetFloor, int64_t targetX, int64_t targetY,
                                 int64_t x, int64_t y);
  static void clearCityEntryPortal();
  static bool hasStaticInstanceEntry(std::string_view instance);
  static bool isFixedMapItem(int64_t gid);
  static int64_t stairDownId() { return FloorCatalogLoad::stairDownId(); }
  static int64_t stairUpId() { return FloorCatalogLoad::stairUpId(); }
  static int64_t cityFloorId() { return FloorCatalogLoad::cityFloorId(); }
  static constexpr int64_t teleportStoneInactiveTopId = 4767;
  static constexpr int64_t teleportStoneInactiveBottomId = 4804;
  static constexpr int64_t teleportStoneActiveTopId = 4768;
  static constexpr int64_t teleportStoneActiveBottomId = 4805;
  static void reset();

 private:
  static Async<void> _load();
  static std::vector<DungeonFloor>& _floors();
  static DungeonFloor* _city();
};


}  // namespace vorthune
