/*
 * Checks how offer altars are read from JSON and how an offer made at one is judged. Parsing drops
 * unusable entries but throws on some wrong types. The authority takes an input that points at the
 * bag, runs its gates and returns a code with a changed copy of the bag, which the caller has to
 * store itself. evaluate adds the checks on the altar and its destination to those of
 * consumeConfiguredItem.
 */
#include "sim/items/offer_altars.h"

#include <gtest/gtest.h>

#include "core/json.h"

namespace vorthune::items {
namespace {

// The parse result is dereferenced unchecked, so the text must be valid JSON with an object at the
// top.
boost::json::object doc(std::string_view s) { return json::parse(s)->as_object(); }

HeadlessInventoryEntry altarRow(int64_t classId, int64_t count) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  return e;
}

TEST(OfferAltars, ParsingSkipsBrokenEntries) {
  // Three of the nine entries survive: the second, fourth and eighth. A 0 in itemIds drops the
  // whole entry, while a 0 in keyItemIds is just left out. Having neither items nor keys, having
  // 13 keys, or lacking a coordinate also drops an entry.
  auto altars = parseOfferAltairs(doc(R"({"offerAltairs": [
    {"x": 1, "y": 1, "toX": 2, "toY": 2, "toFloor": 3, "itemIds": [5, 0]},
    {"x": 4.7, "y": 1, "toX": 2, "toY": 2, "toFloor": 3, "itemIds": [5, "x"], "pocketId": "p1"},
    {"x": 1, "y": 1, "toX": 2, "toY": 2, "toFloor": 3},
    {"x": 1, "y": 1, "toX": 2, "toY": 2, "toFloor": 3, "keyItemIds": [9, 0, "k"], "pocketId": 4},
    {"x": 1, "y": 1, "toX": 2, "toY": 2, "toFloor": 3, "itemIds": [5],
     "keyItemIds": [1,2,3,4,5,6,7,8,9,10,11,12,13]},
    {"x": 1, "y": 1, "toX": 2, "toFloor": 3, "itemId": 5},
    {"x": 1, "y": null, "toX": 2, "toY": 2, "toFloor": 3, "itemId": 5},
    {"x": 1, "y": 1, "toX": 2, "toY": 2, "toFloor": 3, "itemId": 6},
    7
  ]})"));
  ASSERT_EQ(altars.size(), 3u);
  // 4.7 is cut to a whole tile, and the text "x" among the item ids is skipped.
  EXPECT_EQ(altars[0].x, 4);
  EXPECT_EQ(altars[0].itemIds, std::vector<int64_t>{5});
  EXPECT_EQ(altars[0].pocketId, "p1");
  EXPECT_TRUE(altars[1].isKeyOnly());
  EXPECT_EQ(altars[1].keyItemIds, std::vector<int64_t>{9});
  // A pocketId that is not text is treated as absent and does not cost the entry.
  EXPECT_FALSE(altars[1].pocketId);
  EXPECT_EQ(altars[2].itemIds, std::vector<int64_t>{6});
  EXPECT_TRUE(parseOfferAltairs(doc(R"({"offerAltairs": null})")).empty());
  EXPECT_THROW(parseOfferAltairs(doc(R"({"offerAltairs": {}})")), OfferAltarParseError);
  // A coordinate of the wrong type throws, unlike a missing or null one, which skips the entry.
  EXPECT_THROW(parseOfferAltairs(doc(R"({"offerAltairs": [{"x": "1"}]})")), OfferAltarParseError);
}

class OfferTest : public ::testing::Test {
 protected:
  // Tests refer to these rows by index. GoogleTest builds a new fixture per test, so changes to
  // the bag do not carry over.
  Bag bag = {altarRow(4, 1), altarRow(3, 1), altarRow(7, 2), altarRow(9, 0), altarRow(8, 1)};
  OfferAltarInput input(std::vector<int64_t> indices) {
    OfferAltarInput in;
    in.hp = 10;
    in.actorId = in.intentActorId = "a";
    // Tile (11, 11) touches the altar at (10, 10) diagonally, so the default input passes the
    // distance check.
    in.actorTileX = 11;
    in.actorTileY = 11;
    in.bag = &bag;
    in.inventoryIndices = std::move(indices);
    in.isAltarTile = true;
    return in;
  }
  OfferAltairCode code(std::vector<int64_t> indices, std::vector<int64_t> items, std::vector<int64_t> keys = {}) {
    return OfferAltairAuthority::consumeConfiguredItem(input(std::move(indices)), 10, 10, items, keys).code;
  }
};

TEST_F(OfferTest, ItemsMatchInAnyOrderAndRowsGiveOneUnitPerOffer) {
  using C = OfferAltairCode;
  auto d = OfferAltairAuthority::consumeConfiguredItem(input({2, 2}), 10, 10, {7, 7});
  ASSERT_EQ(d.code, C::ok);
  // Naming row 2 twice takes both of its units, and the emptied row is removed.
  EXPECT_EQ(d.bag.size(), 4u);
  EXPECT_EQ(bag.size(), 5u);  // the caller commits
  auto swapped = OfferAltairAuthority::consumeConfiguredItem(input({1, 0}), 10, 10, {3, 4}, {8});
  ASSERT_EQ(swapped.code, C::ok);
  ASSERT_EQ(swapped.bag.size(), 3u);
  EXPECT_EQ(swapped.bag[0].itemClassId, 7);
  EXPECT_EQ(swapped.bag[2].itemClassId, 8);  // key items stay
  bag[2].count = 1;
  // With one unit left, the second mention of row 2 has nothing to give.
  EXPECT_EQ(code({2, 2}, {7, 7}), C::wrongItem);
  EXPECT_EQ(code({0}, {7}), C::wrongItem);
  EXPECT_EQ(code({9}, {7}), C::badIndex);
  EXPECT_EQ(code({9}, {7, 7}), C::wrongItem);  // the length is checked first
  EXPECT_EQ(code({}, {}, {9}), C::missingKey);  // only a row of count 0
  EXPECT_EQ(code({}, {}, {8}), C::ok);
  // An altar that asks for neither items nor keys accepts no offer.
  EXPECT_EQ(code({}, {}), C::wrongItem);
}

TEST_F(OfferTest, GateOrder) {
  using C = OfferAltairCode;
  auto in = input({0});
  in.intentActorId = "b";
  in.hp = 0;
  // The actor is both wrong and dead here, which shows that identity is checked first.
  EXPECT_EQ(OfferAltairAuthority::consumeConfiguredItem(in, 10, 10, {4}).code, C::wrongActor);
  in.intentActorId = "a";
  EXPECT_EQ(OfferAltairAuthority::consumeConfiguredItem(in, 10, 10, {4}).code, C::dead);
  in.hp = 1;
  in.isAltarTile = false;
  EXPECT_EQ(OfferAltairAuthority::consumeConfiguredItem(in, 10, 10, {4}).code, C::notAltarTile);
  in.isAltarTile = true;
  // The distance is two tiles in x; standing on the altar itself, as in the next check, is
  // allowed.
  EXPECT_EQ(OfferAltairAuthority::consumeConfiguredItem(in, 13, 10, {4}).code, C::notAdjacent);
  EXPECT_EQ(OfferAltairAuthority::consumeConfiguredItem(in, 11, 11, {4}).code, C::ok);
  in.inCombat = true;
  EXPECT_EQ(OfferAltairAuthority::consumeConfiguredItem(in, 10, 10, {4}).code, C::inCombat);

  OfferAltair altar{10, 10, {4}, {}, 50, 60, 7, std::nullopt};
  EXPECT_EQ(OfferAltairAuthority::evaluate(input({0}), nullptr, true, true, true).code, C::noAltar);
  auto closed = OfferAltairAuthority::evaluate(input({0}), &altar, false, true, true);
  EXPECT_EQ(closed.code, C::destinationClosed);
  // A refusal carries an empty bag, so a caller must look at the code before storing the bag.
  EXPECT_TRUE(closed.bag.empty());
  EXPECT_EQ(offerAltairCodeName(closed.code), "destinationClosed");
  EXPECT_EQ(OfferAltairAuthority::evaluate(input({0}), &altar, true, true, false).code, C::pocketFull);
  EXPECT_EQ(OfferAltairAuthority::evaluate(input({0}), &altar, true, false, true).code, C::destinationBlocked);
  auto ok = OfferAltairAuthority::evaluate(input({0}), &altar, true, true, true);
  EXPECT_EQ(ok.code, C::ok);
  // Floor and target tile are copied from the altar into the successful result.
  EXPECT_EQ(ok.floorId, 7);
  EXPECT_EQ(ok.toX, 50);
  EXPECT_EQ(ok.toY, 60);
}

}  // namespace
}  // namespace vorthune::items
