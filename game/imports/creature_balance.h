#pragma once
// The creature row of "assets/import/creatures.json" and the simulation's
// creature table. This is the one reader of a creature row: the simulation's
// table keeps the raw numbers (only speed takes the group factor) and the loot
// rows after the drop rewrites; the client's catalogue (components/catalogs/creature_import.h)
// keeps a row read by the client rule and derives the numbers it presents.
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

// Where a creature's frames lie ("animation_metadata"); read by the client rule only.
struct AnimationMetadata {
  double width = 16, height = 16;
  std::optional<std::string> sheet;
  std::optional<int64_t> bodyRow, startCol, frames;
  std::optional<std::string> asset;
  std::optional<int64_t> footCol, footRow;
  int64_t frameFootRowStride = 0, frameFootColStride = 0;
  std::optional<int64_t> tileCols, tileRows;
  std::optional<std::string> footAnchor;

  static AnimationMetadata fromJson(const boost::json::object& o);
  int64_t extraRowsAbove() const;
  bool anchorBottomRight() const { return footAnchor == "bottom_right"; }
};

// One loot row of a creature. The client rule asks for JSON integers in
// "minCount" and "maxCount" and requires "chance"; the simulation's takes any
// number there and lets "chance" default to 0.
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
  double speed = 40;  // "speed" times the group factor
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
  // What the row wrote, where a side's default or derived value differs.
  bool displayNameGiven = false, experienceGiven = false;
  double writtenSpeed = 40;
  bool hasLoot = false;  // "loot" is a list
  // Keys only the client presents.
  std::optional<AnimationMetadata> animationMetadata;
  double spriteScale = 1;  // "scale", clamped to 0.25..4

  // A mistyped key throws CatalogFormatError naming it. The client rule adds
  // its checks: "id" and "class_name" are required, "id", "hp", "damage",
  // "armor" and "experience" must be JSON integers, and loot rows follow the
  // client's loot rule without the drop rewrites. Without "hp" a row has 1
  // hit point in the table and 50 on the client.
  static CreatureBalanceEntry fromJson(const boost::json::object& row,
                                       catalog::RowReader rule = catalog::RowReader::simulation);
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
