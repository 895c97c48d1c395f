#pragma once
// An NPC's exchange desk as the player works it: which desk, the chosen pair
// of goods and how many exchanges one press performs. The exchange itself
// goes out as a story choice; the desk's NPC trade rules on the simulation
// take rate x amount of the give item and hand over the amount of the get
// item, or change nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/protocol/intent_quest.h"
#include "components/ui/shop/trade_world.h"
#include "sim/quests/npc_trades.h"
#include "utils/change_notifier.h"

namespace vorthune {

class ExchangeOverlayState : public ChangeNotifier {
 public:
  static constexpr int64_t kMaxAmount = 999;

  bool isOpen() const { return _open; }
  const std::string& npcId() const { return _npcId; }
  std::optional<int64_t> selectedGive, selectedGet;
  int64_t amount() const { return _amount; }
  // The world the exchange goes to, as the local actor's story choice;
  // none, or one without a simulation: nothing is sent.
  std::shared_ptr<TradeWorld> world;

  // Only for an NPC whose desk has offers; resets the amount to 1 and picks
  // the first offer's give item.
  void open(const std::string& npcId);
  void close();
  const ExchangeDesk* desk() const;
  const ExchangeOffer* offer() const;
  void selectGive(int64_t itemId);
  // Only an item the selected offer lists.
  void selectGet(int64_t itemId);
  void setAmount(int64_t n);
  // held / rate, into 1..999: 1 even when not one exchange is affordable.
  int64_t maxAmount(int64_t held) const;
  // Up by `step`, no further than the maximum; an amount already above it stays.
  void addAmount(int64_t step, int64_t held);
  // rate x amount, never wrapping.
  int64_t cost() const;
  void exchange();
  // Back to the state of a new run (the tests' and the world's reset).
  void reset();

 private:
  void pickGive(int64_t itemId);
  bool _open = false;
  std::string _npcId;
  int64_t _amount = 1;
};

ExchangeOverlayState& exchangeOverlayState();

}  // namespace vorthune
