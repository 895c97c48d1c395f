// The combat rules every attack reads: reach, swing intervals, the
// attacker's outgoing damage, ammunition and wand mana, and what a landed
// hit restores. The hits themselves: combat_monster_hits.cpp and
// combat_actor_hits.cpp, with their shared chain in combat_hit_chain.cpp.
#include "sim/combat/combat_helpers.h"
#include "sim/combat/combat_authority.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/rng.h"
#include "imports/item_balance.h"
#include "imports/spell_balance.h"
#include "sim/combat/actor_incoming_mitigation.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/spell_damage_authority.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_ticks.h"
#include "sim/spells/spell_tuning.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/items/equip_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/intent_policy.h"
#include "core/tile_geometry.h"

namespace vorthune {

using combat_detail::hookOr;

namespace {

// Key into the actor's equipment map. The ammo check, the on-hit effects and the consumption below
// share it, so they look at the same stack.
constexpr int64_t kAmmoSlot = 6;

}  // namespace

// ---------------------------------------------------------------------------
// Small shared rules

CombatRng::CombatRng(Rng* override, HeadlessDungeonState* world) {
  // An explicit generator wins over the world's, and a private one is seeded when neither is
  // given. In that last case _rng points into this object's own _own, so _own must stay filled for
  // as long as _rng is used.
  if (override) {
    _rng = override;
  } else if (world) {
    _rng = &worldCombatRandom(*world);
  } else {
    _own.emplace(Rng::unseeded().nextU64());
    _rng = &*_own;
  }
}

// The two ids are alternatives: a monster target fills the first and leaves the actor id empty.
// World pixels are converted here, so both factories deliver tile coordinates.
UniqueProcTarget UniqueProcTarget::monster(const HeadlessMonsterSnapshot& m) {
  return {m.entityId, std::nullopt, tileOfPixel(m.worldX), tileOfPixel(m.worldY)};
}
UniqueProcTarget UniqueProcTarget::actor(const HeadlessActor& a) {
  return {std::nullopt, a.id, a.tileX(), a.tileY()};
}

// The parameters arrive as x1, x2, y1, y2 but chebTiles takes point by point, hence the
// reordering. All four are doubles, so the compiler will not catch a swapped pair.
int64_t CombatAuthority::chebDistanceTiles(double x1, double x2, double y1, double y2) {
  return combat_math::chebTiles(x1, y1, x2, y2);
}

// The two reaches differ for melee kinds alone: 1 tile here against 3 for attackReachTiles. Any
// kind that isMeleeKind rejects gets 10 in both.
int64_t CombatAuthority::weaponReachTiles(std::string_view kind) { return combat_math::isMeleeKind(kind) ? 1 : 10; }
int64_t CombatAuthority::attackReachTiles(std::string_view kind) { return combat_math::isMeleeKind(kind) ? 3 : 10; }

// Gives the kind back for wand and ranged shots unless the caller marks the attack as not basic.
// The result owns its text, so it may outlive the view passed in.
std::optional<std::string> CombatAuthority::basicShotKind(std::string_view kind, bool notBasic) {
  if (!notBasic && (kind == "wand" || kind == "ranged")) return std::string(kind);
  return std::nullopt;
}

// Percentages are added, not multiplied, and limited in two stages. With tree rage 250 and a
// unique bonus of 100 the rage part stops at 300; a tree speed of 400 then makes 700, which stops
// at 600. The caps are upper limits only, so a negative sum would pass through to the interval
// formula.
double CombatAuthority::_meleeSwingIntervalSeconds(const HeadlessActor& a, const CombatUniqueRules* uniques) {
  // The tree is read before the hook runs (the reference would not outlive
  // a change of the tree).
  const SkillLoadout& loadout = *a.skills();
  const double treeRage = loadout.axeRageBonusPercent(a.hp, a.maxHp);
  const double treeSpeed = loadout.passiveAttackSpeedBonusPercent();
  const double unique = hookOr(uniques, &CombatUniqueRules::attackSpeedPercent, a);
  const double rage = std::min(treeRage + unique, 300.0);
  const double b = std::min(treeSpeed + rage, 600.0);
  return combat_math::meleeSwingIntervalSeconds(b);
}

// Only the skill tree gives a chance to negate a hit: no unique or rite does.
double CombatAuthority::_passiveNegateChance(const HeadlessActor& a) {
  return std::clamp(a.skills()->passiveNegateDamageChancePercent(), 0.0, 100.0);
}

// Scales a finished hit down for its follow-up. For 9030 and 9003 a positive hit yields at least 1
// and at most the hit itself: with 9003, 20 becomes 3, and 2 rounds to 0 but is raised to 1. The
// test for d < 1 must come first, because std::clamp is undefined when its lower bound exceeds the
// upper one.
int64_t CombatAuthority::_followUpOutgoing(int64_t d, std::optional<int64_t> spellId, const HeadlessActor* actor) {
  if (spellId == 9030) return d < 1 ? 0 : std::clamp<int64_t>(roundHalfAway(double(d) / 2), 1, d);
  if (spellId == 9003) return d < 1 ? 0 : std::clamp<int64_t>(roundHalfAway(double(d) / 6), 1, d);
  if (spellId) return roundHalfAway(0.5 * double(d));
  // A weapon follow-up takes the double-hit factor (0.5 without tree bonus).
  return roundHalfAway(SkillSpellMods::doubleHitFactor(actor) * double(d));
}

// The world's sheet is preferred and the ports are asked when it has none. A sheet without
// positive total damage is replaced by a default one, taken from the world whenever there is a
// world, even if the sheet itself came from the ports. An actor with no sheet at all gets nullopt,
// not a default.
std::optional<CombatSheetSnapshot> CombatAuthority::_combatSheetForAttack(const std::string& actorId,
                                                                          HeadlessDungeonState* world,
                                                                          CombatAuthorityPortsBase& ports) {
  std::optional<CombatSheetSnapshot> sheet;
  if (world) sheet = world->combatSheet(actorId);
  if (!sheet) sheet = ports.combatSheet(actorId);
  if (!sheet) return std::nullopt;
  if (sheet->totalDamage > 0) return sheet;
  if (world) return world->defaultCombatSheet(actorId);
  return ports.defaultCombatSheet(actorId);
}

// Spares the copy when the world already stores a usable sheet. The returned pointer refers either
// to that stored sheet or to the caller's holder, so it must not be used after the holder is gone
// or the stored sheet is changed or removed. Null means that no sheet was found.
const CombatSheetSnapshot* CombatAuthority::_combatSheetInPlace(const std::string& actorId,
                                                                HeadlessDungeonState* world,
                                                                CombatAuthorityPortsBase& ports,
                                                                std::optional<CombatSheetSnapshot>& holder) {
  if (world) {
    const CombatSheetSnapshot* stored = world->combatSheets.find(actorId);
    if (stored && stored->totalDamage > 0) return stored;
  }
  holder = _combatSheetForAttack(actorId, world, ports);
  return holder ? &*holder : nullptr;
}

// ---------------------------------------------------------------------------
// Outgoing damage

int64_t CombatAuthority::_weaponSpellBaseDamage(const CombatSheetSnapshot& sheet, int64_t spellId,
                                                double defaultMultiplier) {
  const auto power = SpellBalanceData::resolvedPowerFor(spellId);
  // A multiplier in the balance data overrides the default passed by the caller, which counts only
  // when the profile or this field is absent.
  const double m = power && power->has(SpellPowerProfile::weaponDamageMultiplier)
                       ? *(*power)[SpellPowerProfile::weaponDamageMultiplier]
                       : defaultMultiplier;
  return combat_math::spellDamageFor(sheet.equippedWeaponDamage.value_or(sheet.totalDamage), sheet.level, m);
}

// Rolls through the given generator, so a call may advance its sequence. The reduction for 9060 is
// applied to the rolled result, not to the weapon damage that goes in.
int64_t CombatAuthority::_ordinarySpellDamage(Rng& rng, const CombatSheetSnapshot& sheet, int64_t spellId) {
  const int64_t weapon = sheet.equippedWeaponDamage.value_or(sheet.totalDamage);
  int64_t d = SpellDamageAuthority::ordinarySpellDamageForSpell(sheet.level, &rng, spellId, weapon);
  if (spellId == 9060) d = combat_math::scaleConsumeSoulTickDamage(d);
  return d;
}

// Works in three steps: choose a base by kind and spell id, settle the element and the proficiency
// factors, then let applyOutgoingDamage combine them. The scales that depend on rune, spell tuning
// or melee class are left to computeOutgoing.
int64_t CombatAuthority::_computeOutgoingRaw(std::string_view kind, DamageElement element, std::string_view classId,
                                             Rng& rng, const CombatSheetSnapshot& sheet,
                                             std::optional<int64_t> spellId) {
  const int64_t weapon = sheet.equippedWeaponDamage.value_or(sheet.totalDamage);
  const auto power = spellId ? SpellBalanceData::resolvedPowerFor(*spellId) : std::nullopt;
  auto powerOr = [&](SpellPowerProfile::Field f, double fallback) {
    return power && power->has(f) ? *(*power)[f] : fallback;
  };
  const bool spell = kind == "spell";
  // A spell without an id keeps the sheet's total damage as its base, since no branch below
  // changes it. Weapon kinds start from the auto-attack formula instead.
  int64_t base = spell ? sheet.totalDamage
                       : combat_math::autoAttackOutgoingTotalFromSheet(weapon, sheet.level, sheet.equippedDamageBonus);
  if (!spell || !spellId) {
    // The left hand rounds up and the right hand down, so both together give exactly the whole: 7
    // splits into 4 and 3.
    if (kind == "melee_left") base = (base + 1) / 2;
    else if (kind == "melee_right") base = base / 2;
    else if (kind == "ranged") base += combat_math::scaledBowRangedExtraLevelDamage(sheet.level, classId);
  } else if (*spellId == 9048 || *spellId == 9072) {
    // 9072 has no lookup of its own here: it reads the balance entry of 9048 and shares its
    // default multiplier.
    base = _weaponSpellBaseDamage(sheet, 9048, 1.105);
  } else if (*spellId == 9049) {
    base = _weaponSpellBaseDamage(sheet, 9049, 0.425);
  } else if (*spellId == 9050) {
    base = combat_math::groundSlamBaseDamage(sheet.level, weapon, sheet.equippedDamageBonus, classId);
  } else if (*spellId == 9058) {
    base = _weaponSpellBaseDamage(sheet, 9058, 1.105);
  } else {
    base = _ordinarySpellDamage(rng, sheet, *spellId);
  }
  // An exact match, so melee_left and melee_right do not pass through this scale.
  if (kind == "melee") base = combat_math::scaleMeleeWeaponFormula(base, sheet.level, classId);
  // Leaves before the proficiencies are applied, so no bonus can turn an empty base into damage.
  if (base < 1) return 0;
  // These ids count as physical whatever element the caller passed. This has to precede the death
  // multiplier and the final call, as both read the element.
  if (spellId == 9025 || spellId == 9049 || spellId == 9050) element = DamageElement::physical;
  const double deathMultiplier =
      spell && element == DamageElement::death ? powerOr(SpellPowerProfile::deathProficiencyMultiplier, 1) : 1;
  // One proficiency point is worth 2.5 percent, except for three ids whose value per point depends
  // on the sheet's level.
  const double perPoint = spellId == 9048 || spellId == 9058 || spellId == 9072
                              ? combat_math::iceArrowProficiencyPercentPerPoint(sheet.level)
                              : 2.5;
  // The physical rating is prepared for any element and handed over separately. The spell's own
  // multiplier applies when an id is given; otherwise it is 1.
  const double physicalPoints = double(combat_math::scalePhysicalProficiencyRating(
      sheet.physicalDamageRating, spellId ? powerOr(SpellPowerProfile::physicalProficiencyMultiplier, 1) : 1));
  return combat_math::applyOutgoingDamage(
      base, element,
      [&](DamageElement e) {
        // Death points are rounded to a whole number after the multiplier: 7 points at 1.2 make
        // 8.4 and count as 8. Other elements pass unchanged.
        const double p = double(sheet.proficiencyFor(e));
        return e == DamageElement::death ? double(roundHalfAway(p * deathMultiplier)) : p;
      },
      physicalPoints, {perPoint, double(sheet.rankDamageBoostPercent)});
}

// Resolves the inputs, calls _computeOutgoingRaw and then applies the scales for the kind. A rune
// is calculated as a spell, but kindIn keeps the original word because the last steps must still
// tell the two apart.
int64_t CombatAuthority::computeOutgoing(std::string_view kindIn, DamageElement element,
                                         const CombatSheetSnapshot& sheet, std::optional<int64_t> spellIdIn,
                                         const std::optional<std::string>& classIdOverride, Rng& rng,
                                         const HeadlessDungeonState* world) {
  const bool rune = kindIn == "rune";
  std::string_view kind = rune ? "spell" : kindIn;
  std::optional<int64_t> spellId = spellIdIn;
  // The id of a rune follows from its element and replaces any id the caller passed.
  if (rune) spellId = SpellDamageAuthority::heavyMissileSpellIdForElement(damage_element::name(element));
  std::string classId;
  // An override takes precedence over the class of the actor in the world. With neither available
  // the class stays empty, and the spell tuning below then receives nullopt.
  if (classIdOverride) {
    classId = *classIdOverride;
  } else if (world) {
    if (const HeadlessActor* a = world->actorState(sheet.actorId); a && a->hunterClassId) classId = *a->hunterClassId;
  }
  int64_t d = _computeOutgoingRaw(kind, element, classId, rng, sheet, spellId);
  // The prefix test covers melee, melee_left and melee_right alike.
  if (kindIn.starts_with("melee")) d = combat_math::scaleVampireMeleeDamage(d, classId);
  // Runes return here, so they take the missile rune scale in place of the per-spell tuning. Both
  // paths end in scaleSpellDamage, which must be applied once.
  if (rune) return combat_math::scaleSpellDamage(combat_math::scaleMissileRuneDamage(d));
  if (kindIn == "spell") {
    return combat_math::scaleSpellDamage(SpellDamageTuning::apply(
        d, spellId, classId.empty() ? std::nullopt : std::optional<std::string_view>(classId)));
  }
  return d;
}

// ---------------------------------------------------------------------------
// Ammunition and wand mana

bool CombatAuthority::_rangedAttackRequiresAmmo(std::string_view kind, const AttackFlags& f,
                                                const HeadlessDungeonState* w) {
  // Shots paid for by a spell or a rune, and follow-ups, cost no ammunition. Without a world there
  // is no equipment to charge, so nothing is required either.
  return w && !f.fromPaidSpell && !f.fromPaidRune && !f.followUp && kind == "ranged";
}

// Looks at the stack alone and not at the kind of attack. Whether ammunition is needed at all is
// decided by _rangedAttackRequiresAmmo.
bool CombatAuthority::_hasRangedAmmo(const HeadlessDungeonState* w, const std::string& id) {
  const HeadlessActor* a = w ? w->actorState(id) : nullptr;
  if (!a) return false;
  auto it = a->equipment.find(kAmmoSlot);
  return it != a->equipment.end() && it->second.count >= 1;
}

// Must be read before _consumeRangedAmmo for the same shot: using the last piece removes the
// stack, and this would then return no effects.
std::vector<AmmoOnHitEffect> CombatAuthority::_ammoOnHitEffects(const std::string& id, std::string_view kind,
                                                                const AttackFlags& f, const HeadlessDungeonState* w) {
  if (!_rangedAttackRequiresAmmo(kind, f, w)) return {};
  const HeadlessActor* a = w->actorState(id);
  if (!a) return {};
  auto it = a->equipment.find(kAmmoSlot);
  if (it == a->equipment.end() || it->second.count <= 0) return {};
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(it->second.itemClassId);
  // An item in the slot that is not of kind ammo contributes nothing. The effects are returned as
  // a copy, independent of the balance row.
  return row && row->kind == ItemKind::ammo ? row->onHit : std::vector<AmmoOnHitEffect>{};
}

// Takes one piece for a shot that needs it. Null means that nothing was taken, either because the
// shot is free or because there is no actor or no stack.
SimEventPtr CombatAuthority::_consumeRangedAmmo(const std::string& id, std::string_view kind, const AttackFlags& f,
                                                HeadlessDungeonState* w) {
  if (!_rangedAttackRequiresAmmo(kind, f, w)) return nullptr;
  HeadlessActor* a = w->actorState(id);
  if (!a) return nullptr;
  auto it = a->equipment.find(kAmmoSlot);
  if (it == a->equipment.end() || it->second.count <= 0) return nullptr;
  // The last piece removes the entry instead of leaving a count of 0. The erase invalidates the
  // iterator, so it must not be used afterwards.
  if (it->second.count == 1) a->equipment.erase(it);
  else it->second.count -= 1;
  // Built after the change, so the event carries the equipment as it now stands.
  return makeEvent(items::EquipAuthority::equipmentChangedEvent(
      a->id, items::ItemActorRef{a->name, a->accountId, a->inventory, a->equipment, a->storyFlags}));
}

// Mirrors the ammunition rule for wands: a basic shot in a world costs mana, while paid spells,
// paid runes and follow-ups do not.
bool CombatAuthority::_wandAttackRequiresMana(std::string_view kind, const AttackFlags& f,
                                              const HeadlessDungeonState* w) {
  return w && !f.fromPaidSpell && !f.fromPaidRune && !f.followUp && kind == "wand";
}

std::optional<int64_t> CombatAuthority::_equippedWandManaPerShot(const HeadlessDungeonState* w,
                                                                 const std::string& id) {
  const HeadlessActor* a = w ? w->actorState(id) : nullptr;
  if (!a) return std::nullopt;
  // Slot 1 is tried before slot 3 and the first match sets the cost. A wand with a cost of 0 does
  // not match, so the search moves on; the costs of two wands are never added.
  for (int64_t slot : {int64_t(1), int64_t(3)}) {
    auto it = a->equipment.find(slot);
    if (it == a->equipment.end()) continue;
    const ItemBalanceEntry* row = ItemBalanceData::entryFor(it->second.itemClassId);
    if (row && row->kind == ItemKind::weapon && row->weaponFamily == "wand" && row->manaPerShot > 0) {
      return row->manaPerShot;
    }
  }
  return std::nullopt;
}

bool CombatAuthority::_hasWandMana(const HeadlessDungeonState* w, const std::string& id) {
  const auto cost = _equippedWandManaPerShot(w, id);
  const HeadlessActor* a = w ? w->actorState(id) : nullptr;
  // Exactly enough mana suffices. With no matching wand there is no cost, and the answer is false
  // rather than a free shot.
  return cost && a && a->mana >= *cost;
}

SimEventPtr CombatAuthority::_resourceEvent(const HeadlessActor& a) {
  return HeadlessDungeonState::vitalsEvent(a, true);
}

// Repeats the checks itself and changes nothing when one fails. At a cost of 10, an actor with 10
// mana ends at 0, while one with 9 keeps all of it and null is returned.
SimEventPtr CombatAuthority::_consumeWandMana(const std::string& id, std::string_view kind, const AttackFlags& f,
                                              HeadlessDungeonState* w) {
  if (!_wandAttackRequiresMana(kind, f, w)) return nullptr;
  const auto cost = _equippedWandManaPerShot(w, id);
  HeadlessActor* a = w->actorState(id);
  if (!cost || !a || a->mana < *cost) return nullptr;
  a->mana -= *cost;
  return _resourceEvent(*a);
}

// ---------------------------------------------------------------------------
// Restore, fight status, kill heal, echo

SimEvents CombatAuthority::applyOnHitResourceRestore(const std::string& actorId, int64_t dealt, HeadlessDungeonState* w,
                                                     const CombatWorldState* combat, std::optional<int64_t> spellId) {
  if (dealt <= 0 || !w) return {};
  HeadlessActor* a = w->actorState(actorId);
  if (!a) return {};
  return _restoreOnHitTo(*a, dealt, *w, combat, spellId);
}

// Heals the dealer's summon first, then restores mana and life to the dealer from the damage
// dealt. Events come out only for values that really changed, the dealer's before the summon's.
SimEvents CombatAuthority::_restoreOnHitTo(HeadlessActor& record, int64_t dealt, HeadlessDungeonState& world,
                                           const CombatWorldState* combat, std::optional<int64_t> spellId) {
  if (dealt <= 0) return {};
  const CombatUniqueRules* u = combat ? combat->uniques : nullptr;
  const CombatNeighbours* caps = combat ? combat->neighbours : nullptr;
  SimEventPtr summonHealed = _healSummonFromHit(record, dealt, world, spellId);
  HeadlessActor* a = &record;
  HeadlessDungeonState* w = &world;
  // The tree is read before the hooks run (the reference would not outlive
  // a change of the tree).
  const SkillLoadout& loadout = *a->skills();
  const double treeDrain = loadout.passiveManaDrainFromDamageDealtPercent();
  const double treeLeechMultiplier = loadout.passiveManaLeechBonusMultiplier();
  const double treeSteal = loadout.passiveLifeStealFromDamageDealtPercent();
  const double uniqueLeech = hookOr(u, &CombatUniqueRules::manaLeechPercent, *a);
  const double uniqueSteal = hookOr(u, &CombatUniqueRules::lifeStealPercent, *a);
  // The tree's leech multiplier raises the unique part alone: a drain of 5 with a unique leech of
  // 10 and a multiplier of 1.5 gives 20 percent. Leech and steal are each capped at 50.
  const double leech = std::min(treeDrain + uniqueLeech * treeLeechMultiplier, 50.0);
  const double steal = std::min(treeSteal + uniqueSteal, 50.0);
  // Nothing to restore and no hook that could make something of nothing:
  // the common hit of an attacker without steal or leech ends here.
  // (A scale of the healing received makes nothing of nothing.)
  if (!(leech > 0) && !(steal > 0) && !caps) {
    if (summonHealed) return {summonHealed};
    return {};
  }
  int64_t manaGain = combat_math::restoreFromDamageDealtPercent(dealt, leech);
  // A dealer without hit points gets no life from the percentage, but mana is still calculated.
  int64_t lifeGain = a->hp > 0 ? combat_math::restoreFromDamageDealtPercent(dealt, steal) : 0;
  // Remembered so that the event and the credits below rest on the real change, not on the
  // calculated gain.
  const int64_t hpBefore = a->hp, manaBefore = a->mana;
  // Mana is scaled by the healing bonuses first and then passed to the neighbour rule, whose
  // answer is final apart from the limit at maxMana. Life is not scaled at this point; it goes
  // through its own cap and healActor.
  manaGain = w->scaleActorHealingReceivedBonuses(*a, manaGain);
  if (caps) manaGain = caps->allowMana(*a, manaGain);
  // Gains stop at the maximum: at 95 of 100 mana, a gain of 10 restores 5, and 5 is what gets
  // credited.
  if (manaGain > 0) a->mana = std::clamp<int64_t>(a->mana + manaGain, 0, a->maxMana);
  if (caps) lifeGain = caps->capLifeGain(*a, lifeGain);
  if (lifeGain > 0) w->healActor(a->id, lifeGain);
  SimEvents out;
  if (a->hp == hpBefore && a->mana == manaBefore) {
    if (summonHealed) out.push_back(std::move(summonHealed));
    return out;
  }
  // The outfit counters take what was actually restored.
  if (const auto& credit = w->rules.creditOutfitStat) {
    // The id is copied and both amounts are worked out before the first call, because the callback
    // may alter the world and the record with it. The actor is looked up again afterwards for the
    // same reason, and the old pointer is not used any more.
    const std::string id = a->id;
    const int64_t manaRestored = a->mana - manaBefore, lifeRestored = a->hp - hpBefore;
    credit(*w, id, OutfitStat::manaLeeched, manaRestored);
    credit(*w, id, OutfitStat::lifeLeeched, lifeRestored);
    a = w->actorState(id);
    if (!a) return {};
  }
  out.push_back(_resourceEvent(*a));
  if (summonHealed) out.push_back(std::move(summonHealed));
  return out;
}

// The percentage depends on the spell and on the dealer. A heal below 1 ends without looking up
// the monster, and no event is made unless its hit points rose.
SimEventPtr CombatAuthority::_healSummonFromHit(const HeadlessActor& dealer, int64_t dealt, HeadlessDungeonState& w,
                                                std::optional<int64_t> spellId) {
  const int64_t* summonId = w.summons.find(dealer.id);
  if (!summonId) return nullptr;  // most dealers: no summon, no tree read
  const int64_t heal =
      combat_math::restoreFromDamageDealtPercent(dealt, SkillSpellMods::summonHealPercent(spellId, dealer));
  const HeadlessMonsterSnapshot* m = heal >= 1 ? w.monster(*summonId) : nullptr;
  if (!m) return nullptr;
  // Copied before the heal, since m is read again afterwards for the new hit points in the event.
  const int64_t before = m->hp;
  if (w.healMonster(m->entityId, heal) <= before) return nullptr;
  MonsterHealedEvent e;
  e.entityId = m->entityId;
  e.hp = m->hp;
  e.maxHp = m->maxHp;
  return makeEvent(std::move(e));
}

// Arms the status of the attacker alone, and only for two different actors who form an open-world
// pair while the attacker has pvpEnabled set. The target's own setting is not read here.
SimEvents CombatAuthority::_pvpFightStatusEvents(const std::string& attackerId, HeadlessDungeonState* w,
                                                 const std::string& targetId) {
  if (!w || attackerId == targetId || !w->isOpenWorldPlayerPair(attackerId, targetId)) return {};
  HeadlessActor* a = w->actorState(attackerId);
  if (!a || !a->pvpEnabled) return {};
  const FightStatusReport r = a->armFightStatus();
  FightStatusEvent e;
  e.actorId = r.actorId;
  e.remainingSeconds = r.remainingSeconds;
  return {makeEvent(std::move(e))};
}

// Heals the attacker by a percentage of maximum hit points, at least 1: with 30 hit points at 1
// percent, 0.3 rounds to 0 and is raised to 1. A dead attacker is not brought back.
SimEvents CombatAuthority::_uniqueKillHeal(HeadlessDungeonState* w, const HeadlessActor& attacker,
                                           const CombatUniqueRules* u) {
  if (!w || !u) return {};
  const double k = hookOr(u, &CombatUniqueRules::killHealPercent, attacker);
  if (!(k > 0) || attacker.hp <= 0) return {};
  const int64_t before = attacker.hp;
  w->healActor(attacker.id, std::max<int64_t>(1, roundHalfAway(double(attacker.maxHp) * k / 100)));
  // Looked up again after the heal. Unchanged hit points, as for an attacker already at full
  // health, produce no event.
  const HeadlessActor* a = w->actorState(attacker.id);
  if (!a || a->hp == before) return {};
  return {_resourceEvent(*a)};
}

// Only the original cast of a paid spell may echo. Echoes and follow-ups are refused, so an echo
// cannot set off another.
bool CombatAuthority::_rollEcho(const HeadlessActor* attacker, const AttackFlags& f, Rng& rng,
                                const CombatUniqueRules* u) {
  if (!attacker || !f.fromPaidSpell || f.echo || f.followUp || !u) return false;
  const double c = hookOr(u, &CombatUniqueRules::echoChancePercent, *attacker);
  // Returns before the draw, so attackers without an echo chance leave the shared random sequence
  // untouched. With a chance of 25, a draw of 0.2 becomes 20 and succeeds.
  if (!(c > 0)) return false;
  return rng.nextDouble() * 100 < c;
}

SimEventPtr CombatAuthority::_hitSnapshotEvent(const HeadlessMonsterSnapshot& m) {
  auto e = std::make_shared<EntitySnapshotEvent>();  // filled in place: no move of a large event
  fillMonsterSnapshotBase(*e, m);
  return e;
}


// Works on a copy, so the caller's snapshot keeps its values. Hit points and the alive flag are
// set together so that they agree; the remaining fields, position included, stay as they were.
HeadlessMonsterSnapshot CombatAuthority::_deadMonsterSnapshot(const HeadlessMonsterSnapshot& m) {
  HeadlessMonsterSnapshot d = m;
  d.hp = 0;
  d.alive = false;
  return d;
}

}  // namespace vorthune
