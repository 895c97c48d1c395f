/*
 * Decides what an actor may take from the ground and describes the result as outcomes, without
 * changing the store itself. A pickup gathers piles near the actor, tests filter and reservation,
 * tries to read a recipe, then tests the bag and adds a grant followed by the pile's removal.
 * lootEvents turns these outcomes into events in the same order. Since grants are not applied in
 * between, a pass over several piles has to carry along what it has already granted.
 */
#include "sim/items/loot_authority.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imports/item_balance.h"
#include "sim/items/loot_rolls.h"

namespace vorthune::items {
namespace {
bool isCurrencyPile(const GroundLootSnapshot& p) { return groundLootIsCurrency(p.isCurrency, p.itemClassId); }
}  // namespace

LootRemoval removalOf(const GroundLootSnapshot& p) { return {p.lootKey, p.floorId, p.tileX, p.tileY}; }

LootRemovedFromGroundEvent lootRemovedEvent(const LootRemoval& gone) {
  LootRemovedFromGroundEvent e;
  e.lootKey = gone.lootKey;
  e.floorId = gone.floorId;
  e.tileX = gone.tileX;
  e.tileY = gone.tileY;
  return e;
}

// A tile is 16 world units wide, so 40 gives 2.5 and tile 2. NaN, infinity and values outside
// int64 have no defined conversion, hence the test and the clamp.
int64_t LootAuthority::tileIndex(double world) {
  if (!std::isfinite(world)) return 0;
  return int64_t(std::clamp(world / 16.0, -9e15, 9e15));
}
// The larger of the two axis distances, so a diagonal neighbour is 1 away and (3, 4) to (5, 5) is
// 2.
int64_t LootAuthority::chebyshevTiles(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return std::max(std::llabs(ax - bx), std::llabs(ay - by));
}

// An absent or empty reservation holds the pile for nobody.
bool LootAuthority::reservedForAnother(const std::optional<std::string>& reservedFor,
                                       const std::vector<std::string>& keys) {
  return reservedFor && !reservedFor->empty() && std::find(keys.begin(), keys.end(), *reservedFor) == keys.end();
}

bool LootAuthority::reservedForOther(const std::string& actorId, const GroundLootSnapshot& pile) const {
  auto actor = _world.actor(actorId);
  if (!actor) return false;
  // The store's record decides when it has one under this key, so an outdated copy held by the
  // caller does not. A pile unknown to the store is judged by its own fields.
  const auto* stored = _world.store().find(pile.lootKey);
  const auto& record = stored ? *stored : pile;
  std::vector<std::string> keys{actor->accountKey};
  if (reservedForAnother(record.reservedFor, keys)) return true;
  // Reservation and ownership are separate: a pile free of the first can still belong to others,
  // judged against the loot clock and the record's ownedUntilSimSeconds.
  return LootOwnership::ownedByAnother(keys, record.owners, _world.lootClock(), record.ownedUntilSimSeconds);
}

bool LootAuthority::passesFilter(const std::string& actorId, const GroundLootSnapshot& pile,
                                 const LootFilterConfig& f) const {
  auto known = _world.knownRecipes(actorId);
  return LootFilterRules::passes(pile, f, &known);
}

// True means the pile is dealt with and out holds the learnt events and the removal. On false
// nothing was added, and the caller goes on with a normal pickup.
bool LootAuthority::autoRead(const std::string& actorId, const GroundLootSnapshot& pile, const LootFilterConfig& f,
                             std::vector<LootOutcome>& out) const {
  if (!f.autoReadRecipes || !_world.actor(actorId)) return false;
  // Reading takes one recipe; a stack of several goes to the bag whole so
  // that no copy is lost with the pile.
  if (pile.count > 1) return false;
  auto events = _world.learnFromLoot(actorId, pile.itemClassId, pile.boundPlayerName);
  if (!events) return false;
  out.push_back(RecipeLearntFromLoot{actorId, pile.itemClassId, std::move(*events)});
  out.push_back(removalOf(pile));
  return true;
}

LootGrantedEvent lootGrantedEvent(const LootGrant& g) {
  LootGrantedEvent e;
  e.actorId = g.actorId;
  e.itemClassId = g.itemClassId;
  e.count = g.count;
  e.gold = g.gold;
  if (g.wearRemainingSeconds) e.wearRemainingSeconds = double(*g.wearRemainingSeconds);
  e.appliedShardClassIds = g.appliedShardClassIds;
  e.currencyItemClassId = g.currencyItemClassId;
  e.currencyAmount = g.currencyAmount;
  e.attackElement = g.attackElement;
  e.enhanceLevel = g.enhanceLevel;
  e.materialTier = g.materialTier;
  e.itemInstanceId = g.itemInstanceId;
  e.boundPlayerName = g.boundPlayerName;
  e.craft = g.craft;
  return e;
}

// Works out amounts, gold and instance id and copies the rest from the pile. For a metal coin pile
// with count 5, no currencyAmount and no gold, and a unit worth 10 gold, the amount is 5 and the
// gold 50.
LootGrant LootAuthority::grantFor(const std::string& actorId, const GroundLootSnapshot& p) const {
  LootGrant g;
  bool currency = isCurrencyPile(p);
  auto metal = coinMetalOf(p.itemClassId);
  g.currencyAmount = p.currencyAmount >= 1 ? p.currencyAmount : (currency ? p.count : 0);
  // Gold stated on the pile wins over the coin's unit value, so the two are not added up.
  if (p.gold >= 1) {
    g.gold = p.gold;
  } else if (metal) {
    g.gold = g.currencyAmount * coinUnitGold(*metal);
  }
  // Currency gets no instance id. Other items have theirs planned against what the actor holds,
  // because a stackable item may join an existing stack.
  if (!currency && p.itemClassId >= 1) {
    if (auto items = _world.items(actorId))
      g.itemInstanceId = planLootGrantInstanceId(*items, headlessStackableItem, p.itemClassId, p.itemInstanceId);
  }
  if (currency) g.currencyItemClassId = canonicalCurrencyClassId(p.itemClassId);
  g.actorId = actorId;
  g.itemClassId = p.itemClassId;
  g.count = p.count;
  g.attackElement = p.attackElement;
  g.enhanceLevel = p.enhanceLevel;
  g.materialTier = p.materialTier;
  g.boundPlayerName = p.boundPlayerName;
  g.craft = p.craft;
  g.wearRemainingSeconds = p.wearRemainingSeconds;
  g.appliedShardClassIds = p.appliedShardClassIds;
  return g;
}

// An empty result stands for every refusal: unknown actor, no matching pile, filter, reservation
// or no room.
std::vector<LootOutcome> LootAuthority::applyPickupLoot(const PickupLootIntent& in) const {
  auto actor = _world.actor(in.actorId);
  if (!actor) return {};
  const auto* pile = resolveGroundLootForPickup({actor->floorId, actor->worldX, actor->worldY}, in.tileX, in.tileY,
                                                in.lootKey, _world.store());
  if (!pile) return {};
  auto filter = _world.lootFilterFor(in.actorId);
  if (!passesFilter(in.actorId, *pile, filter) || reservedForOther(in.actorId, *pile)) return {};
  std::vector<LootOutcome> out;
  // Comes after filter and reservation, so nobody learns from a pile they may not take, and before
  // the bag test, so a recipe that is read needs no room.
  if (autoRead(in.actorId, *pile, filter, out)) return out;
  if (!isCurrencyPile(*pile) && !_world.canAcceptItem(in.actorId, *pile, {})) return {};
  return {grantFor(in.actorId, *pile), removalOf(*pile)};
}

std::vector<LootOutcome> LootAuthority::applyPickupNearby(const PickupNearbyLootIntent& in) const {
  auto actor = _world.actor(in.actorId);
  if (!actor) return {};
  int64_t ax = tileIndex(actor->worldX), ay = tileIndex(actor->worldY);
  std::vector<const GroundLootSnapshot*> piles;
  for (const auto* p : _world.store().onFloor(actor->floorId)) {
    // Keeps the actor's own tile and the eight around it.
    if (std::llabs(p->tileX - ax) <= 1 && std::llabs(p->tileY - ay) <= 1) piles.push_back(p);
  }
  auto originDistance = [](const GroundLootSnapshot* p) {
    double x = 16.0 * double(p->tileX), y = 16.0 * double(p->tileY);
    return x * x + y * y;
  };
  // Currency goes first. The sort is stable, so piles that compare equal keep the order onFloor
  // gave them.
  std::stable_sort(piles.begin(), piles.end(), [&](const auto* a, const auto* b) {
    bool ca = isCurrencyPile(*a), cb = isCurrencyPile(*b);
    if (ca != cb) return ca;
    return originDistance(a) < originDistance(b);
  });
  return pickupInOrder(in.actorId, piles);
}

std::vector<LootOutcome> LootAuthority::applyPullLoot(const PullLootIntent& in) const {
  auto actor = _world.actor(in.actorId);
  if (!actor) return {};
  int64_t ax = tileIndex(actor->worldX), ay = tileIndex(actor->worldY);
  std::vector<const GroundLootSnapshot*> piles;
  std::set<std::string> seen;
  for (const auto* p : _world.store().onFloor(actor->floorId)) {
    // A loot key is taken once even if the floor list repeats it; a second entry would grant the
    // same pile twice.
    if (p->floorId != actor->floorId || !seen.insert(p->lootKey).second) continue;
    if (chebyshevTiles(p->tileX, p->tileY, ax, ay) <= 1) piles.push_back(p);
  }
  std::sort(piles.begin(), piles.end(), [&](const auto* a, const auto* b) {
    bool ca = isCurrencyPile(*a), cb = isCurrencyPile(*b);
    if (ca != cb) return ca;
    auto da = chebyshevTiles(a->tileX, a->tileY, ax, ay), db = chebyshevTiles(b->tileX, b->tileY, ax, ay);
    if (da != db) return da < db;
    // Keys are unique here, so this last step leaves no ties and the order does not depend on how
    // the store lists its piles.
    return a->lootKey < b->lootKey;
  });
  return pickupInOrder(in.actorId, piles);
}

std::vector<SimEventPtr> lootEvents(std::vector<LootOutcome> outcomes) {
  std::vector<SimEventPtr> out;
  out.reserve(outcomes.size());
  for (LootOutcome& o : outcomes) {
    if (const auto* grant = std::get_if<LootGrant>(&o)) {
      out.push_back(makeEvent(lootGrantedEvent(*grant)));
    } else if (const auto* gone = std::get_if<LootRemoval>(&o)) {
      out.push_back(makeEvent(lootRemovedEvent(*gone)));
    } else if (auto* learnt = std::get_if<RecipeLearntFromLoot>(&o)) {
      // One learnt recipe may yield several events or none. They are moved out, which is why the
      // outcomes are taken by value.
      for (SimEventPtr& e : learnt->events) out.push_back(std::move(e));
    }
  }
  return out;
}

// Piles are handled in the given order, and one that is refused does not stop those after it.
std::vector<LootOutcome> LootAuthority::pickupInOrder(const std::string& actorId,
                                                      const std::vector<const GroundLootSnapshot*>& piles) const {
  auto filter = _world.lootFilterFor(actorId);
  std::vector<GroundLootSnapshot> pending;
  std::vector<LootOutcome> out;
  for (const auto* p : piles) {
    if (!passesFilter(actorId, *p, filter) || reservedForOther(actorId, *p)) continue;
    if (autoRead(actorId, *p, filter, out)) continue;
    // pending holds the piles granted earlier in this pass, which the actor's bag does not show
    // yet. With room for one item and two on the ground, the second has to be tested against the
    // first, or both would be granted. Recipes that were read are not in it, as they take no room.
    if (!isCurrencyPile(*p) && !_world.canAcceptItem(actorId, *p, pending)) continue;
    out.push_back(grantFor(actorId, *p));
    out.push_back(removalOf(*p));
    pending.push_back(*p);
  }
  return out;
}

// Applies the tests of a pickup to a single pile, without granting it or trying to read a recipe.
bool LootAuthority::mayTake(const std::string& actorId, const GroundLootSnapshot& pile) const {
  return passesFilter(actorId, pile, _world.lootFilterFor(actorId)) && !reservedForOther(actorId, pile) &&
         (isCurrencyPile(pile) || _world.canAcceptItem(actorId, pile, {}));
}

// Checks neither filter nor reservation and adds no removals, only grants. Piles that do not fit
// come back as the second value, and the caller has to place them or they are lost. A later pile
// can still be granted after one was left.
std::pair<std::vector<LootOutcome>, std::vector<GroundLootSnapshot>> LootAuthority::grantPersonalLoot(
    const std::string& actorId, const std::vector<GroundLootSnapshot>& piles) const {
  std::vector<LootOutcome> events;
  std::vector<GroundLootSnapshot> granted, left;
  for (const auto& p : piles) {
    if (!isCurrencyPile(p) && !_world.canAcceptItem(actorId, p, granted)) {
      left.push_back(p);
      continue;
    }
    events.push_back(grantFor(actorId, p));
    granted.push_back(p);
  }
  return {std::move(events), std::move(left)};
}

}  // namespace vorthune::items
