/*
 * Turns the shard ids set into an item into bonuses, and the weapon bonuses into stun and slow
 * procs on auto attacks. An id is resolved to an element and a tier, then to a weapon or an armour
 * value depending on which function asks. Weapon values are added per item and then either over
 * both hands or for the one hand an attack kind names. Armour values go to the resistances of the
 * combat sheet. Only the proc step changes the world and draws random numbers.
 */
#include "sim/character_build/elemental_shards.h"

#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/worn_gear.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// The larger of two, NaN when either is.
double shardLargerOf(double a, double b) {
  // std::max alone would keep or lose a NaN depending on which side it stands. The test makes the
  // result the same in either order.
  if (std::isnan(a) || std::isnan(b)) return std::nan("");
  return std::max(a, b);
}

// Each element fills its own field and leaves the others at their defaults, so shards of different
// elements add up without disturbing each other. A tier outside 0 to 2 is held to the nearest end,
// and physical gives nothing.
WeaponShardBonuses shardRowFor(DamageElement element, int64_t tier) {
  const size_t t = static_cast<size_t>(std::clamp<int64_t>(tier, 0, 2));
  WeaponShardBonuses b;
  switch (element) {
    case DamageElement::blood: b.lifeStealPercent = std::array{1.0, 1.7, 2.3}[t]; break;
    case DamageElement::death: b.manaLeechPercent = std::array{1.0, 1.7, 2.3}[t]; break;
    case DamageElement::earth: b.healingReceivedPercent = std::array{10.0, 15.0, 20.0}[t]; break;
    case DamageElement::fire: b.damagePercent = std::array{6.0, 8.0, 10.0}[t]; break;
    case DamageElement::lightning: b.stunChancePercent = std::array{12.0, 16.0, 20.0}[t]; break;
    case DamageElement::ice:
      b.slowChancePercent = 100;
      b.slowPercent = std::array{10.0, 5.0, 20.0}[t];
      break;
    case DamageElement::physical: break;
  }
  return b;
}

// An item in a hand slot that is not of weapon kind does not count as a weapon, so an attack is
// never assigned to it.
bool shardIsWeaponEntry(const HeadlessInventoryEntry* e) {
  return e && ItemBalanceData::kindFor(e->itemClassId) == ItemKind::weapon;
}

// A chance roll: one draw, success when r x 100 is below the chance.
bool shardRollChance(Rng& random, double chance) { return random.nextDouble() * 100 < chance || std::isnan(chance); }

}  // namespace

WeaponShardBonuses WeaponShardBonuses::operator+(const WeaponShardBonuses& o) const {
  WeaponShardBonuses r;
  r.lifeStealPercent = lifeStealPercent + o.lifeStealPercent;
  r.manaLeechPercent = manaLeechPercent + o.manaLeechPercent;
  r.healingReceivedPercent = healingReceivedPercent + o.healingReceivedPercent;
  r.damagePercent = damagePercent + o.damagePercent;
  r.stunChancePercent = stunChancePercent + o.stunChancePercent;
  // Slow does not stack: slows of 10 and 20 percent give 20, not 30, and the chance stays at 100.
  // All the fields above are plain sums.
  r.slowChancePercent = shardLargerOf(slowChancePercent, o.slowChancePercent);
  r.slowPercent = shardLargerOf(slowPercent, o.slowPercent);
  return r;
}

// Sums without a limit. The cap is applied later, when the combat sheet adds these to the other
// sources.
ArmorShardResistanceBonuses ArmorShardResistanceBonuses::operator+(const ArmorShardResistanceBonuses& o) const {
  return {blood + o.blood, fire + o.fire, ice + o.ice, lightning + o.lightning, earth + o.earth, death + o.death};
}

double ArmorShardResistanceBonuses::forSkill(CombatSkill skill) const {
  switch (skill) {
    case CombatSkill::blood: return blood;
    case CombatSkill::fire: return fire;
    case CombatSkill::ice: return ice;
    case CombatSkill::lightning: return lightning;
    case CombatSkill::earth: return earth;
    case CombatSkill::death: return death;
    default: return 0;
  }
}

// --- Effects ----------------------------------------------------------------------

WeaponShardBonuses ShardEffects::bonusesForEntry(const HeadlessInventoryEntry* entry) {
  WeaponShardBonuses sum;
  if (!entry) return sum;
  // Each id counts, duplicates included: two fire shards of the highest tier give 20 percent
  // damage. An id that is not a regular shard is skipped.
  for (int64_t id : entry->appliedShardClassIds) {
    if (auto element = ElementalShardCatalog::elementForRegularId(id)) {
      sum = sum + shardRowFor(*element, ElementalShardCatalog::tierIndexForRegularId(id));
    }
  }
  return sum;
}

// Adds the shards of slots 1 and 3 without testing the item's kind, unlike
// weaponSlotForAttackKind.
WeaponShardBonuses ShardEffects::allWeaponShardBonuses(const HeadlessActor& a) {
  return bonusesForEntry(worn_gear::inSlot(a, 1)) + bonusesForEntry(worn_gear::inSlot(a, 3));
}

double ShardEffects::earthHealingReceivedPercent(const HeadlessActor& a) {
  return allWeaponShardBonuses(a).healingReceivedPercent;
}

// A left or right swing is tied to its own hand and has no fallback, so "melee_right" without a
// weapon in slot 3 finds no slot. The general kinds take the main hand first, then the second. An
// unknown kind finds none and ends up with empty bonuses.
std::optional<int64_t> ShardEffects::weaponSlotForAttackKind(const HeadlessActor& a, std::string_view kind) {
  const bool main = shardIsWeaponEntry(worn_gear::inSlot(a, 1));
  const bool second = shardIsWeaponEntry(worn_gear::inSlot(a, 3));
  if (kind == "melee_left") return main ? std::optional<int64_t>(1) : std::nullopt;
  if (kind == "melee_right") return second ? std::optional<int64_t>(3) : std::nullopt;
  if (kind == "melee" || kind == "ranged" || kind == "wand") {
    if (main) return 1;
    if (second) return 3;
  }
  return std::nullopt;
}

WeaponShardBonuses ShardEffects::weaponBonusesForActor(const HeadlessActor& a, std::string_view kind) {
  const auto slot = weaponSlotForAttackKind(a, kind);
  return slot ? bonusesForEntry(worn_gear::inSlot(a, *slot)) : WeaponShardBonuses{};
}

int64_t ShardEffects::scaleOutgoingForFireShards(const WeaponShardBonuses& b, int64_t damage) {
  // The negated comparison also catches a NaN percent, which leaves the damage as it was.
  if (damage <= 0 || !(b.damagePercent > 0)) return damage;
  // Rounds to the nearest whole number: 55 with 6 percent is 58.3 and becomes 58, while a hit of 5
  // with 8 percent stays 5. The upper bound keeps the result within what int64_t can hold before
  // the cast.
  return static_cast<int64_t>(std::min(std::round(double(damage) * (1 + b.damagePercent / 100)), 9.0e18));
}

ArmorShardResistanceBonuses ShardEffects::armorBonusesForEntry(const HeadlessInventoryEntry& entry) {
  ArmorShardResistanceBonuses r;
  for (int64_t id : entry.appliedShardClassIds) {
    const auto element = ElementalShardCatalog::elementForRegularId(id);
    if (!element) continue;
    // Armour has its own tier values in place of the weapon table. Two fire shards of the lowest
    // tier and one of the highest on one piece give 3 + 3 + 7 = 13.
    const double v = std::array{3.0, 5.0, 7.0}[static_cast<size_t>(ElementalShardCatalog::tierIndexForRegularId(id))];
    switch (*element) {
      case DamageElement::blood: r.blood += v; break;
      case DamageElement::fire: r.fire += v; break;
      case DamageElement::ice: r.ice += v; break;
      case DamageElement::lightning: r.lightning += v; break;
      case DamageElement::earth: r.earth += v; break;
      case DamageElement::death: r.death += v; break;
      case DamageElement::physical: break;
    }
  }
  return r;
}

ArmorShardResistanceBonuses ShardEffects::resistanceBonusesForActor(const HeadlessActor& a) {
  ArmorShardResistanceBonuses r;
  for (const auto& [slot, entry] : a.equipment) {
    const auto kind = ItemBalanceData::kindFor(entry.itemClassId);
    // Shards in weapons are left out here; they count through the weapon bonuses instead.
    if (kind && itemKindIsArmourPiece(*kind)) r = r + armorBonusesForEntry(entry);
  }
  return r;
}

// --- Procs --------------------------------------------------------------------------

ShardAutoAttackProcResult ShardCombatProcs::tryApplyOnAutoAttack(std::string_view attackKind,
                                                                 const std::string& attackerActorId, Rng& random,
                                                                 const std::optional<std::string>& victimActorId,
                                                                 std::optional<int64_t> victimEntityId,
                                                                 HeadlessDungeonState& state) {
  const HeadlessActor* attacker = state.actorState(attackerActorId);
  if (!attacker) return {};
  const WeaponShardBonuses b = ShardEffects::weaponBonusesForActor(*attacker, attackKind);
  // A NaN chance counts as a stun chance because shardRollChance treats it as a success.
  const bool stunChance = b.stunChancePercent > 0 || std::isnan(b.stunChancePercent);
  // Leaves before any number is drawn, so attacks without stun or slow shards do not shift the
  // random sequence.
  if (!stunChance && !(b.slowChancePercent > 0)) return {};
  const double factor = ElementalShardCatalog::iceSlowFactorForPercent(b.slowPercent);
  // A factor of 1 or more would not slow anything, so it is dropped before the roll.
  const bool slowPossible = b.slowChancePercent > 0 && factor < 1;

  bool stunned = false;
  double stunSeconds = 0;
  bool slowed = false;
  // The slow rolls only below a certain chance: at 100 or more no number is drawn.
  auto slowRoll = [&]() {
    if (!slowPossible) return false;
    if (b.slowChancePercent < 100 && b.slowChancePercent <= random.nextDouble() * 100) return false;
    return true;
  };

  if (!victimEntityId) {
    HeadlessActor* victim = victimActorId ? state.actorState(*victimActorId) : nullptr;
    // A missing or dead victim ends the call before the rolls, so it uses up no random number. The
    // monster branch does the same.
    if (!victim || victim->hp < 1) return {};
    // Stun is rolled before slow in both branches. Swapping them would give each roll the other's
    // number and change the outcome for a given seed.
    if (stunChance && shardRollChance(random, b.stunChancePercent)) {
      // The roll only offers the stun. The world may still turn it down, and then nothing is
      // reported as stunned.
      stunned = state.applyIncomingStunToActor(victim->id, 2, false, true);
      if (stunned) stunSeconds = 2;
    }
    if (slowRoll()) {
      CrowdControlModifiers mods;
      mods.crowdControlReductionPercent = UniqueItemRules::crowdControlReductionPercentForActor(*victim);
      slowed = victim->applyShardIceSlow(factor, mods);
    }
  } else {
    HeadlessMonsterSnapshot* m = state.monster(*victimEntityId);
    if (!m || !m->alive) return {};
    if (stunChance && shardRollChance(random, b.stunChancePercent)) {
      // The monster answers with the seconds of stun it has left, and that is what gets reported;
      // 0 means the stun did not take.
      const double remaining = m->applyIncomingStun(2);
      stunned = remaining > 0;
      stunSeconds = remaining;
    }
    if (slowRoll()) slowed = m->applyShardIceSlow(factor);  // the stronger slow wins
  }
  if (!stunned && !slowed) return {};
  ShardAutoAttackProcResult r;
  r.slowSeconds = slowed ? 2 : 0;
  // When both take hold, the stun names the proc and sets the duration, while slowSeconds and
  // slowFactor still carry the slow. A lone slow is reported with a duration of 2.
  r.procKind = stunned ? "stun" : "shard_ice_slow";
  r.durationSeconds = stunned ? stunSeconds : r.slowSeconds;
  r.slowFactor = slowed ? factor : 0;
  return r;
}

}  // namespace vorthune
