// The story activities' cooldown per giver, its saved form, and the rolling
// day of story-task starts, over fixed UTC instants.
#include "sim/story_activities.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/dungeon_class_import.h"

namespace vorthune {
namespace {

// Reads a fixed instant. A text that does not parse fails the test and yields a default instant,
// so the helper never dereferences an empty optional.
codec::WireTime utcAt(const char* text) {
  const std::optional<codec::WireTime> t = codec::parseWireTime(text);
  EXPECT_TRUE(t) << text;
  return t.value_or(codec::WireTime{});
}
// Works in whole microseconds, so half a second becomes 500000 and fractions smaller than a
// microsecond are cut off.
codec::WireTime secondsAfter(codec::WireTime t, double s) { return {t.epochMicros + int64_t(s * 1000000)}; }

TEST(StoryActivityCooldown, CountsPerGiverFromTheLastStart) {
  const codec::WireTime start = utcAt("2026-03-04T10:20:30.000Z");
  ActivityStarts starts;
  // The start is filed under the giver of the class, not under the class id, so all dungeons of
  // one giver share a cooldown.
  ZezavuActivityCooldown::markStarted(starts, "kemet_scarab_hive", start);
  EXPECT_EQ(starts.keys(), (std::vector<std::string>{"neferkhet"})) << "the hive is Neferkhet's";
  struct Case {
    const char* classId;
    double after, left;
  };
  // The cooldown lasts 1200 seconds: 0.5 is left after 1199.5, and from 1200 on the answer stays 0
  // instead of going negative. The second case names another dungeon of the same giver and gets
  // the full wait, while the last two belong to givers with no start and wait for nothing.
  for (const Case& c : {Case{"kemet_scarab_hive", 1199.5, 0.5}, Case{"kemet_waters_of_nun", 0, 1200},
                        Case{"kemet_scarab_hive", 1200, 0}, Case{"kemet_scarab_hive", 5000, 0},
                        Case{"plague_bat_cave", 10, 0}, Case{"nifl_wolf_den", 10, 0}})
    EXPECT_DOUBLE_EQ(ZezavuActivityCooldown::remainingSecondsForClass(c.classId, secondsAfter(start, c.after), starts),
                     c.left)
        << c.classId << " after " << c.after;
  EXPECT_EQ(ZezavuActivityCooldown::giverFor("rat_warrens"), "zezavu") << "no story activity: Zezavu's";
  // The trigger class name is a key of its own and differs from the id of the activity it leads
  // to.
  EXPECT_EQ(ZezavuStoryActivities::byTriggerClassName("kemet_apep")->id, "kemet_twelfth_hour");
  EXPECT_EQ(ZezavuStoryActivities::byDungeonClassId("plague_bat_cave")->entryItemId, 9655);
  EXPECT_FALSE(ZezavuStoryActivities::isStoryDungeon("rat_warrens"));
  EXPECT_EQ(ZezavuStoryActivities::all().size(), 25u);

  // Saved with the givers in ascending order, whatever order they started in.
  ZezavuActivityCooldown::markStarted(starts, "plague_bat_cave", start);
  // With its offset removed this is 10:20:30Z, the same instant as the other two starts, so the
  // order expected below can only come from the givers' names.
  ZezavuActivityCooldown::markStarted(starts, "nifl_wolf_den", utcAt("2026-03-04T12:20:30.000+02:00"));
  const boost::json::object saved = ZezavuActivityCooldown::encode(starts);
  // A Boost.JSON object keeps its insertion order, so walking it shows the order in which the
  // entries were written.
  std::vector<std::string> keys;
  for (const auto& kv : saved) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"neferkhet", "sigrid", "zezavu"}));
  EXPECT_EQ(saved.at("sigrid").as_string(), "2026-03-04T10:20:30.000Z") << "a zoned start is kept as UTC";
}

TEST(StoryTaskStarts, KeepADayOfStartsInUtcOrder) {
  const codec::WireTime noon = utcAt("2026-03-04T12:00:00.000Z");
  // A start written with +02:00 is the same instant as 10:00Z.
  std::vector<codec::WireTime> starts = ZezavuTaskLimit::recordStart({}, utcAt("2026-03-04T12:00:00.000+02:00"));
  // The list goes in and a new one comes out, so the result has to be assigned back for the next
  // call to see it.
  starts = ZezavuTaskLimit::recordStart(starts, noon);
  EXPECT_EQ(ZezavuTaskLimit::encodeStarts(starts),
            (boost::json::array{"2026-03-04T10:00:00.000Z", "2026-03-04T12:00:00.000Z"}));
  EXPECT_EQ(ZezavuTaskLimit::recordStart(starts, noon), starts) << "an equal start is not recorded twice";

  // A day after the first, that one has expired; one in the future is not active.
  const codec::WireTime dayLater = utcAt("2026-03-05T10:00:00.000Z");
  // The new start also serves as the current time for dropping old ones. The 10:00Z start is
  // exactly 24 hours old by then and goes, while noon is 22 hours old and stays.
  EXPECT_EQ(ZezavuTaskLimit::recordStart(starts, dayLater), (std::vector<codec::WireTime>{noon, dayLater}));
  EXPECT_EQ(ZezavuTaskLimit::activeStarts({noon, dayLater}, secondsAfter(noon, 1)),
            (std::vector<codec::WireTime>{noon}));
  // The window is open at its old end: at 86400 seconds a start no longer counts, at 86399.5 it
  // still does.
  EXPECT_TRUE(ZezavuTaskLimit::activeStarts({noon}, secondsAfter(noon, 86400)).empty()) << "exactly a day old";
  EXPECT_EQ(ZezavuTaskLimit::activeStarts({noon}, secondsAfter(noon, 86399.5)).size(), 1u);
}

// A giver's dungeons as its activity tab lists them, and their floor counts.
struct StoryActivityClasses : ::testing::Test {
  // Swaps the shared dungeon class table for three small classes. The old table has to be copied
  // before bind replaces it, because the destructor puts that copy back for the tests that run
  // afterwards.
  StoryActivityClasses() {
    saved = DungeonClasses::all();
    const auto def = [](const char* json) { return DungeonClassDef::fromJson(boost::json::parse(json).as_object()); };
    // The number of entries in "levels" is the floor count, so the empty objects are enough: three
    // for plague_bat_cave, one for each of the others.
    DungeonClasses::bind({def(R"({"id":"plague_bat_cave","minimumLevel":20,"levels":[{},{},{}]})"),
                          def(R"({"id":"snowbound_pass","minimumLevel":5,"levels":[{}]})"),
                          def(R"({"id":"goblin_apostate","minimumLevel":5,"levels":[{}]})")});
  }
  ~StoryActivityClasses() override { DungeonClasses::bind(saved); }
  std::vector<DungeonClassDef> saved;
};

TEST_F(StoryActivityClasses, FloorsAndTheTabFollowTheDungeonClasses) {
  struct Case {
    const char* classId;
    int64_t requested, floors;
  };
  // A story dungeon ignores the requested number and takes its class's own floor count, so both 9
  // and 1 give 3. One whose class is not bound gets a single floor. Other dungeons have the
  // request held between 2 and 10: 1 becomes 2, 15 becomes 10 and 4 stays.
  for (const Case& c : {Case{"plague_bat_cave", 9, 3}, Case{"plague_bat_cave", 1, 3}, Case{"kemet_sunken_shrine", 6, 1},
                        Case{"rat_warrens", 1, 2}, Case{"rat_warrens", 15, 10}, Case{"rat_warrens", 4, 4}})
    EXPECT_EQ(ZezavuStoryActivities::floorsToBuild(c.classId, c.requested), c.floors)
        << c.classId << " asked for " << c.requested;

  std::vector<std::string> order;
  for (const ZezavuStoryActivity* a : ZezavuStoryActivities::byDifficulty("zezavu")) order.push_back(a->id);
  // Classes not loaded sort as level 1; equal levels keep the table's order.
  EXPECT_EQ(order, (std::vector<std::string>{"mouse_king_revenge", "baby_emerald_dragon", "baby_deathbringer_dragon",
                                             "hairy_fairy_lair", "snowbound_pass", "goblin_apostate",
                                             "plague_bat_cave"}));
  StoryFlags flags;
  flags.setTrue("plague_bat_cave");
  flags.setTrue("snowbound_pass");
  // This is the text "true", not the boolean that setTrue stores, so goblin_apostate is left out
  // of the tab.
  flags.set("goblin_apostate", StoryFlagValue(std::string("true")));
  flags.setTrue("kemet_scarab_hive");
  std::vector<std::string> tab;
  for (const ZezavuStoryActivity* a : ZezavuStoryActivities::unlockedActivityTabEntries(flags, "zezavu"))
    tab.push_back(a->id);
  // The flags were set in the other order; the tab goes by difficulty, so level 5 comes before
  // level 20.
  EXPECT_EQ(tab, (std::vector<std::string>{"snowbound_pass", "plague_bat_cave"}))
      << "only the value true unlocks; another giver's activity is not Zezavu's";
}

TEST(StoryActivityCooldown, StoredStartsReadTheOlderFormForEveryGiver) {
  const boost::json::object sheet = boost::json::parse(R"({
    "activityLastStartedAt": "2026-03-04T10:00:00.000Z",
    "activityStartedAtByGiver": {"sigrid": " 2026-03-04T13:00:00.000+02:00 ", "zezavu": 5, "neferkhet": "soon"}})")
                                        .as_object();
  // The single older time first stands for every giver, then each readable entry of the per-giver
  // object replaces it. Blanks around a time are ignored, as the entry for sigrid shows.
  const ActivityStarts starts = ZezavuActivityCooldown::decode(sheet);
  EXPECT_EQ(ZezavuActivityCooldown::giverIds(), (std::vector<std::string>{"zezavu", "neferkhet", "sigrid"}));
  // Stops the test on a wrong count, before the lookups below are dereferenced.
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(*starts.find("zezavu"), utcAt("2026-03-04T10:00:00.000Z")) << "an unreadable value keeps the older time";
  EXPECT_EQ(*starts.find("neferkhet"), utcAt("2026-03-04T10:00:00.000Z"));
  EXPECT_EQ(*starts.find("sigrid"), utcAt("2026-03-04T11:00:00.000Z")) << "its own time, as UTC";
  // A list where the object is expected counts as no entries, and with no older time either the
  // result is empty.
  EXPECT_TRUE(ZezavuActivityCooldown::decode(boost::json::parse(R"({"activityStartedAtByGiver": ["x"]})").as_object())
                  .empty());

  const boost::json::value list =
      boost::json::parse(R"(["2026-03-04T10:00:00.000Z", " ", 7, "no date", "2026-03-04T12:00:00.000+02:00"])");
  // The blank, the number and the unreadable text are skipped one by one without spoiling the
  // rest. The two remaining times are the same instant and both stay: reading does not drop
  // duplicates the way recordStart does.
  EXPECT_EQ(ZezavuTaskLimit::parseStarts(&list),
            (std::vector<codec::WireTime>{utcAt("2026-03-04T10:00:00.000Z"), utcAt("2026-03-04T10:00:00.000Z")}))
      << "a +02:00 start reads as UTC";
  const boost::json::value single("2026-03-04T10:00:00.000Z");
  EXPECT_TRUE(ZezavuTaskLimit::parseStarts(&single).empty()) << "one time is no list";
}

TEST(StoryActivityCooldown, TheClearCommandIsExactlyOneWord) {
  // Surrounding blanks, a tab included, and letter case do not matter, but the rest must be the
  // whole command: a further word, a missing slash or a blank inside it makes the text something
  // else.
  for (const char* yes : {"/activityclear", "  /ACTIVITYCLEAR ", "/ActivityClear\t"})
    EXPECT_TRUE(ZezavuActivityCooldown::isClearCommand(yes)) << yes;
  for (const char* no : {"/activityclear now", "activityclear", "/activity clear", ""})
    EXPECT_FALSE(ZezavuActivityCooldown::isClearCommand(no)) << no;
}

}  // namespace
}  // namespace vorthune
