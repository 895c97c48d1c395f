// Cave fog: the density field, the clearing round the player, when the
// layer draws at all, and that its kept colours and picture are those of a
// fresh layer.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "client/ambient/ambient_scene_recorder.h"
#include "client/lighting/lit_world_recorder.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/cave/cave_fog.h"
#include "components/game/sfx/sfx.h"
#include "core/cached_floor_map.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image_pixels.h"
#include "sim/content/bundle_support.h"

namespace vorthune {
namespace {

using engine::gfx::Rect;

TEST(CaveFogFieldValues, NoiseDensityAndClearing) {
  for (double x : {0.0, 0.5, 3.25, -7.75, 1e6})
    for (double y : {0.0, 0.5, -2.5}) {
      const double n = CaveFogField::noise(0, x, y);
      EXPECT_GE(n, 0);
      EXPECT_LE(n, 1);
    }
  // On the lattice the noise is the corner's own hash; it is continuous between.
  EXPECT_NEAR(CaveFogField::noise(7, 2.999999, 1), CaveFogField::noise(7, 3, 1), 1e-4);
  // So across every lattice line, negative and far ones too: a cell taken
  // by truncation instead of the floor breaks it left of zero.
  for (double b : {-40.0, -3.0, -1.0, 0.0, 5.0, -123456789.0})
    for (bool alongX : {true, false}) {
      SCOPED_TRACE(testing::Message() << "line " << b << (alongX ? " in x" : " in y"));
      const auto at = [&](double v) {
        return alongX ? CaveFogField::noise(3, v, -0.4) : CaveFogField::noise(3, 1.3, v);
      };
      EXPECT_NEAR(at(b - 1e-6), at(b), 1e-4);
      EXPECT_NEAR(at(b + 1e-6), at(b), 1e-4);
      EXPECT_GE(at(b - 0.5), 0);
      EXPECT_LE(at(b - 0.5), 1);
    }
  EXPECT_EQ(CaveFogField::noise(0, std::numeric_limits<double>::quiet_NaN(), 0), 0);
  EXPECT_NEAR(CaveFogField::playerClear(0, 2), 0.35, 1e-12);
  EXPECT_NEAR(CaveFogField::playerClear(7, 2), 1, 1e-12);
  EXPECT_NEAR(CaveFogField::playerClear(50, 2), 1, 1e-12);
  // Somewhere in a wide patch the fog is thick, somewhere clear.
  double lo = 1, hi = 0;
  for (int x = 0; x < 200; x += 3)
    for (int y = 0; y < 200; y += 3) {
      const double d = CaveFogField::density(x, y, 12);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  EXPECT_EQ(lo, 0);
  EXPECT_GT(hi, 0.5);
}

// The batch densities (four at a time on an AVX2 processor) must give the
// per-point density to the bit: a fused multiply-add, a reordered sum or a
// floor or hash that differs in some lane would show here.
TEST(CaveFogFieldValues, BatchDensitiesMatchThePointDensityToTheBit) {
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> xs, ys;
  // A light window's corners (pixels over 16), both sides of zero.
  for (int j = -40; j < 40; ++j)
    for (int i = -60; i < 61; ++i) xs.push_back(i + j * 0.0625), ys.push_back(j * 1.5 - 0.0625 * i);
  // Anywhere in the world, and far out where the lattice indices pass 32 bits.
  std::mt19937_64 random(20261220);
  std::uniform_real_distribution<double> near(-5000, 5000), far(-2e15, 2e15);
  for (int k = 0; k < 4000; ++k) xs.push_back(near(random)), ys.push_back(near(random));
  for (int k = 0; k < 1000; ++k) xs.push_back(far(random) * 0.5), ys.push_back(far(random) * 0.5);
  // Edges: signed zeros, the noise's range limit, non-numbers; odd length
  // so the tail past the last four is taken too.
  for (double v : {0.0, -0.0, 1e15, -1e15, std::nextafter(1e15, inf), 4294967296.5, -2147483648.25, inf, -inf, nan})
    for (double w : {0.0, -0.0, 3.75, -1e15, nan}) xs.push_back(v), ys.push_back(w), xs.push_back(w), ys.push_back(v);
  xs.push_back(2.5), ys.push_back(-7.25);
  ASSERT_NE(xs.size() % 4, 0u);

  std::vector<double> best(xs.size()), scalar(xs.size());
  for (double t : {0.0, 12.0, 1.0 / 60, -300.5, 86400.0 * 365, nan, inf}) {
    SCOPED_TRACE(testing::Message() << "t " << t << (CaveFogField::hasWidePath() ? " wide" : " scalar only"));
    CaveFogField::densities(xs.data(), ys.data(), xs.size(), t, best.data());
    CaveFogField::densities(xs.data(), ys.data(), xs.size(), t, scalar.data(), CaveFogField::Path::scalar);
    int fogged = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      const uint64_t want = std::bit_cast<uint64_t>(CaveFogField::density(xs[i], ys[i], t));
      ASSERT_EQ(std::bit_cast<uint64_t>(best[i]), want) << "at " << xs[i] << ", " << ys[i];
      ASSERT_EQ(std::bit_cast<uint64_t>(scalar[i]), want) << "at " << xs[i] << ", " << ys[i];
      fogged += best[i] > 0 && best[i] < 1;
    }
    EXPECT_GT(fogged, 500);  // the comparison ran through fog, not only clear air
  }
}

struct FogFloor {
  explicit FogFloor(MoodFloorQuery floor) : obstacles(60, 60) {
    std::string error;
    LitWorldAnswers p;
    p.view = [] { return Rect::fromLTWH(0, 0, 320, 320); };
    p.obstacles = [this] { return &obstacles; };
    lighting = std::make_shared<EnhancedLightingLayer>(
        sfx, litWorld(std::move(p)),
        BiomeLightMoods::parse(content_test::readRepoFile(BiomeLightMoods::kBundleKey).value_or(""), &error));
    lighting->setFloorMood(floor);
    anchor = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{0, 0});
    playerLight = std::make_shared<LightEffect>(anchor, 8, 0xFFFFFFFF);
    player = {-5000, -5000};
    scene->sun = 1;
    fog = std::make_shared<CaveFogLayer>(*lighting, scene);
  }
  void frame() {
    lighting->update(1.0 / 60);
    fog->update(1.0 / 60);
    fog->rebuild();
  }
  // The most opaque fog vertex of the frame.
  uint32_t thickest() const {
    uint32_t top = 0;
    for (uint32_t c : fog->fogColors()) top = std::max(top, c >> 24);
    return top;
  }
  Sfx sfx;
  LayerMatrix obstacles;
  std::shared_ptr<EnhancedLightingLayer> lighting;
  std::shared_ptr<engine::e2d::PositionComponent> anchor;
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  std::shared_ptr<LightEffect>& playerLight = scene->heroLight;
  engine::gfx::Offset& player = scene->hero;
  std::vector<engine::e2d::Vector2>& grounds = scene->grounds;
  std::shared_ptr<CaveFogLayer> fog;
};

TEST(CaveFogLayerDraws, OnlyInCavesOrNearHuntingGroundsAndAboveLevelZero) {
  FogFloor cave({std::string("cave"), std::nullopt, -3, false, true, false});
  cave.fog->rebuild();
  EXPECT_EQ(cave.fog->fogCells(), 0);  // no grid yet
  cave.frame();
  EXPECT_GT(cave.fog->fogCells(), 0);
  EXPECT_EQ(cave.fog->playerLightReach(), 2);
  cave.lighting->watchdog.level = 0;
  cave.fog->rebuild();
  EXPECT_EQ(cave.fog->fogCells(), 0);

  FogFloor open({std::nullopt, std::nullopt, 101, false, false, false});
  open.frame();
  EXPECT_EQ(open.fog->fogCells(), 0);  // no hunting ground
  open.grounds = {{10, 10}};
  open.frame();
  EXPECT_GT(open.fog->fogCells(), 0);
  EXPECT_LE(open.thickest(), uint32_t(std::lround(0.4 * 0.98 * 255)));
}

TEST(CaveFogLayerDraws, ThinsRoundThePlayer) {
  FogFloor far({std::string("cave"), std::nullopt, -3, false, true, false});
  far.frame();
  // The thickest vertex far from the player, then the player stood on it.
  size_t i = 0;
  for (size_t v = 0; v < far.fog->fogColors().size(); ++v)
    if ((far.fog->fogColors()[v] >> 24) > (far.fog->fogColors()[i] >> 24)) i = v;
  ASSERT_GT(far.fog->fogColors()[i] >> 24, 100u);
  FogFloor near({std::string("cave"), std::nullopt, -3, false, true, false});
  const auto& mesh = far.lighting->mesh();
  near.player = {mesh.positions[2 * i] - 8, mesh.positions[2 * i + 1] - 8};
  near.frame();
  const double before = double(far.fog->fogColors()[i] >> 24), after = double(near.fog->fogColors()[i] >> 24);
  EXPECT_NEAR(after / before, 0.35, 0.01);
  // The player's own glow brightens the fog round it.
  EXPECT_GT(near.fog->fogColors()[i] & 0xFF, far.fog->fogColors()[i] & 0xFF);
  // A light of radius 0 reaches a hundredth of a tile: no clearing.
  near.playerLight->radius = 0;
  EXPECT_EQ(near.fog->playerLightReach(), 0.01);
  near.playerLight->radius = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(near.fog->playerLightReach(), 0.01);
}

// The fog's picture over a grey ground, as the scene lays it.
std::vector<uint32_t> fogPicture(CaveFogLayer& fog) {
  engine::gfx::Image img = engine::gfx::Image::create(320, 320);
  engine::gfx::Canvas c(img);
  c.drawColor(engine::gfx::Color(0xFF506070));
  fog.render(c);
  return engine::gfx::premultipliedPixels(img);
}

// A still view works the colours out once and lays the kept half image;
// each thing they hang on (the player, its light, the fog's clock step, the
// grounds) works them out again. Kept or fresh, the picture is that of a
// layer that never kept anything in the same state.
TEST(CaveFogLayerDraws, KeepsItsColoursWhileNothingMovesAndDrawsAsAFreshLayer) {
  const MoodFloorQuery surface{std::nullopt, std::nullopt, 101, false, false, false};
  FogFloor kept(surface);
  kept.grounds = {{10, 10}};
  kept.player = {60, 60};
  kept.frame();
  const int64_t first = kept.fog->rebuilds();
  const std::vector<uint32_t> before = fogPicture(*kept.fog);
  kept.fog->rebuild();
  EXPECT_EQ(fogPicture(*kept.fog), before);
  EXPECT_EQ(kept.fog->rebuilds(), first);
  const auto freshLike = [&](double time) {
    FogFloor fresh(surface);
    fresh.grounds = kept.grounds;
    fresh.player = kept.player;
    fresh.playerLight->intensity = kept.playerLight->intensity;
    fresh.frame();
    fresh.fog->time = time;
    fresh.fog->rebuild();
    return fogPicture(*fresh.fog);
  };
  EXPECT_EQ(before, freshLike(kept.fog->time));
  struct Move {
    const char* what;
    std::function<void()> apply;
  };
  const Move moves[] = {
      {"the player steps", [&] { kept.player.x += 16; }},
      {"its light dims", [&] { kept.playerLight->intensity = 0.4; }},
      {"the fog's clock steps", [&] { kept.fog->time += 0.3; }},
      {"the ground is another",
       [&] {
         kept.grounds = {{28, 24}};
       }},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    const int64_t was = kept.fog->rebuilds();
    const std::vector<uint32_t> old = fogPicture(*kept.fog);
    m.apply();
    kept.fog->rebuild();
    EXPECT_EQ(kept.fog->rebuilds(), was + 1);
    const std::vector<uint32_t> now = fogPicture(*kept.fog);
    EXPECT_NE(now, old);
    EXPECT_EQ(now, freshLike(kept.fog->time));
  }
}

}  // namespace
}  // namespace vorthune
