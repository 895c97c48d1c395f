// The story activities' cooldown per giver, its saved form, and the rolling
// day of story-task starts, over fixed UTC instants.
#include "sim/story_activities.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace vorthune {
namespace {

codec::WireTime utcAt(const char* text) {
  const std::optional<codec::WireTime> t = codec::parseWireTime(text);
  EXPECT_TRUE(t) << text;
  return t.value_or(codec::WireTime{});
}
codec::WireTime secondsAfter(codec::WireTime t, double s) { return {t.epochMicros + int64_t(s * 1000000)}; }

TEST(StoryActivityCooldown, CountsPerGiverFromTheLastStart) {
  const codec::WireTime start = utcAt("2026-03-04T10:20:30.000Z");
  ActivityStarts starts;
  ZezavuActivityCooldown::markStarted(starts, "kemet_scarab_hive", start);
  EXPECT_EQ(starts.keys(), (std::vector<std::string>{"neferkhet"})) << "the hive is Neferkhet's";
  struct Case {
    const char* classId;
    double after, left;
  };
  for (const Case& c : {Case{"kemet_scarab_hive", 1199.5, 0.5}, Case{"kemet_waters_of_nun", 0, 1200},
                        Case{"kemet_scarab_hive", 1200, 0}, Case{"kemet_scarab_hive", 5000, 0},
                        Case{"plague_bat_cave", 10, 0}, Case{"nifl_wolf_den", 10, 0}})
    EXPECT_DOUBLE_EQ(ZezavuActivityCooldown::remainingSecondsForClass(c.classId, secondsAfter(start, c.after), starts),
                     c.left)
        << c.classId << " after " << c.after;
  EXPECT_EQ(ZezavuActivityCooldown::giverFor("rat_warrens"), "zezavu") << "no story activity: Zezavu's";
  EXPECT_EQ(ZezavuStoryActivities::byTriggerClassName("kemet_apep")->id, "kemet_twelfth_hour");
  EXPECT_EQ(ZezavuStoryActivities::byDungeonClassId("plague_bat_cave")->entryItemId, 9655);
  EXPECT_FALSE(ZezavuStoryActivities::isStoryDungeon("rat_warrens"));
  EXPECT_EQ(ZezavuStoryActivities::all().size(), 25u);

  // Saved with the givers in ascending order, whatever order they started in.
  ZezavuActivityCooldown::markStarted(starts, "plague_bat_cave", start);
  ZezavuActivityCooldown::markStarted(starts, "nifl_wolf_den", utcAt("2026-03-04T12:20:30.000+02:00"));
  const boost::json::object saved = ZezavuActivityCooldown::encode(starts);
  std::vector<std::string> keys;
  for (const auto& kv : saved) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"neferkhet", "sigrid", "zezavu"}));
  EXPECT_EQ(saved.at("sigrid").as_string(), "2026-03-04T10:20:30.000Z") << "a zoned start is kept as UTC";
}

TEST(StoryTaskStarts, KeepADayOfStartsInUtcOrder) {
  const codec::WireTime noon = utcAt("2026-03-04T12:00:00.000Z");
  // A start written with +02:00 is the same instant as 10:00Z.
  std::vector<codec::WireTime> starts = ZezavuTaskLimit::recordStart({}, utcAt("2026-03-04T12:00:00.000+02:00"));
  starts = ZezavuTaskLimit::recordStart(starts, noon);
  EXPECT_EQ(ZezavuTaskLimit::encodeStarts(starts),
            (boost::json::array{"2026-03-04T10:00:00.000Z", "2026-03-04T12:00:00.000Z"}));
  EXPECT_EQ(ZezavuTaskLimit::recordStart(starts, noon), starts) << "an equal start is not recorded twice";

  // A day after the first, that one has expired; one in the future is not active.
  const codec::WireTime dayLater = utcAt("2026-03-05T10:00:00.000Z");
  EXPECT_EQ(ZezavuTaskLimit::recordStart(starts, dayLater), (std::vector<codec::WireTime>{noon, dayLater}));
  EXPECT_EQ(ZezavuTaskLimit::activeStarts({noon, dayLater}, secondsAfter(noon, 1)),
            (std::vector<codec::WireTime>{noon}));
  EXPECT_TRUE(ZezavuTaskLimit::activeStarts({noon}, secondsAfter(noon, 86400)).empty()) << "exactly a day old";
  EXPECT_EQ(ZezavuTaskLimit::activeStarts({noon}, secondsAfter(noon, 86399.5)).size(), 1u);
}

}  // namespace
}  // namespace vorthune
