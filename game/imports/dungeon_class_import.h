#pragma once
// Dungeon class records ("assets/import/dungeon_classes.json") for the
// generator's class table. The table here is the least the generator needs
// until it takes the table over.
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/async.h"
#include "imports/catalog_loader.h"

namespace vorthune {

struct DungeonClassLevel {
  std::string name;
  std::vector<int64_t> creatureIds;  // one per spawn zone

  int64_t zoneCount() const { return static_cast<int64_t>(creatureIds.size()); }
  // A value of the wrong kind throws CatalogFormatError.
  static DungeonClassLevel fromJson(const boost::json::object& o);
  friend bool operator==(const DungeonClassLevel&, const DungeonClassLevel&) = default;
};

// The reward lists sorted out of "completionRewardPool" and
// "completionRewardGroups": ids of 1 or more, each once, first place kept.
struct DungeonCompletionRewards {
  std::vector<int64_t> itemIds;
  std::vector<int64_t> groups;
  std::vector<int64_t> uniqueGroups;
  friend bool operator==(const DungeonCompletionRewards&, const DungeonCompletionRewards&) = default;
};

// Either argument may be null (absent key). A non-list value or a non-number
// under an id key throws CatalogFormatError.
DungeonCompletionRewards splitDungeonCompletionRewards(const boost::json::value* groups,
                                                       const boost::json::value* pool);

struct DungeonClassDef {
  std::string id;
  std::string name;
  std::vector<boost::json::object> levels;
  int64_t mapSize = 48;
  int64_t roomCountMin = 8;
  int64_t roomCountMax = 12;
  int64_t monstersPerZone = 6;
  std::optional<int64_t> bossCreatureId;
  int64_t completionBonusXp = 0;
  std::vector<int64_t> completionRewardPool;
  std::vector<int64_t> completionRewardGroups;
  std::vector<int64_t> completionRewardUniqueGroups;  // from {"uniqueGroup"} entries
  double completionGemChance = 0;
  std::vector<int64_t> completionGemPool;
  int64_t maxCapacity = 5;
  int64_t completionCooldownSeconds = 0;
  int64_t timeoutSeconds = 300;
  int64_t minimumLevel = 1;
  std::optional<std::string> tileTheme;
  std::optional<std::string> layoutStyle;

  // A value of the wrong kind throws CatalogFormatError.
  static DungeonClassDef fromJson(const boost::json::object& o);
};

// The lists of a bound class record.
DungeonCompletionRewards completionRewardsOf(const DungeonClassDef& c);

class DungeonClasses {
 public:
  static void bind(std::vector<DungeonClassDef> classes);
  static const DungeonClassDef* byId(std::string_view classId);
  // The level a class asks of who opens it, 1..1000; 1 for an unknown class.
  static int64_t requiredLevel(std::string_view classId);
  static const std::vector<DungeonClassDef>& all();
};

class DungeonClassImport {
 public:
  static constexpr const char* path = "assets/import/dungeon_classes.json";
  static Async<void> load();  // failures reach every waiter
  static bool isLoaded() { return _guard().loaded(); }
  static void reset();

 private:
  static Async<void> _load();
  static CatalogLoadGuard& _guard();
};

}  // namespace vorthune
