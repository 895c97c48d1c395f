#pragma once
// The least of the monster rules that the creature catalogues read: stat
// scaling, the AI kind, ranged and heal spell specs, special spell ids,
// resistances, the gear loot policy and the monster spell catalogue. The loot
// rewrites owned by the forge and pet rules are hooks with neutral defaults.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"
#include "imports/item_services.h"

namespace vorthune {

namespace monster_scaling {
int64_t scaleStat(int64_t v);
int64_t scaleArmor(int64_t v);
int64_t scaleExp(int64_t v);
}  // namespace monster_scaling

enum class MonsterAiType { idle, melee, ranged };

enum class MonsterRangedKind { spell, arrow, cone };
struct MonsterRangedAttack {
  MonsterRangedKind kind = MonsterRangedKind::spell;
  int64_t spellId = 0;
  double intervalMin = 3, intervalMax = 6;
  double damageMultiplier = 1;
  int64_t damageMin = 1, damageMax = 99999;
  // 1..99999: no range of its own, the monster's damage times the multiplier.
  bool hasPlaceholderRange() const { return damageMin == 1 && damageMax == 99999; }
  // None for a value that is not an object, or a non-arrow without spell id.
  static std::optional<MonsterRangedAttack> fromJson(const boost::json::value& v);
  static std::vector<MonsterRangedAttack> listFromCreatureJson(const boost::json::object& row);
  // Own damage bounds raised by a summon's bonus percent (rounded half away
  // from zero); a placeholder range follows the monster's scaled damage.
  MonsterRangedAttack empowered(double bonusPercent) const;
  bool operator==(const MonsterRangedAttack&) const = default;
};

struct MonsterHealingSpell {
  int64_t spellId = 0;
  double intervalMin = 8, intervalMax = 12;
  std::optional<int64_t> healMin, healMax;
  double hpThreshold = 0.5;
  double healMultiplier = 1;
  static std::vector<MonsterHealingSpell> listFromCreatureJson(const boost::json::object& row);
};

namespace monster_ai {
MonsterAiType parse(std::optional<std::string_view> ai, bool hasRangedAttacks);
MonsterAiType aiTypeFromCreatureJson(const boost::json::object& row);
int64_t attackRangeTilesForAi(MonsterAiType ai, const std::vector<MonsterRangedAttack>& attacks);
std::optional<int64_t> kiteDistanceTilesFromCreatureJson(const boost::json::object& row);
std::optional<double> targetSwitchIntervalSecondsFromCreatureJson(const boost::json::object& row);
}  // namespace monster_ai

struct CreatureResistanceSheet {
  double physicalDefensePercent = 0, bloodResistancePercent = 0, fireResistancePercent = 0,
         iceResistancePercent = 0, lightningResistancePercent = 0, earthResistancePercent = 0,
         deathResistancePercent = 0, stunReductionPercent = 0;
  // Numbers only; another kind is a CatalogFormatError.
  static CreatureResistanceSheet fromJson(const boost::json::object& row);
  double percentFor(DamageElement element) const;
  // Each element percent below 75 raised by the amount, at most to 75; the
  // stun reduction is left as it is.
  CreatureResistanceSheet raisedBy(double amount) const;
  bool operator==(const CreatureResistanceSheet&) const = default;
};

enum class MonsterSpellShape { missile, ball, instant };
MonsterSpellShape monsterSpellShapeFromName(std::optional<std::string_view> name);

// The random source of every monster spell roll (the world's combat source).
class Rng;

struct MonsterSpellDot {
  double tickInterval = 1, duration = 5;
  int64_t damageMin = 1, damageMax = 1;
};
struct MonsterSpellSlow {
  double duration = 3, percent = 40;
  double speedFactor() const;
};
struct MonsterSpellCrowdControl {
  double duration = 1;
};
struct MonsterSpellSummon {
  int64_t creatureId = 0;
  int64_t count = 1;
  int64_t maxActive = 2;
  int64_t experience = 0;
};

// Low and high raised to 0; one draw only when they differ.
int64_t rollMonsterSpellRange(int64_t a, int64_t b, Rng& rng);

struct MonsterSpellDefinition {
  int64_t id = 0;
  std::string name;
  MonsterSpellShape shape = MonsterSpellShape::missile;
  int64_t visualSpellId = 0;
  DamageElement element = DamageElement::physical;
  double cooldownMin = 8, cooldownMax = 12;
  double initialDelay = 1.5;
  int64_t range = 5;
  int64_t areaRadius = 0;
  double chance = 100;
  double hpThreshold = 1;
  int64_t impactDamageMin = 0, impactDamageMax = 0;
  std::optional<MonsterSpellDot> dot;
  std::optional<MonsterSpellSlow> slow;
  std::optional<MonsterSpellCrowdControl> stun, snare;
  std::optional<MonsterSpellSummon> summon;

  bool hasTargetEffect() const { return impactDamageMax >= 1 || dot || slow || stun || snare; }
  bool hasProjectile() const { return hasTargetEffect() && shape != MonsterSpellShape::instant; }
  int64_t rollImpactDamage(Rng& rng) const { return rollMonsterSpellRange(impactDamageMin, impactDamageMax, rng); }
  bool rollChance(Rng& rng) const;
  double rollCooldownSeconds(Rng& rng) const;
  // None for a value that is not an object or an id below 1; a mistyped
  // value throws CatalogFormatError.
  static std::optional<MonsterSpellDefinition> fromJson(const boost::json::value& v);
};

class MonsterSpellCatalog {
 public:
  // Empties the catalogue, then fills it; throws "Duplicate monster spell id <id>".
  static void loadFromJsonString(std::string_view text);
  static const MonsterSpellDefinition* byId(int64_t id) { return _spells().find(id); }
  static size_t size() { return _spells().size(); }
  static void clear() { _spells().clear(); }
  static std::vector<int64_t> idsFromCreatureJson(const boost::json::object& row);
  // The definitions held for the ids, in id order (unknown ids skipped).

 private:
  static InsertionOrderedMap<int64_t, MonsterSpellDefinition>& _spells();
};

namespace monster_gear_loot_policy {
// Every element must be an object (else CatalogFormatError).
boost::json::array lootJsonRows(const boost::json::array& loot);
// Gear only the forge makes: weapons, armour pieces and wings, and rings or
// necklaces that are unique or grouped. An unknown item is not.
bool isForgeOnlyItem(int64_t itemClassId);
}  // namespace monster_gear_loot_policy

// Forge material drops of a creature's band; the forge rules install the rewrite.
namespace forge_material_drops {
using Rewrite = std::function<boost::json::array(const boost::json::array&, bool boss, std::optional<int64_t> group)>;
boost::json::array rewriteLootRows(const boost::json::array& rows, bool boss, std::optional<int64_t> group);
void install(Rewrite r);
}  // namespace forge_material_drops

// Pet food drops are rarer; which items are pet food belongs to the item rules.
namespace pet_food_drops {
using IsPetFood = std::function<bool(int64_t itemId)>;
boost::json::array rewriteLootRows(const boost::json::array& rows);
void install(IsPetFood f);
}  // namespace pet_food_drops

}  // namespace vorthune
