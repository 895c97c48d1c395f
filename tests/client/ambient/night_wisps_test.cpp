// Night wisps: when and how many, marsh and grove densities and palettes,
// shyness near the player, low quality, and the haunted lands left alone.
#include <gtest/gtest.h>

#include <cmath>

#include "client/ambient/ambient_fixtures.h"
#include "client/ambient/ambient_scene_recorder.h"
#include "components/game/ambient/night_wisps.h"
#include "platform/gfx/canvas.h"
#include "sim/lands.h"

namespace vorthune::night_wisps_test {
namespace {

using ambient_test::filled;
using ambient_test::gidWith;
using engine::gfx::Offset;
using engine::gfx::Rect;

struct Marsh {
  LayerMatrix ground = filled(60, 40, gidWith("grass"));
  LayerMatrix water{60, 40};
  LightSources lights;
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  double& night = scene->night;
  int& quality = scene->level;
  bool underground = false;
  Rect& view = scene->shownView;
  Offset& player = scene->hero;
  std::unique_ptr<NightWispsLayer> layer;

  explicit Marsh(int marshTiles, bool onLightSteps = false) {
    for (int i = 0; i < marshTiles; ++i) ground.set(15 + i, 15, 5980);  // mud in view
    night = 1;
    view = Rect::fromLTWH(161, 161, 427, 240);
    player = Offset{-5000, -5000};
    scene->groundRows = &ground;
    scene->waterRows = &water;
    layer = std::make_unique<NightWispsLayer>(scene, &lights, 9, onLightSteps);
    layer->setFloor("mainland", false);
  }
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) layer->update(dt);
  }
  size_t count() { return layer->swarm().wisps.size(); }
};

TEST(NightWisps, NoneByDayAndTheyGoAtOnceAtDawn) {
  Marsh m(12);
  m.night = 0.02;
  m.frames(600);
  EXPECT_EQ(m.count(), 0u);
  m.night = 1;
  m.frames(120);
  EXPECT_EQ(m.count(), 4u);
  EXPECT_EQ(m.lights.lights().size(), 4u);
  m.night = 0.01;
  m.frames(1);
  EXPECT_EQ(m.count(), 0u);
  EXPECT_TRUE(m.lights.lights().empty());
}

// On the lighting's steps the frames move nothing: the swarm comes, moves
// and lights its surroundings only when the lighting advances it, by the
// seconds it is given, as a swarm moved every frame does over the same time.
TEST(NightWisps, OnTheLightingsStepsOnlyAdvanceMovesThem) {
  Marsh stepped(12, true), framed(12);
  stepped.frames(600);
  EXPECT_EQ(stepped.count(), 0u) << "frames alone bring none";
  for (int i = 0; i < 40; ++i) {
    stepped.layer->advance(0.05);
    framed.frames(3);
  }
  ASSERT_EQ(stepped.count(), framed.count());
  ASSERT_GT(stepped.count(), 0u);
  const double x = stepped.layer->swarm().wisps[0].x, y = stepped.layer->swarm().wisps[0].y;
  stepped.frames(10);
  EXPECT_EQ(stepped.layer->swarm().wisps[0].x, x);
  EXPECT_EQ(stepped.layer->swarm().wisps[0].y, y);
  stepped.layer->advance(0.05);
  EXPECT_NE(std::hypot(stepped.layer->swarm().wisps[0].x - x, stepped.layer->swarm().wisps[0].y - y), 0);
  // At dawn they go at the next step.
  stepped.night = 0;
  stepped.layer->advance(0.05);
  EXPECT_EQ(stepped.count(), 0u);
  EXPECT_TRUE(stepped.lights.lights().empty());
}

TEST(NightWisps, TwelveMarshTilesMakeADenseSwarmElevenASparseOne) {
  Marsh dense(12), sparse(11);
  dense.frames(1);
  sparse.frames(1);
  EXPECT_EQ(dense.layer->swarm().density.count, 4);
  EXPECT_DOUBLE_EQ(dense.layer->swarm().density.interval, 0.25);
  EXPECT_EQ(sparse.layer->swarm().density.count, 1);
  EXPECT_DOUBLE_EQ(sparse.layer->swarm().density.interval, 50);
  // The first comes within half an interval, and never a second beside it.
  bool seen = false;
  for (int i = 0; i < 60 * 26; ++i) {
    sparse.frames(1);
    EXPECT_LE(sparse.count(), 1u);
    seen |= sparse.count() == 1;
  }
  EXPECT_TRUE(seen);
  // The marsh cells are where wisps like to go.
  EXPECT_EQ(dense.layer->swarm().cells.size(), 12u);
}

TEST(NightWisps, AGroveLightsThemGreenEvenUnderground) {
  for (int cells : {11, 12}) {
    Marsh m(0);
    for (int i = 0; i < cells; ++i) m.ground.set(15 + i, 16, 14200);  // elf ground
    m.layer->setFloor(std::nullopt, true);  // a cave: no land of its own
    m.frames(120);
    EXPECT_EQ(m.layer->grove(), cells == 12);
    EXPECT_EQ(m.layer->isActive(), cells == 12);
    if (cells == 12) {
      EXPECT_EQ(m.layer->swarm().palette, WispPalettes::kGrove);
      EXPECT_EQ(m.count(), 4u);  // always dark underground
    } else {
      EXPECT_EQ(m.count(), 0u);
    }
  }
}

TEST(NightWisps, AWispBesideThePlayerIsDarkAndBrightensOverThreeTiles) {
  Marsh m(12);
  m.frames(180);
  ASSERT_FALSE(m.layer->swarm().wisps.empty());
  for (double tiles : {1.0, 1.5, 3.5, 6.0}) {
    Wisp& w = m.layer->swarm().wisps[0];
    w.targetX = w.x + 500;  // far off: it keeps drifting, not choosing a new goal
    w.targetY = w.y;
    m.player = Offset{w.x - 8 - tiles * 16, w.y - 8};  // behind it
    m.frames(1);
    const Wisp& after = m.layer->swarm().wisps[0];
    const double k = std::clamp(((Offset{after.x, after.y} - (m.player + Offset{8, 8})).distance() / 16 - 2) / 3, 0.0, 1.0);
    EXPECT_LE(after.brightness, k + 1e-12) << tiles;
    if (tiles < 2) {
      EXPECT_EQ(after.brightness, 0) << tiles;
      EXPECT_EQ(after.light->baseColor >> 24, 0u);
    }
    if (tiles >= 6) {
      EXPECT_GT(after.brightness, 0.6) << tiles;
    }
  }
}

TEST(NightWisps, AtLowQualityAtMostTwoAndNoTrail) {
  Marsh m(12);
  m.quality = 0;
  m.frames(600);
  EXPECT_EQ(m.count(), 2u);
  EXPECT_EQ(m.layer->swarm().particles.count(), 0u);
  m.quality = 3;
  m.frames(600);
  EXPECT_EQ(m.count(), 4u);
  EXPECT_GT(m.layer->swarm().particles.count(), 0u);
  EXPECT_LE(m.layer->swarm().particles.count(), 96u);
  auto img = engine::gfx::Image::create(427, 240);
  engine::gfx::Canvas canvas(img);
  canvas.translate(-m.view.left, -m.view.top);
  m.layer->render(canvas);
}

TEST(NightWisps, TheHauntedLandsShowNoneOfTheseWisps) {
  for (const Land& land : Lands::all()) {
    const int64_t floor = Lands::floorIdFor(land);
    const auto shown = NightWispsLayer::landFor(floor, true);
    const bool haunted = land.id == "hallowmere" || land.id == "haunted_arena";
    EXPECT_EQ(shown.has_value(), !haunted) << land.id;
    if (shown) {
      EXPECT_EQ(*shown, land.id);
    }
    EXPECT_FALSE(NightWispsLayer::landFor(floor, false));
  }
  EXPECT_EQ(WispPalettes::forLand("niflheim").glow, 0xFF8CCBFFu);
  EXPECT_EQ(WispPalettes::forLand(std::nullopt), WispPalettes::forLand("mainland"));
  EXPECT_EQ(&WispDensity::forLand("hallowmere"), &WispDensity::dense());
}

}  // namespace
}  // namespace vorthune::night_wisps_test
