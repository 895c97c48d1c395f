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
  auto self = std::dynamic_pointer_cast<const Monster>(m.shared_from_this());
  auto [it, fresh] = _parkedAt.try_emplace(&m);
  if (fresh || it->second.monster.lock() != self) it->second = ParkedAt{self, _clock};
  _floors.insert(m.simFloor());
  if (m.parent()) m.removeFromParent();
}

void ParkedMonsters::parkFloor(int64_t floorId) {
  _scratch.assign(_creatures.monstersOnFloor(floorId).begin(), _creatures.monstersOnFloor(floorId).end());
  for (Monster* m : _scratch) park(*m);
  _scratch.clear();
}

bool ParkedMonsters::parked(const Monster& m) const { return _creatures.contains(m) && !m.parent(); }

void ParkedMonsters::bringBack(Monster& m) {
  double away = 0;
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
  const bool alive = m.netEntityId && _sim.holdsAlive && _sim.holdsAlive(*m.netEntityId);
  if (!inScene && !alive && _sim.clientPopulated && _sim.clientPopulated()) {
    _parkedAt.erase(&m);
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
        _sweptAt.erase(*it);
        it = _floors.erase(it);
        continue;
      }
      _sweepCursor = *it;
      return *it;
    }
    _sweepCursor.reset();
  }
  return std::nullopt;
}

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
    const double since = fresh ? dt : _clock - it->second;
    it->second = _clock;
    settleFloor(*other, viewedFloor, since);
  }
}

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
