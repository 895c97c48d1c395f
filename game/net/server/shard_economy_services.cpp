/*
 * Routes a shard's economy requests to the coordinator for each kind: stash, shop, gamble, night
 * reign, market and trade. The coordinators share one set of actor locks and one stash store, so
 * they must all be built from the same members. An intent of the wrong type, or a service that was
 * not configured, yields none() instead of an error. Trading starts only with attachShard, which
 * also supplies the live callers that the trade coordinator asks this object about.
 */
#include "net/server/shard_economy_services.h"

#include "save/account_stash_store.h"
#include "sim/items/item_row.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intent_shop.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// A schedule given in the options takes the place of the one built on this world. Sheets, market,
// trades and the gamble ledger may be absent, and the methods below check for what they need.
ShardEconomyServices::ShardEconomyServices(HeadlessDungeonState& world, AccountStashStore& stashes, Options options)
    : _stashes(stashes),
      _worldSchedule(world),
      _shop(_locks, world, stashes, options.nowMs, options.sheets),
      _nightReign(_locks, world, stashes, options.schedule ? options.schedule : &_worldSchedule, options.nowMs),
      _stash(_locks, world, stashes, {}, options.nowMs, options.sheets),
      _gambleLedger(std::move(options.gambleLedger)),
      _gamble(
          world, [ledger = _gambleLedger] { return ledger; },
          GambleCoordinator::Options{.actorLocks = &_locks, .nowMs = options.nowMs}),
      _world(world),
      _sheets(options.sheets),
      _tradeStore(options.trades),
      _nowMs(options.nowMs) {
  // The market coordinator takes both stores by reference, so it is built only when both are
  // given; otherwise marketplace() answers none().
  if (options.market && options.sheets)
    _market = std::make_unique<MarketplaceCoordinator>(_locks, world, *options.market, *options.sheets, stashes,
                                                       options.nowMs);
}

engine::Future<int64_t> ShardEconomyServices::loadVyreCoins(const std::string& accountId) {
  return _stashes.load(accountId).then([](AccountStashSnapshot s) { return stash_fields::vyreCoins(s); });
}

engine::Future<std::optional<AccountStashSnapshot>> ShardEconomyServices::loadStash(const std::string& accountId) {
  return _stashes.load(accountId).then([](AccountStashSnapshot s) { return std::optional<AccountStashSnapshot>(s); });
}

engine::Future<void> ShardEconomyServices::commitCrystalReturn(const std::string& accountId,
                                                               const std::string& characterId, int64_t version,
                                                               const std::vector<HeadlessInventoryEntry>& bag,
                                                               const AccountStashSnapshot& next) {
  // The stash and the bag it leaves in one transaction where the store
  // keeps the sheets: a crash between them must neither lose nor copy a crystal.
  const std::string requestId = "crystal-slots-" + items::ItemInstanceIds::generate();
  return coin_purchase::commitWithStoredSheet(_stashes, _sheets, accountId, characterId, version,
                                              coin_purchase::sheetRows(bag), requestId, next, std::nullopt,
                                              std::nullopt)
      .then([](StashCommitResult) {});
}

engine::Future<SimEvents> ShardEconomyServices::stash(const ShardCaller& caller, const SimIntentPtr& intent) {
  return _stash.handle(caller.accountId, caller.actorId, caller.characterId, intent);
}

engine::Future<SimEvents> ShardEconomyServices::personalShop(const ShardCaller& caller, const SimIntentPtr& intent) {
  const auto* cart = intent ? intentAs<ShopBuyCartIntent>(*intent) : nullptr;
  if (!cart) return none();
  return _shop.handle(caller.accountId, caller.actorId, caller.characterId, *cart);
}

// Without a ledger no intent counts as a gamble here, whatever its type.
bool ShardEconomyServices::gambleHandles(const SimIntent& intent) const {
  return _gambleLedger && GambleCoordinator::handles(intent);
}

engine::Future<SimEvents> ShardEconomyServices::gamble(const ShardCaller& caller, const SimIntentPtr& intent) {
  const auto* roll = intent ? intentAs<QuestMasterUtilityIntent>(*intent) : nullptr;
  // The account comes from the caller but the actor from the roll itself. The two must agree, or a
  // caller could roll for another player's actor.
  if (!roll || roll->actorId != caller.actorId) return none();
  return _gamble.handle(caller.accountId, *roll);
}

engine::Future<SimEvents> ShardEconomyServices::nightReignPurchase(const ShardCaller& caller,
                                                                   const SimIntentPtr& intent) {
  const auto* call = intent ? intentAs<BuyNightReignIntent>(*intent) : nullptr;
  if (!call) return none();
  return _nightReign.handle(caller.accountId, caller.actorId, caller.characterId, *call);
}

}  // namespace vorthune

namespace vorthune {

engine::Future<SimEvents> ShardEconomyServices::marketplace(const ShardCaller& caller, const SimIntentPtr& intent,
                                                            std::function<engine::Future<bool>()> checkpoint) {
  if (!_market) return none();
  return _market->handle(caller.accountId, caller.actorId, caller.characterId, intent, std::move(checkpoint),
                         caller.sessionToken);
}

// Must run before participant, sessionToken or checkpoint, which use _presence without a null
// check. The presence is kept as a plain pointer and has to outlive its use here.
void ShardEconomyServices::attachShard(ShardPresence& presence) {
  _presence = &presence;
  if (!_sheets || !_tradeStore) return;
  TradeAuthority::Clock nowUs;
  // The trade clock counts microseconds while the given clock counts milliseconds, so a reading of
  // 5 becomes 5000. Without a given clock, nowUs is passed on empty.
  if (_nowMs) nowUs = [now = _nowMs] { return now() * 1000; };
  _trade = std::make_unique<TradeCoordinator>(_locks, _world, *_sheets, _stashes, *_tradeStore,
                                              static_cast<TradeParties&>(*this), std::move(nowUs));
}

// Only an actor with a live caller can take part in a trade; for any other the result is empty.
std::optional<TradeParticipant> ShardEconomyServices::participant(const std::string& actorId) const {
  std::optional<ShardCaller> c = _presence->liveCaller(actorId);
  if (!c) return std::nullopt;
  return TradeParticipant{c->accountId, c->characterId, true};
}

// Presence is asked by actor id but the trade knows the character id, so the world's actors are
// searched for a live caller playing that character. The result is empty if there is none.
std::optional<std::string> ShardEconomyServices::sessionToken(const std::string& characterId) const {
  for (const auto& [id, actor] : _world.actors) {
    std::optional<ShardCaller> c = _presence->liveCaller(id);
    if (c && c->characterId == characterId) return c->sessionToken;
  }
  return std::nullopt;
}

engine::Future<bool> ShardEconomyServices::checkpoint(const std::string& actorId) {
  return _presence->checkpointActor(actorId);
}

engine::Future<SimEvents> ShardEconomyServices::trade(const ShardCaller& caller, const SimIntentPtr& intent) {
  if (!_trade) return none();
  return _trade->handle(caller.accountId, caller.actorId, intent);
}

SimEvents ShardEconomyServices::cancelTradesOf(const std::string& actorId) {
  // With trading not set up there is nothing to cancel, and the caller gets an empty event list.
  return _trade ? _trade->cancelForDisconnected(actorId) : SimEvents{};
}

// True only while the trade this actor belongs to is being committed; an actor without a session,
// or a shard without trading, gives false.
bool ShardEconomyServices::tradeCommitting(const std::string& actorId) const {
  if (!_trade) return false;
  const TradeSession* s = _trade->authority().sessionFor(actorId);
  return s && _trade->authority().isCommitting(s->tradeId);
}

}  // namespace vorthune
