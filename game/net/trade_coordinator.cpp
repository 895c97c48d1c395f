/*
 * Answers trade intents by asking one trade authority for a verdict and turning that verdict into
 * events for one or both players. Intents other than a confirmation are settled synchronously in
 * one call. A confirmation is a coroutine that queues behind the pair's earlier ones, saves and
 * loads both characters, has the exchange checked, commits it to the store and then copies the
 * committed sheets into the live world. Session pointers do not survive a wait or a call that may
 * end the trade, so the code copies the session or looks it up again, comparing its nonce.
 */
#include "net/trade_coordinator.h"

#include <algorithm>
#include <set>

#include "core/ascii_text.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/trade_transaction_store.h"
#include "sim/items/inventory_sync.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intent_policy.h"
#include "sim/server/character_lease_store.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// The key a confirmation's reply is kept under: account, character (its
// actor on the shard) and request id.
std::string replyKey(const std::string& accountId, const std::string& actorId, const std::string& requestId) {
  // Actor "a1" sending request "r7" is keyed as "a1:r7" under its account. The lookup in `handle`
  // and the store at the end of a commit both build the key here, so the two cannot drift apart.
  return AccountPurchaseChain::requestKey(accountId, actorId + ":" + requestId);
}

SimEventPtr tradeError(const std::string& actorId, TradeResultCode code,
                       std::optional<std::string> message = std::nullopt) {
  return makeEvent(TradeErrorEvent{.actorId = actorId, .code = code, .message = std::move(message)});
}

// `tradeId` is left out for a declined request, since no session was opened for it, and for a
// partner's disconnect.
SimEventPtr cancelled(const std::string& actorId, const std::string& reason,
                      std::optional<std::string> tradeId = std::nullopt) {
  return makeEvent(TradeCancelledEvent{.actorId = actorId, .reason = reason, .tradeId = std::move(tradeId)});
}

// Gold as a stored sheet holds it. A missing field or a value of another kind reads as 0, and a
// fraction is cut toward zero, so 12.9 gives 12.
int64_t sheetGold(const boost::json::object& sheet) {
  const boost::json::value* v = sheet.if_contains("gold");
  if (!v) return 0;
  if (v->is_int64()) return v->as_int64();
  if (v->is_double()) return static_cast<int64_t>(v->as_double());
  return 0;
}

}  // namespace

// `_nowUs` is declared before `_trades` and `_chain`, so it is already set when they are built
// from it; the parameter has been moved from by then. The chain counts in milliseconds, so its
// clock divides by 1000: 5,000,000 µs becomes 5,000 ms. With no clock given, the chain gets an
// empty function and uses its own default.
TradeCoordinator::TradeCoordinator(ActorLockTable& locks, HeadlessDungeonState& world, CharacterSheetStore& sheets,
                                   AccountStashStore& stashes, TradeTransactionStore& store, TradeParties& parties,
                                   TradeAuthority::Clock nowUs)
    : _locks(locks),
      _world(world),
      _sheets(sheets),
      _stashes(stashes),
      _store(store),
      _parties(parties),
      _nowUs(std::move(nowUs)),
      _trades(_nowUs),
      _chain(locks, _nowUs ? std::function<int64_t()>([clock = _nowUs] { return clock() / 1000; })
                           : std::function<int64_t()>()) {}

// Microseconds, the unit of the authority's clock; the wall clock gives milliseconds and is scaled
// up to match.
int64_t TradeCoordinator::now() const { return _nowUs ? _nowUs() : utcNowMilliseconds() * 1000; }

// An actor that is not in the world still gets a displayable name, so building an event does not
// depend on its presence.
std::string TradeCoordinator::nameOf(const std::string& actorId) const {
  const HeadlessActor* a = _world.actorState(actorId);
  return a ? a->name : "Adventurer";
}

// An empty id, an unknown actor and a participant marked as not connected all count as
// disconnected.
bool TradeCoordinator::isConnected(const std::string& actorId) const {
  if (actorId.empty()) return false;
  const auto p = _parties.participant(actorId);
  return p && p->connected;
}

// One event per player, initiator first, each from its viewer's side. If the initiator offers 50
// gold and the partner 0, the initiator reads self 50 and partner 0, and the partner reads the
// reverse. Both carry the same offer revision.
TradeCoordinator::SimEvents TradeCoordinator::updatedEvents(const TradeSession& s) const {
  SimEvents out;
  for (const std::string& viewer : {s.initiatorActorId, s.partnerActorId}) {
    const TradeSideState& self = s.sideFor(viewer);
    const TradeSideState& other = s.otherSide(viewer);
    TradeUpdatedEvent u;
    u.actorId = viewer;
    u.tradeId = s.tradeId;
    u.offerRevision = s.offerRevision;
    u.selfGold = self.gold;
    u.partnerGold = other.gold;
    u.selfItems = self.items;
    u.partnerItems = other.items;
    u.selfReady = self.ready;
    u.partnerReady = other.ready;
    u.selfConfirmed = self.confirmed;
    u.partnerConfirmed = other.confirmed;
    out.push_back(makeEvent(std::move(u)));
  }
  return out;
}

// Four events in a fixed order: opened for the initiator, opened for the partner, then the two
// offer views. A client thus learns of the trade before it receives an offer for it.
TradeCoordinator::SimEvents TradeCoordinator::openedEvents(const TradeSession& s) const {
  SimEvents out;
  out.push_back(makeEvent(TradeOpenedEvent{.actorId = s.initiatorActorId,
                                           .tradeId = s.tradeId,
                                           .partnerActorId = s.partnerActorId,
                                           .partnerName = nameOf(s.partnerActorId),
                                           .offerRevision = s.offerRevision}));
  out.push_back(makeEvent(TradeOpenedEvent{.actorId = s.partnerActorId,
                                           .tradeId = s.tradeId,
                                           .partnerActorId = s.initiatorActorId,
                                           .partnerName = nameOf(s.initiatorActorId),
                                           .offerRevision = s.offerRevision}));
  for (SimEventPtr& e : updatedEvents(s)) out.push_back(std::move(e));
  return out;
}

// Timed-out state is swept out before the intent is looked at, so both the immediate path and a
// confirmation are decided after the expiry.
engine::Future<TradeCoordinator::SimEvents> TradeCoordinator::handle(const std::string& accountId,
                                                                     const std::string& actorId,
                                                                     const SimIntentPtr& intent) {
  const auto* trade = intent && isTradeIntent(intent->kind()) ? static_cast<const TradeIntent*>(intent.get())
                                                              : nullptr;
  // The cast above rests on the kind test, so a null intent or one of another kind leaves `trade`
  // null and is refused here. So is an intent naming a different actor than the one it arrived
  // for, or a request id of nothing but blanks.
  if (!trade || trade->actorId != actorId || ascii_text::trimBlanks(trade->requestId).empty())
    return engine::Future<SimEvents>::value({tradeError(actorId, TradeResultCode::invalidRequest)});
  (void)_trades.expireTimedOut(now());
  // These touch no store and take no actor lock, so the future returned is already complete.
  if (intent->kind() != SimIntentKind::confirmTrade)
    return engine::Future<SimEvents>::value(handleImmediate(actorId, *intent));
  // Per account and character: the account's other character sending the
  // same id runs its own confirmation, never answered with this one's.
  if (std::optional<SimEvents> kept = _chain.recall(replyKey(accountId, actorId, trade->requestId)))
    return engine::Future<SimEvents>::value(std::move(*kept));
  return handleConfirm(accountId, actorId, intent);
}

TradeCoordinator::SimEvents TradeCoordinator::handleImmediate(const std::string& actorId, const SimIntent& intent) {
  // Looks the session up after the authority has acted, so the events show the state the call left
  // behind. A session that is gone by then answers `notInTrade`.
  const auto sessionEvents = [&](bool opened) -> SimEvents {
    const TradeSession* s = _trades.sessionFor(actorId);
    if (!s) return {tradeError(actorId, TradeResultCode::notInTrade)};
    return opened ? openedEvents(*s) : updatedEvents(*s);
  };
  if (const auto* r = intentAs<RequestTradeIntent>(intent)) {
    const TradeResultCode c = _trades.requestTrade(*r, participants(), isConnected(r->targetActorId), _world);
    if (c != TradeResultCode::ok) return {tradeError(actorId, c)};
    return {makeEvent(TradeInviteReceivedEvent{.fromActorId = actorId,
                                               .fromName = nameOf(actorId),
                                               .toActorId = r->targetActorId,
                                               .toName = nameOf(r->targetActorId)})};
  }
  if (const auto* a = intentAs<AcceptTradeIntent>(intent)) {
    // Read before the accept, because the requester's connection is one of the things the
    // authority is asked to judge.
    const std::optional<std::string> requester = _trades.pendingRequestFor(actorId);
    if (!requester) return {tradeError(actorId, TradeResultCode::noPendingRequest)};
    const TradeResultCode c =
        _trades.acceptTrade(*a, participants(), isConnected(*requester), isConnected(actorId), _world);
    if (c != TradeResultCode::ok) return {tradeError(actorId, c)};
    return sessionEvents(true);
  }
  if (const auto* d = intentAs<DeclineTradeIntent>(intent)) {
    // Taken before the decline, which settles the request and could leave nobody to name in the
    // first event.
    const std::optional<std::string> requester = _trades.pendingRequestFor(actorId);
    const TradeResultCode c = _trades.declineTrade(*d);
    if (c != TradeResultCode::ok) return {tradeError(actorId, c)};
    return {cancelled(requester.value_or(""), "declined"), cancelled(actorId, "declined")};
  }
  if (intentAs<CancelTradeIntent>(intent)) {
    const TradeSession* s = _trades.sessionFor(actorId);
    // Cancelling without a trade is answered with no events rather than an error, so a repeated
    // cancel is harmless.
    if (!s) return {};
    // A copy, because cancelling ends the session `s` points to while both events still need its
    // ids.
    const TradeSession was = *s;
    const TradeResultCode c = _trades.cancelTrade(actorId);
    if (c != TradeResultCode::ok) return {tradeError(actorId, c)};
    return {cancelled(was.initiatorActorId, "cancelled", was.tradeId),
            cancelled(was.partnerActorId, "cancelled", was.tradeId)};
  }
  if (const auto* u = intentAs<UpdateTradeOfferIntent>(intent)) {
    const TradeResultCode c = _trades.updateOffer(*u, _world);
    if (c != TradeResultCode::ok) return {tradeError(actorId, c)};
    return sessionEvents(false);
  }
  if (const auto* r = intentAs<SetTradeReadyIntent>(intent)) {
    const TradeResultCode c = _trades.setReady(*r, _world);
    if (c != TradeResultCode::ok) return {tradeError(actorId, c)};
    return sessionEvents(false);
  }
  // Reached by a trade kind none of the branches handles. Confirmations do not come this way, as
  // `handle` sends them to `handleConfirm`.
  return {tradeError(actorId, TradeResultCode::invalidRequest)};
}

engine::Future<TradeCoordinator::SimEvents> TradeCoordinator::handleConfirm(std::string accountId,
                                                                            std::string actorId,
                                                                            SimIntentPtr intent) {
  const TradeSession* s = _trades.sessionFor(actorId);
  if (!s) return engine::Future<SimEvents>::value({tradeError(actorId, TradeResultCode::notInTrade)});
  // The session as it stood when the confirmation arrived. The work may start much later, and this
  // copy's nonce tells whether the trade found then is still the same one.
  const TradeSession snapshot = *s;
  // Sorting the two character ids gives both players the same key: for "c2" and "c9" it is
  // "trade-pair:c2:c9" whoever confirms. Without the sort, the two confirmations would wait in
  // separate lines.
  const std::string pairKey = "trade-pair:" + std::min(s->initiator.characterId, s->partner.characterId) + ":" +
                              std::max(s->initiator.characterId, s->partner.characterId);
  // The lambda captures by value, since it may run after this function has returned.
  return _chain.runChained(pairKey, {s->initiatorActorId, s->partnerActorId},
                           [this, accountId, actorId, intent, snapshot] {
                             return confirmUnlocked(accountId, actorId, intent, snapshot);
                           });
}

// Runs in the pair's line with both actor locks held. The parameters are taken by value so that
// the coroutine owns them across its waits. Every early exit leaves the stored sheets unexchanged
// by this call and remembers no reply, so the same request id can be tried again.
engine::Future<TradeCoordinator::SimEvents> TradeCoordinator::confirmUnlocked(std::string accountId,
                                                                              std::string actorId,
                                                                              SimIntentPtr intent,
                                                                              TradeSession snapshot) {
  const auto& confirm = static_cast<const ConfirmTradeIntent&>(*intent);
  // The trade may have ended or changed while this waited in line.
  const TradeSession* live = _trades.sessionFor(actorId);
  // An actor may have left one trade and opened another while waiting. Having a session is
  // therefore not enough; the nonce must match too.
  if (!live || live->sessionNonce != snapshot.sessionNonce)
    co_return SimEvents{tradeError(actorId, TradeResultCode::notInTrade)};
  const std::string tradeId = live->tradeId;
  _trades.beginTradeCommit(tradeId);
  // Ends the commit mark on every exit, including an exception. The id is held as a copy because
  // on success the session is cleared before this destructor runs.
  struct EndCommit {
    TradeAuthority& trades;
    std::string id;
    ~EndCommit() { trades.endTradeCommit(id); }
  } endCommit{_trades, tradeId};

  // Both characters are saved under the locks first, so the stored sheets
  // the commit checks are the live ones.
  const TradeSideState sides[2] = {live->initiator, live->partner};
  // Works on copies of the two sides, as `live` may dangle once the coroutine has waited. Both
  // saves finish before the first load.
  for (const TradeSideState& side : sides) {
    const bool checkedIn = co_await _parties.checkpoint(side.actorId);
    if (!checkedIn)
      co_return SimEvents{tradeError(actorId, TradeResultCode::mergeFailed)};
  }
  std::map<std::string, boost::json::object> sheets;
  for (const TradeSideState& side : sides) {
    const std::optional<std::string> token = _parties.sessionToken(side.characterId);
    // No token means the character's connection is gone, and its sheet cannot be loaded without
    // one.
    if (!token) co_return SimEvents{tradeError(actorId, TradeResultCode::mergeFailed)};
    std::optional<boost::json::object> sheet;
    try {
      sheet = co_await _sheets.load(side.accountId, side.characterId, *token);
    } catch (const std::exception& e) {
      // An unreadable sheet fails the trade and stays as stored.
      co_return SimEvents{tradeError(actorId, TradeResultCode::mergeFailed, std::string(e.what()))};
    }
    // A character with no stored sheet goes in as an empty object, which leaves the verdict to the
    // commit check instead of failing here.
    sheets[side.characterId] = sheet.value_or(boost::json::object{});
  }
  std::map<std::string, AccountStashSnapshot> stashes;
  for (const TradeSideState& side : sides) {
    // Two characters of one account share a stash, so it is loaded once and both sides are judged
    // against the same snapshot.
    if (stashes.contains(side.accountId)) continue;
    try {
      stashes[side.accountId] = co_await _stashes.load(side.accountId);
    } catch (const std::exception& e) {
      co_return SimEvents{tradeError(actorId, TradeResultCode::mergeFailed, std::string(e.what()))};
    }
  }
  // Read again after the waits: an offer change meanwhile answers updates.
  TradeSession* now = _trades.sessionFor(actorId);
  if (!now || now->sessionNonce != snapshot.sessionNonce)
    co_return SimEvents{tradeError(actorId, TradeResultCode::notInTrade)};
  const TradeCommitCandidate candidate = _trades.buildCommitCandidate(confirm, sheets, stashes, _world);
  // Fetched again because building the candidate may alter or end the session.
  now = _trades.sessionFor(actorId);
  // Not a refusal: the trade stays open, and both players are sent the current offers and
  // confirmation flags.
  if (candidate.code == TradeResultCode::notConfirmed && now) co_return updatedEvents(*now);
  if (candidate.code != TradeResultCode::ok || !now) co_return SimEvents{tradeError(actorId, candidate.code)};

  // Fixes the offers being exchanged. The store call below waits, and the session is cleared
  // before the completion events are built from these ids.
  const TradeSession committing = *now;
  // Each side carries the sheet revision the candidate was checked against, so the store can
  // refuse a sheet written since then.
  TradeTransactionStore::Side initiator{committing.initiator.accountId, committing.initiator.characterId,
                                        candidate.initiatorRevision,
                                        TradeSideOffer{committing.initiator.gold, committing.initiator.items}};
  TradeTransactionStore::Side partner{committing.partner.accountId, committing.partner.characterId,
                                      candidate.partnerRevision,
                                      TradeSideOffer{committing.partner.gold, committing.partner.items}};
  TradeCommitResult result;
  std::optional<TradeStoreException> failure;
  try {
    result = co_await _store.commitTransaction(initiator, partner, committing.transactionId());
  } catch (const TradeStoreException& e) {
    failure = e;
  }
  if (failure) {
    // A conflict means a revision no longer matches. The session is not cleared here, so the
    // players can confirm again against freshly loaded sheets.
    if (failure->code() == 409) co_return SimEvents{tradeError(actorId, TradeResultCode::staleRevision)};
    co_return SimEvents{tradeError(actorId, TradeResultCode::mergeFailed, failure->message())};
  }
  // Pairs each side with its own committed sheet. The pointers refer to locals of this coroutine,
  // which outlive both loops.
  const std::pair<const TradeSideState*, const boost::json::object*> after[2] = {
      {&committing.initiator, &result.initiatorSheet}, {&committing.partner, &result.partnerSheet}};
  // A replayed commit was made by an earlier run, and the live characters may have gained or spent
  // things since. Installing its sheets again would set them back.
  if (!result.replayed) {
    for (const auto& [side, sheet] : after) {
      // A player may have left the world during the commit. There is then no live actor to change,
      // and the exchange stands in the stored sheet.
      if (HeadlessActor* a = _world.actorState(side->actorId)) {
        HeadlessDungeonState::replaceActorInventory(*a, items::inventoryFromSheet(*sheet));
        a->gold = sheetGold(*sheet);
      }
    }
  }
  _trades.clearSession(committing.tradeId);
  SimEvents out;
  // Built from the committed sheets rather than the live actors, so a replay or an absent actor
  // still yields an event for each side.
  for (const auto& [side, sheet] : after)
    out.push_back(makeEvent(TradeCompletedEvent{.actorId = side->actorId,
                                                .tradeId = committing.tradeId,
                                                .inventory = items::inventoryFromSheet(*sheet),
                                                .gold = sheetGold(*sheet)}));
  // Kept for the confirming character only; the partner's request has a different key and is
  // judged by itself.
  _chain.remember(replyKey(accountId, actorId, confirm.requestId), out);
  co_return out;
}

TradeCoordinator::SimEvents TradeCoordinator::cancelForDisconnected(const std::string& actorId) {
  const TradeSession* s = _trades.sessionFor(actorId);
  // Copied before the authority ends the trade, since the partner's id is read afterwards.
  const std::optional<TradeSession> was = s ? std::optional<TradeSession>(*s) : std::nullopt;
  // No trade, no events: the caller can report every departure without first checking for one.
  if (_trades.cancelForDisconnected(actorId) == TradeResultCode::notInTrade || !was) return {};
  return {cancelled(was->otherSide(actorId).actorId, "partner_disconnected")};
}

}  // namespace vorthune
