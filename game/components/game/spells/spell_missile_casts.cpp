// The dispatch of the cast gate, the single-target missiles and the spell
// hits they land.
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/items/item.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/spells/spells.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/remote_spell_fx.h"
#include "net/client/net_spell_fx.h"
#include "imports/item_services.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/spell_damage_authority.h"
#include "sim/spells/spell_access.h"
#include "components/game/map/world_manager.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune::Spells {
namespace {

// Shared by each impact that goes through missileImpact; the rock's landing passes its own light
// numbers instead.
constexpr double kMissileImpactLightSeconds = 0.4;
constexpr double kMissileImpactLightRadius = 2.4;

DamageElement missileElementOf(const std::string& name) {
  return damage_element::fromName(std::string_view(name));
}

// steel overrides the element for the look: a shuriken takes its light from shurikenLook, while
// other missiles take theirs from the element. It runs in landing callbacks, after the caster has
// been found alive.
void missileImpact(SpellCaster& character, const std::string& element, bool steel, engine::e2d::Vector2 at) {
  SpellFxPort& fx = character.spellFx();
  _playHeavyMissileImpact(fx, element, steel, at);
  const MissileLook& look = steel ? shurikenLook() : heavyMissileLookFor(element);
  fx.illuminate(at, look.light, kMissileImpactLightSeconds, kMissileImpactLightRadius);
}

// The first living creature within one tile of where a ground-aimed missile
// came down, nearest first; never the caster.
Creature* missileVictimNear(SpellCaster& character, engine::e2d::Vector2 at) {
  // A body with no manager has no neighbours to search, so the missile lands without a victim.
  CreatureManager* m = character.body().manager;
  if (!m) return nullptr;
  for (Creature* c : m->getCreaturesNear(at, 1, &character.body())) {
    // Both tests are needed because a creature can be out of hit points before it counts as dead;
    // such a one is passed over and the next nearest is tried.
    if (!c->dead() && c->hitPoints >= 1) return c;
  }
  return nullptr;
}

// A rune's missile: its element's heavy missile, scaled as runes are.
int64_t runeMissileDamage(const SpellCaster& character, const std::string& element) {
  // The base comes from the spell id that belongs to the element, at the caster's level, and is
  // scaled afterwards. Spell missiles take hmmDamage unscaled, so the two figures must not be
  // swapped.
  return combat_math::scaleMissileRuneDamage(SpellDamageAuthority::baseDamageForSpell(
      SpellDamageAuthority::heavyMissileSpellIdForElement(element), character.level()));
}

}  // namespace

// Lets a missile's landing callback outlive its caster: callers capture this instead of a
// reference and must test get() for null. _tracked is computed from _body, so _body has to be
// declared before it in the class. It is false when the body had no shared owner at capture, which
// keeps "never tracked" apart from "tracked and since destroyed".
CasterRef::CasterRef(SpellCaster& caster)
    : _caster(&caster), _body(caster.body().weak_from_this()), _tracked(!_body.expired()) {}

// The first match wins, so a new id that also satisfies isHeavyMissile, isAreaBall or
// _isGroundAimSpell must be tested above that line to get its own handler. The result is the
// handler's own answer, and an id nobody claims gives false.
bool _dispatchCast(SpellCaster& character, const SpellDef& spell) {
  const int64_t id = spell.id;
  if (id == spell_ids::kLightHealing) return _castLightHealing(character, spell);
  if (isHeavyMissile(id)) return _castHeavyMissile(character, spell);
  if (id == spell_ids::kSuddenDeath) return _castSd(character, spell);
  if (id == 9013) return _castRockThrow(character, spell);
  if (id == 9044) return _castBloodMissile(character, spell);
  if (id == 9046) return _castShurikenThrow(character, spell);
  if (isAreaBall(id)) return _castAreaBall(character, spell);
  // The four wave spells start from the caster's own centre, so they get a point here and no
  // target.
  const auto origin = creatureCenter(character.body());
  if (id == 9030) return _castInfernoAt(character, spell, origin);
  if (id == 9029) return _castFlashWaveAt(character, spell, origin);
  if (id == 9028) return _castIceWaveAt(character, spell, origin);
  if (id == 9026) return _castDeathWaveAt(character, spell, origin);
  if (id == spell_ids::kFriendHealing) return _castFriendHealing(character, spell);
  if (id == spell_ids::kBreathOfForest) return _castBreathOfForest(character, spell);
  if (id == spell_ids::kRevive) return _castRevive(character, spell);
  if (id == 9009) return _castLightning(character, spell);
  if (id == 9008) return _castChainLightning(character, spell);
  if (id == 9012) return _castHailstorm(character, spell);
  if (id == 9011) return _castForceOfNature(character, spell);
  if (id == 9058) return _castRainOfArrows(character, spell);
  if (id == 9048) return _castCutAchillesHeel(character, spell);
  if (id == 9053 || id == 9070 || id == 9071) return _castConjureArrows(character, spell);
  if (id == spell_ids::kMagicWall) return _castMagicWall(character, spell);
  if (id == spell_ids::kWildGrowth) return _castWildGrowth(character, spell);
  if (_isGroundAimSpell(id)) return _castGroundField(character, spell);
  if (id == 9049) return _castLeap(character, spell);
  if (id == spell_ids::kGroundSlam) return _castGroundSlam(character, spell);
  if (id == spell_ids::kEnemyPush) return _castEnemyPush(character, spell);
  if (id == spell_ids::kEnemyPull) return _castEnemyPull(character, spell);
  if (id == spell_ids::kChallenge) return _castChallenge(character, spell);
  // Both hastes share one handler; the last argument tells it which of the two was cast.
  if (id == spell_ids::kHaste || id == spell_ids::kStrongHaste)
    return _castHaste(character, spell, id == spell_ids::kStrongHaste);
  if (id == 9007 || id == 9047) return _castGreatLight(character, spell);
  if (id == spell_ids::kBloodAura) return _castBloodAura(character, spell);
  if (id == 9032) return _castNightDash(character, spell);
  if (id == spell_ids::kLifeDrain) return _castLifeDrain(character, spell);
  if (id == spell_ids::kConsumeSoul) return _castConsumeSoul(character, spell);
  // Paying and locking is all that happens here for this spell; there is no effect or missile to
  // start.
  if (id == spell_ids::kConjureSummon) {
    _payAndLock(character, spell);
    return true;
  }
  // The trap pays with an empty target and a false last argument, then submits an intent of its
  // own. Keep the payment first, so that the intent goes out for a cast already paid and locked.
  if (id == spell_ids::kFinalTrap) {
    _payAndLock(character, spell, {}, false);
    _sendFinalTrapIntent(character, spell);
    return true;
  }
  return false;
}

// Resolves an armed spell once a creature has been picked. The caller works out readiness and
// range beforehand, and the && chains stop before the effect when a required flag is false. The
// flags differ by branch: the heals ignore inRange, the area ball looks at inRange alone, and the
// wall rune uses neither. False means either refused or not one of these spells.
bool _launchFamilyOnTarget(SpellCaster& character, int64_t armedId, const SpellDef& spell, Creature& target,
                           bool readyAndAffordable, bool inRange) {
  if (armedId == spell_ids::kFriendHealing) return readyAndAffordable && _applyFriendHeal(character, spell, target);
  if (armedId == spell_ids::kBreathOfForest)
    return readyAndAffordable && _applyBreathOfForest(character, spell, target);
  if (isAreaBall(armedId)) return inRange && _fireAreaBall(character, spell, creatureCenter(target), &target);
  if (armedId == 9012) return readyAndAffordable && inRange && _fireHailstorm(character, spell, creatureCenter(target), &target);
  if (armedId == 9011)
    return readyAndAffordable && inRange && _fireForceOfNature(character, spell, creatureCenter(target), &target);
  // Wild growth and both kinds of magic wall also need isWildGrowthTarget to accept the creature,
  // and they are then placed at its centre, not attached to it.
  if (armedId == spell_ids::kWildGrowth)
    return readyAndAffordable && inRange && isWildGrowthTarget(target) &&
           _applyWildGrowthAt(creatureCenter(target), character, spell);
  if (RuneSpells::isMagicWallRune(armedId))
    return isWildGrowthTarget(target) && castMagicWallFromRune(character, creatureCenter(target), armedId);
  if (armedId == spell_ids::kMagicWall)
    return readyAndAffordable && inRange && isWildGrowthTarget(target) &&
           _applyMagicWallAt(creatureCenter(target), character, spell);
  if (armedId == spell_ids::kConsumeSoul) return readyAndAffordable && _castConsumeSoul(character, spell);
  return false;
}

// The result has three states. An empty optional means the armed spell has no ground form here,
// while a contained false means that it has one and refused this point. Callers must test for a
// value first; reading the optional as a plain bool would take a refusal for a success.
std::optional<bool> _groundCastFamily(SpellCaster& character, int64_t armedId, const SpellDef& spell,
                                      engine::e2d::Vector2 point) {
  if (isAreaBall(armedId)) return _castAreaBallAtPoint(character, spell, point);
  if (armedId == 9012) return _castHailstormAtPoint(character, spell, point);
  if (armedId == 9011) return _castFonAtPoint(character, spell, point);
  if (armedId == spell_ids::kWildGrowth) return _castWildGrowthAtPoint(character, spell, point);
  if (armedId == spell_ids::kMagicWall) return _castMagicWallAtPoint(character, spell, point);
  if (RuneSpells::isMagicWallRune(armedId)) return castMagicWallFromRune(character, point, armedId);
  if (_isGroundAimSpell(armedId)) return _castGroundFieldAtPoint(character, spell, point);
  if (armedId == spell_ids::kFriendHealing) return _castFriendHealingAtPoint(character, spell, point);
  if (armedId == spell_ids::kBreathOfForest) return _castBreathOfForestAtPoint(character, spell, point);
  if (armedId == spell_ids::kRevive) return _castReviveAtPoint(character, spell, point);
  return std::nullopt;
}

void _sendFinalTrapIntent(SpellCaster& character, const SpellDef& spell) {
  // The trap is laid where the world has its caster: the intent names no
  // victim and no tile (the road's auto-target would add one).
  if (!hasIntentSubmitter(character)) return;
  auto intent = std::make_shared<CastSpellIntent>();
  intent->actorId = "local";
  intent->spellId = spell.id;
  intent->element = "physical";
  intent->armorPenetration = character.rangedWeaponArmorPenetration();
  // The early return at the top is the only check before these two pointers are followed, so it
  // must stay ahead of this line.
  character.body().worldManager->clientRuntime->submitIntent(intent);
}

// ---- relay

NetSpellFx _spellFxRecord(const SpellCaster& character, std::string kind, engine::e2d::Vector2 from,
                          engine::e2d::Vector2 to, double radius) {
  // The floor is the caster's at the moment of the call; an effect on another floor needs
  // spellFxRecordOnFloor with the floor given.
  return spellFxRecordOnFloor(std::move(kind), _localFloor(character), from, to, radius);
}

NetSpellFx spellFxRecordOnFloor(std::string kind, int64_t floorId, engine::e2d::Vector2 from, engine::e2d::Vector2 to,
                                double radius) {
  NetSpellFx fx;
  fx.kind = std::move(kind);
  fx.floorId = floorId;
  fx.fromX = from.x;
  fx.fromY = from.y;
  fx.toX = to.x;
  fx.toY = to.y;
  fx.radius = radius;
  return fx;
}

void _broadcastSpellFx(SpellCaster& character, const NetSpellFx& fx) { character.broadcastSpellFx(fx); }

// ---- missiles

std::string heavyMissileElement(int64_t id) {
  // Any id not listed becomes lightning, including 9044, whose element is blood. Callers that
  // handle 9044 therefore supply "blood" themselves and don't ask this function.
  switch (id) {
    case 9014: return "fire";
    case 9015: return "ice";
    case 9016: return "earth";
    case 9017: return "blood";
    case 9018: return "death";
    case 9019: return "physical";
    default: return "lightning";
  }
}

// Lightning is the bare "hmm" and the others get a suffix, so "fire" gives "hmm_fire". These
// strings go to the other players in the effect record, so both ends must agree on them.
std::string heavyMissileNetKind(const std::string& element) {
  return element == "lightning" ? std::string("hmm") : "hmm_" + element;
}

// The parameters are in the opposite order to baseDamageForSpell. Both are int64_t, so a swapped
// call would still compile.
int64_t hmmDamage(int64_t level, int64_t spellId) { return SpellDamageAuthority::baseDamageForSpell(spellId, level); }

// Uses the default spell id of hmmDamage, so at a given level the throw has the same base figure
// as a heavy missile spell.
int64_t shurikenThrowDamage(const SpellCaster& character) { return hmmDamage(character.level()); }

double _singleTargetStatusSeconds(const SpellDef* spell) {
  return spell && spell->id == 9044 ? spell->buffDurationSeconds : 0;
}

// Launches without checking or charging anything, so callers must have tested range and paid. A
// null spell means the missile came from a rune. Damage is fixed at launch: a level gained while
// the missile flies doesn't change the hit.
bool _fireHeavyMissileAt(SpellCaster& character, Creature& victim, const std::string& element, const SpellDef* spell,
                         bool applyDamageOnHit) {
  Creature& caster = character.body();
  const int64_t damage = spell ? hmmDamage(character.level()) : runeMissileDamage(character, element);
  const auto from = creatureCenter(caster);
  const auto to = creatureCenter(victim);
  const std::optional<int64_t> spellId = spell ? std::optional<int64_t>(spell->id) : std::nullopt;
  // The victim may be destroyed during the flight, so the callback holds a weak reference and
  // locks it on landing. If the lock fails, no hit is made.
  std::weak_ptr<engine::e2d::Component> victimRef = victim.weak_from_this();
  // An empty optional never equals 9018, so a death rune skips this branch and flies as an
  // ordinary heavy missile with the kind "hmm_death". Only the death spell uses the bolt look and
  // "hdm".
  if (spellId == 9018) {
    _broadcastSpellFx(character, _spellFxRecord(character, "hdm", from, to));
    character.spellFx().launchProjectile(ProjectileLook::deathBolt, "death", from, to, &victim,
                                         [caster = CasterRef(character), victimRef, damage, applyDamageOnHit](engine::e2d::Vector2) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
                                           auto v = std::dynamic_pointer_cast<Creature>(victimRef.lock());
                                           if (v && applyDamageOnHit)
                                             _hit(character.body(), *v, damage, "death", 9018);
                                         });
    return true;
  }
  _broadcastSpellFx(character, _spellFxRecord(character, heavyMissileNetKind(element), from, to));
  const double statusSeconds = _singleTargetStatusSeconds(spell);
  character.spellFx().launchProjectile(
      ProjectileLook::heavyMissile, element, from, to, &victim,
      [caster = CasterRef(character), victimRef, damage, applyDamageOnHit, element, spellId, statusSeconds](engine::e2d::Vector2 at) {
        // Without a living caster there is neither a hit nor an impact, since both go through the
        // caster's body and effects port.
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
        auto v = std::dynamic_pointer_cast<Creature>(victimRef.lock());
        if (v && applyDamageOnHit) {
          SpellHit hit;
          if (spellId == 9044) {
            hit.statusKind = "bleeding";
            hit.statusSeconds = statusSeconds;
          }
          // With no spell id to name the source, the attack kind marks the damage as a rune's.
          if (!spellId) hit.attackKind = "rune";
          _hit(character.body(), *v, damage, element, spellId, hit);
        }
        // Outside the victim test on purpose of order: the impact shows even if the victim is gone
        // or applyDamageOnHit is false.
        missileImpact(character, element, false, at);
      });
  return true;
}

// Each refusal comes before the launch, so a false result leaves no missile, no relay and no
// started cooldown. The range is borrowed from heavyMagicMissile whatever the element, and the
// cooldown is a single one, so a fire rune also holds back an ice rune.
bool fireHeavyMissileFromRune(SpellCaster& character, Creature& victim, const std::string& element,
                              bool applyDamageOnHit) {
  const Creature& self = character.body();
  if (self.dead() || self.stunSeconds() > 0 || runeCooldown().remaining > 0) return false;
  if (victim.dead() || victim.hitPoints < 1) return false;
  if (!targetInSpellRange(self, victim, heavyMagicMissile().range)) return false;
  _fireHeavyMissileAt(character, victim, element, nullptr, applyDamageOnHit);
  // The rune's bloom on its user, here and for the other players.
  _relayFollowFx(character, RemoteFollowFx::runeKind(damage_element::fromName(std::string_view(element))));
  runeCooldown().start();
  // Refreshed after the cooldown has started, so the bar is drawn from the new state.
  character.spellUi().actionBar();
  return true;
}

// Like _fireHeavyMissileAt, it expects range and payment to be settled. The hit goes through
// _hitShuriken, which carries no status and marks the damage as already scaled.
bool _fireShurikenThrowAt(SpellCaster& character, Creature& victim, const SpellDef& spell) {
  const auto from = creatureCenter(character.body());
  const auto to = creatureCenter(victim);
  _broadcastSpellFx(character, _spellFxRecord(character, "shuriken_throw", from, to));
  std::weak_ptr<engine::e2d::Component> victimRef = victim.weak_from_this();
  const int64_t damage = shurikenThrowDamage(character);
  const int64_t id = spell.id;
  character.spellFx().launchProjectile(ProjectileLook::shuriken, "physical", from, to, &victim,
                                       [caster = CasterRef(character), victimRef, damage, id](engine::e2d::Vector2 at) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
                                         auto v = std::dynamic_pointer_cast<Creature>(victimRef.lock());
                                         if (v) _hitShuriken(character.body(), *v, damage, id);
                                         missileImpact(character, "physical", true, at);
                                       });
  return true;
}

namespace {

// Heavy missiles, the blood missile and the shuriken wait for a target when
// pressed without one.
bool castTargetedMissile(SpellCaster& character, const SpellDef& spell, const std::string& element, bool shuriken) {
  Creature* target = activeTarget(character);
  if (!target) {
    // Arming costs nothing; it is refused when the spell couldn't be cast now. The true returned
    // below means that the press was accepted, not that a missile flew.
    if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
    _enterLaunchMode(character, spell.id);
    return true;
  }
  // Out of range returns before _payAndLock, so a failed throw costs nothing.
  if (!targetInSpellRange(character.body(), *target, spell.range)) return false;
  CastTarget t;
  t.victim = target;
  _payAndLock(character, spell, t);
  if (shuriken)
    _fireShurikenThrowAt(character, *target, spell);
  else
    _fireHeavyMissileAt(character, *target, element, &spell);
  return true;
}

}  // namespace

bool _castHeavyMissile(SpellCaster& character, const SpellDef& spell) {
  return castTargetedMissile(character, spell, heavyMissileElement(spell.id), false);
}

bool _castBloodMissile(SpellCaster& character, const SpellDef& spell) {
  return castTargetedMissile(character, spell, "blood", false);
}

bool _castShurikenThrow(SpellCaster& character, const SpellDef& spell) {
  return castTargetedMissile(character, spell, "physical", true);
}

namespace {

// Sudden death and the rock need a target in range; no hit is made on the
// client, the simulation resolves it.
bool castProjectileOnTarget(SpellCaster& character, const SpellDef& spell, const char* kind, ProjectileLook look,
                            const char* element) {
  // Unlike castTargetedMissile, a press without a target is refused and doesn't enter launch mode.
  Creature* target = activeTarget(character);
  if (!target || !targetInSpellRange(character.body(), *target, spell.range)) return false;
  CastTarget t;
  t.victim = target;
  _payAndLock(character, spell, t);
  const auto from = creatureCenter(character.body());
  const auto to = creatureCenter(*target);
  _broadcastSpellFx(character, _spellFxRecord(character, kind, from, to));
  const std::string e = element;
  const bool rock = look == ProjectileLook::rock;
  // The callback captures no victim or damage, because landing is only shown here. The element is
  // copied into a string so that it lives as long as the flight.
  character.spellFx().launchProjectile(look, e, from, to, target,
                                       [caster = CasterRef(character), e, rock](engine::e2d::Vector2 at) {
                                         SpellCaster* alive = caster.get();
                                         if (!alive) return;
                                         SpellCaster& character = *alive;
                                         if (!rock) {
                                           missileImpact(character, e, false, at);
                                           return;
                                         }
                                         // Stone on the ground: its dust and chips and a brown light.
                                         character.spellFx().rockImpact(at, 10, 0.42, 1);
                                         character.spellFx().illuminate(at, 0x82786048, 0.38, 2.2);
                                       });
  return true;
}

}  // namespace

bool _castSd(SpellCaster& character, const SpellDef& spell) {
  return castProjectileOnTarget(character, spell, "sd", ProjectileLook::heavyMissile, "death");
}

// The rock flies over the floor this client presents and never stuns.
bool _castRockThrow(SpellCaster& character, const SpellDef& spell) {
  return castProjectileOnTarget(character, spell, "rock_throw", ProjectileLook::rock, "earth");
}

// Launch mode is entered without payment, so death, cooldown and cost are tested again when the
// point is chosen. The missile gets no creature to follow: whoever stands near the landing place
// is hit, and one who has walked away is missed.
bool _castHeavyMissileAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  if (!_pointInSpellRange(character.body(), point, spell.range)) return false;
  // heavyMissileElement would answer "lightning" for 9044, hence the separate case.
  const std::string element = spell.id == 9044 ? std::string("blood") : heavyMissileElement(spell.id);
  CastTarget t;
  t.aim = point;
  _payAndLock(character, spell, t);
  const auto from = creatureCenter(character.body());
  _broadcastSpellFx(character, _spellFxRecord(character, heavyMissileNetKind(element), from, point));
  const int64_t damage = hmmDamage(character.level());
  const int64_t id = spell.id;
  const double statusSeconds = _singleTargetStatusSeconds(&spell);
  character.spellFx().launchProjectile(
      ProjectileLook::heavyMissile, element, from, point, nullptr,
      [caster = CasterRef(character), element, damage, id, statusSeconds](engine::e2d::Vector2 at) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
        // The victim is looked up on landing, not at the throw. With nobody near, the impact still
        // plays.
        if (Creature* v = missileVictimNear(character, at)) {
          SpellHit hit;
          if (id == 9044) {
            hit.statusKind = "bleeding";
            hit.statusSeconds = statusSeconds;
          }
          _hit(character.body(), *v, damage, element, id, hit);
        }
        missileImpact(character, element, false, at);
      });
  return true;
}

// The shuriken's form of _castHeavyMissileAtPoint, with the same tests before payment and the same
// search on landing, but the steel look and _hitShuriken.
bool _castShurikenThrowAtPoint(SpellCaster& character, const SpellDef& spell, engine::e2d::Vector2 point) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  if (!_pointInSpellRange(character.body(), point, spell.range)) return false;
  CastTarget t;
  t.aim = point;
  _payAndLock(character, spell, t);
  const auto from = creatureCenter(character.body());
  _broadcastSpellFx(character, _spellFxRecord(character, "shuriken_throw", from, point));
  const int64_t damage = shurikenThrowDamage(character);
  const int64_t id = spell.id;
  character.spellFx().launchProjectile(ProjectileLook::shuriken, "physical", from, point, nullptr,
                                       [caster = CasterRef(character), damage, id](engine::e2d::Vector2 at) {
        SpellCaster* alive = caster.get();
        if (!alive) return;
        SpellCaster& character = *alive;
        if (Creature* v = missileVictimNear(character, at)) _hitShuriken(character.body(), *v, damage, id);
        missileImpact(character, "physical", true, at);
                                       });
  return true;
}

// ---- hits

void _hit(Creature& caster, Creature& creature, int64_t damage, const std::string& element,
          std::optional<int64_t> spellId, const SpellHit& options) {
  if (creature.dead() || creature.hitPoints <= 0) return;
  // The caster's manager is preferred and the victim's is the fallback. If neither has one,
  // PvpPolicy decides directly, and only a status can still land, because damage needs a manager.
  CreatureManager* m = caster.manager ? caster.manager : creature.manager;
  if (m ? !m->pvpAllowsHarm(creature) : !PvpPolicy::canHarm(creature)) return;
  // Short statuses are dropped whole: 0.05 seconds gives none, 0.1 gives one. This flag also
  // guards the later reads of statusKind, which may be empty.
  const bool applies = options.statusKind && options.statusSeconds >= 0.1;
  if (applies) {
    const std::string& s = *options.statusKind;
    if (s == "bleeding") {
      // Another player's figure isn't made to bleed here, though the status still travels with the
      // damage options below.
      if (creature.kind() != CreatureKind::remotePlayerSim)
        creature.applyBleeding(&caster, options.statusSeconds, damage);
    } else if (s != "slow") {
      // Any kind other than bleeding, slow, freeze or confusion ends up as a stun. A slow is
      // skipped in this block and is passed on only through the damage options.
      _applyCrowdControl(creature, s == "freeze", options.statusSeconds, s == "confusion");
    }
  }
  if (!m) return;
  DealDamageOptions o;
  o.element = missileElementOf(element);
  o.spellId = spellId;
  o.attackKind = options.attackKind;
  if (applies) {
    o.statusKind = options.statusKind;
    o.statusSeconds = options.statusSeconds;
  }
  // The caller's factor counts only for a slow that applies; otherwise 0.85 is sent.
  o.slowFactor = applies && *options.statusKind == "slow" ? options.slowFactor : 0.85;
  m->dealDamage(creature, damage, &caster, o);
}

// Stricter than _hit about the manager: without one nothing happens at all, as there is no status
// to apply.
void _hitShuriken(Creature& caster, Creature& creature, int64_t damage, int64_t spellId) {
  if (creature.dead() || creature.hitPoints <= 0) return;
  CreatureManager* m = caster.manager ? caster.manager : creature.manager;
  if (!m || !m->pvpAllowsHarm(creature)) return;
  // The throw's damage is already the dagger's: the target's armour scales
  // it no further.
  DealDamageOptions o;
  o.element = DamageElement::physical;
  o.preScaled = true;
  o.spellId = spellId;
  m->dealDamage(creature, damage, &caster, o);
}

// Damage comes before the slow, so a creature killed by the cut isn't slowed. The spell id is
// fixed at 9048, since no other spell is reported through here.
void _hitCutAchillesHeel(Creature& caster, Creature& creature, int64_t damage, double slowSeconds,
                         int64_t armorPenetration) {
  if (creature.dead() || creature.hitPoints <= 0) return;
  CreatureManager* m = caster.manager ? caster.manager : creature.manager;
  if (!m || !m->pvpAllowsHarm(creature)) return;
  DealDamageOptions o;
  o.element = DamageElement::physical;
  o.armorPenetration = armorPenetration;
  o.spellId = 9048;
  m->dealDamage(creature, damage, &caster, o);
  // Another player's figure is slowed by its own client.
  if (creature.kind() != CreatureKind::remotePlayerSim && !creature.dead()) creature.applySlow(slowSeconds);
}

// Asks about harm again although _hit already has, so direct callers are covered too. If both
// flags are set, confusion wins over freeze; with neither set it is a stun.
void _applyCrowdControl(Creature& creature, bool freeze, double seconds, bool confusion) {
  const CreatureManager* m = creature.manager;
  if (m ? !m->pvpAllowsHarm(creature) : !PvpPolicy::canHarm(creature)) return;
  if (confusion)
    creature.applyConfusionStun(seconds);
  else if (freeze)
    creature.applyFreeze(seconds);
  else
    creature.applyStun(seconds);
}

// Measures a square, not a circle, at 16 units to the tile, with the edge included. For radius 1,
// an offset of (16, 16) is inside although it is farther than one tile in a straight line, while
// (24, 0) is 1.5 tiles away and outside.
bool _inChebyshevRadius(const Creature& creature, engine::e2d::Vector2 point, double radiusTiles) {
  const auto c = creatureCenter(creature);
  return std::fabs(c.x - point.x) / 16.0 <= radiusTiles && std::fabs(c.y - point.y) / 16.0 <= radiusTiles;
}

// Full strength at the centre, falling evenly to 1 - edge at the rim. With an edge of 0.4 and
// radius 4, distance 2 gives 1 - 0.5 * 0.4 = 0.8, and distance 4 or more gives 0.6 through the
// clamp. A radius under 1 returns early, which also keeps a zero out of the division.
double gfbFalloff(double radiusTiles, double distanceTiles) {
  if (radiusTiles < 1) return 1;
  const double edge = SpellBalanceData::global().gfbFalloffEdge;
  return 1 - std::clamp(distanceTiles / radiusTiles, 0.0, 1.0) * edge;
}

}  // namespace vorthune::Spells
