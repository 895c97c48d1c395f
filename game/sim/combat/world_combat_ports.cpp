#include "sim/combat/world_combat_ports.h"

#include <algorithm>

#include "sim/combat/projectile_los.h"
#include "core/tile_geometry.h"

namespace vorthune {

void HeadlessWorldCombatPorts::forEachActorOnFloor(int64_t floorId, const ActorVisit& visit) {
  for (const auto& [id, a] : _w.actors) {
    if (a.floorId == floorId && a.ready) {
      if (auto s = _w.actor(id)) visit(*s);
    }
  }
}

void HeadlessWorldCombatPorts::forEachMonsterOnFloor(int64_t floorId, const MonsterVisit& visit) {
  _w.monsters.forEachOnFloor(floorId, [&](const HeadlessMonsterSnapshot& m) {
    // The table hands out its live records as const; the ports' contract is
    // the live record, and this is it (looking it up again by id cost a
    // hash per monster of every watched floor, every step).
    visit(const_cast<HeadlessMonsterSnapshot&>(m));
  });
}

void HeadlessWorldCombatPorts::forEachMonsterOnFloorIn(int64_t floorId, const ProcTileBox& box,
                                                       const MonsterVisit& visit) {
  if (box.empty()) return;
  // The table's area lists name the few records near the box; a visit must
  // not add or remove monsters. A visit that asks again gets a list of its
  // own: this one is borrowed for the walk.
  std::vector<HeadlessMonsterSnapshot*> near;
  near.swap(_nearRecords);
  _w.monsters.recordsInTiles(floorId, box.minX, box.minY, box.maxX, box.maxY, near);
  for (HeadlessMonsterSnapshot* m : near) {
    if (m->alive) visit(*m);
  }
  near.clear();
  if (near.capacity() > _nearRecords.capacity()) near.swap(_nearRecords);
}

std::optional<ActorHitApply> HeadlessWorldCombatPorts::applyActorHit(const std::string& actorId, int64_t damage,
                                                                     const ActorHitOptions& o) {
  return _w.applyActorHit(actorId, damage, o);
}

int64_t HeadlessWorldCombatPorts::applyMonsterDamage(int64_t entityId, int64_t damage, bool sharedFate) {
  const int64_t dealt = _w.applyMonsterDamage(entityId, damage, sharedFate);
  recordMonsterDamagedThisTick(entityId, dealt);
  return dealt;
}

bool HeadlessWorldCombatPorts::setActorHp(const std::string& actorId, int64_t hp) { return _w.setActorHp(actorId, hp); }

bool HeadlessWorldCombatPorts::projectileLineClear(int64_t floorId, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x0 == x1 && y0 == y1) return true;
  if (_w.magicWallOverlays.empty()) {
    // The common case: one array read a tile, no wall lookups.
    const ObstacleLayer* layer = _w.floorObstacles(floorId);
    if (!layer) return true;
    return projectile_los::segmentClear([layer](int64_t x, int64_t y) { return layer->blocksProjectile(x, y); },
                                        x0, y0, x1, y1);
  }
  return projectile_los::segmentClear(
      [this, floorId](int64_t x, int64_t y) { return _w.blocksProjectileTile(floorId, x, y); }, x0, y0, x1, y1);
}

std::pair<int64_t, int64_t> HeadlessWorldCombatPorts::projectileImpactTile(int64_t floorId, int64_t x0, int64_t y0,
                                                                           int64_t x1, int64_t y1) {
  const auto t = projectile_los::resolveProjectileImpactTile(
      [this, floorId](int64_t x, int64_t y) { return _w.blocksProjectileTile(floorId, x, y); }, x0, y0, x1, y1);
  return {t.x, t.y};
}

Rng& worldCombatRandom(HeadlessDungeonState& world) { return world.combatRandom; }

}  // namespace vorthune
