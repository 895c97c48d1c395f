// The ward ring as drawn: which glyph cells show a rune, the runes' art, the
// sparks' pacing and caps, their lights, the night-fill mask the compositor
// paints through, and what day and night do to the shadow and the glow.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "client/ambient/ambient_scene_recorder.h"
#include "components/game/ambient/ward_glyph_layer.h"
#include "components/game/sfx/sfx.h"
#include "platform/gfx/canvas.h"
#include "client/lighting/sfx_view_of.h"

namespace vorthune::ward_glyph_layer_test {
namespace {

using engine::gfx::Rect;
// Floors 100, 101 and 401 serve below as the ones without a ring.
constexpr int64_t kLanternfall = 400;

// The result refers to the ring the list points at, not to the returned list, so tests may hold it
// after the list is gone. An empty list fails at at(0) rather than reading past the end.
const WardRing& ring() { return *WardGlyphs::onFloor(kLanternfall).at(0); }

// The left side of the Lanternfall ring, x = 134, in view.
struct Ward {
  LayerMatrix water{200, 200}, obstacles{200, 200};
  std::shared_ptr<AmbientSceneRecorder> scene = std::make_shared<AmbientSceneRecorder>();
  // These references alias fields of the scene the layer shares, so a plain assignment such as
  // w.night = 1 changes what the layer reads next. They are bound from scene, which therefore has
  // to be declared above them.
  bool& enhanced = scene->enhanced;
  int& level = scene->level;
  double& night = scene->night;
  LightSources lights;
  Rect& view = scene->shownView;
  // Declared last so that it is destroyed first: it was given the address of lights, which must
  // outlive it.
  std::shared_ptr<WardGlyphLayer> layer;

  Ward() {
    // With 16 px tiles the view runs from row 1560 / 16 = 97.5 to row 1800 / 16 = 112.5, so rows
    // 97 to 112 touch it. Many row numbers and counts below follow from this rectangle; moving it
    // means working them out again.
    view = Rect::fromLTWH(2100, 1560, 427, 240);
    haveLayers(true);
    layer = std::make_shared<WardGlyphLayer>(scene, &lights, 7);
  }
  void haveLayers(bool have) {
    // A null pointer stands for a layer that is not there, which is different from a layer whose
    // tiles are all clear.
    scene->waterRows = have ? &water : nullptr;
    scene->obstacleRows = have ? &obstacles : nullptr;
  }
  void run(double seconds, double dt = 1.0 / 60) {
    // The small slack absorbs the rounding of the summed steps. Sixty times 1/60 can end just
    // below 1, and without the slack run(1) could then make a 61st update.
    for (double t = 0; t < seconds - 1e-9; t += dt) layer->update(dt);
  }
};

TEST(WardGlyphs, OnlyLanternfallCarriesARingAndItsPathIsTheRoundedSquare) {
  EXPECT_TRUE(WardGlyphs::onFloor(100).empty());
  EXPECT_TRUE(WardGlyphs::onFloor(401).empty());
  ASSERT_EQ(WardGlyphs::onFloor(kLanternfall).size(), 1u);
  // The length equals 132 + 9 pi, which fits four straight runs of 33 tiles and four quarter arcs
  // of radius 4.5. Path coordinates are in tiles, and 84.5 is the middle of row 84.
  EXPECT_NEAR(ring().outlineLength(), 160.27433388230813, 1e-9);
  const auto [x0, y0] = ring().pointAt(0);
  EXPECT_DOUBLE_EQ(x0, 139);
  EXPECT_DOUBLE_EQ(y0, 84.5);
  const auto [xw, yw] = ring().pointAt(-1);  // wraps to the end of the last arc
  const auto [xe, ye] = ring().pointAt(160.27433388230813 - 1);
  EXPECT_NEAR(xw, xe, 1e-9);
  EXPECT_NEAR(yw, ye, 1e-9);
}

TEST(WardGlyphLayer, AFloorWithoutRingsRegistersNothingAndAFloorChangeTakesEverythingBack) {
  Ward w;
  w.layer->setFloor(100);
  EXPECT_FALSE(w.layer->hasWards());
  EXPECT_EQ(w.lights.darknessMaskPainterCount(), 0u);
  w.run(1);
  EXPECT_TRUE(w.layer->viewCells().empty());

  w.layer->setFloor(kLanternfall);
  w.layer->setFloor(kLanternfall);
  EXPECT_TRUE(w.layer->fxActive());
  EXPECT_EQ(w.lights.darknessMaskPainterCount(), 1u) << "one painter however often the floor is set";
  // Time has to pass before anything can be counted, since sparks build up gradually. The
  // registered lights are a full pool and not one per spark: a light without a spark stays
  // registered at radius 0.
  w.run(3);
  EXPECT_GT(w.layer->sparks().count(), 0u);
  EXPECT_EQ(w.lights.lights().size(), WardGlyphLayer::kMaxLights);

  // Lights and mask painter sit in a registry that outlives the floor, so the layer has to take
  // its own entries out when the new floor has no ring.
  w.layer->setFloor(101);
  EXPECT_TRUE(w.lights.lights().empty());
  EXPECT_EQ(w.lights.darknessMaskPainterCount(), 0u);
  EXPECT_EQ(w.layer->sparks().count(), 0u);

  w.layer->setFloor(kLanternfall);
  w.run(3);
  EXPECT_FALSE(w.lights.lights().empty());
  // Removal has to clean up the same way while the ring's floor is still set, because the registry
  // may go on being used after the layer is gone.
  w.layer->onRemove();
  EXPECT_TRUE(w.lights.lights().empty());
  EXPECT_EQ(w.lights.darknessMaskPainterCount(), 0u);
}

TEST(WardGlyphLayer, CellsUnderWaterOrObstaclesShowNothingAndMissingLayersStayUncached) {
  Ward w;
  w.layer->setFloor(kLanternfall);
  const size_t all = ring().cells().size();
  // Asking while the layers are missing must not fill the cache. If it did, the full count would
  // stick and the two covered cells set below would still be drawn.
  w.haveLayers(false);
  EXPECT_EQ(w.layer->drawnCells().size(), all) << "a missing layer counts as clear";
  w.haveLayers(true);
  w.water.set(134, 100, 5800);
  w.obstacles.set(134, 101, 4203);
  const auto& drawn = w.layer->drawnCells();
  EXPECT_EQ(drawn.size(), all - 2) << "computed again once the layers are there";
  for (const WardCell& c : drawn) EXPECT_FALSE(c.x == 134 && (c.y == 100 || c.y == 101));
  // Tiles changed after the first full computation have no effect, so a test must set its water
  // and obstacles before it asks for drawn cells with both layers present.
  w.water.set(134, 102, 5800);
  EXPECT_EQ(w.layer->drawnCells().size(), all - 2) << "cached per floor once both layers exist";

  // A step of zero refreshes the cells in view without moving the clock.
  w.layer->update(0);
  std::set<int64_t> ys;
  for (const WardCell& c : w.layer->viewCells()) {
    EXPECT_EQ(c.x, 134);
    ys.insert(c.y);
  }
  // The set drops repeats, so equal sizes show that no row is listed twice. Two of the 21 rows
  // from 95 to 115 are covered, which leaves 19.
  EXPECT_EQ(ys.size(), w.layer->viewCells().size());
  EXPECT_EQ(*ys.begin(), 95) << "the view's rows widened by two tiles";
  EXPECT_EQ(*ys.rbegin(), 115);
  EXPECT_FALSE(ys.count(100) || ys.count(101));
}

TEST(WardGlyphArt, FourRunesOfTheirOwnPixelsAndEachCellKeepsOne) {
  const auto r0 = WardGlyphArt::runePixels(0);
  ASSERT_GE(r0.size(), 2u);
  EXPECT_EQ(r0[0], (std::pair<int, int>{7, 2}));
  EXPECT_EQ(r0[1], (std::pair<int, int>{8, 2}));
  // The rune index wraps by four in both directions, so 4 and -4 name rune 0 again.
  EXPECT_EQ(WardGlyphArt::runePixels(4), r0);
  EXPECT_EQ(WardGlyphArt::runePixels(-4), r0);
  const size_t counts[] = {32, 20, 38, 28};
  for (int r = 0; r < 4; ++r) {
    const auto px = WardGlyphArt::runePixels(r);
    EXPECT_EQ(px.size(), counts[r]) << r;
    for (const auto& [col, row] : px) {
      EXPECT_GE(row, 2);
      EXPECT_LE(row, 12);
      EXPECT_GE(col, 3);
      EXPECT_LE(col, 12);
    }
  }
  Ward w;
  const engine::gfx::Image* img = w.layer->ensureRunes();
  ASSERT_NE(img, nullptr);
  // Four runes of 16 px lie side by side, 64 px in all. Column 4 of rune 1 is therefore x = 16 + 4
  // = 20, and column 12 of rune 3 is x = 48 + 12 = 60.
  EXPECT_EQ(img->width(), 64);
  EXPECT_EQ(img->height(), 16);
  EXPECT_EQ(img->pixel(16 * 1 + 4, 2).alpha(), 255) << "rune 1, row 2, column 4";
  EXPECT_EQ(img->pixel(16 * 1 + 5, 2).alpha(), 0);
  EXPECT_EQ(img->pixel(16 * 3 + 12, 12).alpha(), 255);
  EXPECT_EQ(w.layer->ensureRunes(), img) << "made once";

  std::set<int> seen;
  for (const TileXY& c : ring().cells()) {
    const int r = WardGlyphArt::runeAt(c.x, c.y);
    // The choice depends on the tile's coordinates alone, so a cell keeps its rune from frame to
    // frame and whatever the order in which cells are visited.
    EXPECT_EQ(r, int(HallowmereHaunt::_hash(c.x, c.y, 29) % 4));
    seen.insert(r);
    for (double t : {0.0, 0.7, 13.1}) {
      const double p = WardGlyphArt::cellPulse(c.x, c.y, t);
      EXPECT_GE(p, 0.55);
      EXPECT_LE(p, 1.0);
    }
  }
  EXPECT_EQ(seen.size(), 4u) << "the ring shows all four runes";
}

TEST(WardSparks, GrowAtAThirdOfTheTargetASecondTowardsTheViewCellsCappedAtNinetySix) {
  std::vector<const WardRing*> rings{&ring()};
  // Takes the first n cells of the ring without a bounds check, so the ring must have at least 160
  // cells for the largest fixed case.
  auto cellsOf = [&](size_t n) {
    std::vector<WardCell> out;
    for (size_t i = 0; i < n; ++i) out.push_back({0, ring().cells()[i].x, ring().cells()[i].y});
    return out;
  };
  struct Case {
    size_t cells;
    double k;
    // The target is cells times k, capped at 96, and a third of it appears per second. For 40
    // cells at k 0.6 that is 24, so 8 after a second; for 160 at 0.6 it is 96, so 32.
    size_t afterOneSecond, target;
  } cases[] = {{40, 1, 13, 40}, {40, 0.6, 8, 24}, {96, 1, 32, 96}, {160, 0.6, 32, 96}, {ring().cells().size(), 1, 32, 96}};
  for (const Case& c : cases) {
    WardSparks sparks(3);
    const auto cells = cellsOf(c.cells);
    for (int f = 0; f < 60; ++f) sparks.update(rings, cells, 1.0 / 60, c.k);
    // The slack of one covers fractions: 40 / 3 is 13.33, and sparks come whole.
    EXPECT_NEAR(double(sparks.count()), double(c.afterOneSecond), 1.0) << c.cells << " cells at k " << c.k;
    // The highest count over ten seconds is compared, not the last one, because sparks die and are
    // replaced and the count may dip at any single moment. Equality also shows that the cap was
    // not passed in that time.
    size_t most = 0;
    for (int f = 0; f < 600; ++f) {
      sparks.update(rings, cells, 1.0 / 60, c.k);
      most = std::max(most, sparks.count());
    }
    EXPECT_EQ(most, c.target) << c.cells << " cells at k " << c.k;
  }
  WardSparks sparks(3);
  const auto cells = cellsOf(40);
  sparks.update(rings, cells, 1, 1);
  ASSERT_GT(sparks.count(), 0u);
  sparks.update(rings, {}, 0.5, 1);
  const size_t left = sparks.count();
  // These 300 frames last 5 seconds, longer than the longest life of 4.6, so even the youngest
  // spark has run out.
  for (int f = 0; f < 300; ++f) sparks.update(rings, {}, 1.0 / 60, 1);
  EXPECT_EQ(sparks.count(), 0u) << "without view cells the sparks only age out";
  EXPECT_GT(left, 0u);
}

TEST(WardSparks, StartAtTheNearestPointOfThePathRiseAndFade) {
  // The distance is measured to the middle of the tile: 150.5 - 139 = 11.5.
  EXPECT_DOUBLE_EQ(WardSparks::nearestS(ring(), 150, 84), 11.5) << "top run: x = 139 + s";
  // The top-left corner cell lies on the last arc; the point found is within
  // half a step of the true nearest.
  for (const TileXY& c : ring().cells()) {
    const double s = WardSparks::nearestS(ring(), c.x, c.y);
    const auto [px, py] = ring().pointAt(s);
    EXPECT_LT(std::hypot(px - (double(c.x) + 0.5), py - (double(c.y) + 0.5)), 0.75) << c.x << "," << c.y;
  }
  WardSparks sparks(11);
  std::vector<const WardRing*> rings{&ring()};
  std::set<int> directions;
  // Spawning directly leaves every spark at age zero, so its starting values can be checked before
  // an update moves it.
  for (int i = 0; i < 40; ++i) sparks.spawn(0, ring(), 150, 84);
  for (size_t i = 0; i < sparks.count(); ++i) {
    EXPECT_DOUBLE_EQ(sparks.s[i], 11.5);
    EXPECT_GE(std::abs(sparks.speed[i]), 0.35);
    EXPECT_LE(std::abs(sparks.speed[i]), 1.25);
    EXPECT_GE(sparks.life[i], 2.2);
    EXPECT_LE(sparks.life[i], 4.6);
    EXPECT_DOUBLE_EQ(sparks.brightness(i), 0) << "born dark";
    directions.insert(sparks.speed[i] > 0 ? 1 : -1);
    const auto [x, y] = sparks.positionOf(i, rings);
    // A spark may stray a little from the path, by up to 0.19 tiles across and 0.13 down, hence
    // bounds rather than exact values.
    EXPECT_NEAR(x, 150.5, 0.19);
    EXPECT_NEAR(y, 84.5, 0.13);
  }
  EXPECT_EQ(directions.size(), 2u) << "either way round";
  // The step outlasts the lift but is shorter than the shortest life of 2.2, so all sparks are
  // still there. At the top speed of 1.25 a spark moves 1.125 tiles, which keeps it on the
  // straight top run, where the path's y stays 84.5.
  sparks.update(rings, {}, 0.9, 1);
  for (size_t i = 0; i < sparks.count(); ++i) {
    const auto [x, y] = sparks.positionOf(i, rings);
    EXPECT_LT(y, 84.5 - sparks.rise[i] + 0.13) << "lifted off the ring after 0.8 s";
    EXPECT_GT(sparks.brightness(i), 0);
  }
}

TEST(WardGlyphLayer, LightsFollowSparksWithinTheBudgetAndGoWhenEnhancedLightingIsOff) {
  Ward w;
  w.layer->setFloor(kLanternfall);
  w.run(4);
  ASSERT_GE(w.layer->sparks().count(), 10u);
  const auto& lights = w.layer->sparkLights();
  ASSERT_EQ(lights.size(), 24u);
  size_t lit = 0;
  for (const auto& l : lights) {
    EXPECT_EQ(l.light->baseColor, 0x384FF5DCu);
    EXPECT_TRUE(l.light->applyHue);
    if (l.light->radius > 0) {
      ++lit;
      EXPECT_GE(l.light->radius, 0.35 * 0.8 - 1e-9);
      EXPECT_LE(l.light->radius, 0.8 + 1e-9);
    }
  }
  size_t inView = 0;
  // Spark positions are in tiles and are multiplied by 16 for this test. The widened view spans
  // 2068 to 2559 across and 1528 to 1832 down, with the right and bottom edges left out.
  const Rect cull = w.view.inflate(32);
  for (size_t i = 0; i < w.layer->sparks().count(); ++i) {
    const auto [x, y] = w.layer->sparks().positionOf(i, w.layer->rings());
    inView += x * 16 >= cull.left && x * 16 < cull.right && y * 16 >= cull.top && y * 16 < cull.bottom;
  }
  EXPECT_EQ(lit, std::min<size_t>(24, inView)) << "sparks that ran out of view give their light back";

  w.level = 1;
  // The new level takes effect through updates, so some frames must run before the lit lights are
  // counted again.
  w.run(0.5);
  lit = 0;
  for (const auto& l : lights) lit += l.light->radius > 0;
  EXPECT_EQ(lit, 10u) << "ten lights below detail level 2";

  // Changing the flag does nothing by itself; fxActive reads it directly, and one update is run
  // before sparks and lights are expected to be gone.
  w.enhanced = false;
  EXPECT_FALSE(w.layer->fxActive());
  w.layer->update(1.0 / 60);
  EXPECT_EQ(w.layer->sparks().count(), 0u);
  EXPECT_TRUE(w.lights.lights().empty());
  EXPECT_EQ(w.lights.darknessMaskPainterCount(), 1u) << "the runes and the mask do not need the switch";
}

TEST(WardGlyphLayer, RunesCastAShadowByDayAndTheGlowRisesAtNight) {
  Ward w;
  w.layer->setFloor(kLanternfall);
  w.layer->update(0.25);
  auto img = engine::gfx::Image::create(427, 240);
  engine::gfx::Canvas canvas(img);
  // Moves the view's corner to the image's corner, so that drawing in world pixels lands inside
  // the 427 by 240 picture.
  canvas.translate(-w.view.left, -w.view.top);
  ASSERT_EQ(w.layer->viewCells().size(), 21u) << "rows 95..115";
  const size_t cells = 16;  // rows 97..112 touch the view itself

  w.night = 0;
  w.layer->render(canvas);
  // All shadows come before all runes, so a shadow at index i belongs to the rune at index cells +
  // i.
  ASSERT_EQ(w.layer->runeColours().size(), 2 * cells) << "a shadow and a rune per cell in view";
  // Rows 95 and 96 lie in the margin and are not drawn, so the third view cell is the first one
  // rendered.
  const WardCell& c0 = w.layer->viewCells()[2];
  ASSERT_EQ(c0.y, 97);
  const double p0 = WardGlyphArt::cellPulse(c0.x, c0.y, w.layer->time());
  // The tolerance is one step of an 8-bit alpha channel.
  EXPECT_NEAR(w.layer->runeColours()[0].opacity(), 0.55 * p0, 1.0 / 255 + 1e-9);
  // The shadow lies one pixel below its rune: 97 * 16 + 1 = 1553 against 1552.
  EXPECT_DOUBLE_EQ(w.layer->runeTransforms()[0].ty, double(c0.y) * 16 + 1);
  EXPECT_NEAR(w.layer->runeColours()[cells].opacity(), 0.9 * p0, 1.0 / 255 + 1e-9);
  EXPECT_DOUBLE_EQ(w.layer->runeTransforms()[cells].ty, double(c0.y) * 16);
  const int rune = WardGlyphArt::runeAt(c0.x, c0.y);
  EXPECT_DOUBLE_EQ(w.layer->runeSources()[cells].left, 16.0 * rune);

  w.layer->glow()->render(canvas);
  // The glow keeps the cells whose centre lies within 32 px of the view:
  // rows 95..113, so the cell of row 97 is its third sprite.
  const auto& noon = w.layer->glow()->glows();
  // Cell centres decide here: row 95 has 95 * 16 + 8 = 1528, just inside the margin, and row 114
  // has 1832, just outside. Rows 95 to 113 make 19 glows.
  ASSERT_GE(noon.size(), 19u);
  EXPECT_NEAR(noon.colours()[2].opacity(), 0.05 * p0, 1.0 / 255 + 1e-9);

  w.night = 1;
  w.layer->render(canvas);
  EXPECT_EQ(w.layer->runeColours().size(), cells) << "no shadow at full night";
  w.layer->glow()->render(canvas);
  EXPECT_NEAR(w.layer->glow()->glows().colours()[2].opacity(), 0.21 * p0, 1.0 / 255 + 1e-9);

  // No update runs after this, so both renders have to read the flag themselves.
  w.enhanced = false;
  w.layer->glow()->render(canvas);
  EXPECT_TRUE(w.layer->glow()->glows().isEmpty()) << "no glow without enhanced lighting";
  w.layer->render(canvas);
  EXPECT_EQ(w.layer->runeColours().size(), cells) << "the runes stay";
}

TEST(WardGlyphLayer, TheCompositorsNightFillOpensRoundTheRunes) {
  Ward w;
  SfxViewOf sfxView{w.view};
  Sfx sfx(&sfxView);
  // A separate copy of the scene carries the full night, so w's own scene keeps its setting.
  auto full = std::make_shared<AmbientSceneRecorder>(*w.scene);
  full->night = 1;
  WardGlyphLayer layer(full, &sfx, 0);
  sfx.setFloorLighting(0);
  sfx.setNightOverlay(0.9, true);
  // Both pictures go through the same layer and compositor and differ only in the floor. The
  // warded one is made last, which leaves its painter registered for the count below.
  auto night = [&](bool wards) {
    layer.setFloor(wards ? kLanternfall : 100);
    layer.update(0);
    auto img = engine::gfx::Image::create(427, 240);
    engine::gfx::Canvas canvas(img);
    canvas.translate(-w.view.left, -w.view.top);
    sfx.renderForView(canvas, w.view);
    return img;
  };
  const auto plain = night(false);
  const auto warded = night(true);
  EXPECT_EQ(sfx.darknessMaskPainterCount(), 1u);
  // The middle of cell (134, 100) in image pixels: 2152 - 2100 = 52 across and 1608 - 1560 = 48
  // down. The comparison point 120 px to the right is 7.5 tiles away, inside the ring and off its
  // glyphs.
  const int cx = int(134 * 16 + 8 - w.view.left), cy = int(100 * 16 + 8 - w.view.top);
  EXPECT_GT(plain.pixel(cx, cy).alpha(), 200);
  EXPECT_LT(warded.pixel(cx, cy).alpha(), plain.pixel(cx, cy).alpha() - 60) << "a hole at the glyph";
  EXPECT_EQ(warded.pixel(cx + 120, cy).alpha(), plain.pixel(cx + 120, cy).alpha()) << "the fill elsewhere stays";
}

}  // namespace
}  // namespace vorthune::ward_glyph_layer_test
