#pragma once
// The two-player trade as the server last told it: who the partner is, the
// two offers, the two confirmations and a trade request waiting for the
// local player's answer. The state never judges an offer: each operation
// sends one trade intent, and what the panel shows changes only when the
// server's next trade event arrives (`applyPlayerTradeEvent`).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/game/items/client_bag.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent_records.h"
#include "utils/change_notifier.h"

namespace vorthune {

class SimEvent;

struct PendingTradeInvite {
  std::string fromName;
};

class PlayerTradeState : public ChangeNotifier {
 public:
  // No offer side holds more lines than the largest bag can carry back.
  static constexpr size_t kMaxOfferLines = 64;

  std::optional<std::string> partnerName;
  int64_t offerRevision = 0;
  int64_t ownGold = 0, partnerGold = 0;
  std::vector<TradeOfferLine> ownLines, partnerLines;
  bool ownConfirmed = false, partnerConfirmed = false;
  std::optional<PendingTradeInvite> pendingInvite;

  bool isOpen() const { return _open; }

  // ---- the panel's side; each sends at most one intent
  // Offline: the banner says trading needs a connection and nothing is sent.
  void requestTrade(const std::string& targetActorId);
  void acceptInvite();
  void declineInvite();
  // The bag items that can be offered, in bag order (none without a character).
  std::vector<ItemPtr> bagItemsForOffer() const;
  bool isOffered(const std::string& itemInstanceId) const;
  // Adds the whole stack to the own offer or takes it out; only while open.
  void toggleBagOffer(const std::string& itemInstanceId);
  int64_t maxDraftGold() const;
  // Clamped into 0..maxDraftGold; only while open.
  void submitGoldOffer(int64_t amount);
  void updateOffer(int64_t gold, const std::vector<TradeOfferLine>& lines);
  void confirmTrade();
  void cancelTrade();

  // ---- the events' side
  void setPendingInvite(const std::string& fromName);
  void applyOpened(const TradeOpenedEvent& e);
  void applyUpdated(const TradeUpdatedEvent& e);
  // The text to show; none when no trade or request of ours was running.
  std::optional<std::string> applyCancelled(const TradeCancelledEvent& e);
  static std::string errorMessage(TradeResultCode code, const std::optional<std::string>& message);
  void reset();

  // The target of a request sent and not yet answered by an opened trade or
  // a cancellation; it lets a decline reach the one who asked.
  const std::optional<std::string>& outgoingRequest() const { return _outgoing; }
  // "<prefix>-<counter>-<random>": unique within the run even when the
  // clock steps back, and unlike any other run's.
  static std::string newRequestId(const char* prefix);

 private:
  bool _open = false;
  std::optional<std::string> _outgoing;
};
PlayerTradeState& playerTradeState();

// Hands a trade event of the local player to the state and returns the
// text to show; events of other actors change nothing.
std::optional<std::string> applyPlayerTradeEvent(const SimEvent& ev);

}  // namespace vorthune
