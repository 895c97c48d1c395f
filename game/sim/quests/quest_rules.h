#pragma once
// The pure rules over the quest catalogue and one player's quest log: the
// prerequisites, sibling exclusions, objective progress, board visibility,
// the accept test the boards mirror, and whether reward items fit a bag.
// None changes anything; lookups come from the caller so the same rules run
// on the world model, the client character and a saved log.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/ordered_map.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {

using QuestEntryLookup = std::function<std::optional<QuestProgress>(const std::string& questId)>;
using QuestCompletedTest = std::function<bool(const std::string& questId)>;
using StoryFlagTest = std::function<bool(const std::string& flag)>;
using HeldCountLookup = std::function<int64_t(int64_t itemClassId)>;

namespace quest_rules {

// The entry of a quest in a log; none when missing or unreadable.
std::optional<QuestProgress> entryIn(const QuestLog& log, const std::string& questId);
QuestEntryLookup lookupIn(const QuestLog& log);

bool questPrerequisitesMet(const QuestBalanceEntry& q, const QuestCompletedTest& completed);
bool questExcludedBy(const QuestBalanceEntry& q, const QuestEntryLookup& entry);
bool flagsAllow(const QuestBalanceEntry& q, const StoryFlagTest& flag);
int64_t questObjectiveProgress(const QuestBalanceEntry& q, const std::optional<QuestProgress>& entry,
                               const HeldCountLookup& held = nullptr);
bool questObjectiveMet(const QuestBalanceEntry& q, const std::optional<QuestProgress>& entry,
                       const HeldCountLookup& held = nullptr);
// The first accepted task-board quest.
std::optional<std::string> acceptedTaskId(const std::function<bool(const std::string& questId)>& accepted);

// Listed on its giver's board.
bool zezavuBoardVisible(const QuestBalanceEntry& q, const QuestLog& log);
// The accept test; a level or flag test not given is not made.
bool canAcceptQuest(const std::string& questId, const QuestLog& log, std::optional<int64_t> characterLevel = {},
                    const StoryFlagTest& storyFlag = nullptr);
// Handed in to its single talk target rather than to its giver.
bool questReportsTo(const QuestBalanceEntry& q, const std::string& npcId, const QuestLog& log);

// New bag rows a grant needs against the free rows: a stackable class needs
// one unless the bag or the same grant already holds it, any other class
// one per unit. An empty grant does not fit.
bool canFitRewardQuantitiesInInventory(const std::set<int64_t>& heldStackables, int64_t capacity,
                                       const std::function<bool(int64_t classId)>& stackable,
                                       const InsertionOrderedMap<int64_t, int64_t>& quantities, int64_t slotsInUse);

}  // namespace quest_rules
}  // namespace vorthune
