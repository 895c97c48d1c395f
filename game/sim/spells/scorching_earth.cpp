/*
 * Keeps at most one damaging ground square per owner in state.spells.groundZones and makes it
 * tick. applyZone stores the square with its damage already worked out; tickZones then ages the
 * zones, hands each due tick to deliver and removes the zones whose time is up. deliver hits
 * players first, then monsters, and last pays mana and on-hit resources back to the owner from
 * what the tick dealt. The per-spell numbers come from the balance data where it has a usable
 * value, otherwise from the fallbacks here.
 */
#include "sim/spells/scorching_earth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_ticks.h"
#include "sim/spells/spell_tuning.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace zone_detail {

using namespace spell_ids;

struct FieldDefaults {
  double interval;
  int64_t ticks;
  double multiplier;
};

// Fallbacks for numbers the balance data leaves unset. With them scorching earth ticks 10 times, 1
// s apart, at 2.25 x base.
std::optional<FieldDefaults> defaultsFor(int64_t spellId) {
  switch (spellId) {
    case kScorchingEarth: return FieldDefaults{1.0, 10, 2.25};
    case kManaDrainField: return FieldDefaults{2.0, 5, 0.5};
    case kFrozenGround: return FieldDefaults{2.0, 5, 2.05};
    default: return std::nullopt;
  }
}

// The tree's slow of a field (frozen ground and the mana drain field only).
std::optional<std::pair<double, double>> treeSlow(int64_t spellId, const HeadlessActor* owner) {
  if (!owner) return std::nullopt;
  const auto l = owner->skills();
  double p = 0;
  if (spellId == kFrozenGround) p = l->frozenGroundSlowPercent();
  if (spellId == kManaDrainField) p = l->value(SkillStat::manaDrainSlowPercent);
  if (!(p > 0)) return std::nullopt;
  // The pair is speed factor, then seconds: 30 percent gives (0.7, 2.0). The cap at 95 keeps the
  // factor from falling below about 0.05.
  return std::make_pair(1 - std::clamp(p, 0.0, 95.0) / 100, 2.0);
}

// The radius counts tiles out from the centre on both axes, so 0 is the centre tile alone and 1 is
// a 3 x 3 square.
bool inSquare(const ScorchingEarthZone& z, int64_t x, int64_t y) {
  return std::llabs(x - z.centerTileX) <= z.radiusTiles && std::llabs(y - z.centerTileY) <= z.radiusTiles;
}

int64_t bump(InsertionOrderedMap<std::string, int64_t>& counts, const std::string& key) {
  const int64_t* n = counts.find(key);
  return counts.set(key, (n ? *n : 0) + 1);
}

// What one tick dealt to players and monsters together. The mana drain restore reads the largest
// hit; the percent restore and the on-hit restore read the total.
struct TickTotals {
  int64_t total = 0;
  int64_t largest = 0;
};

void deliver(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, ScorchingEarthZone& z, SimEvents& out) {
  // A zone without damage does nothing at all, not even slow.
  if (z.damagePerTick <= 0) return;
  const HeadlessActor* owner = state.actorState(z.ownerActorId);
  const double interval = ScorchingEarth::tickIntervalSecondsForSpell(z.spellId);
  const auto slow = treeSlow(z.spellId, owner);
  // Frozen ground and the mana drain field slow only through the owner's skill tree; other spells
  // follow the balance data.
  const bool slows = z.spellId == kManaDrainField || z.spellId == kFrozenGround
                         ? slow.has_value()
                         : ScorchingEarth::slowsTargets(z.spellId);
  // Without a tree slow, the slow lasts one tick interval, so a victim that stays inside has it
  // renewed by each tick that hurts it.
  const double slowSeconds = slow ? slow->second : slows ? interval : 0.0;
  const double slowFactor = slow ? slow->first : ScorchingEarth::slowFactorForSpell(z.spellId);
  const bool scorching = z.spellId == kScorchingEarth;
  TickTotals t;
  std::vector<std::string> actorIds;
  // The ids are copied and each actor is looked up again, so no iterator into state.actors is held
  // while hits are applied.
  for (const auto& [id, a] : state.actors) actorIds.push_back(id);
  for (const std::string& id : actorIds) {
    HeadlessActor* a = state.actorState(id);
    if (!a || a->hp <= 0 || a->floorId != z.floorId || !inSquare(z, a->tileX(), a->tileY())) continue;
    if (!SpellAuthority::hostileSpellLineClear(ports, z.floorId, z.centerTileX, z.centerTileY, a->tileX(),
                                               a->tileY())) {
      continue;
    }
    // A zone whose owner left the world hurts no player.
    if (!DotAuthority::_hostileActorTickAllowed(state, z.ownerActorId, id)) continue;
    ActorHitOptions o;
    o.sourceActorId = z.ownerActorId;
    const auto hit = ports.applyActorHit(
        id, DotAuthority::_pvpDamageForActorSource(z.damagePerTick, z.ownerActorId, id, state), o);
    // A hit that deals nothing ends here: no hit count, no slow, no event.
    if (!hit || hit->damageDealt <= 0) continue;
    a = state.actorState(id);
    bool stunned = false;
    if (scorching && a) {
      // Exactly the fifth damaging hit of this zone on this victim tries the stun. The count moves
      // on even if the stun is refused, so a sixth hit does not try again. The key prefix keeps
      // actor "7" apart from monster 7.
      if (bump(z.hitCounts, "actor:" + id) == 5 && state.applyIncomingStunToActor(id, 2.0, false, true)) stunned = true;
    }
    if (slows && a) a->applySlow(slowSeconds, slowFactor);
    ActorDamagedEvent e = damagedEventOf(id, *hit);
    e.sourceActorId = z.ownerActorId;
    e.element = z.element;
    // A stun takes the status slot over a slow, but the slow fields below still report a slow
    // applied by the same hit.
    if (stunned) {
      e.statusKind = "stun";
    } else if (slows) {
      e.statusKind = "slow";
    }
    e.statusSeconds = stunned ? 2.0 : slowSeconds;
    e.slowSeconds = slowSeconds;
    e.slowFactor = slows ? slowFactor : 0.0;
    e.spellId = z.spellId;
    out.push_back(makeEvent(std::move(e)));
    t.total += hit->damageDealt;
    t.largest = std::max(t.largest, hit->damageDealt);
  }
  // This protection check covers the monster loop only; the player loop above has its own rule in
  // _hostileActorTickAllowed.
  if (!state.isActorProtected(owner)) {
    for (auto [entityId, m] : state.monsters) {
      if (!m.alive || m.floorId != z.floorId || !inSquare(z, m.tileX(), m.tileY())) continue;
      // A mana drain zone spares the monsters that belong to its owner.
      if (z.manaDrain && m.disposition.ownerActorId == z.ownerActorId) continue;
      if (!SpellAuthority::hostileSpellLineClear(ports, z.floorId, z.centerTileX, z.centerTileY, m.tileX(),
                                                 m.tileY())) {
        continue;
      }
      // Unlike players, monsters are slowed before the damage, so one that takes none is slowed
      // too.
      if (slows && slowSeconds > 0) m.applySlow(slowSeconds, slowFactor);
      const int64_t dealt = ports.applyMonsterDamage(entityId, z.damagePerTick);
      if (dealt > 0) ports.recordMonsterHit(entityId, z.ownerActorId, dealt);
      if (dealt < 1) continue;
      bool stunned = false;
      if (scorching) {
        const double s = bump(z.hitCounts, "monster:" + std::to_string(entityId)) == 5
                             ? spell_crowd_control::reducedStunDuration(2.0, m.resistances.stunReductionPercent)
                             : 0.0;
        if (s > 0) {
          // Taking the longer of the two keeps this stun from cutting short one already running.
          m.stunRemainingSeconds = std::max(m.stunRemainingSeconds, s);
          m.confusionLocked = false;
          m.clearChaseStepQueue();
          stunned = true;
        }
      }
      DotAuthority::monsterTickReport(out, m, dealt, z.element.c_str(),
                                      stunned ? "stun" : slows ? "slow" : nullptr,
                                      stunned ? m.stunRemainingSeconds : slowSeconds, z.spellId, z.ownerActorId);
      t.total += dealt;
      t.largest = std::max(t.largest, dealt);
    }
  }
  // The owner is looked up again after the hits, and must still be present and alive to gain mana.
  HeadlessActor* o = state.actorState(z.ownerActorId);
  if (z.manaRestorePercent > 0 && t.total > 0 && o && o->hp > 0) {
    // For a mana drain zone the percent only switches the restore on, and the amount comes from
    // the largest hit. Other zones use the percent itself: a total of 200 at 10 percent gives 20.
    const int64_t restore = z.manaDrain ? ScorchingEarth::manaDrainRestoreForTick(t.largest, o->maxMana)
                                        : roundHalfAway(double(t.total) * double(z.manaRestorePercent) / 100);
    const int64_t before = o->mana;
    if (restore > 0) o->mana = std::clamp<int64_t>(o->mana + restore, 0, std::max<int64_t>(o->maxMana, 0));
    // At full mana nothing changes, so no event is sent.
    if (o->mana != before) {
      ActorHealedEvent h;
      h.actorId = o->id;
      h.sourceActorId = o->id;
      h.hp = o->hp;
      h.maxHp = o->maxHp;
      h.mana = o->mana;
      h.maxMana = o->maxMana;
      h.spellId = z.spellId;
      out.push_back(makeEvent(std::move(h)));
    }
  }
  if (t.total > 0) {
    SimEvents r =
        CombatAuthority::applyOnHitResourceRestore(z.ownerActorId, t.total, &state, ports.combatState(), z.spellId);
    out.insert(out.end(), r.begin(), r.end());
  }
}

}  // namespace zone_detail

// The key is the owner alone, not the spell, so casting frozen ground also ends the owner's
// scorching earth. The new zone starts with its own timer, tick count and hit counts.
void ScorchingEarth::applyZone(HeadlessDungeonState& state, int64_t centerTileX, int64_t centerTileY,
                               int64_t damagePerTick, const std::string& element, int64_t floorId, double seconds,
                               bool manaDrain, int64_t manaRestorePercent, int64_t radiusTiles,
                               const std::string& ownerActorId, int64_t spellId) {
  ScorchingEarthZone z;
  z.floorId = floorId;
  z.centerTileX = centerTileX;
  z.centerTileY = centerTileY;
  z.radiusTiles = radiusTiles;
  z.remainingSeconds = seconds;
  z.damagePerTick = damagePerTick;
  z.ownerActorId = ownerActorId;
  z.spellId = spellId;
  z.element = element;
  z.manaRestorePercent = manaRestorePercent;
  z.manaDrain = manaDrain;
  state.spells.groundZones.erase(ownerActorId);
  state.spells.groundZones.set(ownerActorId, std::move(z));
}

// A positive balance multiplier wins over the fallback. A base of 100 on frozen ground's fallback
// gives 205; a base of 0 gives 1 for a field spell but stays 0 for a spell without a multiplier.
int64_t ScorchingEarth::damagePerTickForSpell(int64_t spellId, int64_t base) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  double m = 0;
  if (e && e->fieldTickDamageMultiplier > 0) {
    m = e->fieldTickDamageMultiplier;
  } else if (auto d = zone_detail::defaultsFor(spellId)) {
    m = d->multiplier;
  } else {
    return base;
  }
  return std::max<int64_t>(1, roundHalfAway(double(base) * m));
}

// The result is above 0 on every path, which the catch-up loop in tickZones needs in order to end
// by using up its time.
double ScorchingEarth::tickIntervalSecondsForSpell(int64_t spellId) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  if (e && e->tickIntervalSeconds > 0) return e->tickIntervalSeconds;
  const auto d = zone_detail::defaultsFor(spellId);
  return d ? d->interval : 1.0;
}

int64_t ScorchingEarth::tickLimitForSpell(int64_t spellId) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  if (e && e->tickMaxTicks >= 1) return e->tickMaxTicks;
  const auto d = zone_detail::defaultsFor(spellId);
  return d ? d->ticks : 1;
}

double ScorchingEarth::slowFactorForSpell(int64_t spellId) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  return e && e->ccSlowFactor > 0 ? e->ccSlowFactor : 0.2;
}

bool ScorchingEarth::slowsTargets(int64_t spellId) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  return e && e->ccKind == "slow";
}

// A quarter of the largest hit, capped at 4 percent of maximum mana but with a cap of at least 1.
// A hit of 100 with 500 maximum mana gives min(25, 20) = 20; a hit of 1 rounds to 0.
int64_t ScorchingEarth::manaDrainRestoreForTick(int64_t largestHit, int64_t maxMana) {
  if (largestHit < 1 || maxMana < 1) return 0;
  return std::min(roundHalfAway(double(largestHit) * 0.25),
                  std::max<int64_t>(1, roundHalfAway(double(maxMana) * 0.04)));
}

SimEvents ScorchingEarth::tickZones(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt) {
  auto& zones = state.spells.groundZones;
  if (zones.empty()) return {};
  for (auto [owner, z] : zones) {
    z.remainingSeconds -= dt;
    z.tickAccum += dt;
  }
  SimEvents out;
  // Keys are copied and each zone is found again, both here and after every delivery, so a zone
  // removed meanwhile is not touched.
  std::vector<std::string> owners = zones.keys();
  for (const std::string& owner : owners) {
    ScorchingEarthZone* z = zones.find(owner);
    if (!z) continue;
    const double interval = tickIntervalSecondsForSpell(z->spellId);
    const int64_t limit = tickLimitForSpell(z->spellId);
    // A long step catches up: 2.5 s gathered at a 1 s interval delivers two ticks and keeps 0.5 s.
    // The limit ends the ticks even if the zone has time left.
    while (interval > 0 && z->tickAccum >= interval && z->ticksDelivered < limit) {
      z->tickAccum -= interval;
      z->ticksDelivered += 1;
      zone_detail::deliver(state, ports, *z, out);
      z = zones.find(owner);
      if (!z) break;
    }
  }
  // Expiry comes after delivery, so a tick due in the step that ends the zone still lands. Spent
  // owners are gathered first, so that nothing is erased during the walk.
  std::vector<std::string> spent;
  for (const auto& [owner, z] : zones) {
    if (!(z.remainingSeconds > 0)) spent.push_back(owner);
  }
  for (const std::string& o : spent) zones.erase(o);
  return out;
}

}  // namespace vorthune
