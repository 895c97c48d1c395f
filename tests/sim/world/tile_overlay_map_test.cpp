#include <gtest/gtest.h>

#include "sim/world/tile_overlay_map.h"

using namespace vorthune;

namespace {

// Tiles that share a filter slot must still be told apart, and taking one
// away must not hide the other.
TEST(TileOverlayMapTest, SharedFilterSlotsNeverHideOrInventTiles) {
  TileOverlayMap<double> m;
  EXPECT_FALSE(m.contains({1, 2, 3}));
  m.set({1, 2, 3}, 4);
  m.set({1, 2, 3}, 5);  // an overwrite counts once
  EXPECT_TRUE(m.contains({1, 2, 3}));
  EXPECT_FALSE(m.contains({1, 3, 2}));
  EXPECT_FALSE(m.contains({2, 2, 3}));
  EXPECT_EQ(*m.find({1, 2, 3}), 5);
  EXPECT_TRUE(m.erase({1, 2, 3}));
  EXPECT_FALSE(m.erase({1, 2, 3}));
  EXPECT_FALSE(m.contains({1, 2, 3}));

  // Enough tiles that many share a slot; every other one is removed again.
  std::vector<FloorTile> tiles;
  for (int64_t floor : {-1001, 7})
    for (int64_t y = 0; y < 80; ++y)
      for (int64_t x = 0; x < 80; ++x) tiles.push_back({floor, x, y});
  for (const FloorTile& t : tiles) m.set(t, 1);
  for (size_t i = 0; i < tiles.size(); i += 2) m.erase(tiles[i]);
  for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(m.contains(tiles[i]), i % 2 == 1) << i;
  EXPECT_EQ(m.size(), tiles.size() / 2);
  EXPECT_EQ(m.keys().front(), tiles[1]);  // insertion order is kept

  m.clear();
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(m.contains(tiles[1]));
  m[tiles[1]] += 2;
  EXPECT_EQ(*m.find(tiles[1]), 2);
}

}  // namespace

namespace {

// Tiles too far apart for one floor's grid: the floor answers "maybe"
// everywhere and the map decides; the walk test sees the same answers.
TEST(TileOverlayMapTest, FloorsPastTheGridCapStillAnswerExactly) {
  TileOverlayMap<double> m;
  EXPECT_EQ(m.presence(5), nullptr);
  m.set({5, 0, 0}, 1);
  m.set({5, 40'000'000, 3}, 2);
  m.set({6, 1, 1}, 3);
  const TilePresence::Floor* far = m.presence(5);
  ASSERT_NE(far, nullptr);
  EXPECT_TRUE(far->everywhere);
  for (const auto& [t, want] : std::vector<std::pair<FloorTile, bool>>{{{5, 0, 0}, true},
                                                                      {{5, 40'000'000, 3}, true},
                                                                      {{5, 1, 0}, false},
                                                                      {{5, -7, 9}, false},
                                                                      {{6, 1, 1}, true},
                                                                      {{6, 1, 2}, false},
                                                                      {{7, 1, 1}, false}}) {
    EXPECT_EQ(m.contains(t), want) << t.text();
    EXPECT_EQ(m.containsOn(m.presence(t.floorId), t), want) << t.text();
  }
  EXPECT_TRUE(m.erase({6, 1, 1}));
  EXPECT_FALSE(m.contains({6, 1, 1}));
  EXPECT_NE(m.presence(6), nullptr) << "a floor keeps its grid, all clear";
  m.clear();
  EXPECT_EQ(m.presence(5), nullptr);
}

}  // namespace
