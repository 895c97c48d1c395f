#include "net/stash_coordinator.h"

#include "core/ascii_text.h"
#include "core/world_sim_log.h"
#include "net/shop_purchase_coordinator.h"
#include "save/account_stash_store.h"
#include "sim/items/bag_rules.h"
#include "sim/items/equip_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_policy.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_item_refs.h"

namespace vorthune {

namespace {

SimEventPtr stashError(const std::string& actorId, StashResultCode code,
                       std::optional<std::string> message = std::nullopt) {
  StashErrorEvent e;
  e.actorId = actorId;
  e.code = code;
  e.message = std::move(message);
  return makeEvent(std::move(e));
}

// The stash a proposal is stored as: its tabs and stash gold under the new
// version, with the coin balance as loaded (no stash rule moves coins).
AccountStashSnapshot toCommit(const StashMutationCandidate& c, const AccountStashSnapshot& loaded) {
  const int64_t version = c.nextVersion.value_or(stash_fields::version(loaded));
  return stash_fields::with(c.snapshot, version, stash_fields::gold(c.snapshot), stash_fields::vyreCoins(loaded));
}

bool movesItems(SimIntentKind k) {
  return k != SimIntentKind::stashGoldDeposit && k != SimIntentKind::stashGoldWithdraw &&
         k != SimIntentKind::stashExpand && k != SimIntentKind::openStash;
}

}  // namespace

StashCoordinator::StashCoordinator(ActorLockTable& locks, HeadlessDungeonState& world, AccountStashStore& store,
                                   StashAuthority::TileGid gidAt, std::function<int64_t()> nowMs,
                                   CharacterSheetStore* sheets)
    : _world(world),
      _store(store),
      _sheets(sheets),
      _gidAt(gidAt ? std::move(gidAt)
                   : StashAuthority::TileGid([&world](int64_t f, int64_t x, int64_t y) {
                       return world.stashGidAt(f, x, y);
                     })),
      _chain(locks, std::move(nowMs)) {}

engine::Future<StashCoordinator::SimEvents> StashCoordinator::handle(const std::string& accountId,
                                                                     const std::string& actorId,
                                                                     const std::string& characterId,
                                                                     const SimIntentPtr& intent) {
  const auto* request = intent && isStashIntent(intent->kind()) ? static_cast<const StashIntent*>(intent.get())
                                                                : nullptr;
  if (!request || request->actorId != actorId || accountId.empty() || characterId.empty() ||
      ascii_text::trimBlanks(request->requestId).empty() || request->requestId.starts_with(kUndoPrefix))
    return engine::Future<SimEvents>::value({stashError(actorId, StashResultCode::invalidItem)});
  // Per character: another character of the account sending the same id
  // runs its own request (which the store then refuses as a cross replay).
  std::string key = AccountPurchaseChain::requestKey(accountId, characterId + ":" + request->requestId);
  if (std::optional<SimEvents> kept = _chain.recall(key)) return engine::Future<SimEvents>::value(std::move(*kept));
  return _chain.run(accountId, actorId, [this, accountId, actorId, characterId, key, intent] {
    return _handleUnlocked(accountId, actorId, characterId, key, intent);
  });
}

StashCoordinator::SimEvents StashCoordinator::_updated(const std::string& actorId, const AccountStashSnapshot& stash,
                                                       bool withGold, bool itemsMoved) const {
  const HeadlessActor* actor = _world.actorState(actorId);
  StashUpdatedEvent u;
  u.actorId = actorId;
  u.code = StashResultCode::ok;
  u.stash = stash;
  if (actor) {
    for (const HeadlessInventoryEntry& row : actor->inventory) u.inventory.push_back(SheetInventoryRow{row});
    if (withGold) u.gold = actor->gold;
  }
  SimEvents out{makeEvent(std::move(u))};
  if (itemsMoved && actor) {
    out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(actorId, itemRefOf(*_world.actorState(actorId)))));
  }
  return out;
}

engine::Future<StashCoordinator::SimEvents> StashCoordinator::_handleUnlocked(std::string accountId,
                                                                              std::string actorId,
                                                                              std::string characterId,
                                                                              std::string key, SimIntentPtr intent) {
  const auto& request = static_cast<const StashIntent&>(*intent);
  const HeadlessActor* actor = _world.actorState(actorId);
  if (!actor) co_return SimEvents{stashError(actorId, StashResultCode::invalidItem)};
  AccountStashSnapshot loaded;
  try {
    loaded = co_await _store.load(accountId);
  } catch (const StashStoreException& e) {
    // An unreadable stored stash fails the request and stays as stored.
    co_return SimEvents{stashError(actorId, StashResultCode::invalidItem, e.message())};
  }
  actor = _world.actorState(actorId);
  if (!actor) co_return SimEvents{stashError(actorId, StashResultCode::invalidItem)};
  const int64_t bagSize = items::BackpackUpgrade::sizeFor(actor->storyFlags);
  const StashMutationCandidate proposal = StashAuthority::applyIntent(*actor, request, bagSize, loaded, _gidAt);
  if (proposal.code != StashResultCode::ok) co_return SimEvents{stashError(actorId, proposal.code)};
  const SimIntentKind kind = intent->kind();
  if (kind == SimIntentKind::openStash) co_return _updated(actorId, loaded, true, false);

  const AccountStashSnapshot next = toCommit(proposal, loaded);
  const bool withGold = proposal.gold.has_value();
  // What the rules decided from: unchanged after the commit, the proposal is
  // the live character's and is installed as it is.
  const std::vector<HeadlessInventoryEntry> bagBefore = actor->inventory;
  const int64_t goldBefore = actor->gold;
  StashCommitResult committed;
  std::optional<StashStoreException> failure;
  try {
    committed = co_await coin_purchase::commitWithStoredSheet(
        _store, _sheets, accountId, characterId, stash_fields::version(loaded),
        coin_purchase::sheetRows(proposal.inventory), request.requestId, next, std::nullopt, proposal.gold);
  } catch (const StashStoreException& e) {
    failure = e;
  }
  if (failure) {
    if (failure->code() == 409) co_return SimEvents{stashError(actorId, StashResultCode::mergeFailed)};
    co_return SimEvents{stashError(actorId, StashResultCode::invalidItem, failure->message())};
  }
  HeadlessActor* live = _world.actorState(actorId);
  if (committed.replayed) {
    // Committed before (its first run's answer was forgotten, or it is still
    // in line twice): nothing moves again, and the character stays as it is
    // now rather than as the store last saw it.
    if (std::optional<SimEvents> kept = _chain.recall(key)) co_return *kept;
    SimEvents out = _updated(actorId, committed.snapshot, withGold, movesItems(kind));
    _chain.remember(key, out);
    co_return out;
  }
  std::optional<StashMutationCandidate> install;
  if (live && live->inventory == bagBefore && live->gold == goldBefore) {
    install = proposal;
  } else if (live) {
    // The world moved on during the commit: decided again over the live
    // character, the request must put the stash where the commit did.
    StashMutationCandidate again =
        StashAuthority::applyIntent(*live, request, items::BackpackUpgrade::sizeFor(live->storyFlags), loaded, _gidAt);
    if (again.code == StashResultCode::ok && toCommit(again, loaded) == next) install = std::move(again);
  }
  if (!install) {
    // The rows the store keeps for the character are its live bag: nothing
    // of it was taken.
    co_await _undo(accountId, characterId, request.requestId,
                   coin_purchase::sheetRows(live ? live->inventory : bagBefore),
                   withGold ? std::optional<int64_t>(live ? live->gold : goldBefore) : std::nullopt, loaded,
                   committed.snapshot);
    co_return SimEvents{stashError(actorId, StashResultCode::mergeFailed)};
  }
  HeadlessDungeonState::replaceActorInventory(*live, install->inventory);
  if (install->gold) live->gold = *install->gold;
  SimEvents out = _updated(actorId, committed.snapshot, withGold, movesItems(kind));
  _chain.remember(key, out);
  co_return out;
}

engine::Future<bool> StashCoordinator::_undo(std::string accountId, std::string characterId, std::string requestId,
                                             std::vector<boost::json::object> rows, std::optional<int64_t> gold,
                                             AccountStashSnapshot loaded, AccountStashSnapshot committed) {
  // Only this request's own change is taken back: the stash as loaded, under
  // the next version, and only while nothing else has written it since.
  const int64_t version = stash_fields::version(committed);
  const AccountStashSnapshot back = stash_fields::with(loaded, version + 1, stash_fields::gold(loaded),
                                                       stash_fields::vyreCoins(committed));
  try {
    const std::string undoId = std::string(kUndoPrefix) + requestId;
    co_await coin_purchase::commitWithStoredSheet(_store, _sheets, accountId, characterId, version, std::move(rows),
                                                  undoId, back, std::nullopt, gold);
    co_return true;
  } catch (const std::exception& e) {
    WorldSimLog::error("stash undo failed accountId=" + accountId + " requestId=" + requestId, e.what());
  }
  co_return false;
}

}  // namespace vorthune
