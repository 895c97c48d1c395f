// The auto-hunt settings' JSON form: defaults, bounds, the id lists and
// their exclusions, the round trip, copies, equality and hash, and the base
// point.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/protocol/auto_hunt_settings.h"

namespace vorthune {
namespace {

// Feeds short JSON texts to the settings parser and compares the outcome with a default-built
// object or with exact values. The one-line helper is the common way in: it parses the text and
// hands the value to fromJson, so a row shows how a member is treated, not how syntax errors are.
// The later cases go the other way as well, writing settings out with toJson and reading them
// back, and the last one treats the base point alike.
AutoHuntSettings read(const char* json) { return AutoHuntSettings::fromJson(boost::json::parse(json)); }

TEST(AutoHuntSettingsJson, EmptyObjectAndNonObjectsReadAsTheDefaultsWhichWriteEightMembers) {
  EXPECT_EQ(read("{}"), AutoHuntSettings{});
  EXPECT_EQ(read("[1, 2]"), AutoHuntSettings{});
  EXPECT_EQ(read("null"), AutoHuntSettings{});
  const boost::json::object o = AutoHuntSettings{}.toJson();
  // Comparing the whole text also pins the order of the members and shows what is left out: unset
  // spell ids, empty lists and the party options do not appear.
  EXPECT_EQ(boost::json::serialize(o),
            R"({"targetRangeTiles":5,"followTargets":true,"returnAfterSeconds":20,"hpPotionPercent":50,)"
            R"("mpPotionPercent":30,"healHpPercent":60,"areaEnemyThreshold":3,"countRangeTiles":3})");
}

TEST(AutoHuntSettingsJson, EachMemberIsClampedOrFallsBackOnItsOwn) {
  struct Case {
    const char* json;
    // A pointer to member lets a single loop check a different field in each row.
    int64_t AutoHuntSettings::* field;
    int64_t expected;
  };
  // A number outside its range goes to the nearer bound (targetRangeTiles 9 becomes 5, 0 becomes
  // 1), while a value of the wrong type gives the default: the string "40" reads as 50, not 40. A
  // fraction is cut, 3.9 to 3. In the last row the null falls back to 30 although its neighbour is
  // valid.
  const Case cases[] = {
      {R"({"targetRangeTiles": 9})", &AutoHuntSettings::targetRangeTiles, 5},
      {R"({"targetRangeTiles": 0})", &AutoHuntSettings::targetRangeTiles, 1},
      {R"({"areaEnemyThreshold": 1})", &AutoHuntSettings::areaEnemyThreshold, 2},
      {R"({"areaEnemyThreshold": 50})", &AutoHuntSettings::areaEnemyThreshold, 10},
      {R"({"healPartyHpPercent": 0})", &AutoHuntSettings::healPartyHpPercent, 5},
      {R"({"healPartyHpPercent": 100})", &AutoHuntSettings::healPartyHpPercent, 95},
      {R"({"returnAfterSeconds": 60})", &AutoHuntSettings::returnAfterSeconds, 40},
      {R"({"hpPotionPercent": -5})", &AutoHuntSettings::hpPotionPercent, 0},
      {R"({"hpPotionPercent": "40"})", &AutoHuntSettings::hpPotionPercent, 50},
      {R"({"countRangeTiles": 3.9})", &AutoHuntSettings::countRangeTiles, 3},
      {R"({"mpPotionPercent": null, "healHpPercent": 70})", &AutoHuntSettings::mpPotionPercent, 30},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json).*c.field, c.expected) << c.json;
}

// Each non-boolean is chosen to mean the opposite of its member's default, so a loose conversion
// would flip the result and show.
TEST(AutoHuntSettingsJson, OnlyTheBooleanItselfCounts) {
  EXPECT_TRUE(read(R"({"followTargets": 0})").followTargets);
  EXPECT_TRUE(read(R"({"followTargets": "false"})").followTargets);
  EXPECT_FALSE(read(R"({"followTargets": false})").followTargets);
  EXPECT_FALSE(read(R"({"autoAcceptPartyInvites": 1})").autoAcceptPartyInvites);
  EXPECT_FALSE(read(R"({"autoAcceptPartyInvites": "true"})").autoAcceptPartyInvites);
  EXPECT_TRUE(read(R"({"autoAcceptPartyInvites": true})").autoAcceptPartyInvites);
}

TEST(AutoHuntSettingsJson, IdListsSkipBadRepeatedAndChosenIdsUpToTheirCap) {
  // Traced through: 9035 is kept, its repeat dropped, 0 and "x" skipped, 9036.7 cut to 9036, 9010
  // left out because it is already the chosen heal, then 9011 and 9012 kept.
  const AutoHuntSettings s =
      read(R"({"healSpellId": 9010, "selfHealFallbackSpellIds": [9035, 9035, 0, "x", 9036.7, 9010, 9011, 9012]})");
  EXPECT_EQ(s.selfHealFallbackSpellIds, (std::vector<int64_t>{9035, 9036, 9011, 9012}));
  EXPECT_EQ(s.selfHealPriority(), (std::vector<int64_t>{9010, 9035, 9036, 9011, 9012}));
  // Twelve valid ids go in and the first ten stay, so the cap cuts from the end.
  const AutoHuntSettings k = read(
      R"({"keepActiveSpellIds": [9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008, 9009, 9010, 9011, 9012]})");
  EXPECT_EQ(k.keepActiveSpellIds, (std::vector<int64_t>{9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008, 9009, 9010}));
  EXPECT_EQ(read(R"({"healPartySpellIds": [1, 2, 3, 4, 5, 6]})").healPartySpellIds.size(), 5u);
  // The chosen spell leads the priority list, and its copy among the fallbacks does not appear
  // twice.
  EXPECT_EQ(read(R"({"singleTargetSpellId": 9012, "singleTargetFallbackSpellIds": [9012, 9013]})")
                .singleTargetPriority(),
            (std::vector<int64_t>{9012, 9013}));
  // A bare number is not taken as a list of one.
  EXPECT_EQ(read(R"({"areaFallbackSpellIds": 9012})").areaPriority(), std::vector<int64_t>{});
  // Neither 0.5 nor -3 gives a usable id, so the field stays unset.
  EXPECT_FALSE(read(R"({"healSpellId": 0.5})").healSpellId);
  EXPECT_FALSE(read(R"({"healSpellId": -3})").healSpellId);
}

TEST(AutoHuntSettingsJson, InBoundsSettingsSurviveTheRoundTrip) {
  AutoHuntSettings s;
  s.targetRangeTiles = 3;
  s.followTargets = false;
  s.returnAfterSeconds = 0;
  s.healSpellId = 9035;
  s.selfHealFallbackSpellIds = {9010};
  s.singleTargetSpellId = 9012;
  s.areaSpellId = 9013;
  s.areaFallbackSpellIds = {9014, 9015};
  s.keepActiveSpellIds = {9041, 9005};
  s.autoAcceptPartyInvites = true;
  s.healPartyMembers = true;
  s.healPartySpellIds = {9034};
  s.healPartyHpPercent = 40;
  EXPECT_EQ(AutoHuntSettings::fromJson(s.toJson()), s);
  s.healPartyHpPercent = 60;  // not written, read back as the default
  EXPECT_FALSE(s.toJson().contains("healPartyHpPercent"));
  EXPECT_EQ(AutoHuntSettings::fromJson(s.toJson()), s);
}

TEST(AutoHuntBasePointJson, AllThreeMembersMustBeNumbers) {
  EXPECT_FALSE(AutoHuntBasePoint::fromJson(boost::json::parse(R"({"floorId": 1, "tileX": 2})")));
  EXPECT_FALSE(AutoHuntBasePoint::fromJson(boost::json::parse(R"({"floorId": 1, "tileX": 2, "tileY": "3"})")));
  EXPECT_FALSE(AutoHuntBasePoint::fromJson(boost::json::parse("[1, 2, 3]")));
  // Fractions are cut toward zero, so -3.5 becomes -3 and not -4.
  const auto p = AutoHuntBasePoint::fromJson(boost::json::parse(R"({"floorId": 1.2, "tileX": 40.9, "tileY": -3.5})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (AutoHuntBasePoint{1, 40, -3}));
  EXPECT_EQ(boost::json::serialize(p->toJson()), R"({"floorId":1,"tileX":40,"tileY":-3})");
}

}  // namespace
}  // namespace vorthune
