#pragma once
// Elemental shards socketed into weapons and armour: which ids are shards,
// what socketing costs, the bonuses of weapon shards (with the stun and ice
// slow procs of auto attacks) and the resistances of armour shards.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/item_services.h"
#include "sim/items/elemental_shard_catalog.h"
#include "sim/progression/combat_skills.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
class Rng;

struct WeaponShardBonuses {
  double lifeStealPercent = 0;
  double manaLeechPercent = 0;
  double healingReceivedPercent = 0;
  double damagePercent = 0;
  double stunChancePercent = 0;
  double slowChancePercent = 0;  // the larger of two
  double slowPercent = 0;        // the larger of two
  WeaponShardBonuses operator+(const WeaponShardBonuses& o) const;
  bool operator==(const WeaponShardBonuses&) const = default;
};

struct ArmorShardResistanceBonuses {
  double blood = 0, fire = 0, ice = 0, lightning = 0, earth = 0, death = 0;
  ArmorShardResistanceBonuses operator+(const ArmorShardResistanceBonuses& o) const;
  // The field of an element skill; 0 for every other skill.
  double forSkill(CombatSkill skill) const;
  bool operator==(const ArmorShardResistanceBonuses&) const = default;
};

struct ShardAutoAttackProcResult {
  std::optional<std::string> procKind;  // "stun" or "shard_ice_slow"
  double durationSeconds = 0;
  double slowSeconds = 0;
  double slowFactor = 0;
  bool operator==(const ShardAutoAttackProcResult&) const = default;
};

struct ShardEffects {
  static WeaponShardBonuses bonusesForEntry(const HeadlessInventoryEntry* entry);
  static WeaponShardBonuses allWeaponShardBonuses(const HeadlessActor& actor);
  static double earthHealingReceivedPercent(const HeadlessActor& actor);
  static std::optional<int64_t> weaponSlotForAttackKind(const HeadlessActor& actor, std::string_view attackKind);
  static WeaponShardBonuses weaponBonusesForActor(const HeadlessActor& actor, std::string_view attackKind);
  static int64_t scaleOutgoingForFireShards(const WeaponShardBonuses& bonuses, int64_t damage);
  static ArmorShardResistanceBonuses armorBonusesForEntry(const HeadlessInventoryEntry& entry);
  static ArmorShardResistanceBonuses resistanceBonusesForActor(const HeadlessActor& actor);
};

struct ShardCombatProcs {
  // After an auto attack landed; exactly one victim id is given.
  static ShardAutoAttackProcResult tryApplyOnAutoAttack(std::string_view attackKind,
                                                        const std::string& attackerActorId, Rng& random,
                                                        const std::optional<std::string>& victimActorId,
                                                        std::optional<int64_t> victimEntityId,
                                                        HeadlessDungeonState& state);
};

}  // namespace vorthune
