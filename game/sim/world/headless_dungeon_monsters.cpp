// Monsters in the world model: records from balance values, their tile
// claims, walk tests, moves with rollback, the push off closing doors, the
// corpse sweep, shots in flight and the combat questions about players.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

#include "core/game_ids.h"
#include "imports/creature_balance.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {
// Keeps the monster table, its position lists and the tile claims in step through a monster's
// whole life. spawnMonster files the record and claims its tile, tryMoveMonsterToTile or a
// position write followed by reconcileMonsterOccupancy moves both, and unregisterMonster takes the
// monster out of every table that knows its id. The corpse sweep works on the same table and
// removes the dead through that last method. Shots in flight are kept in their own list, and the
// combat questions read both the monsters' targets and those shots.
constexpr double kDeadMonsterSweepSeconds = 10;
constexpr double kCorpseSeconds = 60;

int64_t sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
}  // namespace

// Files a record and claims its tile. It throws logic_error if the id is taken, before the table
// is touched, so a caller may catch it and carry on. The record starts alive whatever its health,
// and a caller that restores a corpse has to clear the flag itself.
int64_t HeadlessDungeonState::spawnMonster(const MonsterSpawn& s) {
  const int64_t maxHp = s.maxHp.value_or(s.hp);
  int64_t experience = s.experienceReward;
  if (const HiddenPocket* pocket = hiddenPocketAt(s.floorId, s.tileX, s.tileY); pocket && pocket->xpBonusPct > 0) {
    // The bonus is worked out in whole numbers and rounds down: 55 experience with 25 percent is
    // 6875 / 100, which gives 68.
    experience = experience * (100 + pocket->xpBonusPct) / 100;
  }
  const int64_t id = s.entityId ? *s.entityId : nextEntityId++;
  if (monsters.contains(id)) {
    throw std::logic_error("Monster entity id " + std::to_string(id) + " is already registered");
  }
  // Keeps the counter ahead of ids chosen by the caller: with the counter at 20, id 500 moves it
  // to 501, so a later automatic id does not run into it.
  if (s.entityId && nextEntityId < *s.entityId + 1) nextEntityId = *s.entityId + 1;

  HeadlessMonsterSnapshot m;
  m.entityId = id;
  m.floorId = s.floorId;
  m.worldX = double(s.tileX * kTileSize);
  m.worldY = double(s.tileY * kTileSize);
  m.hp = s.hp;
  m.maxHp = maxHp;
  m.alive = true;
  m.spriteId = s.spriteId;
  m.name = s.name;
  m.experienceReward = experience;
  m.damage = s.damage;
  m.speed = s.speed;
  m.ai = s.ai;
  m.attackRangeTiles = s.attackRangeTiles;
  m.kiteDistanceTiles = s.kiteDistanceTiles;
  m.targetSwitchIntervalSeconds = s.targetSwitchIntervalSeconds;
  m.targetSwitchRemainingSeconds = s.targetSwitchRemainingSeconds;
  m.rangedAttacks = s.rangedAttacks;
  m.healingSpells = s.healingSpells;
  m.specialSpellIds = s.specialSpellIds.value_or(std::vector<int64_t>{});
  m.armor = s.armor;
  m.resistances = s.resistances;
  m.disposition = s.disposition;
  m.spawnNodeKey = s.spawnNodeKey;
  m.noTargetSeconds = s.noTargetSeconds;
  m.roamIdleSeconds = s.roamIdleSeconds;
  // Without a home position of its own, the monster's home is the corner of the tile it spawns on.
  m.spawnWorldX = s.homeWorldX.value_or(m.worldX);
  m.spawnWorldY = s.homeWorldY.value_or(m.worldY);
  monsters.set(id, std::move(m));
  reconcileMonsterOccupancy(id);
  return id;
}

// Removes the id from every table that is keyed by it, so a monster later registered under the
// same id does not inherit old credit, summons or death times. A new table keyed by monster id
// needs a line here too. References to the record are invalid afterwards.
void HeadlessDungeonState::unregisterMonster(int64_t entityId) {
  clearMonsterOccupancy(entityId);
  monsters.erase(entityId);
  monsterHealRuntimes.erase(entityId);
  monsterSpecialSpellRuntimes.erase(entityId);
  monsterSpellSummons.forgetMinion(entityId);
  monsterHitCredit.forget(entityId);
  std::optional<std::string> owner;
  // The map runs from owner to summon, so the owner of this monster has to be found by its value.
  for (const auto& [ownerId, summonId] : summons) {
    if (summonId == entityId) {
      owner = ownerId;  // a copy: erasing must not read the key it frees
      break;
    }
  }
  if (owner) summons.erase(*owner);
  monsterDeathSeenAt.erase(entityId);
  instanceBossEntityIds.remove(entityId);
  deathLootDropped.remove(entityId);
  bossContributions.clear(entityId);
  bossSummonRecords.erase(entityId);
}

// Brings the lists and the tile claim up to date after a position or the alive flag was written
// directly. The old claim is released first, and a dead or missing monster gets no new one, so
// corpses do not hold their tile.
void HeadlessDungeonState::reconcileMonsterOccupancy(int64_t entityId) {
  // Every move of a monster passes here or through tryMoveMonsterToTile:
  // the table's floor and area lists follow it.
  monsters.notePosition(entityId);
  const std::string occupant = monsterOccupantId(entityId);
  occupancy.release(occupant);
  const HeadlessMonsterSnapshot* m = monsters.find(entityId);
  if (!m || !m->alive) return;
  occupancy.reconcileAuthoritativeOccupancy(m->floorId, occupant, m->tileX(), m->tileY(), true);
}

void HeadlessDungeonState::clearMonsterOccupancy(int64_t entityId) { occupancy.release(monsterOccupantId(entityId)); }

// Tries a step and leaves the monster where it was if the tile is refused. The argument must be
// the record in the table and not a copy, as the assert checks, because noteMove files that record
// by its position.
bool HeadlessDungeonState::tryMoveMonsterToTile(HeadlessMonsterSnapshot& m, int64_t tileX, int64_t tileY) {
  assert(monsters.find(m.entityId) == &m);
  if (!m.alive) return false;
  const double oldX = m.worldX, oldY = m.worldY;
  m.worldX = double(tileX * kTileSize);
  m.worldY = double(tileY * kTileSize);
  // A step on its floor: the table refiles only a step into another area.
  monsters.noteMove(m, oldX, oldY);
  if (occupancy.tryMoveMonster(m.floorId, m.entityId, tileX, tileY)) return true;
  m.worldX = oldX;
  m.worldY = oldY;
  // Undoes the first noteMove: the refused tile is now passed as the old position, so the area
  // lists return to where they were.
  monsters.noteMove(m, double(tileX * kTileSize), double(tileY * kTileSize));
  return false;
}

// Doors and sanctuaries stop a monster in every case, wards only if it cannot cross them.
// canMonsterWalkTile asks the same three questions first but ends in canWalkTile, with stairs
// forbidden.
bool HeadlessDungeonState::canMonsterCornerCutTile(int64_t floorId, int64_t x, int64_t y, bool crossesWards) const {
  if (isDoorTile(floorId, x, y)) return false;
  if (inSanctuary(floorId, x, y)) return false;
  if (!crossesWards && wardBlocksMonster(floorId, x, y)) return false;
  return canCornerCutTile(floorId, x, y, false);
}

bool HeadlessDungeonState::canMonsterWalkTile(int64_t floorId, int64_t x, int64_t y,
                                              std::optional<int64_t> exceptMonsterId, bool crossesWards) const {
  if (isDoorTile(floorId, x, y)) return false;
  if (inSanctuary(floorId, x, y)) return false;
  if (!crossesWards && wardBlocksMonster(floorId, x, y)) return false;
  WalkExceptions except;
  except.allowStairs = false;
  except.monsterId = exceptMonsterId;
  return canWalkTile(floorId, x, y, except);
}

bool HeadlessDungeonState::canMonsterPathTile(int64_t floorId, int64_t x, int64_t y, int64_t goalX, int64_t goalY,
                                              bool crossesWards) const {
  // A path may end in an open doorway where its target stands.
  if (x == goalX && y == goalY && isOpenDoorGid(doorGidAt(floorId, x, y)))
    return canCornerCutTile(floorId, x, y, false);
  return canMonsterCornerCutTile(floorId, x, y, crossesWards);
}

// Clears a doorway by moving each monster on it to a nearby tile and returns one slide event for
// each monster moved. The reference position decides which side is tried first.
SimEvents HeadlessDungeonState::pushMonstersOffDoorTile(int64_t floorId, int64_t doorX, int64_t doorY, int64_t refX,
                                                        int64_t refY) {
  SimEvents out;
  // Ids are gathered before anything moves, because a move changes the floor lists being walked.
  std::vector<int64_t> standing;
  monsters.forEachOnFloor(floorId, [&](const HeadlessMonsterSnapshot& m) {
    if (m.tileX() == doorX && m.tileY() == doorY) standing.push_back(m.entityId);
  });
  if (standing.empty()) return out;

  const ObstacleLayer* layer = floorObstacles(floorId);
  auto isDoorAt = [&](int64_t x, int64_t y) { return isDoorGid(doorGidAt(floorId, x, y)); };
  const DoorKind kind = DoorFacing::kindAt(doorX, doorY, isDoorAt, layer);
  std::array<TileXY, 2> approach = DoorFacing::approachTiles(doorX, doorY, kind);
  auto manhattan = [&](const TileXY& t) { return std::abs(t.x - refX) + std::abs(t.y - refY); };
  // The approach tile farther from the reference position comes first. For a door at 5,5 with
  // approach tiles 5,4 and 5,6 and the reference at 5,4, the distances are 0 and 2, so 5,6 leads.
  // The stable sort keeps the given order on a tie.
  std::stable_sort(approach.begin(), approach.end(),
                   [&](const TileXY& a, const TileXY& b) { return manhattan(a) > manhattan(b); });
  std::vector<TileXY> candidates(approach.begin(), approach.end());
  // The four neighbours follow as second choices; a tile that repeats an approach tile is merely
  // tested twice.
  candidates.push_back({doorX, doorY - 1});
  candidates.push_back({doorX, doorY + 1});
  candidates.push_back({doorX - 1, doorY});
  candidates.push_back({doorX + 1, doorY});

  for (int64_t id : standing) {
    HeadlessMonsterSnapshot* m = monsters.find(id);
    if (!m) continue;
    std::optional<TileXY> target;
    WalkExceptions except;
    except.monsterId = id;
    for (const TileXY& c : candidates) {
      if (c.x == doorX && c.y == doorY) continue;
      if (isDoorAt(c.x, c.y)) continue;
      if (canWalkTile(floorId, c.x, c.y, except)) {
        target = c;
        break;
      }
    }
    if (!target) {
      // Fallback: the approach tile farthest from the player, if it is on the map.
      const TileXY& far = approach.front();
      const bool onMap = !layer || (far.x >= 0 && far.y >= 0 && far.x < layer->width() && far.y < layer->height());
      if (!isDoorAt(far.x, far.y) && onMap) target = far;
    }
    // With no target the monster stays in the doorway and sends no event.
    if (!target) continue;
    const double oldX = m->worldX, oldY = m->worldY;
    m->worldX = double(target->x * kTileSize);
    m->worldY = double(target->y * kTileSize);
    // Claiming the new tile inside the loop matters when several monsters stand in the doorway,
    // since the next one's walk test runs after this claim.
    reconcileMonsterOccupancy(id);
    const double dx = m->worldX - oldX, dy = m->worldY - oldY;
    const double d = std::sqrt(dx * dx + dy * dy);
    EntitySnapshotEvent e;
    fillMonsterSnapshotBase(e, *m);
    e.fromX = oldX;
    e.fromY = oldY;
    e.dirX = sign(dx);
    e.dirY = sign(dy);
    // The speed makes the slide last 0.2 seconds whatever its length: a push of 32 pixels gives
    // 160 per second. A distance of 0 gives speed 0.
    e.speed = d > 0 ? d / 0.2 : 0;
    e.moving = true;
    e.forceLongSlide = true;
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

// Removes corpses in sweeps at least ten seconds apart. Age counts from the first sweep that sees
// the monster dead, not from the death itself. With sweeps every ten seconds, a death at 103 is
// stamped at 110 and the corpse is removed at 170.
SimEvents HeadlessDungeonState::tickDeadMonsterCleanup(double dt) {
  if (dt > 0) deadMonsterSweepAccumulator += dt;
  if (deadMonsterSweepAccumulator < kDeadMonsterSweepSeconds) return {};
  deadMonsterSweepAccumulator = 0;
  const double now = simClockSeconds;
  std::vector<int64_t> selected;
  for (const auto& [id, m] : monsters) {
    if (m.alive) continue;
    // putIfAbsent returns the stamp already stored, so later sweeps measure from the first one.
    const double stamp = monsterDeathSeenAt.putIfAbsent(id, now);
    if (now - stamp >= kCorpseSeconds) selected.push_back(id);
  }
  // Stamps of monsters that are gone or alive again are dropped; otherwise a second death would
  // count from the first and the corpse would vanish too early.
  for (int64_t id : monsterDeathSeenAt.keys()) {
    const HeadlessMonsterSnapshot* m = monsters.find(id);
    if (!m || m->alive) monsterDeathSeenAt.erase(id);
  }
  SimEvents out;
  for (int64_t id : selected) {
    unregisterMonster(id);
    EntityDespawnedEvent e;
    e.entityId = id;
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

// Counts every shot down and hands over those that are due, in the order they were queued. They
// leave the pending list here, so the caller has to apply them. A shot that reaches exactly 0 is
// due: with a dt of 0.1, one at 0.3 stays at about 0.2.
std::vector<PendingMonsterRangedImpact> HeadlessDungeonState::drainReadyMonsterRangedImpacts(double dt) {
  std::vector<PendingMonsterRangedImpact> ready;
  if (pendingMonsterRangedImpacts.empty()) return ready;
  // Kept shots slide down in place; moving a shot onto itself would empty
  // its target id.
  auto keep = pendingMonsterRangedImpacts.begin();
  for (auto it = pendingMonsterRangedImpacts.begin(); it != pendingMonsterRangedImpacts.end(); ++it) {
    it->secondsToImpact -= dt;
    if (it->secondsToImpact > 0) {
      if (keep != it) *keep = std::move(*it);
      ++keep;
    } else {
      ready.push_back(std::move(*it));
    }
  }
  pendingMonsterRangedImpacts.erase(keep, pendingMonsterRangedImpacts.end());
  return ready;
}

// Drops every shot still flying at this actor, so none of them lands later or keeps the actor in
// combat through monsterTargetsActor.
void HeadlessDungeonState::clearPendingMonsterRangedImpactsFor(const std::string& actorId) {
  std::erase_if(pendingMonsterRangedImpacts,
                [&](const PendingMonsterRangedImpact& s) { return s.targetActorId == actorId; });
}

// True while a living monster on the actor's floor targets the actor or has a shot on its way to
// them. An empty id, an unknown actor and a dead one all give false.
bool HeadlessDungeonState::monsterTargetsActor(const std::string& actorId) const {
  if (actorId.empty()) return false;
  const HeadlessActor* a = actors.find(actorId);
  if (!a || a->hp <= 0) return false;
  bool found = false;
  monsters.forEachTargeting(actorId, [&](const HeadlessMonsterSnapshot& m) {
    if (!found && m.alive && m.hp > 0 && m.floorId == a->floorId) found = true;
  });
  if (found) return true;
  // A monster may have turned to another target after firing, so its shot is checked separately.
  // It counts only while the shooter is registered, alive and on the actor's floor.
  for (const PendingMonsterRangedImpact& shot : pendingMonsterRangedImpacts) {
    if (shot.targetActorId != actorId) continue;
    const HeadlessMonsterSnapshot* m = monsters.find(shot.entityId);
    if (m && m->alive && m->hp > 0 && m->floorId == a->floorId) return true;
  }
  return false;
}

// The values stored on the actor are tested first, and monsters and shots are searched only if
// neither decides.
bool HeadlessDungeonState::actorEngagedWithMonsters(const HeadlessActor& a) const {
  if (a.combatStatusRemaining > 0 || a.monstersTargeting) return true;
  return monsterTargetsActor(a.id);
}

// Wider than actorEngagedWithMonsters: a running fight status is enough by itself, even with no
// monster involved.
bool HeadlessDungeonState::actorInCombat(const HeadlessActor& a) const {
  return a.fightStatusRemaining > 0 || actorEngagedWithMonsters(a);
}

}  // namespace vorthune
