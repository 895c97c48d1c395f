// Crack beams, their pools and the dust motes of cave floors.
#include <gtest/gtest.h>

#include <memory>

#include "client/ambient/ambient_scene_recorder.h"
#include "client/lighting/lit_world_recorder.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/cave/cave_light.h"
#include "components/game/sfx/sfx.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "core/cached_floor_map.h"
#include "sim/content/bundle_support.h"
#include "client/lighting/sfx_view_of.h"

namespace vorthune {
namespace {

using engine::gfx::Canvas;
using engine::gfx::Image;
using engine::gfx::Rect;

LayerMatrix openGround(int64_t w, int64_t h) {
  LayerMatrix m(w, h);
  for (auto& c : m.cells()) c = 1;
  return m;
}

TEST(CaveLightPlacement, CracksAreRepeatableAndNeedTwoOpenTilesBelow) {
  const LayerMatrix ground = openGround(64, 64);
  const auto cracks = CaveLightPlacement::cracks(&ground, nullptr, -3);
  EXPECT_FALSE(cracks.empty());
  EXPECT_LE(cracks.size(), 16u);  // one at most per 16 x 16 chunk
  EXPECT_EQ(cracks, CaveLightPlacement::cracks(&ground, nullptr, -3));
  EXPECT_NE(cracks, CaveLightPlacement::cracks(&ground, nullptr, -4));
  for (const CaveCrack& c : cracks) EXPECT_LT(c.y + 2, 64);
  // Walls under every candidate, or no ground at all: no cracks.
  LayerMatrix walls(64, 64);
  for (auto& c : walls.cells()) c = 7;
  EXPECT_TRUE(CaveLightPlacement::cracks(&ground, &walls, -3).empty());
  const LayerMatrix none;
  EXPECT_TRUE(CaveLightPlacement::cracks(&none, nullptr, -3).empty());
  EXPECT_TRUE(CaveLightPlacement::cracks(nullptr, nullptr, -3).empty());
  // A map only two rows high has no tile with two rows below it.
  const LayerMatrix flat = openGround(64, 2);
  EXPECT_TRUE(CaveLightPlacement::cracks(&flat, nullptr, -3).empty());
}

struct CaveFloor {
  CaveFloor() : ground(openGround(64, 64)), obstacles(64, 64) {
    std::string error;
    moods = BiomeLightMoods::parse(content_test::readRepoFile(BiomeLightMoods::kBundleKey).value_or(""), &error);
    LitWorldAnswers p;
    p.view = [this] { return view; };
    p.enabled = [this] { return lightingOn; };
    p.obstacles = [this] { return &obstacles; };
    lighting = std::make_shared<EnhancedLightingLayer>(sfx, litWorld(std::move(p)), moods);
    lighting->onMount();
    lighting->setFloorMood({std::nullopt, std::nullopt, -3, false, true, false});
    scene->groundRows = &ground;
    scene->obstacleRows = &obstacles;
    cave = std::make_shared<CaveLightLayer>(*lighting, sfx, scene);
    frame();
    cave->setFloor(lighting->inCave(), -3, lighting->mood());
  }
  ~CaveFloor() {
    cave->onRemove();
    lighting->onRemove();
  }
  void frame(double dt = 1.0 / 60) {
    lighting->update(dt);
    if (cave) cave->update(dt);
  }

  Rect view = Rect::fromLTWH(0, 0, 1024, 1024);
  bool lightingOn = true;
  LayerMatrix ground, obstacles;
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  bool& caveOn = scene->caveLight;
  double& hour = scene->clock;  // noon: full daylight over the cracks
  std::shared_ptr<const BiomeLightMoods> moods;
  SfxViewOf sfxView{view};
  Sfx sfx{&sfxView};
  std::shared_ptr<EnhancedLightingLayer> lighting;
  std::shared_ptr<CaveLightLayer> cave;
};

TEST(CaveLight, EachCrackGetsABeamAndAPoolThatGoesWithTheOption) {
  CaveFloor f;
  ASSERT_TRUE(f.lighting->inCave());
  const size_t n = f.cave->shafts().size();
  ASSERT_GT(n, 0u);
  ASSERT_EQ(f.cave->poolLights().size(), n);
  EXPECT_EQ(f.sfx.lights().size(), n);
  const auto& beam = f.cave->shafts()[0];
  EXPECT_EQ(beam.shaftLength, 64);
  EXPECT_GE(beam.shaftWidth, 14);
  EXPECT_LT(beam.shaftWidth, 22);
  const auto c = f.cave->poolLights()[0]->centre();
  EXPECT_EQ(c.x, beam.x);
  EXPECT_EQ(c.y, beam.y + 2.5 * 16 + 16);  // the crack tile's lower edge
  // Pool colour follows the daylight: alpha 51 at full, 20 at none.
  EXPECT_EQ(CaveLightLayer::poolArgb(1), 0x33D8E6FFu);
  EXPECT_EQ(CaveLightLayer::poolArgb(0), 0x14D8E6FFu);
  f.hour = 0;  // midnight: none
  f.frame();
  EXPECT_EQ(f.cave->poolLights()[0]->baseColor, 0x14D8E6FFu);
  // The option off (or the whole lighting): the pools leave the dark alone.
  f.caveOn = false;
  f.frame();
  EXPECT_TRUE(f.sfx.lights().empty());
  f.caveOn = true;
  f.frame();
  EXPECT_EQ(f.sfx.lights().size(), n);
  f.lightingOn = false;
  f.frame();
  EXPECT_TRUE(f.sfx.lights().empty());
  // A surface floor has no cave light; the old pools are gone.
  f.lightingOn = true;
  f.lighting->setFloorMood({std::nullopt, std::nullopt, 5, false, false, false});
  f.cave->setFloor(f.lighting->inCave(), 5, f.lighting->mood());
  f.frame();
  EXPECT_TRUE(f.cave->shafts().empty());
  EXPECT_TRUE(f.sfx.lights().empty());
}

TEST(CaveLight, MotesFollowTheQualityLevel) {
  CaveFloor f;
  f.frame();
  EXPECT_EQ(f.cave->moteCount(), 140u);
  f.lighting->watchdog.level = 1;
  f.cave->update(1.0 / 60);
  EXPECT_EQ(f.cave->moteCount(), 50u);
  f.lighting->watchdog.level = 0;
  f.cave->update(1.0 / 60);
  EXPECT_EQ(f.cave->moteCount(), 0u);
  f.caveOn = false;
  f.lighting->watchdog.level = 3;
  f.cave->update(1.0 / 60);
  EXPECT_EQ(f.cave->moteCount(), 0u);
}

TEST(CaveLight, MotesGlowOnlyInLightTakingItsHue) {
  CaveFloor f;
  // A red light at tile (40, 40), well away from any beam.
  auto anchor = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2(40 * 16, 40 * 16));
  f.sfx.registerLightSource(std::make_shared<LightEffect>(anchor, 5, 0xFFFF2020, true));
  f.frame();
  const auto& beam = f.cave->shafts()[0];
  f.cave->placeMote(0, 40 * 16 + 8, 40 * 16 + 8, 5, 10);                   // in the red light
  f.cave->placeMote(1, beam.x, beam.y + 0.3 * beam.shaftLength, 5, 10);  // in a beam
  f.cave->placeMote(2, 1000, 40, 5, 10);                                  // in the dark
  EXPECT_GT(f.cave->moteLight(0), 0.3f);
  EXPECT_EQ(f.cave->moteArgb(0) >> 16, 0xFFu);
  EXPECT_LT((f.cave->moteArgb(0) >> 8) & 0xFF, 0xC0u);
  ASSERT_GT(f.cave->moteLight(1), 0.f);
  EXPECT_EQ(f.cave->moteArgb(1), CaveLightLayer::kBeamRgb);
  EXPECT_EQ(f.cave->moteLight(2), 0.f);
}

// Drawn over a dark scene, the beam shows as a pale cold streak below the
// crack, clear at its top and brightest a third of the way down.
TEST(CaveLight, TheBeamShowsPaleOverTheDark) {
  CaveFloor f;
  f.frame();
  const auto& beam = f.cave->shafts()[0];
  f.view = Rect::fromLTWH(beam.x - 64, beam.y - 16, 128, 128);
  f.frame();
  Image img = Image::create(128, 128);
  Canvas c(img);
  c.drawColor(engine::gfx::Color(0xFF101010));
  c.translate(-f.view.left, -f.view.top);
  f.cave->render(c);
  const auto mid = img.pixel(64, int(16 + 0.3 * 64));
  const auto top = img.pixel(64, 16);
  const auto aside = img.pixel(2, int(16 + 0.3 * 64));
  EXPECT_GT(mid.blue(), 0x30);
  EXPECT_GE(mid.blue(), mid.red());
  EXPECT_LT(top.blue(), mid.blue());
  EXPECT_EQ(aside.value, 0xFF101010u);
}

}  // namespace
}  // namespace vorthune
