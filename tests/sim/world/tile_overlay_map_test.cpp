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
