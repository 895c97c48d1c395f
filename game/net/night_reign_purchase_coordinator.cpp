/*
 * Sells the early night reign call for coins from the account's stash. handle() submits the
 * purchase to the chain, and _handleUnlocked() checks the schedule, loads the stash, reserves the
 * call, commits the lower balance and only then confirms the reservation. The order matters:
 * reserving before the coin commit keeps two buyers from paying for one call, and confirming after
 * it means no call is scheduled unpaid.
 */
#include "net/night_reign_purchase_coordinator.h"

#include "net/shop_purchase_coordinator.h"
#include "save/account_stash_store.h"
#include "sim/protocol/event_economy.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

using coin_purchase::rejected;

NightReignPurchaseCoordinator::NightReignPurchaseCoordinator(ActorLockTable& locks, HeadlessDungeonState& world,
                                                             AccountStashStore& store,
                                                             NightReignShopSchedule* schedule,
                                                             std::function<int64_t()> nowMs)
    : _world(world), _store(store), _schedule(schedule), _chain(locks, std::move(nowMs)) {}

engine::Future<NightReignPurchaseCoordinator::SimEvents> NightReignPurchaseCoordinator::handle(
    const std::string& accountId, const std::string& actorId, const std::string& characterId,
    const BuyNightReignIntent& intent) {
  const bool valid = coin_purchase::validCaller(accountId, actorId, characterId, intent.actorId, intent.requestId);
  return _chain.submit(valid, accountId, actorId, intent.requestId,
                       [this, accountId, actorId, characterId, intent](std::string key) {
                         return _handleUnlocked(accountId, actorId, characterId, std::move(key), intent, true);
                       });
}

engine::Future<NightReignPurchaseCoordinator::SimEvents> NightReignPurchaseCoordinator::_handleUnlocked(
    std::string accountId, std::string actorId, std::string characterId, std::string key, BuyNightReignIntent intent,
    bool retryOnConflict) {
  if (!_world.actorState(actorId)) co_return SimEvents{rejected(actorId, intent.requestId, "unknown_actor")};
  if (!_schedule) co_return SimEvents{rejected(actorId, intent.requestId, "night_reign_unavailable")};
  // An early look that spares the stash load when the call cannot be bought; it reserves nothing.
  if (auto blocker = _schedule->shopPurchaseBlocker())
    co_return SimEvents{rejected(actorId, intent.requestId, *blocker)};
  AccountStashSnapshot stash;
  try {
    stash = co_await _store.load(accountId);
  } catch (const StashStoreException&) {
    co_return SimEvents{rejected(actorId, intent.requestId, "account_service_unavailable")};
  }
  const int64_t balance = stash_fields::vyreCoins(stash);
  const int64_t version = stash_fields::version(stash);
  // A balance of exactly 1000 is enough and leaves 0.
  if (balance < kPrice) co_return SimEvents{rejected(actorId, intent.requestId, "insufficient_vyre_coins", balance)};
  // Asked again: the world went on during the load.
  if (auto blocker = _schedule->reserveShopStart()) co_return SimEvents{rejected(actorId, intent.requestId, *blocker)};
  // Every way out that does not commit gives the reservation back, a throw
  // or a dropped coroutine included: a stuck reservation would block every
  // later call for the life of the world.
  struct Reservation {
    NightReignShopSchedule* schedule;
    // True while the reservation is held. release() and commit() both clear it, so the destructor
    // does nothing after either of them.
    bool open = true;
    ~Reservation() { release(); }
    void release() {
      if (open) schedule->releaseShopReservation();
      open = false;
    }
    void commit() {
      open = false;
      schedule->commitShopStart();
    }
  } reservation{_schedule};

  const HeadlessActor* caller = _world.actorState(actorId);
  const std::vector<HeadlessInventoryEntry> bag = caller ? caller->inventory : std::vector<HeadlessInventoryEntry>{};
  StashCommitResult committed;
  // The handlers only record what happened, since C++ forbids co_await inside a catch block and
  // the retry needs one. An exception without a code is stored as 0, which still counts as a
  // failure.
  std::optional<int> failure;
  std::exception_ptr other;
  try {
    // The new stash is built on the version just loaded: version 7 with 1500 coins is sent as
    // version 8 with 500, its gold unchanged.
    committed = co_await _store.commitTransaction(
        accountId, characterId, version, coin_purchase::sheetRows(bag), intent.requestId,
        stash_fields::with(stash, version + 1, stash_fields::gold(stash), balance - kPrice),
        VyreCoinCommitMetadata{-kPrice}, std::nullopt);
  } catch (const StashStoreException& e) {
    failure = e.code().value_or(0);
  } catch (...) {
    other = std::current_exception();
  }
  // Has to come before the retry below, because the nested call makes its own reservation and
  // would otherwise meet this one still held.
  if (failure || other || committed.replayed) reservation.release();
  if (other) std::rethrow_exception(other);
  if (failure) {
    // A conflict reruns the whole purchase once, with a fresh stash, balance check and
    // reservation. The nested call passes false, so a second 409 is answered as
    // account_state_conflict.
    if (*failure == 409 && retryOnConflict)
      co_return co_await _handleUnlocked(accountId, actorId, characterId, key, intent, false);
    co_return SimEvents{rejected(actorId, intent.requestId,
                                 *failure == 409 ? "account_state_conflict" : "purchase_commit_failed", balance)};
  }
  // Taken from the snapshot the store returned, not computed from the earlier balance, so it also
  // holds for a replay.
  const int64_t after = stash_fields::vyreCoins(committed.snapshot);
  if (HeadlessActor* a = _world.actorState(actorId)) a->vyreCoins = after;
  // The reservation was already given back above, so a replayed id schedules no second call.
  if (committed.replayed) co_return SimEvents{rejected(actorId, intent.requestId, "duplicate_request", after)};
  // Reached only with the coins committed under a new id; from here the destructor no longer gives
  // the reservation back.
  reservation.commit();
  _chain.remember(key);
  ShopPurchaseEvent out;
  out.actorId = actorId;
  out.requestId = intent.requestId;
  out.goldSpent = 0;
  out.vendorId = "night_reign";
  out.currencyId = "vyreCoins";
  out.currencySpent = kPrice;
  out.currencyAfter = after;
  co_return SimEvents{makeEvent(std::move(out))};
}

}  // namespace vorthune
