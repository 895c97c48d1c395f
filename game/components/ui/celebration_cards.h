#pragma once
// The modal celebration cards of the game screen: a successful upgrade, a
// new spell, a hunter class, rebirth coins and a cleared dungeon. Each
// queue is a state of the running world the event dispatch fills; acknowledging a
// card sends nothing to the simulation (it only persists the save).
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imports/item_services.h"
#include "platform/gfx/image.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

struct ItemData;
struct ItemEnhancedEvent;
namespace items {
struct CraftedItemData;
}

// ---------------------------------------------------------------- upgrade success

enum class UpgradeSuccessKind { enhance, forge };

struct UpgradeSuccessCelebration {
  int64_t itemArt = 0;
  std::string title, message;
  int64_t enhanceLevel = 0, materialTier = 0;
  std::optional<std::string> statLabel;
  std::optional<double> statBefore, statAfter;
  std::string statSuffix;
  std::optional<int64_t> levelBefore, levelAfter;

  static UpgradeSuccessCelebration fromEvent(const ItemEnhancedEvent& e, const items::CraftedItemData* crafted);
  static UpgradeSuccessCelebration fromLevels(int64_t levelAfter, int64_t levelBefore, int64_t itemClassId,
                                              UpgradeSuccessKind kind, int64_t materialTier,
                                              const items::CraftedItemData* crafted);
  std::optional<double> statDelta() const;
  // Integers plainly, other numbers with at most two decimals; then the suffix.
  std::string formatStat(double v) const;
  // The card's lines under the icon: the level line, the stat line, the delta.
  std::optional<std::string> levelLine() const;
  std::optional<std::string> statLine() const;
  std::optional<std::string> deltaLine() const;
};

class UpgradeSuccessState : public ChangeNotifier {
 public:
  // A failed attempt adds nothing.
  void showFromEvent(const ItemEnhancedEvent& e, const items::CraftedItemData* crafted);
  void enqueue(UpgradeSuccessCelebration c);
  const UpgradeSuccessCelebration* pending() const { return _queue.empty() ? nullptr : &_queue.front(); }
  size_t size() const { return _queue.size(); }
  void dismiss();
  void reset() { _queue.clear(); }

 private:
  std::deque<UpgradeSuccessCelebration> _queue;
};
UpgradeSuccessState& upgradeSuccessState();

// "+ 2 more waiting" with three queued, else none.
std::optional<std::string> upgradeSuccessWaitingLine(size_t queued);

// ---------------------------------------------------------------- spell unlock

// What the spell card shows of a spell; the spells layer fills it.
struct SpellUnlockFacts {
  std::string name;
  int64_t unlockLevel = 0;
  // The key label of the action bar slot holding it, none when unbound.
  std::optional<std::string> hotkeyLabel;
  std::optional<engine::gfx::Image> icon;
  int64_t iconSourcePixels = 32;
};
std::function<SpellUnlockFacts(int64_t spellId)>& spellUnlockFacts();
std::string spellUnlockHint(const std::optional<std::string>& hotkeyLabel);
std::optional<std::string> spellUnlockWaitingLine(size_t queued);

// ---------------------------------------------------------------- class unlock

class ClassUnlockState : public ChangeNotifier {
 public:
  // `none` is ignored; any other class is stored and told, also a repeat.
  // `level`: the one the hero stands at as the class comes; experience from
  // a quest can carry it past 3 before the class is chosen.
  void show(HunterClass c, int64_t level = kFirstClassLevel);
  void dismiss();
  const std::optional<HunterClass>& shown() const { return _class; }
  int64_t level() const { return _level; }
  static constexpr int64_t kFirstClassLevel = 3;
  // While the hero fights, the cards that take the whole screen wait: a
  // card over a fight left the hero to die behind it. Told only on a change.
  void holdForFight(bool fighting);
  bool heldForFight() const { return _heldForFight; }
  // The class card is up: stored and not held back by a fight.
  bool onScreen() const { return _class && !_heldForFight; }

 private:
  std::optional<HunterClass> _class;
  int64_t _level = kFirstClassLevel;
  bool _heldForFight = false;
};
ClassUnlockState& classUnlockState();
std::string hunterClassDisplayName(HunterClass c);

// ---------------------------------------------------------------- rebirth reward

class RebirthRewardState : public ChangeNotifier {
 public:
  // Only a grant for a rebirth with a positive amount reaches the queue.
  void grant(const std::string& reason, int64_t amount);
  void enqueue(int64_t amount);
  std::optional<int64_t> pending() const {
    return _queue.empty() ? std::nullopt : std::optional<int64_t>(_queue.front());
  }
  void dismiss();
  void reset() { _queue.clear(); }

 private:
  std::deque<int64_t> _queue;
};
RebirthRewardState& rebirthRewardState();
std::string rebirthRewardDetailLine(int64_t amount);

// ---------------------------------------------------------------- dungeon completion

struct DungeonCompletionReward {
  std::string dungeonName;
  int64_t gainedExperience = 0;
  std::vector<int64_t> itemClassIds;
};
// The chat lines the reward writes, in order.
std::vector<std::string> dungeonCompletionChatLines(const DungeonCompletionReward& r);
// The card's name for an item: the table's name, else "Item <id>".
std::string dungeonRewardCardName(int64_t itemClassId);
// The stat line under a reward card's name, none for an unknown id.
std::optional<std::string> dungeonRewardItemSubtitle(const ItemData* item);

struct DungeonCompletionCardLayout {
  bool compact = false;
  double dialogWidth = 0, cardWidth = 0;
};
DungeonCompletionCardLayout dungeonCompletionCardLayout(double screenWidth);

// The open dialogs, oldest first; "Claim" closes the topmost.
class DungeonCompletionDialogs : public ChangeNotifier {
 public:
  std::vector<DungeonCompletionReward> open;
  void claimTop();
};
DungeonCompletionDialogs& dungeonCompletionDialogs();
// Writes the chat lines and opens the dialog; completes when it is claimed.
engine::Future<void> showDungeonCompletionReward(const DungeonCompletionReward& r);

// ---------------------------------------------------------------- the overlays

engine::ui::V upgradeSuccessOverlay();
engine::ui::V spellUnlockOverlay();
engine::ui::V classUnlockOverlay();
engine::ui::V rebirthRewardOverlay();
engine::ui::V dungeonCompletionOverlay();

// The save the acknowledgements persist (the game screen's save step by default).
std::function<engine::Future<void>()>& celebrationPersist();

}  // namespace vorthune
