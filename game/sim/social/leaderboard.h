#pragma once
// The numbers a ranking needs from one character, the weeks the kills of
// players are counted in, and the ranking of a set of characters.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json.hpp>

#include "sim/progression/combat_skills.h"
#include "sim/protocol/event_quest.h"

namespace vorthune {

class HeadlessActor;

// ISO 8601 weeks: "2025-W01".
struct IsoWeek {
  static std::string idFor(int64_t utcMicros);
};

// The weekly kill counter read at a time: the kills of that time's week.
struct PvpWeeklyKillsRules {
  static int64_t killsAt(const PvpWeeklyKills& counter, int64_t utcMicros);
  // One more kill in the week of the time (a new week starts again at 1).
  static PvpWeeklyKills credit(const PvpWeeklyKills& counter, int64_t utcMicros);
};

enum class LeaderboardCategory : uint8_t { level, proficiency, pvpKillsWeek, wealth };

struct LeaderboardStats {
  int64_t level = 1;
  int64_t experience = 0;
  std::string classId = "none";
  std::vector<std::pair<std::string, int64_t>> proficiency;  // the ranked skills, in their order
  PvpWeeklyKills pvpWeeklyKills;
  int64_t wealth = 0;
  int64_t rebirths = 0;

  static LeaderboardStats fromProgress(int64_t gold, const ElementProgression& skills, int64_t experience,
                                       const std::optional<std::string>& classId, PvpWeeklyKills weeklyKills,
                                       int64_t rebirths, int64_t stashGold = 0);
  static LeaderboardStats fromActor(const HeadlessActor& actor);
  // The class that the id names, else "none".
  static std::string normalizeClassId(const std::optional<std::string>& classId);
  int64_t proficiencyOf(std::string_view skill) const;
  // The stored form: version, level, experience, class, proficiency, the
  // week's kills, and the wealth and rebirths the board ranks by.
  boost::json::object toJson() const;
  // The ranked skills in their fixed order, sword first.
  static const std::vector<std::pair<const char*, CombatSkill>>& rankedSkills();
};

// The wire name of a category ("level", "proficiency", "pvpKillsWeek",
// "wealth"), and the category a name gives (none for any other text).
std::string_view leaderboardCategoryName(LeaderboardCategory category);
std::optional<LeaderboardCategory> leaderboardCategoryFromName(std::string_view name);

// What a board ranks: the device board ranks it here, the account service's
// board is asked for it with `toQueryParameters`.
struct LeaderboardQuery {
  LeaderboardCategory category = LeaderboardCategory::level;
  std::optional<std::string> skill;  // none: sword
  std::optional<std::string> classId;
  int64_t limit = 50;
  int64_t clampedLimit() const;
  std::string skillOrSword() const { return skill.value_or("sword"); }
  // "category", then "skill" (proficiency only), "class" (when filtered)
  // and "limit", all texts.
  std::vector<std::pair<std::string, std::string>> toQueryParameters() const;
  // Equal boards: the limit is not compared and no skill means sword.
  bool operator==(const LeaderboardQuery& o) const {
    return category == o.category && skillOrSword() == o.skillOrSword() && classId == o.classId;
  }
};

struct LeaderboardCandidate {
  std::string name;
  LeaderboardStats stats;
  bool mine = false;
};

// One ranked row, from the device ranking or the account service's answer.
struct LeaderboardEntry {
  int64_t rank = 0;
  std::string name;
  int64_t level = 1;
  int64_t rebirths = 0;
  std::string classId = "none";
  int64_t value = 0;
  bool mine = false;
  bool operator==(const LeaderboardEntry&) const = default;
  // One grand rebirth for every ten rebirths, and the rebirths since the last.
  int64_t grandRebirths() const { return rebirths >= 10 ? rebirths / 10 : 0; }
  int64_t rebirthsSinceGrand() const { return rebirths > 0 ? rebirths % 10 : 0; }
};

struct LeaderboardRanker {
  static std::vector<LeaderboardEntry> rank(const std::vector<LeaderboardCandidate>& candidates,
                                            const LeaderboardQuery& query, int64_t nowUtcMicros);
};

}  // namespace vorthune
