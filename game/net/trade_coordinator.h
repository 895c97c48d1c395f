#pragma once
// A shard's door for trade intents. Requests, accepts, declines, cancels,
// offer and ready changes take effect at once against the coordinator's
// own `TradeAuthority`; a confirmation is a serialised commit: it waits for
// the earlier confirmations of the same two characters, takes both actor
// locks (so stash, shop and market work on either waits), checkpoints both
// characters' sheets, loads them and the accounts' stashes, checks the
// exchange, commits both sheets in one transaction and only then changes
// the two live actors.
//
// The transaction id is the server's (trade id, session nonce, offer
// revision), so a repeated confirmation replays the one commit and no client
// id can stand for another trade. Answers of commits are remembered for
// 600 s per account and request id; refusals are never remembered.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/account_purchase_chain.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"
#include "sim/shops/trade_authority.h"

namespace vorthune {

class AccountStashStore;
class CharacterSheetStore;
class HeadlessDungeonState;
class TradeTransactionStore;

// The players of the shard a trade runs in, as that shard sees them.
class TradeParties {
 public:
  // The account and character behind an actor; none for an actor without a
  // live connection.
  virtual std::optional<TradeParticipant> participant(const std::string& actorId) const = 0;
  // The session token of the connection playing a character; none: gone.
  virtual std::optional<std::string> sessionToken(const std::string& characterId) const = 0;
  // Saves the live actor's sheet before the loads; false when it failed.
  virtual engine::Future<bool> checkpoint(const std::string& actorId) = 0;

 protected:
  ~TradeParties() = default;
};

class TradeCoordinator {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  // `nowUs`: none takes the UTC wall clock.
  TradeCoordinator(ActorLockTable& locks, HeadlessDungeonState& world, CharacterSheetStore& sheets,
                   AccountStashStore& stashes, TradeTransactionStore& store, TradeParties& parties,
                   TradeAuthority::Clock nowUs = {});

  engine::Future<SimEvents> handle(const std::string& accountId, const std::string& actorId,
                                   const SimIntentPtr& intent);
  // A player leaving ends its trade; the events for the one who stays.
  SimEvents cancelForDisconnected(const std::string& actorId);

  TradeAuthority& authority() { return _trades; }

 private:
  SimEvents handleImmediate(const std::string& actorId, const SimIntent& intent);
  engine::Future<SimEvents> handleConfirm(std::string accountId, std::string actorId, SimIntentPtr intent);
  engine::Future<SimEvents> confirmUnlocked(std::string accountId, std::string actorId, SimIntentPtr intent,
                                            TradeSession snapshot);
  SimEvents updatedEvents(const TradeSession& s) const;
  SimEvents openedEvents(const TradeSession& s) const;
  std::string nameOf(const std::string& actorId) const;
  bool isConnected(const std::string& actorId) const;
  // `_parties`, as the authority asks of them.
  TradeParticipantLookup participants() const {
    return [this](const std::string& actorId) { return _parties.participant(actorId); };
  }
  int64_t now() const;

  ActorLockTable& _locks;
  HeadlessDungeonState& _world;
  CharacterSheetStore& _sheets;
  AccountStashStore& _stashes;
  TradeTransactionStore& _store;
  TradeParties& _parties;
  TradeAuthority::Clock _nowUs;
  TradeAuthority _trades;
  AccountPurchaseChain _chain;  // pair chains, actor locks, remembered answers
};

}  // namespace vorthune
