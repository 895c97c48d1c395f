/*
 * Answers what lies on a tile of a floor (doors, stashes, stairs, altars, gates, PvP ground) from
 * one in-memory Floor per floor id. A Floor is built whole, either by adoptFloor from prepared map
 * layers or by mirrorCollisionFloor from a collision store, and then swapped into _floors. Lookups
 * go through floor(), which remembers the last floor found, so code that replaces or erases a
 * Floor must call forget() afterwards. Later changes come through toggleDoor and markStair, which
 * must repack the tile's walk byte and take a new _epoch. With a linked collision store the
 * obstacle layer is shared, and door changes are passed on to it.
 */
#include "sim/world/floor_authority_map.h"

#include <algorithm>

#include <boost/json/object.hpp>
#include <charconv>
#include <stdexcept>

#include "core/game_ids.h"
#include "dungeon/tile_ids.h"
#include "imports/dungeon_floors.h"
#include "sim/tile_map_loader.h"
#include "sim/world/floor_collision_store.h"

namespace vorthune {

namespace {

// Tiles of one floor packed into one integer (both halves are grid
// coordinates, which fit 32 bits).
uint64_t packTile(int64_t x, int64_t y) {
  // Going through uint32_t keeps a negative y from spreading its sign bits over the x half: (1,-1)
  // packs to 0x00000001FFFFFFFF. (1,2) gives 0x0000000100000002.
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}
// Guards lookups by arbitrary coordinates: packed unchecked, x = 4294967299 would wrap to 3 and
// find another tile's entry.
bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// "12:7" of the collision store's cell maps, or none.
std::optional<std::pair<int64_t, int64_t>> parseCellKey(const std::string& key) {
  const size_t colon = key.find(':');
  if (colon == std::string::npos) return std::nullopt;
  int64_t x = 0, y = 0;
  const char* begin = key.data();
  const char* end = begin + key.size();
  auto rx = std::from_chars(begin, begin + colon, x);
  auto ry = std::from_chars(begin + colon + 1, end, y);
  // Each number must fill its side of the colon completely, so "12a:7", "12:" and "12:7:1" are all
  // refused rather than half read.
  if (rx.ec != std::errc() || rx.ptr != begin + colon || ry.ec != std::errc() || ry.ptr != end) return std::nullopt;
  return std::make_pair(x, y);
}

}  // namespace

// cells and walk share one index, y * width + x, and walk is derived from cells and obstacles.
// Whoever changes either source for a tile must call packWalkCell for it, or movement reads stale
// bits.
struct FloorAuthorityMap::Floor {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<Cell> cells;  // row-major
  FloorWalkCells walk;      // obstacles and stairs of `cells`, one byte each
  std::shared_ptr<ObstacleLayer> obstacles;  // the linked store's own, when there is one
  std::vector<LevelGate> levelGates;
  // Starts at 1 for a floor built from its map, or at the store's number for a mirrored one;
  // floorRevision answers 0 for an unknown floor.
  int64_t revision = 0;
  // Altars are held by packed tile instead of in cells, so they may lie outside the grid.
  std::unordered_map<uint64_t, int64_t> offerAltairGids;
  std::unordered_map<uint64_t, int64_t> summonAltairGids;
  // Cells holding a door, row-major: doors never move, only their gid
  // changes, so the door list never scans the grid.
  std::vector<size_t> doorCells;
  // The wire form of the doors at the current revision (reset by a toggle).
  mutable std::shared_ptr<const boost::json::object> wire;

  // Whether any cell is non-PvP ground: set once the cells are filled in,
  // which is the only time a cell becomes so.
  bool anyNonPvp = false;

  // Once the cells are filled in.
  void packWalkCells() {
    // Needs obstacles, width, height and cells in place, since the bytes are computed from all of
    // them.
    anyNonPvp = std::any_of(cells.begin(), cells.end(), [](const Cell& c) { return c.nonPvp; });
    walk.width = width;
    walk.height = height;
    walk.cells.assign(cells.size(), 0);
    for (int64_t y = 0; y < height; ++y)
      for (int64_t x = 0; x < width; ++x) packWalkCell(x, y);
  }
  void packWalkCell(int64_t x, int64_t y) {
    // The four bits are independent. A door that opens loses kBlocked but keeps kDoor, so a reader
    // can still tell it from plain floor.
    walk.at(x, y) = static_cast<uint8_t>((obstacles->isWalkable(x, y) ? 0 : FloorWalkCells::kBlocked) |
                                         (cell(x, y).isStair ? FloorWalkCells::kStair : 0) |
                                         (isDoorGid(cell(x, y).doorGid) ? FloorWalkCells::kDoor : 0) |
                                         (obstacles->blocksProjectile(x, y) ? FloorWalkCells::kStopsProjectile : 0));
  }

  void indexDoors() {
    doorCells.clear();
    for (size_t i = 0; i < cells.size(); ++i)
      if (isDoorGid(cells[i].doorGid)) doorCells.push_back(i);
  }

  bool contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Unchecked: the caller must have tested contains(), as x = width would silently land on the
  // first tile of the next row. cellIfAny is the checked way in.
  Cell& cell(int64_t x, int64_t y) { return cells[static_cast<size_t>(y * width + x)]; }
  const Cell& cell(int64_t x, int64_t y) const { return cells[static_cast<size_t>(y * width + x)]; }
  const Cell* cellIfAny(int64_t x, int64_t y) const { return contains(x, y) ? &cell(x, y) : nullptr; }
  static int64_t gidIn(const std::unordered_map<uint64_t, int64_t>& m, int64_t x, int64_t y) {
    if (!fits32(x) || !fits32(y)) return 0;
    auto it = m.find(packTile(x, y));
    return it == m.end() ? 0 : it->second;
  }
};

FloorAuthorityMap::FloorAuthorityMap() = default;
FloorAuthorityMap::~FloorAuthorityMap() = default;

const FloorAuthorityMap::Floor* FloorAuthorityMap::floor(int64_t floorId) const {
  // The remembered pointer skips the map lookup when the same floor is asked for repeatedly. A
  // floor that isn't found is not remembered, so registering it later needs no special care here.
  if (floorId == _lastId) return _last;
  auto it = _floors.find(floorId);
  if (it == _floors.end()) return nullptr;
  _lastId = floorId;
  _last = it->second.get();
  // Kept in step with _last, so both always describe the same floor.
  _lastWalk = &_last->walk;
  return _last;
}

FloorAuthorityMap::Floor* FloorAuthorityMap::floor(int64_t floorId) {
  // Shares the const lookup and its memory; casting const away is allowed because Floors are
  // created as non-const objects.
  return const_cast<Floor*>(static_cast<const FloorAuthorityMap*>(this)->floor(floorId));
}

void FloorAuthorityMap::registerFloor(int64_t floorId, const CachedFloorMap& map,
                                      const std::vector<LevelGate>& levelGates, const TileCollision* table) {
  PreparedFloorLayers prepared = PreparedFloorLayers::from(floorId, map, table);
  // The move spends prepared's matrix. adoptFloor therefore takes the grid size from the layer and
  // reads only the marks from prepared.
  adoptFloor(floorId, prepared, std::make_shared<ObstacleLayer>(std::move(prepared.obstacleMatrix)), levelGates);
}

void FloorAuthorityMap::registerFloorWith(FloorCollisionStore& store, int64_t floorId, const CachedFloorMap& map,
                                          const std::vector<LevelGate>& levelGates, const TileCollision* table) {
  // A store that isn't the linked one gets a registration of its own and shares no layer with this
  // map, so doors toggled here leave it alone.
  if (&store != _collisionStore.get()) {
    // The store first: it throws before this map changes.
    store.registerFloor(floorId, map, levelGates, table);
    registerFloor(floorId, map, levelGates, table);
    return;
  }
  PreparedFloorLayers prepared = PreparedFloorLayers::from(floorId, map, table);
  auto obstacles = std::make_shared<ObstacleLayer>(std::move(prepared.obstacleMatrix));
  // The same layer object goes to the store and to this map, so one setWalkable is seen by both.
  // The store comes first here too, before this map is touched.
  store.registerPrepared(floorId, prepared, obstacles, levelGates);
  adoptFloor(floorId, prepared, std::move(obstacles), levelGates);
}

void FloorAuthorityMap::adoptFloor(int64_t floorId, const PreparedFloorLayers& prepared,
                                   std::shared_ptr<ObstacleLayer> obstacles, const std::vector<LevelGate>& levelGates) {
  // Filled on the side and swapped in at the end; if anything throws on the way, the floor
  // registered before stays as it was.
  auto f = std::make_unique<Floor>();
  f->obstacles = std::move(obstacles);
  // Read through f, since the obstacles parameter has just been moved from.
  f->width = f->obstacles->width();
  f->height = f->obstacles->height();
  f->cells.resize(static_cast<size_t>(f->width * f->height));
  f->levelGates = levelGates;
  f->revision = 1;

  // Tiles outside the obstacle grid keep no cell facts; the altars are
  // keyed by tile and kept wherever the layers put them.
  using Mark = PreparedFloorLayers::Mark;
  prepared.forEachMark([&f](Mark mark, int64_t x, int64_t y, int64_t gid) {
    switch (mark) {
      case Mark::offerAltar: f->offerAltairGids[packTile(x, y)] = gid; return;
      case Mark::summonAltar: f->summonAltairGids[packTile(x, y)] = gid; return;
      default: break;
    }
    if (!f->contains(x, y)) return;
    // Marks add up: a tile can be both stair and non-PvP ground. A second mark of the same kind
    // replaces the gid, and door and stash gids have to fit int16_t.
    Cell& c = f->cell(x, y);
    switch (mark) {
      case Mark::door: c.doorGid = static_cast<int16_t>(gid); break;
      case Mark::stash: c.stashGid = static_cast<int16_t>(gid); break;
      case Mark::nonPvp: c.nonPvp = true; break;
      case Mark::stair: c.isStair = true; break;
      default: break;
    }
  });

  f->indexDoors();
  f->packWalkCells();
  _floors[floorId] = std::move(f);
  // A new epoch tells whoever compares it that terrain has changed on some floor; it doesn't say
  // which.
  _epoch = nextTerrainEpoch();
  // The assignment above destroyed the Floor that had this id, and _last and _lastWalk may still
  // point at it.
  forget();
}

void FloorAuthorityMap::unregisterFloor(int64_t floorId) {
  // An unknown id erases nothing, yet the epoch still advances.
  _floors.erase(floorId);
  _epoch = nextTerrainEpoch();
  forget();
}

void FloorAuthorityMap::mirrorAllFrom(const FloorCollisionStore& store) {
  // Covers the floors the store knows; a floor held only by this map is left as it is.
  for (int64_t id : store.registeredFloorIds()) mirrorCollisionFloor(store, id);
}

void FloorAuthorityMap::mirrorCollisionFloor(const FloorCollisionStore& store, int64_t floorId) {
  const ObstacleLayer* layer = store.obstacleLayer(floorId);
  if (!layer) {
    // A floor the store doesn't have is dropped here as well, altars included.
    unregisterFloor(floorId);
    return;
  }
  auto f = std::make_unique<Floor>();
  // The linked store's layer is shared, another's copied: a toggle here
  // reaches only the linked store.
  f->obstacles =
      &store == _collisionStore.get() ? store.sharedObstacleLayer(floorId) : std::make_shared<ObstacleLayer>(*layer);
  f->width = layer->width();
  f->height = layer->height();
  f->cells.resize(static_cast<size_t>(f->width * f->height));
  // The store keys its cells by "x:y"; read each stored cell once instead of
  // building a key per tile.
  auto eachCell = [&f](const auto* cells, auto&& set) {
    if (!cells) return;
    for (const auto& entry : *cells) {
      // Keys that don't parse or fall outside the grid are skipped, so a bad entry can't write
      // past cells.
      auto xy = parseCellKey(entry.first);
      if (xy && f->contains(xy->first, xy->second)) set(f->cell(xy->first, xy->second), entry.second);
    }
  };
  eachCell(store.doorsOf(floorId), [](Cell& c, int64_t gid) { c.doorGid = static_cast<int16_t>(gid); });
  eachCell(store.stashesOf(floorId), [](Cell& c, int64_t gid) { c.stashGid = static_cast<int16_t>(gid); });
  auto eachKey = [&f](const FloorCollisionStore::CellSet* keys, auto&& set) {
    if (!keys) return;
    keys->forEach([&f, &set](const std::string& key) {
      auto xy = parseCellKey(key);
      if (xy && f->contains(xy->first, xy->second)) set(f->cell(xy->first, xy->second));
    });
  };
  eachKey(store.stairsOf(floorId), [](Cell& c) { c.isStair = true; });
  eachKey(store.nonPvpOf(floorId), [](Cell& c) { c.nonPvp = true; });
  f->levelGates = store.levelGatesFor(floorId);
  // Taken from the store instead of restarting at 1, so both report the same revision for the same
  // doors.
  f->revision = store.floorRevision(floorId);
  // The altar tables are not part of the store: keep what the map had.
  if (Floor* old = floor(floorId)) {
    // Has to happen before the assignment to _floors below, which destroys the old Floor. The wire
    // form isn't carried over, so dynamicWire builds it anew from the mirrored doors.
    f->offerAltairGids = std::move(old->offerAltairGids);
    f->summonAltairGids = std::move(old->summonAltairGids);
  }
  f->indexDoors();
  f->packWalkCells();
  _floors[floorId] = std::move(f);
  _epoch = nextTerrainEpoch();
  forget();
}

void FloorAuthorityMap::markStair(int64_t floorId, int64_t x, int64_t y) {
  Floor* f = floor(floorId);
  if (!f || !f->contains(x, y)) return;
  f->cell(x, y).isStair = true;
  // Only this tile's byte is redone. The revision and the wire form stay as they are, because they
  // describe doors and a stair changes neither.
  f->packWalkCell(x, y);
  _epoch = nextTerrainEpoch();
}

// 0 stands for an unknown floor, a tile off the grid and a tile without a door alike; stashGidAt
// follows the same rule.
int64_t FloorAuthorityMap::doorGidAt(int64_t floorId, int64_t x, int64_t y) const {
  const Floor* f = floor(floorId);
  const Cell* c = f ? f->cellIfAny(x, y) : nullptr;
  return c ? c->doorGid : 0;
}

int64_t FloorAuthorityMap::stashGidAt(int64_t floorId, int64_t x, int64_t y) const {
  const Floor* f = floor(floorId);
  const Cell* c = f ? f->cellIfAny(x, y) : nullptr;
  return c ? c->stashGid : 0;
}

bool FloorAuthorityMap::isStairTile(int64_t floorId, int64_t x, int64_t y) const {
  const Floor* f = floor(floorId);
  const Cell* c = f ? f->cellIfAny(x, y) : nullptr;
  return c && c->isStair;
}

// The pointer is valid until the floor is registered again, mirrored or unregistered; toggles and
// new stairs change the bytes in place.
const FloorWalkCells* FloorAuthorityMap::walkCellsOf(int64_t floorId) const {
  const Floor* f = floor(floorId);
  return f ? &f->walk : nullptr;
}

bool FloorAuthorityMap::isNonPvpTile(int64_t floorId, int64_t x, int64_t y) const {
  const Floor* f = floor(floorId);
  const Cell* c = f ? f->cellIfAny(x, y) : nullptr;
  return c && c->nonPvp;
}

// A false answer settles the question for the whole floor, so a caller can skip isNonPvpTile; true
// only means that some tile is.
bool FloorAuthorityMap::mayHoldNonPvp(int64_t floorId) const {
  const Floor* f = floor(floorId);
  return f && f->anyNonPvp;
}

int64_t FloorAuthorityMap::offerAltairGidAt(int64_t floorId, int64_t x, int64_t y) const {
  const Floor* f = floor(floorId);
  // No grid check, unlike the cell lookups: an altar outside the obstacle grid is still found.
  return f ? Floor::gidIn(f->offerAltairGids, x, y) : 0;
}

int64_t FloorAuthorityMap::summonAltairGidAt(int64_t floorId, int64_t x, int64_t y) const {
  const Floor* f = floor(floorId);
  return f ? Floor::gidIn(f->summonAltairGids, x, y) : 0;
}

// Null means an unknown floor, while a floor without gates gives an empty list. The two lookups
// below answer none in both cases.
const std::vector<LevelGate>* FloorAuthorityMap::levelGatesOf(int64_t floorId) const {
  const Floor* f = floor(floorId);
  return f ? &f->levelGates : nullptr;
}

std::optional<int64_t> FloorAuthorityMap::requiredLevelAt(int64_t floorId, int64_t x, int64_t y) const {
  const std::vector<LevelGate>* gates = levelGatesOf(floorId);
  return gates ? LevelGateRules::requiredLevelAt(*gates, x, y) : std::nullopt;
}

std::optional<std::string> FloorAuthorityMap::requiredFlagAt(int64_t floorId, int64_t x, int64_t y) const {
  const std::vector<LevelGate>* gates = levelGatesOf(floorId);
  return gates ? LevelGateRules::requiredFlagAt(*gates, x, y) : std::nullopt;
}

const ObstacleLayer* FloorAuthorityMap::obstacleLayerFor(int64_t floorId) const {
  const Floor* f = floor(floorId);
  return f ? f->obstacles.get() : nullptr;
}

int64_t FloorAuthorityMap::floorRevision(int64_t floorId) const {
  const Floor* f = floor(floorId);
  return f ? f->revision : 0;
}

std::vector<FloorDoorState> FloorAuthorityMap::doorsOnFloor(int64_t floorId) const {
  std::vector<FloorDoorState> out;
  const Floor* f = floor(floorId);
  if (!f) return out;
  out.reserve(f->doorCells.size());
  for (size_t i : f->doorCells) {
    const int64_t index = static_cast<int64_t>(i);
    // Undoes y * width + x: on a floor 20 tiles wide, index 145 is x = 5, y = 7. The width can't
    // be 0 here, as a floor with a door has cells.
    out.push_back({index % f->width, index / f->width, f->cells[i].doorGid});
  }
  return out;
}

std::shared_ptr<const boost::json::object> FloorAuthorityMap::dynamicWire(int64_t floorId) const {
  const Floor* f = floor(floorId);
  if (!f) return nullptr;
  // Built on first request and then shared until a toggle resets it. A caller that still holds the
  // old object keeps it intact, since the reset only drops this map's reference.
  if (!f->wire) f->wire = std::make_shared<const boost::json::object>(dynamicProjection(floorId).toJson());
  return f->wire;
}

FloorDynamicDelta FloorAuthorityMap::dynamicProjection(int64_t floorId) const {
  return FloorDynamicDelta{floorId, floorRevision(floorId), doorsOnFloor(floorId)};
}

std::optional<int64_t> FloorAuthorityMap::toggleDoor(int64_t floorId, int64_t x, int64_t y) {
  Floor* f = floor(floorId);
  if (!f || !f->contains(x, y)) return std::nullopt;
  Cell& c = f->cell(x, y);
  // Only a door can be toggled; on any other tile nothing changes and the caller gets none.
  if (!isDoorGid(c.doorGid)) return std::nullopt;
  const int64_t next = toggledDoorGid(c.doorGid);
  // Walkability follows the new gid, not the old one. With a shared layer the linked store sees
  // this at once.
  f->obstacles->setWalkable(x, y, isOpenDoorGid(next));
  c.doorGid = static_cast<int16_t>(next);
  // Must come after both the layer and the gid are set, because the byte is computed from them.
  f->packWalkCell(x, y);
  f->revision += 1;
  _epoch = nextTerrainEpoch();
  // Without the reset dynamicWire would go on sending the doors of the previous revision.
  f->wire.reset();
  // The store holds door gids of its own next to the layer, so it has to be told the new one.
  if (_collisionStore) _collisionStore->applyDoorGid(floorId, x, y, next);
  return next;
}

}  // namespace vorthune
