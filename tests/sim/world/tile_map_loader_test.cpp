/*
 * Loads maps from JSON text and checks the two passes that the loader runs over the layers. One
 * moves water gids from the ground into a layer of their own and fills the gap with grass or plain
 * ground; the other puts doors into the layer that fits their state. Both are tested directly on a
 * LayerMap first, where their effect can be seen alone, and together through the loader at the
 * end.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "sim/tile_map_loader.h"
#include "world_test_support.h"

using namespace vorthune;
using vorthune::test::mapJson;
using vorthune::test::matrix;
using vorthune::test::Rows;
using vorthune::test::rowsOf;

namespace {

// Returns the loader's message, or an empty string when it accepts the text, so a comparison with
// a message also fails when nothing was thrown. Only TileMapError is caught.
std::string errorOf(const std::string& text) {
  try {
    parseTiledMapJson(text);
  } catch (const TileMapError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(TileMapLoader, FillsRowMajorAndChecksTheLength) {
  CachedFloorMap m = parseTiledMapJson(R"({"width":2,"height":3,"layers":[{"class":"items","data":[1,2,3,4,5,6]}]})");
  EXPECT_EQ(m.width(), 2);
  EXPECT_EQ(m.height(), 3);
  // The flat list is cut into rows of the map's width: 1 and 2 form the first row, 3 and 4 the
  // second.
  EXPECT_EQ(rowsOf(*m.layer("items")), (Rows{{1, 2}, {3, 4}, {5, 6}}));

  EXPECT_EQ(errorOf(R"({"width":2,"height":3,"layers":[{"class":"items","data":[1,2,3,4,5]}]})"),
            "List size does not match the matrix size");
  // Sizes whose product overflows can never match a list.
  EXPECT_EQ(errorOf(R"({"width":4294967296,"height":4294967296,"layers":[{"class":"items","data":[]}]})"),
            "List size does not match the matrix size");
}

TEST(TileMapLoader, TruncatesNumbersAndLaterLayersWin) {
  CachedFloorMap m = parseTiledMapJson(
      R"({"width":3,"height":1,"layers":[{"class":"ground","data":[7,7,7]},
          {"class":"ground","data":[12.7,-3.9,1e300]},{"class":"custom","data":[1,0,0]}]})");
  // The second "ground" replaces the first entirely. Fractions are cut toward zero, so -3.9
  // becomes -3 and not -4, and 1e300 is held at the largest int64.
  EXPECT_EQ(rowsOf(*m.layer("ground")), (Rows{{12, -3, INT64_MAX}}));
  ASSERT_NE(m.layer("custom"), nullptr);  // unknown classes are kept under their own name

  // Numbers the parser turns into NaN (0e400) or infinity, and past int64.
  CachedFloorMap far = parseTiledMapJson(
      R"({"width":5,"height":1,"layers":[{"class":"items","data":[0e400,1e400,-1e400,18446744073709551615,-0.0]}]})");
  // NaN becomes 0, and values beyond either end of int64 are held at that end; converting them
  // with a plain cast would be undefined in C++.
  EXPECT_EQ(rowsOf(*far.layer("items")), (Rows{{0, INT64_MAX, INT64_MIN, INT64_MAX, 0}}));
}

TEST(TileMapLoader, RefusesMalformedDocuments) {
  // Sizes must be JSON integers, so even 2.0 is refused, and a layer is known by "class", not by
  // "name". The -2 by -3 map has six numbers, exactly the product of its sides, so the length
  // check alone would let it through.
  const char* cases[] = {
      R"([1,2])",
      R"({"height":1,"layers":[]})",
      R"({"width":"2","height":1,"layers":[]})",
      R"({"width":2.0,"height":1,"layers":[]})",
      R"({"width":2,"height":1,"layers":{}})",
      R"({"width":2,"height":1,"layers":[5]})",
      R"({"width":2,"height":1,"layers":[{"name":"ground","data":[1,2]}]})",
      R"({"width":2,"height":1,"layers":[{"class":"ground","data":"1,2"}]})",
      R"({"width":2,"height":1,"layers":[{"class":"ground","data":[1,"2"]}]})",
      R"({"width":2,"height":1,"layers":[{"class":"ground","data":[1,null]}]})",
      R"({"width":2,"height":1,"layers":[)",
      R"({"width":-2,"height":-3,"layers":[{"class":"ground","data":[1,2,3,4,5,6]}]})",
      R"({"width":-1,"height":0,"layers":[]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseTiledMapJson(text), TileMapError);
  }
  // With no layers there is no list to compare, so the sign has to be checked on the sizes
  // themselves.
  EXPECT_EQ(errorOf(R"({"width":-2,"height":-3,"layers":[]})"), "Tile map width and height must not be negative");
}

// A side of zero makes the map empty whatever the other side says: a map
// 0 wide and billions high once had the door pass walk every one of its rows.
TEST(TileMapLoader, ZeroSizedMapsLoad) {
  for (const char* size : {R"("width":0,"height":0)", R"("width":0,"height":12222222222)",
                           R"("width":12222222222,"height":0)"}) {
    SCOPED_TRACE(size);
    CachedFloorMap m = parseTiledMapJson(std::string("{") + size + R"(,"layers":[{"class":"obstacles","data":[]}]})");
    ASSERT_NE(m.layer("obstacles"), nullptr);
    EXPECT_TRUE(m.layer("obstacles")->empty());
    EXPECT_EQ(m.layer("obstacles")->width(), 0);
    EXPECT_EQ(m.layer("obstacles")->height(), 0);
    EXPECT_EQ(m.width(), 0);
    EXPECT_EQ(m.height(), 0);
  }
}

TEST(WaterSplit, PondWithoutGrassShoreBecomesGround) {
  LayerMap layers{{"ground", matrix({{1, 5800, 6960}, {1, 13185, 1}})}};
  splitWaterOffGround(layers);
  // The three water cells touch edge to edge and form one pond with only plain ground beside it,
  // so each becomes 3900. Their own gids move to a new water layer that holds 0 elsewhere.
  EXPECT_EQ(rowsOf(layers["ground"]), (Rows{{1, 3900, 3900}, {1, 3900, 1}}));
  EXPECT_EQ(rowsOf(layers["water"]), (Rows{{0, 5800, 6960}, {0, 13185, 0}}));
}

TEST(WaterSplit, GrassShoreRegrassesAndRetilesTheSurroundings) {
  LayerMap layers{{"ground", matrix({{3922, 5800, 0}})}};
  splitWaterOffGround(layers);
  // The old shore sees grass to its right now (mask 4), the former pond sees
  // grass to its left (mask 1).
  EXPECT_EQ(rowsOf(layers["ground"]), (Rows{{3910 + 33, 3910 + 35, 0}}));
  EXPECT_EQ(rowsOf(layers["water"]), (Rows{{0, 5800, 0}}));
}

TEST(WaterSplit, DiagonalGrassIsNoShore) {
  LayerMap layers{{"ground", matrix({{3922, 0}, {0, 5800}})}};
  splitWaterOffGround(layers);
  // Only cells sharing an edge make a shore. The pond gets plain ground, and the grass at the
  // corner keeps its gid.
  EXPECT_EQ(rowsOf(layers["ground"]), (Rows{{3922, 0}, {0, 3900}}));
}

TEST(WaterSplit, ExistingWaterCellsKeepTheirGid) {
  LayerMap layers{{"ground", matrix({{1, 5800}})}, {"water", matrix({{0, 5830}})}};
  splitWaterOffGround(layers);
  // The gid already in the water layer wins over the 5800 from the ground, but the ground cell is
  // cleared all the same.
  EXPECT_EQ(rowsOf(layers["water"]), (Rows{{0, 5830}}));
  EXPECT_EQ(rowsOf(layers["ground"]), (Rows{{1, 3900}}));
}

TEST(WaterSplit, SeparatePondsAreJudgedApart) {
  // Left pond touches grass, right pond (not 4-connected to it) does not.
  LayerMap layers{{"ground", matrix({{3922, 5800, 1, 5801, 1}})}};
  splitWaterOffGround(layers);
  const Rows g = rowsOf(layers["ground"]);
  // Any gid from 3910 to 3964 is accepted as grass, since this test is about which pond gets grass
  // and not about the exact picture.
  EXPECT_TRUE(g[0][1] >= 3910 && g[0][1] <= 3964);
  EXPECT_EQ(g[0][3], 3900);
}

TEST(GrassBlob, MaskAndRetile) {
  LayerMatrix lone = matrix({{1, 1, 1}, {1, 3922, 1}, {1, 1, 1}});
  EXPECT_EQ(grassNeighborMask(lone, 1, 1), 0);
  retileGrassBlob3x3(lone, 1, 1);
  EXPECT_EQ(lone.at(1, 1), 3946);

  LayerMatrix plus = matrix({{0, 3910, 0}, {3910, 3946, 3910}, {0, 3910, 0}});
  // Left counts 1, below 2 and right 4, which leaves 8 for above; grass on all four sides gives
  // 15.
  EXPECT_EQ(grassNeighborMask(plus, 1, 1), 15);
  // Redraws the centre and the eight cells around it, as a change in one cell alters the masks of
  // its neighbours too.
  retileGrassBlob3x3(plus, 1, 1);
  EXPECT_EQ(plus.at(1, 1), 3922);
  EXPECT_EQ(plus.at(1, 0), 3910 + 3);  // only grass below: mask 2
  EXPECT_EQ(plus.at(0, 0), 0);         // not grass: untouched
  EXPECT_EQ(grassNeighborMask(LayerMatrix(), 0, 0), 0);
}

TEST(DoorNormalise, MovesDoorsToTheirCanonicalLayers) {
  LayerMap layers{
      {"obstacles", matrix({{0, 6102, -1, 0, 0}})},
      {"items", matrix({{6101, 0, 0, 6101, 0}})},
  };
  layers["items"].set(2, 0, 6113);  // open second-pair door over a marker
  normalizeDoorLayers(layers);
  // Closed doors (6101) belong in obstacles and open ones (6102, 6113) in overlay, so items ends
  // up without doors. In column 2 the open door leaves items, but the marker -1 in obstacles
  // stays.
  EXPECT_EQ(rowsOf(layers["obstacles"]), (Rows{{6101, 0, -1, 6101, 0}}));
  EXPECT_EQ(rowsOf(layers["items"]), (Rows{{0, 0, 0, 0, 0}}));
  ASSERT_NE(findLayer(layers, "overlay"), nullptr);  // created for the open doors
  EXPECT_EQ(rowsOf(layers["overlay"]), (Rows{{0, 6102, 6113, 0, 0}}));
}

TEST(DoorNormalise, ClosedWinsAndPairTwoIsKept) {
  LayerMap layers{{"obstacles", matrix({{0}})}, {"items", matrix({{6101}})}, {"overlay", matrix({{6113}})}};
  normalizeDoorLayers(layers);
  // The cell holds a closed door of the first pair and an open one of the second. Closed decides
  // the state and the second pair decides the look, which gives 6112; the other two layers are
  // cleared so that one door remains.
  EXPECT_EQ(layers["obstacles"].at(0, 0), 6112);
  EXPECT_EQ(layers["items"].at(0, 0), 0);
  EXPECT_EQ(layers["overlay"].at(0, 0), 0);
}

TEST(DoorNormalise, IsIdempotent) {
  LayerMap layers{
      {"obstacles", matrix({{6102, 0, -2, 6112}, {0, 6113, 0, 5}})},
      {"items", matrix({{0, 6101, 6102}})},  // short: missing cells read as 0
      {"overlay", matrix({{6101, 0, 0, 0}, {0, 0, 6102, 0}})},
  };
  normalizeDoorLayers(layers);
  // Keeps a copy of the first result. A second run must find each door already in place, so
  // loading a map that was normalised before changes nothing.
  const LayerMap once = layers;
  normalizeDoorLayers(layers);
  EXPECT_EQ(layers, once);
  LayerMap noObstacles{{"items", matrix({{6101}})}};
  normalizeDoorLayers(noObstacles);
  // Without an obstacles layer the pass leaves the doors where they are.
  EXPECT_EQ(noObstacles["items"].at(0, 0), 6101);
}

TEST(TileMapLoader, AppliesBothPassesOnLoad) {
  // One cell needs the water pass and the other the door pass, and the map gives no water layer,
  // so the loader has to add it.
  CachedFloorMap m = parseTiledMapJson(mapJson(2, 1, {{"ground", {{5800, 1}}}, {"obstacles", {{0, 0}}},
                                                      {"items", {{0, 6101}}}}));
  EXPECT_EQ(rowsOf(*m.layer("ground")), (Rows{{3900, 1}}));
  EXPECT_EQ(rowsOf(*m.layer("water")), (Rows{{5800, 0}}));
  EXPECT_EQ(rowsOf(*m.layer("obstacles")), (Rows{{0, 6101}}));
}
