// The auction house's values and their JSON forms: key equality, the public
// and owner views, lenient readers and rows kept whole for the stores.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/codec/wire_error.h"
#include "sim/protocol/marketplace_records.h"

namespace vorthune {
namespace {

namespace bj = boost::json;

// Checks the marketplace records by building values in place, writing them to JSON and reading
// them back, with no world and no state shared between tests. Keys are compared first, then the
// readers are fed odd input, and last one offer goes through its stored, owner and catalog forms.
// The parse helper turns a literal into an object and throws if the text holds another kind of
// value.
bj::object parse(const char* text) { return bj::parse(text).as_object(); }

TEST(MarketplaceRecords, KeysCompareWithAnAbsentElementAsEmpty) {
  const MarketplaceItemKey plain = MarketplaceItemKey::item(12), empty = MarketplaceItemKey::item(12, "");
  EXPECT_EQ(plain, empty);
  // Equal keys have to hash alike, or a hash map would hold the same item under two entries.
  EXPECT_EQ(MarketplaceItemKeyHash()(plain), MarketplaceItemKeyHash()(empty));
  EXPECT_NE(plain, MarketplaceItemKey::item(12, "fire"));
  EXPECT_NE(plain, MarketplaceItemKey::item(12, std::nullopt, 1));

  const bj::object coin = MarketplaceItemKey::vyreCoins().toJson();
  EXPECT_EQ(bj::serialize(coin), R"({"kind":"vyreCoins","itemClassId":0,"enhanceLevel":0,"materialTier":0})");
  EXPECT_EQ(MarketplaceItemKey::fromJson(coin), MarketplaceItemKey::vyreCoins());

  // The row spells its missing element as "" while the key has none at all; the two still match.
  HeadlessInventoryEntry row{.itemClassId = 12, .count = 9, .attackElement = ""};
  EXPECT_TRUE(plain.matchesEntry(row)) << "count and instance do not count";
  row.enhanceLevel = 1;
  EXPECT_FALSE(plain.matchesEntry(row));
  // The coins key carries class id 0, yet a blank row must not pass for coins.
  EXPECT_FALSE(MarketplaceItemKey::vyreCoins().matchesEntry(HeadlessInventoryEntry{}));
}

TEST(MarketplaceRecords, ReadersAreLenientButRefuseWrongTypes) {
  const MarketplaceOffer fromCatalog = MarketplaceOffer::fromJson(parse(
      R"({"id":"mkt_1","side":"sideways","status":"sleeping","key":5,"unitPriceGold":7.9,"createdAt":"2026-03-01T12:00:00+02:00"})"));
  // An unknown word falls back to a default instead of throwing, and so does a key that is no
  // object.
  EXPECT_EQ(fromCatalog.side, MarketplaceSide::sell);
  EXPECT_EQ(fromCatalog.status, MarketplaceOfferStatus::active);
  EXPECT_EQ(fromCatalog.key, MarketplaceItemKey{});
  // The fraction is dropped, not rounded: 7.9 reads as 7.
  EXPECT_EQ(fromCatalog.unitPriceGold, 7);
  EXPECT_TRUE(fromCatalog.ownerId.empty());
  EXPECT_FALSE(fromCatalog.holdsEscrow());
  // The +02:00 offset is folded into UTC, so 12:00 becomes 10:00.
  EXPECT_EQ(codec::formatWireTime(fromCatalog.createdAt), "2026-03-01T10:00:00.000Z");
  EXPECT_EQ(fromCatalog.expiresAt.epochMicros, 0) << "missing dates read as the epoch";

  EXPECT_THROW(MarketplaceOffer::fromJson(parse(R"({"unitPriceGold":"5"})")), codec::WireError);
  EXPECT_THROW(MarketplaceInboxEntry::fromJson(parse(R"({"id":4})")), codec::WireError);

  // Each element fails for its own reason: a zero count, a string in place of a row, a negative
  // class id.
  const bj::value dropped = bj::parse(R"([{"itemClassId":4,"count":0},"row",{"itemClassId":-3,"count":2}])");
  EXPECT_TRUE(marketplaceEscrowRowsFromJson(&dropped).empty());
  const bj::value notList = bj::parse(R"({"itemClassId":4})");
  EXPECT_TRUE(marketplaceEscrowRowsFromJson(&notList).empty());

  const MarketplaceCatalogSummary bids{.key = MarketplaceItemKey::item(3), .highestBuyPrice = 9, .buyQuantity = 2};
  const bj::object written = bids.toJson();
  // An absent price is left out while an absent quantity is written as 0, and reading that back
  // must give an equal summary.
  EXPECT_FALSE(written.contains("lowestSellPrice"));
  EXPECT_EQ(written.at("sellQuantity").as_int64(), 0);
  EXPECT_EQ(MarketplaceCatalogSummary::fromJson(written), bids);

  EXPECT_TRUE((MarketplaceInboxEntry{}).isEmpty());
  // Negative gold counts as nothing to collect.
  EXPECT_TRUE((MarketplaceInboxEntry{.gold = -1}).isEmpty());
  EXPECT_FALSE((MarketplaceInboxEntry{.vyreCoins = 1}).isEmpty());
}

TEST(MarketplaceRecords, StoresKeepWholeRowsAndClientsGetTheShortForm) {
  HeadlessInventoryEntry plain{.itemClassId = 8700, .count = 1};
  EXPECT_EQ(bj::serialize(marketplaceEscrowRowToJson(plain)),
            R"({"itemClassId":8700,"count":1,"enhanceLevel":0,"materialTier":0})");

  HeadlessInventoryEntry worn = plain;
  worn.itemInstanceId = "itm_0123456789abcdef0123456789abcdef";
  worn.wearRemainingSeconds = 12.5;
  worn.appliedShardClassIds = {3};
  worn.boundPlayerName = "acc-1";
  MarketplaceOffer offer{.id = "mkt_1", .ownerId = "c1", .ownerAccountId = "acc-1", .escrowItems = {worn},
                         .createdAt = codec::WireTime{1'000'000'123}};
  const MarketplaceOffer back = MarketplaceOffer::fromJson(offer.toJson());
  EXPECT_EQ(back, offer) << "the stored form keeps wear, binding and the account";

  const bj::object owner = offer.toWire().as_object();
  EXPECT_FALSE(owner.contains("ownerAccountId"));
  const bj::object& shortRow = owner.at("escrowItems").as_array().at(0).as_object();
  EXPECT_FALSE(shortRow.contains("wearRemainingSeconds"));
  EXPECT_FALSE(shortRow.contains("boundPlayerName"));
  EXPECT_TRUE(shortRow.contains("appliedShardClassIds"));
  // 1'000'000'123 microseconds are 1000 s and 123 us, hence 00:16:40; six decimals appear because
  // three would lose the 123.
  EXPECT_EQ(owner.at("createdAt").as_string(), "1970-01-01T00:16:40.000123Z");

  const bj::object pub = offer.toCatalogJson();
  for (const char* key : {"ownerId", "ownerAccountId", "escrowItems", "escrowGold", "escrowVyreCoins"})
    EXPECT_FALSE(pub.contains(key)) << key;
  EXPECT_EQ(offer.publicCopy().ownerId, "");
  EXPECT_EQ(offer.clientOwnerCopy().ownerAccountId, "");
}

}  // namespace
}  // namespace vorthune
