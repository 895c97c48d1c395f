// The haunted lands' analysis: gid tests, the cell hash, scans, land and
// sea fog placement, the fog's distance field, the fog layer and the
// haunted layer's flames, draughts, storms and eyes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "client/ambient/ambient_scene_recorder.h"
#include "components/game/ambient/hallowmere_fog_layer.h"
#include "components/game/ambient/hallowmere_layer.h"
#include "components/game/ambient/haunt_analysis.h"
#include "platform/gfx/canvas.h"

namespace vorthune::haunt_analysis_test {
namespace {

using H = HallowmereHaunt;
using engine::gfx::Rect;

// The gid cases sit on the edges of the sets: 14054 is in both while 14055 is in neither, and
// 13294 is fog while 13295 is not. The two sets overlap without either holding the other, since
// 13007 is fog alone and 13052 a grave alone.
TEST(HallowmereHaunt, HauntedLandsAndGidSets) {
  EXPECT_FALSE(H::hauntsLand(std::nullopt));
  EXPECT_FALSE(H::hauntsLand("mainland"));
  EXPECT_TRUE(H::hauntsLand("haunted_arena"));
  EXPECT_TRUE(H::hauntsLand("hallowmere"));
  struct Case {
    int64_t gid;
    bool fog, grave;
  } cases[] = {{14000, true, true}, {14054, true, true}, {14055, false, false}, {13007, true, false},
               {13052, false, true}, {13185, true, false}, {13294, true, false}, {13295, false, false},
               {13043, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(H::isFogGid(c.gid), c.fog) << c.gid;
    EXPECT_EQ(H::isGraveGid(c.gid), c.grave) << c.gid;
  }
}

TEST(HallowmereHaunt, TheHashIsStableThirtyBitAndTakesNegativeCells) {
  // Worked by hand through the three wrapping steps.
  const auto ref = [](int64_t a, int64_t b, int64_t s) {
    // The mask keeps 28 bits, so -1 becomes 268435455 instead of a huge 64-bit value, and the
    // product with 65599 stays far below 2^64. For a = 0 this step gives 11291 * 65599 + 32586 =
    // 740710895, already under 2^30.
    uint64_t h = ((uint64_t(a) & 0xFFFFFFF) ^ 0x2C1B) * 65599 + 32586;
    h &= (1u << 30) - 1;
    // Folding the high bits down by 13 before the next value is mixed in makes the result depend
    // on the order of a, b and s.
    h = (((h ^ (h >> 13)) ^ (uint64_t(b) & 0xFFFFFFF)) * 65599 + 32586) & ((1u << 30) - 1);
    h = (((h ^ (h >> 13)) ^ (uint64_t(s) & 0xFFFFFFF)) * 65599 + 32586) & ((1u << 30) - 1);
    // The last fold cannot set a bit above the 30 kept, which is why the range checks below hold.
    return int64_t(h ^ (h >> 13));
  };
  for (auto [a, b, s] : std::vector<std::tuple<int64_t, int64_t, int64_t>>{
           {0, 0, 0}, {134, 84, 3}, {-1, -7, 21}, {1 << 27, 999999, 11}, {-123456789, 42, 29}}) {
    const int64_t h = H::_hash(a, b, s);
    EXPECT_EQ(h, ref(a, b, s));
    EXPECT_GE(h, 0);
    EXPECT_LT(h, int64_t(1) << 30);
  }
  // A negative column must not share its hash with its mirror image, as it would if the sign were
  // simply dropped.
  EXPECT_NE(H::_hash(-1, 0, 3), H::_hash(1, 0, 3));
}

TEST(HallowmereHaunt, CellsWhereClipsScansInRowOrderAndStopsAtTheLimit) {
  EXPECT_TRUE(H::cellsWhere(nullptr, &H::isFogGid, 0, 0, 9, 9).empty());
  LayerMatrix m(6, 3);
  for (int64_t y = 0; y < 3; ++y)
    for (int64_t x = 0; x < 6; ++x) m.set(x, y, 13007);
  // The box reaches past the matrix on all sides. It is cut to the 6 x 3 cells that exist, so 18
  // come back and none with a negative coordinate.
  const auto all = H::cellsWhere(&m, &H::isFogGid, -5, -5, 50, 50);
  ASSERT_EQ(all.size(), 18u);
  EXPECT_EQ(all[1], (TileXY{1, 0}));
  // With a limit of 8, row 0 gives six cells and row 1 the other two, (0, 1) and (1, 1).
  const auto some = H::cellsWhere(&m, &H::isFogGid, 0, 0, 5, 2, 8);
  ASSERT_EQ(some.size(), 8u);  // stops mid-row
  EXPECT_EQ(some.back(), (TileXY{1, 1}));
}

TEST(HallowmereHaunt, LandFogPutsAtMostOnePatchInATwoByTwoBlock) {
  LayerMatrix ground(40, 40), water(40, 40);
  for (int64_t y = 0; y < 40; ++y)
    for (int64_t x = 0; x < 40; ++x) {
      ground.set(x, y, 14000);
      water.set(x, y, 13185);  // fog in both layers of every block
    }
  const auto patches = H::placeFog(&ground, &water, 1000, 0, 0, 39, 39);
  std::set<std::pair<int, int>> blocks;
  for (const FogPatch& p : patches) {
    // A block is two tiles of 16 px, so dividing by 32 names the block a patch lies in. The insert
    // reports false when a second patch falls in the same block.
    EXPECT_TRUE(blocks.insert({int(p.x) / 32, int(p.y) / 32}).second);
    EXPECT_GE(p.radius, 25.6);
    EXPECT_LT(p.radius, 41.5);
    EXPECT_EQ(p.strength, 1);
  }
  // About a third of the 400 blocks stay bare, water fog or not.
  EXPECT_GT(patches.size(), 200u);
  // The 40 x 40 tiles make 20 x 20 = 400 blocks, so the two bounds allow between a half and four
  // fifths of them to carry fog.
  EXPECT_LT(patches.size(), 320u);
  // Without the water layer the count stays the same: a block with fog in both layers gets one
  // chance, not two.
  EXPECT_EQ(H::placeFog(&ground, nullptr, 1000, 0, 0, 39, 39).size(), patches.size());
  EXPECT_EQ(H::placeFog(&ground, &water, 80, 0, 0, 39, 39).size(), 80u);
}

TEST(HallowmereHaunt, AnEyeGlintsAQuarterSecondPerPeriod) {
  int lit = 0;
  double peak = 0;
  for (int i = 0; i < 10000; ++i) {
    // Samples are a millisecond apart, so lit counts milliseconds of light, and the step is fine
    // enough for peak to come close to 1.
    const double e = H::eyeGlint(7, 9, i * 0.001);
    EXPECT_GE(e, 0);
    EXPECT_LE(e, 1);
    lit += e > 0;
    peak = std::max(peak, e);
  }
  EXPECT_GT(peak, 0.99);
  EXPECT_LT(lit, 10000 * 0.25 / 4 * 2 + 10);  // at most two glints in 10 s
}

TEST(FogField, OffTheMapIsAllSeaAtFullDepth) {
  LayerMatrix ground(10, 10);
  const FogField f = FogField::build(&ground, nullptr, 100, 100, 109, 104);
  // The box is 10 x 5 cells, and the field adds a margin of 6 on each side: 10 + 12 = 22 and 5 +
  // 12 = 17. The margin equals the greatest depth, so a shore just outside the box still counts.
  EXPECT_EQ(f.width, 22);
  EXPECT_EQ(f.height, 17);
  for (size_t i = 0; i < f.depth.size(); ++i) {
    EXPECT_EQ(f.depth[i], 6);
    EXPECT_EQ(f.sea[i], 1);
  }
  // The margin serves the distances alone; the deep cells are those of the box asked for, 10 * 5 =
  // 50.
  EXPECT_EQ(f.deepCells(100, 100, 109, 104).size(), 50u);
  const auto sea = f.placeSeaFog(7, 100, 100, 109, 104);
  ASSERT_EQ(sea.size(), 7u);
  for (const FogPatch& p : sea) EXPECT_DOUBLE_EQ(p.strength, 1.6);
  // With no ground there is nothing to measure, and the field comes back empty with width 0.
  EXPECT_EQ(FogField::build(nullptr, nullptr, 0, 0, 5, 5).width, 0);
}

TEST(FogField, DepthCountsCellsFromTheShore) {
  // Land (gid 1) on the left, open water (5800) from column 10 on.
  LayerMatrix ground(30, 30), water(30, 30);
  for (int64_t y = 0; y < 30; ++y)
    for (int64_t x = 0; x < 30; ++x) {
      ground.set(x, y, 1);
      if (x >= 10) water.set(x, y, 5800);
    }
  const FogField f = FogField::build(&ground, &water, 5, 10, 20, 20);
  EXPECT_EQ(f.depthAt(9, 15), 0);
  EXPECT_EQ(f.depthAt(10, 15), 1);  // beside the land
  EXPECT_EQ(f.depthAt(12, 15), 3);
  // Column 19 is ten cells from the land in column 9, but depth stops at 6.
  EXPECT_EQ(f.depthAt(19, 15), 6);  // capped
  // Columns 10 to 13 have depths 1, 2, 3 and 4. Column 11 is left out and column 12 taken, so a
  // deep cell needs a depth of at least 3.
  const auto deep = f.deepCells(10, 15, 13, 15);
  EXPECT_EQ(deep, (std::vector<TileXY>{{12, 15}, {13, 15}}));
  // Sea fog thins toward the shore.
  const auto patches = f.placeSeaFog(100, 10, 14, 21, 15);
  ASSERT_GE(patches.size(), 2u);
  // Comparing the first patch with the last relies on placement running from the shore outward, to
  // the right here.
  EXPECT_LT(patches.front().strength, patches.back().strength);
}

TEST(HallowmereFog, AlphaFollowsTheNightAndTheSeasDepth) {
  struct Case {
    // Darkness sets the base, 0.13 by day and 0.29 at full night; pulse and strength then multiply
    // it: 0.29 * 1.6 = 0.464 and 0.29 * 0.5 = 0.145.
    double darkness, pulse, strength, alpha;
  } cases[] = {{0, 1, 1, 0.13}, {1, 1, 1, 0.29}, {1, 1, 1.6, 0.464}, {1, 0.5, 1, 0.145}};
  for (const Case& c : cases)
    EXPECT_NEAR(HallowmereFogLayer::patchAlpha(c.darkness, c.pulse, c.strength), c.alpha, 1e-12) << c.darkness;
}

TEST(HallowmereFog, OnlyPatchesTouchingTheViewDriftIntoIt) {
  const Rect view = Rect::fromLTWH(100, 100, 200, 100);
  // The view starts at x = 100. The first patch reaches 80 + 20.5 = 100.5, half a pixel inside,
  // while the second ends at 60 + 20 = 80.
  const std::vector<FogPatch> patches = {
      {80, 150, 20.5, 0, 1},   // its box touches the left edge
      {60, 150, 20, 0.5, 1},   // wholly outside by more than its radius
      {200, 150, 30, 0.3, 1},  // inside
  };
  int visits = 0;
  HallowmereFogLayer::forEachDrifting(
      patches, view,
      [&](double x, double y, double r, double pulse, const FogPatch& p) {
        ++visits;
        EXPECT_NE(p.x, 60);
        // The wind's direction is (0.8, 0.6), of length 1, so a sway of 8 px moves a patch at most
        // 6.4 px across and 4.8 px down.
        EXPECT_LE(std::abs(x - p.x), 0.8 * 8 + 1e-9);  // sways along the wind, 8 px at most
        EXPECT_LE(std::abs(y - p.y), 0.6 * 8 + 1e-9);
        EXPECT_GE(r, p.radius * 0.9 - 1e-9);
        EXPECT_LE(r, p.radius * 1.1 + 1e-9);
        EXPECT_GE(pulse, 0.5);
        EXPECT_LE(pulse, 1.0);
      },
      12.5);
  EXPECT_EQ(visits, 2);
}

// A map of three bands: fog ground in columns 0 to 24, stone up to 39, then water. The view covers
// columns 10 to 36, so it shows the first two bands, and the water starts 52 px past its right
// edge.
struct Shore {
  LayerMatrix ground{60, 40}, water{60, 40};
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  // The references alias fields of the scene, so scene has to be declared before them: members are
  // initialised in order of declaration.
  bool& enabled = scene->fog;
  Rect& view = scene->shownView;
  std::unique_ptr<HallowmereFogLayer> layer;
  Shore() {
    for (int64_t y = 0; y < 40; ++y)
      for (int64_t x = 0; x < 60; ++x) {
        ground.set(x, y, x < 25 ? 14000 : 13010);  // graves in fog, then stone
        if (x >= 40) water.set(x, y, 5800);
      }
    view = Rect::fromLTWH(161, 161, 427, 240);
    scene->groundRows = &ground;
    scene->waterRows = &water;
    scene->night = 1;
    layer = std::make_unique<HallowmereFogLayer>(scene);
    layer->setFloor(true, false);
  }
};

TEST(HallowmereFog, SwitchingTheOptionKeepsThePatches) {
  Shore s;
  s.layer->update(0.1);
  ASSERT_FALSE(s.layer->patches().empty());
  EXPECT_EQ(s.layer->placements(), 1);
  const size_t n = s.layer->patches().size();
  s.enabled = false;
  s.layer->update(0.1);
  EXPECT_FALSE(s.layer->isActive());
  EXPECT_NEAR(s.layer->time(), 0.1, 1e-12);  // time stands still while off
  s.enabled = true;
  s.layer->update(0.1);
  // Still one placement after switching off and on: the patches were kept, not laid out again to
  // the same number.
  EXPECT_EQ(s.layer->placements(), 1);
  EXPECT_EQ(s.layer->patches().size(), n);
  auto img = engine::gfx::Image::create(427, 240);
  engine::gfx::Canvas canvas(img);
  // The layer draws in world coordinates; this shift puts the view's top left corner at the
  // image's origin.
  canvas.translate(-s.view.left, -s.view.top);
  s.layer->render(canvas);
  // The fog sea-green shows over the graves.
  const auto px = img.pixel(5 * 16 + 8 - 161 + 16 * 8, 60);
  // The pixel is at x = 88 - 161 + 128 = 55, y = 60, which is world (216, 221), or tile (13, 13),
  // well inside the fog ground.
  EXPECT_GT(px.alpha(), 0);
  s.layer->setFloor(false, false);
  EXPECT_TRUE(s.layer->patches().empty());
  EXPECT_FALSE(s.layer->isActive());
}

// The layer is given a pointer to lights, so lights is declared before it: members are destroyed
// in reverse order, and the lights outlive the layer.
struct Haunt {
  LayerMatrix ground{80, 60}, items{80, 60}, overlay{80, 60}, water{80, 60};
  LightSources lights;
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  bool& enabled = scene->haunts;
  bool& rain = scene->rain;
  double& night = scene->night;
  int& thunders = scene->thunders;
  Rect& view = scene->shownView;
  engine::gfx::Offset& player = scene->hero;
  std::unique_ptr<HallowmereLayer> layer;
  Haunt() {
    night = 1;
    view = Rect::fromLTWH(161, 161, 427, 240);
    // Far off the map, so nearness to the player does not affect these tests.
    player = engine::gfx::Offset{-5000, -5000};
    scene->groundRows = &ground;
    scene->itemRows = &items;
    scene->overlayRows = &overlay;
    scene->waterRows = &water;
    layer = std::make_unique<HallowmereLayer>(scene, &lights, 5);
    layer->setFloor(true, false);
  }
  void run(double seconds, double dt = 0.02) {
    // The small margin stops rounding in the summed t from adding a step: run(0.1) makes exactly
    // five updates of 0.02.
    for (double t = 0; t < seconds - 1e-9; t += dt) layer->update(dt);
  }
};

TEST(HallowmereLayer, OffTheLanternsNeverGutter) {
  Haunt h;
  // A draught is under way before the option goes off, so a gutter of 1 comes from the option and
  // not from still air.
  h.layer->draft().start(h.view);
  h.enabled = false;
  for (int64_t x = 0; x < 60; x += 7)
    for (int64_t y = 0; y < 40; y += 5) EXPECT_EQ(h.layer->lanternGutter(x, y), 1);
  h.enabled = true;
  const double front = *h.layer->draft().front;
  // At the front a lantern's glow (the gutter squared) falls to 4 % and a
  // flame beside it flares to 140 %.
  const double g = h.layer->draft().gutterAt(front / 0.8, 0);
  EXPECT_NEAR(g, 0.2, 1e-12);
  EXPECT_NEAR(g * g, 0.04, 1e-12);
  EXPECT_NEAR(1 + 0.5 * (1 - g), 1.4, 1e-12);
}

TEST(HallowmereLayer, DraughtsComeAtTheirPaceAndCrossTheView) {
  for (uint64_t seed = 0; seed < 12; ++seed) {
    LanternDraft d{Rng(seed)};
    const Rect view = Rect::fromLTWH(0, 0, 427, 240);
    // The view's length along the wind: 341.6 + 144 = 485.6 px.
    const double extent = 0.8 * 427 + 0.6 * 240;
    double t = 0, started = -1;
    std::vector<double> starts, lengths;
    bool running = false;
    d.update(0, view, 0.0);  // by day the wait does not run
    // Fifty seconds of day, longer than the shortest first wait. As t starts after them, a first
    // draught no sooner than 25 s shows that none of this time was counted.
    for (int i = 0; i < 100 * 50; ++i) d.update(0.01, view, 0.0);
    EXPECT_FALSE(d.front);
    // The limit of 400 s keeps a draught that never comes from hanging the test. The loop ends at
    // the third start, so lengths holds two entries, just those the waits below read.
    while (starts.size() < 3 && t < 400) {
      d.update(0.01, view, 1.0);
      t += 0.01;
      if (d.front && !running) {
        running = true;
        started = t;
        starts.push_back(t);
      } else if (!d.front && running) {
        running = false;
        lengths.push_back(t - started);
      }
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_GE(starts[0], 25 - 0.02);
    EXPECT_LE(starts[0], 55 + 0.02);
    for (size_t i = 1; i < starts.size(); ++i) {
      // The wait runs only between draughts.
      const double wait = starts[i] - starts[i - 1] - lengths[i - 1];
      EXPECT_GE(wait, 40 - 0.03);
      EXPECT_LE(wait, 80 + 0.03);
    }
    // The front travels the view's extent plus 166.4 px at 144 px a second: 652 / 144, about 4.53
    // s.
    for (double l : lengths) EXPECT_NEAR(l, (extent + 166.4) / 144, 0.02);
  }
}

TEST(HallowmereLayer, StormsStrikeByRainOrNightEachWithOneLateThunder) {
  struct Case {
    bool rain;
    double night;
    // The shortest and longest gap between strikes in seconds; a negative lo marks the case where
    // none may come.
    double lo, hi;
  } cases[] = {{true, 0, 6.6, 15.6}, {false, 1, 11, 26}, {false, 0, -1, -1}};
  for (const Case& c : cases) {
    Haunt h;
    h.rain = c.rain;
    h.night = c.night;
    std::vector<double> strikes;
    double t = 0, lastFlash = 0;
    int thundersBefore = 0;
    for (int i = 0; i < 120 * 50; ++i) {
      h.layer->update(0.02);
      t += 0.02;
      const double flash = h.layer->lightning().flash;
      // A strike is the step on which the flash jumps to full, so a flash that stays at 1 for
      // several steps counts once.
      if (flash == 1 && lastFlash < 1) {
        strikes.push_back(t);
        thundersBefore = h.thunders;
        // Read on the step of the strike, this is the delay still to run before the thunder
        // sounds.
        EXPECT_GE(h.layer->lightning().thunder, 0.25 - 1e-9);
        EXPECT_LE(h.layer->lightning().thunder, 1.15 + 1e-9);
      }
      // By 1.2 s the longest delay, 1.15 s, is over. The check repeats until the next strike, so a
      // missing thunder and a second one both fail.
      if (!strikes.empty() && t - strikes.back() > 1.2) {
        EXPECT_EQ(h.thunders, thundersBefore + 1);
      }
      lastFlash = flash;
    }
    if (c.lo < 0) {
      EXPECT_TRUE(strikes.empty());
      continue;
    }
    // Even at the longest gap of 26 s, four strikes fit in the 120 s run: 4 * 26 = 104.
    ASSERT_GE(strikes.size(), 4u) << c.rain;
    for (size_t i = 1; i < strikes.size(); ++i) {
      EXPECT_GE(strikes[i] - strikes[i - 1], c.lo - 0.03) << c.rain;
      EXPECT_LE(strikes[i] - strikes[i - 1], c.hi + 0.03) << c.rain;
    }
  }
}

TEST(HallowmereLayer, EyesOpenInDeepFogFarFromThePlayerAndOnlyAtNight) {
  std::vector<TileXY> deep;
  for (int64_t x = 0; x < 10; ++x) deep.push_back({x, 0});
  struct Case {
    double darkness, px;
    bool seen;
  } cases[] = {{1, -30, true}, {0.4, -30, false}, {1, 5, false}};  // cells 0..9 all within 6 tiles of x 5
  for (const Case& c : cases) {
    FogEyes eyes{Rng(2)};
    bool seen = false;
    // Up to 120 s in steps of 0.01, ending early at the first sighting; the two cases without eyes
    // run the full time.
    for (int i = 0; i < 100 * 120 && !seen; ++i) {
      eyes.update(deep, 0.01, c.darkness, c.px, 0.5);
      seen = eyes.sighting.has_value();
    }
    EXPECT_EQ(seen, c.seen) << c.darkness << " " << c.px;
    if (!seen) continue;
    int frames = 0;
    // Counts steps from the sighting until it is cleared, which gives its life of 1.32 s to within
    // one step.
    while (eyes.sighting) {
      eyes.update(deep, 0.01, c.darkness, c.px, 0.5);
      ++frames;
    }
    EXPECT_NEAR(frames * 0.01, 1.32, 0.011);
  }
  FogEyesSighting s;
  // Pairs of age and openness: the eyes open, shut for a blink around 0.71 s, open again, and are
  // closing at 1.2 s. At 1.4 s, past the sighting's life, they stay shut.
  const double open[][2] = {{0.1, 0.5}, {0.4, 1}, {0.71, 0}, {0.9, 1}, {1.2, 0.48}, {1.4, 0}};
  for (const auto& o : open) {
    s.age = o[0];
    EXPECT_NEAR(s.open(), o[1], 1e-9) << o[0];
  }
}

TEST(HallowmereLayer, SixteenNearestFlamesLightAndAFloorChangeReturnsTheirLights) {
  Haunt h;
  for (int64_t i = 0; i < 24; ++i) h.items.set(12 + i, 15 + (i % 3), 13062);  // 24 soul flames in view
  h.run(0.1);
  EXPECT_EQ(h.layer->flames().size(), 24u);
  ASSERT_EQ(h.layer->flameLights().size(), 16u);
  // Flames and wisps put their lights in the same shared list, so the wisps' are added to the
  // sixteen.
  EXPECT_EQ(h.lights.lights().size(), 16u + h.layer->swarm().wisps.size());
  // Every unlit flame lies at least as far from the view's centre as any lit one.
  const double cx = h.view.center().x / 16, cy = h.view.center().y / 16;
  const auto d2 = [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
  std::set<std::pair<int64_t, int64_t>> lit;
  double farthestLit = 0;
  for (const auto& l : h.layer->flameLights()) {
    // Adding half a tile before the division finds the flame's tile even when the anchor is a few
    // pixels off its corner.
    const auto tx = int64_t(std::floor((l.anchor->x() + 8) / 16)), ty = int64_t(std::floor((l.anchor->y() + 8) / 16));
    lit.insert({tx, ty});
    farthestLit = std::max(farthestLit, d2(double(tx), double(ty)));
  }
  for (const auto& f : h.layer->flames())
    if (!lit.contains({f.at.x, f.at.y})) {
      // Equal distances are allowed, since either of two flames equally far away may take the last
      // light.
      EXPECT_GE(d2(double(f.at.x), double(f.at.y)), farthestLit);
    }
  h.run(3);
  EXPECT_GT(h.layer->particles().count(), 0u);  // sparks rise from the flames
  h.layer->setFloor(false, false);
  EXPECT_TRUE(h.lights.lights().empty());
  EXPECT_EQ(h.layer->lanternGutter(3, 3), 1);
}

TEST(HallowmereLayer, EightLampsMakeSixteenBeams) {
  Haunt h;
  h.layer->growBeams(8);
  // Two beams to a lamp make 16, with 9 vertices each: 144 vertices, two coordinates apiece. The
  // 384 indices are 24 a beam, or 8 triangles.
  EXPECT_EQ(h.layer->beamMesh().positions.size(), 288u);
  EXPECT_EQ(h.layer->beamMesh().colors.size(), 144u);
  EXPECT_EQ(h.layer->beamMesh().indices.size(), 384u);
  h.layer->growBeams(2);  // never shrinks
  EXPECT_EQ(h.layer->beamCapacity(), 16u);
  // An index of 144 or more would point past the last vertex.
  for (uint16_t i : h.layer->beamMesh().indices) EXPECT_LT(i, 144);
}

TEST(HallowmereLayer, ANightInTheRainDrawsEveryPass) {
  Haunt h;
  h.rain = true;
  for (int64_t x = 10; x < 38; ++x)
    for (int64_t y = 10; y < 26; ++y) {
      // Fog ground on the left, stone in the middle and fog water on the right fill the whole
      // view, so land and sea fog both have cells to work on.
      h.ground.set(x, y, x < 20 ? 14000 : 13010);
      if (x > 30) h.water.set(x, y, 13185);
    }
  h.overlay.set(20, 14, 13035);  // the lighthouse lamp
  h.overlay.set(22, 18, 13030);  // a jack-o'-lantern
  h.items.set(24, 16, 13354);    // a soul flame
  h.items.set(15, 20, 13042);    // a watcher
  h.run(5);
  // Struck after the last update, so nothing has dimmed the flash when the frame is drawn.
  h.layer->strike();
  auto img = engine::gfx::Image::create(427, 240);
  engine::gfx::Canvas canvas(img);
  canvas.translate(-h.view.left, -h.view.top);
  h.layer->render(canvas);
  EXPECT_GT(img.pixel(200, 120).alpha(), 0);  // the flash lights the whole view
#ifdef VORTHUNE_BUILD_DIR
  // The picture is written for looking at, in builds that name a directory; no check reads it.
  std::filesystem::create_directories(std::string(VORTHUNE_BUILD_DIR) + "/screenshots");
  img.writePng(std::string(VORTHUNE_BUILD_DIR) + "/screenshots/hallowmere_night_rain_passes.png");
#endif
  // The lamp set at (20, 14) is in view, so room for its beams must have been made by now.
  EXPECT_GT(h.layer->beamCapacity(), 0u);
}

}  // namespace
}  // namespace vorthune::haunt_analysis_test
