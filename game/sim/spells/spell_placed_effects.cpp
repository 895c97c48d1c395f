/*
 * Carries out casts that move the caster, change the ground, confuse nearby monsters or conjure
 * items, and keeps the stalk focus bonus. A leap comes in parts: the target and landing tiles are
 * resolved, leap moves the caster and queues an impact, and leapStrike deals the damage after
 * testing the target again. Thickets, fields and walls are written straight into the world state
 * and do nothing without one. Stalk focus lives in fields on the actor, which its begin, end and
 * tick functions share.
 */
#include "sim/spells/spell_placed_effects.h"

#include <algorithm>
#include <cstdlib>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/items/bag_rules.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/scorching_earth.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_tuning.h"
#include "core/tile_geometry.h"
#include "sim/walk_speed.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::spell_placed {

namespace placed_detail {

constexpr double kStalkRingTiles = 3;
// Scaled by the loadout's gain rate. At a rate of 1 the bonus grows 0.6 a second and reaches the
// cap of 3.0 after five seconds on the ring.
constexpr double kStalkGainPerSecond = 0.6;
constexpr double kStalkCap = 3.0;
constexpr double kStalkLingerSeconds = 4.0;

struct ConjureGrant {
  int64_t itemClassId;
  int64_t count;
};

// The one table behind both preValidateConjure and conjureAmmo, so the room check and the grant
// use the same item and count. A spell missing from it passes the check and grants nothing.
std::optional<ConjureGrant> conjureGrantFor(int64_t spellId) {
  switch (spellId) {
    case spell_ids::kConjureArrows: return ConjureGrant{436, 30};
    case spell_ids::kConjureBolts: return ConjureGrant{9324, 30};
    case spell_ids::kConjureWallRune: return ConjureGrant{spell_ids::kMagicWallRuneItem, 1};
    default: return std::nullopt;
  }
}

items::ItemActorRef itemsOf(HeadlessActor& a) {
  return items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
}

bool goesToAmmoSlot(const HeadlessActor& a, int64_t classId) {
  auto it = a.equipment.find(items::kAmmoSlot);
  // An empty ammo slot is passed on as nullopt, so the shared item rule decides that case too.
  const std::optional<int64_t> slot =
      it == a.equipment.end() ? std::nullopt : std::optional<int64_t>(it->second.itemClassId);
  return items::ammoGrantGoesToAmmoSlot(slot, classId);
}

}  // namespace placed_detail

// An entity id takes precedence: if that monster is dead or gone, the leap has no target, even
// when the intent also names an actor.
std::optional<Tile> leapTargetTile(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  if (intent.entityId) {
    const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId);
    if (!m || !m->alive) return std::nullopt;
    return Tile{m->tileX(), m->tileY()};
  }
  if (!intent.targetActorId || intent.targetActorId->empty()) return std::nullopt;
  const auto t = ports.actor(*intent.targetActorId);
  // A snapshot without hp counts as 0, so an actor of unknown health cannot be leapt at.
  if (!t || t->hp.value_or(0) < 1) return std::nullopt;
  return Tile{tileOfPixel(t->worldX), tileOfPixel(t->worldY)};
}

std::optional<Tile> resolveLeapLanding(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                       const Tile& target) {
  const auto caster = ports.actor(intent.actorId);
  if (!caster) return std::nullopt;
  HeadlessDungeonState* w = ports.worldState();
  const int64_t floorId = caster->floorId;
  leap_landing::CanStand canStand = [&](int64_t x, int64_t y) {
    // Without a world state only the port's plain walk test is at hand. With one, the caster is
    // excepted, so that the caster's own body does not block a tile.
    if (!w) return ports.canWalkTile(floorId, x, y);
    HeadlessDungeonState::WalkExceptions except;
    except.actorId = intent.actorId;
    return w->canWalkTile(floorId, x, y, except);
  };
  const auto tile = leap_landing::resolvePaidLeapLanding(canStand, tileOfPixel(caster->worldX),
                                                         tileOfPixel(caster->worldY), intent.centerTileX,
                                                         intent.centerTileY, target.first, target.second);
  if (!tile) return std::nullopt;
  return Tile{tile->x, tile->y};
}

// Moves the caster at once and delays the damage. Without a world state the caster still moves and
// the travel event is still returned, but no strike is queued.
SimEvents leap(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster,
               const Tile& landing) {
  HeadlessDungeonState* w = ports.worldState();
  caster.worldX = double(landing.first * kTileSize);
  caster.worldY = double(landing.second * kTileSize);
  if (w) {
    // Follows the position writes, so that occupancy is brought in line with the landing tile.
    w->syncActorOccupancy(caster.id);
    w->spells.impacts.queue(intent, LeapArcMotion::kLeapSeconds);
  }
  TravelEvent e;
  e.actorId = caster.id;
  e.floorId = caster.floorId;
  e.toX = landing.first;
  e.toY = landing.second;
  e.spellCooldownSeconds = 0;
  SimEvents out;
  out.push_back(makeEvent(std::move(e)));
  return out;
}

namespace placed_detail {

// Makes one spell attack of the leap, on a monster or an actor. The caller must set one of
// entityId and actorId, since actorId is dereferenced whenever entityId is empty.
SimEvents leapHit(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                  const std::optional<int64_t>& entityId, const std::optional<std::string>& actorId,
                  std::optional<double> splashPercent) {
  AttackFlags f;
  f.fromPaidSpell = true;
  // No percentage means the direct hit at full scale. A splash of 40 gives a scale of 0.4 and sets
  // the splash flag.
  f.areaDamageScale = splashPercent ? *splashPercent / 100 : 1.0;
  f.splash = splashPercent.has_value();
  if (entityId) {
    AttackEntityIntent i;
    i.actorId = intent.actorId;
    i.entityId = *entityId;
    i.attackKind = "spell";
    i.spellId = spell_ids::kLeap;
    i.element = SpellAuthority::authoritativeElement(intent);
    i.armorPenetration = intent.armorPenetration;
    return CombatAuthority::applyAttackEntity(i, ports, ports.worldState(), f);
  }
  AttackActorIntent i;
  i.actorId = intent.actorId;
  i.targetActorId = *actorId;
  i.attackKind = "spell";
  i.spellId = spell_ids::kLeap;
  i.element = SpellAuthority::authoritativeElement(intent);
  i.armorPenetration = intent.armorPenetration;
  return CombatAuthority::applyAttackActor(i, ports, ports.worldState(), f);
}

}  // namespace placed_detail

// Deals the direct hit, then the splash if the caster's skills grant one. If the direct target has
// died or gone since the leap, everything is skipped, splash included.
SimEvents leapStrike(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  SimEvents out;
  if (!intent.entityId) {
    if (!intent.targetActorId || intent.targetActorId->empty()) return {};
    const auto t = ports.actor(*intent.targetActorId);
    if (!t || t->hp.value_or(0) < 1) return {};
    out = placed_detail::leapHit(intent, ports, std::nullopt, intent.targetActorId, std::nullopt);
  } else {
    const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId);
    if (!m || !m->alive) return {};
    out = placed_detail::leapHit(intent, ports, intent.entityId, std::nullopt, std::nullopt);
  }
  HeadlessDungeonState* w = ports.worldState();
  const HeadlessActor* caster = w ? w->actorState(intent.actorId) : nullptr;
  // Splash needs the live actor for its skills, so without a world state it is 0 and only the
  // direct hit is returned.
  const double p = caster ? caster->skills()->leapSplashPercent() : 0.0;
  if (!(p > 0)) return out;
  // The splash is centred on the caster's tile at the moment of the strike, not on the target's.
  const int64_t cx = caster->tileX(), cy = caster->tileY(), floorId = caster->floorId;
  auto inReach = [&](int64_t x, int64_t y) {
    // Reach is the three by three block around the caster, and a tile in it still needs a clear
    // hostile line.
    return std::max(std::llabs(x - cx), std::llabs(y - cy)) <= 1 &&
           SpellAuthority::hostileSpellLineClear(ports, floorId, cx, cy, x, y);
  };
  // Targets are listed before any hit is made, so damage that alters the world does not disturb
  // the walk over it.
  std::vector<int64_t> monsters;
  ports.forEachMonsterOnFloor(floorId, [&](HeadlessMonsterSnapshot& m) {
    // When the direct target was an actor, intent.entityId is empty and compares unequal to every
    // id, so no monster is left out by mistake.
    if (m.alive && m.entityId != intent.entityId && inReach(m.tileX(), m.tileY())) monsters.push_back(m.entityId);
  });
  std::vector<std::string> players;
  ports.forEachActorOnFloor(floorId, [&](const ActorSnapshot& a) {
    if (a.actorId == intent.actorId || a.actorId == intent.targetActorId || a.hp.value_or(0) <= 0) return;
    if (inReach(tileOfPixel(a.worldX), tileOfPixel(a.worldY))) players.push_back(a.actorId);
  });
  for (int64_t id : monsters) {
    SimEvents hit = placed_detail::leapHit(intent, ports, id, std::nullopt, p);
    out.insert(out.end(), hit.begin(), hit.end());
  }
  for (const std::string& id : players) {
    SimEvents hit = placed_detail::leapHit(intent, ports, std::nullopt, id, p);
    out.insert(out.end(), hit.begin(), hit.end());
  }
  return out;
}

// Adds a challenge to an enemy pull when the skill loadout allows it, and returns null otherwise.
// The taunt uses the challenge's duration but the pull's radius after skill changes. Missing
// balance rows fall back to 5 seconds and 4 tiles.
SimEventPtr challengeWithPull(HeadlessActor& caster, HeadlessDungeonState& state) {
  const auto loadout = caster.skills();
  if (!loadout->enemyPullChallenges()) return nullptr;
  const SpellBalanceEntry* challenge = SpellBalanceData::entryFor(spell_ids::kChallenge);
  const SpellBalanceEntry* pull = SpellBalanceData::entryFor(spell_ids::kEnemyPull);
  const double seconds = challenge ? challenge->buffDurationSeconds : 5.0;
  const int64_t radius = SkillSpellMods::areaRadiusTiles(spell_ids::kEnemyPull, pull ? pull->areaRadius : 4,
                                                         loadout.get());
  // The list of taunted monsters is not used, so the buff starts and its event goes out even if
  // none was in reach.
  ChallengeTaunt::apply(state, caster, radius, seconds);
  caster.challengeActive = true;
  SpellCastEvent e;
  e.actorId = caster.id;
  e.spellId = spell_ids::kChallenge;
  e.accepted = true;
  e.reason = "";
  e.mana = caster.mana;
  e.maxMana = caster.maxMana;
  e.hp = caster.hp;
  e.maxHp = caster.maxHp;
  e.floorId = caster.floorId;
  e.buffKind = "challenge";
  e.buffSeconds = seconds;
  e.buffActive = true;
  e.cooldownRemainingSeconds = 0;
  e.offensiveGroupCooldownRemainingSeconds = 0;
  return makeEvent(std::move(e));
}
// Takes the stalker's current targets as the mark. Both may be empty, in which case tickStalkFocus
// tries again on later ticks.
void adoptStalkFocusMark(HeadlessActor& stalker) {
  if (!stalker.stalk) return;
  stalker.stalkMarkEntityId = stalker.targetEntityId;
  stalker.stalkMarkActorId = stalker.targetActorId;
}

void clearStalkFocusMark(HeadlessActor& stalker) {
  stalker.stalkMarkEntityId.reset();
  stalker.stalkMarkActorId.reset();
}

// Leaves the bonus untouched, so stalking again during the linger time carries on from the value
// already built up.
void beginStalkFocus(HeadlessActor& caster) {
  caster.stalk = true;
  caster.stalkFocusLinger = 0;
  // Must come after stalk is set, because adoptStalkFocusMark does nothing for an actor who is not
  // stalking.
  adoptStalkFocusMark(caster);
}

void endStalkFocus(HeadlessActor& caster, bool died) {
  caster.stalk = false;
  clearStalkFocusMark(caster);
  // Leaving with a bonus of 1.8 keeps all of it for four seconds. Dying, or having no bonus,
  // clears both fields at once.
  if (!died && caster.hp > 0 && caster.stalkFocusBonus > 0) {
    caster.stalkFocusLinger = placed_detail::kStalkLingerSeconds;
  } else {
    caster.stalkFocusBonus = 0;
    caster.stalkFocusLinger = 0;
  }
}

// Off the ring the bonus is held, not reduced. On it, a bonus of 2.9 with a gain of 0.5 would come
// to 3.2 and is clamped to 3.0.
double accumulateStalkFocusBonus(bool onRing, double bonus, double gain) {
  if (onRing && gain > 0 && bonus < placed_detail::kStalkCap) bonus += gain * placed_detail::kStalkGainPerSecond;
  return std::clamp(bonus, 0.0, placed_detail::kStalkCap);
}

// While stalking, builds the bonus from the distance to the mark. Once stalking has ended, runs
// down the linger time and then drops the bonus.
void tickStalkFocus(HeadlessActor& a, const HeadlessDungeonState& state, double dt) {
  if (!(dt > 0)) return;
  if (a.stalk) {
    a.stalkFocusLinger = 0;
    // Current targets are taken only when no mark is left, so a change of target does not by
    // itself move the mark here.
    if (!a.stalkMarkEntityId && !a.stalkMarkActorId) adoptStalkFocusMark(a);
    std::optional<std::pair<double, double>> mark;
    if (a.stalkMarkEntityId) {
      const HeadlessMonsterSnapshot* m = state.monster(*a.stalkMarkEntityId);
      if (m && m->alive && m->floorId == a.floorId) {
        mark = std::make_pair(m->worldX, m->worldY);
      } else {
        // A mark that died or changed floor is forgotten. The actor mark is tried next, and if
        // that fails too, the next tick adopts the current targets.
        a.stalkMarkEntityId.reset();
      }
    }
    if (!mark && a.stalkMarkActorId) {
      const HeadlessActor* t = state.actorState(*a.stalkMarkActorId);
      if (t && t->hp >= 1 && t->floorId == a.floorId) {
        mark = std::make_pair(t->worldX, t->worldY);
      } else {
        a.stalkMarkActorId.reset();
      }
    }
    // Without a mark the bonus stays as it is, neither growing nor fading.
    if (!mark) return;
    const int64_t d = std::max(std::llabs(tileOfPixel(mark->first) - a.tileX()),
                               std::llabs(tileOfPixel(mark->second) - a.tileY()));
    // Only a distance of exactly 3 counts. With the mark at (10, 10), standing at (13, 11) gains,
    // while being 2 or 4 tiles away does not.
    a.stalkFocusBonus = accumulateStalkFocusBonus(double(d) == placed_detail::kStalkRingTiles, a.stalkFocusBonus,
                                                  dt * SkillSpellMods::stalkFocusGainPerSecond(*a.skills()));
    return;
  }
  if (a.stalkFocusLinger > 0) {
    a.stalkFocusLinger = std::clamp(a.stalkFocusLinger - dt, 0.0, placed_detail::kStalkLingerSeconds);
    // The full bonus lasts until the linger time hits zero, and then falls to 0 in one go below.
    if (a.stalkFocusLinger > 0) return;
  } else if (!(a.stalkFocusBonus > 0)) {
    return;
  }
  a.stalkFocusBonus = 0;
  clearStalkFocusMark(a);
}

// Confuses monsters on the caster's floor up to two tiles away, with no line test. The confusion
// is held as stun time, so ChallengeTaunt::apply passes over these monsters while it lasts.
SimEvents smokeBomb(const CastSpellIntent&, CombatAuthorityPortsBase& ports, HeadlessActor& caster) {
  const double seconds = caster.skills()->value(SkillStat::nightDashConfuseSeconds);
  HeadlessDungeonState* w = ports.worldState();
  if (!(seconds > 0) || !w) return {};
  SimEvents out;
  for (auto [id, m] : w->monsters) {
    if (!m.alive || m.floorId != caster.floorId || m.isOwnedSummon()) continue;
    if (std::max(std::llabs(m.tileX() - caster.tileX()), std::llabs(m.tileY() - caster.tileY())) > 2) continue;
    // A monster on which the stun has no effect gets no event.
    if (!(m.applyIncomingStun(seconds, true) > 0)) continue;
    EntityDamagedEvent e;
    e.entityId = id;
    e.statusKind = "confusion";
    // Reports the monster's own remaining time, which may differ from the seconds asked for.
    e.statusSeconds = m.stunRemainingSeconds;
    e.spellId = spell_ids::kNightDash;
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}
// Covers a square around the aimed tile, skipping tiles that are not walkable. Radius 1 gives at
// most nine tiles.
void raiseThicket(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster) {
  HeadlessDungeonState* w = ports.worldState();
  if (!w || !intent.centerTileX || !intent.centerTileY) return;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kWildGrowth);
  const int64_t radius = std::clamp<int64_t>(e ? e->areaRadius : 1, 1, 12);
  const double seconds = e ? e->buffDurationSeconds : 15.0;
  if (!(seconds > 0)) return;
  const int64_t cx = *intent.centerTileX, cy = *intent.centerTileY;
  for (int64_t y = cy - radius; y <= cy + radius; ++y) {
    for (int64_t x = cx - radius; x <= cx + radius; ++x) {
      if (w->isStaticWalkable(caster.floorId, x, y)) w->applyWildGrowthOverlay(x, y, caster.floorId, seconds);
    }
  }
}
void layGroundField(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster) {
  HeadlessDungeonState* w = ports.worldState();
  if (!w) return;
  // The projectile's impact tile is preferred, and the aimed tile serves only when there is none.
  // With neither, no field is laid.
  auto center = SpellAuthority::resolvedProjectileImpactCenterTile(intent, ports);
  if (!center && intent.centerTileX && intent.centerTileY) center = Tile{*intent.centerTileX, *intent.centerTileY};
  if (!center) return;
  const int64_t spellId = intent.spellId;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  const auto loadout = caster.skills();
  const int64_t radius =
      std::clamp<int64_t>(SkillSpellMods::areaRadiusTiles(spellId, e ? e->areaRadius : 5, loadout.get()), 1, 12);
  const double seconds = e ? e->buffDurationSeconds : 10.0;
  // Some fields compute their damage under another spell's id. The field's own id still drives the
  // per-tick share, the tuning, the skill bonus and the zone itself.
  const int64_t source = spellId == spell_ids::kScorchingEarth ? spell_ids::kGreatFireball
                         : spellId == spell_ids::kFrozenGround ? 9020
                                                               : spellId;
  const std::string element = SpellAuthority::authoritativeElement(intent);
  auto sheet = ports.combatSheet(caster.id);
  // If the default sheet is missing as well, the starting damage is 0, but the code still goes on
  // to place the zone.
  if (!sheet) sheet = ports.defaultCombatSheet(caster.id);
  const int64_t d0 = sheet ? CombatAuthority::computeOutgoing("spell", damage_element::fromName(element), *sheet,
                                                              source, caster.hunterClassId, w->combatRandom, w)
                           : 0;
  const int64_t d1 = ScorchingEarth::damagePerTickForSpell(spellId, d0);
  int64_t damage = SpellDamageTuning::apply(d1, spellId);
  const double p = SkillSpellMods::damagePercent(spellId, *loadout);
  // The skill bonus comes last, on the tuned per-tick damage: 15 with a 50 percent bonus is 22.5,
  // rounded to 23.
  if (damage > 0 && p > 0) damage = roundHalfAway(double(damage) * (1 + p / 100));
  const bool drain = spellId == spell_ids::kManaDrainField;
  ScorchingEarth::applyZone(*w, center->first, center->second, damage, element, caster.floorId, seconds, drain,
                            drain ? 100 : 0, radius, caster.id, spellId);
}
// Raises a wall on the single aimed tile. A missing aim or a tile that is not walkable raises
// nothing, and the caller is not told.
void raiseMagicWall(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster) {
  HeadlessDungeonState* w = ports.worldState();
  if (!w || !intent.centerTileX || !intent.centerTileY) return;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kMagicWall);
  const double seconds = SkillSpellMods::magicWallSeconds(*caster.skills(), e ? e->buffDurationSeconds : 15.0);
  if (!w->isStaticWalkable(caster.floorId, *intent.centerTileX, *intent.centerTileY)) return;
  w->applyMagicWallOverlay(*intent.centerTileX, *intent.centerTileY, caster.floorId, seconds);
}

// Conjured items would otherwise be granted past the bag's size: a cast
// without room is refused before it is paid.
std::optional<std::string> preValidateConjure(const CastSpellIntent& intent, const HeadlessActor& caster,
                                              const HeadlessDungeonState& state) {
  const auto grant = placed_detail::conjureGrantFor(intent.spellId);
  // Ammunition bound for the ammo slot takes no bag space, so the room check is skipped for it.
  if (!grant || placed_detail::goesToAmmoSlot(caster, grant->itemClassId)) return std::nullopt;
  InsertionOrderedMap<int64_t, int64_t> reward;
  reward.set(grant->itemClassId, grant->count);
  if (state.canFitRewardQuantities(caster.id, reward)) return std::nullopt;
  return "bag_full";
}

// Returns the grant as an event and does not test for room, so preValidateConjure has to pass
// beforehand.
SimEvents conjureAmmo(const CastSpellIntent& intent, HeadlessActor& caster, HeadlessDungeonState&) {
  const auto grant = placed_detail::conjureGrantFor(intent.spellId);
  if (!grant) return {};
  LootGrantedEvent e;
  e.actorId = caster.id;
  e.itemClassId = grant->itemClassId;
  e.count = grant->count;
  e.itemInstanceId = items::planLootGrantInstanceId(placed_detail::itemsOf(caster), items::headlessStackableItem,
                                                    grant->itemClassId);
  SimEvents out;
  out.push_back(makeEvent(std::move(e)));
  return out;
}

}  // namespace vorthune::spell_placed
