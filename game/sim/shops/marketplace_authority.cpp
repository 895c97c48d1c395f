/*
 * Runs a market where actors trade items and vyre coins for gold. Requests enter through apply,
 * which checks the actor, request id and NPC range, expires due offers, replays a remembered reply
 * if there is one, and otherwise hands over to a handler. Creating an offer moves the goods or
 * gold out of the actor into the offer's escrow; fills, cancels and expiry pay out into inbox
 * entries, and collecting moves those to the actor. Handlers finish their refusals before they
 * change the actor or the offer, and a success ends in a snapshot of the market.
 */
#include "sim/shops/marketplace_authority.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "core/codec/wire_text.h"
#include "imports/item_balance.h"
#include "platform/crypto/crypto.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/bag_rules.h"
#include "sim/items/equip_authority.h"
#include "sim/items/item_row.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_items.h"
#include "sim/shops/shop_authority.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

std::string MarketplaceIds::offer() { return "mkt_" + engine::crypto::secureRandomHex(16); }
std::string MarketplaceIds::inbox() { return "ibx_" + engine::crypto::secureRandomHex(16); }

// Judges the kind of item only. Whether one particular row may be sold is a separate question, put
// to UniqueItemRules::canListOnMarketplace when rows are taken from a bag.
bool isMarketableItem(int64_t enhanceLevel, int64_t itemClassId, int64_t materialTier) {
  if (itemClassId <= 0) return false;
  if (UniqueItemRules::isUniqueClass(itemClassId)) return false;
  if (itemClassId >= 2148 && itemClassId <= 2159) return false;  // the coin classes
  const std::optional<ItemKind> kind = ItemBalanceData::kindFor(itemClassId);
  // A class without an entry in the balance data has no kind and is refused along with gold.
  if (!kind || *kind == ItemKind::gold) return false;
  return enhanceLevel >= 0 && materialTier >= 0;
}

// ---- rows --------------------------------------------------------------------------

namespace marketplace_rows {

// A unique class never stacks here, whatever the shop rule says. The room check and the grant in
// _collect both use this function, so they agree on which rows merge.
bool stacks(int64_t classId) {
  return !UniqueItemRules::isUniqueClass(classId) && ShopAuthority::isStackableItem(classId);
}

namespace {
void ensureInstanceId(HeadlessInventoryEntry& row) {
  if (!items::ItemInstanceIds::isValid(row.itemInstanceId)) row.itemInstanceId = items::ItemInstanceIds::generate();
}
// Takes `units` from the row at `i`: whole, the row leaves; in part, the row
// keeps the rest under its id and the part taken gets an id of its own, so
// that no instance id ever stands for two rows.
HeadlessInventoryEntry takeFrom(Bag& rows, size_t i, int64_t units) {
  // Done before the copy below, so that a row taken whole and a remainder left behind both carry a
  // valid id.
  ensureInstanceId(rows[i]);
  HeadlessInventoryEntry taken = rows[i];
  if (units >= rows[i].count) {
    rows.erase(rows.begin() + std::ptrdiff_t(i));
    return taken;
  }
  taken.count = units;
  taken.itemInstanceId = items::ItemInstanceIds::generate();
  rows[i].count -= units;
  return taken;
}
}  // namespace

// Takes exactly `quantity` units of the key or leaves the bag untouched. An empty result with
// unlistable false means too few units exist; with unlistable true there are enough, but only by
// counting rows that may not be listed. With rows of 5 (not listable), 3 and 4, asking for 13
// gives the first answer and asking for 8 the second.
std::optional<Bag> takeMatching(Bag& bag, const MarketplaceItemKey& key, int64_t quantity, bool& unlistable) {
  unlistable = false;
  int64_t listed = 0, all = 0;
  for (const HeadlessInventoryEntry& r : bag) {
    if (!key.matchesEntry(r) || r.count < 1) continue;
    all = items::addCounts(all, r.count);
    if (UniqueItemRules::canListOnMarketplace(r)) listed = items::addCounts(listed, r.count);
  }
  if (all < quantity) return std::nullopt;
  if (listed < quantity) {
    // Bound or crafted rows would have to go: they never leave through the market.
    unlistable = true;
    return std::nullopt;
  }
  Bag taken;
  int64_t owed = quantity;
  // Walking from the back keeps the indexes still to visit valid when takeFrom erases a row. For 6
  // units from listable rows of 3 and 4, the 4 goes whole and the 3 is split into 2 taken and 1
  // kept.
  for (size_t i = bag.size(); i-- > 0 && owed > 0;) {
    const HeadlessInventoryEntry& r = bag[i];
    if (!key.matchesEntry(r) || r.count < 1 || !UniqueItemRules::canListOnMarketplace(r)) continue;
    // Worked out before takeFrom, which may erase the row that r refers to.
    const int64_t units = std::min(r.count, owed);
    taken.push_back(takeFrom(bag, i, units));
    owed -= units;
  }
  return taken;
}

// Like takeMatching but without key or listing checks, for rows already known to be the right
// ones: the single row chosen for a sale, or an offer's escrow. If too few units are held, the
// rows stay unchanged.
std::optional<Bag> takeQuantity(Bag& rows, int64_t quantity) {
  int64_t held = 0;
  // Negative counts add nothing to the total, in line with the loop below, which skips rows under
  // 1.
  for (const HeadlessInventoryEntry& r : rows) held = items::addCounts(held, std::max<int64_t>(r.count, 0));
  if (held < quantity) return std::nullopt;
  Bag taken;
  int64_t owed = quantity;
  for (size_t i = rows.size(); i-- > 0 && owed > 0;) {
    if (rows[i].count < 1) continue;
    const int64_t units = std::min(rows[i].count, owed);
    taken.push_back(takeFrom(rows, i, units));
    owed -= units;
  }
  return taken;
}

}  // namespace marketplace_rows

// ---- requests ------------------------------------------------------------------------

MarketplaceAuthority::MarketplaceAuthority(MarketplaceState& state, Clock now, const MarketplaceOffers* listed)
    : _state(state), _clock(std::move(now)), _listed(listed) {}

// Uses the injected clock if one was given, otherwise the system clock in microseconds since the
// epoch.
codec::WireTime MarketplaceAuthority::_now() const {
  if (_clock) return _clock();
  using namespace std::chrono;
  return codec::WireTime{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

MarketplaceAuthority::SimEvents MarketplaceAuthority::apply(const MarketplaceIntent& intent,
                                                            HeadlessDungeonState& world, const std::string& accountId,
                                                            const std::string& ownerId) {
  HeadlessActor* actor = world.actorState(intent.actorId);
  if (!actor) return _reject(intent, "unknown_actor");
  // Trimmed before use, so the same id with spaces around it still counts as the same request.
  const std::string requestId(codec::trimWhiteSpace(intent.requestId));
  if (requestId.empty()) return _reject(intent, "invalid_request");
  if (!NpcAuthority::actorMayUseCapability(*actor, NpcCapability::marketplace, world))
    return _reject(intent, "npc_not_in_range");
  const codec::WireTime now = _now();
  // Kept for _forEachActive, which needs the request's time to hide listed offers that have run
  // out.
  _requestAt = now;
  // Runs ahead of the handlers so that none of them can fill or cancel an offer whose time is up.
  // It also runs for a browse and for a request that ends up being refused.
  expireDueOffers(now);
  // Without an owner id the actor's own id owns the offers and inbox entries.
  const std::string owner = ownerId.empty() ? intent.actorId : ownerId;

  const bool browse = intent.kind() == SimIntentKind::browseMarketplace;
  // Kept per account and character: a request id that one character used
  // means nothing for another.
  const std::string dedupeKey = accountId + ":" + owner + ":" + requestId;
  // A browse changes no balances, so it is neither replayed nor remembered and gets a fresh
  // snapshot every time.
  if (!browse) {
    _forgetOldReplies(now);
    // A repeated request gets the stored events back and no handler runs, so gold or items do not
    // move twice. The snapshot inside shows the state at the time of the first reply.
    if (const Reply* r = _replies.find(dedupeKey)) return r->events;
  }

  SimEvents out;
  switch (intent.kind()) {
    case SimIntentKind::createMarketplaceSellOffer:
      out = _createSell(static_cast<const CreateMarketplaceSellOfferIntent&>(intent), *actor, owner, accountId);
      break;
    case SimIntentKind::createMarketplaceBuyOffer:
      out = _createBuy(static_cast<const CreateMarketplaceBuyOfferIntent&>(intent), *actor, owner, accountId);
      break;
    case SimIntentKind::fillMarketplaceOffer:
      out = _fill(static_cast<const FillMarketplaceOfferIntent&>(intent), *actor, owner, accountId);
      break;
    case SimIntentKind::cancelMarketplaceOffer:
      out = _cancel(static_cast<const CancelMarketplaceOfferIntent&>(intent), *actor, owner);
      break;
    case SimIntentKind::collectMarketplaceInbox:
      out = _collect(static_cast<const CollectMarketplaceInboxIntent&>(intent), *actor, owner);
      break;
    case SimIntentKind::browseMarketplace:
      return _success(intent, *actor, owner, false);
    default:
      return _reject(intent, "invalid_request");
  }
  const bool refused = std::any_of(out.begin(), out.end(), [](const SimEventPtr& e) {
    return e && e->kind() == SimEventKind::marketplaceRejected;
  });
  // Refusals are not remembered. A player refused for lack of gold can send the same request id
  // again once the gold is there.
  if (!refused) _replies.set(dedupeKey, Reply{now, out});
  return out;
}

void MarketplaceAuthority::_forgetOldReplies(codec::WireTime now) {
  // Oldest first: the map keeps insertion order, and times only grow.
  std::vector<std::string> old;
  for (auto it = _replies.begin(); it != _replies.end(); ++it) {
    // Stops at the first reply still young enough, since those after it are no older. A reply
    // exactly at the limit is kept.
    if (now.epochMicros - it.value().at.epochMicros <= MarketplaceLimits::kReplyMemoryMicros) break;
    old.push_back(it.key());
  }
  // Erased in a second pass so that the walk above does not run over a changing map.
  for (const std::string& k : old) _replies.erase(k);
}

MarketplaceAuthority::SimEvents MarketplaceAuthority::_reject(const MarketplaceIntent& intent,
                                                              const std::string& code) const {
  return {makeEvent(MarketplaceRejectedEvent{.actorId = intent.actorId, .reason = code})};
}

// Call this after all changes are made: the snapshot reads balances, bag, offers and inbox as they
// stand now. bagChanged adds an event with the actor's items and is needed only when the inventory
// itself was altered.
MarketplaceAuthority::SimEvents MarketplaceAuthority::_success(const MarketplaceIntent& intent, HeadlessActor& actor,
                                                               const std::string& owner, bool bagChanged) const {
  SimEvents out{_snapshot(intent.actorId, actor, owner)};
  if (bagChanged) {
    out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(
        intent.actorId,
        items::ItemActorRef{actor.name, actor.accountId, actor.inventory, actor.equipment, actor.storyFlags})));
  }
  return out;
}

// Filled, cancelled and expired offers do not count, so finishing an offer frees its place under
// the limit. The two sides are counted apart.
int64_t MarketplaceAuthority::_activeCount(const std::string& owner, MarketplaceSide side) const {
  int64_t n = 0;
  for (const auto& [id, o] : _state.offers)
    if (o.ownerId == owner && o.side == side && o.status == MarketplaceOfferStatus::active) ++n;
  return n;
}

namespace {
// Must hold before a quantity is multiplied by a price, since the two upper limits keep that
// product within int64_t.
bool offerBoundsHold(int64_t quantity, int64_t unitPrice) {
  return quantity >= 1 && quantity <= MarketplaceLimits::kMaxQuantity && unitPrice >= 1 &&
         unitPrice <= MarketplaceLimits::kMaxUnitPrice;
}
// Leaves the escrow fields for the caller to fill. The caller must do so before storing the offer,
// or a cancel would have nothing to give back.
MarketplaceOffer newOffer(const std::string& owner, const std::string& accountId, MarketplaceSide side,
                          MarketplaceItemKey key, int64_t unitPrice, int64_t quantity, codec::WireTime at) {
  MarketplaceOffer o;
  o.id = MarketplaceIds::offer();
  o.ownerId = owner;
  o.ownerAccountId = accountId;
  o.side = side;
  o.key = std::move(key);
  o.unitPriceGold = unitPrice;
  o.remainingQuantity = quantity;
  o.originalQuantity = quantity;
  o.createdAt = at;
  o.expiresAt = codec::WireTime{at.epochMicros + kMarketplaceOfferLifetimeMicros};
  return o;
}
}  // namespace

MarketplaceAuthority::SimEvents MarketplaceAuthority::_createSell(const CreateMarketplaceSellOfferIntent& intent,
                                                                  HeadlessActor& actor, const std::string& owner,
                                                                  const std::string& accountId) {
  if (!offerBoundsHold(intent.quantity, intent.unitPriceGold)) return _reject(intent, "invalid_offer");
  if (_activeCount(owner, MarketplaceSide::sell) >= MarketplaceLimits::kMaxActivePerSide)
    return _reject(intent, "offer_limit");
  const codec::WireTime at = _now();

  if (intent.commodityKind == MarketplaceCommodityKind::vyreCoins) {
    if (actor.vyreCoins < intent.quantity) return _reject(intent, "insufficient_vyre_coins");
    // The coins leave the actor here and sit in the offer's escrow, so they cannot be spent or
    // listed a second time.
    actor.vyreCoins -= intent.quantity;
    MarketplaceOffer o = newOffer(owner, accountId, MarketplaceSide::sell, MarketplaceItemKey::vyreCoins(),
                                  intent.unitPriceGold, intent.quantity, at);
    o.escrowVyreCoins = intent.quantity;
    const std::string id = o.id;
    _state.offers.set(id, std::move(o));
    return _success(intent, actor, owner, false);
  }

  const MarketplaceItemKey key =
      MarketplaceItemKey::item(intent.itemClassId, intent.attackElement, intent.enhanceLevel, intent.materialTier);
  if (!isMarketableItem(key.enhanceLevel, key.itemClassId, key.materialTier)) return _reject(intent, "unknown_item");

  // Worked on a copy: a refusal leaves the bag exactly as it was.
  Bag bag = actor.inventory;
  std::optional<Bag> taken;
  const int64_t index = intent.inventoryIndex;
  // The index sent with the request is used only if that row exists, matches the key and alone
  // holds enough units; otherwise the whole bag is searched. The test for a negative index must
  // come before the casts to size_t.
  if (index >= 0 && size_t(index) < bag.size() && key.matchesEntry(bag[size_t(index)]) &&
      bag[size_t(index)].count >= intent.quantity) {
    // A chosen row that may not be listed ends the request; other rows with the same key are not
    // tried in its place.
    if (!UniqueItemRules::canListOnMarketplace(bag[size_t(index)])) return _reject(intent, "unknown_item");
    // The row is put in a bag of its own so that takeQuantity can split it. Selling 4 of 10 leaves
    // 6 in `one`, which go back to the same slot; selling all 10 empties `one`, and the slot is
    // erased.
    Bag one{bag[size_t(index)]};
    taken = marketplace_rows::takeQuantity(one, intent.quantity);
    if (one.empty()) bag.erase(bag.begin() + index);
    else bag[size_t(index)] = std::move(one.front());
  } else {
    bool unlistable = false;
    taken = marketplace_rows::takeMatching(bag, key, intent.quantity, unlistable);
    if (unlistable) return _reject(intent, "unknown_item");
  }
  if (!taken || taken->empty()) return _reject(intent, "item_not_in_bag");

  const HeadlessInventoryEntry& first = taken->front();
  // The key is read from the row actually taken, and before the rows are moved into escrow below,
  // because `first` refers into them.
  MarketplaceOffer o = newOffer(owner, accountId, MarketplaceSide::sell,
                                MarketplaceItemKey::item(first.itemClassId, first.attackElement, first.enhanceLevel,
                                                         first.materialTier),
                                intent.unitPriceGold, intent.quantity, at);
  o.escrowItems = std::move(*taken);
  // The point where the sale takes effect: the reduced copy replaces the bag only after the last
  // refusal is past.
  actor.inventory = std::move(bag);
  const std::string id = o.id;
  _state.offers.set(id, std::move(o));
  return _success(intent, actor, owner, true);
}

// The whole price is set aside when the offer is made, so later fills are paid from escrow and do
// not depend on what gold the buyer still has.
MarketplaceAuthority::SimEvents MarketplaceAuthority::_createBuy(const CreateMarketplaceBuyOfferIntent& intent,
                                                                 HeadlessActor& actor, const std::string& owner,
                                                                 const std::string& accountId) {
  if (!offerBoundsHold(intent.quantity, intent.unitPriceGold)) return _reject(intent, "invalid_offer");
  const int64_t total = intent.quantity * intent.unitPriceGold;  // at most 10^15
  if (_activeCount(owner, MarketplaceSide::buy) >= MarketplaceLimits::kMaxActivePerSide)
    return _reject(intent, "offer_limit");
  if (actor.gold < total) return _reject(intent, "insufficient_gold");
  MarketplaceItemKey key = MarketplaceItemKey::vyreCoins();
  if (intent.commodityKind == MarketplaceCommodityKind::item) {
    if (!isMarketableItem(intent.enhanceLevel, intent.itemClassId, intent.materialTier))
      return _reject(intent, "unknown_item");
    key = MarketplaceItemKey::item(intent.itemClassId, intent.attackElement, intent.enhanceLevel,
                                   intent.materialTier);
  }
  actor.gold -= total;
  MarketplaceOffer o =
      newOffer(owner, accountId, MarketplaceSide::buy, std::move(key), intent.unitPriceGold, intent.quantity, _now());
  // Covers the offer to its end: 10 units at 50 put 500 in escrow, and each unit filled takes 50
  // of it.
  o.escrowGold = total;
  const std::string id = o.id;
  _state.offers.set(id, std::move(o));
  return _success(intent, actor, owner, false);
}

MarketplaceAuthority::SimEvents MarketplaceAuthority::_cancel(const CancelMarketplaceOfferIntent& intent,
                                                              HeadlessActor& actor, const std::string& owner) {
  MarketplaceOffer* o = _state.offers.find(intent.offerId);
  // An offer that has been filled, cancelled or expired stays in the map for a while, but is
  // reported as not found.
  if (!o || o->status != MarketplaceOfferStatus::active) return _reject(intent, "offer_not_found");
  if (o->ownerId != owner) return _reject(intent, "not_offer_owner");
  // Hands back only what is still in escrow. Units already traded were settled by _fill and are
  // not undone.
  _returnEscrowToInbox(*o, _now(), "cancelled");
  o->status = MarketplaceOfferStatus::cancelled;
  return _success(intent, actor, owner, false);
}

void MarketplaceAuthority::expireDueOffers(codec::WireTime now) {
  for (auto it = _state.offers.begin(); it != _state.offers.end(); ++it) {
    MarketplaceOffer& o = it.value();
    // An offer ends at the very moment of expiresAt, not after it; _forEachActive draws the line
    // at the same point.
    if (o.status != MarketplaceOfferStatus::active || o.expiresAt > now) continue;
    _returnEscrowToInbox(o, now, "expired");
    // Only the status changes, so the loop's iterator stays valid. pruneFinishedOffers removes the
    // offer later.
    o.status = MarketplaceOfferStatus::expired;
  }
}

// The wait is counted from expiresAt, not from when the offer finished. One filled early therefore
// stays until a full lifetime past its planned expiry, which is two lifetimes after its creation.
// Active offers are left alone, however old.
void MarketplaceAuthority::pruneFinishedOffers(codec::WireTime now) {
  std::vector<std::string> done;
  for (const auto& [id, o] : _state.offers) {
    if (o.status != MarketplaceOfferStatus::active &&
        now.epochMicros - o.expiresAt.epochMicros > kMarketplaceOfferLifetimeMicros)
      done.push_back(id);
  }
  for (const std::string& id : done) _state.offers.erase(id);
}

void MarketplaceAuthority::_returnEscrowToInbox(MarketplaceOffer& offer, codec::WireTime at,
                                                const std::string& reason) {
  if (offer.remainingQuantity < 1 && !offer.holdsEscrow()) return;
  // The inbox entry gets its own copy of the rows, so the escrow can be cleared right after.
  // Emptying it here means that a second call finds nothing to pay out.
  _addInbox(offer.escrowVyreCoins, offer.escrowGold, offer.escrowItems, at, offer.ownerAccountId, offer.ownerId,
            reason);
  offer.escrowGold = 0;
  offer.escrowVyreCoins = 0;
  offer.escrowItems.clear();
  offer.remainingQuantity = 0;
}

void MarketplaceAuthority::_addInbox(int64_t vyreCoins, int64_t gold, const Bag& rows, codec::WireTime at,
                                     const std::string& accountId, const std::string& ownerId,
                                     const std::string& reason) {
  // Makes no entry when there is nothing to deliver, for instance when the fee takes up all the
  // proceeds.
  if (gold < 1 && vyreCoins < 1 && rows.empty()) return;
  MarketplaceInboxEntry p;
  p.id = MarketplaceIds::inbox();
  p.ownerId = ownerId;
  p.ownerAccountId = accountId;
  p.gold = gold;
  p.vyreCoins = vyreCoins;
  p.items = rows;
  p.createdAt = at;
  p.reason = reason;
  const std::string id = p.id;
  _state.inbox.set(id, std::move(p));
}

// ---- fills -------------------------------------------------------------------------

MarketplaceAuthority::SimEvents MarketplaceAuthority::_fill(const FillMarketplaceOfferIntent& intent,
                                                            HeadlessActor& actor, const std::string& owner,
                                                            const std::string& accountId) {
  // Only _state is searched. Offers known solely from the separate listing can be shown in a
  // snapshot but not filled here.
  MarketplaceOffer* o = _state.offers.find(intent.offerId);
  if (!o || o->status != MarketplaceOfferStatus::active) return _reject(intent, "offer_not_found");
  if (o->ownerId == owner) return _reject(intent, "cannot_fill_own_offer");
  // Checked again at fill time, so an offer stored earlier must still pass the present item rules.
  if (o->key.kind == MarketplaceCommodityKind::item &&
      !isMarketableItem(o->key.enhanceLevel, o->key.itemClassId, o->key.materialTier))
    return _reject(intent, "unknown_item");
  if (intent.quantity < 1 || intent.quantity > o->remainingQuantity) return _reject(intent, "invalid_quantity");
  // The offer's stored price is checked too, because it goes into the multiplication below.
  if (!offerBoundsHold(intent.quantity, o->unitPriceGold)) return _reject(intent, "invalid_offer");
  // The trade always runs at the offer's price. The buying side pays the total, the selling side
  // gets the total less the fee, and the fee leaves the game as burned gold.
  const int64_t total = intent.quantity * o->unitPriceGold;
  const int64_t fee = MarketplaceLimits::feeFor(total);
  const int64_t proceeds = total - fee;
  const codec::WireTime at = _now();
  // Shared ending of all the trades below. Call it once, after the last refusal and after the
  // escrow has been reduced; an offer with nothing left becomes filled and can no longer be found
  // as active.
  auto settle = [&] {
    o->remainingQuantity -= intent.quantity;
    if (o->remainingQuantity < 1) o->status = MarketplaceOfferStatus::filled;
    _state.goldBurned += fee;
  };

  // Filling a sell offer: the actor is the buyer and pays from the purse, while the goods come out
  // of the offer's escrow.
  if (o->side == MarketplaceSide::sell) {
    if (actor.gold < total) return _reject(intent, "insufficient_gold");
    Bag bought;
    int64_t coins = 0;
    if (o->key.kind == MarketplaceCommodityKind::vyreCoins) {
      if (o->escrowVyreCoins < intent.quantity) return _reject(intent, "offer_not_found");
      o->escrowVyreCoins -= intent.quantity;
      coins = intent.quantity;
    } else {
      // This changes the escrow directly, which is sound only because no refusal follows a
      // successful take. When it fails, the escrow is untouched.
      std::optional<Bag> taken = marketplace_rows::takeQuantity(o->escrowItems, intent.quantity);
      if (!taken) return _reject(intent, "offer_not_found");
      bought = std::move(*taken);
    }
    actor.gold -= total;
    const std::string seller = o->ownerId, sellerAccount = o->ownerAccountId;
    settle();
    // Both parties are paid through the inbox. The buyer needs no free bag space at this point,
    // and the seller's actor is not touched at all.
    _addInbox(coins, 0, bought, at, accountId, owner, "purchase");
    _addInbox(0, proceeds, {}, at, sellerAccount, seller, "sale_proceeds");
    return _success(intent, actor, owner, false);
  }

  if (o->key.kind == MarketplaceCommodityKind::item) {
    // A copy again, because the escrow is checked only after the rows have been taken out; a
    // refusal there must leave the actor's bag whole.
    Bag bag = actor.inventory;
    bool unlistable = false;
    std::optional<Bag> taken = marketplace_rows::takeMatching(bag, o->key, intent.quantity, unlistable);
    if (unlistable) return _reject(intent, "unknown_item");
    if (!taken) return _reject(intent, "item_not_in_bag");
    if (o->escrowGold < total) return _reject(intent, "offer_not_found");
    actor.inventory = std::move(bag);
    // The escrow shrinks in step with the remaining units: for 10 at 50, filling 4 takes 200 and
    // leaves 300 for the other 6.
    o->escrowGold -= total;
    const std::string buyer = o->ownerId, buyerAccount = o->ownerAccountId;
    settle();
    _addInbox(0, 0, *taken, at, buyerAccount, buyer, "purchase");
    _addInbox(0, proceeds, {}, at, accountId, owner, "sale_proceeds");
    return _success(intent, actor, owner, true);
  }

  // What is left is a buy offer for vyre coins: the actor hands over coins and the offer's escrow
  // pays for them. The bag plays no part.
  if (actor.vyreCoins < intent.quantity) return _reject(intent, "insufficient_vyre_coins");
  if (o->escrowGold < total) return _reject(intent, "offer_not_found");
  actor.vyreCoins -= intent.quantity;
  o->escrowGold -= total;
  const std::string buyer = o->ownerId, buyerAccount = o->ownerAccountId;
  settle();
  _addInbox(intent.quantity, 0, {}, at, buyerAccount, buyer, "purchase");
  _addInbox(0, proceeds, {}, at, accountId, owner, "sale_proceeds");
  return _success(intent, actor, owner, false);
}

// ---- the inbox ---------------------------------------------------------------------

bool MarketplaceAuthority::_canFitEntries(const HeadlessActor& actor, const Bag& rows) const {
  // Classes that already have a stack to join, first those in the bag and then those that an
  // incoming row will start.
  std::vector<int64_t> stacked;
  for (const HeadlessInventoryEntry& r : actor.inventory)
    if (marketplace_rows::stacks(r.itemClassId)) stacked.push_back(r.itemClassId);
  int64_t needed = 0;
  for (const HeadlessInventoryEntry& r : rows) {
    const bool stacks = marketplace_rows::stacks(r.itemClassId);
    // With stackable A in the bag, incoming rows A, B, B and an unstackable C need two slots: one
    // for the first B and one for C.
    if (stacks && std::find(stacked.begin(), stacked.end(), r.itemClassId) != stacked.end()) continue;
    ++needed;
    if (stacks) stacked.push_back(r.itemClassId);
  }
  // Free slots alone are not enough: the potion policy must accept the rows as well.
  return int64_t(actor.inventory.size()) + needed <= actor.inventorySize() &&
         items::InventoryPotionPolicy::canGrantEntries(rows, actor.inventory);
}

MarketplaceAuthority::SimEvents MarketplaceAuthority::_collect(const CollectMarketplaceInboxIntent& intent,
                                                               HeadlessActor& actor, const std::string& owner) {
  // Pointers into the inbox, so that the loop below can empty entries in place. No entry may be
  // added or erased while they are in use.
  std::vector<MarketplaceInboxEntry*> kept;
  for (auto it = _state.inbox.begin(); it != _state.inbox.end(); ++it)
    if (it.value().ownerId == owner) kept.push_back(&it.value());
  // Oldest first, so when a purse limit is near, earlier entries are paid before later ones.
  // Entries with equal times keep the inbox order.
  std::stable_sort(kept.begin(), kept.end(), [](const MarketplaceInboxEntry* a, const MarketplaceInboxEntry* b) {
    return a->createdAt < b->createdAt;
  });
  if (kept.empty()) return _reject(intent, "inbox_empty");
  // No entry id, or an empty one, means the whole inbox. An id that is not among the owner's
  // entries is answered as if the inbox were empty.
  if (intent.entryId && !intent.entryId->empty()) {
    std::erase_if(kept, [&](const MarketplaceInboxEntry* p) { return p->id != *intent.entryId; });
    if (kept.empty()) return _reject(intent, "inbox_empty");
  }
  Bag all;
  for (const MarketplaceInboxEntry* p : kept) all.insert(all.end(), p->items.begin(), p->items.end());
  // All the chosen rows must fit together, or nothing is delivered, gold and coins included.
  if (!all.empty() && !_canFitEntries(actor, all)) return _reject(intent, "inventory_full");

  bool delivered = false, rowsDelivered = false;
  std::vector<std::string> emptied;
  for (MarketplaceInboxEntry* p : kept) {
    // The limit is written as a subtraction so that adding a large amount cannot overflow. Gold is
    // not split: with room for 30, an entry of 50 keeps its gold for later. A negative balance
    // counts as zero and does not widen the room.
    if (p->gold > 0 && p->gold <= MarketplaceLimits::kMaxGold - std::max<int64_t>(actor.gold, 0)) {
      actor.gold += p->gold;
      p->gold = 0;
      delivered = true;
    }
    if (p->vyreCoins > 0 && p->vyreCoins <= MarketplaceLimits::kMaxVyreCoins - std::max<int64_t>(actor.vyreCoins, 0)) {
      actor.vyreCoins += p->vyreCoins;
      p->vyreCoins = 0;
      delivered = true;
    }
    // Tested again for each entry, since the bag now also holds what earlier entries brought.
    if (!p->items.empty() && _canFitEntries(actor, p->items)) {
      for (const HeadlessInventoryEntry& r : p->items) {
        // Carries over the row's own traits, such as instance id, enhancement, shards and
        // remaining wear, which the class id and count alone would lose.
        items::BagGrantOptions opt;
        opt.itemInstanceId = r.itemInstanceId;
        opt.attackElement = r.attackElement;
        opt.enhanceLevel = r.enhanceLevel;
        opt.materialTier = r.materialTier;
        opt.appliedShardClassIds = r.appliedShardClassIds;
        opt.wearRemainingSeconds = r.wearRemainingSeconds;
        items::applyBagItemGrant(actor.inventory, r.itemClassId, r.count, marketplace_rows::stacks, opt);
      }
      p->items.clear();
      delivered = rowsDelivered = true;
    }
    // An entry goes only when all three parts are gone; one whose gold did not fit stays with just
    // that gold.
    if (p->gold <= 0 && p->vyreCoins <= 0 && p->items.empty()) emptied.push_back(p->id);
  }
  // Erased only now, because `kept` points into the inbox during the loop.
  for (const std::string& id : emptied) _state.inbox.erase(id);
  // Reached when every entry was held back, for example because the purse is at its limit; the
  // code is the same as for a full bag.
  if (!delivered) return _reject(intent, "inventory_full");
  return _success(intent, actor, owner, rowsDelivered);
}

// ---- the snapshot ------------------------------------------------------------------

namespace {
// Vyre coins come first, then items by class, enhancement, tier and element. Comparing every field
// that sets keys apart keeps the summaries in the same order from one snapshot to the next.
bool keyBefore(const MarketplaceItemKey& a, const MarketplaceItemKey& b) {
  const bool ac = a.kind == MarketplaceCommodityKind::vyreCoins, bc = b.kind == MarketplaceCommodityKind::vyreCoins;
  if (ac != bc) return ac;
  if (a.itemClassId != b.itemClassId) return a.itemClassId < b.itemClassId;
  if (a.enhanceLevel != b.enhanceLevel) return a.enhanceLevel < b.enhanceLevel;
  if (a.materialTier != b.materialTier) return a.materialTier < b.materialTier;
  return a.element() < b.element();  // any order would do; this one is stable
}
}  // namespace

// Visits each active offer once. Without a listing that is simply _state; with one, the two are
// merged, and _state wins wherever both know an offer.
template <class Visit>
void MarketplaceAuthority::_forEachActive(const Visit& visit) const {
  const auto active = [](const MarketplaceOffer& o) { return o.status == MarketplaceOfferStatus::active; };
  if (!_listed) {
    for (const auto& [id, o] : _state.offers)
      if (active(o)) visit(o);
    return;
  }
  // The listing's order; the request's own version of an offer in its place.
  for (const auto& [id, o] : *_listed) {
    // An offer that this request has just filled or cancelled is thus left out, even if the
    // listing still has it as active. A listed offer absent from _state was not reached by
    // expireDueOffers, so its expiry is tested here.
    if (const MarketplaceOffer* mine = _state.offers.find(id)) {
      if (active(*mine)) visit(*mine);
    } else if (active(o) && o.expiresAt > _requestAt) {
      visit(o);
    }
  }
  // Offers missing from the listing, such as one just created, come last.
  for (const auto& [id, o] : _state.offers)
    if (active(o) && !_listed->contains(id)) visit(o);
}

std::shared_ptr<const SimEvent> MarketplaceAuthority::_snapshot(const std::string& actorId,
                                                                const HeadlessActor& actor,
                                                                const std::string& owner) const {
  MarketplaceSnapshotEvent e;
  e.actorId = actorId;
  e.goldAfter = actor.gold;
  e.vyreCoinsAfter = actor.vyreCoins;
  e.goldBurned = _state.goldBurned;
  if (_listed) e.offers.reserve(_listed->size());
  // Maps a key to a position in e.summaries. Positions stay right while the vector grows, whereas
  // pointers to its elements would not.
  std::unordered_map<MarketplaceItemKey, size_t, MarketplaceItemKeyHash> group;
  _forEachActive([&](const MarketplaceOffer& o) {
    // Every active offer goes out as a public copy. The owner's offers are added a second time, in
    // the owner's form, and counted by side.
    e.offers.push_back(o.publicCopy());
    if (o.ownerId == owner) {
      e.myOffers.push_back(o.clientOwnerCopy());
      ++(o.side == MarketplaceSide::sell ? e.mySellCount : e.myBuyCount);
    }
    auto [it, fresh] = group.try_emplace(o.key, e.summaries.size());
    if (fresh) e.summaries.push_back(MarketplaceCatalogSummary{.key = o.key});
    MarketplaceCatalogSummary& s = e.summaries[it->second];
    if (o.side == MarketplaceSide::sell) {
      s.sellQuantity += o.remainingQuantity;
      // Keeps the cheapest sell price, while the other branch keeps the dearest buy price: sell
      // offers at 50, 40 and 45 give 40. The price stays unset if that side has no offers.
      if (!s.lowestSellPrice || o.unitPriceGold < *s.lowestSellPrice) s.lowestSellPrice = o.unitPriceGold;
    } else {
      s.buyQuantity += o.remainingQuantity;
      if (!s.highestBuyPrice || o.unitPriceGold > *s.highestBuyPrice) s.highestBuyPrice = o.unitPriceGold;
    }
  });
  // Sorted only after the last visit, since sorting would break the positions held in `group`.
  std::sort(
      e.summaries.begin(), e.summaries.end(),
      [](const MarketplaceCatalogSummary& a, const MarketplaceCatalogSummary& b) { return keyBefore(a.key, b.key); });
  // Only the owner's entries are sent, in the order the inbox map holds them.
  for (const auto& [id, p] : _state.inbox)
    if (p.ownerId == owner) e.inbox.push_back(p.clientCopy());
  e.inventory = actor.inventory;
  return makeEvent(std::move(e));
}

}  // namespace vorthune
