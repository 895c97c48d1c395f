#pragma once
// The simulation's creature table from "assets/import/creatures.json": raw
// numbers (only speed takes the group factor), loot rows after the drop
// rewrites, AI and spell specs, by creature id.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "imports/catalog_json.h"
#include "imports/monster_services.h"

namespace vorthune {

enum class CreatureProgressionRole { normal, boss };

// One loot row of a creature, for both catalogues. The client's reader asks
// for JSON integers in "minCount" and "maxCount" and requires "chance"; the
// simulation's takes any number there and lets "chance" default to 0.
struct CreatureBalanceLootEntry {
  int64_t itemId = 0, itemGroup = 0, uniqueGroup = 0;
  double chance = 0;
  int64_t minCount = 1, maxCount = 1;
  static CreatureBalanceLootEntry fromJson(const boost::json::object& row,
                                           catalog::RowReader side = catalog::RowReader::simulation);
};

struct CreatureBalanceEntry {
  int64_t id = 0;
  int64_t hp = 1;
  int64_t experience = 0;
  std::string displayName = "Monster";
  std::string className;
  int64_t damage = 10;
  double speed = 40;
  std::vector<CreatureBalanceLootEntry> loot;
  MonsterAiType ai = MonsterAiType::melee;
  int64_t attackRangeTiles = 1;
  std::optional<int64_t> kiteDistanceTiles;
  std::optional<double> targetSwitchIntervalSeconds;
  std::vector<MonsterRangedAttack> rangedAttacks;
  std::vector<MonsterHealingSpell> healingSpells;
  std::vector<int64_t> specialSpellIds;
  int64_t armor = 0;
  CreatureResistanceSheet resistances;
  std::optional<int64_t> forgeTier;
  std::optional<int64_t> group;
  std::optional<CreatureProgressionRole> role;
  std::optional<int64_t> roamRadius;
  std::vector<int64_t> riteGroups;
  bool namedBoss = false;
  bool champion = false;
};

double creatureGroupSpeedFactor(std::optional<int64_t> group);

class CreatureBalanceData {
 public:
  // Replaces the table; a duplicate class name or a mistyped key throws
  // CatalogFormatError and leaves the rows read before it.
  static void loadFromDecoded(const boost::json::value& doc);
  static const CreatureBalanceEntry* entryFor(int64_t id) { return byId().find(id); }
  static int64_t experienceFor(int64_t id);
  static std::optional<std::string> classNameFor(int64_t id);
  static InsertionOrderedMap<int64_t, CreatureBalanceEntry>& byId();
};

}  // namespace vorthune
