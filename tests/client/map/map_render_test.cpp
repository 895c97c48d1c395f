// The real floors drawn headless at 1280 x 720 and zoom 3, written as PNGs
// (under the test's home) and checked at chosen pixels: the city with its
// animated water and actors between the obstacle rows, two floors seen
// through holes under their veils, the placeholder of a tile without art,
// and the minimaps of the catalogue floors.
#include <gtest/gtest.h>

#include <cstdlib>

#include "components/game/map/lower_floor_ghost_layer.h"
#include "components/game/map/map_tile_painter.h"
#include "components/game/map/minimap_cache.h"
#include "components/catalogs/dungeon_floors.h"
#include "map_render_scene.h"

using namespace vorthune;
using engine::gfx::Image;
using engine::gfx::Rect;
namespace fs = std::filesystem;

namespace map_render_test_detail {

constexpr double kZoom = 3;
// A stretch of the city with water, a shore, obstacles and overlay.
const Rect kCityView = Rect::fromLTWH(51 * 16, 84 * 16, 1280 / kZoom, 720 / kZoom);

class MapRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made here, not at static initialisation: a VirtualExecutor becomes the
    // current executor, and one made before main would stay current for
    // every other test in the binary and swallow their posted work.
    ex = std::make_unique<engine::VirtualExecutor>();
    root = map_scene::bundleRoot();
    if (!root) return;
    savedCollision = TileCollision::instance();
    tiles = map_scene::loadBundle(*ex, *root);
  }
  static void TearDownTestSuite() {
    TileCollision::install(savedCollision);
    tiles.reset();
    ex.reset();
  }
  void SetUp() override {
    if (!tiles) GTEST_SKIP() << "the build's bundle has no art";
    const char* home = std::getenv("VORTHUNE_TEST_HOME");
    out = fs::path(home && *home ? home : ::testing::TempDir()) / "map_render";
    fs::create_directories(out);
  }
  void write(const Image& img, const std::string& name) { ASSERT_TRUE(img.writePng((out / name).string())); }

  static inline std::unique_ptr<engine::VirtualExecutor> ex;
  static inline std::optional<fs::path> root;
  static inline std::shared_ptr<TileSet> tiles;
  static inline std::shared_ptr<const TileCollision> savedCollision;
  fs::path out;
};

// Screen pixel of a world point.
std::pair<int, int> screenOf(const Rect& view, double wx, double wy) {
  return {int((wx - view.left) * kZoom), int((wy - view.top) * kZoom)};
}

TEST_F(MapRender, CityWaterFramesWithActorsBetweenObstacleRows) {
  auto city = map_scene::loadMap(*root, "assets/maps/city_square.json");
  map_scene::Scene scene(tiles, *city, 100);
  scene.placeActors(17, scene.map.visibleTileBounds(kCityView));
  // Three by the tree at (61..62, 88..89): in front of its trunk row, on it,
  // and on the walkable decor beside it that draws behind actors.
  scene.addActor(61, 90, 1);
  scene.addActor(62, 89, 2);
  scene.addActor(63, 89, 1);
  ASSERT_EQ(scene.actors.size(), 20u);
  Image frame0 = Image::create(1280, 720), frame2 = Image::create(1280, 720);
  scene.map.setClock(0.1);
  scene.render(frame0, kCityView, kZoom);
  scene.map.setClock(1.3);  // water frame 2
  ASSERT_EQ(scene.map.waterFrame(), 2);
  scene.render(frame2, kCityView, kZoom);
  write(frame0, "city_water_frame0.png");
  write(frame2, "city_water_frame2.png");
  // Animated water changes between the frames; actors stand where they were put.
  size_t changed = 0;
  for (int y = 0; y < 720; y += 4)
    for (int x = 0; x < 1280; x += 4) changed += frame0.pixel(x, y).value != frame2.pixel(x, y).value;
  EXPECT_GT(changed, 200u);
  // The figure in row 90 covers the trunk of row 89 with its top; the
  // figure standing in row 89 covers the trunk too.
  auto [fx, fy] = screenOf(kCityView, 61 * 16 + 4, 90 * 16 - 2);
  EXPECT_EQ(frame0.pixel(fx, fy).value, 0xFF4070E0u);
  auto [tx, ty] = screenOf(kCityView, 62 * 16 + 4, 89 * 16 + 8);
  EXPECT_EQ(frame0.pixel(tx, ty).value, 0xFFE0C040u);
}

TEST_F(MapRender, TwoFloorsBelowThroughHolesUnderVeils) {
  auto heights = map_scene::loadMap(*root, "assets/maps/start_area.json");
  auto city = map_scene::loadMap(*root, "assets/maps/city_square.json");
  auto cellar = map_scene::loadMap(*root, "assets/maps/cellar.json");
  const Rect view = Rect::fromLTWH(40 * 16, 40 * 16, 1280 / kZoom, 720 / kZoom);
  // Holes in the heights: two pits; under the right one the city is open too.
  auto pit = [](LayerMap& l, int64_t x0, int64_t y0, int64_t w, int64_t h) {
    for (int64_t y = y0; y < y0 + h; ++y)
      for (int64_t x = x0; x < x0 + w; ++x)
        for (const char* n : {"ground", "obstacles", "items", "overlay", "water"})
          if (LayerMatrix* m = findLayer(l, n); m && m->contains(x, y)) m->cell(x, y) = 0;
  };
  auto holed = map_scene::edited(*heights, [&](LayerMap& l) {
    pit(l, 45, 44, 5, 4);
    pit(l, 57, 45, 6, 5);
  });
  auto cityOpen = map_scene::edited(*city, [&](LayerMap& l) { pit(l, 58, 46, 3, 3); });
  map_scene::Scene scene(tiles, *holed, 101);
  scene.mapScene.style = [](int64_t floorId, int64_t depth) {
    return lowerFloorVisualStyleFor(depth, floorId < 0, false, true);
  };
  scene.setLowerFloors({cityOpen, cellar}, {100, -1});
  Image img = Image::create(1280, 720);
  scene.render(img, view, kZoom);
  write(img, "two_floors_below.png");
  auto frame = scene.map.currentFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->holesAt(1).size(), 20u + 30u);
  EXPECT_EQ(frame->holesAt(2).size(), 9u);
  // Depth 2 shows through both floors, depth 1 elsewhere in the pits.
  EXPECT_TRUE(scene.map.revealsLowerFloorIndexAt(59, 47, 2));
  EXPECT_FALSE(scene.map.revealsLowerFloorIndexAt(46, 45, 2));
  // The veiled floors are darker than the same floors drawn unveiled.
  map_scene::Scene bare(tiles, *holed, 101);
  bare.setLowerFloors({cityOpen, cellar}, {100, -1});
  Image plain = Image::create(1280, 720);
  bare.render(plain, view, kZoom);
  auto [px, py] = screenOf(view, 46 * 16 + 8, 45 * 16 + 8);
  auto lum = [](engine::gfx::Color c) { return c.red() + c.green() + c.blue(); };
  EXPECT_LT(lum(img.pixel(px, py)), lum(plain.pixel(px, py)));
}

TEST_F(MapRender, TileWithoutArtDrawsThePlaceholder) {
  auto city = map_scene::loadMap(*root, "assets/maps/city_square.json");
  std::vector<std::string> lines;
  MapTilePainter::resetLoggedGids();
  auto saved = MapTilePainter::logSink();
  MapTilePainter::logSink() = [&](const std::string& l) { lines.push_back(l); };
  auto broken = map_scene::edited(*city, [](LayerMap& l) {
    findLayer(l, "ground")->cell(60, 90) = 99999;
    findLayer(l, "ground")->cell(61, 90) = 99999;
  });
  map_scene::Scene scene(tiles, *broken, 100);
  Image img = Image::create(1280, 720);
  scene.render(img, kCityView, kZoom);
  scene.render(img, kCityView, kZoom);
  MapTilePainter::logSink() = saved;
  write(img, "placeholder_tile.png");
  auto [x, y] = screenOf(kCityView, 60 * 16 + 1.5, 90 * 16 + 1.5);
  EXPECT_EQ(img.pixel(x, y).value, 0xFFFF00DCu);
  EXPECT_EQ(lines.size(), 1u);  // once per gid, not per tile or frame
}

TEST_F(MapRender, MinimapsOfTheCatalogueFloors) {
  const auto floors = map_scene::catalogueFloors(*root);
  for (int64_t id : {100, 101, -1}) {
    auto it = std::find_if(floors.begin(), floors.end(), [&](const DungeonFloor& f) { return f.id == id; });
    ASSERT_NE(it, floors.end()) << id;
    const DungeonFloor* floor = &*it;
    auto snap = MinimapSnapshot::fromCachedFloorMap(*map_scene::loadMap(*root, floor->map), floor->name);
    auto done = snap->rasterize();
    ex->runUntilIdle();
    ASSERT_TRUE(done.isReady() && snap->image);
    write(*snap->image, "minimap_" + std::to_string(id) + ".png");
    EXPECT_TRUE(snap->cells.empty()) << "the picture made, its colours go";
    const engine::gfx::Image& picture = *snap->image;
    ASSERT_EQ(picture.width(), snap->width);
    ASSERT_EQ(picture.height(), snap->height);
    int64_t walkable = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) walkable += picture.pixel(x, y).value == MinimapSnapshot::kWalkable;
    EXPECT_GT(walkable, snap->width * snap->height / 10) << id;
  }
}

}  // namespace map_render_test_detail
