// Gains and level-up popups, teleport pads with their labels, warp stones
// and the teleport burst.
#include <cmath>

#include "components/game/animation/gain_popups.h"
#include "components/game/animation/teleport_pads.h"
#include "effects_fixture.h"
#include "platform/gfx/gfx_test_util.h"
#include "platform/engine2d/sprite.h"
#include "platform/gfx/smooth_image_blit.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;
using engine::gfx::Rect;

namespace gains_pads_test {

TEST(Gains, JewelColoursDeepenFromOneToNine) {
  const auto light = CurrencyPickupHudColors::forJewel(8504, 1);
  const auto deep = CurrencyPickupHudColors::forJewel(8504, 9);
  // Both are optionals and are dereferenced below, so the test stops here if one is empty.
  ASSERT_TRUE(light && deep);
  EXPECT_EQ(light->fill, (GainRgb{200, 160, 255}));
  EXPECT_EQ(deep->fill, (GainRgb{120, 40, 200}));
  EXPECT_EQ(CurrencyPickupHudColors::forJewel(8504, 40), deep) << "nine or more: the deepest";
  // Five is the middle amount, (5 - 1) / (9 - 1) = 0.5, so this checks a blended colour and not
  // one of the ends, and does so for the other jewel.
  EXPECT_EQ(CurrencyPickupHudColors::forJewel(8505, 5)->glow, (GainRgb{255, 180, 213}));
  // An id that is no jewel, an amount of zero and a negative amount each give no colours at all.
  struct Case {
    int64_t id, amount;
  } none[] = {{8000, 3}, {8504, 0}, {8505, -2}};
  for (const auto& c : none) EXPECT_FALSE(CurrencyPickupHudColors::forJewel(c.id, c.amount)) << c.id;
}

TEST(Gains, CoinNumbersStayWhereTheyStartedAndStepPerUpdate) {
  std::vector<GoldGainAnimation> gold;
  std::vector<ExperienceGainAnimation> xp;
  const Vector2 spot{40, 40};
  for (int i = 0; i < 3; ++i) gold.emplace_back(5, spot, CurrencyMetal::gold);
  // Each number starts 3 px above its spot, and pickups at the same spot are not pushed apart.
  for (const auto& g : gold) EXPECT_EQ(g.worldPosition, Vector2(40, 37)) << "three pickups, one spot";
  xp.emplace_back(12);
  int steps = 0;
  // One tick moves both lists and drops the numbers that are done, so an empty list is the sign of
  // the end. The limit keeps a number that never finishes from hanging the test.
  while (!gold.empty() && steps < 1000) {
    GainNumberPainter::tick(gold, xp);
    ++steps;
  }
  // 17 / 0.055 is a little over 309, hence about 310 ticks. The count depends on ticks and not on
  // seconds.
  EXPECT_NEAR(steps, 310, 2) << "17 px at 0.055 a step";
  EXPECT_TRUE(xp.empty());
  // The painter draws in the owner's frame: a walking owner leaves the number behind.
  GoldGainAnimation left(7, spot, CurrencyMetal::crystal);
  auto img = engine::gfx::Image::create(96, 96);
  engine::gfx::Canvas c(img);
  GainNumberPainter::paint(c, {-30, -30}, {left}, {});
  EXPECT_TRUE(fxAnyInk(img));
}

// The labels go through the engine's own smoothed blit: at the zoom, at
// sub-pixel places and fading, over a busy floor, within two levels a
// channel of the drawing library's resampling they replaced.
TEST(Gains, LabelsDrawWithinTwoLevelsOfTheLibrary) {
  // Draws the same scene with either blit, or only its floor when labels is false. The rest is the
  // same in each call, so differences come from the blit or from the labels.
  auto drawn = [](bool own, bool labels = true) {
    auto img = engine::gfx::Image::create(160, 120);
    {
      engine::gfx::Canvas c(img);
      // Stripes 2 px high in every 4, so label edges cross both painted and bare rows, where a
      // blending error shows more readily than on an even ground.
      for (int y = 0; y < 120; y += 4)
        c.drawRect(engine::gfx::Rect::fromLTWH(0, y, 160, 2), engine::gfx::Paint::fill(engine::gfx::Color(0xFF3A5F2B)));
      // A switch for the whole process, set after the floor is painted and put back to true before
      // the lambda returns.
      engine::gfx::detail::smoothImageBlitsEnabled() = own;
      c.scale(3);
      std::vector<GoldGainAnimation> gold;
      std::vector<ExperienceGainAnimation> xp;
      for (int64_t amount : {25, 140, 3}) xp.emplace_back(amount);
      gold.emplace_back(1250, Vector2{20.3, 22.7}, CurrencyMetal::platinum);
      // 37 ticks raise the coin number by 37 x 0.055, about 2.04 px, which leaves it between
      // pixels so that the smoothing matters.
      for (int i = 0; i < 37; ++i) GainNumberPainter::tick(gold, xp);  // risen a little, faded a little
      if (labels) GainNumberPainter::paint(c, {10.4, 15.15}, gold, xp);
      engine::gfx::detail::smoothImageBlitsEnabled() = true;
    }
    return img;
  };
  const auto own = drawn(true), library = drawn(false), floor = drawn(true, false);
  int worst = 0, inked = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint32_t a = own.premultipliedPixel(x, y), b = library.premultipliedPixel(x, y);
      // A pixel packs four channels of 8 bits, so shifts of 0, 8, 16 and 24 take them out one at a
      // time. Comparing the packed values would let a small step in a high channel look huge.
      for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
      // Counts the pixels the labels changed. Without it two pictures with no labels would agree
      // perfectly and pass.
      inked += b != floor.premultipliedPixel(x, y);
    }
  EXPECT_LE(worst, 2);
  EXPECT_GT(inked, 200);
}

TEST(Gains, LevelUpPopupsRiseAndGo) {
  std::vector<LevelUpAnimation> popups(1);
  int steps = 0;
  // Finished popups leave the list during the tick, as the gain numbers do, and the limit again
  // guards against a popup that stays.
  while (!popups.empty() && steps < 1000) {
    LevelUpPopupPainter::tick(popups);
    ++steps;
  }
  EXPECT_NEAR(steps, 289, 2);
  LevelUpAnimation a;
  // 300 frames are past the 289 or so that a popup lives, so an alpha that only kept falling would
  // be below zero by now.
  for (int i = 0; i < 300; ++i) a.animateFrame();
  EXPECT_EQ(a.alpha, 0) << "the alpha stops at 0";
  std::vector<LevelUpAnimation> one(1);
  auto img = engine::gfx::Image::create(48, 48);
  engine::gfx::Canvas c(img);
  // Popups are drawn around the owner's origin, so it is moved into the image first.
  c.translate(16, 24);
  LevelUpPopupPainter::paint(c, one);
  EXPECT_TRUE(fxAnyInk(img));
}

// ---- pads -------------------------------------------------------------------------------

TEST(Pads, EveryPadSharesTheSeededSparks) {
  TeleportPad a(3, 4), b(20, 9);
  // Equal sparks are what allows pads of one age to share a single picture; sparks rolled for each
  // pad would make that picture wrong for all but one.
  for (size_t i = 0; i < a.sparks().size(); ++i) {
    EXPECT_EQ(a.sparks()[i].baseAngle, b.sparks()[i].baseAngle);
    EXPECT_EQ(a.sparks()[i].phase, b.sparks()[i].phase);
  }
  // A pad is given in tiles and placed in pixels, 16 to a tile: 3 x 16 = 48 and 4 x 16 = 64.
  EXPECT_EQ(a.position, Vector2(48, 64));
}

TEST(Pads, PadsOfOneAgeShareOnePictureThatMatchesTheirOwnDrawing) {
  // Three pads of one synchronisation and a younger one, drawn in turn.
  TeleportPad a(2, 2), b(8, 2), c(14, 2), young(4, 9);
  for (auto* p : {&a, &b, &c}) p->update(0.7);
  young.update(0.23);
  // The younger pad comes between the others on purpose. A store that kept only the latest picture
  // would have to draw the older age again for b.
  TeleportPad* order[] = {&a, &young, &b, &c};
  const FxOrigin cases[] = {{3, 20, 20}, {3, 20.4, 19.7}, {2.5, 13.3, 15.9}, {1, 30.5, 30.25}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k);
    const engine::gfx::Matrix m = k.matrix();
    // Read anew for each origin, since a picture belongs to its scale and its place within a pixel
    // as well as to its age.
    const int64_t bakes = TeleportPad::sharedPictureBakes();
    for (int round = 0; round < 2; ++round) {
      for (TeleportPad* pad : order) {
        auto draw = [pad](engine::gfx::Canvas& cv) { pad->render(cv); };
        const auto now = fxDrawnNow(100, 100, m, draw);
        // This reference is drawn between the others, yet must not add to the count of shared
        // pictures checked below.
        const auto inPlace = fxDrawnInPlace(100, 100, m, draw);
        EXPECT_GT(gfxtest::maxChannelDifference(inPlace, fxGround(100, 100)), 60) << "it drew";
        // The vortex stacks ten see-through layers, which the kept picture
        // composites once more: two levels at most, but for a stray pixel
        // at three.
        const auto d = gfxtest::pixelDifference(now, inPlace, 2);
        EXPECT_LE(d.largest, 3) << "pad at age " << pad->age();
        EXPECT_LE(d.beyond, 3) << "pad at age " << pad->age();
      }
    }
    // Eight drawings of two ages must cost two pictures: the first round makes them and the second
    // only copies.
    EXPECT_EQ(TeleportPad::sharedPictureBakes(), bakes + 2) << "one picture per age, kept for the second round";
  }
}

TEST(Pads, TheViewTestGrowsTheViewBy48) {
  TeleportPad pad(0, 0);
  const Rect view = Rect::fromLTWH(0, 0, 320, 180);
  // The gap is the empty space between pad and view. On the right the pad starts at 320 + gap; on
  // the left its 16 px of width must be taken off too, hence -16 - gap. At exactly 48 the edges
  // only touch, which does not count as shown.
  struct Case {
    double gap;
    bool shown;
  } cases[] = {{0, true}, {40, true}, {47.9, true}, {48, false}, {60, false}};
  for (const auto& c : cases) {
    pad.position = {320 + c.gap, 40};
    EXPECT_EQ(TeleportPad::onScreen(pad, view), c.shown) << c.gap;
    pad.position = {-16 - c.gap, 40};
    EXPECT_EQ(TeleportPad::onScreen(pad, view), c.shown) << c.gap;
  }
  // With no view to test against a pad counts as shown, so it is drawn rather than lost.
  EXPECT_TRUE(TeleportPad::onScreen(pad, std::nullopt)) << "outside the client game";
  EXPECT_TRUE(TeleportPad::onScreen(pad)) << "a pad in no game";
}

TEST(Pads, APadHandsItsVortexToTheGlowAndStopsItWhenRemoved) {
  FxStage s;
  auto pad = std::make_shared<TeleportPad>(2, 2, &s.glows);
  s.add(pad);
  ASSERT_TRUE(pad->hasGlow());
  EXPECT_EQ(s.glows.runeFields, std::vector<RuneFieldStyle>{RuneFieldStyle::portal});
  EXPECT_FALSE(fxAnyInk(fxDraw(*pad, 32, 32)));
  // The pad is already mounted and has handed over its vortex, so the state of the lighting must
  // be looked at when drawing and not only at mount.
  s.glows.on = false;
  EXPECT_TRUE(fxAnyInk(fxDraw(*pad, 32, 32))) << "the lighting went off: the canvas vortex";
  pad->removeFromParent();
  s.pump(0);
  // Exactly one stop: none would leave the vortex glowing where no pad is, and two would mean that
  // the removal was handled twice.
  EXPECT_EQ(s.glows.glows[0]->stops, 1);
}

TEST(Pads, LabelsShowTitleAndLiveTextAndWrapLongNames) {
  std::optional<std::string> live = "2/4";
  // The source reads the local by reference, so changing it below changes the label without
  // telling it.
  TeleportPadLabel label(1, 1, "0/4", std::string("Rat Warrens"), [&] { return live; });
  EXPECT_EQ(label.shownText(), "Rat Warrens\n2/4");
  live.reset();
  EXPECT_EQ(label.shownText(), "Rat Warrens\n0/4") << "a source that answers none falls back";
  // Neither title nor source: the text is the fallback alone, with no empty line above it.
  TeleportPadLabel plain(1, 1, "3m", std::nullopt, nullptr);
  EXPECT_EQ(plain.shownText(), "3m");
  auto img = engine::gfx::Image::create(96, 64);
  engine::gfx::Canvas c(img);
  c.translate(40, 40);
  plain.render(c);
  EXPECT_EQ(plain.lineCount(), 1);
  TeleportPadLabel longName(1, 1, "0/4", std::string("The Very Long Sunken Catacombs Of The Old King"), nullptr);
  // Rendered before its lines are counted, as the other label was, because the text is laid out
  // for drawing.
  longName.render(c);
  EXPECT_EQ(longName.lineCount(), 2) << "wider than 51.2 px: two lines at most";
  EXPECT_TRUE(fxAnyInk(img));
}

TEST(Pads, ALabelIsDrawnOnceAndKeptWhileItsTextAndPlaceStay) {
  std::optional<std::string> live = "1/4";
  TeleportPadLabel label(1, 1, "0/4", std::string("Rat Warrens"), [&] { return live; });
  auto draw = [&](engine::gfx::Canvas& c) { label.render(c); };
  const FxOrigin cases[] = {{3, 60, 60}, {3, 60.4, 60.7}, {2, 53.25, 41.5}, {1, 30.6, 20.1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k);
    const engine::gfx::Matrix m = k.matrix();
    const auto inPlace = fxDrawnInPlace(200, 80, m, draw);
    // Read after the in-place drawing, so that the one bake expected below belongs to the two
    // direct drawings alone.
    const int64_t bakes = label.baked().bakes();
    const auto baked = fxDrawnNow(200, 80, m, draw), kept = fxDrawnNow(200, 80, m, draw);
    EXPECT_EQ(label.baked().bakes(), bakes + 1) << "drawn once, then copied";
    EXPECT_GT(gfxtest::maxChannelDifference(inPlace, fxGround(200, 80)), 60) << "it drew";
    // The copy must equal the first drawing exactly, or the label would change by itself on its
    // second frame.
    EXPECT_EQ(baked.toRgba(), kept.toRgba());
    EXPECT_LE(gfxtest::maxChannelDifference(kept, inPlace), 2);
  }
  // New text: laid out and drawn again.
  const engine::gfx::Matrix m{3, 0, 0, 3, 60, 60};
  // The loop ended at another scale, so this drawing makes the old text's picture at the new
  // place. Only then is the counter read, which leaves the changed text as the one reason for the
  // next bake.
  const auto before = fxDrawnNow(200, 80, m, draw);
  live = "2/4";
  const int64_t bakes = label.baked().bakes();
  const auto after = fxDrawnNow(200, 80, m, draw);
  EXPECT_EQ(label.baked().bakes(), bakes + 1);
  EXPECT_GT(gfxtest::maxChannelDifference(before, after), 60);
  // The new picture is also held against a drawing in place, as being different from the old one
  // does not prove it right.
  EXPECT_LE(gfxtest::maxChannelDifference(after, fxDrawnInPlace(200, 80, m, draw)), 2);
}

// The four cells lie side by side on one sheet, 16 px each. The tests tell them apart by their
// source rectangles, so the sheet needs no picture in it.
struct Stones : ::testing::Test {
  FxStage s;
  TeleportStoneSprites sprites;
  void SetUp() override {
    auto sheet = engine::gfx::Image::create(64, 16);
    sprites.inactiveTop = engine::e2d::Sprite(sheet, Rect::fromLTWH(0, 0, 16, 16));
    sprites.inactiveBottom = engine::e2d::Sprite(sheet, Rect::fromLTWH(16, 0, 16, 16));
    sprites.activeTop = engine::e2d::Sprite(sheet, Rect::fromLTWH(32, 0, 16, 16));
    sprites.activeBottom = engine::e2d::Sprite(sheet, Rect::fromLTWH(48, 0, 16, 16));
  }
};

TEST_F(Stones, DiscoveringAStoneSwapsItsCellsAndPulses) {
  // The pulse is shown by the opacity of the sprites only while there is no glow, so the glow has
  // to be off for this test.
  s.glows.on = false;
  auto stone = std::make_shared<TeleportStonePad>(false, sprites, 5, 5, &s.glows);
  s.add(stone);
  s.pump(1);
  // A whole second has passed, and had it been counted the pulse would start somewhere in
  // mid-swing at discovery.
  EXPECT_EQ(stone->age(), 0) << "undiscovered stones never age";
  EXPECT_EQ(stone->topCell().opacity(), 1);
  stone->setActive(true);
  EXPECT_EQ(stone->topCell().sprite->src(), sprites.activeTop.src());
  EXPECT_EQ(stone->bottomCell().sprite->src(), sprites.activeBottom.src());
  // Started at the opposite ends, so the first sample replaces both unless it lies at an end
  // itself.
  double lo = 1, hi = 0;
  // 200 steps of 0.01 s are 2 s, more than the 1.745 s of one swing, so both the lowest and the
  // highest opacity are met.
  for (int i = 0; i < 200; ++i) {
    s.pump(0.01);
    lo = std::min(lo, stone->topCell().opacity());
    hi = std::max(hi, stone->topCell().opacity());
  }
  EXPECT_NEAR(lo, 0.76, 0.01);
  EXPECT_NEAR(hi, 1.0, 0.01);
  // One swing takes 2 pi / 3.6 s: a period on, the same opacity; half of
  // one on, the other side of the middle (opacities are kept in 255ths).
  const double period = 2 * M_PI / 3.6, at = stone->topCell().opacity();
  // The middle is (0.76 + 1) / 2 = 0.88. Close to it the mirrored value would be almost the same
  // as the value itself, and the next check would pass even for a pulse that stood still.
  ASSERT_GT(std::abs(at - 0.88), 0.05);
  s.pump(period / 2);
  // Two opacities, each rounded to a 255th, can be off by one such step between them; the extra
  // hundredth is for floating point.
  EXPECT_NEAR(stone->topCell().opacity() - 0.88, 0.88 - at, 1.01 / 255);
  s.pump(period / 2);
  EXPECT_NEAR(stone->topCell().opacity(), at, 1.01 / 255);
  stone->setActive(false);
  EXPECT_EQ(stone->topCell().opacity(), 1) << "inactive restores full opacity";
  EXPECT_EQ(stone->topCell().sprite->src(), sprites.inactiveTop.src());
}

TEST_F(Stones, TheGlowStartsWithDiscoveryAndSettingTheSameValueChangesNothing) {
  auto stone = std::make_shared<TeleportStonePad>(true, sprites, 5, 5, &s.glows);
  s.add(stone);
  ASSERT_TRUE(stone->hasGlow()) << "active before mount: its glow at mount";
  stone->setActive(true);
  // The list keeps each glow that was started, also after its stop, so its size counts the starts.
  EXPECT_EQ(s.glows.glows.size(), 1u) << "no restart";
  s.pump(0.3);
  EXPECT_EQ(stone->topCell().opacity(), 1) << "with the glow the sprites stay whole";
  stone->setActive(false);
  EXPECT_EQ(s.glows.glows[0]->stops, 1);
  EXPECT_FALSE(stone->hasGlow());
  // A stopped glow is not taken up again: a second discovery starts a new one, which becomes the
  // last entry.
  stone->setActive(true);
  EXPECT_EQ(s.glows.glows.size(), 2u);
  EXPECT_EQ(s.glows.runeFields.back(), RuneFieldStyle::stonePortal);
}

TEST(TeleportBurst, GoneAtSevenTenthsAndDrawsNothingUnderItsBloom) {
  FxStage s;
  s.glows.on = false;
  auto body = std::make_shared<FxAnchor>(Vector2{80, 80}, 10);
  s.add(body);
  auto burst = std::make_shared<TeleportBurstEffect>(body);
  s.add(burst);
  s.pump(0.1);
  EXPECT_TRUE(fxAnyInk(fxDraw(*burst, 48, 48)));
  // The largest delay is below the 0.1 s already pumped, so by now each spark is on its way.
  for (const auto& spark : burst->sparks()) EXPECT_LE(spark.delay, 0.08);
  // 0.1 + 0.58 = 0.68 s is just short of the 0.7 s life, and the 0.03 s after it make 0.71, just
  // past it.
  s.pump(0.58);
  EXPECT_TRUE(burst->parent());
  s.pump(0.03);
  s.pump(0);
  EXPECT_FALSE(burst->parent());
  s.glows.on = true;
  // Made after the lighting came back on, so this burst can hand its look over when it is added.
  auto glowing = std::make_shared<TeleportBurstEffect>(body);
  s.add(glowing);
  s.pump(0.1);
  EXPECT_FALSE(fxAnyInk(fxDraw(*glowing, 48, 48)));
}

}  // namespace gains_pads_test
