/*
 * Shows a placed trap as a small marker on its tile and plays a burst when it seems to have been
 * triggered. Cast events drive it: applyCastEvent retires the caster's old trap, springs it if the
 * buff has ended, and creates a new one when the buff is active. A static map links each caster to
 * one current trap through bare pointers, so the destructor and onRemove must clear their own
 * entry. The marker, glow and burst are held back unless the trap's floor is the one in view.
 */
#include "components/game/sfx/fields/final_trap_field.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/animation/spell_burst.h"
#include "platform/gfx/canvas.h"
#include "sim/protocol/event_combat.h"
#include "sim/spells/final_trap.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Paint;

std::map<std::string, FinalTrapField*>& FinalTrapField::active() {
  static std::map<std::string, FinalTrapField*> byCaster;
  return byCaster;
}

FinalTrapField* FinalTrapField::activeFor(const std::string& actorId) {
  auto it = active().find(actorId);
  return it == active().end() ? nullptr : it->second;
}

// The extra half tile reaches from the centre of the trap's tile to the far edge of the last tile:
// radius 2 gives 2.5 * 16 = 40 pixels.
double FinalTrapField::reachPixels(int64_t radiusTiles) {
  return (double(std::clamp<int64_t>(radiusTiles, 1, 8)) + 0.5) * 16;
}

// The given position is the centre, while the component stores its corner 8 pixels up and left.
// Other methods add 8 again to get the centre back.
FinalTrapField::FinalTrapField(std::string actorId, Vector2 position, int64_t floorId, CreatureManager* creatures,
                               double lifetime, double visibility)
    : FxComponent({position.x - 8, position.y - 8}, {16, 16}),
      _actorId(std::move(actorId)),
      _floorId(floorId),
      _creatures(creatures),
      _lifetime(lifetime),
      _visibility(visibility) {
  setPriority(-4);
}

FinalTrapField::~FinalTrapField() {
  // A newer trap may have taken over this caster's entry, so it is erased only if it still points
  // here.
  auto it = active().find(_actorId);
  if (it != active().end() && it->second == this) active().erase(it);
}

void FinalTrapField::applyCastEvent(const SpellCastEvent& e, int64_t fallbackFloor, CreatureManager* creatures,
                                    bool own) {
  if (!e.accepted || e.buffKind != "final_trap") return;
  // The old pointer is fetched before its entry is erased, and the spring comes before the
  // removal, while the trap still has its place in the tree. A recast with an active buff replaces
  // the old trap without a burst.
  FinalTrapField* old = activeFor(e.actorId);
  active().erase(e.actorId);
  if (old && !e.buffActive) old->springIfTriggered(own);
  if (old && old->parent() && !old->isRemoving()) old->removeFromParent();
  if (!e.buffActive || !e.toTileX || !e.toTileY || !creatures) return;
  // A missing, negative or non-finite time becomes 60 seconds, and a long one is cut to an hour.
  const double seconds = std::isfinite(e.buffSeconds) && e.buffSeconds > 0 ? std::min(e.buffSeconds, 3600.0) : 60;
  auto trap = std::make_shared<FinalTrapField>(
      e.actorId, Vector2((double(*e.toTileX) + 0.5) * 16, (double(*e.toTileY) + 0.5) * 16),
      e.floorId != 0 ? e.floorId : fallbackFloor, creatures, seconds, own ? kOwnVisibility : kOtherVisibility);
  active()[e.actorId] = trap.get();
  creatures->addFx(trap);
  // A trap the manager did not take holds no entry.
  if (!trap->parent()) {
    auto it = active().find(e.actorId);
    if (it != active().end() && it->second == trap.get()) active().erase(it);
  }
}

void FinalTrapField::onMount() {
  // The rune glow is for traps at the caster's own visibility; others show just the thin marker
  // from render.
  if (_visibility < kOwnVisibility || _glow || !spell_field::onViewedFloor(_creatures, _floorId)) return;
  if (GlowSpawners* g = GlowGate::forSpellFx(_creatures ? _creatures->glows : nullptr))
    _glow = g->runeField(4, RuneFieldStyle::trap, _lifetime, 0.4 * size.x, {position.x + 8, position.y + 8}, 0.7);
}

void FinalTrapField::update(double dt) {
  // A bad dt counts as 0, so the age cannot run backwards or turn into NaN and block the expiry.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  _age += dt;
  if (_glow) _glow->setShown(spell_field::onViewedFloor(_creatures, _floorId));
  if (_age >= _lifetime && !isRemoving() && parent()) removeFromParent();
}

void FinalTrapField::render(engine::gfx::Canvas& canvas) {
  if (!spell_field::onViewedFloor(_creatures, _floorId)) return;
  Paint p = Paint::stroke(Color::fromRGBO(210, 215, 225, _visibility), 1.0);
  p.antiAlias = true;
  const double r = 0.22 * size.x;
  canvas.drawCircle({8, 8}, r, p);
  canvas.drawLine({8 - r, 8}, {8 + r, 8}, p);
  canvas.drawLine({8, 8 - r}, {8, 8 + r}, p);
}

// Guesses from the creatures within reach whether the trap was sprung, and returns true if it
// played the burst.
bool FinalTrapField::springIfTriggered(bool own) {
  // An end in the last second is the trap running out.
  if (_age >= _lifetime - 1 || !_creatures) return false;
  if (!spell_field::onViewedFloor(_creatures, _floorId)) return false;
  const double reach = reachPixels(FinalTrap::radiusTiles());
  const Vector2 at(position.x + 8, position.y + 8);
  bool triggered = false;
  // This copy of the list keeps the creatures alive and the loop steady while marks are added to
  // them.
  const std::vector<std::shared_ptr<Creature>> members = _creatures->members();
  for (const auto& c : members) {
    if (!c || c->dead() || c->hitPoints <= 0 || !c->isMounted()) continue;
    // The player's own character may stand on its own trap without having set it off.
    if (own && c->kind() == CreatureKind::character && c.get() == _creatures->character()) continue;
    const Vector2 centre = c->position + c->size / 2;
    // Each axis is tested alone, so the reach is a square of tiles, not a circle.
    if (std::abs(centre.x - at.x) > reach || std::abs(centre.y - at.y) > reach) continue;
    triggered = true;
    // A creature already snared keeps its present mark but still counts as the trigger.
    if (!(c->snareSeconds() > 0)) c->presentStatusMark(StatusMarkStyle::snareBands, 1.5);
  }
  if (!triggered) return false;
  GlowSpawners* g = GlowGate::forSpellFx(_creatures->glows);
  // The canvas burst is the fallback when there is no glow spawner or it turns the burst down.
  if (!g || !g->impactBurst(ImpactBurstStyle::trapSpring, at.x, at.y, std::nullopt))
    _creatures->addFx(std::make_shared<SpellBurstEffect>(Color(0xFFE08020), Color(0xFFFFE890), at, 0.5, 12.8, false, 14),
                      _floorId);
  return true;
}

void FinalTrapField::onRemove() {
  if (_glow) {
    _glow->stop();
    _glow = nullptr;
  }
  // Clearing the entry here as well keeps activeFor from finding a removed trap that a shared_ptr
  // still holds.
  auto it = active().find(_actorId);
  if (it != active().end() && it->second == this) active().erase(it);
}

}  // namespace vorthune
