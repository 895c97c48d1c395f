#pragma once
// A character's level is never stored: it follows from its total experience
// through a fixed table of thresholds (levels 1 to 1000). Here are the step
// curves that build the tables of the three experience scales, the level of
// a total and the total of a level, the conversions between the scales,
// maximum hit points and mana by level, the natural walk speed, and the rule
// that reads the three saved experience fields.
#include <array>
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/protocol/experience_triple.h"
#include "sim/game_difficulty.h"
#include "sim/progression/level_curve.h"
#include "sim/progression/skill_point_map.h"

namespace vorthune {

struct ProgressCurves {
  // The experience from level n + 1 to n + 2 on each scale; n below 0 counts as 0.
  static int64_t baseCharacterStepXp(int64_t n);  // legacy
  static int64_t lateCharacterStepXp(int64_t n);  // mid
  static int64_t characterStepXp(int64_t n);      // current
};

struct CharacterProgress {
  static constexpr int64_t kMaxLevel = 1000;
  // The total at which a level begins (current scale); levels past the table
  // continue the sum (saturating).
  static int64_t experienceForLevel(int64_t level);
  static int64_t levelFromExperience(int64_t experience);
  // The threshold of level 1000: 139,972,282,097.
  static int64_t maxExperience();
  static int64_t clampExperience(int64_t experience);
  // The share of the level done, 0..1.
  static double levelProgress(int64_t experience, int64_t level);

  // The same level and the same share of it on another scale.
  static int64_t midFromExperience(int64_t experience);
  static int64_t legacyFromExperience(int64_t experience);
  static int64_t experienceFromMid(int64_t mid);
  static int64_t experienceFromLegacy(int64_t legacy);
  static int64_t legacyFromMid(int64_t mid);

  static int64_t maxHitPointsFor(int64_t level, std::optional<std::string_view> hunterClassId = std::nullopt,
                                 const SkillPointMap& skillPoints = {});
  static int64_t maxManaFor(std::optional<std::string_view> hunterClassId, int64_t level,
                            const SkillPointMap& skillPoints);

  static double naturalWalkSpeedPxPerSec(int64_t level, bool speedBoost, double flatGearBonus, double hastePercent,
                                         double movementPercent);
};

// The character curve as the world model's level port.
const LevelCurve& characterLevelCurve();

// Every saved or sent experience total is written three times, once per
// scale; reading picks the authoritative one.
struct LevelXpSave {
  using Keys = ExperienceTripleKeys;
  // legacy, mid and current, in that order.
  static boost::json::object fields(int64_t experience, const Keys& keys = {});
  static int64_t read(const boost::json::object& save, const Keys& keys = {});
};

}  // namespace vorthune
