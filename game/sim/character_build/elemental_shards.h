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

struct ElementalShardCatalog {
  static constexpr int64_t kFirstRegularId = 9600;
  static constexpr int64_t kLastRegularId = 9617;
  static constexpr int64_t kEmptySocketId = 9599;

  static std::optional<DamageElement> elementForRegularId(int64_t id);
  static int64_t tierIndexForRegularId(int64_t id);
  static std::optional<int64_t> regularIdFor(DamageElement element, int64_t tier);
  static bool isSalvageableShardId(int64_t id) { return id >= kFirstRegularId && id <= kLastRegularId; }
  static bool targetKindAcceptsShards(ItemKind kind);
  static bool isEmptySocket(int64_t id) { return id == kEmptySocketId; }
  static int64_t emptySocketCount(const std::vector<int64_t>& sockets);
  static std::vector<int64_t> filledShards(const std::vector<int64_t>& sockets);
  static std::vector<int64_t> withShardSocketed(const std::vector<int64_t>& sockets, int64_t shardId);
  static std::optional<int64_t> socketCostCapForGroup(int64_t group);
  static int64_t applyGoldCostForGroupAndShardTier(int64_t group, int64_t tier);
  static int64_t applyGoldCostForRegularShard(int64_t shardId, int64_t group);
  static double iceSlowFactorForPercent(double percent);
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
