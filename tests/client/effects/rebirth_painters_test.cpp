// The rebirth pillar, the great light, the body aura painters and the
// shield's foot stomp.
#include "client/creatures/creature_fixture.h"
#include "components/game/animation/blood_aura.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/character_auras.h"
#include "components/game/appearance/unique_gear_looks.h"
#include "components/game/animation/rebirth_effect.h"
#include "effects_fixture.h"
#include "sim/protocol/event_build.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;

namespace rebirth_painters_test {

// A creature floor tied to a stage, as present needs both: the world says which floor is viewed,
// and the effects go to the combat layer.
struct Rebirths : ::testing::Test {
  FxStage s;
  creature_test::CreatureFloor floor;
  std::optional<int64_t> viewed = 1;
  void SetUp() override {
    floor.creatureWorld->on.viewFloorId = [this] { return viewed; };
    floor.creatures->combatFxLayer = s.layer.get();
    s.game->world().add(floor.creatures);
    s.pump(0);
  }
  // Effects come out in the order of the layer's children, which the test below relies on to find
  // the arrival last.
  std::vector<std::shared_ptr<RebirthHolyEffect>> shown() {
    std::vector<std::shared_ptr<RebirthHolyEffect>> out;
    for (const auto& c : s.layer->children())
      if (auto r = std::dynamic_pointer_cast<RebirthHolyEffect>(c)) out.push_back(r);
    return out;
  }
  // A light may hang on the layer or on the creatures component, so both are searched. Counting
  // one of them would miss a light put on the other.
  size_t lights() {
    size_t n = 0;
    for (const auto* parent : {static_cast<engine::e2d::Component*>(s.layer.get()),
                               static_cast<engine::e2d::Component*>(floor.creatures.get())})
      for (const auto& c : parent->children())
        if (auto* fx = dynamic_cast<FxComponent*>(c.get()); fx && fx->isTransientLight()) ++n;
    return n;
  }
};

TEST_F(Rebirths, OnlyAMoveFromAShownFloorShowsADeparture) {
  // An arrival is shown when the floor is in view. A departure joins it only for a move from
  // another tile of a viewed floor: an origin on floor 0 adds none, though its tile differs. Floor
  // 55 is not the viewed floor 1, so even a move there shows nothing.
  struct Case {
    const char* name;
    int64_t floor, x, y, fromFloor, fromX, fromY;
    size_t effects;
  } cases[] = {
      {"in place", 1, 3, 3, 1, 3, 3, 1},
      {"from floor 0", 1, 3, 3, 0, 9, 9, 1},
      {"moved", 1, 3, 3, 1, 8, 8, 2},
      {"on an unshown floor", 55, 3, 3, 55, 8, 8, 0},
  };
  for (const auto& c : cases) {
    ReincarnationEvent e;
    e.floorId = c.floor;
    e.tileX = c.x;
    e.tileY = c.y;
    e.fromFloorId = c.fromFloor;
    e.fromTileX = c.fromX;
    e.fromTileY = c.fromY;
    // Compared with a count taken just before, since lights of earlier cases may still be burning;
    // only the rebirth effects are cleared after a case.
    const size_t lightsBefore = lights();
    RebirthHolyEffect::present(*floor.creatures, e);
    s.pump(0);
    auto fx = shown();
    EXPECT_EQ(fx.size(), c.effects) << c.name;
    if (c.effects == 0) {
      EXPECT_EQ(lights(), lightsBefore) << c.name << ": no light either";
    }
    if (!fx.empty()) {
      EXPECT_TRUE(fx.back()->arrival()) << c.name << ": the arrival comes last";
    }
    // Cleared for the next row, which would otherwise count these effects as its own; the empty
    // pass makes the removal take effect.
    for (auto& f : fx) f->removeFromParent();
    s.pump(0);
  }
}

TEST(Rebirth, ThePictureStepsTwelveTimesASecond) {
  RebirthHolyEffect e(0, 0, true);
  // Time is cut to twelfths of a second: 0.34 x 12 = 4.08 and 0.41 x 12 = 4.92 both fall in frame
  // 4. The next frame would begin at 5 / 12, about 0.417 s.
  e.update(0.34);
  // The update only moves the clock; the rectangles are made here, so the batch is read after this
  // call.
  e.buildFrame();
  const size_t first = e.batch().size();
  const double stepped = e.steppedTime();
  e.update(0.07);  // 0.41 s: still the fourth frame
  e.buildFrame();
  EXPECT_EQ(e.batch().size(), first) << "within one twelfth";
  EXPECT_EQ(e.steppedTime(), stepped);
  EXPECT_GT(first, 100u);
  // The first three numbers are start, peak and end, the last is the time: 0 at 0.15, 1 at 0.7 and
  // 0 again at 3.0.
  EXPECT_EQ(RebirthHolyEffect::pulse(0.15, 0.7, 3.0, 0.15), 0);
  EXPECT_EQ(RebirthHolyEffect::pulse(0.15, 0.7, 3.0, 0.7), 1);
  EXPECT_EQ(RebirthHolyEffect::pulse(0.15, 0.7, 3.0, 3.0), 0);
  // A cell is lit when the level is above its threshold in sixteenths. 0.01 is above 0 / 16, while
  // 5 / 16 only equals the threshold of 5 and leaves the cell dark.
  EXPECT_TRUE(RebirthHolyEffect::lit(0, 0, 0.01)) << "B(0, 0) is 0";
  EXPECT_FALSE(RebirthHolyEffect::lit(3, 3, 5.0 / 16)) << "B(3, 3) is 5";
  // Cells left of or above the origin have negative coordinates. -1 must wrap to 3 in the pattern
  // of four, where the plain remainder in C++ would give -1.
  EXPECT_EQ(RebirthHolyEffect::lit(-1, -1, 0.4), RebirthHolyEffect::lit(3, 3, 0.4)) << "two's-complement modulo";
}

TEST(Rebirth, TheFrameImageShowsTheRectanglesPixelForPixel) {
  struct Case {
    double scale, x, y;
  };
  // Whole and fractional device origins (none on a pixel's half, where
  // rounding may go either way).
  const Case cases[] = {{3, 150, 420}, {3, 151.4, 420.2}, {2, 100.3, 300.6}, {1, 60, 160}};
  for (bool arrival : {true, false}) {
    RebirthHolyEffect e(0, 0, arrival);
    double age = 0;
    for (double at : {0.3, 0.42, 0.9, 1.3}) {
      // The update takes the time passed and not an age, so the steps are 0.3, 0.12, 0.48 and 0.4
      // s.
      e.update(at - age);
      age = at;
      for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << (arrival ? "arrival" : "departure") << " at " << at << " s, scale "
                                        << k.scale << " at " << k.x << "," << k.y);
        const engine::gfx::Matrix m{k.scale, 0, 0, k.scale, k.x, k.y};
        e.buildFrame();
        // A copy is flushed for the reference, so that the effect's own batch is still whole when
        // it renders itself.
        RectBatch rects = e.batch();
        const size_t queued = rects.size();
        const auto oneByOne = fxDrawnNow(360, 580, m, [&](engine::gfx::Canvas& c) { rects.flush(c, {}); });
        const auto asImage = fxDrawnNow(360, 580, m, [&](engine::gfx::Canvas& c) { e.render(c); });
        // Exact, with no tolerance: the image is only a faster way to put down the same
        // rectangles.
        EXPECT_EQ(asImage.toRgba(), oneByOne.toRgba());
        EXPECT_EQ(e.batch().size(), queued) << "the batch stays for the next render";
      }
    }
  }
}

TEST(Rebirth, TheGlowTakesThePicture) {
  FxStage s;
  auto e = std::make_shared<RebirthHolyEffect>(2, 2, false);
  s.add(e);
  s.pump(0.3);
  EXPECT_TRUE(e->hasGlow());
  EXPECT_FALSE(fxAnyInk(fxDraw(*e, 64, 64)));
  // Turned off before the second effect is made, so that one has no glow to hand its picture to.
  s.glows.on = false;
  auto plain = std::make_shared<RebirthHolyEffect>(2, 2, false);
  s.add(plain);
  s.pump(0.3);
  auto img = engine::gfx::Image::create(96, 160);
  engine::gfx::Canvas c(img);
  // The origin is set low in a tall image, which leaves most of the height above it for the
  // pillar.
  c.translate(40, 120);
  plain->render(c);
  EXPECT_TRUE(fxAnyInk(img));
}

TEST(GreatLight, VioletOnTheCanvasGoldUnderTheGlow) {
  FxStage s;
  auto body = std::make_shared<FxAnchor>(Vector2{60, 60}, 10);
  s.add(body);
  s.glows.on = false;
  auto plain = std::make_shared<GreatLightEffect>(body);
  s.add(plain);
  s.pump(0.2);
  const auto px = fxDraw(*plain, 32, 32).toRgba();
  // Counts drawn pixels with more blue than green. A gold look has more green than blue, so it
  // would not be counted.
  int violet = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    if (px[i + 3] && px[i + 2] > px[i + 1]) ++violet;
  EXPECT_GT(violet, 0);
  s.glows.on = true;
  auto glowing = std::make_shared<GreatLightEffect>(body);
  s.add(glowing);
  // The last entry belongs to the effect just added. The first was made with the glow off, and its
  // violet is used on the canvas only.
  EXPECT_EQ(s.glows.bloomPalettes.back(), GlowPalette::gold());
  EXPECT_EQ(s.glows.blooms.back(), BloomKind::radiant);
}

// ---- painters ---------------------------------------------------------------------------

TEST(Painters, CracklesAndSweepsKeepTheirWindows) {
  struct Crackle {
    double t;
    int alpha;
  } crackles[] = {{2.9, 0}, {3.0, 125}, {0.82, 0}, {0.83, 0}};
  for (const auto& c : crackles) EXPECT_EQ(UniqueWeaponCracklingEffect::alphaAt(c.t), c.alpha) << c.t;
  const Vector2 body{16, 32};
  // The ring is still there at 1.05 and gone at 1.06. Its alpha has fallen from 245 to 55 by then
  // and not to 0, so it is the window that ends it and not the fade. At 1.05 it sits at 0.48 x 32
  // = 15.36 px.
  const auto top = UniqueArmorAuraEffect::ringAt(body, 1.05);
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->y, 0.48 * 32, 1e-9);
  EXPECT_EQ(top->alpha, 55);
  EXPECT_FALSE(UniqueArmorAuraEffect::ringAt(body, 1.06));
  EXPECT_EQ(UniqueArmorAuraEffect::ringAt(body, 0)->alpha, 245);
}

TEST(Painters, RageBurnsByItsShareOfTheMaximum) {
  EXPECT_NEAR(RageAuraEffect::radiusFor(10, 30), 14.88, 1e-9) << "over the maximum: intensity 1";
  // A zero in either place gives intensity 0, so a share with nothing to divide by cannot bring
  // infinity or NaN into the radius.
  EXPECT_EQ(RageAuraEffect::intensity(10, 0), 0);
  EXPECT_EQ(RageAuraEffect::intensity(0, 5), 0);
  auto img = engine::gfx::Image::create(32, 32);
  engine::gfx::Canvas c(img);
  RageAuraEffect::paint(c, {16, 16}, 0, 1, 5);
  EXPECT_FALSE(fxAnyInk(img));
  // Painted on the same image, which the call before left empty, so the ink found now comes from
  // this call alone.
  RageAuraEffect::paint(c, {16, 16}, 10, 1, 5);
  EXPECT_TRUE(fxAnyInk(img));
}

// ---- stomp ------------------------------------------------------------------------------

TEST(Stomp, TheSameSpotStampsTheSameStars) {
  // The stars are rolled from the position and not from a running source of chance, so asking
  // twice for one spot gives equal stars, and a spot one tile over gives others.
  const auto a = MagicShieldFootStompEffect::rollStars({24, 40});
  const auto b = MagicShieldFootStompEffect::rollStars({24, 40});
  const auto other = MagicShieldFootStompEffect::rollStars({40, 40});
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].angle, b[i].angle);
  EXPECT_NE(a[0].distance, other[0].distance);
}

TEST(Stomp, ARemotePlayerStompsOnShortStepsAtMostEveryFifteenHundredths) {
  // The tracker remembers the last position and the time since the last stomp, so the steps build
  // on each other and their order matters.
  RemoteStompTracker t;
  EXPECT_FALSE(t.step(0.1, {0, 0}, true, true, true)) << "no previous tile";
  EXPECT_TRUE(t.step(0.1, {32, 0}, true, true, true)) << "two tiles: one stomp";
  EXPECT_FALSE(t.step(0.2, {80, 0}, true, true, true)) << "three tiles: a teleport";
  // One tile from 80, not four from 32: the refused jump still became the new previous position.
  // The 0.2 s of that step count as well, which makes 0.3 s.
  EXPECT_TRUE(t.step(0.1, {96, 0}, true, true, true)) << "0.3 s after the last stomp";
  EXPECT_FALSE(t.step(0.1, {112, 0}, true, true, true)) << "0.1 s after it";
  // 0.2 s have passed since the last stomp and the step is one tile, so only the player being dead
  // can refuse it.
  EXPECT_FALSE(t.step(0.1, {128, 0}, false, true, true)) << "a dead player leaves none";
}

TEST(Stomp, StepsEveryTenthLeaveAMarkEveryOtherStep) {
  RemoteStompTracker t;
  t.step(0.1, {0, 0}, true, true, true);
  int marks = 0;
  // After a mark, the next step comes at 0.1 s, under the 0.15 s needed, and the one after at 0.2
  // s. Steps 1, 3, 5, 7 and 9 leave marks, five of the ten.
  for (int i = 1; i <= 10; ++i)
    if (t.step(0.1, {16.0 * i, 0}, true, true, true)) ++marks;
  EXPECT_EQ(marks, 5);
  RemoteStompTracker off;
  // Steps of 0.2 s and one tile satisfy both time and distance, so the missing shield is the only
  // reason left for no mark.
  off.step(0.2, {0, 0}, true, true, false);
  EXPECT_FALSE(off.step(0.2, {16, 0}, true, true, false)) << "no shield, no mark";
}

TEST(Stomp, RingsStartAtTheirRadiiAndTheGlowTakesThemOver) {
  FxStage s;
  auto stomp = std::make_shared<MagicShieldFootStompEffect>(Vector2{40, 40});
  s.add(stomp);
  EXPECT_TRUE(stomp->hasGlow());
  EXPECT_FALSE(fxAnyInk(fxDraw(*stomp, 32, 32)));
  // The stomp's life is over by 0.38 s, and the empty pass after it carries out the removal.
  s.pump(0.38);
  s.pump(0);
  EXPECT_FALSE(stomp->parent());
}

}  // namespace rebirth_painters_test
