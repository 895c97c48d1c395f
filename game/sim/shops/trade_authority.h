#pragma once
// Face-to-face trades of one shard: pending requests, open sessions with
// their offers and marks, and the check that both confirmed offers can be
// exchanged. Everything is decided against the live world and answered with
// a result code; nothing here emits events or touches a sheet (the trade
// coordinator does both), and nothing is kept on disk.
//
// `TradeCommitLogic` repeats the checks on the stored sheets and computes
// the two new sheets; both build the bags after the trade the same way.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

#include "sim/protocol/event_payloads.h"
#include "sim/protocol/intent_records.h"
#include "sim/protocol/intent_trade.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;

struct TradeSideState {
  std::string actorId, accountId, characterId;
  int64_t gold = 0;
  std::vector<TradeOfferLine> items;
  bool ready = false;
  bool confirmed = false;
};

struct TradeSession {
  std::string tradeId;
  std::string initiatorActorId, partnerActorId;
  TradeSideState initiator, partner;
  int64_t offerRevision = 0;
  int64_t lastActivityAtUs = 0;  // UTC microseconds
  // Random per opened session: a later trade of the same two actors has the
  // same trade id but never the same commit.
  std::string sessionNonce;
  std::string transactionId() const { return tradeId + ":" + sessionNonce + ":" + std::to_string(offerRevision); }
  // Throws std::logic_error "unknown trade participant: <id>".
  TradeSideState& sideFor(const std::string& actorId);
  TradeSideState& otherSide(const std::string& actorId);
  const TradeSideState& sideFor(const std::string& actorId) const;
  const TradeSideState& otherSide(const std::string& actorId) const;
};

// What one side hands over at the commit.
struct TradeSideOffer {
  int64_t gold = 0;
  std::vector<TradeOfferLine> items;
};

// A connected player's record on the shard.
struct TradeParticipant {
  std::string accountId, characterId;
  bool connected = false;
};
using TradeParticipantLookup = std::function<std::optional<TradeParticipant>(const std::string& actorId)>;

struct TradeCommitCandidate {
  TradeResultCode code = TradeResultCode::ok;
  int64_t initiatorRevision = 0, partnerRevision = 0;
};

struct TradeCommitResult {
  boost::json::object initiatorSheet, partnerSheet;
  int64_t initiatorRevision = 0, partnerRevision = 0;
  bool replayed = false;
};

struct TradeCommitValidationException : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TradeAuthority {
 public:
  static constexpr int64_t kTradeRange = 2;
  static constexpr int64_t kIdleTimeoutUs = 300'000'000;
  using Clock = std::function<int64_t()>;  // UTC microseconds

  explicit TradeAuthority(Clock nowUs = {});

  // "trade:" and the two actor ids in ascending order.
  static std::string tradeIdFor(const std::string& a, const std::string& b);
  // Chebyshev distance of the tiles at most 2; floors are not compared.
  static bool inTradeRange(const HeadlessActor& a, const HeadlessActor& b);

  TradeResultCode requestTrade(const RequestTradeIntent& intent, const TradeParticipantLookup& participants,
                               bool targetConnected, const HeadlessDungeonState& world);
  TradeResultCode acceptTrade(const AcceptTradeIntent& intent, const TradeParticipantLookup& participants,
                              bool requesterConnected, bool accepterConnected, const HeadlessDungeonState& world);
  TradeResultCode declineTrade(const DeclineTradeIntent& intent);
  // Refused with `notAvailable` while the trade is being committed: a
  // cancel then would answer "cancelled" for a trade that completes.
  TradeResultCode cancelTrade(const std::string& actorId);
  TradeResultCode setReady(const SetTradeReadyIntent& intent, const HeadlessDungeonState& world);
  // The ids other sessions offer are looked up in the authority's own index.
  TradeResultCode updateOffer(const UpdateTradeOfferIntent& intent, const HeadlessDungeonState& world);
  // Records the confirmation and, once both confirmed, tries the exchange on
  // copies of the live bags and gold against the loaded sheets and stashes.
  TradeCommitCandidate buildCommitCandidate(const ConfirmTradeIntent& intent,
                                            const std::map<std::string, boost::json::object>& sheetsByCharacter,
                                            const std::map<std::string, AccountStashSnapshot>& stashesByAccount,
                                            const HeadlessDungeonState& world);

  TradeSession* sessionFor(const std::string& actorId);
  std::optional<std::string> pendingRequestFor(const std::string& targetActorId) const;
  // The actors of the sessions idle for more than 300 s, initiator first.
  std::vector<std::string> expireTimedOut(int64_t nowUs);
  TradeResultCode cancelForDisconnected(const std::string& actorId);
  void beginTradeCommit(const std::string& tradeId) { _committing.insert(tradeId); }
  void endTradeCommit(const std::string& tradeId) { _committing.erase(tradeId); }
  bool isCommitting(const std::string& tradeId) const { return _committing.contains(tradeId); }
  // Ends a committed session.
  void clearSession(const std::string& tradeId);

 private:
  int64_t now() const;
  TradeResultCode updateOfferWith(const UpdateTradeOfferIntent& intent,
                                  const std::function<bool(const std::string&)>& reserved,
                                  const HeadlessDungeonState& world);
  void unindex(const TradeSideState& side);
  std::map<std::string, TradeSession> _sessions;
  std::map<std::string, std::string> _offeredIn;  // offered instance id -> trade id
  std::map<std::string, std::string> _tradeByActor;
  std::map<std::string, std::string> _pendingByTarget;  // target -> requester
  std::set<std::string> _committing;
  Clock _nowUs;
};

// The bag rules both the check and the commit use.
namespace trade_bags {
// What a side receives from the giver's lines: a whole row keeps its
// identity; a part is a new row with a fresh id, without shards, binding
// or crafted data.
std::vector<HeadlessInventoryEntry> cloneOfferEntries(const std::vector<TradeOfferLine>& lines,
                                                      const std::vector<HeadlessInventoryEntry>& giverBag);
// The bag after the trade; `matchShards`: a received stack joins only a row
// with the same applied shards.
std::vector<HeadlessInventoryEntry> finalizeBag(const std::vector<HeadlessInventoryEntry>& bag,
                                                const std::vector<HeadlessInventoryEntry>& received,
                                                const std::vector<TradeOfferLine>& ownLines, bool matchShards);
}  // namespace trade_bags

class TradeCommitLogic {
 public:
  struct Side {
    int64_t expectedRevision = 0;
    TradeSideOffer offer;
    boost::json::object sheet;
    AccountStashSnapshot stash;
  };
  // Throws TradeCommitValidationException with the first failed check's
  // message ("initiator revision conflict", "partner potion cap", ...).
  static TradeCommitResult apply(const Side& initiator, const Side& partner);
};

// Gives every bag and equipment row of one character sheet a valid item
// instance id that no other row of the sheet repeats (trades name rows only
// by these ids). Bag elements and equipment values that are not objects go.
// True when any row got a new id; the sheet then holds a "sheetRevision".
// Throws ItemRowTypeError for an id that is neither text nor null.
bool migrateMissingItemInstanceIds(boost::json::object& sheet);

}  // namespace vorthune
