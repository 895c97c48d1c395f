// The Auction House's model: ledger rows and their order, the order book,
// the checks and their texts, the quote, times left and the goods of bag
// items, over a small item table.
#include <gtest/gtest.h>

#include "client/items/item_catalogue_fixture.h"
#include "components/game/items/client_bag.h"
#include "components/ui/marketplace/market_controls.h"
#include "components/ui/marketplace/market_model.h"
#include "components/ui/marketplace/marketplace_panel.h"

namespace vorthune::market_model_test {
namespace {

using namespace items_test;

// The marketplace's plain functions are called with small hand-made inputs and their results
// compared, without any interface on screen. Summaries and the item catalogue go in and ledger
// rows come out; offers go in and an order book, a refusal text or a maximum quantity comes out.
// MarketTable supplies the catalogue and short ways to build summaries and read row names, and
// offer() builds single offers. Prices are whole gold per unit and times are microseconds, so the
// expected numbers can be worked out by hand.
struct MarketTable : ItemCatalogueFixture {
  // The base fixture is constructed before this member, so the item table is set up by the time
  // the catalogue is read from it.
  std::vector<MarketCatalogEntry> catalogue = MarketItemVisuals::catalog();
  std::vector<std::string> names(const std::vector<MarketBrowseRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
  }
  // An empty ask or bid means that nobody sells or buys at present, which is different from a
  // price of 0. Supply and demand are the unit counts of the two sides.
  static MarketplaceCatalogSummary summary(MarketplaceItemKey key, std::optional<int64_t> ask, std::optional<int64_t> bid,
                                           int64_t supply, int64_t demand) {
    return {std::move(key), ask, bid, supply, demand};
  }
};

TEST(MarketRowsTest, CoinsFirstThenTheCatalogueByNameAndActiveOnlyLeavesTheCoins) {
  MarketTable f;
  for (const MarketCatalogEntry& e : f.catalogue) {
    // Every entry has to resolve to an item in the table; the assertion stops the test before a
    // null pointer is read.
    const ItemData* d = ItemImport::byId(e.itemClassId);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->row.unique) << d->row.name << ": unique goods are never listed";
  }
  const auto all = buildMarketBrowseRows(f.catalogue, MarketCategory::all, false, "", MarketSort::alphabetical, {});
  // The coins are not in the catalogue but get a row of their own, hence the one extra.
  ASSERT_EQ(all.size(), f.catalogue.size() + 1);
  EXPECT_EQ(all[0].name, "Vyre Coins");
  // Row 0 is the coins, which stand outside the name order, so the first pair compared is rows 1
  // and 2. Both names are lowered because the order ignores case.
  for (size_t i = 2; i < all.size(); ++i) {
    std::string a = all[i - 1].name, b = all[i].name;
    for (char& c : a) c = char(std::tolower(c));
    for (char& c : b) c = char(std::tolower(c));
    EXPECT_LE(a, b) << "row " << i;
  }
  // No summaries were given, so nothing in the catalogue is being traded and the coins alone
  // remain.
  const auto active = buildMarketBrowseRows(f.catalogue, MarketCategory::all, true, "", MarketSort::alphabetical, {});
  EXPECT_EQ(f.names(active), std::vector<std::string>{"Vyre Coins"});
  for (bool activeOnly : {false, true}) {
    // The search text is trimmed and matched without regard to case. It also brings up goods
    // nobody trades, so a search must be applied in place of the active filter, not after it.
    const auto swords = buildMarketBrowseRows(f.catalogue, MarketCategory::all, activeOnly, "  SWORD ",
                                              MarketSort::alphabetical, {});
    EXPECT_EQ(f.names(swords), (std::vector<std::string>{"Sheet Sword", "Short Sword", "Sword"}))
        << "whatever active only says";
  }
  EXPECT_TRUE(buildMarketBrowseRows(f.catalogue, MarketCategory::potions, false, "sword", MarketSort::alphabetical, {})
                  .empty())
      << "a search stays inside the category";
}

TEST(MarketRowsTest, AVariantSummaryAddsARowAndThePlainOneFillsItsRow) {
  MarketTable f;
  const std::vector<MarketplaceCatalogSummary> summaries{
      MarketTable::summary(MarketplaceItemKey::item(7101, "fire", 3), 500, std::nullopt, 2, 0),
      MarketTable::summary(MarketplaceItemKey::item(7101), 90, 80, 4, 6)};
  // The summaries arrive with the variant first, yet the plain goods lead and the variant follows.
  // The plain one fills the row its catalogue entry already has; the variant has no entry and gets
  // a new row.
  const auto rows = buildMarketBrowseRows(f.catalogue, MarketCategory::weapons, true, "", MarketSort::alphabetical, summaries);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].key, MarketplaceItemKey::item(7101));
  EXPECT_EQ(rows[0].lowestAsk, 90);
  EXPECT_EQ(rows[0].demand, 6);
  EXPECT_EQ(rows[1].key, MarketplaceItemKey::item(7101, "fire", 3));
  // The element gives the tag its colour and text; the 3 in the key adds no tag of its own.
  EXPECT_EQ(MarketItemVisuals::tags(rows[1].key), (std::vector<MarketItemVisuals::Tag>{{0xFFF07A3C, "Fire"}}));
  // Summaries are counted, not units: two summaries give 2, although their supply and demand add
  // up to 12.
  EXPECT_EQ(marketCategoryOfferCounts(summaries).at(MarketCategory::all), 2);
  // A category without offers has no entry at all, so reading it with at() would throw; ask with
  // count or find.
  EXPECT_EQ(marketCategoryOfferCounts(summaries).count(MarketCategory::potions), 0u);
}

// A snapshot may name a key twice: its first summary speaks for it, and a
// repeated variant is still one row.
TEST(MarketRowsTest, ARepeatedKeyKeepsOneRowWithItsFirstSummary) {
  MarketTable f;
  const std::vector<MarketplaceCatalogSummary> summaries{
      MarketTable::summary(MarketplaceItemKey::item(7101, "fire", 3), 500, std::nullopt, 2, 0),
      MarketTable::summary(MarketplaceItemKey::item(7101, std::string("")), 90, 80, 4, 6),
      MarketTable::summary(MarketplaceItemKey::item(7101, "fire", 3), 999, 1, 7, 7),
      MarketTable::summary(MarketplaceItemKey::item(7101), 1, 1, 1, 1),
      MarketTable::summary(MarketplaceItemKey::vyreCoins(), 200, std::nullopt, 5, 0),
      MarketTable::summary(MarketplaceItemKey::vyreCoins(), 7, std::nullopt, 9, 0)};
  const auto rows = buildMarketBrowseRows(f.catalogue, MarketCategory::all, true, "", MarketSort::alphabetical, summaries);
  // Six summaries for three different keys give three rows.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].key, MarketplaceItemKey::vyreCoins());
  EXPECT_EQ(rows[0].lowestAsk, 200);
  EXPECT_EQ(rows[1].key, MarketplaceItemKey::item(7101)) << "an empty element is the plain goods";
  // The ask of 90 comes from the second summary; the later plain one with ask 1 is ignored.
  EXPECT_EQ(rows[1].lowestAsk, 90);
  EXPECT_EQ(rows[2].key, MarketplaceItemKey::item(7101, "fire", 3));
  EXPECT_EQ(rows[2].lowestAsk, 500);
  // Repeats are dropped, not added up: the supply stays 2, not 2 + 7.
  EXPECT_EQ(rows[2].supply, 2);
}

TEST(MarketRowsTest, EachSortPutsRowsWithoutThatPriceLast) {
  MarketTable f;
  // The gaps matter here: 7103 has no ask, while the coins and 7401 have no bid.
  const std::vector<MarketplaceCatalogSummary> summaries{
      MarketTable::summary(MarketplaceItemKey::item(7102), 300, 10, 1, 1),
      MarketTable::summary(MarketplaceItemKey::item(7103), std::nullopt, 50, 0, 9),
      MarketTable::summary(MarketplaceItemKey::vyreCoins(), 200, std::nullopt, 5, 0),
      MarketTable::summary(MarketplaceItemKey::item(7401), 40, std::nullopt, 30, 0)};
  struct Case {
    MarketSort sort;
    std::vector<std::string> order;
  };
  // Best sell goes by ask upwards: 40, 200, 300, then Great Axe without one. Best buy goes by bid
  // downwards: 50, 10, then the two without a bid, the coins ahead. Volume adds supply and demand:
  // 30, 9, 5 and 2.
  for (const Case& c : std::vector<Case>{
           {MarketSort::alphabetical, {"Vyre Coins", "Great Axe", "Health Potion", "Short Sword"}},
           {MarketSort::bestSell, {"Health Potion", "Vyre Coins", "Short Sword", "Great Axe"}},
           {MarketSort::bestBuy, {"Great Axe", "Short Sword", "Vyre Coins", "Health Potion"}},
           {MarketSort::volume, {"Health Potion", "Great Axe", "Vyre Coins", "Short Sword"}}}) {
    const auto rows = buildMarketBrowseRows(f.catalogue, MarketCategory::all, true, "", c.sort, summaries);
    EXPECT_EQ(f.names(rows), c.order) << marketSortLabel(c.sort);
  }
}

// The offer starts unfilled, with the remaining quantity equal to the original, and expires one
// full lifetime after its creation.
MarketplaceOffer offer(std::string id, MarketplaceSide side, int64_t price, int64_t remaining, int64_t created,
                       MarketplaceItemKey key = MarketplaceItemKey::item(7401)) {
  MarketplaceOffer o;
  o.id = std::move(id);
  o.side = side;
  o.key = std::move(key);
  o.unitPriceGold = price;
  o.remainingQuantity = o.originalQuantity = remaining;
  o.createdAt.epochMicros = created;
  o.expiresAt.epochMicros = created + kMarketplaceOfferLifetimeMicros;
  return o;
}

TEST(MarketOrderBookTest, CheapestAskAndDearestBidFirstTheOlderOfEqualPricesFirst) {
  // At price 1 this would be the cheapest ask, so it would show up first if the book did not look
  // at the status.
  auto gone = offer("gone", MarketplaceSide::sell, 1, 5, 0);
  gone.status = MarketplaceOfferStatus::filled;
  // Three sells must stay out of the book although they are cheaper than the 110 expected as the
  // lowest ask: one with nothing remaining at 100, one for the fire variant at 5 and the filled
  // one at 1.
  const std::vector<MarketplaceOffer> offers{
      offer("b-new", MarketplaceSide::buy, 90, 2, 200), offer("b-old", MarketplaceSide::buy, 90, 3, 100),
      offer("b-low", MarketplaceSide::buy, 70, 1, 50),  offer("a-2", MarketplaceSide::sell, 120, 4, 10),
      offer("a-1", MarketplaceSide::sell, 110, 1, 20),  offer("empty", MarketplaceSide::sell, 100, 0, 0),
      offer("fire", MarketplaceSide::sell, 5, 9, 0, MarketplaceItemKey::item(7401, "fire")), gone};
  const MarketOrderBook b = MarketOrderBook::forKey(offers, MarketplaceItemKey::item(7401));
  std::vector<std::string> ids;
  for (const auto& o : b.asks) ids.push_back(o.id);
  for (const auto& o : b.bids) ids.push_back(o.id);
  // Asks rise from 110 to 120. The two bids at 90 are ordered by creation time, 100 before 200,
  // and the bid at 70 comes last.
  EXPECT_EQ(ids, (std::vector<std::string>{"a-1", "a-2", "b-old", "b-new", "b-low"}));
  EXPECT_EQ(b.lowestAsk(), 110);
  EXPECT_EQ(b.highestBid(), 90);
  // Supply is the asks' remaining units, 1 + 4; demand is the bids', 3 + 2 + 1.
  EXPECT_EQ(b.supply(), 5);
  EXPECT_EQ(b.demand(), 6);
}

TEST(MarketChecksTest, FirstFailingCheckWins) {
  const auto item = MarketplaceItemKey::item(7401);
  const auto coins = MarketplaceItemKey::vyreCoins();
  struct Case {
    MarketplaceSide side;
    MarketplaceItemKey key;
    int64_t quantity, price, owned, gold, used;
    std::optional<std::string> message;
  };
  const auto S = MarketplaceSide::sell, B = MarketplaceSide::buy;
  // The order of the checks is slots, quantity, price, then goods or gold. The first row breaks
  // several rules at once and reports the slots; with 19 used the next check speaks. The limits
  // themselves are allowed: 10,000 units at 100,000,000,000 cost exactly the 1,000,000,000,000,000
  // gold given in the last row. A buyer needs no goods and a seller no gold.
  for (const Case& c : std::vector<Case>{
           {B, item, 0, 0, 0, 0, 20, "All 20 buy offer slots are in use"},
           {S, item, 1, 1, 9, 0, 20, "All 20 sell offer slots are in use"},
           {S, item, 0, 5, 9, 0, 19, "Enter an amount"},
           {B, item, 10001, 5, 0, 1'000'000, 0, "At most 10,000 per offer"},
           {S, item, 3, 0, 9, 0, 0, "Set a price per unit"},
           {B, item, 1, 100'000'000'001, 0, 0, 0, "Price is too high"},
           {S, item, 5, 10, 4, 0, 0, "You only have 4 in your bag"},
           {S, coins, 5, 10, 1234, 0, 0, std::nullopt},
           {S, coins, 5000, 10, 1234, 0, 0, "You only have 1,234 Vyre Coins"},
           {B, item, 10, 50, 0, 400, 0, "Not enough gold to reserve this offer"},
           {B, item, 10'000, 100'000'000'000, 0, 1'000'000'000'000'000, 19, std::nullopt}}) {
    EXPECT_EQ(validateMarketOffer(c.side, c.key, c.quantity, c.price, c.owned, c.gold, c.used), c.message)
        << c.quantity << " at " << c.price;
  }
  const auto ask = offer("a", MarketplaceSide::sell, 30, 3, 0);
  const auto bid = offer("b", MarketplaceSide::buy, 30, 3, 0);
  // The arguments are the gold, the offer, the goods owned and the quantity wanted. Filling an ask
  // spends gold and filling a bid hands over goods, so the other of the two may be 0.
  EXPECT_EQ(validateMarketFill(1000, ask, 0, 5), "Only 3 available");
  EXPECT_EQ(validateMarketFill(1000, ask, 0, 0), "Enter an amount");
  EXPECT_EQ(validateMarketFill(20, ask, 0, 1), "Not enough gold");
  EXPECT_EQ(validateMarketFill(0, bid, 1, 2), "You only have 1 in your bag");
  // Gold that exactly covers the cost is enough: 3 x 30 = 90.
  EXPECT_EQ(validateMarketFill(90, ask, 0, 3), std::nullopt);
  auto huge = offer("h", MarketplaceSide::sell, 1, 20000, 0);
  // The offer has 20,000 units and the gold would cover 10,001 at price 1. What fails is the
  // quote, which gives no total above 10,000 units.
  EXPECT_EQ(validateMarketFill(1'000'000, huge, 0, 10001), "Total value is too high");
}

TEST(MarketQuoteTest, TotalOnlyWithinTheBoundsAndTheFeeTruncates) {
  EXPECT_EQ(MarketTradeQuote::of(10001, 1).total, std::nullopt);
  EXPECT_EQ(MarketTradeQuote::of(1, 100'000'000'001).total, std::nullopt);
  // Both bounds are inclusive, and their product is the largest total a quote gives.
  EXPECT_EQ(MarketTradeQuote::of(10000, 100'000'000'000).total, int64_t(1'000'000'000'000'000));
  const MarketTradeQuote q = MarketTradeQuote::of(3, 100);
  EXPECT_EQ(q.total, 300);
  // The fee is 3 percent, rounded down: 300 gives 9. For 99 it is 2.97, so 2 is taken and 97
  // remain; for 33 it is 0.99, so nothing is taken and the seller keeps 33.
  EXPECT_EQ(q.fee(), 9);
  EXPECT_EQ(q.sellerProceeds(), 291);
  EXPECT_EQ(MarketplaceRules::sellerProceeds(99), 97);
  EXPECT_EQ(MarketplaceRules::sellerProceeds(33), 33);
  EXPECT_EQ(MarketTradeQuote::of(0, 5).sellerProceeds(), 0);
}

TEST(MarketTimeTest, LabelsAndLifetime) {
  constexpr int64_t s = 1'000'000;
  const int64_t now = 1'700'000'000 * s;
  struct Case {
    int64_t left;
    const char* label;
  };
  // Two units are shown from an hour upwards and minutes alone below that. Minutes are cut, not
  // rounded, so 59 min 59 s reads 59m, but a rest under one minute still reads 1m so that a live
  // offer does not look expired. Zero already counts as expired.
  for (const Case& c : std::vector<Case>{{24 * 3600 * s, "1d 0h"},
                                         {(6 * 24 + 23) * 3600 * s + 59 * 60 * s, "6d 23h"},
                                         {5 * 3600 * s, "5h 0m"},
                                         {(59 * 60 + 59) * s, "59m"},
                                         {30 * s, "1m"},
                                         {0, "Expired"},
                                         {-5 * s, "Expired"}})
    EXPECT_EQ(marketTimeLeftLabel(now + c.left, now), c.label) << c.left;
  EXPECT_DOUBLE_EQ(marketLifetimeFraction(now + kMarketplaceOfferLifetimeMicros, now), 1.0);
  // Past the expiry the fraction stops at 0 instead of going negative.
  EXPECT_DOUBLE_EQ(marketLifetimeFraction(now - s, now), 0.0);
  // Of the 168 hour lifetime, 20 hours are about 0.119 and 30 hours about 0.179, one on each side
  // of the 0.15 mark.
  EXPECT_LT(marketLifetimeFraction(now + 20 * 3600 * s, now), 0.15) << "20 of 168 hours turns red";
  EXPECT_GT(marketLifetimeFraction(now + 30 * 3600 * s, now), 0.15);
}

TEST(MarketBagTest, StacksAddUpAndAnElementMakesOtherGoods) {
  ItemCatalogueFixture f;
  Inventory bag(25);
  bag.addItem(weapon(7101));
  // The potions are pushed straight onto the list so that the two stacks stay apart in slots 1 and
  // 2, behind the sword in slot 0.
  bag.items.push_back(item(7401, 4));
  bag.items.push_back(item(7401, 7));
  auto fire = weapon(7101);
  fire->attackElement = DamageElement::fire;
  bag.items.push_back(fire);
  const auto potion = MarketplaceItemKey::item(7401);
  // Units are added over both stacks, 4 + 7, while the index names only the first of them.
  EXPECT_EQ(MarketItemVisuals::ownedCount(potion, &bag, 0), 11);
  EXPECT_EQ(MarketItemVisuals::firstBagIndex(potion, &bag), 1);
  // The fire sword has the same class id but is not counted as the plain one, and the plain one is
  // not counted as fire.
  EXPECT_EQ(MarketItemVisuals::ownedCount(MarketplaceItemKey::item(7101), &bag, 0), 1);
  EXPECT_EQ(MarketItemVisuals::ownedCount(MarketplaceItemKey::item(7101, "fire"), &bag, 0), 1);
  EXPECT_EQ(MarketItemVisuals::firstBagIndex(MarketplaceItemKey::item(7101, "fire"), &bag), 3);
  EXPECT_EQ(marketplaceKeyForBagItem(*fire), MarketplaceItemKey::item(7101, "fire"));
  // Coins are counted from the balance passed in, not from the bag, so there is no slot to point
  // at and the index is -1.
  EXPECT_EQ(MarketItemVisuals::ownedCount(MarketplaceItemKey::vyreCoins(), &bag, 77), 77);
  EXPECT_EQ(MarketItemVisuals::firstBagIndex(MarketplaceItemKey::vyreCoins(), &bag), -1);
  EXPECT_FALSE(marketplaceCanListBagItem(*item(7201, 1))) << "a unique class";
}

TEST(MarketTextsTest, RefusalsAmountsBadgesAndDialogNumbers) {
  EXPECT_EQ(marketplaceRejectionMessage("offer_limit"), "All offer slots of that type are in use");
  EXPECT_EQ(marketplaceRejectionMessage("invalid_quantity"), "Invalid amount or price");
  // Codes without a text of their own fall back to one general line, so a raw string from the
  // other side is not shown to the player.
  EXPECT_EQ(marketplaceRejectionMessage("not_offer_owner"), "The Auctioneer refused the request");
  EXPECT_EQ(marketplaceRejectionMessage("<b>raw</b>"), "The Auctioneer refused the request");
  EXPECT_EQ(marketGoldAmountText(9999, true).text, "9999");
  // The tooltip carries the full grouped amount whenever the short form was asked for. Without the
  // short form the text is already complete and the tooltip stays empty.
  EXPECT_EQ(marketGoldAmountText(9999, true).tooltip, "9,999 gold");
  EXPECT_EQ(marketGoldAmountText(12500, true).text, "12.5k");
  EXPECT_EQ(marketGoldAmountText(12500, false).text, "12,500");
  EXPECT_EQ(marketGoldAmountText(12500, false).tooltip, "");
  EXPECT_EQ(marketBadgeText(100), "99+");
  EXPECT_EQ(marketBadgeText(99), "99");
  EXPECT_EQ(marketBadgeText(0), "");
  EXPECT_EQ(marketLeaderDots(10'000), 200);
  EXPECT_EQ(marketParcelTitle("misdelivered"), "Parcel");
  // Both widths belong to the larger layout: 900 is already wide and 640 already medium.
  EXPECT_EQ(marketLayoutFor(900), MarketLayout::wide);
  EXPECT_EQ(marketLayoutFor(640), MarketLayout::medium);
  EXPECT_EQ(marketLayoutFor(639), MarketLayout::narrow);
  const auto S = MarketplaceSide::sell, B = MarketplaceSide::buy;
  // A seller is offered one gold under the lowest ask, but not less than 1; without asks the
  // highest bid is taken as it is. A buyer is offered one above the highest bid, 90 + 1, or the
  // lowest ask when nobody bids. With neither price there is no suggestion.
  EXPECT_EQ(marketSuggestedPrice(S, 250, std::nullopt), 249);
  EXPECT_EQ(marketSuggestedPrice(S, 1, std::nullopt), 1);
  EXPECT_EQ(marketSuggestedPrice(S, std::nullopt, 90), 90);
  EXPECT_EQ(marketSuggestedPrice(S, std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(marketSuggestedPrice(B, std::nullopt, 90), 91);
  EXPECT_EQ(marketSuggestedPrice(B, 120, std::nullopt), 120);
  // Gold divided by the price, rounded down: 1000 / 3 = 333. A price of 0 must not be divided by,
  // so the cap per offer is returned.
  EXPECT_EQ(marketCreateMaxQuantity(B, 0, 1000, 3), 333);
  EXPECT_EQ(marketCreateMaxQuantity(B, 0, 1000, 0), 10000);
  // The smaller of what is left and what can be paid: 500 / 30 = 16, below the 40 remaining. With
  // 20 gold not even one unit is affordable.
  EXPECT_EQ(marketFillMax(offer("a", S, 30, 40, 0), 0, 500), 16);
  EXPECT_EQ(marketFillMax(offer("a", S, 30, 40, 0), 0, 20), 0);
  EXPECT_EQ(MarketQuantityField::stepped(7, 0, +1), 1) << "max 0 caps at 1";
  EXPECT_EQ(MarketQuantityField::stepped(999, 5, -1), 5) << "a typed value above max steps down to max";
}

}  // namespace
}  // namespace vorthune::market_model_test
