/*
 * Pins the gid ranges, the door lookup and the biome themes at the values where an answer changes.
 * Tile kinds are tested on both sides of their limits, and the sets derived from the themes are
 * checked against each other.
 */
#include <gtest/gtest.h>

#include "dungeon/biome_tiles.h"
#include "dungeon/tile_ids.h"

using namespace vorthune;

TEST(TileIds, RangeEdges) {
  // Both ends of a water range belong to it, so each of the three holds 55 gids, such as 5800 to
  // 5854; the next line tries the neighbours just outside.
  for (int64_t g : {5800, 5854, 6960, 7014, 13185, 13239}) EXPECT_TRUE(OutdoorTiles::isWaterGid(g)) << g;
  for (int64_t g : {5799, 5855, 6959, 7015, 13184, 13240}) EXPECT_FALSE(OutdoorTiles::isWaterGid(g)) << g;
  // Lava floor and lava tile are separate questions: 3907 is the first but not the second.
  EXPECT_TRUE(OutdoorTiles::isLavaFloorGid(3907));
  EXPECT_FALSE(OutdoorTiles::isLavaTileGid(3907));
  EXPECT_TRUE(OutdoorTiles::isFenceGid(4129));
  EXPECT_FALSE(OutdoorTiles::isFenceGid(4130));
  EXPECT_TRUE(OutdoorTiles::isLavaWallGid(6914));
  EXPECT_FALSE(OutdoorTiles::isLavaWallGid(6915));
  EXPECT_TRUE(FactionTiles::isElfGround(14234));
  EXPECT_EQ(HallowmereTiles::footstep(13016), std::nullopt);
  EXPECT_EQ(HallowmereTiles::footstep(13295), std::nullopt);
  EXPECT_EQ(HallowmereTiles::footstep(14054), "crunchy");
  EXPECT_EQ(HallowmereTiles::footstep(13013), "stone");
}

TEST(TileIds, DoorLookupPriority) {
  // A door in the second or third argument wins over one in the first. Gids that are no doors are
  // passed over, and 0 means none was found.
  EXPECT_EQ(WorldTiles::doorGidFromLayers(6101, 6113, 0), 6113);
  EXPECT_EQ(WorldTiles::doorGidFromLayers(6102, 0, 0), 6102);
  EXPECT_EQ(WorldTiles::doorGidFromLayers(6101, 0, 6112), 6112);
  EXPECT_EQ(WorldTiles::doorGidFromLayers(5, 6, 7), 0);
}

TEST(BiomeThemes, TableAndDerivedSets) {
  EXPECT_EQ(BiomeTiles::themes().size(), 28u);
  EXPECT_EQ(BiomeTiles::themes().front().id, "crystal");
  EXPECT_EQ(BiomeTiles::theme("north_sea"), nullptr);
  EXPECT_EQ(BiomeTiles::theme(std::nullopt), nullptr);
  const BiomeTileTheme* hadal = BiomeTiles::theme("hadal_trench");
  // Stops here on a null theme, since the next line dereferences it.
  ASSERT_NE(hadal, nullptr);
  EXPECT_EQ(hadal->assetPaths[3].second, "tileset/underwater/coral_rubble.png");
  EXPECT_EQ(BiomeTiles::theme("crystal")->assetPaths.front().second, "tileset/crystal/crystal_floor.png");
  EXPECT_TRUE(BiomeTiles::isWalkableDecor(3834));
  EXPECT_FALSE(BiomeTiles::isWalkableDecor(3830));
  // Every theme has an image for its floor and wall.
  for (const BiomeTileTheme& t : BiomeTiles::themes()) {
    auto has = [&](int64_t gid) {
      for (const auto& [g, path] : t.assetPaths)
        if (g == gid) return true;
      return false;
    };
    EXPECT_TRUE(has(t.floorGid) && has(t.wallGid)) << t.id;
  }

  for (int64_t g : {130, 131, 3200, 3227, 3895, 6521, 6673}) EXPECT_TRUE(isProceduralWalkGid(g)) << g;
  for (int64_t g : {3304, 3896, 35, 3220, -1, 100000}) EXPECT_FALSE(isProceduralWalkGid(g)) << g;
  for (int64_t g : {3220, 3226, 3830, 3899, 6678}) EXPECT_TRUE(isProceduralBlockingDecorGid(g)) << g;
  EXPECT_FALSE(isProceduralBlockingDecorGid(3224));
  // No gid may be in both sets, or one tile would count as walkable and blocking at once.
  for (int64_t g = 0; g < 8192; ++g) EXPECT_FALSE(isProceduralWalkGid(g) && isProceduralBlockingDecorGid(g)) << g;
}
