/*
 * Checks teleport stones from parsing to landing: reading a stone from JSON, activating it from a
 * nearby tile, deciding whether a warp is allowed, listing the destinations and choosing a free
 * landing tile. The rules are static functions fed with plain values, so the tests need no world
 * object, just stones built by the `stone` helper and floors drawn with `TextFloor`.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "sim/teleport_stone_authority.h"
#include "travel_fakes.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

TeleportStone stone(std::string id, std::string name, int64_t price, int64_t floorId = 100, int64_t x = 10,
                    int64_t y = 10) {
  TeleportStone s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.goldPrice = price;
  s.floorId = floorId;
  s.x = x;
  s.y = y;
  return s;
}

}  // namespace

TEST(TeleportStone, ReadsTheStoneObject) {
  // The object carries no floor, so the floor comes from the second argument of `fromJson`. A
  // blank name gets the default, a price of 10000000 is capped at 999999, and x 3.9 is cut to 3.
  auto doc = boost::json::parse(R"({"id":"s1","name":"   ","goldPrice":1e7,"x":3.9,"y":4})").as_object();
  TeleportStone s = TeleportStone::fromJson(doc, 205);
  EXPECT_EQ(s.name, "Warp Stone");
  EXPECT_EQ(s.goldPrice, 999999);
  EXPECT_EQ(s.x, 3);
  EXPECT_EQ(s.floorId, 205);
  EXPECT_EQ(s.y, 4);
  auto fractional = boost::json::parse(R"({"id":"s2","goldPrice":12.9,"x":0,"y":0})").as_object();
  EXPECT_EQ(TeleportStone::fromJson(fractional, 1).goldPrice, 12);
}

TEST(TeleportStoneAuthority, ActivationCountsTheLowerTileOfTheStone) {
  const TeleportStone s = stone("s", "S", 0, 100, 10, 10);
  // A stone at (10,10) also covers (10,11). Tile (11,12) is two away from the upper tile but one
  // from the lower, so it counts; (10,8) is two from the upper and three from the lower, so it
  // does not.
  EXPECT_TRUE(TeleportStoneAuthority::isAdjacentToStone(11, 12, s));
  EXPECT_FALSE(TeleportStoneAuthority::isAdjacentToStone(10, 8, s));
  EXPECT_TRUE(TeleportStoneAuthority::canActivate(100, "a", 9, 9, "a", s));
  EXPECT_FALSE(TeleportStoneAuthority::canActivate(101, "a", 9, 9, "a", s));
  // The two actor ids must match, even when floor and distance are right.
  EXPECT_FALSE(TeleportStoneAuthority::canActivate(100, "a", 9, 9, "b", s));
}

TEST(TeleportStoneAuthority, WarpsStayInsideOneLand) {
  const Land* kemet = Lands::byId("kemet");
  const TeleportStone kemetStone = stone("k", "K", 50, 200);
  const TeleportStone noLand = stone("n", "N", 0, -2000);
  const std::set<std::string> known{"k", "n"};
  // This is the accepted base case, with gold exactly equal to the price. Each refusal below
  // changes one argument of it: gold, land, either flag, or the set of known stones.
  EXPECT_TRUE(TeleportStoneAuthority::canWarp(50, "a", kemet, false, known, false, "a", kemetStone));
  EXPECT_FALSE(TeleportStoneAuthority::canWarp(49, "a", kemet, false, known, false, "a", kemetStone));
  EXPECT_FALSE(TeleportStoneAuthority::canWarp(50, "a", nullptr, false, known, false, "a", kemetStone));
  EXPECT_FALSE(TeleportStoneAuthority::canWarp(50, "a", kemet, true, known, false, "a", kemetStone));
  EXPECT_FALSE(TeleportStoneAuthority::canWarp(50, "a", kemet, false, known, true, "a", kemetStone));
  EXPECT_FALSE(TeleportStoneAuthority::canWarp(50, "a", kemet, false, {}, false, "a", kemetStone));
  // Neither side in a land: both count as the mainland.
  EXPECT_TRUE(TeleportStoneAuthority::canWarp(0, "a", nullptr, false, known, false, "a", noLand));
}

TEST(TeleportStoneAuthority, WarpListSortsByPriceThenNameThenId) {
  const std::vector<TeleportStone> stones = {
      stone("z", "A", 50), stone("b2", "B", 0), stone("x", "A", 0), stone("a", "A", 0),
      stone("far", "A", 0, 200),  // another land
      stone("unknown", "A", 0),
  };
  // With 10 gold, "z" at 50 stays in the list but is marked unaffordable. "far" is dropped for its
  // land and "unknown" because it is not among the discovered ids.
  auto list = TeleportStoneAuthority::listDiscoveredDestinations(10, nullptr, stones, {"z", "b2", "x", "a", "far"});
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& e : list) got.emplace_back(e.stone.id, e.affordable);
  const std::vector<std::pair<std::string, bool>> want = {{"a", true}, {"x", true}, {"b2", true}, {"z", false}};
  EXPECT_EQ(got, want);
}

TEST(TeleportStoneAuthority, LandingSnapsNorthFirst) {
  // The stone tile (1,1) is blocked; north and south are both free: north wins.
  TextFloor f({"#.#", "###", "#.#"});
  auto landing = TeleportStoneAuthority::snapLanding(5, &f.layer, 1, 1);
  ASSERT_TRUE(landing);
  EXPECT_EQ(*landing, (TeleportStoneLanding{5, 1, 0}));
  // Only a diagonal is free.
  TextFloor d({"##.", "###", "###"});
  EXPECT_EQ(*TeleportStoneAuthority::snapLanding(5, &d.layer, 1, 1), (TeleportStoneLanding{5, 2, 0}));
  TextFloor closed({"###", "###", "###"});
  // With no free tile around the stone there is no landing at all, whereas a missing layer, as in
  // the next check, leaves the stone's own tile unchanged.
  EXPECT_FALSE(TeleportStoneAuthority::snapLanding(5, &closed.layer, 1, 1));
  EXPECT_EQ(*TeleportStoneAuthority::snapLanding(5, nullptr, 1, 1), (TeleportStoneLanding{5, 1, 1}));
}
