#pragma once
// What the shard's coin purchases share (the personal shop, the Zorer Iziru
// call): the request key (account, ":", request id as sent), the keys of
// purchases that succeeded remembered for 600 s (one exactly 600 s old
// stays), a chain per account so that one account's purchases run one after
// another in arrival order, and the connection actor's lock around each.
//
// A key is looked up before queueing, so two copies that arrive together
// both queue; the store's replay of the committed request stops the second.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/actor_lock_table.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event.h"

namespace vorthune {

namespace coin_purchase {
// The request id of the commit that gives a purchase's coins back; client
// ids of that form are refused, so none can stand in for a refund.
inline constexpr std::string_view kRefundPrefix = "#refund#";
// A refusal of a coin purchase; `vyreCoins` attaches the account's balance.
SimEventPtr rejected(const std::string& actorId, const std::optional<std::string>& requestId,
                     const std::string& reason, std::optional<int64_t> vyreCoins = std::nullopt);
// The connection's own actor, an account and character, and a request id
// that is not blank and not of the refund form.
bool validCaller(const std::string& accountId, const std::string& connectionActorId, const std::string& characterId,
                 const std::string& intentActorId, const std::string& requestId);
}  // namespace coin_purchase

class AccountPurchaseChain {
 public:
  using SimEvents = std::vector<SimEventPtr>;
  static constexpr int64_t kRememberMs = 600000;

  // `nowMs` none: the UTC wall clock.
  AccountPurchaseChain(ActorLockTable& locks, std::function<int64_t()> nowMs);

  static std::string requestKey(const std::string& accountId, const std::string& requestId) {
    return accountId + ":" + requestId;
  }
  int64_t now() const;
  // Discards expired keys first.
  bool remembered(const std::string& key);
  // The events remembered with the key (empty when none were given).
  std::optional<SimEvents> recall(const std::string& key);
  void remember(const std::string& key, SimEvents events = {});
  // Runs `work` after the account's earlier operations and under the actor's
  // lock; a failed operation does not block the next.
  engine::Future<SimEvents> run(const std::string& accountId, const std::string& actorId,
                                std::function<engine::Future<SimEvents>()> work);
  // The same over any chain key (a trade's pair of characters) and the
  // locks of several actors, taken together.
  engine::Future<SimEvents> runChained(const std::string& chainKey, std::vector<std::string> actorIds,
                                       std::function<engine::Future<SimEvents>()> work);
  // The common door: an invalid caller is "invalid_purchase_request", a
  // remembered key "duplicate_request"; else `work` (given the key) runs.
  engine::Future<SimEvents> submit(bool valid, const std::string& accountId, const std::string& actorId,
                                   const std::string& requestId,
                                   std::function<engine::Future<SimEvents>(std::string key)> work);
  size_t pendingAccounts() const { return _tails.size(); }

 private:
  void discardExpired(int64_t now);
  engine::Future<SimEvents> queued(std::string accountId, std::vector<std::string> actorIds, uint64_t seq,
                                   engine::Future<void> previous, std::shared_ptr<engine::Completer<void>> gate,
                                   std::function<engine::Future<SimEvents>()> work);

  ActorLockTable& _locks;
  std::function<int64_t()> _nowMs;
  struct Remembered {
    int64_t at = 0;
    SimEvents events;
  };
  std::map<std::string, Remembered> _remembered;
  std::deque<std::pair<int64_t, std::string>> _order;
  struct Tail {
    uint64_t seq = 0;
    engine::Future<void> done;
  };
  std::map<std::string, Tail> _tails;
  uint64_t _nextSeq = 0;
};

}  // namespace vorthune
