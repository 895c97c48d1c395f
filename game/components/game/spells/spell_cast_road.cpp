/*
 * Takes a spell request through a fixed series of tests, then pays for it locally or submits an
 * intent, and later folds the answer into the character. cast() is the main gate: it ends running
 * effects, switches toggles, disarms, or hands the spell to _dispatchCast. A spell armed for a
 * target or point waits in one shared slot until tryLaunchOnTarget or tryGroundCast uses it up.
 * Payment for a new cast goes through _payAndLock, and answers come back through
 * applySpellCastEvent. The armed slot and the last answer are function statics, so there is one of
 * each for the whole program rather than one per character.
 */
#include "components/game/spells/spell_cast_road.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/map/map_layer.h"
#include "components/game/map/world_manager.h"
#include "components/game/spells/cast_reject_text.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spell_taunt_marks.h"
#include "components/game/spells/spells.h"
#include "core/spell_ids.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/projectile_los.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/intent_combat.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/spell_authority.h"
#include "sim/client_runtime.h"

namespace vorthune::Spells {
namespace {

// Empty means nothing is armed. Callers get a reference to the static itself, so assigning or
// resetting through it changes the state for everyone.
std::optional<int64_t>& roadLaunch() {
  static std::optional<int64_t> armed;
  return armed;
}

// Membership routes a press in cast() to roadCastToggle and makes a refusal set the toggle's
// state; setToggle ignores ids outside this list.
constexpr int64_t kRoadToggleIds[] = {9031, 9033, 9038, 9040, 9041, 9042, 9054};

// The simulation's answers as they arrive. An authority inside this program
// answers while the intent is being sent, before the cast road switches the
// toggle it predicts; its answer then stands over the prediction.
struct RoadAnswer {
  // Only a change matters: a count that differs after a send shows that an answer arrived during
  // it. Just the latest answer is kept.
  int64_t count = 0;
  int64_t spellId = 0;
  bool accepted = false;
};
RoadAnswer& roadAnswer() {
  static RoadAnswer last;
  return last;
}

// Sends (through `send`) and then switches the toggle to `wanted`, unless
// the send already brought a refusal, which set the state itself.
template <class Send>
void roadSendThenSwitch(SpellCaster& character, int64_t id, bool wanted, Send send) {
  // The count must be read before the send. If it is 4 here and a refusal of this id arrives
  // during the send, it becomes 5 and the function returns, leaving the toggle as
  // applyLocalCastRejected set it. If it is still 4, or the answer was an acceptance or concerned
  // another spell, the switch to `wanted` goes ahead.
  const int64_t before = roadAnswer().count;
  send();
  const RoadAnswer& a = roadAnswer();
  if (a.count != before && a.spellId == id && !a.accepted) return;
  if (wanted)
    character.applyToggle(id);
  else
    character.clearToggle(id);
}

bool roadIsRune(int64_t id) { return RuneSpells::isMagicWallRune(id); }

void roadRefresh(SpellCaster& character) {
  character.combat().notifyEquipmentUI();
  character.spellUi().actionBar();
}

// The toggles of the gate's table: (running: send and clear; otherwise pay,
// lock and apply). Perseverance and extraction cost no mana to switch on.
bool roadCastToggle(SpellCaster& character, const SpellDef& spell) {
  const int64_t id = spell.id;
  // Switching off needs neither mana nor a finished cooldown, so it is tested first. It goes
  // through _sendCastSpellIntent rather than _payAndLock, which would start a cooldown or take
  // mana; without a submitter the send does nothing and the toggle simply clears.
  if (character.toggleActive(id)) {
    roadSendThenSwitch(character, id, false, [&] { _sendCastSpellIntent(character, spell); });
    return true;
  }
  // This waives only the mana test; the cooldown still holds both spells back.
  const bool free = id == spell_ids::kPerseverance || id == spell_ids::kExtraction;
  if (isOnCooldown(id) || (!free && !canAfford(character, spell))) return false;
  roadSendThenSwitch(character, id, true, [&] { _payAndLock(character, spell); });
  return true;
}

}  // namespace

// ---- launch mode

std::optional<int64_t> launchSpellId() { return roadLaunch(); }

// Overwrites any spell armed before; there is no queue.
void _enterLaunchMode(const SpellCaster& character, int64_t id) {
  roadLaunch() = id;
  character.spellUi().actionBar();
}

void clearLaunchMode(const SpellCaster& character) {
  // Returning early spares the action bar a redraw when nothing was armed.
  if (!roadLaunch()) return;
  roadLaunch().reset();
  character.spellUi().actionBar();
}

void _resetLaunchMode() { roadLaunch().reset(); }

// ---- families

bool isHeavyMissile(int64_t id) { return SpellAccess::isHeavyMissileSpell(id); }
// Works by exclusion: any area attack with an element counts unless it is listed or lies in 9063
// to 9069, both ends included. A new area spell with an element is therefore a ball until it is
// excluded here.
bool isAreaBall(int64_t id) {
  const SpellDef* d = def(id);
  if (!d || d->kind != SpellKind::attackArea || !spell_ids::elementOf(id)) return false;
  // The area spells that are waves, fields, breaths and cones.
  constexpr int64_t notBalls[] = {9011, 9012, 9026, 9028, 9029, 9030, 9050, 9055, 9056, 9057, 9061};
  if (std::find(std::begin(notBalls), std::end(notBalls), id) != std::end(notBalls)) return false;
  return !(id >= 9063 && id <= 9069);
}
bool _isGroundAimSpell(int64_t id) { return id == 9055 || id == 9056 || id == 9061 || id == 9069; }
bool isPointHeal(int64_t id) { return id == spell_ids::kFriendHealing || id == spell_ids::kBreathOfForest; }
// Takes an optional so that the result of launchSpellId() can be passed straight in; nothing armed
// gives false.
bool isPointTargetLaunch(std::optional<int64_t> id) {
  if (!id) return false;
  return *id == spell_ids::kWildGrowth || *id == spell_ids::kMagicWall || roadIsRune(*id) ||
         *id == spell_ids::kRevive || isPointHeal(*id);
}
// These ids pass the stun test in cast().
bool isHealExempt(int64_t id) {
  return id == spell_ids::kLightHealing || id == spell_ids::kFriendHealing || id == spell_ids::kBreathOfForest ||
         id == spell_ids::kRevive;
}
bool isToggleSpell(int64_t id) { return std::find(std::begin(kRoadToggleIds), std::end(kRoadToggleIds), id) != std::end(kRoadToggleIds); }
// Some ids that isAreaBall excludes come back in here: 9011 and 9012 by number, and 9055, 9056,
// 9061 and 9069 through _isGroundAimSpell.
bool isLaunchFamily(int64_t id) {
  return isHeavyMissile(id) || id == 9044 || id == 9046 || isAreaBall(id) || id == 9011 || id == 9012 ||
         id == 9034 || id == 9035 || id == 9036 || id == 9062 || _isGroundAimSpell(id) || id == 9037 || id == 9060;
}

// ---- tests

engine::e2d::Vector2 creatureCenter(const Creature& c) {
  // The position is taken as the top left corner, in pixels: position (32, 48) with size (16, 16)
  // gives (40, 56).
  return {c.position.x + c.size.x / 2, c.position.y + c.size.y / 2};
}

int64_t _localFloor(const SpellCaster& character) {
  // Without a manager, or with no viewed floor, the floor counts as 0.
  const CreatureManager* m = character.body().manager;
  return m ? m->viewedFloor().value_or(0) : 0;
}

std::string elementForSpell(int64_t id) { return std::string(SpellAccess::elementForSpellId(id)); }

// The selected target if it can be attacked now, otherwise null. The caster itself, the dead, the
// untargetable and those the PvP rules exclude all give null, so callers need only a null test.
Creature* activeTarget(const SpellCaster& character) {
  const Creature& self = character.body();
  Creature* t = self.target();
  if (!t || t == &self || t->dead() || t->hitPoints <= 0 || t->isUntargetable()) return nullptr;
  // The manager's PvP rule wins where there is a manager; the general policy stands in only for a
  // body without one.
  if (self.manager && !self.manager->pvpAllowsTarget(*t)) return nullptr;
  if (!self.manager && !PvpPolicy::canTarget(*t)) return nullptr;
  return t;
}

// Decides whether the selected creature may become the victim of an intent whose caller named
// none. The three support spells answer by their own rules and return early, so the tests for
// death and PvP below apply only to the other spells.
bool _isAutoTargetForSpell(const SpellCaster& character, int64_t spellId, const Creature& creature) {
  if (spellId == spell_ids::kFriendHealing) {
    const bool player = &creature == &character.body() || creature.kind() == CreatureKind::remotePlayerSim;
    return player && _isFriendHealTarget(character, creature);
  }
  if (spellId == spell_ids::kBreathOfForest) return _isBreathTarget(character, creature);
  if (spellId == spell_ids::kRevive) return &creature != &character.body() && isReviveTarget(creature);
  if (creature.dead() || creature.hitPoints <= 0 || creature.isUntargetable()) return false;
  const CreatureManager* m = character.body().manager;
  return m ? m->pvpAllowsTarget(creature) : PvpPolicy::canTarget(creature);
}

// The range is inclusive, and it is measured between the two positions, not between the centers
// that the line test uses.
bool targetInSpellRange(const Creature& caster, const Creature& target, int64_t range) {
  return combat_math::chebTiles(caster.position.x, caster.position.y, target.position.x, target.position.y) <= range;
}

bool _pointInSpellRange(const Creature& caster, engine::e2d::Vector2 point, int64_t range) {
  return combat_math::chebTiles(caster.position.x, caster.position.y, point.x, point.y) <= range;
}

bool _worldCentersProjectileLineClear(engine::e2d::Vector2 a, engine::e2d::Vector2 b, const MapLayer* obstacles) {
  // Floor, not a plain cast, keeps tiles left of or above the origin apart: -8 px gives tile -1,
  // where truncation would give 0.
  const auto tile = [](double px) { return int64_t(std::floor(px / 16.0)); };
  const int64_t x0 = tile(a.x), y0 = tile(a.y), x1 = tile(b.x), y1 = tile(b.y);
  // Within one tile the line is clear whatever that tile holds, since this comes before any look
  // at the obstacles.
  if (x0 == x1 && y0 == y1) return true;
  // No obstacle layer means nothing can block.
  if (!obstacles) return true;
  // Clear are 0 and the open markers -1..-3; off the map blocks.
  const auto blocks = [obstacles](int64_t x, int64_t y) {
    const auto v = obstacles->tryValueAt(x, y);
    return !v || !(*v == 0 || *v == -1 || *v == -2 || *v == -3);
  };
  return projectile_los::segmentClear(blocks, x0, y0, x1, y1);
}

bool _creatureProjectileLineClear(const Creature& a, const Creature& b, const MapLayer* obstacles) {
  return _worldCentersProjectileLineClear(creatureCenter(a), creatureCenter(b), obstacles);
}

bool creatureSpellLineClear(const SpellCaster& character, const Creature& creature) {
  const WorldManager* w = character.body().worldManager;
  // The local keeps the layer's smart pointer for the length of the call, because only the raw
  // pointer is passed on. Without a world manager it is null and the line counts as clear.
  const auto layer = w ? w->getObstaclesLayer() : nullptr;
  return _creatureProjectileLineClear(character.body(), creature, layer.get());
}

bool isBlockedBySafeZone(const SpellCaster& character, int64_t id) {
  return SpellAuthority::isHostileSpell(id) && character.combat().isOnNonPvpGround();
}

bool isBlockedOnFloor(const SpellCaster& character, int64_t id) {
  return NightReignSpellGate::blocksLightSpell(_localFloor(character), id);
}

bool canAfford(const SpellCaster& character, const SpellDef& spell) {
  // Exactly enough is enough: 50 mana covers a cost of 50. The cost must come from the same
  // function that _payManaAndCooldown subtracts with, or the test and the payment would disagree.
  return character.mana() >= manaCostFor(&character, spell);
}

// ---- the gate

bool cast(int64_t spellId, SpellCaster& character) {
  Creature& body = character.body();
  if (body.dead()) return false;
  if (body.isStunned() && !isHealExempt(spellId)) return false;
  if (character.leaping()) return false;

  // Deny death is settled before the tests for a channel, consume soul, the floor and the safe
  // zone, so none of those stops it; death, a stun and a leap still do.
  if (spellId == spell_ids::kDenyDeath) {
    if (!isAvailableForCharacter(character, spellId)) return false;
    const SpellDef* dd = def(spellId);
    if (!dd) return false;
    if (character.toggleActive(spellId)) {
      // Cleared before the send, unlike the toggles in roadCastToggle, so whatever an answer sets
      // during the send is not overwritten afterwards.
      character.clearToggle(spellId);
      _payAndLock(character, *dd);
      return true;
    }
    if (isOnCooldown(spellId) || !canAfford(character, *dd)) return false;
    roadSendThenSwitch(character, spellId, true, [&] { _payAndLock(character, *dd); });
    return true;
  }

  if (character.channelRunning()) return false;
  // The press is spent on ending consume soul; the requested spell is not cast and has to be
  // pressed again.
  if (character.hasConsumeSoulTarget()) {
    character.combat().stopConsumeSoul();
    return false;
  }
  if (!isAvailableForCharacter(character, spellId)) return false;
  // Comes after the availability test, so the banner appears only for spells the character really
  // has.
  if (isBlockedOnFloor(character, spellId)) {
    character.spellUi().banner("Light spells do not work in the Zorer Iziru darkness.");
    return false;
  }
  if (isBlockedBySafeZone(character, spellId)) return false;
  const SpellDef* spell = def(spellId);
  if (!spell) return false;

  // A second press on the creature already being drained stops the drain, with no cooldown or mana
  // test. With another target selected the press goes on as a new cast.
  if (spellId == spell_ids::kLifeDrain) {
    const Creature* t = activeTarget(character);
    if (t && t == character.lifeDrainTarget()) {
      character.combat().stopLifeDrain();
      return true;
    }
  }
  // Toggles leave before the launch mode is touched, so switching one keeps an armed spell armed.
  if (isToggleSpell(spellId)) return roadCastToggle(character, *spell);

  // Pressing the running haste again ends it. The other haste does not match hasteSpellId() and
  // goes on as an ordinary cast.
  if (spell->kind == SpellKind::eot && character.hasteSpellId() == spellId) {
    _sendCastSpellIntent(character, *spell);
    character.clearHaste();
    return true;
  }
  // With 9044 armed, pressing 9044 again only disarms it and returns true. Pressing 9046 drops
  // 9044 on the next step and carries on, and 9044 stays dropped even if 9046 then fails on its
  // cooldown or mana.
  if (roadLaunch() && *roadLaunch() == spellId && isLaunchFamily(spellId)) {
    clearLaunchMode(character);
    return true;
  }
  if (roadLaunch()) clearLaunchMode(character);
  // With a summon out, or a final trap active below, the intent goes out ahead of the cooldown and
  // mana tests, and nothing is paid or locked here.
  if (spellId == spell_ids::kConjureSummon && character.activeSummonEntityId()) {
    _sendCastSpellIntent(character, *spell);
    return true;
  }
  if (spellId == spell_ids::kFinalTrap && character.finalTrapActive()) {
    _sendFinalTrapIntent(character, *spell);
    return true;
  }
  if (isOnCooldown(spellId) || !canAfford(character, *spell)) return false;
  return _dispatchCast(character, *spell);
}

bool castOnSelf(int64_t spellId, SpellCaster& character) {
  // Only breath of forest differs: it is applied to the caster's own body, whatever target is
  // selected. Every other spell takes the normal gate.
  if (spellId != spell_ids::kBreathOfForest) return cast(spellId, character);
  if (character.body().dead() || character.leaping() || character.channelRunning()) return false;
  if (!isAvailableForCharacter(character, spellId) || isBlockedOnFloor(character, spellId)) return false;
  const SpellDef* spell = def(spellId);
  if (!spell || isOnCooldown(spellId) || !canAfford(character, *spell)) return false;
  return _applyBreathOfForest(character, *spell, character.body());
}

bool castHealOnAlly(SpellCaster& character, int64_t spellId, Creature& ally) {
  // Heals the creature the caller names rather than the selected target. An id other than the two
  // heals below falls through to false with nothing paid.
  const SpellDef* spell = def(spellId);
  if (!spell || character.body().dead()) return false;
  if (isOnCooldown(spellId) || !canAfford(character, *spell)) return false;
  if (spellId == spell_ids::kBreathOfForest) return _applyBreathOfForest(character, *spell, ally);
  if (spellId == spell_ids::kFriendHealing) return _applyFriendHeal(character, *spell, ally);
  return false;
}

namespace {

// The armed id and the spell it launches (the magic wall rune launches the
// magic wall); a launch the safe zone blocks disarms.
struct RoadArmed {
  // Both ids are needed: `id` picks the branch of the launch, while `spellId` supplies the
  // definition, range, cost and cooldown. For a magic wall rune they differ.
  int64_t id = 0;
  int64_t spellId = 0;
  bool blocked = false;
};
std::optional<RoadArmed> roadArmedLaunch(SpellCaster& character) {
  // The id is copied out before clearLaunchMode can empty the slot. An empty result means nothing
  // was armed and `blocked` means it has just been disarmed; tryGroundCast treats the two
  // differently.
  const auto armed = roadLaunch();
  if (!armed) return std::nullopt;
  RoadArmed a;
  a.id = *armed;
  a.spellId = roadIsRune(a.id) ? spell_ids::kMagicWall : a.id;
  a.blocked = isBlockedBySafeZone(character, a.spellId);
  if (a.blocked) clearLaunchMode(character);
  return a;
}

}  // namespace

bool tryLaunchOnTarget(SpellCaster& character) {
  // Apart from a safe zone block, a failure in this function's own tests leaves the spell armed,
  // so the player can move closer or wait and try again.
  const auto armed = roadArmedLaunch(character);
  if (!armed || armed->blocked) return false;
  const int64_t id = armed->id, spellId = armed->spellId;
  const SpellDef* spell = def(spellId);
  if (!spell) return false;
  // Revive has to leave before activeTarget, which turns down dead creatures.
  if (spellId == spell_ids::kRevive) return _tryLaunchReviveOnTarget(character);
  Creature* target = activeTarget(character);
  if (!target) return false;
  const bool ready = !isOnCooldown(spellId) && canAfford(character, *spell);
  const bool inRange = targetInSpellRange(character.body(), *target, spell->range);
  bool done = false;
  if (isHeavyMissile(id) || id == 9044 || id == 9046) {
    if (!ready || !inRange) return false;
    CastTarget t;
    t.victim = target;
    _payAndLock(character, *spell, t);
    if (id == 9046)
      _fireShurikenThrowAt(character, *target, *spell);
    else
      _fireHeavyMissileAt(character, *target, id == 9044 ? std::string("blood") : heavyMissileElement(id), spell);
    done = true;
  } else if (_isGroundAimSpell(id)) {
    if (!ready || !inRange) return false;
    CastTarget t;
    // The aim gives the intent the tile under the target's center, and it takes precedence over
    // the victim's grid position in _sendCastSpellIntent.
    t.aim = creatureCenter(*target);
    _payAndLock(character, *spell, t);
    done = true;
  } else {
    done = _launchFamilyOnTarget(character, id, *spell, *target, ready, inRange);
  }
  if (!done) return false;
  // Only a completed launch gets here: the spell is disarmed and the target deselected.
  clearLaunchMode(character);
  character.body().setTarget(nullptr);
  character.combat().notifyEquipmentUI();
  return true;
}

bool tryGroundCast(SpellCaster& character, engine::e2d::Vector2 point) {
  // True means the click is used up, not that a spell was cast. During a channel or a leap the
  // click is swallowed and the spell stays armed.
  if (character.channelRunning() || character.leaping()) return true;
  const auto armed = roadArmedLaunch(character);
  if (!armed) return false;
  if (armed->blocked) return true;
  const int64_t id = armed->id;
  const SpellDef* spell = def(armed->spellId);
  if (!spell) return true;
  // Three outcomes: true disarms and uses the click, false uses the click but keeps the spell
  // armed, and empty disarms and returns false so that the caller can treat the click as its own.
  std::optional<bool> cast;
  if (isHeavyMissile(id) || id == 9044)
    cast = _castHeavyMissileAtPoint(character, *spell, point);
  else if (id == 9046)
    cast = _castShurikenThrowAtPoint(character, *spell, point);
  else
    cast = _groundCastFamily(character, id, *spell, point);
  if (!cast) {
    clearLaunchMode(character);
    return false;
  }
  if (*cast) clearLaunchMode(character);
  return true;
}

// ---- paying and the intent

bool hasIntentSubmitter(const SpellCaster& character) {
  const WorldManager* w = character.body().worldManager;
  return w && w->clientRuntime;
}

void _payAndLock(SpellCaster& character, const SpellDef& spell, const CastTarget& target, bool sendIntent) {
  // Without a submitter the mana and cooldown are settled here, even when `sendIntent` is false.
  // With one, `sendIntent` true starts a provisional cooldown and leaves the mana to the answer,
  // and false does nothing at all.
  const bool submitter = hasIntentSubmitter(character);
  if (!submitter)
    _payManaAndCooldown(character, spell);
  else if (sendIntent)
    _startProvisionalCooldown(character, spell);
  // Sent after the provisional cooldown, so the cooldown carried by an answer that arrives during
  // the send is applied over it and not the other way round.
  if (sendIntent && submitter) _sendCastSpellIntent(character, spell, target);
}

void _payManaAndCooldown(SpellCaster& character, const SpellDef& spell) {
  CharacterCombat& combat = character.combat();
  // Paying for another spell ends a running life drain or consume soul; each spares only its own
  // spell.
  if (spell.id != spell_ids::kLifeDrain) combat.stopLifeDrain();
  if (spell.id != spell_ids::kConsumeSoul) combat.stopConsumeSoul();
  if (isOffensive(spell)) combat.breakStalkOnAttack();
  character.setMana(character.mana() - manaCostFor(&character, spell));
  const int64_t id = spell.id;
  // These four are paid for without starting a cooldown here.
  if (id != 9032 && id != 9033 && id != 9054 && id != 9072) _startCooldown(character, spell);
  roadRefresh(character);
}

void _sendCastSpellIntent(SpellCaster& character, const SpellDef& spell, const CastTarget& target) {
  // Callers may send without testing first. The early return also guarantees that the world
  // manager and client runtime used at the end are not null.
  if (!hasIntentSubmitter(character)) return;
  Creature& self = character.body();
  const bool slam = spell.id == spell_ids::kGroundSlam;
  Creature* victim = target.victim;
  // A victim named by the caller wins; otherwise the selected target fills in if it suits the
  // spell. Ground slam never picks one up.
  if (!victim && !slam) {
    Creature* t = activeTarget(character);
    if (t && _isAutoTargetForSpell(character, spell.id, *t)) victim = t;
  }
  auto intent = std::make_shared<CastSpellIntent>();
  intent->actorId = "local";
  intent->spellId = spell.id;
  // An empty override string counts as no override.
  const bool overrideActor = target.targetActorIdOverride && !target.targetActorIdOverride->empty();
  // An override names the target actor in place of any victim. A slam without one names nobody.
  if (slam || overrideActor) {
    if (overrideActor) intent->targetActorId = target.targetActorIdOverride;
  } else if (victim) {
    const CreatureKind k = victim->kind();
    // Monsters are named by their network id. One without an id is left unnamed, and the intent
    // then carries only its tile.
    if ((k == CreatureKind::monster || k == CreatureKind::netMonsterProxy) && victim->netEntityId) {
      intent->entityId = victim->netEntityId;
    } else if (k == CreatureKind::remotePlayerSim) {
      intent->targetActorId = victim->remoteActorId();
    } else if (victim == &self) {
      intent->targetActorId = self.manager ? self.manager->localActorId() : std::string("local");
    }
  }
  // The tile comes from the first source that applies: for a slam the caller's tiles, even if
  // empty, then a complete tile pair, then the aim point, then the victim's grid position. An aim
  // of (40, 56) gives tile (2, 3).
  if (slam) {
    intent->centerTileX = target.centerTileX;
    intent->centerTileY = target.centerTileY;
  } else if (target.centerTileX && target.centerTileY) {
    intent->centerTileX = target.centerTileX;
    intent->centerTileY = target.centerTileY;
  } else if (target.aim) {
    intent->centerTileX = int64_t(std::floor(target.aim->x / 16.0));
    intent->centerTileY = int64_t(std::floor(target.aim->y / 16.0));
  } else if (victim) {
    intent->centerTileX = victim->gridPosition.x();
    intent->centerTileY = victim->gridPosition.y();
  }
  intent->element = elementForSpell(spell.id);
  intent->armorPenetration = character.rangedWeaponArmorPenetration();
  // The answer may arrive before this returns, so a caller must already have made any change that
  // the answer should override.
  self.worldManager->clientRuntime->submitIntent(intent);
}

void setToggle(SpellCaster& character, int64_t spellId, bool wanted) {
  if (!isToggleSpell(spellId)) return;
  // A toggle already in the wanted state is left alone, so a confirmed prediction is not applied
  // twice. No intent is sent from here.
  if (character.toggleActive(spellId) == wanted) return;
  if (wanted)
    character.applyToggle(spellId);
  else
    character.clearToggle(spellId);
}

// ---- answers

void applyLocalCastRejected(SpellCaster& character, int64_t spellId, const std::string& reason,
                            std::optional<bool> buffActive) {
  const SpellUi& ui = character.spellUi();
  noteCastRejected(spellId, reason, ui);
  if (spellId == spell_ids::kHaste || spellId == spell_ids::kStrongHaste) character.clearHaste();
  if (spellId == spell_ids::kConsumeSoul) character.combat().stopConsumeSoul();
  // When the answer says nothing about the buff the toggle goes off; when it reports the buff as
  // still active, the toggle is put back on.
  if (isToggleSpell(spellId)) setToggle(character, spellId, buffActive.value_or(false));
  if (reason == "night_reign_darkness") character.clearGreatLight();
  const SpellDef* spell = def(spellId);
  ui.banner(CastRejectText::forReason(reason, spell ? spell->name : std::string("spell")));
  ui.debug(castDiagnostics(character, spellId, "sim:" + reason));
  roadRefresh(character);
}

namespace {

// The buff an accepted cast left on or off by the world's word: a toggle,
// a haste, a night dash or a blood aura stands as the world has it (a
// prediction that went its own way is put right), whichever mode answered.
void applyAuthoritativeBuff(SpellCaster& character, const SpellCastEvent& e) {
  const std::string& kind = e.buffKind;
  if (kind.empty()) return;
  if (kind == "haste" || kind == "strong_haste") {
    const int64_t spellId = kind == "haste" ? spell_ids::kHaste : spell_ids::kStrongHaste;
    // Off clears whichever haste is running, not just the one named. On applies the haste only if
    // it is not already the running one, so a correct prediction is not restarted.
    if (!e.buffActive) {
      if (character.hasteSpellId()) character.clearHaste();
    } else if (const SpellDef* d = def(spellId); d && character.hasteSpellId() != spellId) {
      character.applyHaste(spellId, d->manaPerSecond, double(d->speedBonus), d->manaDrainPercentPerTick);
    }
  } else if (kind == "night_dash") {
    const SpellDef* d = def(spell_ids::kNightDash);
    // The event's duration comes first, then the definition's, then 0, which starts nothing. An
    // event with 0 seconds and a definition of 8 gives 8.
    const double seconds = e.buffSeconds > 0 ? e.buffSeconds : d ? d->buffDurationSeconds : 0;
    if (!e.buffActive) character.clearNightDash();
    else if (seconds > 0) character.applyNightDash(seconds);
  } else if (kind == "double_hit") {
    setToggle(character, spell_ids::kDoubleHit, e.buffActive);
    // On or off, the next double hit waits as long as the buff lasts.
    if (e.buffSeconds > 0) applyAuthoritativeCooldown(spell_ids::kDoubleHit, e.buffSeconds, character.spellUi());
  } else if (kind == "blood_aura") {
    const SpellDef* d = def(spell_ids::kBloodAura);
    if (e.buffSeconds > 0) character.applyBloodAura(d ? d->areaRadius : 3, e.buffSeconds);
  } else if (isToggleSpell(e.spellId)) {
    // The event's spell id picks the toggle here; the text of the kind does not matter.
    setToggle(character, e.spellId, e.buffActive);
  }
}

}  // namespace

void applySpellCastEvent(SpellCaster& character, const SpellCastEvent& e) {
  // Recorded first, for refusals and acceptances alike, because roadSendThenSwitch compares this
  // count as soon as its send returns.
  RoadAnswer& answer = roadAnswer();
  ++answer.count;
  answer.spellId = e.spellId;
  answer.accepted = e.accepted;
  // The maximum has to be set before the mana is clamped to it: if it rises from 100 to 150 with
  // 140 mana, the other order would cut the mana to 100.
  if (e.maxMana > 0) character.setMaxMana(e.maxMana);
  // The inner max keeps the upper bound from falling below 0, since std::clamp needs its bounds in
  // order.
  character.setMana(std::clamp<int64_t>(e.mana, 0, std::max<int64_t>(0, character.maxMana())));
  if (!e.accepted) {
    std::optional<bool> buff;
    // An empty kind leaves `buff` unset, which is not the same as a reported false, although both
    // end with a toggle switched off.
    if (!e.buffKind.empty()) buff = e.buffActive;
    applyLocalCastRejected(character, e.spellId, e.reason, buff);
    return;
  }
  Creature& body = character.body();
  // Hit points are taken only from an accepted answer; a refusal has already returned.
  body.hitPoints = std::clamp<int64_t>(e.hp, 0, std::max<int64_t>(0, body.maxHitPoints));
  noteCastAccepted(e.spellId, e.cooldownRemainingSeconds);
  applyAuthoritativeCooldown(e.spellId, e.cooldownRemainingSeconds, character.spellUi(),
                             e.offensiveGroupCooldownRemainingSeconds);
  // Runs after the general cooldown, so the wait that a double hit sets in there is written last.
  applyAuthoritativeBuff(character, e);
  markTauntsFromAcceptedChallenge(character, e);
  // The summoned creature arrives with its flourish on the caster, seen by all.
  if (e.spellId == spell_ids::kConjureSummon) _relayFollowFx(character, "flourish_summon");
}

}  // namespace vorthune::Spells
