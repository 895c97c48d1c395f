/*
 * Turns a character's raw progress into ranking numbers and orders a set of characters by one of
 * them. fromActor feeds fromProgress, which clamps and normalises the values; rank then picks the
 * number for the query's category, filters, sorts and cuts to the limit. Weekly kills travel with
 * their week id and are judged against a given time when read, so nothing has to reset them when a
 * week ends.
 */
#include "sim/social/leaderboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "imports/item_services.h"
#include "sim/progression/character_progress.h"
#include "sim/social/chat_text.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

// An ISO week belongs to the year that holds its Thursday, so the day is first moved to that
// Thursday. Monday 2024-12-30 moves to 2025-01-02, which is day 1 counted from 0, and 1 / 7 + 1
// gives "2025-W01".
std::string IsoWeek::idFor(int64_t utcMicros) {
  using namespace std::chrono;
  const sys_days day = floor<days>(sys_time<microseconds>(microseconds(utcMicros)));
  const unsigned isoWeekday = weekday(day).iso_encoding();  // Monday 1 .. Sunday 7
  const sys_days thursday = day + days(4 - static_cast<int>(isoWeekday));
  const year y = year_month_day(thursday).year();
  const int64_t dayOfYear = (thursday - sys_days(y / January / 1)).count();
  char key[16];
  std::snprintf(key, sizeof key, "%d-W%02d", static_cast<int>(y), static_cast<int>(dayOfYear / 7 + 1));
  return key;
}

// A counter from another week, or with no week, reads as 0 and is not changed; a negative count
// reads as 0 too.
int64_t PvpWeeklyKillsRules::killsAt(const PvpWeeklyKills& counter, int64_t utcMicros) {
  return counter.week && *counter.week == IsoWeek::idFor(utcMicros) ? std::max<int64_t>(counter.kills, 0) : 0;
}

// Goes through killsAt so that stale kills drop out: 7 kills from last week become 1, 7 from this
// week become 8. The argument stays as it was, so the caller must keep the result.
PvpWeeklyKills PvpWeeklyKillsRules::credit(const PvpWeeklyKills& counter, int64_t utcMicros) {
  PvpWeeklyKills out;
  out.week = IsoWeek::idFor(utcMicros);
  out.kills = killsAt(counter, utcMicros) + 1;
  return out;
}

// proficiencyOf compares with these names exactly, so a query has to use the same spelling, case
// included.
const std::vector<std::pair<const char*, CombatSkill>>& LeaderboardStats::rankedSkills() {
  static const std::vector<std::pair<const char*, CombatSkill>> kSkills = {
      {"sword", CombatSkill::sword},     {"axe", CombatSkill::axe},
      {"club", CombatSkill::club},       {"dagger", CombatSkill::dagger},
      {"distance", CombatSkill::distance}, {"bareHanded", CombatSkill::bareHanded},
      {"fire", CombatSkill::fire},       {"ice", CombatSkill::ice},
      {"lightning", CombatSkill::lightning}, {"earth", CombatSkill::earth},
      {"death", CombatSkill::death},     {"blood", CombatSkill::blood}};
  return kSkills;
}

// The id goes to the enum and back, so the result has the enum's own spelling, which the class
// filter in rank compares exactly.
std::string LeaderboardStats::normalizeClassId(const std::optional<std::string>& classId) {
  if (!classId) return "none";
  const std::optional<HunterClass> c = hunter_class::fromId(*classId);
  return c ? std::string(hunter_class::id(*c)) : "none";
}

LeaderboardStats LeaderboardStats::fromProgress(int64_t gold, const ElementProgression& skills, int64_t experience,
                                                const std::optional<std::string>& classId,
                                                PvpWeeklyKills weeklyKills, int64_t rebirths, int64_t stashGold) {
  LeaderboardStats s;
  // Clamped before the level is derived from it, so that the two agree.
  s.experience = std::max<int64_t>(experience, 0);
  s.level = CharacterProgress::levelFromExperience(s.experience);
  s.classId = normalizeClassId(classId);
  for (const auto& [name, skill] : rankedSkills()) s.proficiency.emplace_back(name, 5 * skills.levelOf(skill));
  s.pvpWeeklyKills = std::move(weeklyKills);
  // Each part is clamped by itself, so a negative one cannot eat into the other: gold -50 with 200
  // in the stash gives 200.
  s.wealth = std::max<int64_t>(gold, 0) + std::max<int64_t>(stashGold, 0);
  s.rebirths = std::max<int64_t>(rebirths, 0);
  return s;
}

// No stash gold is passed, so wealth here is the actor's own gold alone.
LeaderboardStats LeaderboardStats::fromActor(const HeadlessActor& a) {
  return fromProgress(a.gold, a.combatSkills, a.experience, a.hunterClassId, a.pvpWeeklyKills, a.rebirths);
}

int64_t LeaderboardStats::proficiencyOf(std::string_view skill) const {
  for (const auto& [name, value] : proficiency)
    if (name == skill) return value;
  return 0;
}

boost::json::object LeaderboardStats::toJson() const {
  boost::json::object out;
  out["v"] = 1;
  out["level"] = level;
  out["experience"] = experience;
  out["classId"] = classId;
  boost::json::object p;
  for (const auto& [name, value] : proficiency) p[name] = value;
  out["proficiency"] = std::move(p);
  out["pvpWeek"] = pvpWeeklyKills.week.value_or("");
  out["pvpKills"] = std::max<int64_t>(pvpWeeklyKills.kills, 0);
  out["wealth"] = wealth;
  out["rebirths"] = rebirths;
  return out;
}

std::string_view leaderboardCategoryName(LeaderboardCategory category) {
  switch (category) {
    case LeaderboardCategory::level: return "level";
    case LeaderboardCategory::proficiency: return "proficiency";
    case LeaderboardCategory::pvpKillsWeek: return "pvpKillsWeek";
    case LeaderboardCategory::wealth: return "wealth";
  }
  return "level";
}

// Searches through leaderboardCategoryName, so both directions share one spelling; a new category
// needs an entry in this list as well as a case there.
std::optional<LeaderboardCategory> leaderboardCategoryFromName(std::string_view name) {
  for (LeaderboardCategory c : {LeaderboardCategory::level, LeaderboardCategory::proficiency,
                                LeaderboardCategory::pvpKillsWeek, LeaderboardCategory::wealth}) {
    if (leaderboardCategoryName(c) == name) return c;
  }
  return std::nullopt;
}

int64_t LeaderboardQuery::clampedLimit() const { return std::clamp<int64_t>(limit, 1, 100); }

std::vector<std::pair<std::string, std::string>> LeaderboardQuery::toQueryParameters() const {
  std::vector<std::pair<std::string, std::string>> out{{"category", std::string(leaderboardCategoryName(category))}};
  if (category == LeaderboardCategory::proficiency) out.emplace_back("skill", skillOrSword());
  if (classId) out.emplace_back("class", *classId);
  out.emplace_back("limit", std::to_string(clampedLimit()));
  return out;
}

std::vector<LeaderboardEntry> LeaderboardRanker::rank(const std::vector<LeaderboardCandidate>& candidates,
                                                      const LeaderboardQuery& query, int64_t nowUtcMicros) {
  struct Row {
    const LeaderboardCandidate* c;
    int64_t value;
    std::string lowerName;
  };
  const bool byLevel = query.category == LeaderboardCategory::level;
  const std::string skill = query.skillOrSword();
  std::vector<Row> rows;
  for (const LeaderboardCandidate& c : candidates) {
    if (query.classId && c.stats.classId != *query.classId) continue;
    int64_t value = 0;
    switch (query.category) {
      case LeaderboardCategory::level: value = c.stats.level; break;
      case LeaderboardCategory::proficiency: value = c.stats.proficiencyOf(skill); break;
      case LeaderboardCategory::pvpKillsWeek:
        value = PvpWeeklyKillsRules::killsAt(c.stats.pvpWeeklyKills, nowUtcMicros);
        break;
      case LeaderboardCategory::wealth: value = c.stats.wealth; break;
    }
    // The level board keeps everyone who passed the class filter; the others leave out characters
    // with nothing to show, such as kills from a past week.
    if (!byLevel && value <= 0) continue;
    rows.push_back({&c, value, chat_text::lowerAscii(c.name)});
  }
  // On the level board rebirths outrank level: 1 rebirth at level 20 comes before none at level
  // 300. Elsewhere the value decides first and rebirths break ties. Rows equal even in name keep
  // their input order, because the sort is stable.
  std::stable_sort(rows.begin(), rows.end(), [byLevel](const Row& a, const Row& b) {
    const LeaderboardStats &x = a.c->stats, &y = b.c->stats;
    if (byLevel && x.rebirths != y.rebirths) return x.rebirths > y.rebirths;
    if (a.value != b.value) return a.value > b.value;
    if (x.rebirths != y.rebirths) return x.rebirths > y.rebirths;
    if (x.level != y.level) return x.level > y.level;
    if (x.experience != y.experience) return x.experience > y.experience;
    return a.lowerName < b.lowerName;
  });
  std::vector<LeaderboardEntry> out;
  const size_t n = std::min(rows.size(), static_cast<size_t>(query.clampedLimit()));
  for (size_t i = 0; i < n; ++i) {
    const LeaderboardCandidate& c = *rows[i].c;
    // Ranks are positions, so tied characters still get different numbers.
    out.push_back({static_cast<int64_t>(i + 1), c.name, c.stats.level, c.stats.rebirths, c.stats.classId,
                   rows[i].value, c.mine});
  }
  return out;
}

}  // namespace vorthune
