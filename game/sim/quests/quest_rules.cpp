/*
 * Decides what a quest log allows by testing each log entry against its catalogue entry, and
 * changes neither. The log is read through entryIn, so a badly typed entry means the same to each
 * rule. The board test and the accept test are built from the smaller prerequisite and exclusion
 * tests, and the two NPC listings ask both before they offer a quest. Items held by the player are
 * not in the log, so collect quests need the caller's lookup.
 */
#include "sim/quests/quest_rules.h"

#include <algorithm>
#include <set>
#include <boost/json.hpp>

namespace vorthune::quest_rules {

std::optional<QuestProgress> entryIn(const QuestLog& log, const std::string& questId) {
  const OpaqueJsonObject* e = log.find(questId);
  if (!e) return std::nullopt;
  try {
    return QuestProgress::fromJson(e->object());
  } catch (const QuestTypeError&) {
    // An entry with fields of the wrong type counts as a default QuestProgress, so callers get an
    // entry here and none only when the id is missing. Other exceptions pass through.
    return QuestProgress{};
  }
}

bool completedIn(const QuestLog& log, const std::string& questId) {
  const std::optional<QuestProgress> e = entryIn(log, questId);
  return e && e->completed;
}

QuestCompletedTest completedIn(const QuestLog& log) {
  return [&log](const std::string& id) { return completedIn(log, id); };
}

// The returned function refers to the log instead of copying it, so it sees later changes and must
// not outlive the log.
QuestEntryLookup lookupIn(const QuestLog& log) {
  return [&log](const std::string& id) { return entryIn(log, id); };
}

// Two lists must both hold: every id of the first, and at least one of the second unless that is
// empty. With A and B in the first and C and D in the second, A, B and D completed pass, while A
// and B alone fail.
bool questPrerequisitesMet(const QuestBalanceEntry& q, const QuestCompletedTest& completed) {
  if (!q.everyPrerequisiteId([&](const std::string& id) { return completed(id); })) return false;
  if (q.requiresAnyCompletedQuestIds.empty()) return true;
  for (const std::string& id : q.requiresAnyCompletedQuestIds)
    if (completed(id)) return true;
  return false;
}

// A sibling quest blocks this one once it is accepted or completed; an entry that is merely
// discovered does not.
bool questExcludedBy(const QuestBalanceEntry& q, const QuestEntryLookup& entry) {
  for (const std::string& id : q.exclusiveQuestIds)
    if (auto e = entry(id); e && (e->accepted || e->completed)) return true;
  return false;
}

bool flagsAllow(const QuestBalanceEntry& q, const StoryFlagTest& flag) {
  for (const std::string& f : q.requiresFlags)
    if (!flag(f)) return false;
  return true;
}

int64_t questObjectiveProgress(const QuestBalanceEntry& q, const std::optional<QuestProgress>& entry,
                               const HeldCountLookup& held) {
  // Kills is the shared counter of all objectives except collect, so talk, deliver and investigate
  // quests are measured by it too.
  if (q.objective != QuestObjective::collect) return entry ? entry->kills : 0;
  const std::vector<QuestRewardStack> lines = q.collectLines();
  if (lines.empty() || !held) return 0;
  int64_t sum = 0;
  // Each line is capped at its own count so that a surplus of one item cannot stand in for
  // another. With lines of 3 and 2, holding 10 of the first and none of the second gives 3, not 5.
  for (const QuestRewardStack& line : lines) sum += std::clamp<int64_t>(held(line.itemClassId), 0, line.count);
  return std::min(sum, q.count);
}

bool questObjectiveMet(const QuestBalanceEntry& q, const std::optional<QuestProgress>& entry,
                       const HeldCountLookup& held) {
  return questObjectiveProgress(q, entry, held) >= q.count;
}

std::optional<std::string> acceptedTaskId(const std::function<bool(const std::string& questId)>& accepted) {
  for (const QuestBalanceEntry* q : QuestCatalog::entriesForBoard(QuestBoard::task))
    if (accepted(q->id)) return q->id;
  return std::nullopt;
}

bool zezavuBoardVisible(const QuestBalanceEntry& q, const QuestLog& log) {
  const std::optional<QuestProgress> e = entryIn(log, q.id);
  // Tested before completed, so a running quest stays listed even when its entry is also marked
  // completed.
  if (e && e->accepted) return true;
  if (e && e->completed) return false;
  if (q.requiresUnlock && !(e && e->discovered())) return false;
  if (questExcludedBy(q, lookupIn(log))) return false;
  return questPrerequisitesMet(q, completedIn(log));
}

bool canAcceptQuest(const std::string& questId, const QuestLog& log, std::optional<int64_t> characterLevel,
                    const StoryFlagTest& storyFlag) {
  const QuestBalanceEntry* q = QuestCatalog::questById(questId);
  if (!q) return false;
  if (characterLevel && *characterLevel < q->minimumLevel) return false;
  if (storyFlag && !flagsAllow(*q, storyFlag)) return false;
  const std::optional<QuestProgress> e = entryIn(log, questId);
  if (e && e->accepted) return false;
  if (!q->repeatable && e && e->completed) return false;
  // Without an entry the quest has not been discovered, so a quest that needs unlocking is refused
  // here.
  if (q->requiresUnlock && !(e && e->discovered())) return false;
  if (!questPrerequisitesMet(*q, completedIn(log))) return false;
  if (questExcludedBy(*q, lookupIn(log))) return false;
  // One task-board quest may run at a time. This quest was found not accepted above, so a task
  // found here is a different one.
  if (q->board == QuestBoard::task && acceptedTaskId([&log](const std::string& id) {
        auto t = entryIn(log, id);
        return t && t->accepted;
      }))
    return false;
  return true;
}

bool questReportsTo(const QuestBalanceEntry& q, const std::string& npcId, const QuestLog& log) {
  if (q.giver == npcId) return false;
  if (q.objective != QuestObjective::talk && q.objective != QuestObjective::deliver) return false;
  const std::vector<std::string> targets = q.talkTargetNpcIds();
  if (targets.size() != 1 || targets.front() != npcId) return false;
  const std::optional<QuestProgress> e = entryIn(log, q.id);
  // The counter must already have reached the count, which for talk and deliver quests happens in
  // the dialogue before the hand-in.
  return e && e->accepted && e->kills >= q.count;
}

std::string questTurnInNpcId(const QuestBalanceEntry& q) {
  if (q.objective == QuestObjective::talk || q.objective == QuestObjective::deliver) {
    const std::vector<std::string> targets = q.talkTargetNpcIds();
    // With several talk targets no single one can take the report, so the quest goes back to its
    // giver. A quest from A with the one target B ends at B; with targets B and C it ends at A.
    if (targets.size() == 1 && targets.front() != q.giver) return targets.front();
  }
  return q.giver;
}

NpcQuestOffers npcQuestOffers(const std::string& npcId, const QuestLog& log, int64_t characterLevel,
                              const StoryFlagTest& storyFlag, const HeldCountLookup& held) {
  NpcQuestOffers out;
  // Quests without a giver have an empty giver id, which an empty npcId would otherwise match.
  if (npcId.empty()) return out;
  for (const auto& [id, q] : QuestCatalog::byId()) {
    const std::optional<QuestProgress> e = entryIn(log, id);
    if (e && e->accepted) {
      if (questTurnInNpcId(q) == npcId && questObjectiveMet(q, e, held)) out.turnIns.push_back(&q);
      // An accepted quest is never an offer, whether or not it can be handed in yet.
      continue;
    }
    if (q.giver == npcId && zezavuBoardVisible(q, log) && canAcceptQuest(id, log, characterLevel, storyFlag))
      out.offers.push_back(&q);
  }
  return out;
}

std::vector<std::string> npcIdsWithAvailableQuests(int64_t characterLevel, bool mandatoryOnly, const QuestLog& log,
                                                   const StoryFlagTest& storyFlag) {
  std::vector<std::string> out;
  std::set<std::string> busy;
  for (const auto& [id, q] : QuestCatalog::byId()) {
    if (q.giver.empty()) continue;
    if (mandatoryOnly) {
      if (q.board != QuestBoard::quest) continue;
      const std::optional<QuestProgress> e = entryIn(log, id);
      // This must come before the check for givers already listed. Otherwise a running quest found
      // after its giver was listed would not mark that giver busy.
      if (e && e->accepted) busy.insert(q.giver);
    }
    if (std::find(out.begin(), out.end(), q.giver) != out.end()) continue;
    if (zezavuBoardVisible(q, log) && canAcceptQuest(id, log, characterLevel, storyFlag)) out.push_back(q.giver);
  }
  // Busy givers are removed only at the end, because the running quest may come later in the
  // catalogue than the one that got its giver listed.
  std::erase_if(out, [&busy](const std::string& giver) { return busy.contains(giver); });
  return out;
}

std::vector<QuestHudChip> activeQuestHudChips(const QuestLog& log) {
  std::vector<QuestHudChip> out;
  for (const auto& [id, raw] : log) {
    const QuestBalanceEntry* q = QuestCatalog::questById(id);
    const std::optional<QuestProgress> e = entryIn(log, id);
    // Ids the catalogue does not know are skipped, and the test for empty targets keeps front()
    // below valid.
    if (!q || !e || !e->accepted || q->objective != QuestObjective::kill || q->targetClassNames.empty()) continue;
    out.push_back({q->targetClassNames.front(), e->kills, q->count});
  }
  return out;
}

}  // namespace vorthune::quest_rules
