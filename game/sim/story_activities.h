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
#include "sim/protocol/story_flags.h"

namespace vorthune {

struct ZezavuStoryActivity {
  std::string triggerClassName;  // the kill that unlocks it
  std::string dungeonClassId;
  std::string id;  // also the story flag that marks it unlocked
  std::string title, notice, description, buttonLabel;
  std::optional<int64_t> entryItemId;  // consumed on entry
  std::string giverNpcId;              // whose cooldown it starts

  // The entries of the class's "levels" list; 1 while the class is not loaded.
  int64_t levelCount() const;
  // The class's "minimumLevel"; 1 while the class is not loaded.
  int64_t minimumLevel() const;
};


struct ZezavuStoryActivities {
  // How near its giver's tile (Chebyshev, on the giver's floor) a player
  // stands to be taken into a story activity.
  static constexpr int64_t kEntryReachTiles = 3;

  static const std::vector<ZezavuStoryActivity>& all();
  static const ZezavuStoryActivity* byDungeonClassId(std::string_view classId);
  static const ZezavuStoryActivity* byTriggerClassName(std::string_view className);
  static bool isStoryDungeon(std::string_view classId) { return byDungeonClassId(classId) != nullptr; }
  // A story activity's level count, else the request clamped to 2..10, so
  // every side builds the same floors.
  static int64_t floorsToBuild(std::string_view classId, int64_t requested);
  // A giver's activities by minimum level, equal levels in table order.
  static std::vector<const ZezavuStoryActivity*> byDifficulty(std::string_view giver);
  // Those the player has unlocked (the activity's flag holds true).
  static std::vector<const ZezavuStoryActivity*> unlockedActivityTabEntries(const StoryFlags& flags,
                                                                            std::string_view giver);
};


// The one activity that costs an item to enter.
struct ZezavuActivityEntryItem {
  static std::optional<int64_t> requiredItemIdFor(std::string_view classId);
  template <class Rows>
  static bool hasItem(const Rows& bag, int64_t classId) {
    for (const auto& r : bag)
      if (r.itemClassId == classId && r.count > 0) return true;
    return false;
  }
  // Takes one from the first row of the class (bag order); the row goes at 0.
  template <class Rows>
  static bool consumeOne(Rows& bag, int64_t classId) {
    for (auto it = bag.begin(); it != bag.end(); ++it) {
      if (it->itemClassId != classId || it->count <= 0) continue;
      if (--it->count < 1) bag.erase(it);
      return true;
    }
    return false;
  }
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
  // A stored character's starts: the older "activityLastStartedAt" for every
  // giver, overridden per giver by "activityStartedAtByGiver".
  static ActivityStarts decode(const boost::json::object& character);
  // The givers of the activity table, in table order.
  static const std::vector<std::string>& giverIds();
  // "/activityclear", trimmed and in any case.
  static bool isClearCommand(std::string_view chatText);
};

struct ZezavuTaskLimit {
  static constexpr int64_t kWindowSeconds = 86400;
  // The starts not after `now` and less than 24 hours before it, ascending.
  static std::vector<codec::WireTime> activeStarts(const std::vector<codec::WireTime>& starts, codec::WireTime now);
  // The active starts at `at` plus `at` itself unless already there.
  static std::vector<codec::WireTime> recordStart(const std::vector<codec::WireTime>& starts, codec::WireTime at);
  static boost::json::array encodeStarts(const std::vector<codec::WireTime>& starts);
  // The readable times of a list, as UTC; anything but a list gives none.
  static std::vector<codec::WireTime> parseStarts(const boost::json::value* v);
  // One time text (trimmed, converted to UTC); none when it does not read.
  static std::optional<codec::WireTime> parseStart(const boost::json::value* v);
};

}  // namespace vorthune
