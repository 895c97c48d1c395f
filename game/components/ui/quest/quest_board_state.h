#pragma once
// The quest board's state: whether it was asked to open, whose board it is,
// the pane a dialogue answer asked for, and the activity cooldown each giver
// last reported (kept as a deadline on one clock, so it counts down between
// reports). Also the texts of a contract the board shows: its objective
// with the player's progress and why it cannot be taken yet.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "components/game/scheduler/inventory_notifier.h"
#include "platform/runtime/future.h"
#include "sim/story_activities.h"
#include "sim/protocol/story_flags.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {

struct NpcCatalogEntry;

// What the board reads of the local character, taken afresh each build.
struct QuestBoardPlayer {
  QuestLog questLog;
  StoryFlags storyFlags;
  int64_t level = 1;
  HeldCountLookup held;
  // When each giver last sent this character on a hunt.
  ActivityStarts activityStarts;
  StoryFlagTest flagTest() const {
    return [this](const std::string& f) { return storyFlags.isTrue(f); };
  }
};

// What the board asks of the world it is shown in: the local character and
// its quest road (intents to the simulation while one runs, the
// character's own rule otherwise; the simulation re-checks every one).
class QuestBoardWorld {
 public:
  virtual ~QuestBoardWorld() = default;
  // None while no character is bound.
  virtual std::optional<QuestBoardPlayer> player() const = 0;
  virtual void acceptQuest(const std::string& questId) = 0;
  virtual void cancelQuest(const std::string& questId) = 0;
  // The refusal to show, none when the hand-in went out.
  virtual std::optional<std::string> turnInQuest(const std::string& questId) = 0;
};

class QuestOverlayStateManager {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // The program's wall clock, the one the world reads when it opens an
  // activity or refuses one: under a test run's fixed frame step it follows
  // the frames, and the board counts down with them.
  static std::chrono::system_clock::time_point programNow();

  InventoryNotifier notifier;
  Clock clock = programNow;
  // Opens a giver's private hunt; completes with "" when it opened, else
  // the answer to show. Installed by the running world.
  std::function<engine::Future<std::string>(const std::string& classId, int64_t levelCount, bool teleportPlayer,
                                            int64_t goldCost)>
      openActivity;
  // The running world's; none: the board reads an empty log and its
  // answers reach no one.
  std::shared_ptr<QuestBoardWorld> world;
  // The local character, taken afresh; none without a world or character.
  std::optional<QuestBoardPlayer> localPlayer() const { return world ? world->player() : std::nullopt; }

  bool isOpen() const { return _open; }
  const std::string& giverId() const { return _giverId; }
  const std::optional<std::string>& pane() const { return _pane; }
  // The pane request is read once by the board it opened.
  std::optional<std::string> takePane() { return std::exchange(_pane, std::nullopt); }

  void openWithCooldown(const std::string& giverId, double seconds, std::optional<std::string> pane = std::nullopt);
  void open(const std::string& giverId) { openWithCooldown(giverId, 0); }
  void setCooldownRemaining(const std::string& giverId, double seconds);
  double cooldownRemainingSeconds(const std::string& giverId) const;
  void clearCooldowns();
  // The board closed (the game screen's close).
  void closeBoard();
  // The catalogue's entry of the giver; Zezavu's for one it does not know.
  const NpcCatalogEntry* giver() const;

 private:
  void setDeadline(const std::string& giverId, double seconds);
  bool _open = false;
  std::string _giverId = "zezavu";
  std::optional<std::string> _pane;
  std::map<std::string, std::chrono::system_clock::time_point> _deadlines;
};
QuestOverlayStateManager& questOverlayStateManager();

// Names the board's texts use; an unknown NPC or creature keeps its id, an
// unknown item none (the board writes "Item #<id>").
class QuestBoardNames {
 public:
  virtual ~QuestBoardNames() = default;
  virtual std::string npc(const std::string& npcId) const = 0;
  virtual std::optional<std::string> item(int64_t itemClassId) const = 0;
  virtual std::string creature(const std::string& className) const = 0;
  // The catalogues' names.
  static const QuestBoardNames& fromCatalogues();
};

// The objective with the player's progress ("Speak with Ulf and Sigrid",
// "Collect: 1 / 3 Herb, 2 / 2 Pelt", "3 / 5 Rat").
std::string questObjectiveLabel(const QuestBalanceEntry& q, const std::optional<QuestProgress>& entry,
                                const HeldCountLookup& held, const QuestBoardNames& names);
std::string forgeCraftObjectiveLabel(const QuestBalanceEntry& q, int64_t done);
// "Requires level 6" while the player is below the quest's level.
std::optional<std::string> questLevelLockMessage(const QuestBalanceEntry& q, std::optional<int64_t> level);
// Why the story flags keep the quest shut, none when they do not.
std::optional<std::string> questFlagLockMessage(const QuestBalanceEntry& q, const StoryFlagTest& flag);
std::optional<std::string> questLockMessage(const QuestBalanceEntry& q, std::optional<int64_t> level,
                                            const StoryFlagTest& flag);

}  // namespace vorthune
