#pragma once
// The card a handed-in quest's reward shows over the game until the player
// continues: the quest, who took the work, the experience and each item
// (the gold as coins first). Continue closes it and saves the character.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

struct QuestRewardEvent;

struct QuestCompleteItem {
  int64_t itemClassId = 0;
  int64_t count = 0;
  bool operator==(const QuestCompleteItem&) const = default;
};

struct QuestCompleteReward {
  std::string questTitle;
  // The display name of the NPC the quest was handed in to.
  std::string giverName;
  int64_t experience = 0;
  std::vector<QuestCompleteItem> items;
  bool operator==(const QuestCompleteReward&) const = default;

  // The coin item a gold reward shows as.
  static constexpr int64_t kGoldCoinClassId = 2151;
  // The card of a reward event: the catalogue's title (the id when it has
  // none), the gold as coins, then each real item row in event order.
  static QuestCompleteReward fromEvent(const QuestRewardEvent& e, std::string giverName);
};

class QuestCompleteState : public ChangeNotifier {
 public:
  const std::optional<QuestCompleteReward>& reward() const { return _reward; }
  // A newer reward replaces one still waiting.
  void show(QuestCompleteReward reward);
  // Silent when nothing waits.
  void dismiss();

 private:
  std::optional<QuestCompleteReward> _reward;
};
QuestCompleteState& questCompleteState();

struct QuestBalanceEntry;
// A contract's rewards in one line ("120 XP 50 gold 5 Health Potion"),
// translated; "" when it gives nothing.
std::string zezavuQuestRewardLabel(const QuestBalanceEntry& q);

// "Name ×3", or the bare name for one.
std::string questRewardItemLabel(int64_t itemClassId, int64_t count);

engine::ui::V questCompleteOverlay();

}  // namespace vorthune
