/*
 * Runs auction house requests as load, apply, compare and commit. handle() checks a request and
 * queues it on the chain. _handleUnlocked() then loads the market, aligns the live actor with the
 * stores, and lets MarketplaceAuthority change both that actor and a working copy of the market.
 * The commit is built purely from the differences between the state before and after the rules, so
 * the comparison helpers at the top decide what gets written. A request id the store already holds
 * is answered by _durableReplaySnapshot() with the current market instead of being applied again.
 */
#include "net/marketplace_coordinator.h"

#include <algorithm>

#include "core/codec/wire_text.h"
#include "core/json.h"
#include "core/world_sim_log.h"
#include "net/shop_purchase_coordinator.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/marketplace_store.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_economy.h"
#include "sim/shops/marketplace_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

using Bag = std::vector<HeadlessInventoryEntry>;

SimEventPtr rejected(const std::string& actorId, const std::string& reason) {
  return makeEvent(MarketplaceRejectedEvent{.actorId = actorId, .reason = reason});
}

// Order counts: the same entries in another order are a different bag. A missing attack element
// equals an empty one.
bool sameInventory(const Bag& a, const Bag& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const HeadlessInventoryEntry &x = a[i], &y = b[i];
    if (x.itemClassId != y.itemClassId || x.count != y.count || x.itemInstanceId != y.itemInstanceId ||
        x.enhanceLevel != y.enhanceLevel || x.materialTier != y.materialTier ||
        x.attackElement.value_or("") != y.attackElement.value_or(""))
      return false;
  }
  return true;
}
// With equal sizes, finding every id of `a` in `b` proves both hold the same ids, so one pass is
// enough. sameInbox() relies on the same argument.
bool sameOffers(const MarketplaceState& a, const MarketplaceState& b) {
  if (a.offers.size() != b.offers.size()) return false;
  for (const auto& [id, o] : a.offers) {
    const MarketplaceOffer* other = b.offers.find(id);
    if (!other || other->status != o.status || other->remainingQuantity != o.remainingQuantity) return false;
  }
  return true;
}
bool sameParcel(const MarketplaceInboxEntry& a, const MarketplaceInboxEntry& b) {
  return a.gold == b.gold && a.vyreCoins == b.vyreCoins && a.items.size() == b.items.size();
}
bool sameInbox(const MarketplaceState& a, const MarketplaceState& b) {
  if (a.inbox.size() != b.inbox.size()) return false;
  for (const auto& [id, p] : a.inbox) {
    const MarketplaceInboxEntry* other = b.inbox.find(id);
    if (!other || !sameParcel(p, *other)) return false;
  }
  return true;
}

// Pairs each new or changed offer with the quantity it had when loaded, or nullopt if it was not
// there. An offer loaded with 5 remaining and filled for 2 goes out with 3 remaining and 5 as the
// earlier quantity. Escrow amounts count as a change here too. Offers found only in `loaded`
// produce nothing.
std::vector<MarketplaceOfferMutation> offerMutations(const MarketplaceState& loaded, const MarketplaceState& working) {
  std::vector<MarketplaceOfferMutation> out;
  for (const auto& [id, o] : working.offers) {
    const MarketplaceOffer* before = loaded.offers.find(id);
    if (before && before->status == o.status && before->remainingQuantity == o.remainingQuantity &&
        before->escrowGold == o.escrowGold && before->escrowVyreCoins == o.escrowVyreCoins)
      continue;
    out.push_back(MarketplaceOfferMutation{
        o, before ? std::optional<int64_t>(before->remainingQuantity) : std::nullopt});
  }
  return out;
}

// One rejection among several events marks the whole answer as refused; null events are skipped.
bool isRejection(const SimEvents& events) {
  return std::any_of(events.begin(), events.end(),
                     [](const SimEventPtr& e) { return e && e->kind() == SimEventKind::marketplaceRejected; });
}

}  // namespace

MarketplaceCoordinator::MarketplaceCoordinator(ActorLockTable& locks, HeadlessDungeonState& world,
                                               MarketplaceStore& market, CharacterSheetStore& sheets,
                                               AccountStashStore& stashes, std::function<int64_t()> nowMs)
    : _world(world), _market(market), _sheets(sheets), _stashes(stashes), _chain(locks, std::move(nowMs)) {}

engine::Future<MarketplaceCoordinator::SimEvents> MarketplaceCoordinator::handle(
    const std::string& accountId, const std::string& actorId, const std::string& characterId,
    const SimIntentPtr& intent, Checkpoint checkpoint, const std::string& token) {
  // The cast is valid only after the kind check. A null or foreign intent leaves `request` null,
  // which the next condition must test first because its other parts dereference it.
  const auto* request = intent && isMarketplaceIntentKind(intent->kind())
                            ? static_cast<const MarketplaceIntent*>(intent.get())
                            : nullptr;
  if (!request || request->actorId != actorId || accountId.empty() || characterId.empty() ||
      codec::trimWhiteSpace(request->requestId).empty() || request->requestId.starts_with(kExpiryPrefix))
    return engine::Future<SimEvents>::value({rejected(actorId, "invalid_request")});
  // Per character: the account's other character sending the same id is
  // answered from the store (a fresh snapshot), never with these events.
  std::string key = AccountPurchaseChain::requestKey(accountId, characterId + ":" + request->requestId);
  // A resent id that is still remembered is answered here, without waiting in line or for the
  // actor lock.
  if (std::optional<SimEvents> kept = _chain.recall(key)) return engine::Future<SimEvents>::value(std::move(*kept));
  // The work may run after handle() has returned, so the lambda owns copies of everything instead
  // of keeping the caller's references.
  return _chain.run(accountId, actorId,
                    [this, accountId, actorId, characterId, key, intent, checkpoint = std::move(checkpoint), token] {
                      return _handleUnlocked(accountId, actorId, characterId, key, intent, checkpoint, token);
                    });
}

// Parameters are taken by value because the coroutine frame must keep them alive across every
// co_await.
engine::Future<MarketplaceCoordinator::SimEvents> MarketplaceCoordinator::_handleUnlocked(
    std::string accountId, std::string actorId, std::string characterId, std::string replayKey, SimIntentPtr intent,
    Checkpoint checkpoint, std::string token) {
  const auto& request = static_cast<const MarketplaceIntent&>(*intent);
  // Read when the request's turn comes, so time spent in line does not count towards
  // kCommitDeadlineMs.
  const int64_t startedMs = _chain.now();
  if (!_world.actorState(actorId)) co_return SimEvents{rejected(actorId, "unknown_actor")};

  MarketplaceState loaded;
  try {
    MarketplaceLoadScope scope{.now = codec::WireTime::fromEpochMs(startedMs)};
    if (intent->kind() == SimIntentKind::fillMarketplaceOffer)
      scope.offerId = static_cast<const FillMarketplaceOfferIntent&>(request).offerId;
    else if (intent->kind() == SimIntentKind::cancelMarketplaceOffer)
      scope.offerId = static_cast<const CancelMarketplaceOfferIntent&>(request).offerId;
    loaded = co_await _market.load(characterId, scope);
  } catch (const std::exception& e) {
    WorldSimLog::warn("marketplace load failed characterId=" + characterId + ": " + e.what());
    co_return SimEvents{rejected(actorId, "account_service_unavailable")};
  }

  // Bag and gold as stored, coins as the stash holds them.
  int64_t sheetRevision = 0;
  int64_t stashVersion = 1;
  try {
    // Without a token the checkpoint and the sheet are skipped: the live bag is used as it is,
    // sheetRevision stays 0, and only the coins are aligned.
    if (!token.empty()) {
      bool checkedIn = false;
      // A missing checkpoint counts as a failed one. Either ends the request before the live bag
      // is replaced by the stored one.
      if (checkpoint) checkedIn = co_await checkpoint();
      if (!checkedIn) co_return SimEvents{rejected(actorId, "account_service_unavailable")};
      std::optional<CharacterSheetStore::Sheet> sheet = co_await _sheets.load(accountId, characterId, token);
      if (sheet) {
        sheetRevision = items::sheetRevisionFrom(*sheet);
        // The actor is looked up again after each wait, since it may have left the world
        // meanwhile; a pointer taken earlier could be stale.
        if (HeadlessActor* a = _world.actorState(actorId))
          HeadlessDungeonState::replaceActorInventory(*a, items::inventoryFromSheet(*sheet));
      }
    }
    const AccountStashSnapshot stash = co_await _stashes.load(accountId);
    stashVersion = stash_fields::version(stash);
    if (HeadlessActor* a = _world.actorState(actorId)) a->vyreCoins = stash_fields::vyreCoins(stash);
  } catch (const std::exception& e) {
    // An unreadable stored sheet or stash fails the request; it stays as stored.
    WorldSimLog::warn("marketplace alignment failed characterId=" + characterId + ": " + e.what());
    co_return SimEvents{rejected(actorId, "account_service_unavailable")};
  }

  // Applying a committed id a second time would charge or pay the character twice. Browsing skips
  // this check.
  if (intent->kind() != SimIntentKind::browseMarketplace) {
    bool committed = false;
    try {
      committed = co_await _market.isRequestCommitted(accountId, request.requestId);
    } catch (const std::exception&) {
      co_return SimEvents{rejected(actorId, "account_service_unavailable")};
    }
    if (committed) co_return co_await _durableReplaySnapshot(accountId, actorId, characterId, request.requestId, token);
  }

  // From here until the commit is awaited there is no co_await. The before and after values
  // therefore hold just what the rules did, and `actor` can be used without another lookup. Adding
  // a wait in between would break both.
  HeadlessActor* actor = _world.actorState(actorId);
  if (!actor) co_return SimEvents{rejected(actorId, "unknown_actor")};
  const int64_t goldBefore = actor->gold, coinsBefore = actor->vyreCoins;
  const Bag bagBefore = actor->inventory;

  // The rules change `working` only; `loaded` stays untouched as the baseline for the commit.
  MarketplaceState working = loaded;
  SimEvents events;
  {
    MarketplaceAuthority rules(working, [this] { return codec::WireTime::fromEpochMs(_chain.now()); },
                               &_market.listed());
    events = rules.apply(request, _world, accountId, characterId);
  }
  const int64_t goldAfter = actor->gold, coinsAfter = actor->vyreCoins;
  const Bag bagAfter = actor->inventory;

  // A refusal may still have changed the market by expiring offers, so being refused and having
  // something to commit are tracked separately.
  const bool refused = isRejection(events);
  const bool bagChanged = !sameInventory(bagAfter, bagBefore);
  const bool marketChanged = working.goldBurned != loaded.goldBurned || !sameOffers(loaded, working) ||
                             !sameInbox(loaded, working);
  const bool goldChanged = goldAfter != goldBefore, coinsChanged = coinsAfter != coinsBefore;
  const bool changed = marketChanged || goldChanged || coinsChanged || bagChanged;

  // Takes back what the rules did to the character and nothing else: the
  // world may have moved its gold, coins or bag since.
  auto restore = [&] {
    HeadlessActor* live = _world.actorState(actorId);
    if (!live) return;
    // Gold 500 before and 300 after the rules, then 50 earned during the commit, makes 350; adding
    // back 200 gives 550. Writing 500 would lose the 50.
    live->gold += goldBefore - goldAfter;
    live->vyreCoins += coinsBefore - coinsAfter;
    // A bag has no such difference to add back, so it is reset only if it is still exactly as the
    // rules left it. Otherwise the world's later change stays.
    if (bagChanged && sameInventory(live->inventory, bagAfter))
      HeadlessDungeonState::replaceActorInventory(*live, bagBefore);
  };

  // Nothing to store: the answer goes out without a commit and is not remembered, so the same id
  // is worked out afresh next time.
  if (!changed) {
    if (refused) restore();
    co_return events;
  }

  MarketplaceCommitRequest commit;
  commit.accountId = accountId;
  commit.characterId = characterId;
  // A refusal's expiries commit under a key of their own: the refused id
  // must stay free, or a later try of it would be answered as committed.
  commit.requestId = refused ? std::string(kExpiryPrefix) + MarketplaceIds::inbox() : request.requestId;
  // An expected revision is set only for the side that changes. A request moving only coins
  // carries the stash version and no sheet revision.
  if (goldChanged || bagChanged) commit.expectedSheetRevision = sheetRevision;
  if (coinsChanged) commit.expectedStashVersion = stashVersion;
  if (bagChanged) commit.inventory = coin_purchase::sheetRows(bagAfter);
  if (goldChanged) commit.gold = goldAfter;
  if (coinsChanged) commit.vyreCoins = coinsAfter;
  commit.offerMutations = offerMutations(loaded, working);
  for (const auto& [id, p] : working.inbox) {
    const MarketplaceInboxEntry* before = loaded.inbox.find(id);
    if (!before || !sameParcel(*before, p)) commit.inboxUpserts.push_back(p);
  }
  // Parcels that were loaded but are gone from the working copy have to be named, as the upserts
  // above list only those still present.
  for (const auto& [id, p] : loaded.inbox)
    if (!working.inbox.contains(id)) commit.removedInboxIds.push_back(id);
  // Sent as a difference, not a total: 1000 loaded and 1020 after the rules sends 20.
  commit.goldBurnedDelta = working.goldBurned - loaded.goldBurned;

  // Last point at which giving up costs nothing, because nothing has been written yet. Exactly
  // 30000 ms already counts as too late.
  if (_chain.now() - startedMs >= kCommitDeadlineMs) {
    restore();
    co_return SimEvents{rejected(actorId, "purchase_commit_failed")};
  }
  MarketplaceCommitResult result;
  std::optional<std::string> failure;
  try {
    result = co_await _market.commit(std::move(commit));
  } catch (const MarketplaceStoreException& e) {
    // Only code 409 is reported as a conflict of account state; other store errors become the
    // general commit failure.
    failure = e.code() == 409 ? "account_state_conflict" : "purchase_commit_failed";
    WorldSimLog::warn("marketplace commit refused characterId=" + characterId + ": " + e.what());
  } catch (const std::exception& e) {
    failure = "purchase_commit_failed";
    WorldSimLog::error("marketplace commit failed characterId=" + characterId, e.what());
  }
  if (failure) {
    restore();
    co_return SimEvents{rejected(actorId, *failure)};
  }
  // The store already had this id, so what the rules just did to the actor belongs to no commit
  // and must be undone before answering. The remembered events are preferred; a fresh snapshot is
  // the fallback.
  if (result.replayed) {
    restore();
    if (std::optional<SimEvents> kept = _chain.recall(replayKey)) co_return *kept;
    co_return co_await _durableReplaySnapshot(accountId, actorId, characterId, request.requestId, token);
  }
  // Remembered only after the commit succeeded, so a failed request can be tried again under the
  // same id.
  if (!refused) _chain.remember(replayKey, events);
  co_return events;
}

// Aligns the live actor with the stored sheet and coins, then answers as if the market had been
// browsed.
engine::Future<MarketplaceCoordinator::SimEvents> MarketplaceCoordinator::_durableReplaySnapshot(
    std::string accountId, std::string actorId, std::string characterId, std::string requestId, std::string token) {
  if (!token.empty()) {
    std::optional<CharacterSheetStore::Sheet> sheet = co_await _sheets.load(accountId, characterId, token);
    if (HeadlessActor* a = _world.actorState(actorId); a && sheet) {
      // Gold is overwritten only if the sheet holds it as an integer; otherwise the live amount
      // stays.
      if (std::optional<int64_t> gold = json::asInt(sheet->if_contains("gold"))) a->gold = *gold;
      HeadlessDungeonState::replaceActorInventory(*a, items::inventoryFromSheet(*sheet));
    }
  }
  const AccountStashSnapshot stash = co_await _stashes.load(accountId);
  if (HeadlessActor* a = _world.actorState(actorId)) a->vyreCoins = stash_fields::vyreCoins(stash);
  // Named, not a temporary of the co_await: GCC 12 frees such a temporary twice.
  const MarketplaceLoadScope scope{.now = codec::WireTime::fromEpochMs(_chain.now())};
  // This copy is never committed, so whatever the rules change in it is dropped with it.
  MarketplaceState state = co_await _market.load(characterId, scope);
  BrowseMarketplaceIntent browse;
  browse.actorId = actorId;
  browse.requestId = requestId;
  MarketplaceAuthority rules(state, [this] { return codec::WireTime::fromEpochMs(_chain.now()); },
                             &_market.listed());
  co_return rules.apply(browse, _world, accountId, characterId);
}

}  // namespace vorthune
