// Footstep effects: which tiles kick, which steps count, the pool's bound,
// the ripple's fading, widening ring and the puff as it reaches the screen.
#include <gtest/gtest.h>

#include <set>

#include "client/ambient/ambient_fixtures.h"
#include "client/ambient/ambient_scene_recorder.h"
#include "components/game/ambient/foot_fx_layer.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {
// A failed case names the kick.
void PrintTo(FootKick k, std::ostream* os) {
  static constexpr const char* names[] = {"dust", "sand", "snow", "leaves", "splash"};
  *os << "FootKick." << names[size_t(k)];
}

}  // namespace vorthune

namespace vorthune::foot_fx_layer_test {
namespace {

using ambient_test::filled;
using ambient_test::gidWith;

struct Field {
  LayerMatrix ground;
  LayerMatrix water{40, 40};
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  bool& enabled = scene->footsteps;
  int& level = scene->level;
  std::vector<FootBody>& bodies = scene->bodies;
  std::unique_ptr<FootFxLayer> layer;

  explicit Field(std::string_view surface) : ground(filled(40, 40, gidWith(surface))) {
    scene->groundRows = &ground;
    scene->waterRows = &water;
    layer = std::make_unique<FootFxLayer>(scene, 3);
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

// A crowd: each body is matched with its own last tile whatever the order
// it is seen in; one that left the view and came back starts afresh, and a
// body seen twice in a frame steps no more than once.
TEST(FootFx, ACrowdKicksOnlyWhereABodyStepped) {
  Field f("snow");
  static int who[4];
  int &a = who[0], &b = who[1], &c = who[2], &d = who[3];
  const auto at = [](const int& body, int x, int y) { return FootBody{&body, double(x) * 16, double(y) * 16, 16, 16}; };
  f.bodies = {at(a, 5, 5), at(b, 9, 9), at(c, 12, 12)};
  f.layer->update(0.001);
  EXPECT_EQ(f.layer->live(), 0u);
  // Seen in another order: b steps right, a stands, c is out of view, d is new.
  f.bodies = {at(d, 3, 3), at(b, 10, 9), at(a, 5, 5)};
  f.layer->update(0.001);
  const size_t kicked = f.layer->live();
  ASSERT_GT(kicked, 0u);
  for (size_t i = 0; i < kicked; ++i) {
    SCOPED_TRACE(i);
    // The puff rises from the tile b left.
    EXPECT_NEAR(f.layer->particle(i).x, 9 * 16 + 8, 12);
    EXPECT_NEAR(f.layer->particle(i).y, 9 * 16 + 8, 16);
  }
  EXPECT_EQ(f.layer->tracked(), 3u);
  // c back a tile on: forgotten, so no kick; a seen twice where it stood.
  f.bodies = {at(c, 13, 12), at(a, 5, 5), at(d, 3, 3), at(a, 5, 5), at(b, 10, 9)};
  f.layer->update(0.001);
  EXPECT_EQ(f.layer->live(), kicked);
  EXPECT_EQ(f.layer->tracked(), 4u);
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

// The layer drawn over a snow-blue ground at zoom 3, the world's tiles
// (0, 0) .. (6, 6).
engine::gfx::Image drawnOverSnow(FootFxLayer& layer) {
  auto img = engine::gfx::Image::create(96 * 3, 96 * 3);
  engine::gfx::Canvas canvas(img);
  canvas.drawColor(engine::gfx::Color(0xFF7FA6C8), engine::gfx::BlendMode::src);
  canvas.scale(3);
  layer.render(canvas);
  return img;
}

TEST(FootFx, ASnowPuffShowsAsWhiteWorldPixelsThatFade) {
  Field f("snow");
  f.layer->stepOff(3, 3);
  ASSERT_EQ(f.layer->live(), 3u);
  // Kicked: each dot one world pixel (3 x 3 device pixels) of a snow white,
  // opaque, at the bottom of the tile left; nothing else changes.
  const auto fresh = drawnOverSnow(*f.layer);
  std::set<std::pair<int, int>> dots;
  for (size_t i = 0; i < 3; ++i) {
    const auto& p = f.layer->particle(i);
    const int px = int(std::lround(p.x)), py = int(std::lround(p.y));
    EXPECT_TRUE(p.argb == 0xFFF4F8FF || p.argb == 0xFFD6E2F0) << std::hex << p.argb;
    EXPECT_NEAR(px, 3 * 16 + 8, 4);
    EXPECT_GE(py, 3 * 16 + 12);
    EXPECT_LE(py, 3 * 16 + 14);
    dots.insert({px, py});
  }
  int changed = 0;
  for (int y = 0; y < fresh.height(); ++y)
    for (int x = 0; x < fresh.width(); ++x) changed += fresh.pixel(x, y) != engine::gfx::Color(0xFF7FA6C8);
  EXPECT_EQ(changed, int(dots.size()) * 9);
  for (size_t i = 0; i < 3; ++i) {
    const auto& p = f.layer->particle(i);
    const int px = int(std::lround(p.x)), py = int(std::lround(p.y));
    // The last drawn of dots on one pixel is the one seen.
    bool last = true;
    for (size_t j = i + 1; j < 3; ++j)
      last &= !(std::lround(f.layer->particle(j).x) == px && std::lround(f.layer->particle(j).y) == py);
    if (!last) continue;
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx) EXPECT_EQ(fresh.pixel(px * 3 + dx, py * 3 + dy).value, p.argb);
  }
  // A fifth of a second on: each dot's alpha is 255 (1 - c^2) of its age,
  // laid over the ground and any dot drawn before it on the same pixel.
  f.layer->update(0.2);
  ASSERT_EQ(f.layer->live(), 3u);
  const auto later = drawnOverSnow(*f.layer);
  const engine::gfx::Color ground(0xFF7FA6C8);
  for (size_t i = 0; i < 3; ++i) {
    const auto& p = f.layer->particle(i);
    const long px = std::lround(p.x), py = std::lround(p.y);
    double want[3] = {double(ground.red()), double(ground.green()), double(ground.blue())};
    for (size_t j = 0; j < 3; ++j) {
      const auto& q = f.layer->particle(j);
      if (std::lround(q.x) != px || std::lround(q.y) != py) continue;
      const double c = double(q.age) / double(q.life);
      const double a = std::lround(255 * (1 - c * c)) / 255.0;
      const engine::gfx::Color dot(q.argb);
      const int channel[3] = {dot.red(), dot.green(), dot.blue()};
      for (int k = 0; k < 3; ++k) want[k] = channel[k] * a + want[k] * (1 - a);
    }
    const auto seen = later.pixel(int(px) * 3 + 1, int(py) * 3 + 1);
    EXPECT_NEAR(seen.red(), want[0], 1.5) << i;
    EXPECT_NEAR(seen.green(), want[1], 1.5) << i;
    EXPECT_NEAR(seen.blue(), want[2], 1.5) << i;
  }
  // Footsteps off: the puff ages unseen.
  f.enabled = false;
  f.layer->update(0.01);
  EXPECT_EQ(f.layer->live(), 3u);
  const auto hidden = drawnOverSnow(*f.layer);
  int shown = 0;
  for (int y = 0; y < hidden.height(); ++y)
    for (int x = 0; x < hidden.width(); ++x) shown += hidden.pixel(x, y) != ground;
  EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace vorthune::foot_fx_layer_test
