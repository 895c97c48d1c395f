#pragma once
// NPC trades: fixed swaps of items that a dialogue answer starts. The
// exchange desks (a rate of one kind of item for one of another) are tables
// in code; each desk gives its trades and the dialogue graph whose answers
// carry them. The trade rule takes the cost from the bag and grants the
// reward, or answers why not; it runs only from the dialogue choice rules,
// which have checked range and the dialogue's conditions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/progression/outfit_ledger.h"
#include "sim/protocol/event.h"
#include "sim/quests/dialogue_catalog.h"

namespace vorthune {

class HeadlessDungeonState;

struct NpcTrade {
  std::string id;
  std::string npcId;
  InsertionOrderedMap<int64_t, int64_t> cost;
  InsertionOrderedMap<int64_t, int64_t> reward;
  std::string needText;
  std::string doneText;
  std::optional<std::string> season;
  std::optional<std::string> doneFlag;
  std::vector<std::string> requiresFlags;
  std::optional<OutfitStat> outfitStat;
  bool repeatable = false;

  bool isAvailable() const;
  // "{cost}" and "{reward}" become `times` × the first count of each.
  std::string textFor(const std::string& text, int64_t times) const;
};

struct ExchangeOffer {
  int64_t giveItemId = 0;
  std::vector<int64_t> getItemIds;
};

struct ExchangeDesk {
  std::string npcId;
  std::vector<ExchangeOffer> offers;
  const std::map<int64_t, std::string>* itemNames = nullptr;
  std::string summary;
  int64_t rate = 1;

  const ExchangeOffer* offerFor(int64_t itemId) const;
  std::string nameOf(int64_t itemId) const;
  static std::string nodeIdFor(int64_t itemId) { return "give_" + std::to_string(itemId); }
  static std::string choiceIdFor(int64_t itemId) { return "get_" + std::to_string(itemId); }
  std::vector<NpcTrade> trades() const;
  DialogueGraph graph() const;
};

struct NpcExchange {
  // The three material desks, the four rune desks, the jewel desk, the essence desk.
  static const std::vector<ExchangeDesk>& desks();
  static const ExchangeDesk* deskFor(const std::string& npcId);
  static std::vector<NpcTrade> trades();
};

struct NpcTradeCatalog {
  static const NpcTrade* trade(const std::string& id);
  static const InsertionOrderedMap<std::string, NpcTrade>& byId();
  // The one-time carvings that count toward the lantern outfit.
  static std::vector<const NpcTrade*> countingToward();
};

struct NpcTradeAuthority {
  static constexpr int64_t kMaxTimes = 999;
  // The events of one trade; none when nothing happens and nothing is told.
  static std::vector<SimEventPtr> apply(HeadlessDungeonState& world, const std::string& actorId,
                                        const std::string& npcId, int64_t times, const std::string& tradeId);
};

}  // namespace vorthune
