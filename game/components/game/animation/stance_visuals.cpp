/*
 * Turns a stance mask into effects on a component. stancesStarted picks the newly set bits,
 * stanceLook maps a stance to an aura style or a trail, and play adds a flourish and hands the
 * lasting effects to their ensure functions. The trail effect mounts a glow, follows its target
 * and ends when the target or the caller's callback no longer holds; a static side table, shared
 * by ensure and clearTableEntry, records the current trail of a component.
 */
#include "components/game/animation/stance_visuals.h"

#include "components/game/creatures/creature.h"
#include "components/game/animation/status_marks.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::PositionComponent;
using engine::e2d::Vector2;

namespace {
FxSideTable<AfterimageEffect>& stanceAfterimages() {
  static FxSideTable<AfterimageEffect> table;  // "afterimages"
  return table;
}
}  // namespace

// With before = 0b011 and now = 0b110, bit 1 is in both and bit 0 has gone, so the result is just
// bit 2, stalk.
std::vector<Stance> stancesStarted(int before, int now) {
  std::vector<Stance> out;
  // The bound equals the number of Stance enumerators: a new stance must raise it, or its bit is
  // ignored.
  for (int i = 0; i < 7; ++i)
    if ((now & (1 << i)) && !(before & (1 << i))) out.push_back(Stance(i));
  return out;
}

StanceLook stanceLook(Stance s, bool barkSkin) {
  switch (s) {
    case Stance::magicShield: return {barkSkin ? OrbitAuraStyle::barkShell : OrbitAuraStyle::wardShell, false};
    case Stance::haste: return {OrbitAuraStyle::hasteWind, false};
    case Stance::stalk: return {OrbitAuraStyle::shadowMotes, false};
    case Stance::nightDash: return {std::nullopt, true};
    case Stance::doubleHit: return {OrbitAuraStyle::twinBlades, false};
    case Stance::extraction: return {OrbitAuraStyle::extractionHelix, false};
    case Stance::perseverance: return {OrbitAuraStyle::perseveranceHelix, false};
  }
  return {};
}

// ---- afterimage -------------------------------------------------------------------------

AfterimageEffect::AfterimageEffect(std::function<bool()> alive, std::shared_ptr<PositionComponent> target)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::orbitAura),
      _aliveCallback(std::move(alive)),
      _target(target),
      _key(target.get()) {}

std::shared_ptr<AfterimageEffect> AfterimageEffect::ensure(const FxAdd& add, std::function<bool()> alive,
                                                           const std::shared_ptr<PositionComponent>& target) {
  if (!target) return nullptr;
  // Slot 0, since a trail has no styles. The last callback is empty, so a trail already running
  // keeps its first alive callback.
  return fxEnsure(
      stanceAfterimages(), *target, 0, add,
      [&] { return std::make_shared<AfterimageEffect>(std::move(alive), target); }, [](AfterimageEffect&) {});
}

// A target that is no Creature has to be mounted and nothing more. An empty callback counts as
// alive here, whereas OrbitAuraEffect::_alive treats it as ended.
bool AfterimageEffect::_alive() const {
  auto t = _target.lock();
  if (!t || !t->isMounted()) return false;
  if (const auto* c = dynamic_cast<const Creature*>(t.get()); c && (c->dead() || c->hitPoints <= 0)) return false;
  return !_aliveCallback || _aliveCallback();
}

void AfterimageEffect::onMount() {
  if (GlowSpawners* g = enhanced()) {
    // Weak, so that the glow's callback does not keep this effect alive through the glow the
    // effect itself holds.
    std::weak_ptr<engine::e2d::Component> self = weak_from_this();
    _glow = g->afterimage(
        [self] {
          auto s = self.lock();
          return s && static_cast<const AfterimageEffect&>(*s)._alive();
        },
        _target);
  }
}

void AfterimageEffect::update(double dt) {
  _age += dt;
  if (auto t = _target.lock()) position = t->position;
  if (!_alive()) end();
}

// The raw address still names the table entry after the weak target has expired; it is not
// dereferenced here.
void AfterimageEffect::clearTableEntry() { stanceAfterimages().eraseIf(_key, 0, this); }

// ---- stances ----------------------------------------------------------------------------

std::shared_ptr<CastFlourishEffect> StanceVisuals::_flourish(Stance s, const std::shared_ptr<PositionComponent>& t) {
  switch (s) {
    case Stance::magicShield:
      return std::make_shared<CastFlourishEffect>(t, BloomKind::gather, GlowPalette::cobalt(), 0.9);
    case Stance::haste: return nullptr;
    case Stance::stalk: return std::make_shared<CastFlourishEffect>(t, BloomKind::gather, GlowPalette::violet(), 0.9);
    case Stance::nightDash:
      return std::make_shared<CastFlourishEffect>(t, BloomKind::speed, GlowPalette::violet(), 0.7);
    case Stance::doubleHit: return std::make_shared<CastFlourishEffect>(t, BloomKind::cross, GlowPalette::blaze(), 0.7);
    case Stance::extraction:
      return std::make_shared<CastFlourishEffect>(t, BloomKind::gather, GlowPalette::mana(), 0.9);
    case Stance::perseverance:
      return std::make_shared<CastFlourishEffect>(t, BloomKind::rise, GlowPalette::gold(), 0.9);
  }
  return nullptr;
}

// Night dash gives a flourish and a trail, haste just an aura. Calling this again for a running
// stance adds another flourish but leaves its aura as it is.
void StanceVisuals::play(std::function<bool()> alive, bool barkSkin, const std::shared_ptr<PositionComponent>& target,
                         const FxAdd& add, Stance stance) {
  if (!target) return;
  const StanceLook look = stanceLook(stance, barkSkin);
  if (auto f = _flourish(stance, target); f && add) add(f);
  if (look.aura) OrbitAuraEffect::ensure(add, alive, target, *look.aura);
  if (look.afterimage) AfterimageEffect::ensure(add, alive, target);
}

}  // namespace vorthune
