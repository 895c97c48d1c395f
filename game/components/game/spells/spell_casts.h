#pragma once
// The per-spell cast routines the cast road dispatches to. Each checks its
// own preconditions, pays and locks once, presents the cast at once and
// relays it; with a simulation attached the outcome comes back as events.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <string>

#include "platform/engine2d/vector2.h"

namespace engine::e2d {
class Component;
}

namespace vorthune {

class Creature;
class MapLayer;
class SpellCaster;
struct SpellDef;
struct NetSpellFx;

namespace Spells {

// What a cast's deferred callbacks (a projectile's landing, a wave's front)
// hold of the caster: once its body has left the world they do nothing.
class CasterRef {
 public:
  explicit CasterRef(SpellCaster& caster);
  SpellCaster* get() const { return _tracked && _body.expired() ? nullptr : _caster; }

 private:
  SpellCaster* _caster;
  std::weak_ptr<const engine::e2d::Component> _body;
  bool _tracked;
};

// The cast gate's last step: the routine of the spell id (false for ids
// without one, and for the toggles).
bool _dispatchCast(SpellCaster& character, const SpellDef& spell);
// Launch-mode families other than the missiles and ground fields; false
// when the armed id has no launch branch or a test failed.
bool _launchFamilyOnTarget(SpellCaster& character, int64_t armedId, const SpellDef& spell, Creature& target,
                           bool readyAndAffordable, bool inRange);
// A ground tap with the armed id: whether it cast; none for an id without a
// ground branch (the road then disarms and lets the tap through).
std::optional<bool> _groundCastFamily(SpellCaster& character, int64_t armedId, const SpellDef& spell,
                                      engine::e2d::Vector2 point);
void _sendFinalTrapIntent(SpellCaster& character, const SpellDef& spell);

// ---- relay
NetSpellFx _spellFxRecord(const SpellCaster& character, std::string kind, engine::e2d::Vector2 from,
                          engine::e2d::Vector2 to, double radius = 0);
void _broadcastSpellFx(SpellCaster& character, const NetSpellFx& fx);

// ---- missiles
std::string heavyMissileElement(int64_t id);
std::string heavyMissileNetKind(const std::string& element);
bool _castHeavyMissile(SpellCaster& character, const SpellDef& spell);
bool _castBloodMissile(SpellCaster& character, const SpellDef& spell);
bool _castShurikenThrow(SpellCaster& character, const SpellDef& spell);
bool _castSd(SpellCaster& character, const SpellDef& spell);
bool _castRockThrow(SpellCaster& character, const SpellDef& spell);
bool _castHeavyMissileAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
bool _castShurikenThrowAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
bool _fireHeavyMissileAt(SpellCaster& character, Creature& victim, const std::string& element,
                         const SpellDef* spell, bool applyDamageOnHit = true);
bool _fireShurikenThrowAt(SpellCaster& character, Creature& victim, const SpellDef& spell);
double _singleTargetStatusSeconds(const SpellDef* spell);
// An elemental rune's missile: refused while the shared rune cooldown runs;
// each one fired starts it.
bool fireHeavyMissileFromRune(SpellCaster& character, Creature& victim, const std::string& element,
                              bool applyDamageOnHit = true);

// ---- area balls
bool _castAreaBall(SpellCaster& character, const SpellDef& spell);
bool _castAreaBallAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
bool _fireAreaBall(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 aim, Creature* target);
void _applyAreaBallImpact(SpellCaster& character, engine::e2d::Vector2 at, int64_t damage, const std::string& element,
                          Creature* primary, const SpellDef& spell, double impactRadiusPixels,
                          const std::function<void(Creature&)>& onVictimHit = {});
// In order: the primary when it may be hit and is seen from the burst, then
// every other creature in the square that the burst sees.
void _areaBallVictimsAt(const SpellCaster& character, engine::e2d::Vector2 at, Creature* primary, double radiusTiles,
                        const std::function<void(Creature&)>& visit);
// The share of the damage value a victim `distancePixels` from the burst
// takes, rounded and held to 1..damage.
int64_t areaBallHitDamage(int64_t damage, double distancePixels, double radiusTiles);
int64_t areaBallDamageFor(int64_t spellId, int64_t level);
int64_t genericRuneDamage(int64_t level);
double chainFalloff(int64_t hop);
bool _blastCenterProjectileLineClear(engine::e2d::Vector2 point, const Creature& creature, const MapLayer* obstacles);

// ---- waves and the inferno chain
// The creatures one inferno cast has detonated; each detonates once.
class InfernoChain {
 public:
  bool claim(const Creature& c) { return _claimed.insert(&c).second; }
  size_t size() const { return _claimed.size(); }

 private:
  std::set<const Creature*> _claimed;
};
bool _castInfernoAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin);
bool _castFlashWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin);
bool _castIceWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin);
bool _castDeathWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin);
// The damage value x the 7-tile falloff at the hit's distance, 1..damage.
int64_t waveHitDamage(int64_t damage, double distancePixels);
void _detonateInfernoTarget(SpellCaster& character, Creature& creature, engine::e2d::Vector2 at,
                            const std::shared_ptr<InfernoChain>& chain);
int64_t infernoAfterhitDamage(int64_t value);
int64_t infernoScorchDamage(int64_t hitDamage);

// ---- hits
struct SpellHit {
  std::optional<std::string> attackKind;
  double slowFactor = 0.85;
  std::optional<std::string> statusKind;
  double statusSeconds = 0;
};
void _hit(Creature& caster, Creature& creature, int64_t damage, const std::string& element,
          std::optional<int64_t> spellId, const SpellHit& options = {});
void _applyCrowdControl(Creature& creature, bool freeze, double seconds, bool confusion = false);
bool _inChebyshevRadius(const Creature& creature, engine::e2d::Vector2 point, double radiusTiles);
double gfbFalloff(double radiusTiles, double distanceTiles);

// ---- heals
int64_t lightHealingAmount(int64_t level);
int64_t friendHealingAmount(int64_t level, double earthProficiency);
int64_t breathOfForestHealAmount(int64_t level, double earthProficiency);
bool isAllyHealTarget(const Creature& creature, bool needsMissingHealth);
bool _isFriendHealTarget(const SpellCaster& character, const Creature& creature);
bool _isBreathTarget(const SpellCaster& character, const Creature& creature);
bool _isReviveTarget(const SpellCaster& character, const Creature& creature);
bool _castLightHealing(SpellCaster& character, const SpellDef& spell);
bool _castFriendHealing(SpellCaster& character, const SpellDef& spell);
bool _castBreathOfForest(SpellCaster& character, const SpellDef& spell);
bool _castRevive(SpellCaster& character, const SpellDef& spell);
bool _applyFriendHeal(SpellCaster& character, const SpellDef& spell, Creature& target);
bool _applyBreathOfForest(SpellCaster& character, const SpellDef& spell, Creature& target);
bool _launchReviveOnTarget(SpellCaster& character, const SpellDef& spell);

}  // namespace Spells
}  // namespace vorthune
