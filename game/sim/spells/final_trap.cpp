/*
 * Runs the trap a player lays on the floor, from the cast until it goes off or ends. The world
 * keeps the traps in a table keyed by their owner: place fills it, registerHit adds charges for
 * each victim the owner hits, and tick counts the time down and sets the trap off when a victim
 * stands on it. Detonation, expiry and cancel all take the trap out of the table first and then go
 * through endedEvents, which starts the cooldown. Two small rules for the fire pillar stand at the
 * end.
 */
#include "sim/spells/final_trap.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_cast_gate.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace final_trap_detail {

SimEventPtr status(const std::string& owner, bool active, int64_t charges, double seconds) {
  FinalTrapStatusEvent e;
  e.actorId = owner;
  e.active = active;
  e.charges = charges;
  e.remainingSeconds = seconds;
  return makeEvent(std::move(e));
}

// The trap has left the table; the owner's cooldown starts now.
SimEvents endedEvents(HeadlessDungeonState& state, const FinalTrapState& trap) {
  // Without the owner there is nobody to give a cooldown to, so the trap ends without events.
  HeadlessActor* owner = state.actorState(trap.actorId);
  if (!owner) return {};
  // Must come before the cooldown is read below, or the event would carry the old value.
  SpellCastGate::startCooldowns(*owner, spell_ids::kFinalTrap, state.spells.uniques);
  SpellCastEvent e;
  e.actorId = owner->id;
  e.spellId = spell_ids::kFinalTrap;
  // The end is told as an accepted cast that carries the new cooldown, followed by a status that
  // turns the trap off.
  e.accepted = true;
  e.mana = owner->mana;
  e.maxMana = owner->maxMana;
  e.hp = owner->hp;
  e.maxHp = owner->maxHp;
  e.floorId = trap.floorId;
  e.buffKind = "final_trap";
  e.toTileX = trap.tileX;
  e.toTileY = trap.tileY;
  const double* cd = owner->spellCooldowns.find(spell_ids::kFinalTrap);
  e.cooldownRemainingSeconds = cd ? *cd : 0.0;
  SimEvents out;
  out.push_back(makeEvent(std::move(e)));
  out.push_back(status(owner->id, false, 0, 0));
  return out;
}

// Exactly one of the two ids is set, and detonate picks the kind of attack by it. The key, such as
// "monster:17", must be spelled like the one given to registerHit, or the victim's charges are not
// found and count as 0.
struct Victim {
  std::string key;
  std::optional<int64_t> entityId;
  std::optional<std::string> actorId;
};

// Both axes are tested apart, so the area is a square: radius 1 covers 3 by 3 tiles, radius 0 only
// the trap's own tile.
bool inSquare(const FinalTrapState& t, int64_t x, int64_t y) {
  return std::llabs(x - t.tileX) <= t.radiusTiles && std::llabs(y - t.tileY) <= t.radiusTiles;
}

// Monsters are listed before players. Owned summons and players count only if the owner may attack
// them, and members of the owner's party are left out in any case.
std::vector<Victim> victimsOnTrap(const HeadlessDungeonState& state, const FinalTrapState& t,
                                  const HeadlessActor& owner) {
  std::vector<Victim> out;
  for (const HeadlessMonsterSnapshot* m : state.monstersOnFloor(t.floorId)) {
    if (!m->alive || m->hp <= 0 || !inSquare(t, m->tileX(), m->tileY())) continue;
    if (m->isOwnedSummon() && !state.actorVsOwnedSummonAllowed(owner.id, m->disposition.ownerActorId)) continue;
    out.push_back({"monster:" + std::to_string(m->entityId), m->entityId, std::nullopt});
  }
  std::vector<std::string> party;
  if (state.parties) party = state.parties->partyMembersOf(owner.id);
  for (const auto& [id, a] : state.actors) {
    if (id == owner.id || a.hp < 1 || a.floorId != t.floorId || !inSquare(t, a.tileX(), a.tileY())) continue;
    if (std::find(party.begin(), party.end(), id) != party.end()) continue;
    if (!state.actorVsActorHostileAllowed(owner.id, owner.pvpEnabled, id)) continue;
    out.push_back({"actor:" + id, std::nullopt, id});
  }
  return out;
}

// Takes the trap by value, because the entry in the table is erased at once. The hits below
// therefore find no trap of this owner that they could charge or set off again.
SimEvents detonate(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, FinalTrapState trap,
                   std::vector<Victim> victims) {
  state.spells.finalTraps.erase(trap.actorId);
  auto chargesOf = [&](const Victim& v) {
    const int64_t* n = trap.charges.find(v.key);
    return n ? *n : 0;
  };
  // Mana is spent in this order, so the victims with the most charges are paid for first. Equal
  // counts keep the order in which they were found.
  std::stable_sort(victims.begin(), victims.end(),
                   [&](const Victim& a, const Victim& b) { return chargesOf(a) > chargesOf(b); });
  SimEvents out;
  for (const Victim& v : victims) {
    // Looked up for each victim, since the hit before may have changed or removed the owner. If
    // the owner is gone, the remaining victims are spared.
    HeadlessActor* owner = state.actorState(trap.actorId);
    if (!owner) break;
    int64_t cost = FinalTrap::kManaPerCharge;
    const double p = owner->skills()->value(SkillStat::finalTrapChargeCostPercent);
    // The discount is held to 90 percent. With a base of 10, for example, 40 percent off gives a
    // cost of 6.
    if (p > 0) cost = roundHalfAway((1 - std::clamp(p, 0.0, 90.0) / 100) * double(FinalTrap::kManaPerCharge));
    const int64_t charges = std::clamp<int64_t>(chargesOf(v), 0, FinalTrap::kMaxCharges);
    // Rounding can bring a small cost down to 0, so the division is avoided and every charge is
    // then affordable.
    const int64_t affordable = cost == 0 ? FinalTrap::kMaxCharges : std::max<int64_t>(owner->mana, 0) / cost;
    // With a cost of 6, 20 mana and 5 charges, three charges are used and 2 mana remain.
    const int64_t used = std::min(charges, affordable);
    owner->mana = std::clamp<int64_t>(owner->mana - cost * used, 0, std::max<int64_t>(owner->maxMana, 0));
    AttackFlags flags;
    flags.fromPaidSpell = true;
    // A victim without charges, or one the mana no longer reaches, is still hit, with the scale
    // for 0 charges.
    flags.areaDamageScale = FinalTrap::damageScale(used);
    SimEvents hit;
    if (v.entityId) {
      AttackEntityIntent i;
      i.actorId = trap.actorId;
      i.entityId = *v.entityId;
      i.attackKind = "spell";
      i.spellId = spell_ids::kFinalTrap;
      i.element = "physical";
      i.armorPenetration = trap.armorPenetration;
      hit = CombatAuthority::applyAttackEntity(i, ports, &state, flags);
    } else {
      AttackActorIntent i;
      i.actorId = trap.actorId;
      i.targetActorId = *v.actorId;
      i.attackKind = "spell";
      i.spellId = spell_ids::kFinalTrap;
      i.element = "physical";
      i.armorPenetration = trap.armorPenetration;
      // The trap stays where it was laid, so the owner may be far from the victim when it goes
      // off.
      flags.ignoreRange = true;
      hit = CombatAuthority::applyAttackActor(i, ports, &state, flags);
    }
    out.insert(out.end(), hit.begin(), hit.end());
  }
  SimEvents ended = endedEvents(state, trap);
  out.insert(out.end(), ended.begin(), ended.end());
  return out;
}

}  // namespace final_trap_detail

int64_t FinalTrap::radiusTiles() {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kFinalTrap);
  // Without a balance entry the trap covers only its own tile.
  return e ? std::max<int64_t>(e->areaRadius, 0) : 0;
}

double FinalTrap::durationSeconds() {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kFinalTrap);
  return e && e->buffDurationSeconds > 0 ? e->buffDurationSeconds : 60.0;
}

bool FinalTrap::isChargingHit(std::string_view attackKind, bool fromPaidSpell, std::optional<int64_t> spellId) {
  // Has to come first: the trap's own hits are marked as paid and would pass the next test.
  if (spellId == spell_ids::kFinalTrap) return false;
  if (fromPaidSpell) return true;
  // An attack that is no paid spell charges the trap only when it is ranged.
  return attackKind == "ranged";
}

SimEvents FinalTrapAuthority::place(HeadlessDungeonState& state, const HeadlessActor& caster,
                                    const CastSpellIntent& intent) {
  FinalTrapState t;
  t.actorId = caster.id;
  t.floorId = caster.floorId;
  t.tileX = caster.tileX();
  t.tileY = caster.tileY();
  // Place, radius, duration and armor penetration are fixed at the cast. Only the discount on the
  // charges is read later, when the trap goes off.
  t.radiusTiles = SkillSpellMods::finalTrapRadiusTiles(*caster.skills(), FinalTrap::radiusTiles());
  t.secondsLeft = FinalTrap::durationSeconds();
  t.armorPenetration = intent.armorPenetration;
  // Copied because the trap is moved into the table before the status is built.
  const double seconds = t.secondsLeft;
  // The caster's id is the key, so a player has one trap at most and a new one starts without
  // charges.
  state.spells.finalTraps.set(caster.id, std::move(t));
  SimEvents out;
  out.push_back(final_trap_detail::status(caster.id, true, 0, seconds));
  return out;
}

// Returns no event when nothing changed: no trap, a hit that does not charge, or a victim already
// at the maximum.
SimEventPtr FinalTrapAuthority::registerHit(HeadlessDungeonState* state, std::string_view attackKind,
                                            const std::string& attackerId, bool fromPaidSpell,
                                            std::optional<int64_t> spellId, const std::string& victimKey) {
  if (!state) return nullptr;
  FinalTrapState* trap = state->spells.finalTraps.find(attackerId);
  if (!trap || !FinalTrap::isChargingHit(attackKind, fromPaidSpell, spellId)) return nullptr;
  int64_t* n = trap->charges.find(victimKey);
  const int64_t count = n ? *n : 0;
  if (count >= FinalTrap::kMaxCharges) return nullptr;
  trap->charges.set(victimKey, count + 1);
  // The status shows the trap's topCharges, not the count of the victim just hit.
  return final_trap_detail::status(attackerId, true, trap->topCharges(), trap->secondsLeft);
}

SimEvents FinalTrapAuthority::tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt) {
  if (state.spells.finalTraps.empty()) return {};
  // The loop below erases entries, so it walks a copy of the ids and looks each trap up again.
  std::vector<std::string> owners;
  for (const auto& [id, t] : state.spells.finalTraps) owners.push_back(id);
  SimEvents out;
  for (const std::string& ownerId : owners) {
    FinalTrapState* trap = state.spells.finalTraps.find(ownerId);
    if (!trap) continue;
    trap->secondsLeft -= dt;
    const HeadlessActor* owner = state.actorState(ownerId);
    // The trap ends without going off when its owner is missing, dead or on another floor, or when
    // its time has run out, even if a victim stands on it in that step.
    if (!owner || owner->hp <= 0 || owner->floorId != trap->floorId || !(trap->secondsLeft > 0)) {
      // The copy is needed because erasing the entry leaves the pointer invalid.
      FinalTrapState ended = *trap;
      state.spells.finalTraps.erase(ownerId);
      SimEvents e = final_trap_detail::endedEvents(state, ended);
      out.insert(out.end(), e.begin(), e.end());
      continue;
    }
    // A stunned or protected owner holds the trap back, but its time runs on, as it was already
    // counted down above.
    if (owner->stunnedSeconds > 0 || state.isActorProtected(owner)) continue;
    auto victims = final_trap_detail::victimsOnTrap(state, *trap, *owner);
    if (victims.empty()) continue;
    SimEvents e = final_trap_detail::detonate(state, ports, *trap, std::move(victims));
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

// Starts the cooldown like any other end; without a trap it does nothing and returns no events.
SimEvents FinalTrapAuthority::cancel(HeadlessDungeonState& state, const std::string& ownerId) {
  const FinalTrapState* trap = state.spells.finalTraps.find(ownerId);
  if (!trap) return {};
  FinalTrapState ended = *trap;
  state.spells.finalTraps.erase(ownerId);
  return final_trap_detail::endedEvents(state, ended);
}

bool FinalTrapAuthority::isActive(const HeadlessDungeonState& state, const std::string& actorId) {
  return state.spells.finalTraps.find(actorId) != nullptr;
}

double FirePillar::stunSeconds() {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kFirePillar);
  // Falls back to 3 seconds when the entry is missing or has no duration.
  return e && e->ccDurationSeconds > 0 ? e->ccDurationSeconds : 3.0;
}

bool FirePillar::shouldSpawnFromAcceptedCast(bool accepted, int64_t spellId, std::optional<int64_t> tileX,
                                             std::optional<int64_t> tileY) {
  // The coordinates are tested for being present, not for their value, so tile 0 is a valid
  // target.
  return accepted && spellId == spell_ids::kFirePillar && tileX && tileY;
}

}  // namespace vorthune
