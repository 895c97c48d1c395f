/*
 * Turns the conditions in the data files into typed tests and checks them against one player's
 * state. Parsing pairs a kind with its argument kept as text; evaluation later reads that text as
 * a flag name, quest id, level or event id, depending on the kind. Nothing here changes the
 * player. Entries that do not fit are dropped while parsing, and a missing quest log or flag set
 * counts as an empty one.
 */
#include "sim/quests/story_conditions.h"

#include <boost/json.hpp>
#include <charconv>

#include "sim/npcs/seasonal_events.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {

namespace {

constexpr std::pair<const char*, StoryConditionKind> kKinds[] = {
    {"flag", StoryConditionKind::flag},
    {"notFlag", StoryConditionKind::notFlag},
    {"questCompleted", StoryConditionKind::questCompleted},
    {"questNotCompleted", StoryConditionKind::questNotCompleted},
    {"questAccepted", StoryConditionKind::questAccepted},
    {"objectivePending", StoryConditionKind::objectivePending},
    {"minLevel", StoryConditionKind::minLevel},
    {"eventActive", StoryConditionKind::eventActive},
};

// The number text exactly as written: 12 is "12", 12.0 stays "12.0".
std::string conditionArgument(const boost::json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  if (v.is_bool()) return v.as_bool() ? "true" : "false";
  if (v.is_int64()) return std::to_string(v.as_int64());
  if (v.is_uint64()) return std::to_string(v.as_uint64());
  return boost::json::serialize(v);
}

std::optional<QuestProgress> logEntry(const StoryContext& c, const std::string& questId) {
  return c.questLog ? quest_rules::entryIn(*c.questLog, questId) : std::nullopt;
}

}  // namespace

std::vector<StoryCondition> StoryCondition::listFromJson(const boost::json::value* v) {
  std::vector<StoryCondition> out;
  if (!v || !v->is_array()) return out;
  for (const boost::json::value& e : v->as_array()) {
    if (!e.is_object()) continue;
    const boost::json::object& o = e.as_object();
    // One object yields at most one condition, from the first key in table order: {"minLevel": 5,
    // "flag": "a"} gives only flag a. A null value counts as an absent key. Two requirements need
    // two objects in the list.
    for (const auto& [name, kind] : kKinds) {
      const boost::json::value* arg = o.if_contains(name);
      if (!arg || arg->is_null()) continue;
      out.push_back({kind, conditionArgument(*arg)});
      break;
    }
  }
  return out;
}

bool StoryCondition::holds(const StoryContext& c) const {
  switch (kind) {
    case StoryConditionKind::flag: return c.holdsFlag(argument);
    case StoryConditionKind::notFlag: return !c.holdsFlag(argument);
    case StoryConditionKind::questCompleted: {
      auto e = logEntry(c, argument);
      return e && e->completed;
    }
    // Also holds for a quest that has no log entry, and when there is no log.
    case StoryConditionKind::questNotCompleted: {
      auto e = logEntry(c, argument);
      return !(e && e->completed);
    }
    case StoryConditionKind::questAccepted: {
      auto e = logEntry(c, argument);
      return e && e->accepted;
    }
    case StoryConditionKind::objectivePending: {
      auto e = logEntry(c, argument);
      const QuestBalanceEntry* q = QuestCatalog::questById(argument);
      // Reads the stored kills, not items held: with a count of 5, 4 is pending and 5 is not. An
      // id outside the catalogue never holds.
      return e && e->accepted && q && e->kills < q->count;
    }
    case StoryConditionKind::minLevel: {
      // Text that is not a whole number reads as 0: the condition holds.
      int64_t level = 0;
      const char* end = argument.data() + argument.size();
      auto [p, ec] = std::from_chars(argument.data(), end, level);
      // "5" parses to the end and gives 5; "5x" stops at the x, so the partial 5 is discarded.
      if (ec != std::errc() || p != end) level = 0;
      return c.level >= level;
    }
    case StoryConditionKind::eventActive:
      return SeasonalEvents::isActive(argument);
  }
  return false;
}

// Every condition must hold, so an empty list passes.
bool StoryCondition::all(const std::vector<StoryCondition>& conditions, const StoryContext& c) {
  for (const StoryCondition& s : conditions)
    if (!s.holds(c)) return false;
  return true;
}

std::optional<Faction> Factions::forFlag(std::string_view flag) {
  if (flag == flagOf(Faction::elves)) return Faction::elves;
  if (flag == flagOf(Faction::goblins)) return Faction::goblins;
  return std::nullopt;
}

}  // namespace vorthune
