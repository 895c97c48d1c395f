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
