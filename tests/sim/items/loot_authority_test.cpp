/*
 * Checks who may take which pile, in which order and with what result, for single pickup, nearby
 * pickup, pull and personal loot. A fake world answers the authority's questions from the fields
 * of the test class, so a test sets the bag, clock, filter and store and then sends an intent. The
 * answer is a list of records, a grant or a learnt recipe followed by the pile's removal. Nothing
 * is applied to the store or the bag, so piles stay available for the next call in the same test.
 */
#include "sim/items/loot_authority.h"

#include <gtest/gtest.h>

#include "item_catalogue_fixture.h"
#include "sim/items/loot_rolls.h"
#include "test_player.h"

namespace vorthune::items {
namespace {

bool currencyPile(const GroundLootSnapshot& p) { return groundLootIsCurrency(p.isCurrency, p.itemClassId); }

// The room test of the fake world, pending piles counted: the bag rules the
// world's own test applies, over the fake actor.
bool canAcceptLootPile(ItemActorRef actor, const GroundLootSnapshot& pile,
                       const std::vector<GroundLootSnapshot>& pending) {
  // Coins take no slot, so a full bag never refuses them.
  if (currencyPile(pile)) return true;
  // The new pile and all pending ones are judged together: each might be allowed alone while their
  // sum is not.
  Bag toGrant(1);
  toGrant[0].itemClassId = pile.itemClassId;
  toGrant[0].count = pile.count;
  for (const auto& p : pending) {
    if (currencyPile(p)) continue;
    HeadlessInventoryEntry e;
    e.itemClassId = p.itemClassId;
    e.count = p.count;
    toGrant.push_back(e);
  }
  if (!InventoryPotionPolicy::canGrantEntries(toGrant, actor.inventory)) return false;
  auto slot = actor.equipment.find(kAmmoSlot);
  std::optional<int64_t> slotClass;
  if (slot != actor.equipment.end()) slotClass = slot->second.itemClassId;
  if (ammoGrantGoesToAmmoSlot(slotClass, pile.itemClassId)) return true;
  // A stackable pile joins a stack in the bag or among the pending piles, and so fits even when no
  // slot is free.
  bool stacks = headlessStackableItem(pile.itemClassId);
  if (stacks) {
    for (const auto& r : actor.inventory) {
      if (r.itemClassId == pile.itemClassId) return true;
    }
    for (const auto& p : pending) {
      if (!currencyPile(p) && p.itemClassId == pile.itemClassId) return true;
    }
  }
  // Slots the pending piles will take: one per new stack, one per unit otherwise.
  int64_t used = int64_t(actor.inventory.size());
  std::set<int64_t> newStacks;
  for (const auto& p : pending) {
    if (currencyPile(p) || ammoGrantGoesToAmmoSlot(slotClass, p.itemClassId)) continue;
    if (!headlessStackableItem(p.itemClassId)) {
      // Items that do not stack need a slot each: a pending count of 3 uses three, and a count of
      // 0 still uses one.
      used += std::max<int64_t>(1, p.count);
      continue;
    }
    bool inBag = std::any_of(actor.inventory.begin(), actor.inventory.end(),
                             [&](const auto& r) { return r.itemClassId == p.itemClassId; });
    // The set makes two pending piles of one new class count as a single slot.
    if (!inBag && newStacks.insert(p.itemClassId).second) ++used;
  }
  // One slot must still be free after the pending piles: with 24 of 25 slots filled, one pending
  // item makes 25, and the next is refused.
  return used < BackpackUpgrade::sizeFor(actor.storyFlags);
}

class LootAuthorityTest : public test::ItemCatalogueTest, protected test::TestPlayer {
 protected:
  LootAuthorityTest() { account = " acct-1 "; }
  GroundLootStore store;
  LootFilterConfig filter;
  std::set<int64_t> known;
  std::set<int64_t> learnable;
  double now = 0;
  // The centre of tile (10, 10) on floor 1: 168 / 16 is 10.5, which falls in tile 10.
  LootActorView view{1, 10 * 16 + 8, 10 * 16 + 8, "acct-1"};

  // The rules' world over the fixture: actor "a" stands at `view`.
  struct World final : LootWorld {
    // Held by reference, so a change to the clock, filter or bag counts from the next question on,
    // even for an authority made earlier.
    LootAuthorityTest& t;
    explicit World(LootAuthorityTest& t) : t(t) {}
    std::optional<LootActorView> actor(const std::string& id) const override {
      if (id == "a") return t.view;
      return std::nullopt;
    }
    const GroundLootStore& store() const override { return t.store; }
    LootFilterConfig lootFilterFor(const std::string&) const override { return t.filter; }
    std::set<int64_t> knownRecipes(const std::string&) const override { return t.known; }
    std::optional<ItemActorRef> items(const std::string& id) const override {
      if (id != "a") return std::nullopt;
      return t.actor();
    }
    bool canAcceptItem(const std::string& id, const GroundLootSnapshot& pile,
                       const std::vector<GroundLootSnapshot>& pending) const override {
      if (id != "a") return false;
      return canAcceptLootPile(t.actor(), pile, pending);
    }
    std::optional<std::vector<SimEventPtr>> learnFromLoot(const std::string&, int64_t classId,
                                                          const std::optional<std::string>&) const override {
      // Absent means the recipe was not read; an empty list means it was read and caused no
      // events. Erasing the class makes a recipe readable only once.
      if (t.learnable.erase(classId) == 0) return std::nullopt;
      return std::vector<SimEventPtr>{};
    }
    double lootClock() const override { return t.now; }
  } world{*this};

  LootAuthority authority() { return LootAuthority(world); }
  static GroundLootSnapshot make(const std::string& key, int64_t x, int64_t y, int64_t classId, int64_t count = 1) {
    GroundLootSnapshot p;
    p.lootKey = key;
    p.floorId = 1;
    p.tileX = x;
    p.tileY = y;
    p.itemClassId = classId;
    p.count = count;
    return p;
  }
  void put(const std::string& key, int64_t x, int64_t y, int64_t classId, int64_t count = 1) {
    store.set(key, make(key, x, y, classId, count));
  }
  // Fills up to 25 rows and keeps those already there, so tests can swap one row or remove one to
  // open a slot.
  void fillBag() {
    while (bag.size() < 25) {
      HeadlessInventoryEntry e;
      e.itemClassId = 8700;
      bag.push_back(e);
    }
  }
  // Lists the piles taken, in order, by their removal records; whether a pile was granted or read
  // makes no difference.
  std::vector<std::string> takenKeys(const std::vector<LootOutcome>& out) {
    std::vector<std::string> keys;
    for (const auto& o : out) {
      if (const auto* r = std::get_if<LootRemoval>(&o)) keys.push_back(r->lootKey);
    }
    return keys;
  }
  PickupLootIntent pickup(std::optional<std::string> key) {
    PickupLootIntent in;
    in.actorId = "a";
    in.tileX = 10;
    in.tileY = 10;
    in.lootKey = std::move(key);
    return in;
  }
};

TEST_F(LootAuthorityTest, OwnerWindowAndReservationsHoldForEveryWayOfTaking) {
  auto owned = make("L1", 10, 10, 8505);
  owned.owners = {"other"};
  owned.ownedUntilSimSeconds = 15;
  store.set("L1", owned);
  auto la = authority();
  EXPECT_TRUE(la.applyPickupLoot(pickup("L1")).empty());
  EXPECT_TRUE(la.applyPickupNearby({.actorId = "a"}).empty());
  EXPECT_TRUE(la.applyPullLoot({.actorId = "a"}).empty());
  // The window ends at 15 and that moment is already free for everyone, so the same pickup now
  // succeeds.
  now = 15;
  auto out = la.applyPickupLoot(pickup("L1"));
  ASSERT_EQ(out.size(), 2u);
  const auto& g = std::get<LootGrant>(out[0]);
  EXPECT_EQ(g.actorId, "a");
  EXPECT_TRUE(ItemInstanceIds::isValid(g.itemInstanceId));
  EXPECT_EQ(std::get<LootRemoval>(out[1]), (LootRemoval{"L1", 1, 10, 10}));
  // The store is untouched: the world applies the records.
  EXPECT_TRUE(store.containsKey("L1"));

  auto mine = make("L2", 11, 10, 8505);
  mine.reservedFor = "acct-1";
  store.set("L2", mine);
  auto theirs = make("L3", 9, 10, 8505);
  theirs.reservedFor = "acct-2";
  store.set("L3", theirs);
  EXPECT_FALSE(la.reservedForOther("a", mine));
  EXPECT_TRUE(la.reservedForOther("a", theirs));
  // An unknown actor is not held back by this check; such actors are turned away elsewhere, as the
  // nearby test shows.
  EXPECT_FALSE(la.reservedForOther("ghost", theirs));
  EXPECT_TRUE(la.applyPickupLoot(pickup("L3")).empty());
}

TEST_F(LootAuthorityTest, FullBagPullTakesCoinsAndMergeablePotionsInPullOrder) {
  fillBag();
  HeadlessInventoryEntry potions;
  potions.itemClassId = 1004;
  potions.count = 5;
  bag[3] = potions;
  put("L9", 11, 10, 8725);
  put("L10", 9, 9, 1004, 2);
  put("L2", 10, 11, 2150, 40);
  put("L5", 12, 10, 2150, 1);  // two tiles away: not pulled
  auto out = authority().applyPullLoot({.actorId = "a"});
  // L9 is within reach but needs a slot of its own. The potions merge with the five in the bag,
  // and coins need no room.
  EXPECT_EQ(takenKeys(out), (std::vector<std::string>{"L2", "L10"}));
  const auto& coins = std::get<LootGrant>(out[0]);
  EXPECT_EQ(coins.gold, 40);
  // The grant names class 2151 although the pile was 2150, and it carries no instance id because
  // coins become no bag row.
  EXPECT_EQ(coins.currencyItemClassId, 2151);
  EXPECT_FALSE(coins.itemInstanceId);

  // The first pull applied nothing, so L2, L10 and L9 still lie there; with an empty bag all of
  // them fit.
  bag.clear();
  put("L11", 11, 11, 8700);
  auto tie = authority().applyPullLoot({.actorId = "a"});
  // Same distance: L10 sorts before L11 and L9 as text.
  EXPECT_EQ(takenKeys(tie), (std::vector<std::string>{"L2", "L10", "L11", "L9"}));
}

TEST_F(LootAuthorityTest, NearbyOrderIsCoinsThenDistanceFromTheMapOrigin) {
  put("L1", 11, 11, 8700);
  put("L2", 9, 11, 8725);
  put("L3", 11, 9, 2152, 2);
  put("L4", 9, 9, 8505);
  auto out = authority().applyPickupNearby({.actorId = "a"});
  // All four lie one tile from the actor, so that distance cannot order them. The coins go first,
  // then (9, 9), (9, 11) and (11, 11), each farther from tile (0, 0) than the one before.
  EXPECT_EQ(takenKeys(out), (std::vector<std::string>{"L3", "L4", "L2", "L1"}));
  EXPECT_EQ(std::get<LootGrant>(out[0]).gold, 200);
  EXPECT_TRUE(authority().applyPickupNearby({.actorId = "ghost"}).empty());
}

TEST_F(LootAuthorityTest, FilterAndRecipesApplyToManualPickup) {
  put("L1", 10, 10, 1004);
  // The filter holds even when the player names the pile by its key.
  filter.pickConsumables = false;
  EXPECT_TRUE(authority().applyPickupLoot(pickup("L1")).empty());
  filter.pickConsumables = true;

  put("L2", 10, 10, 1005);
  filter.autoReadRecipes = true;
  learnable = {1005};
  auto out = authority().applyPickupLoot(pickup("L2"));
  ASSERT_EQ(out.size(), 2u);
  // The recipe record takes the place of a grant, and the removal still follows, so the pile is
  // used up by reading.
  EXPECT_EQ(std::get<RecipeLearntFromLoot>(out[0]).itemClassId, 1005);
  EXPECT_EQ(std::get<LootRemoval>(out[1]).lootKey, "L2");
  // Known now: picked up as an item, unless known recipes are skipped.
  auto again = authority().applyPickupLoot(pickup("L2"));
  // The fake world has erased 1005 from its learnable classes, so reading fails and the pickup
  // falls back to a normal grant.
  ASSERT_EQ(again.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<LootGrant>(again[0]));
  known = {1005};
  filter.skipKnownRecipes = true;
  EXPECT_TRUE(authority().applyPickupLoot(pickup("L2")).empty());

  // Reading takes one copy: a stack of three enters the bag whole, so no
  // copy vanishes with the pile, and nothing is learnt.
  filter.skipKnownRecipes = false;
  put("L3", 10, 10, 1005, 3);
  learnable = {1005};
  auto stack = authority().applyPickupLoot(pickup("L3"));
  ASSERT_EQ(stack.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<LootGrant>(stack[0]));
  EXPECT_EQ(std::get<LootGrant>(stack[0]).count, 3);
  // The class is still learnable, which shows the authority never tried to read from the stack.
  EXPECT_EQ(learnable, (std::set<int64_t>{1005}));
}

TEST_F(LootAuthorityTest, PickupNeedsRoomAndReach) {
  fillBag();
  put("L1", 10, 10, 8725);
  EXPECT_TRUE(authority().applyPickupLoot(pickup("L1")).empty());
  bag.pop_back();
  EXPECT_EQ(authority().applyPickupLoot(pickup("L1")).size(), 2u);
  // 40.1 units from the tile's corner at 160, just out of reach; naming the tile instead of the
  // key changes nothing.
  view.worldX = 10 * 16 + 40.1;
  view.worldY = 10 * 16;
  EXPECT_TRUE(authority().applyPickupLoot(pickup("L1")).empty());
  EXPECT_TRUE(authority().applyPickupLoot(pickup(std::nullopt)).empty());
}

TEST_F(LootAuthorityTest, PersonalLootFillsTheFreeSlotsAndLeavesTheRest) {
  fillBag();
  bag.pop_back();
  GroundLootSnapshot coin;
  coin.itemClassId = 2153;
  coin.count = 3;
  GroundLootSnapshot item;
  item.itemClassId = 8725;
  auto [events, left] = authority().grantPersonalLoot("a", {coin, item, item, item});
  // Two grants and no removals, since personal loot never lay on the ground. The coins need no
  // slot, the first item takes the 25th, and the other two come back.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(left.size(), 2u);
  const auto& g = std::get<LootGrant>(events[0]);
  EXPECT_EQ(g.currencyAmount, 3);
  // The amount stays at 3 coins while the gold is their value, 100 for each coin of class 2153.
  EXPECT_EQ(g.gold, 300);
  EXPECT_EQ(g.currencyItemClassId, 2155);
  EXPECT_TRUE(authority().mayTake("a", item));  // nothing was applied: the slot is still free
  fillBag();
  EXPECT_TRUE(authority().mayTake("a", coin));
  EXPECT_FALSE(authority().mayTake("a", item));
}

TEST(LootGeometry, TilesAndDistances) {
  EXPECT_EQ(LootAuthority::tileIndex(31.9), 1);
  // -17 / 16 is about -1.06 and is cut towards zero, so the result is -1 and not the -2 that
  // rounding down would give.
  EXPECT_EQ(LootAuthority::tileIndex(-17), -1);
  EXPECT_EQ(LootAuthority::tileIndex(std::nan("")), 0);
  // The larger of the two offsets counts, here 5 against 3.
  EXPECT_EQ(LootAuthority::chebyshevTiles(0, 0, 3, -5), 5);
  EXPECT_TRUE(LootAuthority::reservedForAnother(std::string("x"), {"y"}));
  // An empty name counts as no reservation, so such a pile is open to everyone.
  EXPECT_FALSE(LootAuthority::reservedForAnother(std::string(""), {"y"}));
  EXPECT_FALSE(LootAuthority::reservedForAnother(std::nullopt, {}));
}

}  // namespace
}  // namespace vorthune::items
