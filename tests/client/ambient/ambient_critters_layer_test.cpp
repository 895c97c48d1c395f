// The critter layer on a floor: the option and the floor switch it, the
// census follows the camera's tiles, calls become cues of the floor, and a
// floor change takes every critter and light with it.
#include <gtest/gtest.h>

#include "client/ambient/ambient_fixtures.h"
#include "client/ambient/ambient_scene_recorder.h"
#include "components/game/ambient/ambient_critters_layer.h"
#include "platform/gfx/canvas.h"

namespace vorthune::ambient_critters_layer_test {
namespace {

using ambient_test::filled;
using ambient_test::gidWith;
using engine::gfx::Offset;
using engine::gfx::Rect;

// Declaration order matters: the references bind to fields of the scene, so it must stand above
// them, and the layer comes last so that it is destroyed before the lights and grids it was given.
struct Meadow {
  LayerMatrix ground = filled(80, 60, gidWith("grass"));
  LayerMatrix items{80, 60};
  LayerMatrix water{80, 60};
  LayerMatrix obstacles{80, 60};
  LightSources lights;
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  bool& enabled = scene->wildlife;
  Rect& view = scene->shownView;
  std::vector<SfxCue>& cues = scene->cues;
  std::unique_ptr<AmbientCrittersLayer> layer;

  Meadow() {
    for (int64_t x = 10; x < 70; x += 3) items.set(x, 20, 4150);  // flowers
    // Lava starts at column 40, which is 640 px, while the view's right edge lies at 161 + 427 =
    // 588. The cave test therefore relies on the census reaching past the view.
    for (int64_t y = 0; y < 60; ++y)
      for (int64_t x = 40; x < 80; ++x) ground.set(x, y, 3907);  // lava for salamanders
    view = Rect::fromLTWH(161, 161, 427, 240);
    scene->groundRows = &ground;
    scene->itemRows = &items;
    scene->waterRows = &water;
    scene->obstacleRows = &obstacles;
    // Far outside the map, so no critter is startled by the player during these tests.
    scene->hero = Offset{-5000, -5000};
    scene->night = 0.3;
    layer = std::make_unique<AmbientCrittersLayer>(scene, &lights, 4);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) layer->update(1.0 / 60);
  }
};

TEST(AmbientCrittersLayer, TheOptionAndTheFloorSwitchItWithinAFrame) {
  Meadow m;
  m.frames(10);
  EXPECT_TRUE(m.layer->swarm().critters.empty());  // no floor yet
  EXPECT_EQ(m.layer->censusCount(), 0);
  m.layer->setFloor(true, 101, true, false);
  // A simulated minute, because arrivals wait on random clocks and the first frames may bring
  // none.
  m.frames(60 * 60);
  ASSERT_FALSE(m.layer->swarm().critters.empty());
  m.enabled = false;
  // Setting the option does nothing by itself; the layer reads it from the scene during update, so
  // one frame must run before the swarm is gone.
  m.frames(1);
  EXPECT_TRUE(m.layer->swarm().critters.empty());
  EXPECT_TRUE(m.lights.lights().empty());
  const int64_t censuses = m.layer->censusCount();
  m.frames(60);
  EXPECT_EQ(m.layer->censusCount(), censuses);  // off takes no census
  m.enabled = true;
  m.layer->setFloor(false, 104, false, false);  // the event floor, or underwater
  m.frames(60 * 60);
  EXPECT_TRUE(m.layer->swarm().critters.empty());
  EXPECT_FALSE(m.layer->isActive());
}

TEST(AmbientCrittersLayer, TheCensusFollowsTheCamerasTiles) {
  Meadow m;
  m.layer->setFloor(true, 101, true, false);
  m.frames(1);
  EXPECT_EQ(m.layer->censusCount(), 1);
  m.view = m.view.shift({2, 1});  // within the same tiles
  m.frames(1);
  EXPECT_EQ(m.layer->censusCount(), 1);
  // The left edge moves to 175 and stays in tile 10, but the right edge goes from 590 to 602, past
  // the 592 px border into tile 37.
  m.view = m.view.shift({12, 0});  // across a tile edge
  m.frames(1);
  EXPECT_EQ(m.layer->censusCount(), 2);
  // New spawn nodes force a census on the next frame although the camera stands still.
  m.layer->setNodes({{1273, 20, 20}});
  m.frames(1);
  EXPECT_EQ(m.layer->censusCount(), 3);
}

TEST(AmbientCrittersLayer, CallsAreCuedOnTheirFloorInTiles) {
  Meadow m;
  const auto& fox = critterKinds()[size_t(CritterKindId::fox)];
  // The call reports true even though no cue follows, so the result does not prove that a sound
  // was played.
  EXPECT_TRUE(m.layer->swarm().voice->call(fox, CritterCall::steps, 168, 88, 0));
  EXPECT_TRUE(m.cues.empty());  // before the first floor
  m.layer->setFloor(true, 100, true, false);
  ASSERT_TRUE(m.layer->swarm().voice->call(fox, CritterCall::steps, 168, 88, 0));
  ASSERT_EQ(m.cues.size(), 1u);
  const SfxCue& c = m.cues[0];
  EXPECT_EQ(c.key, "critter/fox_steps");
  ASSERT_TRUE(c.at);
  // Pixels are centres of 16 px tiles: (168 - 8) / 16 = 10 and (88 - 8) / 16 = 5.
  EXPECT_EQ(*c.at, (SfxPos{100, 10.0, 5.0}));
  EXPECT_DOUBLE_EQ(c.volume, 0.35);
  EXPECT_TRUE(c.exact);
  EXPECT_FALSE(c.pitch);
}

TEST(AmbientCrittersLayer, AFloorChangeTakesEveryCritterAndLight) {
  Meadow m;
  m.layer->setFloor(true, -1, false, true);  // a cave: salamanders on the lava, glowing
  // Runs a second at a time, for two minutes at most, and stops at the first glow.
  for (int i = 0; i < 120 && m.lights.lights().empty(); ++i) m.frames(60);
  ASSERT_FALSE(m.lights.lights().empty());
  EXPECT_EQ(m.layer->darkness(), 1);
  m.layer->setFloor(true, 101, true, false);
  // No frame runs after setFloor, so the clearing has to happen inside that call.
  EXPECT_TRUE(m.lights.lights().empty());
  EXPECT_TRUE(m.layer->swarm().critters.empty());
  EXPECT_DOUBLE_EQ(m.layer->darkness(), 0.3);
}

TEST(AmbientCrittersLayer, CrittersWithoutTheirSheetsStillMoveAndCall) {
  Meadow m;  // never loaded: no sheet at all
  m.layer->setFloor(true, 101, true, false);
  m.frames(60 * 90);
  ASSERT_FALSE(m.layer->swarm().critters.empty());
  EXPECT_FALSE(m.cues.empty());
  const Critter& c = m.layer->swarm().critters[0];
  // Copied, because the reference points into a vector that later frames may grow or shrink.
  const double x = c.x, y = c.y;
  m.frames(30);
  bool moved = false;
  for (const Critter& k : m.layer->swarm().critters) moved |= k.x != x || k.y != y;
  EXPECT_TRUE(moved);
  auto img = engine::gfx::Image::create(427, 240);
  engine::gfx::Canvas canvas(img);
  // Maps the view's top left corner to the image's origin; the image has the view's size.
  canvas.translate(-m.view.left, -m.view.top);
  m.layer->render(canvas);  // draws what it can, never fails
  m.layer->sky()->render(canvas);
}

}  // namespace
}  // namespace vorthune::ambient_critters_layer_test
