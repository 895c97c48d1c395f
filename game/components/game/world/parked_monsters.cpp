#include "components/game/world/parked_monsters.h"

#include <algorithm>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"

namespace vorthune {

void ParkedMonsters::park(Monster& m) {
  m.cancelMovement();
  m.setTarget(nullptr);
  m.clearMovementState();
  // Numbers and splashes of the floor left behind would play out stale on return.
  m.damageNumbers.clear();
  m.hitSplashes.clear();
  if (!m.parkedSince) m.parkedSince = _clock;
  if (m.parent()) m.removeFromParent();
}

void ParkedMonsters::parkFloor(int64_t floorId) {
  _scratch.assign(_creatures.monstersOnFloor(floorId).begin(), _creatures.monstersOnFloor(floorId).end());
  for (Monster* m : _scratch) park(*m);
  _scratch.clear();
}

bool ParkedMonsters::parked(const Monster& m) const { return _creatures.contains(m) && !m.parent(); }

void ParkedMonsters::bringBack(Monster& m) {
  const double away = m.parkedSince ? std::max(0.0, _clock - *m.parkedSince) : 0.0;
  m.parkedSince.reset();
  auto self = std::dynamic_pointer_cast<Creature>(m.shared_from_this());
  if (!self) return;
  _creatures.addCreature(self);
  // Stuns, slows, bleeding and taunts ran on while the floor was away.
  if (away > 0) m.tickStatusEffects(away);
}

void ParkedMonsters::settle(Monster& m, int64_t viewedFloor, double dtForDying) {
  const bool inScene = m.parent() != nullptr;
  const bool alive = m.netEntityId && _sim.holdsAlive && _sim.holdsAlive(*m.netEntityId);
  if (!inScene && !alive && _sim.clientPopulated && _sim.clientPopulated()) {
    _creatures.removeCreature(m);
    return;
  }
  if (m.simFloor() != viewedFloor) {
    // A death begun off view runs to its end.
    if (m.dead() && !m.deathFinished() && dtForDying > 0) m.update(dtForDying);
    return;
  }
  if (!inScene && !m.dead() && alive && _creatures._mayApplyViewedMapOccupancy(m)) bringBack(m);
}

void ParkedMonsters::settleFloor(int64_t floorId, int64_t viewedFloor, double dtForDying) {
  // A settle may remove monsters from the floor's list: walk a copy (kept
  // for its capacity; a settle never comes back in here).
  const auto& list = _creatures.monstersOnFloor(floorId);
  if (list.empty()) return;
  _scratch.assign(list.begin(), list.end());
  for (Monster* m : _scratch)
    if (_creatures.contains(*m)) settle(*m, viewedFloor, dtForDying);
  _scratch.clear();
}

std::optional<int64_t> ParkedMonsters::nextSweptFloor(int64_t viewedFloor) {
  _creatures.monsterFloorIds(_floors);
  std::optional<int64_t> next, first;
  for (int64_t f : _floors) {
    if (f == viewedFloor) continue;
    if (!first || f < *first) first = f;
    if (_sweepCursor && f > *_sweepCursor && (!next || f < *next)) next = f;
  }
  _sweepCursor = next ? next : first;
  return _sweepCursor;
}

void ParkedMonsters::update(double dt, int64_t viewedFloor) {
  if (dt > 0) _clock += dt;
  settleFloor(viewedFloor, viewedFloor, dt);
  if (auto other = nextSweptFloor(viewedFloor)) {
    auto [it, fresh] = _sweptAt.try_emplace(*other, _clock);
    const double since = fresh ? dt : _clock - it->second;
    it->second = _clock;
    settleFloor(*other, viewedFloor, since);
  }
}

void ParkedMonsters::sweepAll(int64_t viewedFloor) {
  _creatures.monsterFloorIds(_floors);
  const std::vector<int64_t> floors = _floors;
  for (int64_t f : floors) {
    settleFloor(f, viewedFloor, 0);
    _sweptAt[f] = _clock;
  }
}

}  // namespace vorthune
