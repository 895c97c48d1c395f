// Footstep effects: which tiles kick, which steps count, the pool's bound
// and the ripple's fading, widening ring.
#include <gtest/gtest.h>

#include "client/ambient/ambient_fixtures.h"
#include "components/game/ambient/foot_fx_layer.h"

namespace vorthune::foot_fx_layer_test {
namespace {

using ambient_test::filled;
using ambient_test::gidWith;

struct Field {
  LayerMatrix ground;
  LayerMatrix water{40, 40};
  bool enabled = true;
  int level = 3;
  std::vector<FootBody> bodies;
  std::unique_ptr<FootFxLayer> layer;

  explicit Field(std::string_view surface) : ground(filled(40, 40, gidWith(surface))) {
    FootFxPorts p;
    p.visitBodies = [this](const std::function<void(const FootBody&)>& f) {
      for (const FootBody& b : bodies) f(b);
    };
    p.level = [this] { return level; };
    p.enabled = [this] { return enabled; };
    p.ground = [this] { return &ground; };
    p.water = [this] { return &water; };
    p.seed = 3;
    layer = std::make_unique<FootFxLayer>(std::move(p));
  }
  // Walks one body over the tiles, one frame per tile.
  size_t walk(std::initializer_list<TileXY> tiles) {
    static const int self = 0;
    size_t kicks = 0;
    for (const TileXY& t : tiles) {
      bodies = {{&self, double(t.x) * 16, double(t.y) * 16, 16, 16}};
      const size_t before = layer->live();
      layer->update(0.001);
      kicks += layer->live() > before;
    }
    return kicks;
  }
};

TEST(FootFx, KicksByTheTileLeft) {
  struct Case {
    std::string_view surface;
    bool water;
    std::optional<FootKick> kick;
  } cases[] = {{"crunchy", false, FootKick::dust}, {"sand", false, FootKick::sand},
               {"snow", false, FootKick::snow},    {"grass", false, FootKick::leaves},
               {"forest", false, FootKick::leaves}, {"stone", false, std::nullopt},
               {"wood", false, std::nullopt},       {"ice", false, std::nullopt},
               {"stone", true, FootKick::splash}};
  for (const Case& c : cases)
    EXPECT_EQ(FootFxLayer::kickFor(gidWith(c.surface), 0, c.water), c.kick) << c.surface;
  EXPECT_FALSE(FootFxLayer::kickFor(0, 0, false));
  EXPECT_EQ(toString(FootKick::splash), "FootKick.splash");
}

TEST(FootFx, EveryNeighbourStepKicksAndJumpsDoNot) {
  Field f("snow");
  EXPECT_EQ(f.walk({{5, 5}, {6, 6}, {7, 7}, {8, 8}, {8, 7}}), 4u);  // diagonals and a straight step
  EXPECT_EQ(f.walk({{10, 7}, {12, 7}, {12, 7}}), 0u);               // two-tile hops, then standing
  f.enabled = false;
  f.walk({{13, 7}});
  f.enabled = true;
  EXPECT_EQ(f.walk({{14, 7}}), 0u);  // switching on forgot the last tile
  f.bodies.clear();
  f.layer->update(0.001);
  EXPECT_EQ(f.layer->tracked(), 0u);  // bodies out of view are forgotten
}

TEST(FootFx, GrassGivesLeavesThreeTimesInFiveAndWaterAlwaysSplashes) {
  Field grass("grass");
  int kicks = 0;
  for (int i = 0; i < 1000; ++i) {
    const size_t before = grass.layer->live();
    grass.layer->stepOff(3, 3);
    kicks += grass.layer->live() > before;
    grass.layer->update(10);  // clears the pool
  }
  EXPECT_NEAR(kicks, 600, 60);
  Field wet("stone");
  wet.water.set(3, 3, 5800);
  wet.layer->stepOff(3, 3);
  EXPECT_EQ(wet.layer->live(), 3u);  // a ring and two droplets
  EXPECT_EQ(wet.layer->particle(0).kind, 1);
}

TEST(FootFx, AFullPoolAddsNothing) {
  Field f("snow");
  for (int i = 0; i < 100; ++i) f.layer->stepOff(3, 3);
  EXPECT_EQ(f.layer->live(), FootFxLayer::kCapacity);
  f.layer->update(0.36);  // the oldest snow has not yet melted: life 0.35 .. 0.55
  const size_t left = f.layer->live();
  f.layer->stepOff(3, 3);
  EXPECT_EQ(f.layer->live(), std::min(left + 3, FootFxLayer::kCapacity));
}

TEST(FootFx, ARippleFadesAsItWidensToTwelvePixels) {
  for (double c : {0.0, 0.25, 0.5, 0.9, 1.0}) {
    EXPECT_EQ(FootFxLayer::ringAlpha(0xB0CFE8F4, c), int(std::lround(176 * (1 - c * c)))) << c;
    EXPECT_LE(FootFxLayer::ringWidth(c), 12) << c;
  }
  EXPECT_EQ(FootFxLayer::ringWidth(0), 2);
  EXPECT_EQ(FootFxLayer::ringWidth(1), 12);
}

}  // namespace
}  // namespace vorthune::foot_fx_layer_test
