#pragma once
// What the generator, the instance service and the rewards read of a dungeon
// class: its depth levels, its reward lists and the per-depth figures. The
// class records themselves come from the catalogue import.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "imports/dungeon_class_import.h"

namespace vorthune {

// A class or a parameter from which no floor can be built.
class DungeonGenerationError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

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
// The lists of a bound class record.
DungeonCompletionRewards completionRewardsOf(const DungeonClassDef& c);

bool usesUnderwaterFog(const DungeonClassDef& c);

struct DungeonClassDepth {
  // Past the level list: "<name> <roman d+1>" with the last level's
  // creatures. A class without levels throws DungeonGenerationError.
  static DungeonClassLevel levelForDepth(const DungeonClassDef& c, int64_t depthIndex);
  static int64_t monstersPerZoneAtDepth(const DungeonClassDef& c, int64_t depthIndex, int64_t levelCount);
};

}  // namespace vorthune
