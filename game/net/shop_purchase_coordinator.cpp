/*
 * Carries a cart through pricing, commit and delivery as a coroutine that may be suspended at
 * every store call. handle() checks the caller and queues the work on the purchase chain,
 * _handleUnlocked does the purchase, and _refund undoes a commit whose goods could not be handed
 * over. Both write through commitWithStoredSheet, so the stash and the character's sheet move
 * together. Actors are looked up again after a wait, because they may have left or changed
 * meanwhile. The store's own exceptions end as refusal events with a reason, not as errors for the
 * caller.
 */
#include "net/shop_purchase_coordinator.h"

#include "core/world_sim_log.h"
#include "save/account_stash_store.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_payloads.h"
#include "sim/shops/shop_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_ports.h"

namespace vorthune {

namespace coin_purchase {

// An entry whose wire form is not a JSON object is left out, so there can be fewer rows than
// entries.
std::vector<boost::json::object> sheetRows(const std::vector<HeadlessInventoryEntry>& bag) {
  std::vector<boost::json::object> rows;
  rows.reserve(bag.size());
  for (const HeadlessInventoryEntry& e : bag) {
    boost::json::value v = SheetInventoryRow{e}.toWire();
    if (v.is_object()) rows.push_back(std::move(v.as_object()));
  }
  return rows;
}

namespace {
// Loads the character's stored sheet, puts the new bag into it and commits it together with the
// stash. The ids and rows are taken by value because they must outlive each suspension; the store
// and sheets are references and have to outlive the whole call.
engine::Future<StashCommitResult> commitOverStoredSheet(AccountStashStore& store, CharacterSheetStore& sheets,
                                                        std::string accountId, std::string characterId,
                                                        int64_t version, std::vector<boost::json::object> rows,
                                                        std::string requestId, AccountStashSnapshot next,
                                                        std::optional<VyreCoinCommitMetadata> coins,
                                                        std::optional<int64_t> gold) {
  // A save of the character (its checkpoint) landing between the sheet's
  // load and the commit moves the revision on: read once more and commit
  // again. A stash changed meanwhile stays a conflict.
  for (int attempt = 0;; ++attempt) {
    std::optional<CharacterSheetStore::Sheet> stored;
    std::optional<StashStoreException> unreadable;
    try {
      stored = co_await sheets.loadAsService(accountId, characterId);
    } catch (const SheetStoreException& e) {
      // An unreadable stored sheet fails the request; it stays as stored.
      unreadable = StashStoreException(e.message(), 500);
    }
    // The code 500 keeps this apart from a conflict: callers try again only on 409, and reading
    // the same sheet again would not help.
    if (unreadable) throw *unreadable;
    // A character without a stored sheet has nothing to update, so the stash is committed alone.
    if (!stored)
      co_return co_await store.commitTransaction(accountId, characterId, version, std::move(rows), requestId, next,
                                                 coins, gold);
    // The bag and gold the commit leaves, over the sheet as stored: the rest
    // of the sheet follows with the character's next save as before.
    const int64_t revision = items::sheetRevisionFrom(*stored);
    // The write names the revision it was based on. A sheet read at revision 7 is offered as 8 on
    // top of 7.
    CharacterSheetStore::Write sheet{accountId, characterId, revision, *stored};
    boost::json::array bag;
    // The rows are copied, not moved, since a second attempt needs them again.
    for (const boost::json::object& row : rows) bag.push_back(row);
    sheet.sheet["inventory"] = std::move(bag);
    // Without a gold value the sheet keeps the gold it has stored. Vyre coin purchases take this
    // path.
    if (gold) sheet.sheet["gold"] = *gold;
    sheet.sheet["sheetRevision"] = revision + 1;
    try {
      co_return co_await store.commitWithSheet(accountId, characterId, version, rows, requestId, next, coins, gold,
                                               std::move(sheet));
    } catch (const StashStoreException& e) {
      // Only the first conflict goes round again. The sheet is then read anew, but the stash
      // version stays the one the caller gave, so a changed stash fails the second time too and is
      // thrown.
      if (e.code() != 409 || attempt > 0) throw;
    }
  }
}
}  // namespace

// Not a coroutine itself: it picks one of two commits and returns its future. Without a sheet
// store only the stash is written.
engine::Future<StashCommitResult> commitWithStoredSheet(AccountStashStore& store, CharacterSheetStore* sheets,
                                                        std::string accountId, std::string characterId,
                                                        int64_t version, std::vector<boost::json::object> rows,
                                                        std::string requestId, AccountStashSnapshot next,
                                                        std::optional<VyreCoinCommitMetadata> coins,
                                                        std::optional<int64_t> gold) {
  if (!sheets)
    return store.commitTransaction(accountId, characterId, version, std::move(rows), requestId, next, coins, gold);
  return commitOverStoredSheet(store, *sheets, std::move(accountId), std::move(characterId), version, std::move(rows),
                               std::move(requestId), std::move(next), coins, gold);
}

}  // namespace coin_purchase

using coin_purchase::rejected;

namespace {

// Gives null unless the list holds exactly one event and that is a purchase. The pointer refers to
// an event of the list, which has to be kept as long as the pointer is used.
const ShopPurchaseEvent* singlePurchase(const std::vector<SimEventPtr>& events) {
  return events.size() == 1 ? eventAs<ShopPurchaseEvent>(*events[0]) : nullptr;
}

// Gives no value if the list holds no refusal, which leaves the fallback reason to the caller.
std::optional<std::string> firstRefusal(const std::vector<SimEventPtr>& events) {
  for (const SimEventPtr& e : events)
    if (auto r = eventAs<ShopPurchaseRejectedEvent>(e)) return r->reason;
  return std::nullopt;
}

}  // namespace

// Keeps references to the world and the store and a pointer to the sheets, so all of them have to
// outlive the coordinator.
ShopPurchaseCoordinator::ShopPurchaseCoordinator(ActorLockTable& locks, HeadlessDungeonState& world,
                                                 AccountStashStore& store, std::function<int64_t()> nowMs,
                                                 CharacterSheetStore* sheets)
    : _world(world), _store(store), _sheets(sheets), _chain(locks, std::move(nowMs)) {}

// The queued work captures this, so the coordinator must also outlive every purchase it has
// accepted.
engine::Future<ShopPurchaseCoordinator::SimEvents> ShopPurchaseCoordinator::handle(const std::string& accountId,
                                                                                   const std::string& actorId,
                                                                                   const std::string& characterId,
                                                                                   const ShopBuyCartIntent& intent) {
  // Both the caller's ids and the vendor must fit. The result is passed to the chain along with
  // the request.
  const bool valid = coin_purchase::validCaller(accountId, actorId, characterId, intent.actorId, intent.requestId) &&
                     intent.vendorId == "personal";
  // Run once: the captured ids and cart move on into the work.
  return _chain.submit(valid, accountId, actorId, intent.requestId,
                       [this, accountId, actorId, characterId, intent](std::string key) mutable {
                         return _handleUnlocked(std::move(accountId), std::move(actorId), std::move(characterId),
                                                std::move(key), std::move(intent), true);
                       });
}

// Does one purchase from load to delivery. A conflict at the commit starts it over with fresh
// data, once, as the second run gets retryOnConflict as false.
engine::Future<ShopPurchaseCoordinator::SimEvents> ShopPurchaseCoordinator::_handleUnlocked(
    std::string accountId, std::string actorId, std::string characterId, std::string key, ShopBuyCartIntent intent,
    bool retryOnConflict) {
  // Refused before the store is touched, so nothing has to be undone.
  if (!_world.actorState(actorId)) co_return SimEvents{rejected(actorId, intent.requestId, "unknown_actor")};
  AccountStashSnapshot stash;
  try {
    stash = co_await _store.load(accountId);
  } catch (const StashStoreException&) {
    co_return SimEvents{rejected(actorId, intent.requestId, "account_service_unavailable")};
  }
  // Balance and version come from the same snapshot. If the stash changes after this, the commit
  // finds another version and fails instead of using an outdated balance.
  const int64_t balance = stash_fields::vyreCoins(stash);
  const int64_t version = stash_fields::version(stash);
  const SimEvents priced =
      ShopAuthority::applyShopBuyCartWithVyreCoins(intent, balance, _world, _world.shopAuthorityPorts());
  const ShopPurchaseEvent* offer = singlePurchase(priced);
  // The cart was refused, so nothing is committed and the refusal goes back with the wallet's
  // balance.
  if (!offer) co_return attachVyreWalletToRejections(priced, actorId, balance, intent.requestId);
  // Checked before the commit, since the code below reads both optional values without a further
  // test and relies on a balance that is not negative.
  if (offer->currencyId != "vyreCoins" || !offer->currencyAfter || *offer->currencyAfter < 0 || !offer->inventory)
    co_return SimEvents{rejected(actorId, intent.requestId, "invalid_purchase_result", balance)};
  // With a balance of 500 and 380 left after the cart, spent is 120: the commit stores 380 and
  // records a change of -120.
  const int64_t spent = balance - *offer->currencyAfter;
  // The bag as priced: when the commit finds it unchanged, the priced bag
  // is the live one plus the purchase and needs no second pricing.
  const std::vector<HeadlessInventoryEntry> pricedFrom = _world.actorState(actorId)->inventory;

  StashCommitResult committed;
  std::optional<int> failure;  // the store's code, 0 for none
  try {
    committed = co_await coin_purchase::commitWithStoredSheet(
        _store, _sheets, accountId, characterId, version, coin_purchase::sheetRows(*offer->inventory),
        intent.requestId, stash_fields::with(stash, version + 1, stash_fields::gold(stash), balance - spent),
        VyreCoinCommitMetadata{-spent}, std::nullopt);
  } catch (const StashStoreException& e) {
    // A failure without a code is kept as 0, so the optional still tells it from success. The
    // retry has to wait until the handler is left, as co_await is not allowed inside it.
    failure = e.code().value_or(0);
  }
  if (failure) {
    if (*failure == 409 && retryOnConflict)
      co_return co_await _handleUnlocked(accountId, actorId, characterId, key, intent, false);
    co_return SimEvents{rejected(actorId, intent.requestId,
                                 *failure == 409 ? "account_state_conflict" : "purchase_commit_failed", balance)};
  }
  // The earlier lookup is no longer valid after the waits; the actor may have left the world.
  HeadlessActor* buyer = _world.actorState(actorId);
  const int64_t after = stash_fields::vyreCoins(committed.snapshot);
  // The store has already committed this request id. The balance is brought up to date, but the
  // goods are not added again.
  if (committed.replayed) {
    if (buyer) buyer->vyreCoins = after;
    co_return SimEvents{rejected(actorId, intent.requestId, "duplicate_request", after)};
  }
  // Priced again over the live bag, with the balance the commit started
  // from, and applied at once: whatever the world did during the commit stays.
  const bool unchanged = buyer && buyer->inventory == pricedFrom;
  // The second pricing starts from after + spent, in the example 380 + 120 = 500. Starting from
  // 380 would charge for the cart twice and could refuse one that has been paid for.
  const SimEvents again = !buyer      ? SimEvents{}
                          : unchanged ? priced
                                      : ShopAuthority::applyShopBuyCartWithVyreCoins(intent, after + spent, _world,
                                                                                     _world.shopAuthorityPorts());
  const ShopPurchaseEvent* bought = singlePurchase(again);
  // The price must still equal what the commit took. If it differs, the goods are not handed over
  // and the coins go to the refund.
  if (!buyer || !bought || !bought->inventory || bought->currencySpent != spent) {
    // Named first: a temporary in the awaited call's arguments does not
    // survive the suspension with every compiler.
    std::string reason = buyer ? firstRefusal(again).value_or("purchase_commit_failed") : "unknown_actor";
    co_return co_await _refund(accountId, characterId, intent, spent, std::move(reason));
  }
  // There is no wait from the second pricing to here, so coins and bag change before anything else
  // can touch the actor.
  buyer->vyreCoins = after;
  HeadlessDungeonState::replaceActorInventory(*buyer, *bought->inventory);
  // Only a completed purchase is remembered; the refusals and refunds above return before this.
  _chain.remember(key);
  // The priced event already says what the commit left (the usual case):
  // sent as it is, without a copy of its bag.
  if (bought->requestId == intent.requestId && bought->currencyAfter == after) co_return again;
  // The event is shared and const, so a copy takes the request id and the committed balance.
  ShopPurchaseEvent out = *bought;
  out.requestId = intent.requestId;
  out.currencyAfter = after;
  co_return SimEvents{makeEvent(std::move(out))};
}

// Gives the coins back in a commit of its own and answers with the reason for which the purchase
// failed.
engine::Future<ShopPurchaseCoordinator::SimEvents> ShopPurchaseCoordinator::_refund(std::string accountId,
                                                                                    std::string characterId,
                                                                                    ShopBuyCartIntent intent,
                                                                                    int64_t coins,
                                                                                    std::string reason) {
  // The refund needs its own request id. Under the purchase's id the store would take it for a
  // replay and change nothing.
  const std::string refundId = std::string(coin_purchase::kRefundPrefix) + intent.requestId;
  // Another writer may touch the stash meanwhile: a few fresh tries.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::optional<int> failure;
    StashCommitResult done;
    try {
      const AccountStashSnapshot stash = co_await _store.load(accountId);
      const int64_t version = stash_fields::version(stash);
      const HeadlessActor* buyer = _world.actorState(intent.actorId);
      const std::vector<HeadlessInventoryEntry> bag = buyer ? buyer->inventory : std::vector<HeadlessInventoryEntry>{};
      done = co_await coin_purchase::commitWithStoredSheet(
          _store, _sheets, accountId, characterId, version, coin_purchase::sheetRows(bag), refundId,
          stash_fields::with(stash, version + 1, stash_fields::gold(stash), stash_fields::vyreCoins(stash)),
          VyreCoinCommitMetadata{coins}, std::nullopt);
    } catch (const StashStoreException& e) {
      failure = e.code().value_or(0);
    }
    // The coins are back, yet the answer is still a refusal, now carrying the balance the store
    // holds after the refund.
    if (!failure) {
      const int64_t balance = stash_fields::vyreCoins(done.snapshot);
      if (HeadlessActor* buyer = _world.actorState(intent.actorId)) buyer->vyreCoins = balance;
      co_return SimEvents{rejected(intent.actorId, intent.requestId, reason, balance)};
    }
    // Only a conflict is worth another try; any other failure ends the loop at once. A third
    // conflict ends it as well.
    if (*failure != 409) break;
  }
  // The coins were taken and not given back, so the account and the amount are logged. The player
  // is told that the commit failed, without a balance.
  WorldSimLog::error("personal shop refund failed accountId=" + accountId, std::to_string(coins) + " coins");
  co_return SimEvents{rejected(intent.actorId, intent.requestId, "purchase_commit_failed")};
}

}  // namespace vorthune
