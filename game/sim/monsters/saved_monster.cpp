/*
 * Turns the monster world into JSON and back, and carries respawn waits and wounds across a
 * restart. Reading is forgiving by layers: a bad monster or cooldown is logged and skipped, an
 * unreadable list counts as missing, and an unreadable version or save time resets the version to
 * 0. Callers are expected to ask isSavedMonsterWorldCompatible before using a loaded world, as
 * fromJson itself does not refuse one. Waits are stored as seconds left, become epoch-millisecond
 * deadlines on load, and turn back into seconds for the next save.
 */
#include "sim/monsters/saved_monster.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "core/codec/wire_error.h"
#include "core/numbers.h"
#include "core/world_sim_log.h"

namespace vorthune {

namespace bj = boost::json;

namespace {
// A missing key gives none, but a key holding anything other than a number, null included, throws.
// That lets callers tell an absent optional field from a damaged one.
std::optional<double> numberAt(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return double(v->as_int64());
  if (v->is_uint64()) return double(v->as_uint64());
  if (v->is_double()) return v->as_double();
  throw codec::WireError(key, "a number");
}
// Fractions are accepted and cut off, so 12.9 reads as 12.
int64_t required(const bj::object& o, std::string_view key) {
  const auto v = numberAt(o, key);
  if (!v) throw codec::WireError(key, "a number");
  return truncateToInt(*v);
}
std::optional<int64_t> optionalInt(const bj::object& o, std::string_view key) {
  const auto v = numberAt(o, key);
  return v ? std::optional<int64_t>(truncateToInt(*v)) : std::nullopt;
}
const bj::array* arrayAt(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  if (!v) return nullptr;
  if (!v->is_array()) throw codec::WireError(key, "a list");
  return &v->as_array();
}
}  // namespace

bj::object SavedMonsterSnapshot::toJson() const {
  bj::object o;
  o["spriteId"] = spriteId;
  o["floorId"] = floorId;
  o["worldX"] = worldX;
  o["worldY"] = worldY;
  o["hp"] = hp;
  o["maxHp"] = maxHp;
  // Unset optionals and timers at zero are left out to keep the record small; fromJson reads an
  // absent timer as 0, so the round trip holds.
  if (spawnNodeKey) o["spawnNodeKey"] = *spawnNodeKey;
  if (spawnWorldX) o["spawnWorldX"] = *spawnWorldX;
  if (spawnWorldY) o["spawnWorldY"] = *spawnWorldY;
  if (noTargetSeconds > 0) o["noTargetSeconds"] = noTargetSeconds;
  if (roamIdleSeconds > 0) o["roamIdleSeconds"] = roamIdleSeconds;
  if (targetSwitchRemainingSeconds > 0) o["targetSwitchRemainingSeconds"] = targetSwitchRemainingSeconds;
  return o;
}

// Throws on the first missing or mistyped field, so no half-filled monster comes out; the world
// reader catches this per monster.
SavedMonsterSnapshot SavedMonsterSnapshot::fromJson(const bj::object& o) {
  SavedMonsterSnapshot s;
  s.spriteId = required(o, "spriteId");
  s.floorId = required(o, "floorId");
  s.worldX = required(o, "worldX");
  s.worldY = required(o, "worldY");
  s.hp = required(o, "hp");
  s.maxHp = required(o, "maxHp");
  if (const bj::value* k = o.if_contains("spawnNodeKey")) {
    if (!k->is_string()) throw codec::WireError("spawnNodeKey", "a text");
    s.spawnNodeKey = std::string(k->as_string());
  }
  s.spawnWorldX = optionalInt(o, "spawnWorldX");
  s.spawnWorldY = optionalInt(o, "spawnWorldY");
  s.noTargetSeconds = numberAt(o, "noTargetSeconds").value_or(0);
  s.roamIdleSeconds = numberAt(o, "roamIdleSeconds").value_or(0);
  s.targetSwitchRemainingSeconds = numberAt(o, "targetSwitchRemainingSeconds").value_or(0);
  return s;
}

bj::object SavedSpawnCooldown::toJson() const {
  bj::object o;
  o["nodeKey"] = nodeKey;
  o["remainingSeconds"] = remainingSeconds;
  return o;
}

bj::object SavedMonsterWorld::toJson() const {
  bj::object o;
  bj::array liveJson, pending, floors;
  for (const SavedMonsterSnapshot& m : live) liveJson.push_back(m.toJson());
  for (const SavedSpawnCooldown& c : pendingRespawns) pending.push_back(c.toJson());
  for (int64_t f : floorsCaptured) floors.push_back(f);
  o["live"] = std::move(liveJson);
  o["pendingRespawns"] = std::move(pending);
  o["floorsCaptured"] = std::move(floors);
  o["spawnContentVersion"] = spawnContentVersion;
  if (savedAtEpochMs) o["savedAtEpochMs"] = *savedAtEpochMs;
  return o;
}

SavedMonsterWorld SavedMonsterWorld::fromJson(const bj::object& o) {
  SavedMonsterWorld w;
  // Catches the error here so that one damaged list does not cost the others.
  auto section = [&](std::string_view key) -> const bj::array* {
    try {
      return arrayAt(o, key);
    } catch (const codec::WireError& e) {
      WorldSimLog::warn(std::string("saved monster world: ") + e.what());
      return nullptr;
    }
  };
  if (const bj::array* a = section("live")) {
    for (const bj::value& v : *a) {
      try {
        if (!v.is_object()) throw codec::WireError("live", "an object");
        w.live.push_back(SavedMonsterSnapshot::fromJson(v.as_object()));
      } catch (const codec::WireError& e) {
        WorldSimLog::warn(std::string("saved monster skipped: ") + e.what());
      }
    }
  }
  if (const bj::array* a = section("pendingRespawns")) {
    for (const bj::value& v : *a) {
      try {
        const bj::object* c = v.if_object();
        if (!c) throw codec::WireError("pendingRespawns", "an object");
        const bj::value* key = c->if_contains("nodeKey");
        if (!key || !key->is_string()) throw codec::WireError("nodeKey", "a text");
        const auto seconds = numberAt(*c, "remainingSeconds");
        if (!seconds) throw codec::WireError("remainingSeconds", "a number");
        w.pendingRespawns.push_back({std::string(key->as_string()), *seconds});
      } catch (const codec::WireError& e) {
        WorldSimLog::warn(std::string("saved spawn cooldown skipped: ") + e.what());
      }
    }
  }
  if (const bj::array* a = section("floorsCaptured")) {
    for (const bj::value& v : *a) {
      if (v.is_int64()) {
        w.floorsCaptured.push_back(v.as_int64());
      } else if (v.is_double()) {
        w.floorsCaptured.push_back(truncateToInt(v.as_double()));
      } else if (v.is_uint64()) {
        // Boost.JSON's parser yields an unsigned value just for whole numbers above the int64
        // range, so this one is clamped to fit.
        w.floorsCaptured.push_back(clampToInt(v.as_uint64()));
      } else {
        WorldSimLog::warn("saved captured floor skipped: not a number");
      }
    }
  }
  try {
    // Both reads share one try: an unreadable save time also zeroes the version.
    w.spawnContentVersion = optionalInt(o, "spawnContentVersion").value_or(0);
    w.savedAtEpochMs = optionalInt(o, "savedAtEpochMs");
  } catch (const codec::WireError& e) {
    // Without a readable version the world is not compatible and is ignored.
    WorldSimLog::warn(std::string("saved monster world: ") + e.what());
    w.spawnContentVersion = 0;
  }
  return w;
}

// Versions must be equal, not merely recent enough, and a null world is refused.
bool isSavedMonsterWorldCompatible(const SavedMonsterWorld* world) {
  return world && world->spawnContentVersion == SavedMonsterWorld::kSpawnContentVersion;
}

InsertionOrderedMap<std::string, int64_t> spawnNodeRespawnDeadlines(const SavedMonsterWorld& world, int64_t now) {
  InsertionOrderedMap<std::string, int64_t> out;
  // Time spent offline counts toward the wait: saved at 100000 with 30 s left gives deadline
  // 130000, so 20 s remain at 110000 and none at 140000. The min covers a clock set back: saved at
  // 200000 but loaded at 110000, the wait ends at 140000 instead of 230000. Without a save time
  // the full wait starts now.
  const int64_t base = world.savedAtEpochMs ? std::min(now, *world.savedAtEpochMs) : now;
  for (const SavedSpawnCooldown& c : world.pendingRespawns) {
    // Written as a negation so that NaN is dropped along with zero and negative waits.
    if (!(c.remainingSeconds > 0)) continue;
    const int64_t deadline = base + roundHalfAway(c.remainingSeconds * 1000);
    if (deadline <= now) continue;
    if (int64_t* known = out.find(c.nodeKey)) {
      // When a node is listed twice, the later deadline wins.
      if (deadline > *known) *known = deadline;
    } else {
      out.set(c.nodeKey, deadline);
    }
  }
  return out;
}

void SpawnNodeRespawnCarryover::load(const SavedMonsterWorld& world, int64_t nowEpochMs) {
  _deadlines = spawnNodeRespawnDeadlines(world, nowEpochMs);
  // Starts afresh, then keeps hit points of wounded living monsters that have a spawn node: 40 of
  // 100 is kept, 100 of 100 is not.
  _hitPoints = {};
  for (const SavedMonsterSnapshot& m : world.live)
    if (m.spawnNodeKey && m.hp > 0 && m.hp < m.maxHp) _hitPoints.set(*m.spawnNodeKey, m.hp);
}

std::vector<SavedSpawnCooldown> SpawnNodeRespawnCarryover::unclaimed(int64_t now) const {
  std::vector<SavedSpawnCooldown> out;
  for (const auto& [key, deadline] : _deadlines) {
    // A deadline of 130000 asked at 110000 gives 20 s; one that has passed is left out, though it
    // stays in the map.
    if (deadline > now) out.push_back({key, double(deadline - now) / 1000});
  }
  return out;
}

std::vector<SavedSpawnCooldown> mergeSpawnCooldowns(const std::vector<SavedSpawnCooldown>& first,
                                                    const std::vector<SavedSpawnCooldown>& second) {
  // Keeps the longest wait per node, in order of first appearance: a 10, b 5 merged with a 20, c 3
  // gives a 20, b 5, c 3.
  InsertionOrderedMap<std::string, double> best;
  for (const auto* list : {&first, &second}) {
    for (const SavedSpawnCooldown& c : *list) {
      if (!(c.remainingSeconds > 0)) continue;
      if (double* known = best.find(c.nodeKey)) {
        if (c.remainingSeconds > *known) *known = c.remainingSeconds;
      } else {
        best.set(c.nodeKey, c.remainingSeconds);
      }
    }
  }
  std::vector<SavedSpawnCooldown> out;
  for (const auto& [key, seconds] : best) out.push_back({key, seconds});
  return out;
}

}  // namespace vorthune
