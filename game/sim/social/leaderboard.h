#pragma once
// The numbers a ranking needs from one character, the weeks the kills of
// players are counted in, and the ranking of a set of characters.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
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

// What the device board ranks (the account service's board is asked with
// the account client's query, net/account/account_records.h).
struct LeaderboardRankQuery {
  LeaderboardCategory category = LeaderboardCategory::level;
  std::optional<std::string> skill;  // none: sword
  std::optional<std::string> classId;
  int64_t limit = 50;
  int64_t clampedLimit() const;
};

struct LeaderboardCandidate {
  std::string name;
  LeaderboardStats stats;
  bool mine = false;
};

struct LeaderboardRow {
  int64_t rank = 0;
  std::string name;
  int64_t level = 1;
  int64_t rebirths = 0;
  std::string classId = "none";
  int64_t value = 0;
  bool mine = false;
  bool operator==(const LeaderboardRow&) const = default;
};

struct LeaderboardRanker {
  static std::vector<LeaderboardRow> rank(const std::vector<LeaderboardCandidate>& candidates,
                                            const LeaderboardRankQuery& query, int64_t nowUtcMicros);
};

}  // namespace vorthune
