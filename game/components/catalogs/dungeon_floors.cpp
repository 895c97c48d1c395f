/*
 * Keeps the client's list of floors, filled from the floor catalogue and changed at run time as
 * floors are registered or the city's portal is moved. Lookups scan the list and hand out pointers
 * into it, so a pointer must not be kept across a load, a reset or a registration.
 */
#include "components/catalogs/dungeon_floors.h"

#include <algorithm>
#include <exception>

#include "dungeon/biome_tiles.h"
#include "dungeon/land_tiles.h"
#include "dungeon/tile_ids.h"
#include "imports/stairs.h"

namespace vorthune {

std::vector<DungeonFloor>& DungeonFloors::_floors() {
  static std::vector<DungeonFloor> f;
  return f;
}

void DungeonFloors::reset() {
  _floors().clear();
  FloorCatalogLoad::reset();
}

const DungeonFloor* DungeonFloors::byId(int64_t id) {
  for (const auto& f : _floors()) {
    if (f.id == id) return &f;
  }
  return nullptr;
}
DungeonFloor* DungeonFloors::_city() {
  for (auto& f : _floors()) {
    if (f.id == cityFloorId()) return &f;
  }
  return nullptr;
}

// An id occurs once: the old entry is dropped first, and the new one goes to the end of the list.
void DungeonFloors::registerFloor(DungeonFloor floor) {
  unregisterFloor(floor.id);
  _floors().push_back(std::move(floor));
}
void DungeonFloors::unregisterFloor(int64_t id) {
  std::erase_if(_floors(), [&](const DungeonFloor& f) { return f.id == id; });
}

int64_t DungeonFloors::migrateFloorId(int64_t id) {
  return migrateStoredFloorId(id, isRegisteredFloor(id), !_floors().empty(), cityFloorId());
}

void DungeonFloors::clearCityEntryPortal() {
  DungeonFloor* c = _city();
  if (!c) return;
  // Takes teleports that open an instance or lead below floor -999, so -1000 goes and -999 stays.
  // The city's other stairs are kept.
  std::erase_if(c->stairs, [](const DungeonStair& s) { return s.isTeleport() && (s.opensInstance || s.toFloor < -999); });
}

void DungeonFloors::setCityEntryPortal(const std::string& instance, int64_t targetFloor, int64_t targetX,
                                       int64_t targetY, int64_t x, int64_t y) {
  if (!_city()) return;
  // Clearing first keeps the city to one entry portal, however often this is called.
  clearCityEntryPortal();
  DungeonStair s;
  s.x = x;
  s.y = y;
  s.dir = "down";
  s.toFloor = targetFloor;
  s.toX = targetX;
  s.toY = targetY;
  s.kind = "teleport";
  s.opensInstance = instance;
  _city()->stairs.push_back(std::move(s));
}

bool DungeonFloors::hasStaticInstanceEntry(std::string_view instance) {
  for (const auto& f : _floors()) {
    // The city is skipped because its portal is placed at run time and would otherwise count as a
    // fixed entry.
    if (f.id == cityFloorId()) continue;
    for (const auto& s : f.stairs) {
      if (s.opensInstance == instance) return true;
    }
  }
  return false;
}

bool DungeonFloors::isFixedMapItem(int64_t gid) {
  if (gid == stairDownId() || gid == stairUpId() || isStairItemGid(gid) || gid == WorldTiles::kCityPortal) return true;
  if (gid == teleportStoneInactiveTopId || gid == teleportStoneInactiveBottomId || gid == teleportStoneActiveTopId ||
      gid == teleportStoneActiveBottomId)
    return true;
  const auto& sea = NorthSeaTiles::kWalkableDecor;
  if (std::find(sea.begin(), sea.end(), gid) != sea.end()) return true;
  if (gid == door_ids::kClosed || gid == door_ids::kOpen || gid == WorldTiles::kSummonAltarHallowmere ||
      gid == WorldTiles::kOfferAltarHallowmere)
    return true;
  // Two ranges with a gap: 6110 is not matched here and goes on to the checks below.
  if ((gid >= 6105 && gid <= 6109) || (gid >= 6111 && gid <= 6116)) return true;
  if (OutdoorTiles::isWalkableDecor(gid)) return true;
  // The lands' own tiles (graves, scarecrows, braziers) are map decor, never items.
  if (LandTileSets::ownsGid(gid)) return true;
  return BiomeTiles::isWalkableDecor(gid) || WorldTiles::isOverlayDecor(gid);
}

Async<void> DungeonFloors::load() {
  // Callers that arrive while a load runs share the catalogue's one read.
  return _load();
}

Async<void> DungeonFloors::_load() {
  std::exception_ptr failed;
  try {
    co_await FloorCatalogLoad::load();
  } catch (...) {
    failed = std::current_exception();
  }
  // Runs after a failure too, so the rows read before the error are available when it is rethrown.
  _floors() = FloorCatalogLoad::floors();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace vorthune
