#pragma once
// The small tests with which the data files gate story content on a
// player's progress (opening lines, answers, lore signs), the read-only view
// of one player they run against, and the two factions whose flags exclude
// each other.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/story_flags.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {

// The order is the order in which a condition object's keys are tried.
enum class StoryConditionKind { flag, notFlag, questCompleted, questNotCompleted, questAccepted, objectivePending,
                                minLevel, eventActive };

// One player's story state as the conditions read it.
struct StoryContext {
  const StoryFlags* flags = nullptr;  // none: no flag is set
  const QuestLog* questLog = nullptr;
  int64_t level = 1;
  // True only for the value true.
  bool holdsFlag(const std::string& flag) const { return flags && flags->isTrue(flag); }
};

struct StoryCondition {
  StoryConditionKind kind = StoryConditionKind::flag;
  std::string argument;
  bool operator==(const StoryCondition&) const = default;

  // Never fails: whatever does not fit is skipped; not a list gives none.
  static std::vector<StoryCondition> listFromJson(const boost::json::value* v);
  bool holds(const StoryContext& c) const;
  static bool all(const std::vector<StoryCondition>& conditions, const StoryContext& c);
};

enum class Faction { elves, goblins };
struct Factions {
  static const char* flagOf(Faction f) { return f == Faction::elves ? "story.faction.elves" : "story.faction.goblins"; }
  static std::optional<Faction> forFlag(std::string_view flag);
  static Faction other(Faction f) { return f == Faction::elves ? Faction::goblins : Faction::elves; }
};

}  // namespace vorthune
