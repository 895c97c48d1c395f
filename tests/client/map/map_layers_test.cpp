// The map's drawn layers: chunk and row caches, the y-sorted stage, the
// overlay lights, the lower floors and their ghosts.
#include <gtest/gtest.h>

#include "assets/tile_set.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/lower_floor_ghost_layer.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/map/static_map_chunk_cache.h"
#include "components/game/map/water_effects.h"
#include "components/game/map/y_sorted_stage.h"
#include "client/map/map_scene_fake.h"
#include "client/map/stage_actors_fake.h"
#include "components/game/sfx/creature_effects.h"
#include "platform/engine2d/game.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"

using namespace vorthune;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Rect;

namespace map_layers_test_detail {

LayerRows rows(int64_t w, int64_t h, int64_t fill = 0) {
  auto m = std::make_shared<LayerMatrix>(w, h);
  for (auto& c : m->cells()) c = fill;
  return m;
}

engine::e2d::Sprite solid(uint32_t argb) {
  std::vector<uint8_t> px(16 * 16 * 4);
  for (size_t i = 0; i < 256; ++i) {
    px[i * 4 + 0] = uint8_t(argb >> 16);
    px[i * 4 + 1] = uint8_t(argb >> 8);
    px[i * 4 + 2] = uint8_t(argb);
    px[i * 4 + 3] = uint8_t(argb >> 24);
  }
  return engine::e2d::Sprite(Image::fromRgba(px, 16, 16));
}

// A tile set whose listed gids are single colours.
std::shared_ptr<TileSet> tilesOf(std::initializer_list<std::pair<int64_t, uint32_t>> gids) {
  auto t = std::make_shared<TileSet>(SpriteSheet{});
  for (auto [g, c] : gids) t->tileSprites[g] = solid(c);
  return t;
}

TEST(ChunkCache, WaterFramesMasksAndBudgets) {
  engine::VirtualExecutor ex;
  // Two chunks side by side: animated water in the left, red water in the right.
  auto water = rows(32, 16);
  water->cell(3, 3) = 5805;
  water->cell(20, 3) = 6961;
  StaticMapChunkCache cache(tilesOf({{5805, 0xFF0000FF}, {6961, 0xFFFF0000}}), nullptr, water, 32, 16);
  const TileBounds all{0, 0, 32, 16};
  EXPECT_EQ(cache.warmVisible(0, all, 1), 0);
  EXPECT_EQ(cache.recordings(), 0);
  EXPECT_EQ(cache.warmVisible(6, all, 1, nullptr, 0), 2);
  for (int64_t f = 1; f <= 3; ++f) EXPECT_EQ(cache.warmVisible(6, all, 1, nullptr, f), 1) << f;
  EXPECT_EQ(cache.framePictureCount(), 5u);  // 2 at frame 0, then 3 of the animated chunk only
  EXPECT_EQ(cache.warmVisible(6, all, 1, nullptr, 2), 0);

  auto mask = std::make_shared<const TileMask>(TileMask{{1, 1}});
  EXPECT_EQ(cache.warmVisible(6, all, 1, mask), 1);  // only the chunk the mask touches
  EXPECT_EQ(cache.warmVisible(6, all, 1, mask), 0);
  auto same = std::make_shared<const TileMask>(*mask);
  EXPECT_EQ(cache.warmVisible(6, all, 1, same), 1);  // equal tiles, new object: recorded again
  EXPECT_EQ(cache.maskedPictureCount(), 1u);
}

TEST(ChunkCache, FullDeepTileIsShadedAtBandTwo) {
  engine::VirtualExecutor ex;
  auto water = rows(30, 30, 5800);
  StaticMapChunkCache cache(tilesOf({{5800, 0x00000000}}), nullptr, water, 30, 30);
  Image img = Image::create(480, 480);
  Canvas c(img);
  cache.renderVisible(c, {15, 15, 16, 16}, 1);
  // Black at alpha 0.26 over a transparent water sprite.
  EXPECT_EQ(img.pixel(15 * 16 + 8, 15 * 16 + 8).alpha(), 66);
}

TEST(ObstacleRowCache, WarmsOnlyItsCountOfRows) {
  engine::VirtualExecutor ex;
  auto obstacles = std::make_shared<MapLayer>(rows(16, 20, 4000), std::make_shared<const TileCollision>());
  StaticObstacleRowCache cache(std::make_shared<const TileCollision>(), obstacles, tilesOf({{4000, 0xFF00FF00}}));
  EXPECT_EQ(cache.warmVisible(6, {0, 0, 16, 20}, 1), 6);
  EXPECT_EQ(cache.pictureCount(), 6u);
  // Doors stay live: a row of doors holds no strip until a cacheable gid replaces one.
  obstacles->rows()->cell(0, 0) = 6101;
  for (int64_t x = 1; x < 16; ++x) obstacles->rows()->cell(x, 0) = 6101;
  cache.invalidateAt(0, 0);
  EXPECT_FALSE(cache.hasStrip(0, 0, true));
  obstacles->rows()->cell(4, 0) = 4000;
  cache.invalidateAt(4, 0);
  EXPECT_TRUE(cache.hasStrip(0, 0, true));
}

TEST(OffMapWater, AnimatedSeaIsVeiledRedSeaIsNot) {
  auto tiles = tilesOf({{5812, 0x00000000}, {6972, 0x00000000}});
  for (auto [gid, alpha] : {std::pair<int64_t, int>{5812, 66}, {6972, 0}}) {
    Image img = Image::create(64, 64);
    Canvas c(img);
    c.translate(32, 32);  // world (-32, -32) at the image's corner
    // A 1 x 1 map with a view two tiles past it on every side.
    EXPECT_EQ(OffMapWater::render(c, gid, 1, 1, -2, -2, 2, 2, 1, *tiles, 0), 15) << gid;
    EXPECT_EQ(img.pixel(4, 4).alpha(), alpha) << gid;
    EXPECT_EQ(img.pixel(40, 40).alpha(), 0) << gid;  // the map's own cell
  }
}

// ---- the y-sorted stage ------------------------------------------------------------

struct BoxActor : StageActor {
  BoxActor(Rect box, int64_t row, uint32_t color, std::vector<std::string>* log, std::string name)
      : box(box), row(row), color(color), log(log), name(std::move(name)) {}
  Rect stageBox() const override { return box; }
  int64_t stageRow() const override { return row; }
  bool stageShown(std::optional<int64_t> viewed) const override { return !floor || !viewed || *floor == *viewed; }
  void renderStage(Canvas& c) override {
    if (log) log->push_back(name);
    engine::gfx::Paint p;
    p.color = Color(color);
    c.drawRect(box, p);
  }
  Rect box;
  int64_t row;
  uint32_t color;
  std::vector<std::string>* log;
  std::string name;
  std::optional<int64_t> floor;  // none: shown on every floor
};

struct StageFixture {
  StageFixture() {
    auto table = std::make_shared<TileCollision>();
    table->setDraw(4130, TileDrawOrder::behind);  // a trunk
    table->setKind(4200, TileCollisionKind::walk);  // walkable decor, no draw order: in front
    LayerMap l;
    l.emplace("ground", LayerMatrix(20, 20));
    l.emplace("obstacles", LayerMatrix(20, 20));
    l["obstacles"].cell(2, 6) = 4130;
    l["obstacles"].cell(4, 6) = 4200;
    map = std::make_unique<GameMap>(tilesOf({{4130, 0xFF0000FF}, {4200, 0xFF00FF00}}));
    runtime.materializeFromCached(CachedFloorMap(20, 20, l), nullptr, map->tileSet(), table);
    map->bindRuntime(runtime);
    obstacles = std::make_shared<MapObstaclesLayer>(*map);
    stage = std::make_unique<YSortedStage>(*map, obstacles, nullptr, actors);
  }
  engine::VirtualExecutor ex;
  ClientFloorRuntime runtime{{1, "m"}};
  std::unique_ptr<GameMap> map;
  std::shared_ptr<MapObstaclesLayer> obstacles;
  std::vector<std::unique_ptr<BoxActor>> creatures, proxies;
  StageActorsFake<BoxActor> actors{creatures, &proxies};
  std::unique_ptr<YSortedStage> stage;
};

TEST(YSortedStage, ActorsDrawWithTheRowTheyStepInto) {
  StageFixture f;
  std::vector<std::string> log;
  // A monster stepping from row 5 to row 6 belongs to row 6 from the start.
  f.creatures.push_back(std::make_unique<BoxActor>(Rect::fromLTWH(32, 86, 16, 16), 6, 0xFFFF0000, &log, "stepper"));
  f.creatures.push_back(std::make_unique<BoxActor>(Rect::fromLTWH(64, 112, 16, 16), 7, 0xFFFF0000, &log, "row7"));
  f.creatures.push_back(std::make_unique<BoxActor>(Rect::fromLTWH(96, 80, 16, 16), 5, 0xFFFF0000, &log, "row5"));
  f.proxies.push_back(
      std::make_unique<BoxActor>(Rect::fromLTWH(0, 95.9, 16, 16), YSortedStage::proxyRow(95.9), 0xFFFF0000, &log, "p5"));
  EXPECT_EQ(YSortedStage::proxyRow(95.9), 5);
  EXPECT_EQ(YSortedStage::proxyRow(96), 6);
  Image img = Image::create(320, 320);
  Canvas c(img);
  f.stage->renderStage(c, Rect::fromLTWH(0, 0, 320, 320), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"row5", "p5", "stepper", "row7"}));
}

TEST(YSortedStage, TrunksBehindAndDecorInFrontOfTheirRow) {
  StageFixture f;
  // Two actors in row 6 standing on the trunk and on the decor tile.
  f.creatures.push_back(std::make_unique<BoxActor>(Rect::fromLTWH(32, 96, 16, 16), 6, 0xFFFF0000, nullptr, "a"));
  f.creatures.push_back(std::make_unique<BoxActor>(Rect::fromLTWH(64, 96, 16, 16), 6, 0xFFFF0000, nullptr, "b"));
  Image img = Image::create(320, 320);
  Canvas c(img);
  f.stage->renderStage(c, Rect::fromLTWH(0, 0, 320, 320), 1);
  EXPECT_EQ(img.pixel(40, 104).value, 0xFFFF0000u);  // the actor covers the trunk
  EXPECT_EQ(img.pixel(72, 104).value, 0xFF00FF00u);  // the decor covers the actor
}

TEST(YSortedStage, VisibleWalkGrowsTheViewBy64) {
  StageFixture f;
  const Rect view = Rect::fromLTWH(160, 0, 100, 100);
  f.creatures.push_back(std::make_unique<BoxActor>(Rect::fromLTWH(160 - 60 - 16, 10, 16, 16), 0, 0, nullptr, "in"));
  f.creatures.push_back(std::make_unique<BoxActor>(Rect::fromLTWH(160 - 70 - 16, 10, 16, 16), 0, 0, nullptr, "out"));
  std::vector<std::string> seen;
  f.stage->forEachVisibleActor(view, [&](StageActor& a) { seen.push_back(static_cast<BoxActor&>(a).name); }, nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"in"}));
}

// The world's viewed floor picks the actors and reaches the effects; a
// reticle is drawn with its row: over the row above's actors, under its own.
TEST(YSortedStage, TheViewedFloorPicksActorsAndReticlesDrawWithTheirRow) {
  StageFixture f;
  f.actors.floor = 1;
  auto add = [&](Rect box, int64_t row, uint32_t color, std::string name, std::optional<int64_t> floor) {
    f.creatures.push_back(std::make_unique<BoxActor>(box, row, color, nullptr, std::move(name)));
    f.creatures.back()->floor = floor;
  };
  add(Rect::fromLTWH(128, 90, 16, 16), 5, 0xFF00FF00, "above", std::nullopt);
  add(Rect::fromLTWH(128, 100, 16, 8), 6, 0xFFFF0000, "own", 1);
  add(Rect::fromLTWH(192, 100, 16, 8), 6, 0xFFFF00FF, "below", 2);
  engine::gfx::Paint ring;
  ring.color = Color(0xFF0000FF);
  f.actors.shown.push_back({6, Rect::fromLTWH(128, 96, 16, 16), ring});
  std::vector<std::string> seen;
  f.stage->forEachVisibleActor(
      std::nullopt, [&](StageActor& a) { seen.push_back(static_cast<BoxActor&>(a).name); }, nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"above", "own"}));
  Image img = Image::create(320, 320);
  Canvas c(img);
  f.stage->renderStage(c, Rect::fromLTWH(0, 0, 320, 320), 1);
  EXPECT_EQ(f.actors.effectFloors, (std::vector<std::optional<int64_t>>{1}));
  EXPECT_EQ(img.pixel(136, 92).value, 0xFF00FF00u);   // the row above, clear of the ring
  EXPECT_EQ(img.pixel(136, 98).value, 0xFF0000FFu);   // the ring over the row above
  EXPECT_EQ(img.pixel(136, 104).value, 0xFFFF0000u);  // its own row's actor over the ring
  EXPECT_EQ(img.pixel(200, 104).alpha(), 0);          // the other floor's actor is not drawn
}

// ---- overlay lights ------------------------------------------------------------------

TEST(MapOverlayLayer, TorchFlickerAndPooledLava) {
  EXPECT_NEAR(MapOverlayLayer::torchRadius(2.5, 4, 5, 1), 2.5 * 1.08, 1e-12);
  EXPECT_NEAR(MapOverlayLayer::torchRadius(2.5, 0, 1, 1), 2.5 * 0.92, 1e-12);

  engine::VirtualExecutor ex;
  // 60 separate 4 x 4 lava blocks in view, plus a torch.
  LayerMap l;
  l.emplace("ground", LayerMatrix(240, 16));
  l.emplace("overlay", LayerMatrix(240, 16));
  for (int64_t b = 0; b < 60; ++b) l["ground"].cell(b * 4, 0) = 3907;
  l["overlay"].cell(3, 3) = 6100;
  GameMap map(tilesOf({}));
  ClientFloorRuntime rt({1, "m"});
  rt.materializeFromCached(CachedFloorMap(240, 16, l), nullptr, map.tileSet(), std::make_shared<const TileCollision>());
  map.bindRuntime(rt);
  MapOverlayLayer overlay(map);
  LightSources sfx;
  overlay.setSfx(&sfx);
  MapSceneFake scene;
  scene.camera = {{Rect::fromLTWH(0, 0, 240 * 16, 256), 1.0}};
  map.scene = &scene;
  overlay.rebuildLights();
  EXPECT_EQ(overlay.torchLights().size(), 1u);
  EXPECT_EQ(overlay.lavaLightsInUse().size(), 48u);
  EXPECT_EQ(sfx.lights().size(), 49u);
  // A camera move inside the same tile window leaves the lights alone.
  const auto first = overlay.lavaLightsInUse().front().light;
  scene.camera->first = Rect::fromLTWH(0.5, 0.25, 240 * 16 - 0.5, 255.5);
  overlay.syncLavaLights(false);
  EXPECT_EQ(sfx.lights().size(), 49u);
  overlay.rebuildLights();
  EXPECT_EQ(overlay.lavaPoolSize(), 48u);  // reused, not grown
  EXPECT_EQ(overlay.lavaLightsInUse().front().light, first);
  EXPECT_EQ(sfx.lights().size(), 49u);
}

// ---- lower floors and ghosts -------------------------------------------------------------

TEST(LowerFloors, StylesVeilsAndLightScale) {
  const auto one = lowerFloorVisualStyleFor(1, false, false, true);
  EXPECT_EQ(one.tint, 0xFF000000u);
  EXPECT_NEAR(one.veil, 0.11, 1e-12);
  EXPECT_TRUE(one.veilFilter().has_value());
  EXPECT_FALSE((LowerFloorVisualStyle{0xFF000000, 0.001}).veilFilter().has_value());
  EXPECT_EQ(lowerFloorVisualStyleFor(1, false, true, true).tint, 0xFF0A1833u);
  EXPECT_NEAR(lowerFloorVisualStyleFor(1, true, false, true).veil, 0.25, 1e-12);
  EXPECT_NEAR(lowerFloorVisualStyleFor(1, true, false, false).veil, 0.79, 1e-12);
  EXPECT_NEAR(lowerFloorLightScale({0xFF000000, 0.9}), 0.1, 1e-12);
  bool threw = false;
  try {
    LowerFloorGhostRender::run([] {
      EXPECT_TRUE(LowerFloorGhostRender::active());
      throw std::runtime_error("x");
    });
  } catch (const std::runtime_error&) {
    threw = true;
  }
  EXPECT_TRUE(threw);
  EXPECT_FALSE(LowerFloorGhostRender::active());
}

// A 4 x 1 floor whose columns 1..3 are see-through obstacles over no ground.
struct StackFixture {
  // groundAt(i, x): the ground gid of floor i below (0 = the nearest) at column x.
  StackFixture(size_t floorsBelow, std::function<int64_t(size_t, int64_t)> groundAt) {
    LayerMap l;
    l.emplace("ground", LayerMatrix(4, 1));
    l.emplace("obstacles", LayerMatrix(4, 1));
    l["ground"].cell(0, 0) = 3900;
    for (int64_t x = 1; x < 4; ++x) l["obstacles"].cell(x, 0) = 2;
    map = std::make_unique<GameMap>(tilesOf({{3900, 0xFF808080}, {3901, 0xFFFF0000}, {3902, 0xFF0000FF}}));
    runtime.materializeFromCached(CachedFloorMap(4, 1, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    std::vector<CachedFloorMapPtr> maps;
    std::vector<int64_t> ids;
    for (size_t i = 0; i < floorsBelow; ++i) {
      LayerMap b;
      b.emplace("ground", LayerMatrix(4, 1));
      for (int64_t x = 0; x < 4; ++x) b["ground"].cell(x, 0) = groundAt(i, x);
      maps.push_back(std::make_shared<const CachedFloorMap>(4, 1, b));
      ids.push_back(-10 - int64_t(i));
    }
    map->setLowerFloorMaps(maps);
    map->setLowerFloorIds(ids);
  }
  engine::VirtualExecutor ex;
  ClientFloorRuntime runtime{{1, "m"}};
  std::unique_ptr<GameMap> map;
};

TEST(LowerFloors, AtMostSixShowAndDeeperDrawFirstEachClipped) {
  {
    // Six open floors, then ground on the seventh: it never shows.
    StackFixture seven(7, [](size_t i, int64_t) { return i == 6 ? 3902 : 0; });
    EXPECT_TRUE(seven.map->revealsLowerFloorIndexAt(1, 0, 6));
    EXPECT_FALSE(seven.map->revealsLowerFloorIndexAt(1, 0, 7));
  }
  // Floor 1 is ground (red) but open under column 3; floor 2 is ground (blue).
  StackFixture f(2, [](size_t i, int64_t x) -> int64_t { return i == 0 ? (x == 3 ? 0 : 3901) : 3902; });
  MapSceneFake scene;
  f.map->scene = &scene;
  Image img = Image::create(64, 16);
  Canvas c(img);
  f.map->renderMap(c, Rect::fromLTWH(0, 0, 64, 16), 1);
  const auto& calls = scene.ghostPaints;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, 2);
  EXPECT_EQ(calls[1].first, 1);
  EXPECT_LE(calls[0].second.left, 48);   // depth 2: column 3 only
  EXPECT_GE(calls[0].second.left, 47);
  EXPECT_GE(calls[1].second.left, 15);   // depth 1: columns 1 to 3, not the solid column 0
  EXPECT_LE(calls[1].second.left, 16);
  EXPECT_EQ(img.pixel(8, 8).value, 0xFF808080u);   // this floor's ground
  EXPECT_EQ(img.pixel(24, 8).value, 0xFFFF0000u);   // floor 1 through the hole
  EXPECT_EQ(img.pixel(56, 8).value, 0xFF0000FFu);   // floor 2 where floor 1 is open too
}

struct GhostBox : GhostActor {
  GhostBox(int64_t floor, Rect box) : floor(floor), box(box) {}
  std::optional<int64_t> ghostFloorId() const override { return floor; }
  Rect ghostBox() const override { return box; }
  void renderGhost(Canvas& c) override {
    engine::gfx::Paint p;
    p.color = Color(0xFFFFFFFF);
    c.drawRect(box, p);
    ++draws;
  }
  int64_t floor;
  Rect box;
  int draws = 0;
};

// Floor 1 on view over the floors the test lists, with the monsters it sets.
struct GhostFloors final : LowerFloorWorld, FloorView {
  const FloorView& floorView() const override { return *this; }
  std::optional<int64_t> viewFloorId() const override { return 1; }
  const std::vector<int64_t>& lowerFloorIds() const override { return lower; }
  bool floorChangeInFlight() const override { return false; }
  void creatures(const std::optional<Rect>&, std::vector<std::shared_ptr<GhostActor>>& out) const override {
    out.insert(out.end(), monsters.begin(), monsters.end());
  }
  void fields(std::vector<std::shared_ptr<GhostActor>>&) const override {}
  void players(std::vector<std::shared_ptr<GhostActor>>&) const override {}
  double zoom() const override { return 1; }
  std::vector<int64_t> lower;
  std::vector<std::shared_ptr<GhostActor>> monsters;
};

struct LastingField : FxComponent {
  bool isPersistentGroundField() const override { return true; }
};

TEST(LowerFloorGhostLayer, GhostsOnlyThroughHolesUnderTheVeil) {
  StackFixture f(1, [](size_t, int64_t) { return 0; });
  MapSceneFake scene;
  scene.style = [](int64_t, int64_t depth) { return lowerFloorVisualStyleFor(depth, false, false, true); };
  f.map->scene = &scene;
  auto through = std::make_shared<GhostBox>(-10, Rect::fromLTWH(16, 0, 16, 16));
  auto edge = std::make_shared<GhostBox>(-10, Rect::fromLTWH(0, 0, 16, 16));  // touches a hole with its right edge only
  GhostFloors below;
  below.lower = {-10};
  below.monsters = {through, edge};
  LowerFloorGhostLayer layer(*f.map, below);
  const Rect view = Rect::fromLTWH(0, 0, 64, 16);
  f.map->prepareRenderFrame(view, 1);
  Image img = Image::create(64, 16);
  Canvas c(img);
  EXPECT_EQ(layer.paintGhosts(c, 1, false, view), 1);
  EXPECT_EQ(edge->draws, 0);
  EXPECT_EQ(c.getSaveCount(), 1);
  // White under a black veil of 0.11.
  EXPECT_NEAR(img.pixel(24, 8).red(), 227, 1);
  EXPECT_EQ(img.pixel(8, 8).alpha(), 0);
}

// Clearing the ghost effects keeps the ground fields that follow their own
// floor and drops every other effect, on each floor below.
TEST(LowerFloorGhostLayer, ClearingEffectsKeepsLastingGroundFields) {
  StackFixture f(1, [](size_t, int64_t) { return 0; });
  GhostFloors below;
  auto game = std::make_shared<engine::e2d::Game>();
  game->attach({64, 16});
  auto layer = std::make_shared<LowerFloorGhostLayer>(*f.map, below);
  game->world().add(layer);
  auto field = std::make_shared<LastingField>();
  auto burst = std::make_shared<FxComponent>();
  auto spark = std::make_shared<FxComponent>();
  layer->addFloorFx(-10, field);
  layer->addFloorFx(-10, burst);
  layer->addFloorFx(-11, spark);
  f.ex.runUntilIdle();
  game->processLifecycleEvents();
  ASSERT_EQ(layer->fxChildren().size(), 3u);
  layer->clearGhostFx();
  game->processLifecycleEvents();
  EXPECT_EQ(layer->fxChildren(), std::vector<engine::e2d::Component::Ptr>{field});
  game->detach();
}

}  // namespace map_layers_test_detail
