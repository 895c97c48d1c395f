#pragma once
// The four sealed ways that a quest master's story opens, their story flags
// ("passage." + id), the words a refused move shows, and the back-fill that
// hands the opening to players already past a chapter or behind the seal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/story_flags.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {

struct PassageEntry {
  std::string id;
  std::string displayName;  // with its article, for use inside sentences
  std::string keeperNpcId;
  int64_t floorId = 0;
  std::string chapterQuestId;
  std::vector<std::string> extraChapterQuestIds;
  std::vector<int64_t> innerFloorIds;
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive, on `floorId`
};

struct PassageCatalog {
  static const std::vector<PassageEntry>& all();
  static std::string flagFor(std::string_view passageId) { return "passage." + std::string(passageId); }
  static const PassageEntry* byFlag(std::string_view flag);
  // The passage a quest's turn-in opens: its chapter, or one of its extra ones.
  static const PassageEntry* byChapter(std::string_view questId);
  // What a move refused at a seal tells the player; none for other refusals.
  static std::optional<std::string> sealedMessage(std::string_view rejectionReason);
};

struct PassageFlags {
  // Sets the passage flags a player is owed (chapter done or passed, or
  // standing behind the seal) and lists those it set.
  static std::vector<std::string> backfill(StoryFlags& flags, int64_t floorId, const QuestLog& log, int64_t x,
                                           int64_t y);
};

}  // namespace vorthune
