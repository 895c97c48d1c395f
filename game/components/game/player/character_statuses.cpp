// The hero's buffs and timed statuses: the toggled buffs that cost mana
// while on (magic shield, haste, perseverance, extraction, stalk), stealth
// (stalk, night dash and the boost after it, stalk focus), stone skin,
// great light with the hero's own light, and the statuses the simulation
// reports (final trap, momentum, stun protection, fight and combat status).
// The simulation reports a status when it starts or changes; between
// reports the hero counts it down itself, so the HUD shows a running clock
// rather than a frozen one.
#include <algorithm>
#include <cmath>

#include "components/game/animation/buff_effects.h"
#include "components/game/animation/status_marks.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/sfx/light_effect.h"
#include "core/spell_ids.h"
#include "sim/combat/regen_math.h"

namespace vorthune {

// ---- magic shield ---------------------------------------------------------------------------

void Character::applyMagicShield() {
  magicShieldActive = true;
  _magicShieldManaClock = 0;
  _world().magicShieldChanged();
}

void Character::clearMagicShield() {
  if (!magicShieldActive) return;
  magicShieldActive = false;
  _magicShieldManaClock = 0;
  _world().magicShieldChanged();
}

// ---- toggled buffs --------------------------------------------------------------------------

void Character::applyHaste(int64_t spellId, int64_t manaPerSecond, double speedBonus, double drainPercent) {
  hasteSpellId = spellId;
  hasteManaPerSecond = manaPerSecond;
  hasteSpeedBonus = speedBonus;
  hasteManaDrainPercent = drainPercent;
  _hasteManaClock = 0;
  _refreshNaturalWalkSpeed();
}

void Character::clearHaste() {
  hasteSpellId.reset();
  hasteManaPerSecond = 0;
  hasteSpeedBonus = 0;
  hasteManaDrainPercent = 0;
  _hasteManaClock = 0;
  _refreshNaturalWalkSpeed();
}


void Character::applyPerseverance() {
  perseveranceActive = true;
  _perseveranceManaClock = _perseverancePulseClock = 0;
  onEquipmentChange();
}

void Character::clearPerseverance() {
  if (!perseveranceActive) return;
  perseveranceActive = false;
  _perseveranceManaClock = _perseverancePulseClock = 0;
  onEquipmentChange();
}

void Character::applyExtraction() {
  extractionActive = true;
  _extractionManaClock = 0;
}

void Character::clearExtraction() {
  if (!extractionActive) return;
  extractionActive = false;
  _extractionManaClock = 0;
}


bool Character::_payUpkeep(double& clock, int64_t cost, double interval, double dt) {
  const regen_math::PeriodicManaBill bill = regen_math::billPeriodicMana(cost, mana, clock, dt, interval);
  clock = bill.leftoverSeconds;
  mana = bill.mana;
  return !bill.ranOut;
}

void Character::_tickUpkeepBuffs(double dt) {
  const bool haste = hasteSpellId || hasteSpeedBonus > 0;
  if (_dead) {
    if (haste) clearHaste();
    clearMagicShield();
    clearStalk();
    clearPerseverance();
    clearExtraction();
    doubleHitActive = false;
    return;
  }
  if (!clientAppliesLocalCombatOutcome()) return;
  // The table's cost is charged once per interval; haste's per-second value
  // is charged once per 2 s, as its row says.
  if (haste) {
    const int64_t drain = maxMana > 0 ? int64_t(std::round(double(maxMana) * hasteManaDrainPercent / 100)) : 0;
    if (!_payUpkeep(_hasteManaClock, hasteManaPerSecond + drain, 2, dt)) clearHaste();
  }
  if (magicShieldActive && !_payUpkeep(_magicShieldManaClock, 2, 2, dt)) clearMagicShield();
  if (stalkActive && !_payUpkeep(_stalkManaClock, 5, 1, dt)) clearStalk();
  if (perseveranceActive && !_payUpkeep(_perseveranceManaClock, 2, 2, dt)) clearPerseverance();
  if (extractionActive && !_payUpkeep(_extractionManaClock, 4, 2, dt)) clearExtraction();
}

void Character::_tickPerseverancePulse(double dt) {
  // Every full 4 s the stance stays on shows its pulse. Under an authority
  // its heal events show it instead (the world presents them).
  if (!perseveranceActive || _dead || !clientAppliesLocalCombatOutcome()) {
    _perseverancePulseClock = 0;
    return;
  }
  if (std::isfinite(dt) && dt > 0) _perseverancePulseClock += dt;
  if (_perseverancePulseClock < kPerseverancePulseSeconds) return;
  // One pulse per update, however long the frame.
  _perseverancePulseClock = std::fmod(_perseverancePulseClock, kPerseverancePulseSeconds);
  if (!manager || !isMounted()) return;
  if (auto self = std::static_pointer_cast<PositionComponent>(weak_from_this().lock())) {
    std::weak_ptr<engine::e2d::Component> weak = weak_from_this();
    auto holds = [weak] {
      auto c = std::dynamic_pointer_cast<const Character>(weak.lock());
      return c && c->perseveranceActive && !c->dead();
    };
    manager->addFx(std::make_shared<PerseverancePulseEffect>(self, std::move(holds)), fxFloorId());
  }
}

std::optional<engine::gfx::Color> Character::damageColorOverride() const {
  if (magicShieldActive) return engine::gfx::Color(0xFF2A5098);
  return std::nullopt;
}


namespace {
bool characterStatusAlive(const Character& c) { return !c.dead() && c.hitPoints > 0; }
}  // namespace

// ---- stealth ------------------------------------------------------------------------------

double Character::stealthOpacity() const {
  if (nightDashRemainingSeconds > 0) return 0;
  return stalkActive ? 0.05 : 1.0;
}

void Character::applyStalk() {
  stalkActive = true;
  stalkFocusLingerSeconds = 0;
  _stalkManaClock = 0;
}

void Character::clearStalk() {
  if (!stalkActive) return;
  stalkActive = false;
  _stalkManaClock = 0;
  _spells().stealthEnded(spell_ids::kStalk);
  // A living stalker keeps its focus a little longer; death drops it at once.
  if (characterStatusAlive(*this) && stalkFocusBonus > 0) {
    stalkFocusLingerSeconds = 4;
  } else {
    stalkFocusBonus = 0;
    stalkFocusLingerSeconds = 0;
  }
}

void Character::syncStalkFocusFromActor(double bonus, double lingerSeconds) {
  stalkFocusBonus = std::isfinite(bonus) ? std::clamp(bonus, 0.0, 3.0) : 0.0;
  stalkFocusLingerSeconds = _clampedSeconds(lingerSeconds, 4);
}

void Character::_tickStalkFocus(double dt) {
  // Where this client runs the simulation, the bridge copies the actor's
  // focus every step; counting here as well would add it twice.
  if (_world().isSimAuthority()) return;
  if (stalkActive) {
    stalkFocusLingerSeconds = 0;
    const Creature* t = target();
    if (!t || t->dead() || t->hitPoints <= 0 || !(dt > 0)) return;
    auto tileOf = [](double v) { return int64_t(std::floor(v / 16)); };
    const int64_t dx = std::abs(tileOf(t->position.x) - tileOf(position.x));
    const int64_t dy = std::abs(tileOf(t->position.y) - tileOf(position.y));
    // Only exactly three tiles builds focus; nearer or farther holds it.
    if (std::max(dx, dy) == 3 && stalkFocusBonus < 3) stalkFocusBonus = std::clamp(stalkFocusBonus + 0.6 * dt, 0.0, 3.0);
    return;
  }
  if (stalkFocusLingerSeconds > 0) {
    stalkFocusLingerSeconds = dt > 0 ? std::clamp(stalkFocusLingerSeconds - dt, 0.0, 4.0) : 0.0;
    if (stalkFocusLingerSeconds <= 0) stalkFocusBonus = 0;
    return;
  }
  stalkFocusBonus = 0;
}

void Character::applyNightDash(double seconds) {
  _clearShadowStepDamageBoost(true);
  nightDashRemainingSeconds = _clampedSeconds(seconds, 3600);
  setTarget(nullptr);
  if (manager) manager->submitCombatTarget(nullptr);
  _refreshNaturalWalkSpeed();
}

void Character::clearNightDash() {
  const bool running = nightDashRemainingSeconds > 0;
  if (!running && stealthOpacity() >= 1) return;
  nightDashRemainingSeconds = 0;
  if (running) _spells().stealthEnded(spell_ids::kNightDash);
  _refreshNaturalWalkSpeed();
  if (running && characterStatusAlive(*this)) _beginShadowStepDamageBoost();
}

void Character::_tickNightDash(double dt) {
  if (!(nightDashRemainingSeconds > 0)) return;
  const bool alive = characterStatusAlive(*this);
  const double left = nightDashRemainingSeconds - std::max(0.0, dt);
  if (alive && left > 0) {
    nightDashRemainingSeconds = left;
    return;
  }
  // Cleared while it still counts as running, so its cooldown and the
  // boost after it start.
  clearNightDash();
}

void Character::_beginShadowStepDamageBoost() {
  nightDashShadowStepSeconds = kShadowStepSeconds;
  shadowStepRemainingSeconds = nightDashShadowStepSeconds;
}

void Character::_clearShadowStepDamageBoost(bool fromNightDash) {
  // Only a new night dash ends the boost; a stalk start leaves it running.
  if (!fromNightDash) return;
  nightDashShadowStepSeconds = 0;
  shadowStepRemainingSeconds = 0;
}

void Character::_tickShadowStepDamageBoost(double dt) {
  if (nightDashShadowStepSeconds > 0) nightDashShadowStepSeconds = std::max(0.0, nightDashShadowStepSeconds - dt);
  shadowStepRemainingSeconds = nightDashShadowStepSeconds;
}

// ---- stone skin ---------------------------------------------------------------------------

void Character::applyStoneSkin() {
  stoneSkinActive = true;
  // The stone shell stays round the hero while the skin holds.
  if (manager && isMounted())
    if (auto self = std::static_pointer_cast<Character>(weak_from_this().lock())) {
      std::weak_ptr<const Character> me = self;
      OrbitAuraEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { manager->addFx(fx, fxFloorId()); },
                              [me] {
                                auto hero = me.lock();
                                return hero && hero->stoneSkinActive;
                              },
                              self, OrbitAuraStyle::stoneShell);
    }
  _relayLastingFx("stone_skin", true);
  refreshSpeedFromStatus();
}

void Character::clearStoneSkin() {
  if (!stoneSkinActive) return;
  stoneSkinActive = false;
  _relayLastingFx("stone_skin", false);
  refreshSpeedFromStatus();
}

void Character::refreshSpeedFromStatus() {
  Creature::refreshSpeedFromStatus();
  if (stoneSkinActive) walkSpeed *= 0.1;
}

// ---- great light and the hero's light ----------------------------------------------------

void Character::_setLightRadius(double radius) {
  _light.radius = radius;
  if (radius > 4) {
    _light.innerStop = 1.12 / radius;
    _light.strength = _brightGround ? 0.7 : 1.0;
  } else {
    _light.innerStop = 0.28;
    _light.strength = 1.0;
  }
  _pushLight();
}

std::shared_ptr<LightEffect> Character::light() {
  if (auto held = _lightEffect.lock()) return held;
  auto made = std::make_shared<LightEffect>(std::static_pointer_cast<engine::e2d::PositionComponent>(shared_from_this()));
  _lightEffect = made;
  _pushLight();
  return made;
}

void Character::_pushLight() {
  const std::shared_ptr<LightEffect> held = _lightEffect.lock();
  if (!held) return;
  LightEffect& l = *held;
  // The dead cast no light; coming back to life lights the hero again.
  l.radius = _dead ? 0 : _light.radius;
  l.baseColor = _light.colour;
  l.applyHue = false;
  l.coreStop = _light.innerStop;
  l.intensity = _light.strength;
  l.auraLevel = _light.boost;
}

void Character::setBrightGround(bool on) {
  if (on == _brightGround) return;
  _brightGround = on;
  _setLightRadius(_light.radius);
}

void Character::setLightRadiusCap(std::optional<double> cap) {
  if (cap == _lightRadiusCap) return;
  _lightRadiusCap = cap;
  clearGreatLight();
}

void Character::applyGreatLight(double seconds, double radiusTiles) {
  _setLightRadius(_cappedLightRadius(radiusTiles));
  _light.colour = 0xFFEBE1FF;
  _light.boost = 1;
  _pushLight();
  greatLightRadius = radiusTiles;
  _greatLightDuration = greatLightRemainingSeconds = _clampedSeconds(seconds, 3600);
  _greatLightDimmed = false;
}

void Character::clearGreatLight() {
  greatLightRemainingSeconds = greatLightRadius = _greatLightDuration = 0;
  _greatLightDimmed = false;
  _setLightRadius(_cappedLightRadius(4));
  _light.colour = 0xFFFFFFFF;
  _light.boost = 0;
  _pushLight();
}

void Character::_tickGreatLight(double dt) {
  if (!(greatLightRemainingSeconds > 0)) return;
  greatLightRemainingSeconds -= dt;
  if (greatLightRemainingSeconds <= 0) {
    clearGreatLight();
    return;
  }
  // The second half burns lower, once.
  if (!_greatLightDimmed && greatLightRemainingSeconds <= _greatLightDuration / 2) {
    _greatLightDimmed = true;
    _setLightRadius(_cappedLightRadius(0.75 * greatLightRadius));
    _light.boost = 0.75;
    _pushLight();
  }
}

// ---- reported statuses --------------------------------------------------------------------

void Character::applyFinalTrapStatus(bool active, int64_t charges, double seconds) {
  const double s = _clampedSeconds(seconds, 3600);
  finalTrapActive = active && s > 0;
  finalTrapCharges = finalTrapActive ? std::max<int64_t>(0, charges) : 0;
  finalTrapRemainingSeconds = finalTrapActive ? s : 0;
}

void Character::applyMomentumStatus(int64_t stacks, double damagePercent, double seconds) {
  const double s = _clampedSeconds(seconds, 3600);
  const bool on = stacks >= 1 && s > 0;
  momentumStacks = on ? stacks : 0;
  momentumDamagePercent = on && std::isfinite(damagePercent) ? damagePercent : 0;
  momentumRemainingSeconds = on ? s : 0;
}

void Character::applyCombatStatus(bool targeted, double seconds) {
  combatStatusRemainingSeconds = _clampedSeconds(seconds, 10);
  combatStatusTargeted = targeted && combatStatusRemainingSeconds > 0;
  combatStatusShown = targeted || combatStatusRemainingSeconds > 0;
}

void Character::_tickReportedStatuses(double dt) {
  if (!(dt > 0)) return;
  fightStatusRemainingSeconds = _clampedSeconds(fightStatusRemainingSeconds - dt, 900);
  _secondsSinceBite = std::min(_secondsSinceBite + dt, kFightLullSeconds);
  // While monsters still target the hero the clock holds at its full time.
  if (combatStatusShown && !combatStatusTargeted) {
    combatStatusRemainingSeconds = _clampedSeconds(combatStatusRemainingSeconds - dt, 10);
    if (combatStatusRemainingSeconds <= 0) combatStatusShown = false;
  }
  stunProtectionRemainingSeconds = _clampedSeconds(stunProtectionRemainingSeconds - dt, 30);
  if (momentumStacks > 0) {
    momentumRemainingSeconds -= dt;
    if (momentumRemainingSeconds <= 0) applyMomentumStatus(0, 0, 0);
  }
}

void Character::_tickFinalTrap(double dt) {
  if (!finalTrapActive || !(dt > 0)) return;
  finalTrapRemainingSeconds -= dt;
  if (finalTrapRemainingSeconds <= 0) applyFinalTrapStatus(false, 0, 0);
}

}  // namespace vorthune
