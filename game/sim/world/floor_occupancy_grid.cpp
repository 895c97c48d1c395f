#include "sim/world/floor_occupancy_grid.h"

namespace vorthune {

std::string monsterOccupantId(int64_t entityId) { return "monster:" + std::to_string(entityId); }

const FloorOccupancyGrid::FloorClaims* FloorOccupancyGrid::claimsOn(int64_t floorId) const {
  if (_last.claims && _last.floorId == floorId) return _last.claims;
  auto f = _claims.find(floorId);
  if (f == _claims.end()) return nullptr;
  _last.floorId = floorId;
  _last.claims = &f->second;
  return _last.claims;
}

void FloorOccupancyGrid::eraseClaimsFloor(std::unordered_map<int64_t, FloorClaims>::iterator it) {
  if (_last.claims == &it->second) _last.claims = nullptr;
  _claims.erase(it);
}

const std::string* FloorOccupancyGrid::claimAt(int64_t floorId, int64_t x, int64_t y) const {
  const FloorClaims* claims = claimsOn(floorId);
  if (!claims) return nullptr;
  auto c = claims->find(key(x, y));
  return c == claims->end() ? nullptr : &c->second;
}

std::optional<std::string> FloorOccupancyGrid::occupantAt(int64_t floorId, int64_t x, int64_t y) const {
  const std::string* id = claimAt(floorId, x, y);
  return id ? std::optional<std::string>(*id) : std::nullopt;
}

std::optional<FloorTile> FloorOccupancyGrid::locationOf(const std::string& id) const {
  if (auto it = _locations.find(id); it != _locations.end()) return it->second;
  if (auto it = _passLocations.find(id); it != _passLocations.end()) return it->second;
  return std::nullopt;
}

bool FloorOccupancyGrid::hasPassThroughAt(int64_t floorId, int64_t x, int64_t y,
                                          const std::optional<std::string>& exceptOccupantId) const {
  if (_marks.empty()) return false;  // the common case: nobody idles pass-through
  auto f = _marks.find(floorId);
  if (f == _marks.end()) return false;
  auto m = f->second.find(key(x, y));
  if (m == f->second.end() || m->second.empty()) return false;
  if (!exceptOccupantId) return true;
  for (const std::string& who : m->second)
    if (who != *exceptOccupantId) return true;
  return false;
}

void FloorOccupancyGrid::applyKind(const std::string& id, bool monster, bool npc) {
  if (monster) {
    _monsters.insert(id);
    _npcs.erase(id);
  } else if (npc) {
    _npcs.insert(id);
    _monsters.erase(id);
  } else {
    _monsters.erase(id);
    _npcs.erase(id);
  }
}

bool FloorOccupancyGrid::removeMark(const std::string& id) {
  if (_passLocations.empty()) return false;
  auto loc = _passLocations.find(id);
  if (loc == _passLocations.end()) return false;
  const FloorTile t = loc->second;
  _passLocations.erase(loc);
  if (auto f = _marks.find(t.floorId); f != _marks.end()) {
    if (auto m = f->second.find(key(t.x, t.y)); m != f->second.end()) {
      m->second.erase(id);
      if (m->second.empty()) f->second.erase(m);
    }
    if (f->second.empty()) _marks.erase(f);
  }
  return true;
}

bool FloorOccupancyGrid::release(const std::string& id) {
  const bool hadMark = removeMark(id);
  bool hadLocation = false;
  if (auto loc = _locations.find(id); loc != _locations.end()) {
    hadLocation = true;
    const FloorTile t = loc->second;
    _locations.erase(loc);
    if (auto f = _claims.find(t.floorId); f != _claims.end()) {
      if (auto c = f->second.find(key(t.x, t.y)); c != f->second.end() && c->second == id) f->second.erase(c);
      if (f->second.empty()) eraseClaimsFloor(f);
    }
  }
  if (!_monsters.empty()) _monsters.erase(id);
  if (!_npcs.empty()) _npcs.erase(id);
  return hadLocation || hadMark;
}

void FloorOccupancyGrid::displacingClaim(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool monster,
                                         bool npc) {
  release(id);
  std::string& slot = _claims[floorId][key(x, y)];
  if (!slot.empty() && slot != id) {
    // The displaced occupant holds nothing until its owner claims again.
    if (auto loc = _locations.find(slot); loc != _locations.end() && loc->second == FloorTile{floorId, x, y})
      _locations.erase(loc);
    _monsters.erase(slot);
    _npcs.erase(slot);
  }
  slot = id;
  _locations[id] = FloorTile{floorId, x, y};
  // The release above already took the id out of both kind sets.
  if (monster) {
    _monsters.insert(id);
  } else if (npc) {
    _npcs.insert(id);
  }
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
    _marks[floorId][key(x, y)].insert(id);
    _passLocations[id] = FloorTile{floorId, x, y};
    return true;
  }
  const FloorTile target{floorId, x, y};
  auto loc = _locations.find(id);
  if (loc == _locations.end() || !(loc->second == target)) {
    release(id);
    _claims[floorId][key(x, y)] = id;
    _locations[id] = target;
  }
  applyKind(id, monster, npc);
  return true;
}

void FloorOccupancyGrid::claimPassThrough(int64_t floorId, const std::string& id, int64_t x, int64_t y) {
  release(id);
  _marks[floorId][key(x, y)].insert(id);
  _passLocations[id] = FloorTile{floorId, x, y};
}

bool FloorOccupancyGrid::trySolidify(const std::string& id) {
  auto mark = _passLocations.find(id);
  if (mark == _passLocations.end()) return _locations.count(id) != 0;
  const FloorTile t = mark->second;
  if (claimAt(t.floorId, t.x, t.y)) return false;
  if (hasPassThroughAt(t.floorId, t.x, t.y, id)) return false;
  removeMark(id);
  _claims[t.floorId][key(t.x, t.y)] = id;
  _locations[id] = t;
  return true;
}

void FloorOccupancyGrid::replaceMonsters(const std::vector<MonsterPlacement>& monsters) {
  std::unordered_set<std::string> listed;
  for (const MonsterPlacement& m : monsters) {
    std::string id = monsterOccupantId(m.entityId);
    displacingClaim(m.floorId, id, m.x, m.y, true, false);
    listed.insert(std::move(id));
  }
  std::vector<std::string> gone;
  for (const std::string& id : _monsters)
    if (!listed.count(id)) gone.push_back(id);
  for (const std::string& id : gone) release(id);
}

void FloorOccupancyGrid::clearFloor(int64_t floorId) {
  std::vector<std::string> onFloor;
  if (auto f = _claims.find(floorId); f != _claims.end())
    for (const auto& [tile, id] : f->second) onFloor.push_back(id);
  for (const auto& [id, t] : _passLocations)
    if (t.floorId == floorId) onFloor.push_back(id);
  for (const auto& [id, t] : _locations)
    if (t.floorId == floorId) onFloor.push_back(id);
  for (const std::string& id : onFloor) release(id);
  if (auto f = _claims.find(floorId); f != _claims.end()) eraseClaimsFloor(f);
  _marks.erase(floorId);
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
