#include "sim/world/floor_occupancy_grid.h"

#include <algorithm>
#include <charconv>

namespace vorthune {

std::string monsterOccupantId(int64_t entityId) { return "monster:" + std::to_string(entityId); }

std::optional<int64_t> monsterOccupantEntity(std::string_view id) {
  constexpr std::string_view kPrefix = "monster:";
  if (id.size() <= kPrefix.size() || id.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string_view digits = id.substr(kPrefix.size());
  int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Only the text monsterOccupantId writes ("monster:7", never "monster:07").
  if (monsterOccupantId(n) != id) return std::nullopt;
  return n;
}

const std::string* FloorOccupancyGrid::claimAt(int64_t floorId, int64_t x, int64_t y) const {
  const TileOccupants* t = _tiles.find(floorId, x, y);
  return t && t->claimed ? &t->claim : nullptr;
}

TileOccupants& FloorOccupancyGrid::tileAt(int64_t floorId, int64_t x, int64_t y) {
  if (TileOccupants* t = _tiles.find(floorId, x, y)) return *t;
  return _tiles(floorId, x, y);  // its caller writes the cell
}

void FloorOccupancyGrid::eraseTile(int64_t floorId, int64_t x, int64_t y) {
  _tiles.erase(floorId, x, y);
  _cells.clear(floorId, x, y);
}

void FloorOccupancyGrid::setClaim(int64_t floorId, int64_t x, int64_t y, const std::string& id) {
  TileOccupants& t = tileAt(floorId, x, y);
  t.claimed = true;
  t.claim = id;
  t.claimMonster = monsterOccupantEntity(id);
  refreshCell(floorId, x, y, t);
}

void FloorOccupancyGrid::dropClaim(int64_t floorId, int64_t x, int64_t y) {
  TileOccupants* t = _tiles.find(floorId, x, y);
  if (!t) return;
  if (t->marks.empty()) {
    eraseTile(floorId, x, y);
    return;
  }
  t->claimed = false;
  t->claim.clear();
  t->claimMonster.reset();
  refreshCell(floorId, x, y, *t);
}

std::optional<std::string> FloorOccupancyGrid::occupantAt(int64_t floorId, int64_t x, int64_t y) const {
  const std::string* id = claimAt(floorId, x, y);
  return id ? std::optional<std::string>(*id) : std::nullopt;
}

std::optional<FloorTile> FloorOccupancyGrid::locationOf(const std::string& id) const {
  if (auto it = _locations.find(id); it != _locations.end()) return it->second.at;
  if (auto it = _passLocations.find(id); it != _passLocations.end()) return it->second;
  return std::nullopt;
}

bool FloorOccupancyGrid::hasPassThroughAt(int64_t floorId, int64_t x, int64_t y,
                                          const std::optional<std::string>& exceptOccupantId) const {
  if (_passLocations.empty()) return false;  // the common case: nobody idles pass-through
  const TileOccupants* t = _tiles.find(floorId, x, y);
  if (!t || t->marks.empty()) return false;
  if (!exceptOccupantId) return true;
  for (const std::string& who : t->marks)
    if (who != *exceptOccupantId) return true;
  return false;
}

bool FloorOccupancyGrid::removeMark(const std::string& id) {
  if (_passLocations.empty()) return false;
  auto loc = _passLocations.find(id);
  if (loc == _passLocations.end()) return false;
  const FloorTile t = loc->second;
  _passLocations.erase(loc);
  if (TileOccupants* tile = _tiles.find(t.floorId, t.x, t.y)) {
    std::erase(tile->marks, id);
    if (tile->marks.empty() && !tile->claimed) eraseTile(t.floorId, t.x, t.y);
  }
  return true;
}

void FloorOccupancyGrid::addMark(int64_t floorId, int64_t x, int64_t y, const std::string& id) {
  TileOccupants& t = tileAt(floorId, x, y);
  if (std::find(t.marks.begin(), t.marks.end(), id) == t.marks.end()) t.marks.push_back(id);
  refreshCell(floorId, x, y, t);
  _passLocations[id] = FloorTile{floorId, x, y};
}

bool FloorOccupancyGrid::release(const std::string& id) {
  const bool hadMark = removeMark(id);
  bool hadLocation = false;
  if (auto loc = _locations.find(id); loc != _locations.end()) {
    hadLocation = true;
    const FloorTile t = loc->second.at;
    _locations.erase(loc);
    if (const std::string* holder = claimAt(t.floorId, t.x, t.y); holder && *holder == id)
      dropClaim(t.floorId, t.x, t.y);
  }
  return hadLocation || hadMark;
}

void FloorOccupancyGrid::displacingClaim(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool monster,
                                         bool npc) {
  release(id);
  if (const std::string* holder = claimAt(floorId, x, y); holder && !holder->empty() && *holder != id) {
    // The displaced occupant holds nothing until its owner claims again.
    if (auto loc = _locations.find(*holder); loc != _locations.end()) {
      if (loc->second.at == FloorTile{floorId, x, y}) _locations.erase(loc);
      else loc->second.kind = Kind::other;
    }
  }
  setClaim(floorId, x, y, id);
  _locations[id] = Located{FloorTile{floorId, x, y}, kindFrom(monster, npc)};
}

void FloorOccupancyGrid::claimForSpawn(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool npc) {
  displacingClaim(floorId, id, x, y, false, npc);
}

void FloorOccupancyGrid::claimForTeleport(int64_t floorId, const std::string& id, int64_t x, int64_t y) {
  displacingClaim(floorId, id, x, y, false, false);
}

void FloorOccupancyGrid::reconcileAuthoritativeOccupancy(int64_t floorId, const std::string& id, int64_t x, int64_t y,
                                                         bool monster) {
  displacingClaim(floorId, id, x, y, monster, false);
}

bool FloorOccupancyGrid::tryMoveOccupant(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool monster,
                                         bool npc) {
  if (const std::string* holder = claimAt(floorId, x, y); holder && *holder != id) return false;
  if ((monster || npc) && hasPassThroughAt(floorId, x, y, id)) return false;
  if (isPassThrough(id)) {
    removeMark(id);
    addMark(floorId, x, y, id);
    return true;
  }
  const FloorTile target{floorId, x, y};
  const Kind kind = kindFrom(monster, npc);
  auto loc = _locations.find(id);
  if (loc == _locations.end()) {
    release(id);
    setClaim(floorId, x, y, id);
    _locations[id] = Located{target, kind};
    return true;
  }
  if (!(loc->second.at == target)) {
    moveClaim(loc->second.at, target, id);
    loc->second.at = target;
  }
  loc->second.kind = kind;
  return true;
}

// A located occupant's step: what release and a new claim would leave, with
// its location entry and kind kept in place. A crowd's chasers step together,
// and each step hashed the id five times and freed and made two entries.
void FloorOccupancyGrid::moveClaim(const FloorTile& from, const FloorTile& to, const std::string& id) {
  std::optional<int64_t> entity;
  if (TileOccupants* old = _tiles.find(from.floorId, from.x, from.y); old && old->claimed && old->claim == id) {
    entity = old->claimMonster;
    dropClaim(from.floorId, from.x, from.y);
  } else {
    entity = monsterOccupantEntity(id);
  }
  TileOccupants& t = tileAt(to.floorId, to.x, to.y);
  t.claimed = true;
  t.claim = id;
  t.claimMonster = entity;
  refreshCell(to.floorId, to.x, to.y, t);
}

void FloorOccupancyGrid::claimPassThrough(int64_t floorId, const std::string& id, int64_t x, int64_t y) {
  release(id);
  addMark(floorId, x, y, id);
}

bool FloorOccupancyGrid::trySolidify(const std::string& id) {
  auto mark = _passLocations.find(id);
  if (mark == _passLocations.end()) return _locations.count(id) != 0;
  const FloorTile t = mark->second;
  if (claimAt(t.floorId, t.x, t.y)) return false;
  if (hasPassThroughAt(t.floorId, t.x, t.y, id)) return false;
  removeMark(id);
  setClaim(t.floorId, t.x, t.y, id);
  _locations[id] = Located{t, Kind::other};
  return true;
}

void FloorOccupancyGrid::clearFloor(int64_t floorId) {
  std::vector<std::string> onFloor;
  _tiles.forEach([&](const TileKey3& k, const TileOccupants& t) {
    if (k.floorId == floorId && t.claimed) onFloor.push_back(t.claim);
  });
  for (const auto& [id, t] : _passLocations)
    if (t.floorId == floorId) onFloor.push_back(id);
  for (const auto& [id, loc] : _locations)
    if (loc.at.floorId == floorId) onFloor.push_back(id);
  for (const std::string& id : onFloor) release(id);
  _tiles.eraseIf([floorId](const TileKey3& k, const TileOccupants&) { return k.floorId == floorId; });
  _cells.forgetFloor(floorId);
}

IdlePassThroughChange IdlePassThroughTracker::observe(const std::string& actorId, int64_t floorId, bool isPassThrough,
                                                      int64_t x, int64_t y, double now) {
  auto it = _records.find(actorId);
  if (it == _records.end() || it->second.floorId != floorId || it->second.x != x || it->second.y != y)
    it = _records.insert_or_assign(actorId, Record{floorId, now, x, y}).first;
  if (now - it->second.since >= kIdleSeconds)
    return isPassThrough ? IdlePassThroughChange::none : IdlePassThroughChange::becomePassThrough;
  return isPassThrough ? IdlePassThroughChange::trySolid : IdlePassThroughChange::none;
}

}  // namespace vorthune
