/*
 * Pins the numeric tile tables and the lookups built on them: which gids belong to which set,
 * where lights and interactive tiles are found, and how water is divided into depth bands.
 * Membership checks are swept over a range or probed on both sides of a limit, so a range that
 * shifts by one fails. Functions that read a map get a small layer or a lambda in place of a floor
 * and return coordinates, bands or rectangles. Expected sizes are literals, so a change to the
 * table rows has to be matched here.
 */
#include <gtest/gtest.h>

#include <set>

#include "dungeon/biome_tiles.h"
#include "dungeon/editor_autotile_categories.h"
#include "dungeon/land_tiles.h"
#include "dungeon/tile_ids.h"
#include "dungeon/underwater_murk.h"
#include "dungeon/water_depth.h"

using namespace vorthune;

namespace vorthune {
// How a failed rectangle comparison prints.
void PrintTo(const UnderwaterMurkRect& r, std::ostream* os) {
  *os << "{x " << r.x << ", y " << r.y << ", w " << r.width << ", h " << r.height << "}";
}
}  // namespace vorthune

TEST(TileTables, DerivedSetSizesAndDisjointness) {
  size_t walk = 0, blocking = 0, land = 0;
  // Each check returns a bool that is added as 0 or 1, so the three sums are set sizes over the
  // gids 0 to 16383. No gid may be both walkable and blocking.
  for (int64_t g = 0; g < 16384; ++g) {
    walk += isProceduralWalkGid(g);
    blocking += isProceduralBlockingDecorGid(g);
    land += LandTileSets::ownsGid(g);
    EXPECT_FALSE(isProceduralWalkGid(g) && isProceduralBlockingDecorGid(g)) << g;
  }
  EXPECT_EQ(walk, 159u);
  EXPECT_EQ(blocking, 31u);
  EXPECT_EQ(land, 1787u);
  for (int64_t g : {3392, 3201, 35}) EXPECT_FALSE(isProceduralWalkGid(g)) << g;  // walls
  // This gid and the one after it sit on either side of a range end, as do 14392 and 14393 below.
  EXPECT_TRUE(isProceduralWalkGid(3895));
  EXPECT_FALSE(isProceduralWalkGid(3896));
  EXPECT_TRUE(isProceduralBlockingDecorGid(3831));
  EXPECT_FALSE(LandTileSets::ownsGid(7185));
  EXPECT_TRUE(LandTileSets::ownsGid(7130));
  EXPECT_TRUE(LandTileSets::ownsGid(14392));
  EXPECT_FALSE(LandTileSets::ownsGid(14393));
}

TEST(TileTables, LandRowsAndImageNames) {
  const auto& tiles = LandTileSets::tiles();
  ASSERT_EQ(tiles.size(), 334u);
  // The return type is spelled out so that the lambda returns a reference and not a copy. An
  // unknown key records a failure and yields the first row, so the remaining checks still run; the
  // size assertion above guarantees that a first row exists.
  auto byKey = [&](std::string_view key) -> const LandTile& {
    for (const LandTile& t : tiles)
      if (t.key == key) return t;
    ADD_FAILURE() << key;
    return tiles.front();
  };
  EXPECT_EQ(byKey("kemet_sand").assetPath, "tileset/outdoors/egyptian_ruins/KemetSand.png");
  EXPECT_EQ(byKey("niflheim_snow").assetPath, "tileset/outdoors/niflheim/Snow.png");
  // File names do not follow mechanically from keys: "hallowmere" shrinks to "Hallow" here, while
  // the lighthouse key keeps its digit and gets a capital letter, 0W.
  EXPECT_EQ(byKey("hallowmere_summon_altar").assetPath, "tileset/hallowmere/surface/HallowSummonAltar.png");
  EXPECT_EQ(byKey("hallowmere_summon_altar").gid, 13062);
  EXPECT_EQ(byKey("hallowmere_offer_altar").gid, 13063);
  EXPECT_EQ(byKey("hallowmere_lighthouse_0w").assetPath, "tileset/hallowmere/surface/Lighthouse0W.png");
  EXPECT_EQ(byKey("hallowmere_great_oak_1e").assetPath, "tileset/hallowmere/surface/GreatOak1E.png");
  EXPECT_EQ(byKey("hallowmere_lighthouse_lamp_w").gid, 13035);
  EXPECT_EQ(byKey("hallowmere_upper_spirit_chains").gid, 13739);
  EXPECT_EQ(byKey("hallowmere_upper_spirit_chains").assetPath, "tileset/hallowmere/upper/SpiritChains.png");
  EXPECT_EQ(byKey("hallow_hollow_throne_3").gid, 13359);
  EXPECT_EQ(byKey("faction_elf_kerb_sw_br").gid, 14346);
  EXPECT_EQ(byKey("town_roof_se").gid, 14392);
  EXPECT_EQ(byKey("faction_elf_fountain_00").gid, 14206);
  std::set<int64_t> gids;
  // Inserting reports false for a gid that is already present, so a duplicate is named by its key.
  for (const LandTile& t : tiles) EXPECT_TRUE(gids.insert(t.gid).second) << t.key;
  EXPECT_EQ(LandTileSets::blobSheets().size(), 25u);
  EXPECT_EQ(LandTileSets::blobSheets().front().label, "Kemet dune swell");
  EXPECT_EQ(LandTileSets::buildingWalls().size(), 6u);
}

TEST(TileTables, LightsOverlayDecorAndNonPvp) {
  const LandAnimatedTile* fountain = LandTileSets::animatedTileFor(14206);
  ASSERT_NE(fountain, nullptr);
  EXPECT_FALSE(fountain->emitsLight());
  EXPECT_TRUE(WorldTiles::isOverlayDecor(14206));
  EXPECT_TRUE(WorldTiles::isOverlayDecor(6104));
  EXPECT_FALSE(WorldTiles::isOverlayDecor(6105));
  LayerMatrix overlay(4, 2);
  overlay.set(1, 0, 6100);
  overlay.set(3, 0, 14206);
  overlay.set(0, 1, 13030);
  // Cells are listed row by row. The fountain at (3,0) is overlay decor but emits no light, so it
  // is left out, and (1,0) comes before (0,1).
  EXPECT_EQ(WorldTiles::overlayLightCells(&overlay), (std::vector<TileXY>{{1, 0}, {0, 1}}));
  EXPECT_TRUE(WorldTiles::overlayLightCells(nullptr).empty());

  LayerMap layers;
  layers.emplace("items", LayerMatrix(3, 3));
  layers.at("items").set(2, 2, WorldTiles::kNonPvp);
  // The check asks for gids by layer name, and a layer that is absent answers 0. Position (9,9)
  // lies outside the 3x3 layer and must count as unmarked.
  const auto marked = [&](int64_t x, int64_t y) {
    return WorldTiles::marksNonPvp([&](std::string_view name) {
      const LayerMatrix* l = findLayer(layers, name);
      return l ? l->at(x, y) : 0;
    });
  };
  EXPECT_TRUE(marked(2, 2));
  EXPECT_FALSE(marked(1, 2));
  EXPECT_FALSE(marked(9, 9));
}

TEST(TileTables, LavaLightsOnePerBlockAtMostFortyEight) {
  LayerMatrix rows(4 * 60, 4);
  // Each of the 60 blocks, 4 columns wide, gets one lava cell at x = 4b + 1, with two different
  // lava gids taking turns.
  for (int64_t b = 0; b < 60; ++b) rows.set(4 * b + 1, 2, b % 2 ? 3907 : 6800);
  const auto cells = OutdoorTiles::lavaLightCells(&rows, rows.width(), rows.height(), 0, 0);
  ASSERT_EQ(cells.size(), 48u);
  EXPECT_EQ(cells.front(), (TileXY{1, 2}));
  // Thinning 60 lights to 48 spreads the gaps by integer division. Index 3 maps to block 3, but
  // index 4 maps to 60 * 4 / 48 = 5, so block 4 is skipped; the last index, 47, maps to block 58.
  for (size_t i = 0; i < 48; ++i) EXPECT_EQ(cells[i].x, static_cast<int64_t>(4 * (60 * i / 48) + 1)) << i;

  LayerMatrix two(4, 4);
  // Both lava cells lie in the same 4x4 block, so only the first one found, (0,0), becomes a
  // light.
  two.set(0, 0, 6800);
  two.set(3, 3, 6854);
  EXPECT_EQ(OutdoorTiles::lavaLightCells(&two, 4, 4, 0, 0), (std::vector<TileXY>{{0, 0}}));
  EXPECT_TRUE(OutdoorTiles::lavaLightCells(&two, 4, 4, 4, 0).empty());  // xStart not below xEnd
  // Bounds beyond the layer on both sides are tolerated and still find the one light.
  EXPECT_EQ(OutdoorTiles::lavaLightCells(&two, 99, 99, -5, -5).size(), 1u);
  EXPECT_TRUE(OutdoorTiles::lavaLightCells(nullptr, 4, 4, 0, 0).empty());
}

TEST(TileTables, InteractResolvers) {
  // Stands in for a map layer: a gid at four positions and 0 elsewhere.
  auto lookup = [](int64_t x, int64_t y) -> int64_t {
    if (x == 2 && y == 3) return 6101;
    if (x == 5 && y == 5) return 6109;
    if (x == 6 && y == 6) return 13063;
    if (x == 7 && y == 7) return 13062;
    return 0;
  };
  EXPECT_EQ(WorldTiles::resolveInteractDoorTile(lookup, 2, 3), (TileXY{2, 3}));
  EXPECT_EQ(WorldTiles::resolveInteractDoorTile(lookup, 2, 2), (TileXY{2, 3}));  // door one row down
  EXPECT_EQ(WorldTiles::resolveInteractDoorTile(lookup, 2, 4), std::nullopt);    // one row up is not looked at
  EXPECT_EQ(WorldTiles::resolveInteractStashTile(lookup, 5, 5), (TileXY{5, 5}));
  // A stash is matched on its own tile only, unlike the door, which is also found from the row
  // above it.
  EXPECT_EQ(WorldTiles::resolveInteractStashTile(lookup, 5, 4), std::nullopt);
  EXPECT_EQ(WorldTiles::resolveInteractOfferAltarTile(lookup, 6, 6), (TileXY{6, 6}));
  // The two altar kinds have neighbouring gids, 13063 and 13062, and each resolver must refuse the
  // other's tile.
  EXPECT_EQ(WorldTiles::resolveInteractSummonAltarTile(lookup, 6, 6), std::nullopt);
  EXPECT_EQ(WorldTiles::resolveInteractSummonAltarTile(lookup, 7, 7), (TileXY{7, 7}));
  EXPECT_EQ(NorthSeaTiles::assetPaths().size(), 16u);
  EXPECT_EQ(NorthSeaTiles::assetPaths()[15].second, "tileset/underwater/coral_rubble.png");
}

TEST(AutotileCategories, GidBlocksAndAssets) {
  const auto all = EditorAutotileCategories::_buildAll();
  ASSERT_EQ(all.size(), 26u);
  // The categories are read by position, so inserting one earlier in the list moves these indices
  // and the gid blocks tied to them.
  EXPECT_EQ(all[24].id, "whispering_pines");
  EXPECT_EQ(all[24].fillGid(), 12672);
  EXPECT_EQ(all[3].wallBase(), 10040);
  EXPECT_EQ(EditorAutotileCategories::wallAssetFor("north_sea"), "tileset/outdoors/north_sea/NorthSeaWall.png");
  EXPECT_EQ(EditorAutotileCategories::wallAssetFor("dark_citadel"),
            "tileset/outdoors/dark_citadel/DarkCitadelWall.png");
}

TEST(Water, AnimationFrames) {
  // A frame lasts 0.6 seconds and there are four of them: 1.9 / 0.6 is just over 3, giving frame
  // 3, and 2.4 wraps round to frame 0.
  const std::pair<double, int64_t> cases[] = {{0, 0}, {0.599, 0}, {0.6, 1}, {2.4, 0}, {1.9, 3}};
  for (const auto& [t, frame] : cases) EXPECT_EQ(WaterAnimation::frameAt(t), frame) << t;
  EXPECT_TRUE(WaterAnimation::isAnimated(5854));
  EXPECT_FALSE(WaterAnimation::isAnimated(5855));
}

TEST(Water, DepthBandsByShoreDistance) {
  LayerMatrix water(30, 30);
  // In these grids 5800 is water and 0 is land. Land cells are added one after another, so each
  // check sees the earlier ones as well.
  std::fill(water.cells().begin(), water.cells().end(), 5800);
  // No shore within reach: deep everywhere, the shared map.
  EXPECT_EQ(WaterDepth::tileBands(water, 15, 15), WaterDepth::fullTile());
  // A shore 6 tiles to the side and 4 rows off is too far; 3 rows off counts.
  water.set(21, 19, 0);
  EXPECT_EQ(WaterDepth::tileBands(water, 15, 15), WaterDepth::fullTile());
  // Three rows off is a candidate, yet still deep at every pixel.
  water.set(21, 18, 0);
  EXPECT_EQ(WaterDepth::tileBands(water, 15, 15), WaterDepth::fullTile());
  // Land five columns away on the same row is near enough to grade the tile: some of it drops to
  // band 1 while the rest stays at 2. The result is then a map of its own and not the shared deep
  // one.
  water.set(20, 15, 0);
  const auto graded = WaterDepth::tileBands(water, 15, 15);
  ASSERT_NE(graded, nullptr);
  EXPECT_NE(graded, WaterDepth::fullTile());
  EXPECT_EQ(std::set<uint8_t>(graded->begin(), graded->end()), (std::set<uint8_t>{1, 2}));
  // Beside land: all shallow, none.
  water.set(14, 15, 0);
  EXPECT_EQ(WaterDepth::tileBands(water, 15, 15), nullptr);
  // One tile further out: a dithered mix of 0 and 1.
  LayerMatrix pond(30, 30);
  std::fill(pond.cells().begin(), pond.cells().end(), 5800);
  // Land two columns to the left, with one water tile between. A null result means nothing deeper
  // than shallow, so this tile must return a map.
  pond.set(13, 15, 0);
  const auto mixed = WaterDepth::tileBands(pond, 15, 15);
  ASSERT_NE(mixed, nullptr);
  std::set<uint8_t> seen(mixed->begin(), mixed->end());
  EXPECT_EQ(seen, (std::set<uint8_t>{0, 1}));
  EXPECT_EQ(WaterDepth::tileBands(pond, 13, 15), nullptr);  // land
  EXPECT_EQ(WaterDepth::tileBands(pond, 40, 15), nullptr);  // outside
  EXPECT_EQ(WaterDepth::bandAt(0, 0, 10), 0);
  EXPECT_EQ(WaterDepth::bandAt(0, 0, 88), 2);
}

TEST(Water, MurkRectangles) {
  // Builds a lookup with one inclusive run of murk per row: {2, 5} puts gid 3200 in columns 2 to
  // 5. The runs are captured by value because the inner lambda outlives the argument. Rows are
  // indexed directly, so the height passed on must not exceed the rows given.
  auto grid = [](std::vector<std::pair<int64_t, int64_t>> runsPerRow) {
    return [runsPerRow](int64_t x, int64_t y) -> int64_t {
      const auto [a, b] = runsPerRow[static_cast<size_t>(y)];
      return x >= a && x <= b ? 3200 : 130;
    };
  };
  // A run from 2 to 5 is 5 - 2 + 1 = 4 wide, and two rows with equal runs merge into one rectangle
  // of height 2. In the next case the second row ends one column later, so the rows stay apart.
  EXPECT_EQ(underwaterMurkRectsFromGrid(grid({{2, 5}, {2, 5}}), 2, 10),
            (std::vector<UnderwaterMurkRect>{{2, 0, 4, 2}}));
  EXPECT_EQ(underwaterMurkRectsFromGrid(grid({{2, 5}, {2, 6}}), 2, 10),
            (std::vector<UnderwaterMurkRect>{{2, 0, 4, 1}, {2, 1, 5, 1}}));
  // Column 20 lies beyond the width of 10 and is never turned into a rectangle.
  EXPECT_TRUE(underwaterMurkRectsFromGrid(grid({{20, 20}}), 1, 10).empty());
  int64_t lookups = 0;
  // The lookup counts its own calls, which proves that a width of 0 returns before any cell is
  // read.
  EXPECT_TRUE(underwaterMurkRectsFromGrid([&](int64_t, int64_t) { return ++lookups; }, 5, 0).empty());
  EXPECT_EQ(lookups, 0);
  for (int64_t g : {3906, 6680, 12800, 12855}) EXPECT_TRUE(isUnderwaterMurkGid(g)) << g;
  for (int64_t g : {12856, 3201, 6735}) EXPECT_FALSE(isUnderwaterMurkGid(g)) << g;
}
