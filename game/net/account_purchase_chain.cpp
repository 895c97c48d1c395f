/*
 * Runs coin purchases one at a time per account and refuses repeated requests. submit() checks the
 * caller and the remembered keys, then run() and runChained() append the work to the account's
 * tail in _tails, and queued() waits for its turn, takes the actor locks and runs it. Remembering
 * is left to the work: nothing here calls remember(), so a key blocks repeats only after that
 * call.
 */
#include "net/account_purchase_chain.h"

#include "core/ascii_text.h"
#include "sim/protocol/event_economy.h"
#include "sim/server/character_lease_store.h"

namespace vorthune {

namespace coin_purchase {

SimEventPtr rejected(const std::string& actorId, const std::optional<std::string>& requestId,
                     const std::string& reason, std::optional<int64_t> vyreCoins) {
  ShopPurchaseRejectedEvent e;
  e.actorId = actorId;
  e.requestId = requestId;
  e.reason = reason;
  // Tests presence, not value: a balance of 0 is still attached.
  if (vyreCoins) {
    e.currencyId = "vyreCoins";
    e.currencyAfter = *vyreCoins;
  }
  return makeEvent(std::move(e));
}

bool validCaller(const std::string& accountId, const std::string& connectionActorId, const std::string& characterId,
                 const std::string& intentActorId, const std::string& requestId) {
  return intentActorId == connectionActorId && !accountId.empty() && !characterId.empty() &&
         !ascii_text::trimBlanks(requestId).empty() && !requestId.starts_with(kRefundPrefix);
}

}  // namespace coin_purchase

AccountPurchaseChain::AccountPurchaseChain(ActorLockTable& locks, std::function<int64_t()> nowMs)
    : _locks(locks), _nowMs(std::move(nowMs)) {}

int64_t AccountPurchaseChain::now() const { return _nowMs ? _nowMs() : utcNowMilliseconds(); }

// _remembered answers look-ups while _order lists the same keys by time, so expiry only looks at
// the front. A key remembered at 0 and again at 500000 has two entries in _order; at 600001 the
// first is popped, but the key stays until 1100001.
void AccountPurchaseChain::discardExpired(int64_t now) {
  while (!_order.empty() && now - _order.front().first > kRememberMs) {
    auto it = _remembered.find(_order.front().second);
    // A key remembered again later keeps its newer time.
    if (it != _remembered.end() && it->second.at == _order.front().first) _remembered.erase(it);
    _order.pop_front();
  }
}

bool AccountPurchaseChain::remembered(const std::string& key) {
  discardExpired(now());
  return _remembered.contains(key);
}

// None means the key is unknown or expired; an empty list means it was remembered without events.
std::optional<AccountPurchaseChain::SimEvents> AccountPurchaseChain::recall(const std::string& key) {
  discardExpired(now());
  auto it = _remembered.find(key);
  if (it == _remembered.end()) return std::nullopt;
  return it->second.events;
}

void AccountPurchaseChain::remember(const std::string& key, SimEvents events) {
  const int64_t t = now();
  _remembered[key] = Remembered{t, std::move(events)};
  _order.emplace_back(t, key);
  discardExpired(t);
}

engine::Future<AccountPurchaseChain::SimEvents> AccountPurchaseChain::submit(
    bool valid, const std::string& accountId, const std::string& actorId, const std::string& requestId,
    std::function<engine::Future<SimEvents>(std::string key)> work) {
  if (!valid) return engine::Future<SimEvents>::value({coin_purchase::rejected(actorId, requestId, "invalid_purchase_request")});
  std::string key = requestKey(accountId, requestId);
  if (remembered(key))
    return engine::Future<SimEvents>::value({coin_purchase::rejected(actorId, requestId, "duplicate_request")});
  return run(accountId, actorId, [work = std::move(work), key] { return work(key); });
}

engine::Future<AccountPurchaseChain::SimEvents> AccountPurchaseChain::run(
    const std::string& accountId, const std::string& actorId, std::function<engine::Future<SimEvents>()> work) {
  return runChained(accountId, {actorId}, std::move(work));
}

engine::Future<AccountPurchaseChain::SimEvents> AccountPurchaseChain::runChained(
    const std::string& accountId, std::vector<std::string> actorIds, std::function<engine::Future<SimEvents>()> work) {
  auto gate = std::make_shared<engine::Completer<void>>();
  engine::Future<void> previous = engine::Future<void>::value();
  if (auto it = _tails.find(accountId); it != _tails.end()) previous = it->second.done;
  // The number tells this operation's tail from a later one under the same key; queued() compares
  // it before erasing.
  const uint64_t seq = ++_nextSeq;
  // The gate completes only after this operation, which itself waited for
  // the previous tail: the gate alone stands for both.
  _tails[accountId] = Tail{seq, gate->future()};
  return queued(accountId, std::move(actorIds), seq, std::move(previous), std::move(gate), std::move(work));
}

// The arguments are taken by value because the coroutine outlives the references its callers hold.
engine::Future<AccountPurchaseChain::SimEvents> AccountPurchaseChain::queued(
    std::string accountId, std::vector<std::string> actorIds, uint64_t seq, engine::Future<void> previous,
    std::shared_ptr<engine::Completer<void>> gate, std::function<engine::Future<SimEvents>()> work) {
  try {
    co_await previous;
  } catch (...) {
  }
  SimEvents out;
  std::exception_ptr failed;
  try {
    // The locks are requested only once the chain reaches this operation, so a queued purchase
    // does not hold its actor while it waits.
    out = co_await _locks.withLocks<SimEvents>(std::move(actorIds), std::move(work));
  } catch (...) {
    failed = std::current_exception();
  }
  // Reached after success and failure alike, a lock time-out included; without it all later
  // operations of the account would wait for ever.
  gate->complete();
  // Erases only its own tail. If operation 2 queued while 1 ran, the tail holds 2 and must stay,
  // or a third would start without waiting for it.
  if (auto it = _tails.find(accountId); it != _tails.end() && it->second.seq == seq) _tails.erase(it);
  if (failed) std::rethrow_exception(failed);
  co_return out;
}

}  // namespace vorthune
