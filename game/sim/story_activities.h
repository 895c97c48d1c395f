#pragma once
// The short story dungeons the land givers send a player into once it met
// their trigger creature, the cooldown of 1200 s between two starts from the
// same giver, and the rolling 24-hour record of story-task starts. Constant
// tables and pure functions over a player's records.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/wire_time.h"
#include "core/ordered_map.h"

namespace vorthune {

struct ZezavuStoryActivity {
  std::string triggerClassName;  // the kill that unlocks it
  std::string dungeonClassId;
  std::string id;  // also the story flag that marks it unlocked
  std::string title, notice, description, buttonLabel;
  std::optional<int64_t> entryItemId;  // consumed on entry
  std::string giverNpcId;              // whose cooldown it starts
};

struct ZezavuStoryActivities {
  static const std::vector<ZezavuStoryActivity>& all();
  static const ZezavuStoryActivity* byDungeonClassId(std::string_view classId);
  static const ZezavuStoryActivity* byTriggerClassName(std::string_view className);
  static bool isStoryDungeon(std::string_view classId) { return byDungeonClassId(classId) != nullptr; }
};

using ActivityStarts = InsertionOrderedMap<std::string, codec::WireTime>;

// 1200 s per giver (`AccountPlayCooldown`).
struct ZezavuActivityCooldown {
  // The activity's giver; "zezavu" for a class that is no story activity.
  static std::string giverFor(std::string_view classId);
  static void markStarted(ActivityStarts& starts, std::string_view classId, codec::WireTime at);
  static double remainingSecondsForGiver(const std::string& giver, codec::WireTime now, const ActivityStarts& starts);
  static double remainingSecondsForClass(std::string_view classId, codec::WireTime now, const ActivityStarts& starts);
  // The saved object: the givers in ascending order, each start as UTC text.
  static boost::json::object encode(const ActivityStarts& starts);
};

struct ZezavuTaskLimit {
  static constexpr int64_t kWindowSeconds = 86400;
  // The starts not after `now` and less than 24 hours before it, ascending.
  static std::vector<codec::WireTime> activeStarts(const std::vector<codec::WireTime>& starts, codec::WireTime now);
  // The active starts at `at` plus `at` itself unless already there.
  static std::vector<codec::WireTime> recordStart(const std::vector<codec::WireTime>& starts, codec::WireTime at);
  static boost::json::array encodeStarts(const std::vector<codec::WireTime>& starts);
};

}  // namespace vorthune
