/*
 * Checks the stair and gate rules on small literal inputs, with no map loaded. The stair cases
 * start from gids and direction words, go on to the side of the stair where a traveller arrives,
 * and end with the landing tile and the pad around it. The gate cases read a gate from JSON, look
 * it up by tile in a list, and turn a refused passage into a text from which the flag is read
 * back.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "imports/catalog_json.h"
#include "imports/floor_services.h"
#include "imports/stairs.h"

using namespace vorthune;

TEST(Stairs, GidsAndFacings) {
  for (int64_t g = 1999; g <= 2011; ++g) {
    const bool stair = g == 2001 || g == 2002 || (g >= 2004 && g <= 2009);
    EXPECT_EQ(isStairItemGid(g), stair) << g;  // 2003 is the portal, no stair
  }
  EXPECT_EQ(StairFacing::parse("south"), StairFacing::south);
  // The capital N makes this an unknown word, and an unknown word falls back to west just as a
  // missing one does.
  EXPECT_EQ(StairFacing::parse("North"), StairFacing::west);
  EXPECT_EQ(StairFacing::parse(std::nullopt), StairFacing::west);
  // The facing has that fallback, so "sideways" gives the west stair 2002, but an unknown up or
  // down word gives no gid at all.
  EXPECT_EQ(stairGidForDirection("up", "sideways"), 2002);
  EXPECT_EQ(stairGidForDirection("down", "north"), 2007);
  EXPECT_EQ(stairGidForDirection("across", "north"), std::nullopt);
  EXPECT_EQ(StairFacing(StairFacing::north).upPicture(), "world/stairs_up_north.png");

  // Gid 2005 stands at x 1, y 0, since the outer list holds rows. A tile past the row's end or a
  // null matrix answers false.
  const TileRows items{{0, 2005}};
  EXPECT_TRUE(stairs::hasStairItemAt("up", "east", &items, 1, 0));
  EXPECT_FALSE(stairs::hasStairItemAt("down", "east", &items, 1, 0));
  EXPECT_FALSE(stairs::hasStairItemAt("across", "east", &items, 1, 0));
  EXPECT_FALSE(stairs::hasStairItemAt("up", "east", &items, 2, 0));
  EXPECT_FALSE(stairs::hasStairItemAt("up", "east", nullptr, 1, 0));
}

TEST(Stairs, ArrivalSidesAndLandings) {
  // Going down a link whose destination faces north lands south of it.
  StairFacing down = stairArrivalSide(false, "north", "east");
  EXPECT_EQ(down, StairFacing::south);
  EXPECT_EQ(down.dy(), 1);
  // Going up takes the second facing as it stands, or the first when the second is missing. Going
  // down takes the opposite of the first, or of the second when the first is missing, so west
  // gives east.
  EXPECT_EQ(stairArrivalSide(true, "north", "east"), StairFacing::east);
  EXPECT_EQ(stairArrivalSide(true, "north", std::nullopt), StairFacing::north);
  EXPECT_EQ(stairArrivalSide(false, std::nullopt, "west"), StairFacing::east);

  // Makes a "tile is free" test from a list. The inner lambda copies the list because the
  // parameter is gone once the outer call returns.
  auto only = [](std::vector<TileXY> free) {
    return [free](int64_t x, int64_t y) {
      for (TileXY t : free)
        if (t.x == x && t.y == y) return true;
      return false;
    };
  };
  EXPECT_EQ(stairAdjacentLanding(only({{6, 5}, {5, 4}}), 5, 5), (TileXY{6, 5}));  // east by default
  // South of (5, 5) is taken, so the opposite side (5, 4) wins over the free east tile. With only
  // diagonals free the next case still finds one, and with nothing free the result is the stair's
  // own tile.
  EXPECT_EQ(stairAdjacentLanding(only({{6, 5}, {5, 4}}), 5, 5, StairFacing::south), (TileXY{5, 4}));
  EXPECT_EQ(stairAdjacentLanding(only({{4, 6}, {6, 6}}), 5, 5, StairFacing::north), (TileXY{6, 6}));
  EXPECT_EQ(stairAdjacentLanding(only({}), 5, 5), (TileXY{5, 5}));

  // The centre stays 9 cells off each edge: with 64 cells the range is 9 to 54, so 3 rises to 9
  // and 70 drops to 54.
  EXPECT_EQ(fitStairPadCenter(3, 70, 64), (TileXY{9, 54}));
  EXPECT_EQ(fitStairPadCenter(30, 30, 64), (TileXY{30, 30}));
  EXPECT_EQ(fitStairPadCenter(3, 70, 10), (TileXY{5, 5}));  // too small for a margin: the middle
  std::vector<TileXY> pad = stairPadCells(2, 2);
  ASSERT_EQ(pad.size(), 9u);
  EXPECT_EQ(pad.front(), (TileXY{1, 1}));
  EXPECT_EQ(pad[1], (TileXY{2, 1}));
  EXPECT_EQ(pad.back(), (TileXY{3, 3}));
}

TEST(LevelGates, ReadingAndFirstGateWins) {
  LevelGate g =
      readLevelGate(boost::json::parse(R"({"x": 4, "y": 5, "requiredLevel": 0, "requiresFlag": ""})").as_object());
  EXPECT_EQ(g.x, 4);
  EXPECT_EQ(g.requiresFlag, std::nullopt);
  const std::vector<LevelGate> gates{g, {4, 5, 30, std::string("later")}, {1, 1, 12, std::string("f")}};
  // Level 0 demands nothing, yet this gate still decides for its tile: the later one at (4, 5),
  // with level 30 and a flag, is not consulted.
  EXPECT_EQ(LevelGateRules::requiredLevelAt(gates, 4, 5), std::nullopt);
  EXPECT_EQ(LevelGateRules::requiredFlagAt(gates, 4, 5), std::nullopt);
  EXPECT_EQ(LevelGateRules::requiredLevelAt(gates, 1, 1), 12);
  EXPECT_EQ(LevelGateRules::requiredFlagAt(gates, 1, 1), "f");
  EXPECT_EQ(LevelGateRules::requiredLevelAt(gates, 9, 9), std::nullopt);

  for (const char* bad :
       {R"({"y": 1, "requiredLevel": 1})", R"({"x": "north", "y": 1, "requiredLevel": 1})", R"({"x": 1, "y": 1})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(readLevelGate(boost::json::parse(bad).as_object()), CatalogFormatError);
  }
}

TEST(LevelGates, PassageRejectionsAndTheirParsing) {
  auto has = [](const std::string& f) { return f == "owned"; };
  EXPECT_EQ(LevelGateRules::passageRejection(10, has, 20, std::nullopt), std::nullopt);
  // Both demands fail here and the level is reported first. The next case meets level 20 exactly,
  // which is enough, and so gets to the missing flag.
  EXPECT_EQ(LevelGateRules::passageRejection(10, has, 20, std::string("f")), "level_required:20");
  EXPECT_EQ(LevelGateRules::passageRejection(20, has, 20, std::string("f")), "passage_sealed:f");
  EXPECT_EQ(LevelGateRules::passageRejection(1, has, std::nullopt, std::string("owned")), std::nullopt);

  EXPECT_EQ(LevelGateRules::passageFlagFromRejection("passage_sealed:crypt.key"), "crypt.key");
  EXPECT_EQ(LevelGateRules::passageFlagFromRejection("level_required:3"), std::nullopt);
}
