/*
 * Picks and converts monsters for a save, vets each saved one on the way back, works out how
 * densely and around which reserved tiles a floor is filled, and looks after monsters on floors
 * out of view. The save and spawn rules are free functions without state; the floor rules accept a
 * null view for no open instance. ParkedMonsters keeps one record per parked monster, stamped with
 * its own clock. park takes a monster out of the scene; settle later removes it, plays out its
 * death or brings it back. update settles the viewed floor and at most one other floor a frame.
 */
#include "components/game/world/monster_world_capture.h"

#include <algorithm>
#include <cmath>

#include "dungeon/dungeon_classes.h"
#include "dungeon/dungeon_depth.h"
#include "imports/dungeon_class_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/parked_monsters.h"

namespace vorthune {

// The floor list starts from the spawned floors, so a floor whose monsters were all skipped still
// counts as captured. The set drops duplicates and gives the order: spawned floors 2 and 4, a
// living monster on 7 and bridge floor 2 give 2, 4, 7.
SavedMonsterWorld captureMonsterWorld(const std::vector<MonsterCaptureRow>& monsters,
                                      const std::set<int64_t>& spawnedFloorIds,
                                      const std::vector<int64_t>& bridgeCapturedFloors,
                                      std::vector<SavedSpawnCooldown> pendingRespawns, int64_t nowEpochMs) {
  SavedMonsterWorld out;
  std::set<int64_t> floors = spawnedFloorIds;
  for (const MonsterCaptureRow& m : monsters) {
    if (m.dead || m.hp < 1 || m.summon) continue;
    SavedMonsterSnapshot s;
    s.spriteId = m.creatureId;
    s.floorId = m.floorId;
    // Rounds to the nearest whole number, halves away from zero: 10.5 becomes 11 and -10.5 becomes
    // -11.
    s.worldX = int64_t(std::round(m.x));
    s.worldY = int64_t(std::round(m.y));
    s.hp = m.hp;
    s.maxHp = m.maxHp;
    s.spawnNodeKey = m.spawnNodeKey;
    out.live.push_back(std::move(s));
    floors.insert(m.floorId);
  }
  floors.insert(bridgeCapturedFloors.begin(), bridgeCapturedFloors.end());
  out.floorsCaptured.assign(floors.begin(), floors.end());
  out.pendingRespawns = std::move(pendingRespawns);
  out.spawnContentVersion = SavedMonsterWorld::kSpawnContentVersion;
  out.savedAtEpochMs = nowEpochMs;
  return out;
}

// The position in floorIds is the depth: with ids {40, 41}, floor 41 has depth 1. A floor outside
// the instance gives none, which callers must tell apart from depth 0.
std::optional<int64_t> SpawnInstanceView::depthOf(int64_t floorId) const {
  auto it = std::find(floorIds.begin(), floorIds.end(), floorId);
  if (it == floorIds.end()) return std::nullopt;
  return int64_t(it - floorIds.begin());
}

SpawnInstanceView spawnInstanceViewOf(const DungeonInstance& instance) {
  SpawnInstanceView v;
  v.dungeonClass = &instance.classDef;
  v.floorIds = instance.floorIds;
  v.levelCount = instance.levelCount;
  // One entry per floor goes into each list, in floor order, so that the lists can be indexed by
  // depth.
  for (const GeneratedFloorData& f : instance.floors) {
    v.startTiles.push_back({f.startX, f.startY});
    v.stairDownTiles.push_back({f.stairDownX, f.stairDownY});
    // A floor without a stair up gets an empty entry; leaving it out would shift the tiles of all
    // deeper floors by one depth.
    v.stairUpTiles.push_back(f.stairUpX && f.stairUpY ? std::optional<TileXY>(TileXY{*f.stairUpX, *f.stairUpY})
                                                      : std::nullopt);
  }
  if (!instance.floors.empty()) v.bossEntryTile = instance.deepestBossEntry();
  return v;
}

int64_t monstersPerZoneForFloor(int64_t floorId, const SpawnInstanceView* instance) {
  if (!instance || !instance->dungeonClass) return 6;
  const DungeonClassDef& c = *instance->dungeonClass;
  if (auto depth = instance->depthOf(floorId))
    return DungeonClassDepth::monstersPerZoneAtDepth(c, *depth, instance->levelCount);
  // Zero and negative counts go out unchanged; the max below would turn them into 1.
  if (c.monstersPerZone <= 0) return c.monstersPerZone;
  // Adding one before the whole-number division rounds up: 5 gives 3, 4 gives 2 and 1 stays 1.
  return std::max<int64_t>(1, (c.monstersPerZone + 1) / 2);
}

double swarmTightnessForFloor(int64_t floorId, const SpawnInstanceView* instance) {
  if (!instance) return 0;
  auto depth = instance->depthOf(floorId);
  return depth ? DungeonDepth::swarmTightness(instance->levelCount, *depth) : 0;
}

std::vector<TileXY> spawnReserveTiles(int64_t floorId, const DungeonFloor* floor, const SpawnInstanceView* instance) {
  std::vector<TileXY> out;
  // Keeps the first appearance of a tile, so the order of the add calls is the order of the
  // result.
  auto add = [&](TileXY t) {
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  if (floor) {
    add({floor->startX, floor->startY});
    for (const auto& s : floor->stairs) add({s.x, s.y});
  }
  if (instance) {
    if (auto depth = instance->depthOf(floorId)) {
      // The depth comes from floorIds but the tiles from the generated floors, so each list is
      // checked against it separately. A shorter list just reserves fewer tiles.
      const size_t d = size_t(*depth);
      if (d < instance->startTiles.size()) add(instance->startTiles[d]);
      if (d < instance->stairDownTiles.size()) add(instance->stairDownTiles[d]);
      if (d < instance->stairUpTiles.size() && instance->stairUpTiles[d]) add(*instance->stairUpTiles[d]);
      // With three floor ids the deepest has d = 2, as 2 + 1 == 3.
      const bool deepest = d + 1 == instance->floorIds.size();
      if (deepest && instance->dungeonClass && instance->dungeonClass->bossCreatureId && instance->bossEntryTile)
        add(*instance->bossEntryTile);
    }
  }
  return out;
}

// A spawn node key is checked whenever the floor's nodes are known, and a failure there refuses
// the monster on any floor. Only then does the floor id count: from -999 upward the monster is
// accepted, while at -1000 and below it must be the instance's boss or stand in the allowed list.
bool restoreSavedMonster(const SavedMonsterSnapshot& s, const RestoreCheck& check) {
  if (!check.knownMonster) return false;
  if (s.spawnNodeKey && check.nodes) {
    // The key leads to a position in the node list, so after a change of the list it may point at
    // another node or past the end. With 12 nodes, index 12 is refused, and so is a node that
    // belongs to another creature.
    std::optional<int64_t> index = spawn_node_rules::spawnNodeIndexFromKey(*s.spawnNodeKey);
    if (!index || *index < 0 || *index >= int64_t(check.nodes->size())) return false;
    if ((*check.nodes)[size_t(*index)].creatureId != s.spriteId) return false;
    const MapSpawnNode* node = spawn_node_rules::spawnNodeForKey(s.spawnNodeKey, check.nodes);
    if (node && !spawn_node_rules::spawnNodeInSeason(*node, check.inSeason)) return false;
  }
  if (s.floorId >= -999) return true;
  if (check.instanceBossId && *check.instanceBossId == s.spriteId) return true;
  return check.allowedCreatures &&
         std::find(check.allowedCreatures->begin(), check.allowedCreatures->end(), s.spriteId) !=
             check.allowedCreatures->end();
}

int64_t restoredHitPoints(const SavedMonsterSnapshot& s) {
  // The upper bound is raised to 1 first, because std::clamp needs a lower bound no greater than
  // the upper. Saved 250 of 200 comes back as 200, and 0 of 0 as 1.
  const int64_t maxHp = std::max<int64_t>(1, s.maxHp);
  return std::clamp<int64_t>(s.hp, 1, maxHp);
}

// ---- parked monsters (the monsters of floors out of view)


void ParkedMonsters::park(Monster& m) {
  m.cancelMovement();
  m.setTarget(nullptr);
  m.clearMovementState();
  // Numbers and splashes of the floor left behind would play out stale on return.
  m.damageNumbers.clear();
  m.hitSplashes.clear();
  auto self = std::dynamic_pointer_cast<const Monster>(m.shared_from_this());
  auto [it, fresh] = _parkedAt.try_emplace(&m);
  // Records are keyed by address, and a new monster may get the address of a destroyed one, so the
  // weak pointer is compared too. Parking the same monster twice keeps the first record and its
  // earlier start time.
  if (fresh || it->second.monster.lock() != self) {
    const bool alive = m.netEntityId && _sim.holdsAlive(*m.netEntityId);
    it->second = ParkedAt{self, _clock, alive};
  }
  // Enters the floor into the sweep: nextSweptFloor picks only from this set.
  _floors.insert(m.simFloor());
  if (m.parent()) m.removeFromParent();
}

void ParkedMonsters::parkFloor(int64_t floorId) {
  // The buffer is shared with settleFloor, so neither may run inside the other's loop; the inner
  // one would overwrite the list being walked.
  _scratch.assign(_creatures.monstersOnFloor(floorId).begin(), _creatures.monstersOnFloor(floorId).end());
  for (Monster* m : _scratch) park(*m);
  _scratch.clear();
}

void ParkedMonsters::bringBack(Monster& m) {
  double away = 0;
  // Parked at clock 40 and brought back at 55, a monster has 15 seconds of status effects to catch
  // up. An expired record belonged to another monster at this address and counts as 0. The record
  // goes in both cases, so the next park starts afresh.
  if (auto it = _parkedAt.find(&m); it != _parkedAt.end()) {
    if (!it->second.monster.expired()) away = std::max(0.0, _clock - it->second.since);
    _parkedAt.erase(it);
  }
  auto self = std::dynamic_pointer_cast<Creature>(m.shared_from_this());
  if (!self) return;
  _creatures.addCreature(self);
  // Stuns, slows, bleeding and taunts ran on while the floor was away.
  if (away > 0) m.tickStatusEffects(away);
}

void ParkedMonsters::settle(Monster& m, int64_t viewedFloor, double dtForDying) {
  const bool inScene = m.parent() != nullptr;
  const bool alive = m.netEntityId && _sim.holdsAlive(*m.netEntityId);
  auto record = _parkedAt.find(&m);
  if (record != _parkedAt.end() && alive) record->second.seenAlive = true;
  // A monster parked before the simulation held it alive is not judged gone until it has been seen
  // alive once. Without a record there is nothing to wait for.
  const bool known = record == _parkedAt.end() || record->second.seenAlive;
  // Removal also waits for a populated client. The record is erased first, and m is not touched
  // after removeCreature.
  if (!inScene && !alive && known && _sim.clientPopulated()) {
    if (record != _parkedAt.end()) _parkedAt.erase(record);
    _creatures.removeCreature(m);
    return;
  }
  if (m.simFloor() != viewedFloor) {
    // A death begun off view runs to its end.
    if (m.dead() && !m.deathFinished() && dtForDying > 0) m.update(dtForDying);
    return;
  }
  // A monster refused here stays parked and is tried again at the next settle of its floor.
  if (!inScene && !m.dead() && alive && _creatures._mayApplyViewedMapOccupancy(m)) bringBack(m);
}

void ParkedMonsters::settleFloor(int64_t floorId, int64_t viewedFloor, double dtForDying) {
  // A settle may remove monsters from the floor's list: walk a copy (kept
  // for its capacity; a settle never comes back in here).
  const auto& list = _creatures.monstersOnFloor(floorId);
  if (list.empty()) return;
  _scratch.assign(list.begin(), list.end());
  // Monsters the manager has dropped since the copy was taken are passed over.
  for (Monster* m : _scratch)
    if (_creatures.contains(*m)) settle(*m, viewedFloor, dtForDying);
  _scratch.clear();
}

std::optional<int64_t> ParkedMonsters::nextSweptFloor(int64_t viewedFloor) {
  // The floor after the last one swept, in id order, wrapping round; a floor
  // that has no monsters left drops out of the turn.
  for (int pass = 0; pass < 2 && !_floors.empty(); ++pass) {
    auto it = _sweepCursor ? _floors.upper_bound(*_sweepCursor) : _floors.begin();
    for (; it != _floors.end();) {
      if (*it == viewedFloor) {
        ++it;
        continue;
      }
      if (_creatures.monstersOnFloor(*it).empty()) {
        // The sweep time goes with the floor, so a floor that fills again counts as fresh in
        // update.
        _sweptAt.erase(*it);
        it = _floors.erase(it);
        continue;
      }
      _sweepCursor = *it;
      return *it;
    }
    // The second pass starts from the lowest id, so floors before the cursor get their turn. With
    // floors 3, 5 and 9, the cursor at 5 and 9 on view, the first pass finds nothing and the
    // second returns 3.
    _sweepCursor.reset();
  }
  return std::nullopt;
}

// Drops records whose monster is destroyed, no longer held by the manager or already back in the
// scene. The locked pointer keeps the monster alive while it is tested.
void ParkedMonsters::forgetGoneRecords() {
  for (auto it = _parkedAt.begin(); it != _parkedAt.end();) {
    auto m = it->second.monster.lock();
    if (!m || !_creatures.contains(*m) || m->parent())
      it = _parkedAt.erase(it);
    else
      ++it;
  }
}

void ParkedMonsters::update(double dt, int64_t viewedFloor) {
  if (dt > 0) _clock += dt;
  settleFloor(viewedFloor, viewedFloor, dt);
  if (auto other = nextSweptFloor(viewedFloor)) {
    auto [it, fresh] = _sweptAt.try_emplace(*other, _clock);
    // Hands over the whole time since the floor's last turn, so that deaths off view keep their
    // speed although the floors take turns: four floors at 0.05 a frame get 0.2 each on every
    // fourth frame. A first turn has no earlier time and uses dt.
    const double since = fresh ? dt : _clock - it->second;
    it->second = _clock;
    settleFloor(*other, viewedFloor, since);
  }
}

// Settles the viewed floor and all floors of the sweep at once. The time passed is zero, so
// monsters may be removed or brought back but no death moves on.
void ParkedMonsters::sweepAll(int64_t viewedFloor) {
  settleFloor(viewedFloor, viewedFloor, 0);
  const std::vector<int64_t> floors(_floors.begin(), _floors.end());
  for (int64_t f : floors) {
    if (f == viewedFloor) continue;
    settleFloor(f, viewedFloor, 0);
    _sweptAt[f] = _clock;
  }
  forgetGoneRecords();
}

}  // namespace vorthune
