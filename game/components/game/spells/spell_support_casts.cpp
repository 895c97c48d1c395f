// The melee skills that move the caster or the creatures around it (leap,
// ground slam, push, pull, challenge), and the spells that change the
// caster or bind it to one victim (haste, light, blood aura, night dash,
// life drain, consume soul). Other creatures' motion, damage and taunts are
// the simulation's; the caster's own motion and the bursts show at once.
#include <algorithm>
#include <cmath>

#include "components/game/animation/rock_impact.h"
#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/map/map_layer.h"
#include "components/game/map/world_manager.h"
#include "components/game/sfx/screen/impact_feedback.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spell_taunt_marks.h"
#include "components/game/spells/spells.h"
#include "net/client/net_spell_fx.h"
#include "core/spell_ids.h"
#include "sim/protocol/event_combat.h"
#include "sim/walk_speed.h"

namespace vorthune::Spells {
namespace {

using engine::e2d::Vector2;

// Tiles are 16 pixels wide and the half moves from corner to middle: tile (2, 3) gives (40, 56).
Vector2 supportTileCentre(int64_t x, int64_t y) { return {(double(x) + 0.5) * 16, (double(y) + 0.5) * 16}; }

// For effects centred on the caster, so start and end are the same point. The radius is passed on
// unchanged, in whichever unit the caller uses. Without a manager the peer id stays as the base
// record set it.
NetSpellFx supportRecordWithPeer(const SpellCaster& character, std::string kind, Vector2 at, double radius) {
  NetSpellFx fx = _spellFxRecord(character, std::move(kind), at, at, radius);
  const CreatureManager* m = character.body().manager;
  if (m) fx.peerId = m->localActorId();
  return fx;
}

}  // namespace

// Tries the skill burst first and draws the plain burst and ground field only if that reports
// false, so the two never stack. The light is shown either way. The radius comes in tiles: bursts
// and fields take pixels, while the light takes tiles.
void playEnemyPushVfx(SpellFxPort& fx, Vector2 at, double radiusTiles) {
  if (!fx.skillBurst(GroundFieldLook::push, at, radiusTiles * 16)) {
    fx.burst(at, 0xFFD4A017, 0xFF6B8E23, 0.5, radiusTiles * 16, 20);
    fx.groundField(GroundFieldLook::push, at, radiusTiles * 16, 0.55);
  }
  fx.illuminate(at, 0x6ED4A017, 0.55, radiusTiles);
}

void playEnemyPullVfx(SpellFxPort& fx, Vector2 at, double radiusTiles) {
  if (!fx.skillBurst(GroundFieldLook::pull, at, radiusTiles * 16)) {
    fx.burst(at, 0xFF26A69A, 0xFF7E57C2, 0.5, radiusTiles * 16, 20, true);
    fx.groundField(GroundFieldLook::pull, at, radiusTiles * 16, 0.55);
  }
  fx.illuminate(at, 0x6E50C8BE, 0.55, radiusTiles);
}

void _playChallengeVfx(SpellFxPort& fx, Vector2 at, double radiusTiles) {
  if (!fx.skillBurst(GroundFieldLook::challenge, at, (radiusTiles + 1.5) * 16)) {
    fx.burst(at, 0xFFC45C26, 0xFFFFE0B2, 0.55, (radiusTiles + 1.5) * 16, 24);
    fx.groundField(GroundFieldLook::challenge, at, (radiusTiles + 1.5) * 16, 0.65);
  }
  fx.illuminate(at, 0x78FF8C3C, 0.65, radiusTiles + 0.5);
}

// Takes its radius in pixels, unlike push, pull and challenge, so it is divided by 16 for the
// light: 48 pixels light 3 tiles.
void playGroundSlamBurst(SpellFxPort& fx, Vector2 at, double radiusPixels) {
  // The rock chips fly whether or not the slam glows.
  fx.rockImpact(at, 28, 0.55, RockImpactEffect::slamSpread(radiusPixels));
  if (!fx.skillBurst(GroundFieldLook::groundSlam, at, radiusPixels))
    fx.groundField(GroundFieldLook::groundSlam, at, radiusPixels, 0.45);
  fx.illuminate(at, 0x82786048, 0.45, radiusPixels / 16);
}

// ---- leap

bool _castLeap(SpellCaster& character, const SpellDef& spell) {
  // Refuses for a caster already in the air, a missing or distant target, or no tile to land on.
  // All of this comes before payment, so a refused leap is free.
  Creature& self = character.body();
  if (character.leaping() || character.hopping()) return false;
  Creature* target = activeTarget(character);
  if (!target || !targetInSpellRange(self, *target, spell.range)) return false;
  const int64_t fromX = self.gridPosition.x(), fromY = self.gridPosition.y();
  const WorldManager* w = self.worldManager;
  const auto obstacles = w ? w->getObstaclesLayer() : nullptr;
  // The caster's own tile counts as standable even if the layer calls it blocked, so the search
  // may settle on the start tile. Without an obstacle layer, or outside its bounds, no tile
  // passes.
  const auto canStand = [&](int64_t x, int64_t y) {
    if (!obstacles || !obstacles->inBounds(x, y)) return false;
    return (x == fromX && y == fromY) || obstacles->isWalkable(x, y);
  };
  const auto landing = leap_landing::leapLandingTile(canStand, fromX, fromY, target->gridPosition.x(),
                                                     target->gridPosition.y());
  if (!landing) return false;
  CastTarget t;
  t.victim = target;
  // The landing tile goes into the paid cast, because with a simulation this function stops right
  // after paying and starts no motion.
  t.centerTileX = landing->x;
  t.centerTileY = landing->y;
  _payAndLock(character, spell, t);
  // With a simulation the leap waits for the accepted cast and its tile.
  if (hasIntentSubmitter(character)) return true;
  if (w && w->world) w->world->publishSimTravel(_localFloor(character), landing->x, landing->y);
  _broadcastSpellFx(character, _spellFxRecord(character, "leap", creatureCenter(self),
                                              supportTileCentre(landing->x, landing->y)));
  character.startLeap(fromX, fromY, landing->x, landing->y, target->gridPosition.x());
  return true;
}

// ---- ground slam

bool _castGroundSlam(SpellCaster& character, const SpellDef& spell) {
  // Leaping and hopping are both refused, since the slam starts a hop of its own.
  if (character.leaping() || character.hopping()) return false;
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  _payAndLock(character, spell);
  // Position and radius are fixed at the cast and shared by the relay and the hop's callback, so
  // both show the slam at the same spot and size.
  const Vector2 at = creatureCenter(character.body());
  const double radius = double(areaRadiusTilesFor(&character, spell)) * 16;
  _broadcastSpellFx(character, supportRecordWithPeer(character, "ground_slam", at, radius));
  // The callback looks the caster up again, and if it is gone neither the shake nor the burst
  // plays. The relay has already been sent by then.
  character.startHop([caster = CasterRef(character), at, radius] {
    if (SpellCaster* alive = caster.get()) {
      ImpactFeedback::groundSlam();  // the local player's own slam is felt
      playGroundSlamBurst(alive->spellFx(), at, radius);
    }
  });
  return true;
}

// ---- push, pull and challenge

bool _castEnemyPush(SpellCaster& character, const SpellDef& spell) {
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  const Vector2 at = creatureCenter(character.body());
  // The push carries the caster's centre as its aim and no victim; the creatures it moves are not
  // chosen here.
  CastTarget t;
  t.aim = at;
  _payAndLock(character, spell, t);
  playEnemyPushBurst(character);
  return true;
}

// Plays and relays the push without paying, so it can be used apart from the cast. The relayed
// radius stays in tiles, while ground slam relays pixels.
void playEnemyPushBurst(SpellCaster& character) {
  const Vector2 at = creatureCenter(character.body());
  const double r = double(enemyPush().areaRadius);
  playEnemyPushVfx(character.spellFx(), at, r);
  _broadcastSpellFx(character, supportRecordWithPeer(character, "enemy_push", at, r));
}

bool _castEnemyPull(SpellCaster& character, const SpellDef& spell) {
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  const Vector2 at = creatureCenter(character.body());
  CastTarget t;
  t.aim = at;
  _payAndLock(character, spell, t);
  playEnemyPullVfx(character.spellFx(), at, double(areaRadiusTilesFor(&character, spell)));
  _broadcastSpellFx(character, supportRecordWithPeer(character, "enemy_pull", at, double(spell.areaRadius)));
  return true;
}

// Measures from the caster's present centre and returns how many monsters were marked, which is 0
// without a manager.
int64_t markTauntedMonsters(Creature& caster, double radiusTiles, double seconds) {
  if (!caster.manager) return 0;
  return markTauntedMonstersAround(*caster.manager, creatureCenter(caster), radiusTiles, seconds);
}

int64_t markTauntsFromAcceptedChallenge(SpellCaster& character, const SpellCastEvent& e) {
  // The end of the effect also arrives as an event, with buffActive false, and must not mark
  // anything.
  if (!e.accepted || e.spellId != spell_ids::kChallenge || e.buffKind != "challenge" || !e.buffActive) return 0;
  // The event's own duration is preferred; zero or less falls back to the definition's.
  const double seconds = e.buffSeconds > 0 ? e.buffSeconds : challenge().buffDurationSeconds;
  return markTauntedMonsters(character.body(), double(areaRadiusTilesFor(&character, enemyPull())), seconds);
}

// Needs only a centre, not a SpellCaster, so it also serves casters that have none here. Radius
// and duration come from the definition; the event's own seconds are not read.
int64_t markTauntsOfAcceptedChallenge(CreatureManager& creatures, const SpellCastEvent& e, Vector2 casterCentre) {
  if (!e.accepted || e.spellId != spell_ids::kChallenge) return 0;
  const SpellDef& spell = challenge();
  return markTauntedMonstersAround(creatures, casterCentre, double(spell.areaRadius), spell.buffDurationSeconds);
}

int64_t markTauntedMonstersAround(CreatureManager& creatures, Vector2 at, double radiusTiles, double seconds) {
  // Written as a negated comparison so that NaN seconds are refused along with zero and negative
  // ones. Infinite or NaN positions and radii would make the distance test meaningless, so they
  // also mark nothing.
  if (!(seconds > 0) || !std::isfinite(radiusTiles) || !std::isfinite(at.x) || !std::isfinite(at.y)) return 0;
  // Only the floor the challenge happens on: parked monsters of other floors
  // may stand at the same pixels.
  const std::optional<int64_t> floor = creatures.currentFxFloor() ? creatures.currentFxFloor() : creatures.viewedFloor();
  int64_t marked = 0;
  for (const auto& c : creatures.members()) {
    const CreatureKind k = c->kind();
    // Only local monsters and the proxies of networked ones can be marked; players are passed
    // over.
    if (k != CreatureKind::monster && k != CreatureKind::netMonsterProxy) continue;
    if (!c->parent()) continue;
    // A player's summon and an idle monster never take a taunt.
    if (k == CreatureKind::monster) {
      // The kind test just above is what makes this static cast valid. Proxies are not Monster
      // objects here, so they skip the summon and idle tests.
      const auto& m = static_cast<const Monster&>(*c);
      if (m.isOwnedSummon() || m.stats.aiType == MonsterAiType::idle) continue;
    }
    const std::optional<int64_t> own = c->simulationFloorId();
    // A monster is left out only when both floors are known and differ, so one without a floor can
    // still be marked.
    if (floor && own && *own != *floor) continue;
    if (c->dead() || c->hitPoints <= 0 || !_inChebyshevRadius(*c, at, radiusTiles)) continue;
    c->applyTaunt(seconds);
    ++marked;
  }
  return marked;
}

// Marks the monsters at once instead of waiting for the accepted event. The marks use the plain
// radius, while the burst is drawn wider.
bool _castChallenge(SpellCaster& character, const SpellDef& spell) {
  _payAndLock(character, spell);
  const double r = double(spell.areaRadius);
  const Vector2 at = creatureCenter(character.body());
  _playChallengeVfx(character.spellFx(), at, r);
  markTauntedMonsters(character.body(), r, spell.buffDurationSeconds);
  _broadcastSpellFx(character, _spellFxRecord(character, "challenge", at, at, r));
  return true;
}

// ---- buffs, auras and channels

bool _castHaste(SpellCaster& character, const SpellDef& spell, bool strong) {
  // The strong flag only picks the relayed name. Speed and mana drain come from the definition, so
  // the caller must pass the definition that matches the flag.
  _payAndLock(character, spell);
  character.applyHaste(spell.id, spell.manaPerSecond, double(spell.speedBonus), spell.manaDrainPercentPerTick);
  _relayFollowFx(character, strong ? "strong_haste" : "haste");
  return true;
}

bool _castGreatLight(SpellCaster& character, const SpellDef& spell) {
  _payAndLock(character, spell);
  character.applyGreatLight(spell.buffDurationSeconds, spell.lightRadius);
  _relayFollowFx(character, "light");
  return true;
}

bool _castBloodAura(SpellCaster& character, const SpellDef& spell) {
  // Refused before paying while an aura still runs, so a second cast neither costs mana nor
  // restarts the timer.
  if (character.bloodAuraSeconds() > 0) return false;
  _payAndLock(character, spell);
  character.combat().breakStalkOnAttack();
  character.applyBloodAura(spell.areaRadius, spell.buffDurationSeconds);
  const Vector2 at = creatureCenter(character.body());
  // The effect asks for the remaining time through this callback instead of keeping a pointer to
  // the caster. Once the caster is gone the answer is 0, the same as an aura that has run out.
  character.spellFx().localBloodAura(character.body(), spell.areaRadius, spell.buffDurationSeconds,
                                     [caster = CasterRef(character)] {
                                       const SpellCaster* alive = caster.get();
                                       return alive ? alive->bloodAuraSeconds() : 0.0;
                                     });
  _broadcastSpellFx(character, _spellFxRecord(character, "blood_aura", at, at, double(spell.areaRadius)));
  return true;
}

bool _castNightDash(SpellCaster& character, const SpellDef& spell) {
  // As with the blood aura, a dash still running refuses the cast before any cost. Nothing is
  // drawn or relayed from here.
  if (character.nightDashSeconds() > 0) return false;
  _payAndLock(character, spell);
  character.applyNightDash(spell.buffDurationSeconds);
  return true;
}

bool _castLifeDrain(SpellCaster& character, const SpellDef& spell) {
  Creature* target = activeTarget(character);
  if (!target || !targetInSpellRange(character.body(), *target, spell.range)) return false;
  // The drain also needs a clear line to the victim, tested last and still ahead of the payment.
  // Range alone is not enough.
  if (!creatureSpellLineClear(character, *target)) return false;
  CastTarget t;
  t.victim = target;
  _payAndLock(character, spell, t);
  character.startLifeDrain(*target);
  return true;
}

// Without a target this arms the spell and returns true with nothing paid. With one, the checks
// run first and the channel starts only after payment.
bool _castConsumeSoul(SpellCaster& character, const SpellDef& spell) {
  Creature* target = activeTarget(character);
  if (!target) {
    _enterLaunchMode(character, spell.id);
    return true;
  }
  const CreatureKind k = target->kind();
  const bool monster = k == CreatureKind::monster || k == CreatureKind::netMonsterProxy;
  // The victim must be a monster at exactly full health: 100 of 100 passes, 99 of 100 is refused.
  if (!monster || target->hitPoints != target->maxHitPoints) return false;
  if (!targetInSpellRange(character.body(), *target, spell.range)) return false;
  CastTarget t;
  t.victim = target;
  _payAndLock(character, spell, t);
  character.startConsumeSoul(*target);
  return true;
}

}  // namespace vorthune::Spells
