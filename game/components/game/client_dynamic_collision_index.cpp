/*
 * Keeps one tile claim per creature, keyed by a kind prefix plus its id, and answers which tiles
 * are blocked. The reconcile methods build the key and go through setClaim and removeClaim, which
 * alone change the claims and keep the per-tile lists and per-floor counts in step with them.
 * Queries find the claims and leave the verdict to keyBlocks, which also reads the pass-through
 * set. The snapshot function feeds the same methods, then sweeps out players the snapshot no
 * longer lists.
 */
#include "components/game/client_dynamic_collision_index.h"

#include <algorithm>
#include <boost/json/value.hpp>

#include "core/json.h"
#include "core/tile_geometry.h"

namespace vorthune {

namespace {

constexpr std::string_view kActor = "actor:";
constexpr std::string_view kNpc = "npc:";
constexpr std::string_view kMonster = "monster:";

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string actorKey(const std::string& id) { return std::string(kActor) + id; }

// Accepts an optional minus sign followed by digits alone. Empty text, a lone "-", a plus sign,
// spaces or a value too large give nullopt rather than a partial number.
std::optional<int64_t> strictInt(std::string_view s) {
  if (s.empty()) return std::nullopt;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const int d = s[i] - '0';
    // Tested before the multiplication, because signed overflow is undefined. With v at
    // 922337203685477580 a final 7 still fits, while a final 8 lowers the limit to
    // 922337203685477579 and is refused.
    if (v > (INT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return s[0] == '-' ? -v : v;
}

bool contains(const std::vector<std::string>& v, std::string_view id) {
  return std::find(v.begin(), v.end(), id) != v.end();
}

}  // namespace

void ClientDynamicCollisionIndex::setClaim(const std::string& key, int64_t floorId, int64_t x, int64_t y) {
  // The old claim goes first; otherwise a creature that moves would stay listed on its former tile
  // and be counted twice on its floor.
  removeClaim(key);
  _claims.set(key, Claim{floorId, x, y});
  _byTile[TileKey{floorId, x, y}].push_back(key);
  ++_claimsPerFloor[floorId];
}

void ClientDynamicCollisionIndex::removeClaim(const std::string& key) {
  const Claim* c = _claims.find(key);
  if (!c) return;
  const TileKey tk{c->floorId, c->x, c->y};
  if (auto it = _byTile.find(tk); it != _byTile.end()) {
    auto& keys = it->second;
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    if (keys.empty()) _byTile.erase(it);
  }
  if (auto it = _claimsPerFloor.find(c->floorId); it != _claimsPerFloor.end() && --it->second == 0)
    _claimsPerFloor.erase(it);
  // Erased last, since c points into this map and its floor and tile are read above.
  _claims.erase(key);
}

void ClientDynamicCollisionIndex::reconcileActor(const std::string& actorId, int64_t floorId, int64_t x, int64_t y) {
  setClaim(actorKey(actorId), floorId, x, y);
}

void ClientDynamicCollisionIndex::reconcileNpc(int64_t floorId, const std::string& npcId, int64_t x, int64_t y) {
  setClaim(std::string(kNpc) + npcId, floorId, x, y);
}

void ClientDynamicCollisionIndex::reconcileMonster(bool alive, int64_t entityId, int64_t floorId, int64_t x, int64_t y) {
  const std::string key = std::string(kMonster) + std::to_string(entityId);
  if (alive)
    setClaim(key, floorId, x, y);
  else
    removeClaim(key);
}

void ClientDynamicCollisionIndex::removeActor(const std::string& actorId) {
  removeClaim(actorKey(actorId));
  // The flag goes with the claim, so an actor that comes back under the same id blocks again until
  // it is flagged anew.
  _passThrough.erase(actorId);
}

void ClientDynamicCollisionIndex::setActorPassThrough(const std::string& actorId, bool passThrough) {
  if (actorId.empty()) return;
  if (passThrough)
    _passThrough.insert(actorId);
  else
    _passThrough.erase(actorId);
}

void ClientDynamicCollisionIndex::clearActors() {
  // Keys are copied out first because removeClaim erases from the map being walked.
  std::vector<std::string> doomed;
  for (const auto& [key, c] : _claims)
    if (startsWith(key, kActor)) doomed.push_back(key);
  for (const auto& k : doomed) removeClaim(k);
  _passThrough.clear();
}

bool ClientDynamicCollisionIndex::retainLiveMonsters(const std::function<bool(int64_t)>& isAlive) {
  std::vector<std::string> doomed;
  for (const auto& [key, c] : _claims) {
    if (!startsWith(key, kMonster)) continue;
    auto id = strictInt(std::string_view(key).substr(kMonster.size()));
    // A key whose id does not parse is kept. An empty isAlive counts every parsed monster as gone.
    if (id && !(isAlive && isAlive(*id))) doomed.push_back(key);
  }
  for (const auto& k : doomed) removeClaim(k);
  return !doomed.empty();
}

bool ClientDynamicCollisionIndex::keyBlocks(const std::string& key, const std::optional<std::string>& ownActorId,
                                            const std::vector<std::string>& otherOwnActorIds) const {
  if (!startsWith(key, kActor)) return true;  // NPCs and monsters always block
  const std::string_view id = std::string_view(key).substr(kActor.size());
  if (ownActorId && id == *ownActorId) return false;
  if (contains(otherOwnActorIds, id)) return false;
  return _passThrough.count(std::string(id)) == 0;
}

ClientDynamicCollisionIndex::TileSet ClientDynamicCollisionIndex::occupiedTilesOnFloor(
    int64_t floorId, const std::vector<std::string>& ownActorIds, std::optional<int64_t> exemptX,
    std::optional<int64_t> exemptY) const {
  TileSet out;
  // A floor without claims has no counter, so this answers without walking the claims of other
  // floors.
  if (!_claimsPerFloor.count(floorId)) return out;
  for (const auto& [key, c] : _claims) {
    if (c.floorId != floorId) continue;
    // The exemption needs both coordinates; one alone is ignored.
    if (exemptX && exemptY && c.x == *exemptX && c.y == *exemptY) continue;
    if (!keyBlocks(key, std::nullopt, ownActorIds)) continue;
    out.insert({c.x, c.y});
  }
  return out;
}

bool ClientDynamicCollisionIndex::isTileBlocked(int64_t floorId, int64_t x, int64_t y,
                                                const std::optional<std::string>& ownActorId,
                                                const std::vector<std::string>& otherOwnActorIds,
                                                std::optional<int64_t> exemptX, std::optional<int64_t> exemptY) const {
  if (exemptX && exemptY && x == *exemptX && y == *exemptY) return false;
  auto it = _byTile.find(TileKey{floorId, x, y});
  if (it == _byTile.end()) return false;
  // Several creatures can claim one tile, so a pass-through player does not hide a monster
  // standing there.
  for (const auto& key : it->second)
    if (keyBlocks(key, ownActorId, otherOwnActorIds)) return true;
  return false;
}

void ClientDynamicCollisionIndex::replaceActorClaimsOnFloors(const std::unordered_set<std::string>& seenActorIds,
                                                             const std::vector<int64_t>& floorIds) {
  // An empty floor list means nothing was covered, so unseen players keep their claims.
  if (floorIds.empty()) return;
  const std::unordered_set<int64_t> floors(floorIds.begin(), floorIds.end());
  std::vector<std::string> doomed;
  for (const auto& [key, c] : _claims) {
    if (!startsWith(key, kActor) || !floors.count(c.floorId)) continue;
    if (!seenActorIds.count(key.substr(kActor.size()))) doomed.push_back(key);
  }
  for (const auto& k : doomed) {
    removeClaim(k);
    _passThrough.erase(k.substr(kActor.size()));
  }
}

void ClientDynamicCollisionIndex::applyClientActorOccupancyFromSnapshotPlayers(
    ClientDynamicCollisionIndex& index, const std::vector<boost::json::object>& players,
    const std::vector<int64_t>& floorIds, const std::unordered_set<std::string>& skipActorIds) {
  const std::unordered_set<int64_t> covered(floorIds.begin(), floorIds.end());
  std::unordered_set<std::string> seen;
  for (const auto& entry : players) {
    auto actorId = json::asString(json::field(entry, "actorId"));
    if (!actorId || actorId->empty() || skipActorIds.count(*actorId)) continue;
    const auto floorId = json::asInt(json::field(entry, "floorId"));
    const auto worldX = json::asDouble(json::field(entry, "worldX"));
    const auto worldY = json::asDouble(json::field(entry, "worldY"));
    const auto hp = json::asInt(json::field(entry, "hp"));
    // A missing hp counts as alive; only a stated hp of 0 or less takes the removal branch.
    if (!hp || *hp > 0) {
      // An entry skipped here is not marked as seen, so a claim it still holds on a covered floor
      // falls to the final sweep, while one on an uncovered floor stays.
      if (!floorId || !worldX || !worldY || !covered.count(*floorId)) continue;
      seen.insert(*actorId);
      const auto* pass = json::field(entry, "passThrough");
      index.setActorPassThrough(*actorId, pass && pass->is_bool() && pass->get_bool());
      index.reconcileActor(*actorId, *floorId, tileOfPixel(*worldX), tileOfPixel(*worldY));
    } else if (floorId && covered.count(*floorId)) {
      index.removeActor(*actorId);
    }
  }
  // Must follow the loop, which fills the seen set. With floors 1 and 2 covered, an unlisted
  // player claimed on floor 2 is dropped and one on floor 3 is kept.
  index.replaceActorClaimsOnFloors(seen, floorIds);
}

}  // namespace vorthune
