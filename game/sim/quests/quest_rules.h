#pragma once
// The pure rules over the quest catalogue and one player's quest log: the
// prerequisites, sibling exclusions, objective progress, board visibility,
// the accept test the boards mirror and whom a quest reports to.
// None changes anything; lookups come from the caller so the same rules run
// on the world model, the client character and a saved log.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/quests/quest_catalog.h"

namespace vorthune {

using QuestEntryLookup = std::function<std::optional<QuestProgress>(const std::string& questId)>;
using QuestCompletedTest = std::function<bool(const std::string& questId)>;
using StoryFlagTest = std::function<bool(const std::string& flag)>;
using HeldCountLookup = std::function<int64_t(int64_t itemClassId)>;

namespace quest_rules {

// The entry of a quest in a log; none when missing or unreadable.
std::optional<QuestProgress> entryIn(const QuestLog& log, const std::string& questId);
// The quest's entry is marked completed; the test form holds on to `log`.
bool completedIn(const QuestLog& log, const std::string& questId);
QuestCompletedTest completedIn(const QuestLog& log);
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
// Where the quest is handed in: the one talk target of a talk or deliver
// quest when that is not its giver, else the giver.
std::string questTurnInNpcId(const QuestBalanceEntry& q);

// What an NPC has for one player now, in catalogue order: the quests it
// gives that are on its board and may be accepted, and the accepted ones
// whose objective is met and that are handed in to it.
struct NpcQuestOffers {
  std::vector<const QuestBalanceEntry*> offers, turnIns;
};
NpcQuestOffers npcQuestOffers(const std::string& npcId, const QuestLog& log, int64_t characterLevel,
                              const StoryFlagTest& storyFlag, const HeldCountLookup& held = nullptr);
// The givers with a quest on their board the player may accept now, in the
// order first found. Mandatory only: quest-board quests alone, and a giver
// whose quest-board quest is running has none to offer.
std::vector<std::string> npcIdsWithAvailableQuests(int64_t characterLevel, bool mandatoryOnly, const QuestLog& log,
                                                   const StoryFlagTest& storyFlag);

// The counter of one accepted kill quest on the HUD.
struct QuestHudChip {
  std::string label;  // the first target creature class
  int64_t progress = 0, count = 0;
  bool operator==(const QuestHudChip&) const = default;
};
// One chip per accepted kill quest with a target, finished or not, log order.
std::vector<QuestHudChip> activeQuestHudChips(const QuestLog& log);

}  // namespace quest_rules
}  // namespace vorthune
