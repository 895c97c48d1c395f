#pragma once
// The quest board of one giver: its contracts on the Tasks and Quests panes,
// its private hunts on the Activities pane, and the way to the chronicle.
// The board changes nothing itself: accept, hand in and cancel go through
// the hooks the running world installs on the board's state (intents to the
// simulation), and the board redraws when the character's quest events come
// back. What each card shows is worked out here, apart from the drawing, so
// the rules can be checked without a screen.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/quest/quest_board_state.h"
#include "platform/ui/element.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {

struct LoreEntry;
struct ZezavuStoryActivity;

enum class BoardPane { tasks, quests, activities };
enum class ZezavuContractStatus { available, hunting, ready, completed };
const char* contractStatusLabel(ZezavuContractStatus s);

// The quests a pane lists for a giver, in the board's order.
std::vector<const QuestBalanceEntry*> questsForPane(BoardPane pane, const std::string& giverId, const QuestLog& log);

// Where the giver's story stands for the player: the next story quest, the
// hint naming another NPC when it lies elsewhere, and whether the player
// must take or hand it in here.
struct QuestBoardStory {
  const QuestBalanceEntry* next = nullptr;
  std::optional<std::string> elsewhereHint;
  bool needsBoard = false;
};
QuestBoardStory questBoardStory(const std::string& giverId, const QuestLog& log);

// The unread pages of an accepted investigate quest, each "title: where".
std::vector<std::string> unreadLoreLines(const QuestBalanceEntry& q, const StoryFlagTest& flag);
// "Mainland 0, near Rat Meadow"; the place alone without a hunting ground.
std::string loreWhereLabel(const LoreEntry& entry);

// One contract card as it is drawn.
struct QuestBoardContract {
  const QuestBalanceEntry* quest = nullptr;
  ZezavuContractStatus status = ZezavuContractStatus::available;
  bool isStory = false;
  std::string objectiveLabel;
  double progress = 0;  // 0..1
  std::vector<std::string> loreLines;
  std::string rewardLabel;
  bool canAccept = false;
  std::optional<std::string> lockMessage;
  // "Optional" or "Story", then "Repeatable", as they apply.
  std::vector<std::string> tags;
  // What the action control says and whether it acts.
  std::string actionLabel() const;
  bool actionEnabled() const { return status == ZezavuContractStatus::ready ||
                                      status == ZezavuContractStatus::hunting ||
                                      (status == ZezavuContractStatus::available && canAccept); }
  // The disabled Accept's tooltip.
  std::string lockTooltip() const { return lockMessage ? *lockMessage : "Cancel the current task first"; }
};
// Without a player the log is empty, the level unknown and nothing held.
QuestBoardContract questBoardContract(const QuestBalanceEntry& q, const QuestBoardPlayer* player,
                                      const QuestBalanceEntry* nextStory, const QuestBoardNames& names);

// "Consumes 1 Moss Key on start." / "Requires 1 Moss Key in your bag.";
// none for an activity without an entry item.
std::optional<std::string> activityEntryLabel(const ZezavuStoryActivity& a, const QuestBoardPlayer* player,
                                              const QuestBoardNames& names);
bool activityHasEntryItem(const ZezavuStoryActivity& a, const QuestBoardPlayer* player);

// One opening of the board: the pane shown and the status line, both lost
// when the board closes. It reads the pane the opening asked for once.
class QuestBoardSession {
 public:
  // `close` is the panel machine's close of the board.
  QuestBoardSession(QuestOverlayStateManager& board, std::function<void()> close);
  BoardPane pane() const { return _pane; }
  const std::optional<std::string>& message() const { return _message; }
  std::optional<QuestBoardPlayer> player() const;

  // A tab: that pane, and the status line goes.
  void select(BoardPane pane);
  void accept(const std::string& questId);
  // Closes the board; the reward card follows the world's answer.
  void turnIn(const std::string& questId);
  void cancel(const std::string& questId);
  double activityCooldownRemaining() const;
  // Closes the board and asks the world to open the hunt; its refusal, or
  // "Activity unavailable." without a world, is shown as a banner.
  void openActivity(const ZezavuStoryActivity& a);
  void openChronicle();

 private:
  void closeBoard();
  QuestOverlayStateManager* _board;
  std::function<void()> _close;
  BoardPane _pane = BoardPane::tasks;
  std::optional<std::string> _message;
};

// The board over the world while its state is open; `onClose` is the panel
// machine's close.
engine::ui::V questBoardPanel(std::function<void()> onClose);

}  // namespace vorthune
