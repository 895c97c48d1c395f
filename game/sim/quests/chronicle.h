#pragma once
// The player's book of the story: per arc the chapters told, the one open
// now and where the story stops for the moment, the lore read and the
// Heartborn hunt; and the rules that point a player from a quest giver to
// the next step of the main story. Nothing here changes state.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/story_conditions.h"

namespace vorthune {

enum class ChronicleStatus { done, active, available, locked };

struct ChronicleChapter {
  const QuestBalanceEntry* quest = nullptr;
  ChronicleStatus status = ChronicleStatus::locked;
  std::string label;
};

struct ChronicleArc {
  std::string id, title, subtitle;
  std::vector<ChronicleChapter> chapters;
  int64_t total = 0, done = 0;
  std::vector<const LoreEntry*> lore;
  bool started() const {
    if (done > 0) return true;
    for (const ChronicleChapter& c : chapters)
      if (c.status != ChronicleStatus::locked) return true;
    return false;
  }
};

struct Chronicle {
  std::vector<ChronicleArc> landArcs;
  ChronicleArc vyreArc;
  std::vector<const LoreEntry*> forgeHints;
  ChronicleArc heartbornArc;
  int64_t slainCount = 0;
  int64_t heartbornTotal = HeartbornCatalog::kDefaultTotal;
  std::vector<const HeartbornEntry*> readCharts;
  bool heartbornStarted() const { return slainCount >= 1 || heartbornArc.started(); }

  static Chronicle build(const StoryContext& c);
  static ChronicleArc buildArc(const std::string& arcId, const StoryContext& c);
  // The story-board quests of an arc in play order.
  static std::vector<const QuestBalanceEntry*> chain(const std::string& arcId);
  // "neferkhet" gives "kemet", "sigrid" "niflheim", "brannoc" "heartborn", any other "mainland".
  static std::string arcForGiver(const std::string& giverId);
  static std::string arcOf(const QuestBalanceEntry& q) { return q.arc ? *q.arc : arcForGiver(q.giver); }

  static const QuestBalanceEntry* nextStoryQuest(const std::string& npcId, const QuestLog& log);
  static std::optional<std::string> storyGiverOf(const QuestBalanceEntry* q, const std::string& npcId,
                                                 const QuestLog& log);
  static bool storyNeedsBoard(const QuestBalanceEntry* q, const QuestLog& log);
  // The hint in English; the client renders it through its language table.
  static std::string storyElsewhereText(const QuestBalanceEntry& q);
};

}  // namespace vorthune
