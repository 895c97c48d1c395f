// The auction house's rules: offer bounds and limits, escrow in and out,
// fills with their fee and parcels, expiry, collection into the bag, the
// snapshot, and the replies a resent request gets.
#include <gtest/gtest.h>

#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/items/item_row.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_items.h"
#include "sim/shops/marketplace_authority.h"
#include "sim/step/world_step_rules.h"

namespace vorthune {
namespace marketplace_authority_test {

using Entry = HeadlessInventoryEntry;
// Sends market intents from a seller "s" and a buyer "b" standing at the Auctioneer, then checks
// three places: the returned events, the actors' purses and bags, and the stored offers and inbox.
// Goods and gold move from the actor into an offer's escrow, from there into parcels on a fill, a
// cancel or an expiry, and reach the owner only through a collect. Time is a plain counter that
// the tests move by hand, shared by the market and the world. Expiry runs inside requests, so
// moving the clock changes nothing until the next one is applied.
constexpr int64_t kSword = 8700, kPotion = 1004, kPattern = 1005, kRuby = 8505, kHeights = 101;
// Microseconds. The first factor is widened to 64 bits because the product, 1.8e15, would overflow
// a 32-bit int.
constexpr int64_t kT0 = int64_t(1'800'000'000) * 1'000'000;

struct MarketTest : items::test::ItemCatalogueTest {
  // Declared before the world and the market because both clocks read it through this. They read
  // it at call time, so a test moves time for both by changing this one number.
  int64_t nowUs = kT0;
  test::WorldFixture world{worldOptions()};
  MarketplaceState state;
  // The market works on the fixture's state rather than a copy, which is why tests can look into
  // state right after an apply.
  MarketplaceAuthority market{state, [this] { return codec::WireTime{nowUs}; }};
  // Keeps request ids apart. Two intents of one player with the same id would count as a resend
  // and get the first answer back.
  int requests = 0;

  HeadlessDungeonState::Options worldOptions() {
    HeadlessDungeonState::Options o;
    // The world's clock counts milliseconds and the market's microseconds, hence the division.
    o.utcClock = [this] { return nowUs / 1000; };
    return o;
  }
  void SetUp() override {
    ItemCatalogueTest::SetUp();
    world.floor(kHeights, 120);
    world.add("s", kHeights, 101, 100);  // beside the Auctioneer at (100, 100)
    world.add("b", kHeights, 100, 101);
    // The Auctioneer must be in the world before any request, since the market refuses a player
    // who is not near the NPC.
    NpcAuthority::ensureCatalogRegistered(*world.w);
    // As after talking to the Auctioneer.
    for (const char* id : {"s", "b"}) actor(id).npcAccessRemaining.set("auctioneer", 600);
  }
  HeadlessActor& actor(const std::string& id) { return world.actor(id); }
  static Entry row(int64_t classId, int64_t count = 1) { return Entry::instantiate(classId, {.count = count}); }

  template <class I>
  I intent(const std::string& who) {
    // Each call takes a new request id, so a resend is tested by applying the same intent object
    // twice.
    I i;
    i.actorId = who;
    i.requestId = "req-" + std::to_string(++requests);
    return i;
  }
  // Kept apart from sell() so that a test can hold on to the intent and send it again. An index of
  // -1 names no row and leaves the market to look for matching ones.
  CreateMarketplaceSellOfferIntent sellIntent(const std::string& who, int64_t classId, int64_t quantity,
                                              int64_t price, int64_t index = -1) {
    auto i = intent<CreateMarketplaceSellOfferIntent>(who);
    i.itemClassId = classId;
    i.quantity = quantity;
    i.unitPriceGold = price;
    i.inventoryIndex = index;
    return i;
  }
  SimEvents sell(const std::string& who, int64_t classId, int64_t quantity, int64_t price, int64_t index = -1) {
    return market.apply(sellIntent(who, classId, quantity, price, index), *world.w);
  }
  SimEvents sellCoins(const std::string& who, int64_t quantity, int64_t price) {
    auto i = intent<CreateMarketplaceSellOfferIntent>(who);
    i.commodityKind = MarketplaceCommodityKind::vyreCoins;
    i.itemClassId = kSword;  // ignored for coins
    i.quantity = quantity;
    i.unitPriceGold = price;
    return market.apply(i, *world.w);
  }
  SimEvents buy(const std::string& who, int64_t classId, int64_t quantity, int64_t price) {
    auto i = intent<CreateMarketplaceBuyOfferIntent>(who);
    i.itemClassId = classId;
    i.quantity = quantity;
    i.unitPriceGold = price;
    return market.apply(i, *world.w);
  }
  // Serves both sides: on a sell offer the caller buys, on a buy offer the caller delivers from
  // the bag or the coin balance.
  SimEvents fill(const std::string& who, const std::string& offerId, int64_t quantity) {
    auto i = intent<FillMarketplaceOfferIntent>(who);
    i.offerId = offerId;
    i.quantity = quantity;
    return market.apply(i, *world.w);
  }
  SimEvents cancel(const std::string& who, const std::string& offerId) {
    auto i = intent<CancelMarketplaceOfferIntent>(who);
    i.offerId = offerId;
    return market.apply(i, *world.w);
  }
  // Without an entry id the whole inbox is collected as far as it fits; with one, just that
  // parcel.
  SimEvents collect(const std::string& who, std::optional<std::string> entry = std::nullopt) {
    auto i = intent<CollectMarketplaceInboxIntent>(who);
    i.entryId = std::move(entry);
    return market.apply(i, *world.w);
  }
  // An empty string means no refusal was among the events. It is also the result for an empty
  // event list, so tests that need proof of success look at the snapshot or the state as well.
  static std::string refusal(const SimEvents& out) {
    auto r = test::first<MarketplaceRejectedEvent>(out);
    return r ? r->reason : "";
  }
  static MarketplaceSnapshotEvent snapshot(const SimEvents& out) {
    auto s = test::first<MarketplaceSnapshotEvent>(out);
    // Throwing stops the test with the refusal's reason instead of letting it go on with an empty
    // snapshot.
    if (!s) throw std::runtime_error("no snapshot: " + refusal(out));
    return *s;
  }
  // The one offer a fresh listing made.
  std::string lastOfferId() const {
    // The last key visited wins. Tests with several offers use this as the newest one, so they
    // depend on the offers being iterated in the order they were made.
    std::string id;
    for (const auto& [k, o] : state.offers) id = k;
    return id;
  }
  // The pointers lead into the inbox itself, so tests ask again after each request that may add or
  // remove parcels.
  std::vector<const MarketplaceInboxEntry*> parcelsOf(const std::string& owner) const {
    std::vector<const MarketplaceInboxEntry*> out;
    for (const auto& [k, p] : state.inbox)
      if (p.ownerId == owner) out.push_back(&p);
    return out;
  }
};

TEST_F(MarketTest, OfferBoundsAndTheLimitOfTwentyPerSide) {
  actor("s").vyreCoins = 1'000'000;
  actor("s").gold = 2'000'000'000'000'000;
  struct Case {
    int64_t quantity, price;
    const char* want;
  };
  // The first case sits on both upper bounds: 10,000 at 100,000,000,000 is 1e15 gold, which still
  // fits well within 64 bits. The others go one past a bound or use zero.
  const std::vector<Case> cases = {
      {10'000, 100'000'000'000, ""},
      {10'001, 1, "invalid_offer"},
      {1, 100'000'000'001, "invalid_offer"},
      {0, 5, "invalid_offer"},
      {1, 0, "invalid_offer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(sellCoins("s", c.quantity, c.price)), c.want) << c.quantity << " at " << c.price;
    EXPECT_EQ(refusal(buy("s", kRuby, c.quantity, c.price)), c.want) << c.quantity << " at " << c.price;
  }
  // Of the five cases just the first was accepted, so 10,000 coins and 1e15 gold are gone from the
  // purse and the refused ones took nothing.
  EXPECT_EQ(actor("s").vyreCoins, 990'000) << "the coins wait in escrow";
  EXPECT_EQ(actor("s").gold, 2'000'000'000'000'000 - 1'000'000'000'000'000);

  // Starts at 1 because the accepted offer from the table is already the first of the twenty. The
  // 21st is refused.
  for (int i = 1; i < 20; ++i) ASSERT_EQ(refusal(sellCoins("s", 1, 10)), "") << i;
  EXPECT_EQ(refusal(sellCoins("s", 1, 10)), "offer_limit");
  EXPECT_EQ(refusal(buy("s", kRuby, 1, 10)), "") << "buy offers count apart";
  EXPECT_EQ(refusal(buy("b", kRuby, 1, 10)), "insufficient_gold");
  EXPECT_EQ(refusal(sellCoins("b", 1, 10)), "insufficient_vyre_coins");
}

TEST_F(MarketTest, AFillPaysTheSellerLessTheFeeThroughParcels) {
  Entry potions = row(kPotion, 5);
  // Remembered to see which half keeps the id when the row is split: the part left in escrow does,
  // and the part sold gets a new one.
  const std::string firstId = *potions.itemInstanceId;
  actor("s").inventory = {potions};
  actor("b").gold = 1000;
  ASSERT_EQ(refusal(sell("s", kPotion, 5, 40, 0)), "");
  EXPECT_TRUE(actor("s").inventory.empty());
  const std::string offer = lastOfferId();

  const SimEvents out = fill("b", offer, 3);
  // The buyer pays the full price at once, 1000 - 3 * 40 = 880. The fee comes out of the seller's
  // share.
  EXPECT_EQ(snapshot(out).goldAfter, 880);
  EXPECT_EQ(test::countOf<EquipmentChangedEvent>(out), 0u) << "the buyer's bag waits for the parcel";
  // Refers to the stored offer and is read again after the second fill. That works because a
  // filled offer stays in the state with a new status and is only left out of the lists.
  const MarketplaceOffer& o = *state.offers.find(offer);
  ASSERT_EQ(o.escrowItems.size(), 1u);
  EXPECT_EQ(o.escrowItems[0].count, 2);
  EXPECT_EQ(o.escrowItems[0].itemInstanceId, firstId) << "the rest keeps its id";
  ASSERT_EQ(parcelsOf("b").size(), 1u);
  const MarketplaceInboxEntry& bought = *parcelsOf("b")[0];
  EXPECT_EQ(bought.reason, "purchase");
  ASSERT_EQ(bought.items.size(), 1u);
  EXPECT_EQ(bought.items[0].count, 3);
  EXPECT_NE(bought.items[0].itemInstanceId, firstId) << "the part split off is a new instance";
  EXPECT_TRUE(items::ItemInstanceIds::isValid(bought.items[0].itemInstanceId));

  // The rest: 2 at 40 = 80, fee 2 (the first 120 paid 3): the fee is taken per fill.
  ASSERT_EQ(refusal(fill("b", offer, 2)), "");
  EXPECT_EQ(o.status, MarketplaceOfferStatus::filled);
  // Three percent of 120 is 3.6 and of 80 is 2.4, cut to 3 and 2. One fee on the whole 200 would
  // have been 6, so splitting a purchase can change the total.
  EXPECT_EQ(state.goldBurned, 3 + 2);
  int64_t proceeds = 0;
  for (const MarketplaceInboxEntry* p : parcelsOf("s")) proceeds += p->gold;
  // Each fill sends the seller a parcel of its own: 120 - 3 and 80 - 2.
  EXPECT_EQ(proceeds, 117 + 78);
  const SimEvents browse = market.apply(intent<BrowseMarketplaceIntent>("s"), *world.w);
  EXPECT_TRUE(snapshot(browse).offers.empty()) << "a filled offer leaves the lists";
  EXPECT_EQ(snapshot(browse).mySellCount, 0);
}

TEST_F(MarketTest, FeeIsThreePercentTowardZeroOnEachFill) {
  struct Case {
    int64_t quantity, price, fee;
  };
  // The cut falls between 33 and 34 gold: 0.99 becomes 0 and 1.02 becomes 1. 3 at 11 is 33 gold
  // again, so the total counts and not the unit price. The last case is the largest offer allowed,
  // 1e15, with a fee of 3e13.
  for (const Case& c : std::vector<Case>{{5, 40, 6}, {1, 33, 0}, {1, 34, 1}, {3, 11, 0}, {10'000, 100'000'000'000, 30'000'000'000'000}}) {
    EXPECT_EQ(MarketplaceLimits::feeFor(c.quantity * c.price), c.fee) << c.quantity << " at " << c.price;
  }
  actor("s").inventory = {row(kPotion, 5)};
  actor("b").gold = 200;
  ASSERT_EQ(refusal(sell("s", kPotion, 5, 40)), "");
  ASSERT_EQ(refusal(fill("b", lastOfferId(), 5)), "");
  EXPECT_EQ(actor("b").gold, 0);
  EXPECT_EQ(state.goldBurned, 6);
  ASSERT_EQ(parcelsOf("s").size(), 1u);
  // A single fill of 200 pays one fee of 6, so 194 arrives.
  EXPECT_EQ(parcelsOf("s")[0]->gold, 194);
  EXPECT_EQ(parcelsOf("s")[0]->reason, "sale_proceeds");
}

TEST_F(MarketTest, BoundOrCraftedRowsNeverLeaveThroughTheMarket) {
  // Two rows of goods that may be traded in general, each held back by one trait of the row: the
  // bound player's name here, the craft data below.
  Entry pattern = row(kPattern);
  pattern.boundPlayerName = "acc-s";
  Entry crafted = row(kSword);
  crafted.craft = items::CraftedItemData{.name = "Edge", .roll = 100};
  for (const Entry& kept : {pattern, crafted}) {
    actor("s").inventory = {kept};
    const auto before = actor("s").inventory;
    // Once with the row named by index and once by search, since the two ways of choosing rows
    // must both leave these out.
    EXPECT_EQ(refusal(sell("s", kept.itemClassId, 1, 10, 0)), "unknown_item");
    EXPECT_EQ(refusal(sell("s", kept.itemClassId, 1, 10)), "unknown_item");
    EXPECT_EQ(actor("s").inventory, before) << "not even a new instance id";

    // Nor into another player's buy offer.
    actor("b").gold = 100;
    // The bid itself is accepted because the class can be traded. It is the seller's row that
    // fails when the bid is filled.
    ASSERT_EQ(refusal(buy("b", kept.itemClassId, 1, 10)), "");
    EXPECT_EQ(refusal(fill("s", lastOfferId(), 1)), "unknown_item");
    EXPECT_EQ(actor("s").inventory, before);
    // Closes the bid so that the next pass starts without one. The gold comes back as a parcel and
    // not into the purse, which is why each pass sets it to 100 again.
    ASSERT_EQ(refusal(cancel("b", lastOfferId())), "");
  }
  // A plain row beside a crafted one of the same goods is taken first.
  actor("s").inventory = {row(kSword), crafted};
  ASSERT_EQ(refusal(buy("b", kSword, 1, 10)), "");
  // The search runs from the end of the bag, where the crafted sword lies, so this succeeds only
  // if that row is passed over and the plain one in front of it is taken.
  ASSERT_EQ(refusal(fill("s", lastOfferId(), 1)), "");
  ASSERT_EQ(actor("s").inventory.size(), 1u);
  EXPECT_TRUE(actor("s").inventory[0].craft);
}

TEST_F(MarketTest, ListingTakesTheNamedRowElseMatchingRowsFromTheEnd) {
  Entry a = row(kPotion, 2), sword = row(kSword), b = row(kPotion, 5);
  b.itemInstanceId.reset();  // an old row without an id gets one before it splits
  actor("s").inventory = {a, sword, b};
  // Index 1 is a sword: falls back to the potions from the end.
  ASSERT_EQ(refusal(sell("s", kPotion, 6, 10, 1)), "");
  const MarketplaceOffer& o = *state.offers.find(lastOfferId());
  // Six units are gathered from the back: all 5 of the last row, then 1 of the first row's 2. The
  // sword between them is passed over.
  ASSERT_EQ(o.escrowItems.size(), 2u);
  EXPECT_EQ(o.escrowItems[0].count, 5);
  EXPECT_EQ(o.escrowItems[1].count, 1);
  EXPECT_TRUE(items::ItemInstanceIds::isValid(o.escrowItems[0].itemInstanceId));
  ASSERT_EQ(actor("s").inventory.size(), 2u);
  EXPECT_EQ(actor("s").inventory[0].count, 1);
  EXPECT_EQ(actor("s").inventory[0].itemInstanceId, a.itemInstanceId);
  // The first row was split, so the unit left in the bag keeps the id and the one in escrow has a
  // new id. A row that moves whole needs no new one.
  EXPECT_NE(o.escrowItems[1].itemInstanceId, a.itemInstanceId);

  // One potion is left after the listing, and a request for two is refused instead of listing the
  // one.
  EXPECT_EQ(refusal(sell("s", kPotion, 2, 10)), "item_not_in_bag");
  EXPECT_EQ(refusal(sell("s", kSword, 1, 10, 7)), "");  // an index outside the bag falls back too
}

TEST_F(MarketTest, CancelAndExpiryReturnTheRestAsAParcel) {
  actor("b").gold = 70;
  ASSERT_EQ(refusal(buy("b", kPotion, 10, 7)), "");
  const std::string offer = lastOfferId();
  EXPECT_EQ(actor("b").gold, 0);
  // A buy offer sets aside its full price when it is made, 10 * 7 = 70, so a later fill cannot
  // fail for lack of the buyer's gold.
  EXPECT_EQ(state.offers.find(offer)->escrowGold, 70);
  actor("s").inventory = {row(kPotion, 5)};
  ASSERT_EQ(refusal(fill("s", offer, 5)), "");

  // Ownership is checked while the offer is still active. Once it is cancelled, even its owner is
  // told that it is not found, as the last check of this part shows.
  EXPECT_EQ(refusal(cancel("s", offer)), "not_offer_owner");
  ASSERT_EQ(refusal(cancel("b", offer)), "");
  const MarketplaceOffer& o = *state.offers.find(offer);
  EXPECT_EQ(o.status, MarketplaceOfferStatus::cancelled);
  EXPECT_EQ(o.remainingQuantity, 0);
  EXPECT_FALSE(o.holdsEscrow());
  // The buyer's inbox also holds the 5 potions from the fill, so parcels are picked by reason.
  int64_t refunded = 0;
  for (const MarketplaceInboxEntry* p : parcelsOf("b"))
    if (p->reason == "cancelled") refunded += p->gold;
  // Half the bid was filled, so the 5 units left return 5 * 7 = 35 of the 70 gold.
  EXPECT_EQ(refunded, 35);
  EXPECT_EQ(refusal(cancel("b", offer)), "offer_not_found");

  // Expiry: alive one microsecond before a week, gone at the week.
  actor("s").inventory = {row(kSword)};
  ASSERT_EQ(refusal(sell("s", kSword, 1, 10)), "");
  const std::string listed = lastOfferId();
  nowUs += kMarketplaceOfferLifetimeMicros - 1;
  // The request is sent for its side effect: it gives the expiry a chance to run, and the offer
  // must survive it.
  market.apply(intent<BrowseMarketplaceIntent>("b"), *world.w);
  EXPECT_EQ(state.offers.find(listed)->status, MarketplaceOfferStatus::active);
  nowUs += 1;
  // Out of range expires nothing; the next request in range does.
  world.actor("b").worldX = 60 * 16;
  // The range check comes before the expiry, so a player who is too far away changes nothing in
  // the market even though the week is over.
  EXPECT_EQ(refusal(market.apply(intent<BrowseMarketplaceIntent>("b"), *world.w)), "npc_not_in_range");
  EXPECT_EQ(state.offers.find(listed)->status, MarketplaceOfferStatus::active);
  EXPECT_EQ(refusal(cancel("s", "mkt_none")), "offer_not_found");  // refused, but the expiry ran before
  EXPECT_EQ(state.offers.find(listed)->status, MarketplaceOfferStatus::expired);
  // The seller also has the proceeds from the potions in the inbox, so the returned sword is found
  // by its reason.
  const MarketplaceInboxEntry* returned = nullptr;
  for (const MarketplaceInboxEntry* p : parcelsOf("s"))
    if (p->reason == "expired") returned = p;
  ASSERT_TRUE(returned);
  EXPECT_EQ(returned->items.size(), 1u);
  // The clock moved by the lifetime less one and then by one, so the parcel is stamped exactly one
  // lifetime after the listing.
  EXPECT_EQ(returned->createdAt.epochMicros, kT0 + kMarketplaceOfferLifetimeMicros);
}

TEST_F(MarketTest, CollectDeliversOldestFirstOnlyWhatFits) {
  // Three sword rows into a bag with one free row: nothing moves.
  actor("b").gold = 300;
  for (int i = 0; i < 3; ++i) {
    actor("s").inventory = {row(kSword)};
    ASSERT_EQ(refusal(sell("s", kSword, 1, 100)), "");
    ASSERT_EQ(refusal(fill("b", lastOfferId(), 1)), "");
  }
  // Swords take a row each. The one free row could hold one of the three, yet collecting them all
  // is refused as a whole, and both bag and inbox stay as they were.
  for (int i = 0; i < 24; ++i) actor("b").inventory.push_back(row(kSword));
  const auto before = actor("b").inventory;
  EXPECT_EQ(refusal(collect("b")), "inventory_full");
  EXPECT_EQ(actor("b").inventory, before);
  EXPECT_EQ(parcelsOf("b").size(), 3u);

  // A stackable row of a class already carried needs no free row.
  actor("b").inventory.push_back(row(kPotion, 1));
  actor("s").inventory = {row(kPotion, 4)};
  actor("b").gold = 40;
  ASSERT_EQ(refusal(sell("s", kPotion, 4, 10)), "");
  ASSERT_EQ(refusal(fill("b", lastOfferId(), 4)), "");
  std::string potionParcel;
  for (const MarketplaceInboxEntry* p : parcelsOf("b"))
    if (p->items[0].itemClassId == kPotion) potionParcel = p->id;
  // Naming the parcel gets round the three swords that still do not fit.
  const SimEvents out = collect("b", potionParcel);
  ASSERT_EQ(refusal(out), "");
  EXPECT_EQ(test::countOf<EquipmentChangedEvent>(out), 1u);
  // The 4 potions joined the carried row, so the bag stays at 25 rows and that row grows from 1 to
  // 5.
  EXPECT_EQ(actor("b").inventory.size(), 25u);
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(actor("b").inventory, kPotion), 4 + 1);
  EXPECT_EQ(refusal(collect("b", potionParcel)), "inbox_empty");
  EXPECT_EQ(refusal(collect("s", parcelsOf("b")[0]->id)), "inbox_empty") << "another owner's parcel";

  // Gold that would pass 2^53 - 1 stays; the rest is delivered.
  actor("s").gold = MarketplaceLimits::kMaxGold - 50;
  const SimEvents paid = collect("s");
  ASSERT_EQ(refusal(paid), "") << "the small proceeds fit";
  // The seller has room for 50 gold. The three sword sales paid 100 - 3 = 97 each and do not fit;
  // the potions paid 40 - 1 = 39 and do. A parcel that is too big is skipped and does not block a
  // newer one behind it.
  EXPECT_EQ(actor("s").gold, MarketplaceLimits::kMaxGold - 50 + 39);
  EXPECT_FALSE(parcelsOf("s").empty()) << "the big ones wait";
}

TEST_F(MarketTest, SummariesSortCoinsFirstThenClassLevelAndTier) {
  actor("s").gold = 1'000'000;
  actor("s").vyreCoins = 10;
  // Sets the enhance level, which buy() leaves alone. A failed assertion inside returns from the
  // lambda only, not from the test.
  auto bid = [&](int64_t classId, int64_t level, int64_t price, int64_t quantity) {
    auto i = intent<CreateMarketplaceBuyOfferIntent>("s");
    i.itemClassId = classId;
    i.enhanceLevel = level;
    i.quantity = quantity;
    i.unitPriceGold = price;
    ASSERT_EQ(refusal(market.apply(i, *world.w)), "");
  };
  // The offers are made in an order unlike the expected one, with the higher level first and the
  // coins last, so the summaries must have been sorted.
  bid(kSword, 2, 30, 1);
  bid(kSword, 0, 20, 2);
  bid(kSword, 0, 25, 3);
  bid(kPotion, 0, 5, 4);
  ASSERT_EQ(refusal(sellCoins("s", 3, 50)), "");
  const auto& s = snapshot(market.apply(intent<BrowseMarketplaceIntent>("s"), *world.w));
  // Five offers give four summaries because the two sword bids at level 0 share a key.
  ASSERT_EQ(s.summaries.size(), 4u);
  EXPECT_EQ(s.summaries[0].key, MarketplaceItemKey::vyreCoins());
  EXPECT_EQ(s.summaries[0].lowestSellPrice, 50);
  // A side without offers has no price at all rather than a zero. The swords below show the same
  // for selling.
  EXPECT_FALSE(s.summaries[0].highestBuyPrice);
  EXPECT_EQ(s.summaries[1].key.itemClassId, kPotion);
  EXPECT_EQ(s.summaries[2].key, MarketplaceItemKey::item(kSword));
  // The summary takes the better of the two bids, 25 over 20, and adds their quantities, 2 + 3 =
  // 5.
  EXPECT_EQ(s.summaries[2].highestBuyPrice, 25);
  EXPECT_EQ(s.summaries[2].buyQuantity, 5);
  EXPECT_FALSE(s.summaries[2].lowestSellPrice);
  EXPECT_EQ(s.summaries[3].key.enhanceLevel, 2);
  EXPECT_EQ(s.myBuyCount, 4);
  EXPECT_EQ(s.mySellCount, 1);
  // Offers in the public list carry neither their owner nor their escrow. A player's own offers
  // come separately in myOffers.
  for (const MarketplaceOffer& o : s.offers) {
    EXPECT_TRUE(o.ownerId.empty());
    EXPECT_FALSE(o.holdsEscrow());
  }
  EXPECT_EQ(s.myOffers.size(), 5u);
}

TEST_F(MarketTest, AResentRequestIsAnsweredAgainPerOwner) {
  actor("s").inventory = {row(kPotion, 5)};
  // Kept so that the very same request id can be sent again later in the test.
  const auto first = sellIntent("s", kPotion, 2, 10);
  const SimEvents a = market.apply(first, *world.w);
  ASSERT_EQ(refusal(a), "");
  const SimEvents again = market.apply(first, *world.w);
  EXPECT_EQ(again, a) << "the same events, nothing listed twice";
  EXPECT_EQ(state.offers.size(), 1u);

  // Another player sending the same id gets its own outcome.
  auto theirs = first;
  theirs.actorId = "b";
  EXPECT_EQ(refusal(market.apply(theirs, *world.w)), "item_not_in_bag");
  actor("b").inventory = {row(kPotion, 2)};
  // The same id was refused a moment ago for a lack of potions. Now that the bag has them it is
  // carried out, so a player can retry after a refusal without a new id.
  EXPECT_EQ(refusal(market.apply(theirs, *world.w)), "") << "a refusal is never remembered";
  EXPECT_EQ(state.offers.size(), 2u);
  // Replies are remembered by player and request id together, so the other player's success under
  // this id has not replaced the first answer.
  EXPECT_EQ(market.apply(first, *world.w), a) << "the first player's replay still answers it";

  // After ten minutes the id is new again.
  nowUs += MarketplaceLimits::kReplyMemoryMicros + 1;
  // Past the memory time the request counts as new and lists 2 more potions. The seller began with
  // 5, so 5 - 2 - 2 leaves one in the bag.
  EXPECT_EQ(refusal(market.apply(first, *world.w)), "");
  EXPECT_EQ(state.offers.size(), 3u);

  auto blank = first;
  blank.requestId = "  ";
  // An id made of spaces counts as missing. Without a usable id a resend could not be recognised.
  EXPECT_EQ(refusal(market.apply(blank, *world.w)), "invalid_request");
  auto nobody = first;
  nobody.actorId = "ghost";
  EXPECT_EQ(refusal(market.apply(nobody, *world.w)), "unknown_actor");
}

TEST_F(MarketTest, FillRefusalsLeaveEverythingAsItWas) {
  actor("s").inventory = {row(kPotion, 4)};
  actor("b").gold = 1000;
  ASSERT_EQ(refusal(buy("b", kPotion, 5, 10)), "");
  const std::string bid = lastOfferId();
  const auto bag = actor("s").inventory;
  // A fill is all or nothing: the 4 potions are not taken as a part of the 5 asked for.
  EXPECT_EQ(refusal(fill("s", bid, 5)), "item_not_in_bag") << "4 units cannot fill 5";
  // The bid wants 5, so 6 is refused by the quantity check even though the bag would fall short as
  // well.
  EXPECT_EQ(refusal(fill("s", bid, 6)), "invalid_quantity");
  EXPECT_EQ(refusal(fill("s", bid, 0)), "invalid_quantity");
  EXPECT_EQ(refusal(fill("b", bid, 1)), "cannot_fill_own_offer");
  EXPECT_EQ(refusal(fill("s", "mkt_nothing", 1)), "offer_not_found");
  EXPECT_EQ(actor("s").inventory, bag);
  EXPECT_EQ(state.offers.find(bid)->remainingQuantity, 5);
  // An empty inbox shows that none of the refusals had paid or delivered anything before it was
  // given.
  EXPECT_TRUE(state.inbox.empty());

  // Selling coins into a coin bid.
  auto coinBid = intent<CreateMarketplaceBuyOfferIntent>("b");
  // Coins have no item class, so the class id stays at its default here.
  coinBid.commodityKind = MarketplaceCommodityKind::vyreCoins;
  coinBid.quantity = 3;
  coinBid.unitPriceGold = 100;
  ASSERT_EQ(refusal(market.apply(coinBid, *world.w)), "");
  EXPECT_EQ(refusal(fill("s", lastOfferId(), 2)), "insufficient_vyre_coins");
  actor("s").vyreCoins = 2;
  ASSERT_EQ(refusal(fill("s", lastOfferId(), 2)), "");
  // The coins leave the seller's balance at once, but the buyer gets them as a parcel like other
  // goods.
  EXPECT_EQ(actor("s").vyreCoins, 0);
  bool coinsForBuyer = false;
  // The flag is gathered over all the buyer's parcels, so the check does not depend on where in
  // the inbox the coins are.
  for (const MarketplaceInboxEntry* p : parcelsOf("b")) coinsForBuyer |= p->vyreCoins == 2 && p->reason == "purchase";
  EXPECT_TRUE(coinsForBuyer);
}

// The solo world's market: the shop family answers on the world's clock.
TEST_F(MarketTest, TheSoloWorldStepRunsTheMarket) {
  // This object keeps a market state of its own, so the offer has to be read through
  // marketplace(). The fixture's state stays empty in this test.
  StepShopRulesFromShops shop;
  actor("s").inventory = {row(kPotion, 5)};
  const SimEvents out = shop.apply(sellIntent("s", kPotion, 5, 40), *world.w);
  ASSERT_EQ(refusal(out), "");
  EXPECT_EQ(snapshot(out).myOffers.size(), 1u);
  EXPECT_EQ(test::countOf<EquipmentChangedEvent>(out), 1u);
  EXPECT_TRUE(actor("s").inventory.empty());
  ASSERT_EQ(shop.marketplace().offers.size(), 1u);
  const MarketplaceOffer& o = shop.marketplace().offers.begin().value();
  // No clock is handed over here. The time comes from the world, whose clock the fixture set to
  // read nowUs.
  EXPECT_EQ(o.createdAt.epochMs(), world.w->utcNowMs());
}

}  // namespace marketplace_authority_test
}  // namespace vorthune
