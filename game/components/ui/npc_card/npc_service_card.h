#pragma once
// The card an accepted NPC talk opens until the dialogue, the quest board
// and the shop have their own screens: the NPC's name, the answers that
// complete a quest's errand here with Say, the quests it offers the player
// with Accept, those handed in to it with Turn in, a vendor's goods with Buy
// and the bag's rows it would take with Sell, "Where do I go?" while a quest
// it gave is under way, and Close. The world fills it
// and answers its buttons; the card decides no price.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

struct NpcServiceCardQuest {
  std::string questId, title;
  bool operator==(const NpcServiceCardQuest&) const = default;
};

// An answer that does what a quest came here for (a word to pass on, an
// item to hand over): its label, and the node and answer it names.
struct NpcServiceCardTalk {
  std::string nodeId, choiceId, label, questId;
  bool operator==(const NpcServiceCardTalk&) const = default;
};

// One good a vendor sells: what one purchase gives and costs, and how many
// purchases the player could make now (0: Buy is off).
struct NpcServiceCardGood {
  int64_t itemId = 0;
  std::string name, countLabel, description;
  int64_t price = 0;
  int64_t maxPurchases = 0;
  bool operator==(const NpcServiceCardGood&) const = default;
};

// One bag row the vendor would buy, at the price it pays for one sale.
struct NpcServiceCardSellable {
  int64_t slot = 0;
  int64_t itemClassId = 0;
  std::string name;
  int64_t count = 1;
  int64_t price = 0;
  bool operator==(const NpcServiceCardSellable&) const = default;
};

struct NpcServiceCardShop {
  std::string title;
  int64_t gold = 0;
  std::vector<NpcServiceCardGood> goods;
  std::vector<NpcServiceCardSellable> sellables;
};

// A giver's reminder of a quest it gave that is still under way: what the
// quest asks, and the node of the next such quest when there is one.
struct NpcServiceCardDirection {
  std::string nodeId, text;
  std::optional<std::string> nextNodeId;
  bool operator==(const NpcServiceCardDirection&) const = default;
};

struct NpcServiceCardContent {
  std::string npcId, name;
  // The node "Where do I go?" leads to; none while nothing is under way.
  std::optional<std::string> askWayNodeId;
  std::vector<NpcServiceCardQuest> offers, turnIns;
  std::vector<NpcServiceCardTalk> talks;
  std::optional<NpcServiceCardShop> shop;
};

// The world's answers to the card: what the NPC has for the player now,
// and the requests of its buttons, each for the NPC whose card is shown.
class NpcCardWorld {
 public:
  virtual ~NpcCardWorld() = default;
  virtual NpcServiceCardContent contentOf(const std::string& npcId) const = 0;
  virtual void accept(const std::string& npcId, const std::string& questId) = 0;
  virtual void turnIn(const std::string& npcId, const std::string& questId) = 0;
  virtual void say(const std::string& npcId, const NpcServiceCardTalk& talk) = 0;
  // One purchase of the NPC's good, one sale of a bag row; the line to show
  // after it.
  virtual std::string buy(const std::string& npcId, int64_t itemId) = 0;
  virtual std::string sell(int64_t slot) = 0;
  virtual std::optional<NpcServiceCardDirection> direction(const std::string& npcId, const std::string& nodeId) = 0;
};

class NpcServiceCardState : public ChangeNotifier {
 public:
  // Shows the NPC's card (a card already open is replaced).
  void open(const std::string& npcId);
  void close();
  // Asks the world again (after an answer changed the quest log).
  void refresh();
  void accept(const std::string& questId);
  void turnIn(const std::string& questId);
  void say(const NpcServiceCardTalk& talk);
  void buy(int64_t itemId);
  void sell(int64_t slot);
  // "Where do I go?" and "And the other contract?": the direction of that
  // node, or the card's rows again when the node is gone (the quest was
  // finished meanwhile); "Thank you." closes the card.
  void askWay(const std::string& nodeId);
  const std::optional<NpcServiceCardDirection>& direction() const { return _direction; }
  // The world's line about the last purchase or sale ("" before any).
  void setShopLine(std::string line);
  const std::string& shopLine() const { return _shopLine; }
  const std::optional<NpcServiceCardContent>& shown() const { return _shown; }

  // The running world's; none: the card shows the NPC's id with nothing
  // for the player, and its buttons ask no one.
  std::shared_ptr<NpcCardWorld> world;

 private:
  std::optional<NpcServiceCardContent> _shown;
  std::optional<NpcServiceCardDirection> _direction;
  std::string _shopLine;
};
NpcServiceCardState& npcServiceCardState();

engine::ui::V npcServiceCardOverlay();

}  // namespace vorthune
