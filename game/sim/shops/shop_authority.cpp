/*
 * Prices a vendor cart and decides whether it may be bought, without touching the live bag.
 * applyShopBuyCart runs its checks in a fixed order, where later steps rely on earlier ones, and
 * returns either the first refusal or a purchase event with the bag and balance the purchase would
 * leave. Balances and bag room are asked through the ports, prices and lands come from the shop
 * tables. The coin form lends the actor an account balance for the length of that call, and
 * attachVyreWalletToRejections completes refusals afterwards.
 */
#include "sim/shops/shop_authority.h"

#include <algorithm>
#include <limits>

#include "imports/shop_import.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/wand_infusion.h"
#include "sim/lands.h"
#include "sim/quests/npc_authority.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/protocol/event_economy.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_ports.h"

namespace vorthune {

namespace {

// A vendor other than these two has no currency. The empty result equals no offer's currency, so
// applyShopBuyCart refuses such a cart as invalid_cart.
std::optional<ShopCurrency> vendorCurrency(const std::string& vendorId) {
  if (vendorId == "personal") return ShopCurrency::vyreCoins;
  if (vendorId == "ulf") return ShopCurrency::gold;
  return std::nullopt;
}

const char* currencyJsonId(ShopCurrency c) { return c == ShopCurrency::vyreCoins ? "vyreCoins" : "gold"; }

// Null when the vendor is unknown or doesn't sell the class. cartTotalCost turns that into an
// invalid cart, which lets applyShopBuyCart use the offers unchecked later.
const ShopOffer* offerOf(const std::string& vendorId, int64_t classId) {
  const ShopVendorDef* vendor = ShopBalanceData::vendor(vendorId);
  return vendor ? vendor->offersByItem.find(classId) : nullptr;
}

// Units of `count` purchases of `perPurchase` each; an authored count too
// large to hold saturates (the potion caps and bag grants then refuse it).
int64_t unitsOf(int64_t perPurchase, int64_t count) {
  // Testing by division avoids the overflow itself, and the floor of 1 keeps a zero count from
  // dividing by zero.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  return perPurchase > kMax / std::max<int64_t>(count, 1) ? kMax : perPurchase * count;
}

// A count of zero or below spoils the whole cart instead of being skipped. The upper bound also
// limits the lines built for each cart entry.
bool validCount(int64_t count) { return count >= 1 && count <= ShopAuthority::kMaxPurchasesPerItem; }

// Away from Ulf a quest master of the supply kind may still hand out his
// goods, when it stocks every item of the cart.
bool suppliedAwayFromUlf(const std::string& vendorId, const ShopCart& cart, const HeadlessDungeonState& world,
                         const HeadlessActor& actor) {
  if (vendorId != "ulf") return false;
  std::vector<int64_t> ids;
  for (const auto& [classId, count] : cart) ids.push_back(classId);
  return QuestMasterUtilityAuthority::supplyAllows(world, actor, ids);
}

bool elementKnown(const std::string& element) {
  const auto& names = items::SimWandInfusion::kElements;
  return std::find(names.begin(), names.end(), element) != names.end();
}

}  // namespace

// The cart keeps the order of the intent's quantities, and applyShopBuyCart walks it several times
// in step with its offers and lines.
ShopCart ShopAuthority::cartOf(const ShopBuyCartIntent& intent) {
  ShopCart cart;
  for (const auto& [classId, count] : intent.quantities) cart.set(classId, count);
  return cart;
}

// An empty request id stays unset, which lets attachVyreWalletToRejections fill it in later.
SimEventPtr ShopAuthority::reject(const ShopBuyCartIntent& intent, const std::string& reason) {
  ShopPurchaseRejectedEvent e;
  if (!intent.requestId.empty()) e.requestId = intent.requestId;
  e.actorId = intent.actorId;
  e.reason = reason;
  return makeEvent(std::move(e));
}

std::optional<int64_t> ShopAuthority::cartTotalCost(const ShopCart& cart, const std::string& vendorId) {
  if (cart.empty()) return std::nullopt;
  int64_t total = 0;
  for (const auto& [classId, count] : cart) {
    if (!validCount(count)) return std::nullopt;
    const ShopOffer* offer = offerOf(vendorId, classId);
    if (!offer || offer->price < 0) return std::nullopt;
    // Both factors are bounded here (count by 99), so the product is checked
    // before it is added, never after it wrapped.
    if (offer->price > kMaxCartTotal) return std::nullopt;
    const int64_t cost = offer->price * count;
    // `total` never exceeds the limit, so the subtraction can't go negative. With 2147483000
    // already summed, 647 remain and a cost of 700 voids the cart. A price of zero is accepted.
    if (cost > kMaxCartTotal - total) return std::nullopt;
    total += cost;
  }
  return total;
}

SimEvents ShopAuthority::applyShopBuyCart(const ShopBuyCartIntent& intent, HeadlessDungeonState& world,
                                          const ShopAuthorityPorts& ports) {
  const auto refuse = [&](const char* reason) { return SimEvents{reject(intent, reason)}; };
  const ShopCart cart = cartOf(intent);
  if (cart.empty()) return refuse("invalid_cart");
  HeadlessActor* actor = world.actorState(intent.actorId);
  // The personal vendor needs no NPC nearby. An actor the world doesn't hold skips this check, as
  // well as the potion caps and the resulting bag; the money and room ports are still asked.
  if (actor && intent.vendorId != "personal" && !NpcAuthority::actorMayUseVendor(*actor, intent.vendorId, world) &&
      !suppliedAwayFromUlf(intent.vendorId, cart, world, *actor))
    return refuse("npc_not_in_range");
  const std::optional<int64_t> total = cartTotalCost(cart, intent.vendorId);
  // Past this point the cart isn't empty, each count is from 1 to 99 and each class has an offer.
  // The unchecked dereferences and offers.front() below depend on it.
  if (!total) return refuse("invalid_cart");

  std::vector<const ShopOffer*> offers;
  for (const auto& [classId, count] : cart) offers.push_back(offerOf(intent.vendorId, classId));

  std::optional<std::string> landId;
  if (actor)
    if (const Land* land = world.landForFloor(actor->floorId)) landId = std::string(land->id);
  for (const ShopOffer* offer : offers)
    if (!ShopBalanceData::landsAllow(offer->lands, landId)) return refuse("offer_not_sold_here");

  // This loop and the next check both directions: a chosen element must be known and belong to a
  // cart item that rolls one, and each such item must come with a choice. A stray choice is
  // refused, not ignored.
  for (const auto& [classId, element] : intent.wandElements) {
    if (!cart.contains(classId) || !items::SimWandInfusion::rollsOnCreate(classId) || !elementKnown(element))
      return refuse("invalid_element");
  }
  for (const auto& [classId, count] : cart)
    if (items::SimWandInfusion::rollsOnCreate(classId) && !intent.wandElements.contains(classId))
      return refuse("element_required");

  // One purchase is paid from one balance, so the offers must share a currency, and it must be the
  // vendor's own.
  const ShopCurrency currency = offers.front()->currency;
  for (const ShopOffer* offer : offers)
    if (offer->currency != currency) return refuse("invalid_cart");
  if (vendorCurrency(intent.vendorId) != currency) return refuse("invalid_cart");

  const bool coins = currency == ShopCurrency::vyreCoins;
  const int64_t balance = coins ? ports.vyreCoins(intent.actorId) : ports.gold(intent.actorId);
  if (balance < *total) return refuse(coins ? "insufficient_vyre_coins" : "insufficient_gold");
  if (!ports.canFitCart(intent.actorId, cart, intent.vendorId)) return refuse("inventory_full");

  // Units per class: a unique class always comes one to a purchase.
  items::InventoryPotionPolicy::GrantMap units;
  // One line for each purchase, not for each unit: an offer of 5 bought 3 times makes three lines
  // of 5 and adds 15 to `units`. Lines of one cart entry lie next to each other in cart order,
  // which the bag pass below needs. An authored count below 1 is taken as 1.
  std::vector<ShopPurchaseLine> lines;
  size_t i = 0;
  for (const auto& [classId, count] : cart) {
    const ShopOffer& offer = *offers[i++];
    const int64_t perPurchase = UniqueItemRules::isUniqueClass(offer.itemId) ? 1 : std::max<int64_t>(offer.count, 1);
    const int64_t* before = units.find(offer.itemId);
    units.set(offer.itemId, items::addCounts(before ? *before : 0, unitsOf(perPurchase, count)));
    const std::optional<std::string> specified =
        intent.wandElements.contains(classId) ? std::optional<std::string>(intent.wandElements.at(classId))
                                              : std::nullopt;
    for (int64_t n = 0; n < count; ++n) {
      ShopPurchaseLine line;
      line.itemClassId = offer.itemId;
      line.count = perPurchase;
      line.attackElement = items::SimWandInfusion::resolveElement(offer.itemId, specified);
      lines.push_back(std::move(line));
    }
  }
  // Checked on the summed units, since single purchases could each stay under a cap that the cart
  // as a whole exceeds.
  if (actor && !items::InventoryPotionPolicy::canGrantQuantities(actor->inventory, units))
    return refuse("potion_cap");

  ShopPurchaseEvent e;
  if (!intent.requestId.empty()) e.requestId = intent.requestId;
  e.actorId = intent.actorId;
  e.vendorId = intent.vendorId;
  e.currencyId = currencyJsonId(currency);
  e.currencySpent = *total;
  e.goldSpent = coins ? 0 : *total;
  if (actor) {
    // The bag the purchase leaves, built by the same grant the host applies
    // to the live bag; each line names the row id it may create, so both
    // arrive at the same rows.
    items::Bag bag = actor->inventory;
    const items::ItemActorRef owner{actor->name, actor->accountId, bag, actor->equipment, actor->storyFlags};
    // Runs through `lines` alongside the cart and must move on by exactly `count` for each entry,
    // or later entries would read and label the wrong lines.
    size_t line = 0;
    for (const auto& [classId, count] : cart) {
      const int64_t itemId = lines[line].itemClassId;
      const int64_t perPurchase = lines[line].count;
      items::BagGrantOptions o{.attackElement = lines[line].attackElement, .bindUniqueTo = &owner};
      if (isStackableItem(itemId) && !UniqueItemRules::isUniqueClass(itemId)) {
        // One grant of every unit: only a line that opens a row needs an id.
        const bool open = std::none_of(bag.begin(), bag.end(), [&](const HeadlessInventoryEntry& r) {
          return r.itemClassId == itemId && items::ItemInstanceIds::isValid(r.itemInstanceId);
        });
        // The grant and the line share the id, so the host can create the same row. For 3
        // purchases of 5 with no such row in the bag, the first line carries the id, one grant
        // adds 15, and the cursor then skips all three lines.
        if (open) o.itemInstanceId = lines[line].itemInstanceId = items::ItemInstanceIds::generate();
        items::applyBagItemGrant(bag, itemId, unitsOf(perPurchase, count), items::headlessStackableItem, o);
        line += size_t(count);
        continue;
      }
      for (int64_t n = 0; n < count; ++n, ++line) {
        // Items that don't stack, and uniques, are granted purchase by purchase, each with its own
        // fresh id.
        o.itemInstanceId = lines[line].itemInstanceId = items::ItemInstanceIds::generate();
        items::applyBagItemGrant(bag, itemId, lines[line].count, items::headlessStackableItem, o);
      }
    }
    e.inventory = std::move(bag);
    if (!coins) e.goldAfter = actor->gold - *total;
    // Taken from the actor's stored balance, not from the port's answer above; this is why the
    // coin form must set `vyreCoins` before calling. Without an actor the event carries no bag and
    // no balance afterwards.
    e.currencyAfter = (coins ? actor->vyreCoins : actor->gold) - *total;
  }
  // The lines are moved only now because the bag pass above still writes row ids into them.
  e.items = std::move(lines);
  return {makeEvent(std::move(e))};
}

SimEvents ShopAuthority::applyShopBuyCartWithVyreCoins(const ShopBuyCartIntent& intent, int64_t coinBalance,
                                                       HeadlessDungeonState& world, const ShopAuthorityPorts& ports) {
  HeadlessActor* actor = world.actorState(intent.actorId);
  if (!actor) return {reject(intent, "unknown_actor")};
  // The destructor puts the world's balance back on each way out, exceptions included. Without it
  // the account's coins would remain in the world's record after mere pricing.
  struct Restore {
    HeadlessActor& actor;
    int64_t kept;
    ~Restore() { actor.vyreCoins = kept; }
  } restore{*actor, actor->vyreCoins};
  actor->vyreCoins = coinBalance;  // the world's ports read the actor's balance
  return applyShopBuyCart(intent, world, ports);
}

SimEvents attachVyreWalletToRejections(const SimEvents& events, const std::string& actorId, int64_t coinBalance,
                                       const std::optional<std::string>& requestId) {
  SimEvents out;
  out.reserve(events.size());
  for (const SimEventPtr& e : events) {
    auto r = eventAs<ShopPurchaseRejectedEvent>(e);
    // Refusals of other actors, and those that already carry a balance, pass through as they are,
    // as do events of other types.
    if (!r || r->actorId != actorId || r->currencyAfter) {
      out.push_back(e);
      continue;
    }
    // The event is copied and replaced, so other holders of the original don't see it change. The
    // given request id is used only where the refusal has none; order and number of events stay
    // the same.
    ShopPurchaseRejectedEvent copy = *r;
    copy.currencyId = "vyreCoins";
    copy.currencyAfter = coinBalance;
    if (!copy.requestId) copy.requestId = requestId;
    out.push_back(makeEvent(std::move(copy)));
  }
  return out;
}

}  // namespace vorthune
