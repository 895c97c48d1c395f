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
#include <utility>
#include <vector>

#include "platform/engine2d/vector2.h"

namespace engine::e2d {
class Component;
}

namespace vorthune {

class CreatureManager;
class Creature;
class MapLayer;
class NetPlayerProxy;
class NetPresenceLayer;
class SpellCaster;
class SpellFxPort;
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
NetSpellFx spellFxRecordOnFloor(std::string kind, int64_t floorId, engine::e2d::Vector2 from, engine::e2d::Vector2 to,
                                double radius = 0);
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
// The local damage values of the missiles (heavy magic missile's by default,
// the rock's, the shuriken's), the simulation's base rolls at the level.
int64_t hmmDamage(int64_t level, int64_t spellId = 9002);
int64_t shurikenThrowDamage(const SpellCaster& character);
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
int64_t stoneBallDamage(int64_t level);
// The burst and spark colours of an area ball's classic blast.
std::pair<uint32_t, uint32_t> areaBallBurstColors(const std::string& element);
int64_t genericRuneDamage(int64_t level);
double chainFalloff(int64_t hop);
bool _blastCenterProjectileLineClear(engine::e2d::Vector2 point, const Creature& creature, const MapLayer* obstacles);

// ---- the bursts of push, pull, challenge and ground slam, shared by the
// local casts and every playback: the glow, else the classic burst and
// ring, and the light.
void playEnemyPushVfx(SpellFxPort& fx, engine::e2d::Vector2 at, double radiusTiles);
void playEnemyPullVfx(SpellFxPort& fx, engine::e2d::Vector2 at, double radiusTiles);
void _playChallengeVfx(SpellFxPort& fx, engine::e2d::Vector2 at, double radiusTiles);
void playGroundSlamBurst(SpellFxPort& fx, engine::e2d::Vector2 at, double radiusPixels);

// ---- waves and the inferno chain
// The creatures one cast has claimed for what each takes from it once.
class CreatureClaims {
 public:
  bool claim(const Creature& c) { return _claimed.insert(&c).second; }
  size_t size() const { return _claimed.size(); }

 private:
  std::set<const Creature*> _claimed;
};
// The creatures one inferno cast has detonated; each detonates once.
using InfernoChain = CreatureClaims;
bool _castInfernoAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin);
bool _castFlashWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin);
bool _castIceWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin);
bool _castDeathWaveAt(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 origin);
// The damage value x the 7-tile falloff at the hit's distance, 1..damage.
int64_t waveHitDamage(int64_t damage, double distancePixels);
void _detonateInfernoTarget(SpellCaster& character, Creature& creature, engine::e2d::Vector2 at,
                            const std::shared_ptr<InfernoChain>& chain);
// The three strikes that follow a wave's hit on a creature still standing,
// one each interval: the inferno's scorches, the flash wave's bolts. Every
// hit's strikes deal their damage; `drawn` only on the first hit a wave
// lands on the creature: the rays that cross it strike it together, and
// their bursts and lights would lie one over the other.
void _spawnInfernoScorch(SpellCaster& character, Creature& creature, int64_t damage, double interval,
                         bool dealDamage = true, bool drawn = true);
void _spawnFlashFollowUps(SpellCaster& character, Creature& creature, int64_t damage, double interval,
                          bool dealDamage = true, bool drawn = true);
int64_t infernoAfterhitDamage(int64_t value);
// Each wave's own base roll at the level (1..9999, the death wave's unheld).
int64_t infernoRippleDamage(int64_t level);
int64_t flashWaveDamage(int64_t level);
int64_t iceWaveDamage(int64_t level);
int64_t deathWaveDamage(int64_t level);
int64_t infernoScorchDamage(int64_t hitDamage);

// ---- lightning, chain lightning, hailstorm and force of nature
int64_t lightningDamage(int64_t level);
int64_t chainLightningDamage(int64_t level);
int64_t forceOfNatureDamage(int64_t level);
// Hop i of a chain: the damage x the chain falloff, rounded, held to 1..9999.
int64_t chainHopDamage(int64_t damage, int64_t hop);
bool _castLightning(SpellCaster& character, const SpellDef& spell);
bool _castLightningAt(SpellCaster& character, const SpellDef& spell, Creature& victim);
// The chain of a chain lightning from its first victim: at most jumps + 1
// creatures, each the nearest living one within the radius of the last,
// never the caster, on the caster's floor.
std::vector<Creature*> _buildLightningChain(const Creature& caster, Creature& first, int64_t radiusTiles,
                                            int64_t jumps);
bool _castChainLightning(SpellCaster& character, const SpellDef& spell);
bool _castChainLightningAt(SpellCaster& character, const SpellDef& spell, Creature& first);
bool _castHailstorm(SpellCaster& character, const SpellDef& spell);
bool _castForceOfNature(SpellCaster& character, const SpellDef& spell);
bool _castHailstormAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
bool _castFonAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
bool _fireHailstorm(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 aim, Creature* target);
bool _fireForceOfNature(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 aim, Creature* target);
void _applyForceOfNatureAt(engine::e2d::Vector2 point, SpellCaster& character, const SpellDef& spell, int64_t damage);
// Freezes the monsters (and, with PvP on, remote players) whose centre lies
// in the square of `radiusTiles` around `at`, for `seconds`.
// Freezes the monsters (and other players, when includePlayers says so) of
// the floor within the square radius; an online session also sends each
// player hit to the simulation.
void _applyHailstormImpact(Creature& caster, engine::e2d::Vector2 at, double radiusTiles, double seconds,
                           std::optional<int64_t> floorId = std::nullopt,
                           const std::function<bool()>& includePlayers = nullptr);

// ---- archer skills and conjuring
// The cone of the rain of arrows from the caster's tile toward the target's.
struct ArrowRainCone {
  int64_t casterTileX = 0, casterTileY = 0;
  double axisX = 1, axisY = 0;
  int64_t radiusTiles = 7;
  static ArrowRainCone toward(const Creature& caster, const Creature& target, int64_t radiusTiles);
  // Any tile of the creature's box in the sector.
  bool hitboxInCone(const Creature& c) const;
};
int64_t rainOfArrowsRadiusTiles(const SpellDef& spell);
std::vector<Creature*> _rainOfArrowsVictims(const SpellCaster& character, Creature& primary, int64_t radiusTiles);
bool _castRainOfArrows(SpellCaster& character, const SpellDef& spell);
bool _castRainOfArrowsAt(SpellCaster& character, const SpellDef& spell, Creature& primary);
int64_t cutAchillesHeelDamage(const SpellCaster& character);
bool _castCutAchillesHeel(SpellCaster& character, const SpellDef& spell);
bool _castCutAchillesHeelAt(SpellCaster& character, const SpellDef& spell, Creature& victim);
bool _castConjureArrows(SpellCaster& character, const SpellDef& spell);

// ---- magic wall, wild growth and ground fields
// Inside the obstacle layer with the value 0 or -1.
bool isFreeSpellTile(const MapLayer* obstacles, int64_t tileX, int64_t tileY);
bool isWildGrowthTarget(const Creature& c);
bool _pointOverlapsCreature(const Creature& c, engine::e2d::Vector2 point);
Creature* _pickWildGrowthTarget(SpellCaster& character, engine::e2d::Vector2 point);
bool _castMagicWall(SpellCaster& character, const SpellDef& spell);
bool _castMagicWallAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
bool _applyMagicWallAt(engine::e2d::Vector2 point, SpellCaster& character, const SpellDef& spell);
// `draw`: raise it here now (else the simulation's acceptance raises it).
void _spawnMagicWallFx(SpellCaster& character, engine::e2d::Vector2 point, bool draw);
bool useMagicWallRune(SpellCaster& character, int64_t runeClassId);
bool castMagicWallFromRune(SpellCaster& character, engine::e2d::Vector2 point, int64_t runeClassId);
bool _castWildGrowth(SpellCaster& character, const SpellDef& spell);
bool _castWildGrowthAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
bool _applyWildGrowthAt(engine::e2d::Vector2 point, SpellCaster& character, const SpellDef& spell);
bool _castGroundField(SpellCaster& character, const SpellDef& spell);
bool _castGroundFieldAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);

// ---- leap, ground slam, push, pull and challenge
bool _castLeap(SpellCaster& character, const SpellDef& spell);
bool _castGroundSlam(SpellCaster& character, const SpellDef& spell);
bool _castEnemyPush(SpellCaster& character, const SpellDef& spell);
// The push's burst round the character, relayed to the other players: the
// cast's and the mana-rebound passive's.
void playEnemyPushBurst(SpellCaster& character);
bool _castEnemyPull(SpellCaster& character, const SpellDef& spell);
bool _castChallenge(SpellCaster& character, const SpellDef& spell);
// Marks the monsters within `radiusTiles` of the caster as taunted; the
// count marked.
int64_t markTauntedMonsters(Creature& caster, double radiusTiles, double seconds);

// ---- buffs, auras and channels
bool _castHaste(SpellCaster& character, const SpellDef& spell, bool strong);
bool _castGreatLight(SpellCaster& character, const SpellDef& spell);
bool _castBloodAura(SpellCaster& character, const SpellDef& spell);
bool _castNightDash(SpellCaster& character, const SpellDef& spell);
bool _castLifeDrain(SpellCaster& character, const SpellDef& spell);
bool _castConsumeSoul(SpellCaster& character, const SpellDef& spell);
void _relayFollowFx(SpellCaster& character, const std::string& kind);

// ---- hits
struct SpellHit {
  std::optional<std::string> attackKind;
  double slowFactor = 0.85;
  std::optional<std::string> statusKind;
  double statusSeconds = 0;
};
// A shuriken's hit: physical and already scaled, for the spell.
void _hitShuriken(Creature& caster, Creature& creature, int64_t damage, int64_t spellId);
// A cut achilles heel: physical through the bow's armour penetration, then
// the slow (not on another player's figure).
void _hitCutAchillesHeel(Creature& caster, Creature& creature, int64_t damage, double slowSeconds,
                         int64_t armorPenetration);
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
bool _castLightHealing(SpellCaster& character, const SpellDef& spell);
bool _castFriendHealing(SpellCaster& character, const SpellDef& spell);
bool _castBreathOfForest(SpellCaster& character, const SpellDef& spell);
bool _castRevive(SpellCaster& character, const SpellDef& spell);
bool _applyFriendHeal(SpellCaster& character, const SpellDef& spell, Creature& target);
bool _applyBreathOfForest(SpellCaster& character, const SpellDef& spell, Creature& target);
bool _castFriendHealingAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
bool _castBreathOfForestAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
// The caster first, then the creatures within a tile of the point: the ally
// under the point whose centre is nearest (the earlier on a tie).
Creature* _pickAllyHealTarget(SpellCaster& character, engine::e2d::Vector2 point, bool needsMissingHealth);
// The party member friend healing is pinned to, when it is near.
Creature* pinnedFriendHealTarget(SpellCaster& character);
double breathOfForestDurationSeconds();
double breathOfForestPulseSeconds();
// Once a frame, in a detached world only: the hero's breath first, then
// every other creature's.
void tickBreathOfForest(SpellCaster& character, CreatureManager& creatures, double dt);
void _pulseBreathOfForest(SpellCaster& character, CreatureManager& creatures, Creature& creature);

// ---- revive
// The local hero or another player's counterpart, dead and lying fallen.
bool isReviveTarget(const Creature& creature);
struct RevivePick {
  Creature* creature = nullptr;  // none when only the player's figure is known
  engine::e2d::Vector2 point;
  std::optional<std::string> actorId;
};
std::optional<std::string> _reviveTargetActorId(const SpellCaster& character, const Creature& creature);
NetPresenceLayer* _netPresenceLayer(const SpellCaster& character);
RevivePick _revivePickFromProxy(SpellCaster& character, NetPlayerProxy& proxy);
bool tryReviveOnNetProxy(SpellCaster& character, NetPlayerProxy& proxy);
bool _tryLaunchReviveOnTarget(SpellCaster& character);
bool _castReviveOnTarget(SpellCaster& character, const SpellDef& spell, Creature* creature, engine::e2d::Vector2 point,
                         const std::optional<std::string>& actorId);
std::optional<RevivePick> _pickReviveTarget(SpellCaster& character, engine::e2d::Vector2 point);
bool _castReviveAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point);
// The revive channel completed: a detached world raises the player here,
// otherwise the simulation is asked to.
void finishReviveChannel(SpellCaster& character, Creature* creature, const std::optional<std::string>& actorId);

}  // namespace Spells
}  // namespace vorthune
