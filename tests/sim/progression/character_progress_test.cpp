/*
 * Pins the character levelling rules to exact numbers. Experience exists on three scales, current,
 * mid and legacy, each built from a cost per level step; the steps add up to thresholds, and the
 * conversions carry a total from one scale to another by its place within a level. Saves hold the
 * total on more than one scale, so reading one relies on those conversions. Hit points, mana and
 * walking speed are then derived from the level. A changed curve constant therefore shows up in
 * several tests at once.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/world/headless_actor.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/protocol/experience_triple.h"
#include "sim/walk_speed.h"

namespace vorthune {
namespace {

namespace bj = boost::json;
using CP = CharacterProgress;

// Steps count from zero: step n leads from level n + 1 to n + 2. On the current scale level 3 thus
// starts at 4 + 8 = 12, and level 5 at 4 + 8 + 16 + 26 = 54.
TEST(ProgressCurves, StepsOfTheThreeScales) {
  const int64_t legacy[] = {20, 40, 75, 125, 190, 270};
  const int64_t current[] = {4, 8, 16, 26, 40, 58};
  for (int64_t n = 0; n < 6; ++n) {
    EXPECT_EQ(ProgressCurves::baseCharacterStepXp(n), legacy[n]) << n;
    EXPECT_EQ(ProgressCurves::characterStepXp(n), current[n]) << n;
    EXPECT_EQ(ProgressCurves::lateCharacterStepXp(n), legacy[n]) << n;
  }
  // The step from level 1000 to 1001, the same as the difference between the last two thresholds
  // in the table below.
  EXPECT_EQ(ProgressCurves::characterStepXp(999), 734'756'470);
  // A negative step counts as step 0.
  EXPECT_EQ(ProgressCurves::characterStepXp(-4), 4);
  // The mid step keeps to the legacy one below level 168, then pulls away.
  EXPECT_EQ(ProgressCurves::lateCharacterStepXp(165), ProgressCurves::baseCharacterStepXp(165));
  EXPECT_GT(ProgressCurves::lateCharacterStepXp(594), 9 * ProgressCurves::baseCharacterStepXp(594));
  EXPECT_GT(ProgressCurves::baseCharacterStepXp(INT64_MAX), 0);  // clamped, never overflowing
}

TEST(CharacterProgress, ThresholdsOfTheThreeScales) {
  struct Row {
    int64_t level, current, mid, legacy;
  };
  const Row rows[] = {
      {2, 4, 20, 20},
      {3, 12, 60, 60},
      {5, 54, 260, 260},
      {10, 468, 2'160, 2'160},
      {50, 85'936, 300'860, 300'860},
      {100, 910'280, 2'451'735, 2'451'735},
      {200, 18'679'633, 19'803'560, 19'803'485},
      {300, 172'766'130, 67'090'367, 67'055'235},
      {500, 3'186'833'103, 386'277'686, 311'258'735},
      {1000, 139'972'282'097, 148'210'629'830, 2'495'017'485},
      {1001, 140'707'038'567, 148'946'049'925, 2'502'515'000},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CP::experienceForLevel(r.level), r.current) << r.level;
    // Level 1001 starts above the highest total a character can hold, which is the start of level
    // 1000, so only its threshold is checked.
    if (r.level <= 1000) {
      // A level's start converts to the start of the same level on the other scales.
      EXPECT_EQ(CP::midFromExperience(r.current), r.mid) << r.level;
      EXPECT_EQ(CP::legacyFromExperience(r.current), r.legacy) << r.level;
      EXPECT_EQ(CP::experienceFromMid(r.mid), r.current) << r.level;
      EXPECT_EQ(CP::legacyFromMid(r.mid), r.legacy) << r.level;
    }
  }
  EXPECT_EQ(CP::experienceForLevel(1), 0);
  EXPECT_EQ(CP::experienceForLevel(0), 0);
  // The curve itself goes on past the level cap; the cap applies to characters' totals and levels.
  EXPECT_EQ(CP::experienceForLevel(1002), 140'707'038'567 + ProgressCurves::characterStepXp(1000));
  EXPECT_EQ(CP::experienceForLevel(INT64_MAX), INT64_MAX);  // saturates
  EXPECT_EQ(CP::maxExperience(), 139'972'282'097);
}

TEST(CharacterProgress, LevelsFromExperience) {
  struct Case {
    int64_t xp, level;
  };
  // The pairs sit on either side of a threshold: 11 is still level 2 and 12 is level 3. However
  // large the total, the level stops at 1000.
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{3, 1}, Case{4, 2}, Case{11, 2}, Case{12, 3},
                        Case{139'972'282'096, 999}, Case{139'972'282'097, 1000}, Case{INT64_MAX, 1000}}) {
    EXPECT_EQ(CP::levelFromExperience(c.xp), c.level) << c.xp;
  }
  EXPECT_EQ(CP::clampExperience(INT64_MAX), 139'972'282'097);
  EXPECT_EQ(CP::clampExperience(-3), 0);
  // The highest total is exactly the start of level 1000, so the bar at the cap is empty, not
  // full.
  EXPECT_DOUBLE_EQ(CP::levelProgress(CP::maxExperience(), 1000), 0);
  // Level 1 spans 0 to 4, so 2 is half of it. Totals outside the given level are held to 0 and 1.
  EXPECT_DOUBLE_EQ(CP::levelProgress(2, 1), 0.5);
  EXPECT_DOUBLE_EQ(CP::levelProgress(-100, 1), 0);
  EXPECT_DOUBLE_EQ(CP::levelProgress(100, 1), 1);
}

TEST(CharacterProgress, ScaleConversions) {
  EXPECT_EQ(CP::legacyFromExperience(1000), 4513);
  EXPECT_EQ(CP::midFromExperience(1000), 4513);
  // Legacy 30 is 10 into the 40 of level 2, a quarter. The same level on the current scale starts
  // at 4 and spans 8, so the result is 4 + 2 = 6.
  EXPECT_EQ(CP::experienceFromLegacy(30), 6);
  EXPECT_EQ(CP::experienceFromLegacy(1000), 212);
  EXPECT_EQ(CP::experienceFromLegacy(0), 0);
  EXPECT_EQ(CP::experienceFromLegacy(-9), 0);
  EXPECT_EQ(CP::experienceFromLegacy(INT64_MAX), CP::maxExperience());
  EXPECT_EQ(CP::experienceFromMid(INT64_MAX), CP::maxExperience());
}

TEST(LevelXpSave, ReadsTheAuthoritativeField) {
  struct Case {
    const char* json;
    int64_t want;
  };
  // In the second row 50 does not match the 4513 that 1000 converts to, and the result follows the
  // 50: level 2 starts at 20, 30 of 40 is three quarters, and 4 + 6 = 10. Numbers out of range are
  // held between zero and the highest total.
  const Case cases[] = {
      {R"({"levelXp2": 1000, "levelXp": 4513, "experience": 4513})", 1000},
      {R"({"levelXp2": 1000, "experience": 50})", 10},  // the legacy conversion of 50
      {R"({"experience": 30})", 6},
      {R"({})", 0},
      {R"({"levelXp2": "1000", "experience": 30})", 6},  // a text counts as absent
      {R"({"levelXp2": 1e300})", 139'972'282'097},
      {R"({"levelXp2": -7})", 0},
      {R"({"levelXp": 20})", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelXpSave::read(bj::parse(c.json).as_object()), c.want) << c.json;

  // Compared as text, so the order of the fields is pinned along with their values.
  EXPECT_EQ(bj::serialize(LevelXpSave::fields(1000)), R"({"experience":4513,"levelXp":4513,"levelXp2":1000})");
  bj::object save{{"levelXp2", 5}, {"name", "A"}};
  // The old levelXp2 of 5 has to be overwritten along with the legacy field. A total of 12 starts
  // level 3, which starts at 60 on the legacy scale.
  writeExperienceTriple(save, 12);
  EXPECT_EQ(save.at("levelXp2").as_int64(), 12);
  EXPECT_EQ(save.at("experience").as_int64(), 60);
  // Every total comes back unchanged through its own fields.
  for (int64_t xp : {int64_t{0}, int64_t{7}, int64_t{123'456'789}, CP::maxExperience()}) {
    EXPECT_EQ(LevelXpSave::read(LevelXpSave::fields(xp)), xp) << xp;
  }
}

TEST(CharacterProgress, VitalsAndWalkSpeed) {
  // Hit points start at 150 and mana at 50, and both gain 10 a level, so level 11 has 100 more of
  // each. Level 0 counts as level 1.
  EXPECT_EQ(CP::maxHitPointsFor(1), 150);
  EXPECT_EQ(CP::maxHitPointsFor(0), 150);
  EXPECT_EQ(CP::maxHitPointsFor(11), 250);
  EXPECT_EQ(CP::maxManaFor(std::nullopt, 0, {}), 50);
  EXPECT_EQ(CP::maxManaFor(std::nullopt, 11, {}), 150);
  const SkillPointMap points{{"endless_vigor", 2}, {"endless_well", 3}, {"toughness", 1}};
  // With a class the points add 40 hit points and 60 mana.
  EXPECT_EQ(CP::maxHitPointsFor(1, "iceMage", points), 190);
  EXPECT_EQ(CP::maxManaFor("iceMage", 0, points), 110);
  EXPECT_EQ(CP::maxHitPointsFor(1, std::nullopt, points), 150);  // no class, no tree
  EXPECT_GT(CP::maxHitPointsFor(INT64_MAX), 0);

  EXPECT_DOUBLE_EQ(walkSpeedMultiplierForLevel(1), 1.85);
  EXPECT_DOUBLE_EQ(walkSpeedMultiplierForLevel(-4), 1.85);
  EXPECT_NEAR(walkSpeedMultiplierForLevel(1000), 9.965, 0.001);
  // This is 32 times the level 1 multiplier of 1.85.
  EXPECT_DOUBLE_EQ(CP::naturalWalkSpeedPxPerSec(1, false, 0, 0, 0), 59.2);
  // The multiplier alone would give about 319, so 200 is a ceiling. The last two checks show that
  // it is reached above level 585 and by level 587.
  EXPECT_DOUBLE_EQ(CP::naturalWalkSpeedPxPerSec(1000, false, 0, 0, 0), 200);
  EXPECT_DOUBLE_EQ(CP::naturalWalkSpeedPxPerSec(1000, true, 0, 0, 0), 260);
  EXPECT_DOUBLE_EQ(CP::naturalWalkSpeedPxPerSec(1000, true, 0, 100, 100), 500);
  EXPECT_LT(CP::naturalWalkSpeedPxPerSec(585, false, 0, 0, 0), 200);
  EXPECT_DOUBLE_EQ(CP::naturalWalkSpeedPxPerSec(587, false, 0, 0, 0), 200);
}

TEST(CharacterProgress, ActorsTakeTheirLevelFromTheRealCurve) {
  HeadlessActorOptions options;
  options.experience = 12;  // level 3
  options.hunterClassId = "iceMage";
  const HeadlessActor actor("a", 100, 0, 0, options);
  // Level 3 gives 50 + 2 * 10 mana; a level read from another scale would give another number.
  EXPECT_EQ(actor.maxMana, 70);
  EXPECT_EQ(characterLevelCurve().levelFor(12), 3);
  EXPECT_EQ(actor.skills(), SkillLoadout::empty());
}

TEST(GameDifficultyIds, ReadExactIdsOnly) {
  EXPECT_EQ(game_difficulty::fromId("hard"), GameDifficulty::hard);
  // Ids are case-sensitive, and an unknown or missing one falls back to normal.
  EXPECT_EQ(game_difficulty::fromId("Hard"), GameDifficulty::normal);
  EXPECT_EQ(game_difficulty::fromId(std::nullopt), GameDifficulty::normal);
  EXPECT_EQ(game_difficulty::text(GameDifficulty::easy), "GameDifficulty.easy");
}

}  // namespace
}  // namespace vorthune
