#pragma once
// The hero's own quest road where no simulation runs the quest rules: the
// same rules run against the hero (its log, story flags, level and bag), and
// the events they answer land on it. With a simulation the board sends the
// intents itself and the bridge applies what comes back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/player/character_ports.h"
#include "core/codec/wire_time.h"

namespace vorthune {

struct QuestAuthorityPorts;
struct QuestRewardEvent;

// Where the quest-complete card of a reward that landed shows.
class QuestRewardCard {
 public:
  virtual ~QuestRewardCard() = default;
  virtual void showQuestReward(const QuestRewardEvent& e) = 0;
};

class CharacterQuests : public CharacterQuestPort {
 public:
  // The world's card; none shows no card. It outlives the road.
  QuestRewardCard* card = nullptr;

  bool acceptQuest(Character& hero, const std::string& questId) override;
  bool cancelQuest(Character& hero, const std::string& questId) override;
  std::optional<std::string> turnInQuest(Character& hero, const std::string& questId) override;
  void applyQuestEvents(Character& hero, const std::vector<std::shared_ptr<const SimEvent>>& events) override;

  // The rules' view of the hero: every answer is the hero's own, whichever
  // actor id is asked about.
  static QuestAuthorityPorts portsOf(Character& hero);
};

// The road of a hero whose world installs none: no quest-complete card.
CharacterQuestPort& localCharacterQuests();

// A Zezavu task start joins the hero's starts; those that left the 24-hour
// window go.
void recordZezavuTaskStart(Character& hero, codec::WireTime at);

}  // namespace vorthune
