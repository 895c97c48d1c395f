/*
 * Runs trades between two players: TradeAuthority keeps requests, sessions and offers in memory
 * and checks them against the live world, and TradeCommitLogic::apply works out the exchange on
 * character sheets. An accepted request becomes a session, and each new offer raises its revision
 * and clears both sides' ready and confirmed flags. buildCommitCandidate records a confirmation
 * and, once both are in, tries the exchange on copies and returns the sheet revisions. apply
 * compares each sheet with an expected revision, repeats the checks and throws on failure.
 * `_sessions`, `_tradeByActor` and `_offeredIn` must change together, which clearSession does.
 */
#include "sim/shops/trade_authority.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "core/ascii_text.h"
#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_row.h"
#include "sim/server/character_lease_store.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// Named, not anonymous: the file shares a unity batch with others.
namespace trade_rules {

using Entry = HeadlessInventoryEntry;
using Bag = std::vector<HeadlessInventoryEntry>;

// Both ends count: 2148 and 2159 are coins, 2160 is not. StashAuthority::isCoinClass has the same
// range, so change the two together.
bool isCoinClass(int64_t classId) { return classId >= 2148 && classId <= 2159; }

// Null both for an unknown actor and for one with hp below 1; each caller picks the code that fits
// the side it asked about.
const HeadlessActor* alive(const HeadlessDungeonState& world, const std::string& id) {
  const HeadlessActor* a = world.actorState(id);
  return a && a->hp >= 1 ? a : nullptr;
}

bool blank(const std::string& s) { return ascii_text::trimBlanks(s).empty(); }

// The first row with this id, or null. The pointer goes into `bag` and lasts only while the bag is
// unchanged.
const Entry* rowWithId(const Bag& bag, const std::string& id) {
  for (const Entry& e : bag)
    if (e.itemInstanceId == id) return &e;
  return nullptr;
}

// Fractions are cut, so 25.9 gives 25. Unlike StashAuthority::numberOf, numbers too large are
// clamped instead of replaced by the fallback, which is left for missing keys, other types, NaN
// and infinities.
int64_t truncatedNumber(const boost::json::object& o, const char* key, int64_t fallback) {
  const boost::json::value* v = o.if_contains(key);
  if (!v) return fallback;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return v->as_uint64() > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(v->as_uint64());
  if (v->is_double() && std::isfinite(v->as_double()))
    return static_cast<int64_t>(std::clamp(v->as_double(), -9.0e18, 9.0e18));
  return fallback;
}

// Gold after the exchange; none when it would leave int64.
std::optional<int64_t> goldAfter(int64_t held, int64_t received, int64_t given) {
  int64_t out = 0;
  if (__builtin_add_overflow(held, received, &out) || __builtin_sub_overflow(out, given, &out)) return std::nullopt;
  return out;
}

// Every valid instance id of the stash's rows.
void stashIds(const AccountStashSnapshot& stash, std::vector<std::string>& out) {
  const boost::json::value* tabs = stash.object.object().if_contains("tabs");
  if (!tabs || !tabs->is_array()) return;
  for (const auto& tab : tabs->as_array()) {
    const boost::json::value* slots = tab.is_object() ? tab.as_object().if_contains("slots") : nullptr;
    if (!slots || !slots->is_array()) continue;
    for (const auto& slot : slots->as_array()) {
      const boost::json::value* id = slot.is_object() ? slot.as_object().if_contains("itemInstanceId") : nullptr;
      if (id && id->is_string() && items::ItemInstanceIds::isValid(std::string_view(id->as_string())))
        out.emplace_back(id->as_string());
    }
  }
}

// Rows without a valid id are left out, so two rows lacking one are not taken for duplicates.
void bagIds(const Bag& bag, std::vector<std::string>& out) {
  for (const Entry& e : bag)
    if (items::ItemInstanceIds::isValid(e.itemInstanceId)) out.push_back(*e.itemInstanceId);
}
void equipmentIds(const EquipmentMap& eq, std::vector<std::string>& out) {
  for (const auto& [slot, e] : eq)
    if (items::ItemInstanceIds::isValid(e.itemInstanceId)) out.push_back(*e.itemInstanceId);
}

// Takes its own copy because it sorts; equal ids then stand next to each other. An empty list is
// distinct.
bool allDistinct(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// Adds up every row of the kind, whatever its class, because the cap applies to the kind and not
// to a single stack.
int64_t potionUnits(const Bag& bag, items::PotionCarryKind kind) {
  int64_t n = 0;
  for (const Entry& e : bag)
    if (items::InventoryPotionPolicy::carryKindFor(e.itemClassId) == kind) n = items::addCounts(n, e.count);
  return n;
}

}  // namespace trade_rules

// Shares the lookup of the const overload. Casting const away is allowed because this object is
// not const here.
TradeSideState& TradeSession::sideFor(const std::string& id) {
  return const_cast<TradeSideState&>(std::as_const(*this).sideFor(id));
}
TradeSideState& TradeSession::otherSide(const std::string& id) {
  return const_cast<TradeSideState&>(std::as_const(*this).otherSide(id));
}
// Throws for anyone outside the trade. Callers in this class pass an actor whose session they have
// just found through sessionFor.
const TradeSideState& TradeSession::sideFor(const std::string& id) const {
  if (id == initiatorActorId) return initiator;
  if (id == partnerActorId) return partner;
  throw std::logic_error("unknown trade participant: " + id);
}
const TradeSideState& TradeSession::otherSide(const std::string& id) const {
  if (id == initiatorActorId) return partner;
  if (id == partnerActorId) return initiator;
  throw std::logic_error("unknown trade participant: " + id);
}

TradeAuthority::TradeAuthority(Clock nowUs) : _nowUs(std::move(nowUs)) {}

// Microseconds on both paths: the system time comes in milliseconds and is multiplied by 1000, to
// match kIdleTimeoutUs.
int64_t TradeAuthority::now() const { return _nowUs ? _nowUs() : utcNowMilliseconds() * 1000; }

// The smaller id goes first, so the order of the arguments does not matter: "b" and "a" give
// "trade:a:b" either way.
std::string TradeAuthority::tradeIdFor(const std::string& a, const std::string& b) {
  return "trade:" + std::min(a, b) + ":" + std::max(a, b);
}

// Measures in tiles, and the larger of the two distances counts, so diagonals cost no more. Floors
// are not compared here.
bool TradeAuthority::inTradeRange(const HeadlessActor& a, const HeadlessActor& b) {
  if (!std::isfinite(a.worldX) || !std::isfinite(a.worldY) || !std::isfinite(b.worldX) || !std::isfinite(b.worldY))
    return false;
  // The clamp keeps the cast defined and the subtraction below far inside int64.
  const auto tile = [](double w) { return static_cast<int64_t>(std::clamp(w / 16.0, -9.0e15, 9.0e15)); };
  const int64_t dx = tile(a.worldX) - tile(b.worldX), dy = tile(a.worldY) - tile(b.worldY);
  return std::max(std::llabs(dx), std::llabs(dy)) <= kTradeRange;
}

// Checks everything before it records the request, so a refusal changes nothing.
TradeResultCode TradeAuthority::requestTrade(const RequestTradeIntent& intent,
                                             const TradeParticipantLookup& participants, bool targetConnected,
                                             const HeadlessDungeonState& world) {
  if (trade_rules::blank(intent.requestId)) return TradeResultCode::invalidRequest;
  if (_tradeByActor.contains(intent.actorId)) return TradeResultCode::notAvailable;
  const HeadlessActor* me = trade_rules::alive(world, intent.actorId);
  if (!me) return TradeResultCode::actorDead;
  if (intent.targetActorId == intent.actorId) return TradeResultCode::cannotTradeSelf;
  const HeadlessActor* target = trade_rules::alive(world, intent.targetActorId);
  if (!target) return TradeResultCode::unknownTarget;
  if (!targetConnected) return TradeResultCode::targetUnavailable;
  if (_tradeByActor.contains(intent.targetActorId)) return TradeResultCode::targetUnavailable;
  // A target holds one open request at a time; a second requester is turned away until the first
  // is accepted, declined or dropped.
  if (_pendingByTarget.contains(intent.targetActorId)) return TradeResultCode::targetUnavailable;
  if (!inTradeRange(*me, *target)) return TradeResultCode::tooFar;
  if (me->floorId != target->floorId) return TradeResultCode::wrongFloor;
  // A missing lookup function is treated like an unknown participant.
  if (!participants || !participants(intent.targetActorId)) return TradeResultCode::unknownTarget;
  _pendingByTarget[intent.targetActorId] = intent.actorId;
  return TradeResultCode::ok;
}

// The request is found under the accepter's id, so only its target can accept it. The conditions
// of the request are tested again, since either side may have moved, died or joined another trade
// since.
TradeResultCode TradeAuthority::acceptTrade(const AcceptTradeIntent& intent,
                                            const TradeParticipantLookup& participants, bool requesterConnected,
                                            bool accepterConnected, const HeadlessDungeonState& world) {
  if (trade_rules::blank(intent.requestId)) return TradeResultCode::invalidRequest;
  auto pending = _pendingByTarget.find(intent.actorId);
  if (pending == _pendingByTarget.end()) return TradeResultCode::noPendingRequest;
  const HeadlessActor* accepter = trade_rules::alive(world, intent.actorId);
  if (!accepter) return TradeResultCode::actorDead;
  // A copy, because the map entry is erased below while the id is still needed.
  const std::string requesterId = pending->second;
  const HeadlessActor* requester = trade_rules::alive(world, requesterId);
  if (!requester) return TradeResultCode::noPendingRequest;
  if (!requesterConnected || !accepterConnected) return TradeResultCode::targetUnavailable;
  if (_tradeByActor.contains(requesterId) || _tradeByActor.contains(intent.actorId))
    return TradeResultCode::notAvailable;
  if (!inTradeRange(*requester, *accepter)) return TradeResultCode::tooFar;
  if (requester->floorId != accepter->floorId) return TradeResultCode::wrongFloor;
  const std::optional<TradeParticipant> a = participants ? participants(requesterId) : std::nullopt;
  const std::optional<TradeParticipant> b = participants ? participants(intent.actorId) : std::nullopt;
  if (!a || !b) return TradeResultCode::unknownTarget;
  // Erased only after every check has passed, so a failed accept leaves the request open for
  // another try.
  _pendingByTarget.erase(pending);
  TradeSession s;
  s.tradeId = tradeIdFor(requesterId, intent.actorId);
  s.initiatorActorId = requesterId;
  s.partnerActorId = intent.actorId;
  s.initiator = TradeSideState{.actorId = requesterId, .accountId = a->accountId, .characterId = a->characterId};
  s.partner = TradeSideState{.actorId = intent.actorId, .accountId = b->accountId, .characterId = b->characterId};
  s.lastActivityAtUs = now();
  // The trade id is built from the two actor ids alone and repeats whenever the same pair trades;
  // the nonce is what can tell their sessions apart.
  s.sessionNonce = items::ItemInstanceIds::generate().substr(4);
  _tradeByActor[requesterId] = s.tradeId;
  _tradeByActor[intent.actorId] = s.tradeId;
  // Moved in last, because the two index entries above still read s.tradeId.
  _sessions[s.tradeId] = std::move(s);
  return TradeResultCode::ok;
}

// Requests are stored under their target, so this removes the one addressed to the actor, not one
// the actor sent.
TradeResultCode TradeAuthority::declineTrade(const DeclineTradeIntent& intent) {
  if (trade_rules::blank(intent.requestId)) return TradeResultCode::invalidRequest;
  if (!_pendingByTarget.erase(intent.actorId)) return TradeResultCode::noPendingRequest;
  return TradeResultCode::ok;
}

TradeResultCode TradeAuthority::cancelTrade(const std::string& actorId) {
  TradeSession* s = sessionFor(actorId);
  if (!s) return TradeResultCode::notInTrade;
  // A session listed in `_committing` stays in place and cannot be cancelled from here.
  if (_committing.contains(s->tradeId)) return TradeResultCode::notAvailable;
  clearSession(s->tradeId);
  return TradeResultCode::ok;
}

TradeResultCode TradeAuthority::setReady(const SetTradeReadyIntent& intent, const HeadlessDungeonState& world) {
  TradeSession* s = sessionFor(intent.actorId);
  if (!s) return TradeResultCode::notInTrade;
  // Activity is noted before the checks, so an attempt that fails also puts off the idle timeout.
  s->lastActivityAtUs = now();
  TradeSideState& mine = s->sideFor(intent.actorId);
  TradeSideState& theirs = s->otherSide(intent.actorId);
  const HeadlessActor* me = world.actorState(intent.actorId);
  const HeadlessActor* partner = world.actorState(theirs.actorId);
  if (!me || !partner) return TradeResultCode::targetUnavailable;
  if (!inTradeRange(*me, *partner)) return TradeResultCode::tooFar;
  // Only a real change withdraws the confirmations of both sides; sending the same value again
  // leaves them.
  if (mine.ready != intent.ready) {
    mine.ready = intent.ready;
    mine.confirmed = false;
    theirs.confirmed = false;
  }
  return TradeResultCode::ok;
}

// Checks the new lines against the offers of all sessions by means of `_offeredIn`.
TradeResultCode TradeAuthority::updateOffer(const UpdateTradeOfferIntent& intent, const HeadlessDungeonState& world) {
  const TradeSession* own = sessionFor(intent.actorId);
  // Items already offered in the actor's own session are not treated as reserved, so an offer can
  // be sent again with the same rows. Without a session the id is empty, and updateOfferWith
  // returns before it asks.
  const std::string ownId = own ? own->tradeId : std::string();
  return updateOfferWith(
      intent,
      [&](const std::string& id) {
        auto it = _offeredIn.find(id);
        return it != _offeredIn.end() && it->second != ownId;
      },
      world);
}

// Reads the side's present lines, so it has to run before they are replaced.
void TradeAuthority::unindex(const TradeSideState& side) {
  for (const TradeOfferLine& line : side.items) _offeredIn.erase(line.itemInstanceId);
}

// Replaces a whole side of the offer or nothing: the lines are built and checked in a separate
// list, and the session's offer is touched only after the last check.
TradeResultCode TradeAuthority::updateOfferWith(const UpdateTradeOfferIntent& intent,
                                                const std::function<bool(const std::string&)>& reserved,
                                                const HeadlessDungeonState& world) {
  TradeSession* s = sessionFor(intent.actorId);
  if (!s) return TradeResultCode::notInTrade;
  s->lastActivityAtUs = now();
  // Both sides share one revision. If both saw 4 and one update raises it to 5, the other's update
  // sent with 4 is refused and has to be made again from the new state.
  if (intent.expectedRevision != s->offerRevision) return TradeResultCode::staleRevision;
  const HeadlessActor* me = trade_rules::alive(world, intent.actorId);
  if (!me) return TradeResultCode::actorDead;
  TradeSideState& mine = s->sideFor(intent.actorId);
  TradeSideState& theirs = s->otherSide(intent.actorId);
  const HeadlessActor* partner = trade_rules::alive(world, theirs.actorId);
  if (!partner) return TradeResultCode::targetUnavailable;
  if (!inTradeRange(*me, *partner)) return TradeResultCode::tooFar;
  if (intent.gold < 0 || intent.gold > me->gold) return TradeResultCode::insufficientGold;
  // More lines than the bag has rows cannot all be distinct rows.
  if (intent.items.size() > me->inventory.size()) return TradeResultCode::duplicateItem;
  std::vector<TradeOfferLine> lines;
  std::set<std::string> seen;
  for (const TradeOfferLine& line : intent.items) {
    if (!items::ItemInstanceIds::isValid(line.itemInstanceId)) return TradeResultCode::foreignItem;
    // insert reports false when the id is already in the set, which catches a row listed twice in
    // one offer.
    if (!seen.insert(line.itemInstanceId).second) return TradeResultCode::duplicateItem;
    if (reserved(line.itemInstanceId)) return TradeResultCode::duplicateItem;
    if (line.quantity < 1) return TradeResultCode::invalidQuantity;
    const HeadlessInventoryEntry* row = trade_rules::rowWithId(me->inventory, line.itemInstanceId);
    if (!row) return TradeResultCode::foreignItem;
    if (row->count < line.quantity) return TradeResultCode::invalidQuantity;
    if (trade_rules::isCoinClass(row->itemClassId)) return TradeResultCode::invalidQuantity;
    if (!ItemBalanceData::entryFor(row->itemClassId)) return TradeResultCode::foreignItem;
    // Bound rows cannot change hands, so they are refused like rows that are not in the bag.
    if (UniqueItemRules::isBoundEntry(*row)) return TradeResultCode::foreignItem;
    // Only the id and the quantity come from the request. Class, art and tier are read from the
    // live row, so the line describes the actual item.
    TradeOfferLine built;
    built.itemInstanceId = line.itemInstanceId;
    built.quantity = line.quantity;
    built.itemClassId = row->itemClassId;
    const int64_t art = items::CraftedItemData::artOf(row->itemClassId, row->craft ? &*row->craft : nullptr);
    // Set only when the art differs from the class; otherwise it stays unset.
    if (art != row->itemClassId) built.artClassId = art;
    built.materialTier = row->materialTier;
    lines.push_back(std::move(built));
  }
  // The old ids must leave the index before the lines are replaced. Done afterwards, this would
  // erase the new ids and leave the old ones reserved.
  unindex(mine);
  mine.gold = intent.gold;
  mine.items = std::move(lines);
  for (const TradeOfferLine& line : mine.items) _offeredIn[line.itemInstanceId] = s->tradeId;
  // Any accepted offer, even an identical one, clears the flags of both sides, so each has to
  // confirm what is now on the table.
  mine.ready = mine.confirmed = theirs.ready = theirs.confirmed = false;
  s->offerRevision += 1;
  return TradeResultCode::ok;
}

namespace trade_rules {

// A side's offer against a copy of its live bag and gold.
TradeResultCode checkOffer(const TradeSideState& side, const Bag& bag, int64_t gold) {
  if (side.gold < 0 || side.gold > gold) return TradeResultCode::insufficientGold;
  for (const TradeOfferLine& line : side.items) {
    const Entry* row = rowWithId(bag, line.itemInstanceId);
    if (!row) return TradeResultCode::foreignItem;
    if (line.quantity < 1 || row->count < line.quantity) return TradeResultCode::invalidQuantity;
  }
  return TradeResultCode::ok;
}

}  // namespace trade_rules

// A trial of the exchange on copies of the live state. Ok means that both sides have confirmed and
// the trial went through; it carries the sheet revisions, and no item or gold has moved yet.
TradeCommitCandidate TradeAuthority::buildCommitCandidate(
    const ConfirmTradeIntent& intent, const std::map<std::string, boost::json::object>& sheetsByCharacter,
    const std::map<std::string, AccountStashSnapshot>& stashesByAccount, const HeadlessDungeonState& world) {
  const auto reject = [](TradeResultCode c) { return TradeCommitCandidate{c, 0, 0}; };
  TradeSession* s = sessionFor(intent.actorId);
  if (!s) return reject(TradeResultCode::notInTrade);
  s->lastActivityAtUs = now();
  const HeadlessActor* ia = world.actorState(s->initiatorActorId);
  const HeadlessActor* pa = world.actorState(s->partnerActorId);
  if (!ia || !pa) return reject(TradeResultCode::targetUnavailable);
  if (ia->hp < 1 || pa->hp < 1) return reject(TradeResultCode::actorDead);
  if (!inTradeRange(*ia, *pa)) return reject(TradeResultCode::tooFar);
  TradeSideState& mine = s->sideFor(intent.actorId);
  // Recorded before the confirmation test, so the first side's call ends in notConfirmed and the
  // second side's call goes on.
  mine.ready = mine.confirmed = true;
  if (!s->initiator.confirmed || !s->partner.confirmed) return reject(TradeResultCode::notConfirmed);
  // A character without a sheet in the map is read as an empty object.
  const auto sheetOf = [&](const std::string& characterId) {
    auto it = sheetsByCharacter.find(characterId);
    return it == sheetsByCharacter.end() ? boost::json::object{} : it->second;
  };
  int64_t iRev = 0, pRev = 0;
  // A revision that cannot be read ends in mergeFailed instead of an exception to the caller.
  try {
    iRev = items::sheetRevisionFrom(sheetOf(s->initiator.characterId));
    pRev = items::sheetRevisionFrom(sheetOf(s->partner.characterId));
  } catch (const std::exception&) {
    return reject(TradeResultCode::mergeFailed);
  }
  // Both new bags are worked out from these unchanged copies, so the result does not depend on
  // which side is handled first.
  const std::vector<HeadlessInventoryEntry> iBag = ia->inventory, pBag = pa->inventory;
  if (TradeResultCode c = trade_rules::checkOffer(s->initiator, iBag, ia->gold); c != TradeResultCode::ok)
    return reject(c);
  if (TradeResultCode c = trade_rules::checkOffer(s->partner, pBag, pa->gold); c != TradeResultCode::ok)
    return reject(c);
  const std::vector<HeadlessInventoryEntry> toInitiator = trade_bags::cloneOfferEntries(s->partner.items, pBag);
  const std::vector<HeadlessInventoryEntry> toPartner = trade_bags::cloneOfferEntries(s->initiator.items, iBag);
  const std::vector<HeadlessInventoryEntry> iNew =
      trade_bags::finalizeBag(iBag, toInitiator, s->initiator.items, false);
  const std::vector<HeadlessInventoryEntry> pNew = trade_bags::finalizeBag(pBag, toPartner, s->partner.items, false);
  // Tested after the exchange, so a full bag can still trade: 25 rows, less 2 given whole, plus 2
  // received, are 25 again.
  if (int64_t(iNew.size()) > items::BackpackUpgrade::sizeFor(ia->storyFlags) ||
      int64_t(pNew.size()) > items::BackpackUpgrade::sizeFor(pa->storyFlags))
    return reject(TradeResultCode::inventoryFull);
  // Each side receives the gold that the other gives.
  const auto iGold = trade_rules::goldAfter(ia->gold, s->partner.gold, s->initiator.gold);
  const auto pGold = trade_rules::goldAfter(pa->gold, s->initiator.gold, s->partner.gold);
  if (!iGold || !pGold) return reject(TradeResultCode::goldOverflow);
  if (*iGold < 0 || *pGold < 0) return reject(TradeResultCode::insufficientGold);
  // An instance id may occur only once across both new bags and everything the two actors wear.
  std::vector<std::string> ids;
  trade_rules::bagIds(iNew, ids);
  trade_rules::bagIds(pNew, ids);
  trade_rules::equipmentIds(ia->equipment, ids);
  trade_rules::equipmentIds(pa->equipment, ids);
  if (!trade_rules::allDistinct(ids)) return reject(TradeResultCode::duplicateItem);
  std::set<std::string> held(ids.begin(), ids.end());
  // Each stash is compared with the held ids only. An id found in both places would mean the same
  // item exists twice.
  for (const auto& [account, stash] : stashesByAccount) {
    std::vector<std::string> stored;
    trade_rules::stashIds(stash, stored);
    for (const std::string& id : stored)
      if (held.contains(id)) return reject(TradeResultCode::duplicateItem);
  }
  return TradeCommitCandidate{TradeResultCode::ok, iRev, pRev};
}

// Null when the actor is in no trade. The pointer goes into `_sessions` and is dead once
// clearSession has run for that trade.
TradeSession* TradeAuthority::sessionFor(const std::string& actorId) {
  auto it = _tradeByActor.find(actorId);
  if (it == _tradeByActor.end()) return nullptr;
  auto s = _sessions.find(it->second);
  return s == _sessions.end() ? nullptr : &s->second;
}

std::optional<std::string> TradeAuthority::pendingRequestFor(const std::string& targetActorId) const {
  auto it = _pendingByTarget.find(targetActorId);
  if (it == _pendingByTarget.end()) return std::nullopt;
  return it->second;
}

// Ends sessions that have been idle too long and returns both actors of each, so that the caller
// knows whom it concerns.
std::vector<std::string> TradeAuthority::expireTimedOut(int64_t nowUs) {
  std::vector<std::string> out;
  std::vector<std::string> expired;
  // Ids are collected first, because clearSession erases from the map that this loop walks. A
  // session idle for exactly the timeout is kept.
  for (const auto& [id, s] : _sessions)
    if (nowUs - s.lastActivityAtUs > kIdleTimeoutUs) expired.push_back(id);
  for (const std::string& id : expired) {
    const TradeSession& s = _sessions.at(id);
    // The actor ids are copied out before clearSession destroys the session that `s` refers to.
    out.push_back(s.initiatorActorId);
    out.push_back(s.partnerActorId);
    clearSession(id);
  }
  return out;
}

TradeResultCode TradeAuthority::cancelForDisconnected(const std::string& actorId) {
  // An actor may have asked several targets, and requests are stored by target, so the whole map
  // is walked. erase returns the next entry, which keeps the iterator usable.
  for (auto it = _pendingByTarget.begin(); it != _pendingByTarget.end();)
    it = it->second == actorId ? _pendingByTarget.erase(it) : std::next(it);
  TradeSession* s = sessionFor(actorId);
  if (!s) return TradeResultCode::notInTrade;
  // A committing session is left alone and answered as if there were no trade to cancel.
  if (_committing.contains(s->tradeId)) return TradeResultCode::notInTrade;
  clearSession(s->tradeId);
  return TradeResultCode::ok;
}

// Removes the session with its index entries for both actors and for all offered items; an unknown
// id does nothing.
void TradeAuthority::clearSession(const std::string& tradeId) {
  auto it = _sessions.find(tradeId);
  if (it == _sessions.end()) return;
  _tradeByActor.erase(it->second.initiatorActorId);
  _tradeByActor.erase(it->second.partnerActorId);
  unindex(it->second.initiator);
  unindex(it->second.partner);
  // Comes last: the lines above read through `it`, and `tradeId` may be the session's own string,
  // as in cancelTrade, which ends here.
  _sessions.erase(it);
}

namespace trade_bags {

// Builds the rows that the other side receives, leaving the giver's bag as it is. A line whose row
// is missing adds nothing.
std::vector<HeadlessInventoryEntry> cloneOfferEntries(const std::vector<TradeOfferLine>& lines,
                                                      const std::vector<HeadlessInventoryEntry>& giverBag) {
  std::vector<HeadlessInventoryEntry> out;
  for (const TradeOfferLine& line : lines) {
    const HeadlessInventoryEntry* row = trade_rules::rowWithId(giverBag, line.itemInstanceId);
    if (!row) continue;
    // A row given whole is copied with its instance id, since the item itself changes hands.
    if (line.quantity == row->count) {
      out.push_back(*row);
      continue;
    }
    // Of a row of 10 with 4 given, 6 stay with the giver under the old instance id. The 4 become a
    // new row that is not handed that id, as it would then occur twice.
    HeadlessInventoryEntry::Init init;
    init.count = line.quantity;
    init.enhanceLevel = row->enhanceLevel;
    init.materialTier = row->materialTier;
    init.wearRemainingSeconds = row->wearRemainingSeconds;
    HeadlessInventoryEntry part = HeadlessInventoryEntry::instantiate(row->itemClassId, init);
    part.attackElement = row->attackElement;  // as it is, never rolled anew
    out.push_back(std::move(part));
  }
  return out;
}

// Takes the given lines out first and adds the received rows after, so received units cannot join
// a stack that is leaving. `matchShards` also requires equal applied shard classes; apply() sets
// it, buildCommitCandidate does not.
std::vector<HeadlessInventoryEntry> finalizeBag(const std::vector<HeadlessInventoryEntry>& bag,
                                                const std::vector<HeadlessInventoryEntry>& received,
                                                const std::vector<TradeOfferLine>& ownLines, bool matchShards) {
  std::vector<HeadlessInventoryEntry> out = bag;
  for (const TradeOfferLine& line : ownLines) {
    auto it = std::find_if(out.begin(), out.end(),
                           [&](const HeadlessInventoryEntry& e) { return e.itemInstanceId == line.itemInstanceId; });
    if (it == out.end()) continue;
    // Giving 4 of 10 leaves 6; giving all 10 removes the row, so no row with a count of 0 remains.
    if (line.quantity < it->count) it->count -= line.quantity;
    else out.erase(it);
  }
  for (const HeadlessInventoryEntry& row : received) {
    if (items::headlessStackableItem(row.itemClassId)) {
      auto it = std::find_if(out.begin(), out.end(), [&](const HeadlessInventoryEntry& e) {
        return e.itemClassId == row.itemClassId && e.enhanceLevel == row.enhanceLevel &&
               e.materialTier == row.materialTier && e.attackElement == row.attackElement &&
               (!matchShards || e.appliedShardClassIds == row.appliedShardClassIds);
      });
      // Joined units take on the stack's identity, and the received row's own instance id is
      // dropped. Without a matching stack the row is added at the end.
      if (it != out.end()) {
        it->count = items::addCounts(it->count, row.count);
        continue;
      }
    }
    out.push_back(row);
  }
  return out;
}

}  // namespace trade_bags

namespace trade_rules {

// Tests an offer against the bag and gold read from the sheet, not from the live actor. The first
// failure throws with the side's label, so a normal return means that every line has its row with
// enough units.
void validateStoredOffer(const std::string& label, const TradeSideOffer& offer, const Bag& bag, int64_t gold) {
  const auto fail = [&](const char* what) { throw TradeCommitValidationException(label + what); };
  if (offer.gold < 0 || offer.gold > gold) fail(" gold offer invalid");
  std::set<std::string> seen;
  for (const TradeOfferLine& line : offer.items) {
    if (!items::ItemInstanceIds::isValid(line.itemInstanceId)) fail(" foreign item id");
    if (!seen.insert(line.itemInstanceId).second) fail(" duplicate item");
    if (line.quantity < 1) fail(" invalid quantity");
    const Entry* row = rowWithId(bag, line.itemInstanceId);
    // fail() throws, so `row` is not null in the checks that follow.
    if (!row) fail(" item not in bag");
    if (row->count < line.quantity) fail(" excess quantity");
    if (isCoinClass(row->itemClassId)) fail(" invalid item class");
    if (!ItemBalanceData::entryFor(row->itemClassId)) fail(" unknown item class");
  }
}

// Looks at the bag after the exchange, so a side may receive potions up to the cap counting those
// it keeps. Holding exactly the cap is allowed.
void assertPotionCaps(const std::string& label, const Bag& bag) {
  for (items::PotionCarryKind kind : {items::PotionCarryKind::health, items::PotionCarryKind::mana})
    if (potionUnits(bag, kind) > items::kPotionCap) throw TradeCommitValidationException(label + " potion cap");
}

}  // namespace trade_rules

// Both sides arrive as const, and the result is built on copies after the last validation, so a
// failed check leaves nothing half changed.
TradeCommitResult TradeCommitLogic::apply(const Side& initiator, const Side& partner) {
  // Turns a failed read of the revision into a validation exception, so it is reported like the
  // other refusals.
  const auto revision = [](const boost::json::object& sheet) {
    try {
      return items::sheetRevisionFrom(sheet);
    } catch (const std::exception&) {
      throw TradeCommitValidationException("sheet revision unreadable");
    }
  };
  // A different revision means that the sheet is not the one the commit was prepared for, and the
  // offer may no longer fit it.
  if (revision(initiator.sheet) != initiator.expectedRevision)
    throw TradeCommitValidationException("initiator revision conflict");
  if (revision(partner.sheet) != partner.expectedRevision)
    throw TradeCommitValidationException("partner revision conflict");
  std::vector<HeadlessInventoryEntry> iBag, pBag;
  EquipmentMap iEq, pEq;
  try {
    iBag = items::inventoryFromSheet(initiator.sheet);
    pBag = items::inventoryFromSheet(partner.sheet);
    iEq = items::equipmentFromSheet(initiator.sheet);
    pEq = items::equipmentFromSheet(partner.sheet);
  } catch (const std::exception& e) {
    throw TradeCommitValidationException(std::string("sheet unreadable: ") + e.what());
  }
  // Missing gold counts as 0, so such a side can offer none.
  const int64_t iGoldStored = trade_rules::truncatedNumber(initiator.sheet, "gold", 0);
  const int64_t pGoldStored = trade_rules::truncatedNumber(partner.sheet, "gold", 0);
  trade_rules::validateStoredOffer("initiator", initiator.offer, iBag, iGoldStored);
  trade_rules::validateStoredOffer("partner", partner.offer, pBag, pGoldStored);
  // Taken from both bags as stored, before either new bag is made.
  const std::vector<HeadlessInventoryEntry> toInitiator = trade_bags::cloneOfferEntries(partner.offer.items, pBag);
  const std::vector<HeadlessInventoryEntry> toPartner = trade_bags::cloneOfferEntries(initiator.offer.items, iBag);
  const std::vector<HeadlessInventoryEntry> iNew =
      trade_bags::finalizeBag(iBag, toInitiator, initiator.offer.items, true);
  const std::vector<HeadlessInventoryEntry> pNew = trade_bags::finalizeBag(pBag, toPartner, partner.offer.items, true);
  const auto iGold = trade_rules::goldAfter(iGoldStored, partner.offer.gold, initiator.offer.gold);
  const auto pGold = trade_rules::goldAfter(pGoldStored, initiator.offer.gold, partner.offer.gold);
  // An empty result has to be ruled out before the next line dereferences it.
  if (!iGold || !pGold) throw TradeCommitValidationException("gold overflow");
  if (*iGold < 0 || *pGold < 0) throw TradeCommitValidationException("insufficient gold");
  // The limit comes from the sheet itself, with 25 rows when it names none. It applies to the
  // finished bag, so rows given away make room for rows received.
  if (int64_t(iNew.size()) > trade_rules::truncatedNumber(initiator.sheet, "inventorySize", 25))
    throw TradeCommitValidationException("initiator inventory full");
  if (int64_t(pNew.size()) > trade_rules::truncatedNumber(partner.sheet, "inventorySize", 25))
    throw TradeCommitValidationException("partner inventory full");
  trade_rules::assertPotionCaps("initiator", iNew);
  trade_rules::assertPotionCaps("partner", pNew);
  // Bags after the exchange, worn items and stashes together form one list, in which no valid id
  // may appear twice.
  std::vector<std::string> ids;
  trade_rules::bagIds(iNew, ids);
  trade_rules::bagIds(pNew, ids);
  trade_rules::equipmentIds(iEq, ids);
  trade_rules::equipmentIds(pEq, ids);
  trade_rules::stashIds(initiator.stash, ids);
  // Both characters of one account share one stash: it counts once.
  if (!(partner.stash == initiator.stash)) trade_rules::stashIds(partner.stash, ids);
  if (!trade_rules::allDistinct(ids)) throw TradeCommitValidationException("duplicate item instance id");
  TradeCommitResult out;
  // Starting from full copies keeps every sheet field that the exchange does not concern.
  out.initiatorSheet = initiator.sheet;
  out.partnerSheet = partner.sheet;
  out.initiatorSheet["inventory"] = items::inventoryToSheet(iNew);
  out.initiatorSheet["gold"] = *iGold;
  out.partnerSheet["inventory"] = items::inventoryToSheet(pNew);
  out.partnerSheet["gold"] = *pGold;
  out.initiatorRevision = items::bumpSheetRevision(out.initiatorSheet);
  out.partnerRevision = items::bumpSheetRevision(out.partnerSheet);
  // Normalised last, so that it works on the sheet with its new bag, gold and revision.
  ServerSheetCodec::normalizeSheet(out.initiatorSheet);
  ServerSheetCodec::normalizeSheet(out.partnerSheet);
  return out;
}

// Gives bag and worn rows the instance ids that the allocator settles on, and returns whether at
// least one id was written.
bool migrateMissingItemInstanceIds(boost::json::object& sheet) {
  // One allocator serves bag and equipment, so the claims for worn items are made with the bag's
  // claims already known to it.
  items::ItemInstanceIdAllocator ids;
  bool replaced = false;
  auto claimFor = [&](boost::json::object& row) {
    std::optional<std::string> stored;
    if (const auto* id = row.if_contains("itemInstanceId")) {
      if (id->is_string()) {
        stored = std::string(id->get_string());
      } else if (!id->is_null()) {
        // Null counts as missing and gets an id; another type is an error and is not overwritten.
        throw items::ItemRowTypeError("itemInstanceId is neither a string nor null");
      }
    }
    std::string claimed = ids.claim(stored);
    // A row without a stored id differs from every claim, so it is always written; a row whose
    // stored id comes back unchanged is left as it is.
    if (claimed != stored) {
      row["itemInstanceId"] = std::move(claimed);
      replaced = true;
    }
  };
  if (auto* bag = sheet.if_contains("inventory"); bag && bag->is_array()) {
    boost::json::array rows;
    for (const auto& e : bag->as_array()) {
      // Entries that are not objects are dropped from the rebuilt list. That alone does not count
      // as a replacement in the return value.
      if (!e.is_object()) continue;
      boost::json::object row = e.as_object();
      claimFor(row);
      rows.push_back(std::move(row));
    }
    *bag = std::move(rows);
  }
  if (auto* worn = sheet.if_contains("equipment"); worn && worn->is_object()) {
    boost::json::object slots;
    for (const auto& [slot, e] : worn->as_object()) {
      if (!e.is_object()) continue;
      boost::json::object row = e.as_object();
      claimFor(row);
      slots[slot] = std::move(row);
    }
    *worn = std::move(slots);
  }
  // A sheet that had no revision starts at 0 once ids were written; an existing revision is not
  // raised here.
  if (replaced && !sheet.contains("sheetRevision")) sheet["sheetRevision"] = 0;
  return replaced;
}

}  // namespace vorthune
