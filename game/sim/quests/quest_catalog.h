#pragma once
// The quest catalogue: every quest of the game, read once from the quest
// catalogue text and kept in file order, and one player's quest log with the
// late-chapter grant that runs on every saved log that is read.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ordered_map.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

enum class QuestObjective { kill, talk, deliver, investigate, collect, craft };
enum class QuestBoard { quest, side, task };

struct QuestRewardStack {
  int64_t itemClassId = 0;
  int64_t count = 0;
  bool operator==(const QuestRewardStack&) const = default;
};
struct QuestMapPoint {
  int64_t floorId = 0, tileX = 0, tileY = 0;
  bool operator==(const QuestMapPoint&) const = default;
};

struct QuestBalanceEntry {
  std::string id;
  std::string title;
  std::string description;
  QuestObjective objective = QuestObjective::kill;
  std::vector<std::string> targetClassNames;
  int64_t count = 1;
  int64_t rewardExperience = 0;
  bool rewardRandomWeapon = false;
  std::vector<int64_t> rewardItemIds;
  std::vector<int64_t> rewardItemGroups;
  std::vector<int64_t> rewardItemUniqueGroups;
  std::vector<QuestRewardStack> rewardStacks;
  bool repeatable = false;
  QuestBoard board = QuestBoard::task;
  bool requiresUnlock = false;
  std::optional<std::string> requiresCompletedQuestId;
  std::string giver = "zezavu";
  int64_t minimumLevel = 0;
  std::vector<std::string> requiresCompletedQuestIds;
  std::vector<std::string> requiresAnyCompletedQuestIds;
  std::vector<std::string> requiresFlags;
  std::optional<std::string> pocketId;
  bool grantedWhenPast = false;
  std::optional<std::string> targetNpcId;
  std::vector<std::string> targetNpcIds;
  std::vector<std::string> targetLoreIds;
  std::optional<int64_t> questItemId;
  std::string journal;
  std::string hint;
  std::vector<QuestMapPoint> mapMarkers;
  std::optional<int64_t> collectItemId;
  std::vector<QuestRewardStack> collectItems;
  std::optional<std::string> craftCategory;
  int64_t craftGroup = 0;
  std::vector<std::string> exclusiveQuestIds;
  int64_t rewardGold = 0;
  std::optional<std::string> arc;

  // `requiresCompletedQuestId` (when set) followed by `requiresCompletedQuestIds`.
  std::vector<std::string> allPrerequisiteIds() const;
  // The same ids in the same order, copying none (the quest givers' marks
  // ask every frame); stops at the first for which `f` says false.
  template <class F>
  bool everyPrerequisiteId(F&& f) const {
    if (requiresCompletedQuestId && !requiresCompletedQuestId->empty() && !f(*requiresCompletedQuestId)) return false;
    for (const std::string& id : requiresCompletedQuestIds)
      if (!id.empty() && !f(id)) return false;
    return true;
  }
  // "collectItems", else one line of "collectItemId" with "count", else none.
  std::vector<QuestRewardStack> collectLines() const;
  // "targetNpcIds", else "targetNpcId", else none.
  std::vector<std::string> talkTargetNpcIds() const;
};

// A stored quest log entry whose progress is not a number.
struct QuestTypeError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// One player's state of one quest.
struct QuestProgress {
  bool accepted = false;
  int64_t kills = 0;
  bool unlocked = false;
  bool completed = false;
  bool operator==(const QuestProgress&) const = default;

  // Unlocked, accepted, completed, or some progress.
  bool discovered() const { return unlocked || accepted || completed || kills >= 1; }
  // What an accept leaves: unlocked only when the old entry showed progress.
  QuestProgress withAcceptedProgress(int64_t count) const { return {true, count, discovered(), false}; }
  // What a turn-in leaves, none when the entry leaves the log.
  std::optional<QuestProgress> afterTurnIn(const QuestBalanceEntry& quest) const;
  std::optional<QuestProgress> retainedDiscoveryMarker() const {
    return discovered() ? std::optional<QuestProgress>(QuestProgress{false, 0, true, false}) : std::nullopt;
  }
  // Throws QuestTypeError when "kills" is not a number.
  static QuestProgress fromJson(const boost::json::object& o);
  // True flags and a count above 0 only: an entry may be the empty object.
  boost::json::object toJson() const;
};

using QuestLog = InsertionOrderedMap<std::string, OpaqueJsonObject>;

class QuestCatalog {
 public:
  // Replaces the catalogue. Not JSON: throws after clearing; not an object:
  // stays empty. A wrong type throws CatalogFormatError, keeping the quests
  // read before.
  static void loadFromJsonString(std::string_view text);
  static const QuestBalanceEntry* questById(const std::string& id);
  static const InsertionOrderedMap<std::string, QuestBalanceEntry>& byId() { return _byId; }
  static int64_t portalGoldCost() { return _portalGoldCost; }
  // What a portal into the dungeon class costs when it is opened off the
  // class's own entrance stair (a scroll read anywhere): none for a story
  // dungeon, else the portal price.
  static int64_t portalGoldCostFor(std::string_view dungeonClassId);
  static void clear();
  // The kill quests that name a creature class, in catalogue order.
  static const std::vector<const QuestBalanceEntry*>& killQuestsFor(const std::string& className);
  // Some story-board quest names it among its prerequisites ("any" too).
  static bool storyRequires(const std::string& questId) { return _storyPrerequisites.contains(questId); }
  // A side quest that no story quest needs.
  static bool isOptional(const QuestBalanceEntry& q) { return q.board == QuestBoard::side && !storyRequires(q.id); }
  // One board's quests by "rewardExperience", ties by id.
  static std::vector<const QuestBalanceEntry*> entriesForBoard(QuestBoard board);

  // Entries in the canonical form; values that are not objects are skipped.
  static QuestLog questLogFromJson(const boost::json::object* log);
  static boost::json::object questLogToJson(const QuestLog& log);
  // The form every reader of a stored character uses: the late chapters owed are granted.
  static QuestLog savedQuestLogFromJson(const boost::json::object& log);

 private:
  static void rebuildIndexes();
  static inline InsertionOrderedMap<std::string, QuestBalanceEntry> _byId;
  static inline std::unordered_map<std::string, std::vector<const QuestBalanceEntry*>> _killQuestsByClass;
  // Rebuilt with every load, whatever the new catalogue's size.
  static inline std::unordered_set<std::string> _storyPrerequisites;
  static inline int64_t _portalGoldCost = 500;
};

// Story chapters a player's main line has moved past are marked completed
// without being played.
struct LateChapters {
  // The ids granted, in catalogue order.
  static std::vector<std::string> grantOwed(QuestLog& log);
  // Walking forward through the main board from the quest, some later quest
  // is accepted or completed.
  static bool questLinePastChapter(const std::string& questId, const QuestLog& log);
};

}  // namespace vorthune
