#pragma once
// The simulation's own floor catalogue: the rows of
// "assets/import/dungeon_floors.json" (read by the client's integer rule,
// stairs kept only where the floor map draws them), the stair and city ids,
// the teleport stones and the tile collision table. The client's registry of
// floors (with its dungeon instances) starts from these rows.
#include <cstdint>
#include <vector>

#include "imports/async.h"
#include "imports/dungeon_floors.h"

namespace vorthune {

// The floor a stored floor id names today: the early city ids 0..2 are the
// city; -3..-1 are the city once any floor is known; a known floor and any
// other id stay.
int64_t migrateStoredFloorId(int64_t id, bool knownFloor, bool anyFloorKnown, int64_t cityFloorId);

class FloorCatalogLoad {
 public:
  static constexpr const char* path = "assets/import/dungeon_floors.json";
  static constexpr const char* tileCollisionPath = "assets/import/tile_collision.json";
  // Callers that arrive while a load runs share it; a later call loads afresh.
  // Errors reach the caller; floors appended before the error stay.
  static Async<void> load();
  static const std::vector<DungeonFloor>& floors() { return _floors(); }
  static const DungeonFloor* byId(int64_t id);
  static int64_t stairDownId() { return _stairDownId; }
  static int64_t stairUpId() { return _stairUpId; }
  static int64_t cityFloorId() { return _cityFloorId; }
  // migrateStoredFloorId over the loaded rows.
  static int64_t migrateFloorId(int64_t id);
  static void reset();

 private:
  static Async<void> _load();
  static std::vector<DungeonFloor>& _floors();
  static inline Async<void> _inflight;
  static inline int64_t _stairDownId = stair_ids::kDownWest, _stairUpId = stair_ids::kUpWest, _cityFloorId = 100;
};

}  // namespace vorthune
