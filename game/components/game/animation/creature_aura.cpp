/*
 * Runs an aura from mount to removal, with a shared table that maps creature and orbit style to
 * the running one. Mounting either extends that aura and ends the newcomer, or tries for a glow.
 * Each update then checks the creature and status before it moves, ages and animates the aura.
 */
#include "components/game/animation/creature_aura.h"

#include "components/game/creatures/creature.h"
#include "components/game/animation/fx_kit.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::Vector2;

namespace {
// Keyed by creature and orbit style: one aura of each kind per creature.
FxSideTable<CreatureAuraEffect>& aurasRunning() {
  static FxSideTable<CreatureAuraEffect> table;
  return table;
}
}  // namespace

CreatureAuraEffect::CreatureAuraEffect(const std::shared_ptr<Creature>& creature, Vector2 at, Kind kind, double seconds)
    : ClassicEffect(at, {16, 16}, Anchor::topLeft(), kind.priority),
      _creature(creature),
      _key(creature.get()),
      _kind(kind),
      _duration(fxSane(seconds, 0.1, 30, 0.1)) {}

std::shared_ptr<CreatureAuraEffect> CreatureAuraEffect::running(const Creature& c, OrbitAuraStyle orbit) {
  return aurasRunning().find(c, int(orbit));
}

void CreatureAuraEffect::onMount() {
  const auto extend = [&](CreatureAuraEffect& other) {
    // The new duration replaces the time left, even if shorter: 5 s left becomes 2 s.
    other._age = 0;
    other._duration = _duration;
  };
  if (fxJoinRunningAura(aurasRunning(), _creature.lock().get(), *this, extend, int(_kind.orbit))) {
    end();
    return;
  }
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glow = g->orbitAura(aliveWhileMounted(), fxAnchorCentreOf(_creature), 3, _kind.orbit, nullptr);
  });
}

void CreatureAuraEffect::clearTableEntry() { aurasRunning().eraseIf(_key, int(_kind.orbit), this); }

void CreatureAuraEffect::update(double dt) {
  auto c = _creature.lock();
  // The grace is measured against the aura's age, not the moment the status lifted: past it, a
  // lifted status ends the aura at the next update.
  if (!c || !c->isMounted() || c->dead() || c->hitPoints <= 0 || (!statusHolds(*c) && _age > _kind.statusGrace)) {
    end();
    return;
  }
  position = placeOver(*c);
  _age += dt;
  if (_age >= _duration) {
    end();
    return;
  }
  animate(dt);
}

}  // namespace vorthune
