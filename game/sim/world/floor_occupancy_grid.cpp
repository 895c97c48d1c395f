/*
 * Keeps solid claims and pass-through marks per tile, along with the reverse lookup from an
 * occupant to its tile. The tile table holds the full facts, the packed cells mirror it for quick
 * tests, and the location maps answer by occupant, so a change has to reach all that it touches.
 * Spawns, teleports and reconciliation force a claim through displacingClaim, while ordinary steps
 * go through tryMoveOccupant and can be refused. Monsters have a shortcut that re-keys the tile
 * entry and falls back to the general step when its conditions fail. IdlePassThroughTracker shares
 * no state with the grid: it only tells its caller which change to request.
 */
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
  // An overflowing number sets ec, and trailing text such as "monster:7a" stops the parse before
  // the end; both are then treated as ordinary text ids.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Only the text monsterOccupantId writes ("monster:7", never "monster:07").
  if (monsterOccupantId(n) != id) return std::nullopt;
  return n;
}

// Lookup, setLocated and eraseLocated must choose the map by the same test, or an entry written to
// one would be sought in the other. "monster:7" is found under 7, "monster:07" under its text.
const FloorOccupancyGrid::Located* FloorOccupancyGrid::located(const std::string& id) const {
  if (const std::optional<int64_t> monster = monsterOccupantEntity(id)) {
    const auto it = _monsterLocations.find(*monster);
    return it == _monsterLocations.end() ? nullptr : &it->second;
  }
  const auto it = _locations.find(id);
  return it == _locations.end() ? nullptr : &it->second;
}

void FloorOccupancyGrid::setLocated(const std::string& id, const Located& l) {
  if (const std::optional<int64_t> monster = monsterOccupantEntity(id)) _monsterLocations[*monster] = l;
  else _locations[id] = l;
}

void FloorOccupancyGrid::eraseLocated(const std::string& id) {
  if (const std::optional<int64_t> monster = monsterOccupantEntity(id)) _monsterLocations.erase(*monster);
  else _locations.erase(id);
}

const std::string* FloorOccupancyGrid::claimAt(int64_t floorId, int64_t x, int64_t y) const {
  const TileOccupants* t = _tiles.find(floorId, x, y);
  // An entry can exist for marks alone, so finding one does not mean the tile is held. The pointer
  // leads into the table entry and must not be used after that entry is dropped.
  return t && t->claimed ? &t->claim : nullptr;
}

TileOccupants& FloorOccupancyGrid::tileAt(int64_t floorId, int64_t x, int64_t y) {
  if (TileOccupants* t = _tiles.find(floorId, x, y)) return *t;
  return _tiles(floorId, x, y);  // its caller writes the cell
}

// Both go together: a cell left behind would still report an occupant on a tile the table no
// longer knows.
void FloorOccupancyGrid::eraseTile(int64_t floorId, int64_t x, int64_t y) {
  _tiles.erase(floorId, x, y);
  _cells.clear(floorId, x, y);
}

// Overwrites the tile's claim and keeps its marks, without touching the location of a former
// holder; callers settle that first. Monster 7 gives the cell value 9 (7 + kFirstMonster), a claim
// by any other id gives kAskTable.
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
  // Marks remain, so the entry stays and its cell becomes kAskTable.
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
  // A claim is looked up before a mark.
  if (const Located* l = located(id)) return l->at;
  if (auto it = _passLocations.find(id); it != _passLocations.end()) return it->second;
  return std::nullopt;
}

bool FloorOccupancyGrid::hasPassThroughAt(int64_t floorId, int64_t x, int64_t y,
                                          const std::optional<std::string>& exceptOccupantId) const {
  if (_passLocations.empty()) return false;  // the common case: nobody idles pass-through
  const TileOccupants* t = _tiles.find(floorId, x, y);
  if (!t || t->marks.empty()) return false;
  // Without an exception any mark counts; with one, an occupant is not hindered by its own mark.
  if (!exceptOccupantId) return true;
  for (const std::string& who : t->marks)
    if (who != *exceptOccupantId) return true;
  return false;
}

bool FloorOccupancyGrid::removeMark(const std::string& id) {
  if (_passLocations.empty()) return false;
  auto loc = _passLocations.find(id);
  if (loc == _passLocations.end()) return false;
  // Copied, because the next line destroys the entry it comes from.
  const FloorTile t = loc->second;
  _passLocations.erase(loc);
  if (TileOccupants* tile = _tiles.find(t.floorId, t.x, t.y)) {
    std::erase(tile->marks, id);
    // If the entry survives, its cell needs no refresh: the cell's value depends on the claim
    // alone, not on the marks.
    if (tile->marks.empty() && !tile->claimed) eraseTile(t.floorId, t.x, t.y);
  }
  return true;
}

// Does not look for a mark the id has on another tile, so callers remove that first;
// _passLocations remembers one tile per id.
void FloorOccupancyGrid::addMark(int64_t floorId, int64_t x, int64_t y, const std::string& id) {
  TileOccupants& t = tileAt(floorId, x, y);
  if (std::find(t.marks.begin(), t.marks.end(), id) == t.marks.end()) t.marks.push_back(id);
  refreshCell(floorId, x, y, t);
  _passLocations[id] = FloorTile{floorId, x, y};
}

// Drops whatever the id holds, mark or claim, and returns false if it held nothing, so a repeated
// call does no harm.
bool FloorOccupancyGrid::release(const std::string& id) {
  const bool hadMark = removeMark(id);
  bool hadLocation = false;
  if (const Located* loc = located(id)) {
    hadLocation = true;
    const FloorTile t = loc->at;
    eraseLocated(id);
    // The tile is freed only if its claim is still this id's; another occupant's claim there
    // stays.
    if (const std::string* holder = claimAt(t.floorId, t.x, t.y); holder && *holder == id)
      dropClaim(t.floorId, t.x, t.y);
  }
  return hadLocation || hadMark;
}

// Takes the tile whoever holds it. If A stands on (5, 5) and B is spawned there, B gets the claim
// and A's location is erased, so locationOf(A) returns none. Marks on the tile stay.
void FloorOccupancyGrid::displacingClaim(int64_t floorId, const std::string& id, int64_t x, int64_t y, bool monster,
                                         bool npc) {
  // Runs first so that the id's old tile is freed and a repeated claim of its own tile finds no
  // holder to displace.
  release(id);
  if (const std::string* holder = claimAt(floorId, x, y); holder && !holder->empty() && *holder != id) {
    // The displaced occupant holds nothing until its owner claims again.
    if (Located* loc = located(*holder)) {
      if (loc->at == FloorTile{floorId, x, y}) eraseLocated(*holder);
      else loc->kind = Kind::other;
    }
  }
  setClaim(floorId, x, y, id);
  // The kind comes from the flags alone, not from the text of the id.
  setLocated(id, Located{FloorTile{floorId, x, y}, kindFrom(monster, npc)});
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
  // Refusals come before any change, so false leaves the mover where it was. Another's claim stops
  // everyone, pass-through movers included; another's mark stops only monsters and NPCs.
  if (const std::string* holder = claimAt(floorId, x, y); holder && *holder != id) return false;
  if ((monster || npc) && hasPassThroughAt(floorId, x, y, id)) return false;
  // A pass-through mover takes its mark along and gains no claim; only trySolidify or a forced
  // claim makes it solid again.
  if (isPassThrough(id)) {
    removeMark(id);
    addMark(floorId, x, y, id);
    return true;
  }
  const FloorTile target{floorId, x, y};
  const Kind kind = kindFrom(monster, npc);
  Located* loc = located(id);
  if (!loc) {
    release(id);
    setClaim(floorId, x, y, id);
    setLocated(id, Located{target, kind});
    return true;
  }
  // A step onto its own tile leaves the claim alone and only updates the kind.
  if (!(loc->at == target)) {
    moveClaim(loc->at, target, id);
    loc->at = target;
  }
  loc->kind = kind;
  return true;
}

bool FloorOccupancyGrid::tryMoveMonster(int64_t floorId, int64_t entityId, int64_t x, int64_t y) {
  const auto loc = _monsterLocations.find(entityId);
  const OccupantCells::Floor* cells = _cells.floor(floorId);
  // The usual step, on one floor with nobody pass-through anywhere (so no
  // tile holds a mark): the monster's own cell says its tile holds its
  // claim alone, and an empty cell that the tile stepped to holds nothing.
  // Then tryMoveOccupant would drop the old tile's entry and make one for
  // the new tile with the same claim: the entry takes the new key instead.
  if (loc != _monsterLocations.end() && cells && _passLocations.empty() && entityId >= 0 &&
      entityId <= OccupantCell::kMostMonsterId && loc->second.at.floorId == floorId) {
    const FloorTile from = loc->second.at, to{floorId, x, y};
    // Monster 7 looks for 9 in its own cell. Any other value means the cell cannot vouch for its
    // claim, and the general path decides from the table.
    const uint32_t own = static_cast<uint32_t>(entityId) + OccupantCell::kFirstMonster;
    if (cells->at(from.x, from.y) == own) {
      if (from == to) {
        loc->second.kind = Kind::monster;
        return true;
      }
      if (cells->at(x, y) == OccupantCell::kNobody &&
          _tiles.rekey(TileKey3{from.floorId, from.x, from.y}, TileKey3{floorId, x, y})) {
        // The cells follow only after the table has accepted the new key, so the two still agree
        // when rekey returns false.
        _cells.move(floorId, from.x, from.y, x, y, own);
        loc->second = Located{to, Kind::monster};
        return true;
      }
    }
  }
  return tryMoveOccupant(floorId, monsterOccupantId(entityId), x, y, true);
}

// A located occupant's step: what release and a new claim would leave, with
// its location entry and kind kept in place. A crowd's chasers step together,
// and each step hashed the id five times and freed and made two entries.
void FloorOccupancyGrid::moveClaim(const FloorTile& from, const FloorTile& to, const std::string& id) {
  // The entity id is taken from the old claim before dropClaim clears it, which saves parsing the
  // text again. The caller has already checked that the target is not held by another.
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

// Gives up any claim, and its kind with it. The target's claim is not checked, so a mark may share
// a tile with another occupant's claim.
void FloorOccupancyGrid::claimPassThrough(int64_t floorId, const std::string& id, int64_t x, int64_t y) {
  release(id);
  addMark(floorId, x, y, id);
}

bool FloorOccupancyGrid::trySolidify(const std::string& id) {
  auto mark = _passLocations.find(id);
  // Without a mark the answer is whether the id already has a claim, so an unknown id gives false.
  if (mark == _passLocations.end()) return located(id) != nullptr;
  const FloorTile t = mark->second;
  if (claimAt(t.floorId, t.x, t.y)) return false;
  // Two idle occupants marked on one tile both fail here until one of them leaves; a failed
  // attempt keeps the mark.
  if (hasPassThroughAt(t.floorId, t.x, t.y, id)) return false;
  removeMark(id);
  setClaim(t.floorId, t.x, t.y, id);
  setLocated(id, Located{t, Kind::other});
  return true;
}

void FloorOccupancyGrid::clearFloor(int64_t floorId) {
  // Ids are copied out first because release changes the very tables being walked. An id may be
  // listed twice, by its tile and by its location; the second release finds nothing.
  std::vector<std::string> onFloor;
  _tiles.forEach([&](const TileKey3& k, const TileOccupants& t) {
    if (k.floorId == floorId && t.claimed) onFloor.push_back(t.claim);
  });
  for (const auto& [id, t] : _passLocations)
    if (t.floorId == floorId) onFloor.push_back(id);
  for (const auto& [id, loc] : _locations)
    if (loc.at.floorId == floorId) onFloor.push_back(id);
  for (const auto& [id, loc] : _monsterLocations)
    if (loc.at.floorId == floorId) onFloor.push_back(monsterOccupantId(id));
  for (const std::string& id : onFloor) release(id);
  _tiles.eraseIf([floorId](const TileKey3& k, const TileOccupants&) { return k.floorId == floorId; });
  _cells.forgetFloor(floorId);
}

// The clock restarts when the floor or tile differs from the record, and a first sighting starts
// it. An actor first seen at 100 and standing still gets none at 159 and becomePassThrough at 160.
// The answer repeats on later calls until the caller passes a changed isPassThrough.
IdlePassThroughChange IdlePassThroughTracker::observe(const std::string& actorId, int64_t floorId, bool isPassThrough,
                                                      int64_t x, int64_t y, double now) {
  auto it = _records.find(actorId);
  if (it == _records.end() || it->second.floorId != floorId || it->second.x != x || it->second.y != y)
    it = _records.insert_or_assign(actorId, Record{floorId, now, x, y}).first;
  if (now - it->second.since >= kIdleSeconds)
    return isPassThrough ? IdlePassThroughChange::none : IdlePassThroughChange::becomePassThrough;
  // A pass-through actor that moved less than kIdleSeconds ago is told to try on each call, since
  // trySolidify may fail while its tile is shared.
  return isPassThrough ? IdlePassThroughChange::trySolid : IdlePassThroughChange::none;
}

}  // namespace vorthune
