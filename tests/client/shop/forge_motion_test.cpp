// The high forge's motion, headless on the pumped clock: the card switch
// that fades and resizes two cards together, the looks that fade on the
// satchel tiles and crucible slots, the answer's grow-in and the kindle
// button's breathing glow. Each repaints only what moves and asks for no
// frame once it stands still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "client/shop/high_forge_craft_world.h"
#include "client/shop/high_forge_world.h"
#include "components/ui/forge/forge_motion.h"
#include "components/ui/forge/high_forge_columns.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace vorthune::forge_motion_test {
namespace {

using namespace engine::ui;
using engine::gfx::Color;
using engine::testing::Tester;
namespace find = engine::testing::find;
using high_forge_panel_test::ForgeWorld;

engine::Duration ms(int64_t n) { return engine::milliseconds(n); }

double heightOf(Tester& t, const std::string& key) {
  const Rect r = t.rectOf(find::byKey(key));
  return r.bottom - r.top;
}

// One frame `d` on, with what it asks to repaint; the frame is then painted.
UiRoot::Damage tickAndPeek(Tester& t, engine::Duration d) {
  t.executor().advance(d);
  t.root().frame(double(d.count()) / 1e6, t.now());
  UiRoot::Damage damage = t.root().pendingDamage();
  t.pump();
  return damage;
}

// Every area in `damage` lies inside one of `allowed`.
void expectDamageWithin(const UiRoot::Damage& damage, const std::vector<Rect>& allowed, const char* what) {
  ASSERT_FALSE(damage.full) << what;
  for (const Rect& r : damage.rects) {
    const bool inside = std::any_of(allowed.begin(), allowed.end(), [&](const Rect& a) {
      return r.left >= a.left - 0.5 && r.top >= a.top - 0.5 && r.right <= a.right + 0.5 && r.bottom <= a.bottom + 0.5;
    });
    EXPECT_TRUE(inside) << what << ": " << r.left << "," << r.top << " to " << r.right << "," << r.bottom;
  }
}

bool between(int v, int a, int b) { return v > std::min(a, b) && v < std::max(a, b); }

TEST(ForgeMotionTest, TheLooksBetweenTwoEndsBlendEveryPart) {
  BoxDecoration plain, lit;
  plain.border = {Color(0xFF4A3828), 1};
  lit.color = Color(0xFFB8431B);
  lit.border = {Color(0xFFFFD98A), 1.5};
  lit.borderRadius = 6;
  lit.shadows.push_back({Color(0xFFFFD98A), {}, 8, 0});

  const BoxDecoration half = ForgeMotion::lookBetween(plain, lit, 0.5);
  ASSERT_TRUE(half.color);
  EXPECT_EQ(half.color->red(), 0xB8) << "a fill that was not there fades in from its own hue, never from black";
  EXPECT_NEAR(half.color->alpha(), 128, 1);
  EXPECT_NEAR(half.border.width, 1.25, 1e-9);
  EXPECT_NEAR(half.borderRadius, 3, 1e-9);
  ASSERT_EQ(half.shadows.size(), 1u);
  EXPECT_NEAR(half.shadows[0].color.alpha(), 128, 1);
  EXPECT_EQ(half.shadows[0].color.green(), 0xD9);
  EXPECT_NEAR(half.shadows[0].blurRadius, 8, 1e-9) << "a glow that comes keeps its blur and gains its strength";
  // The ends are the ends, and a broken clock shows where the fade goes.
  EXPECT_EQ(ForgeMotion::lookBetween(plain, lit, 0), plain);
  EXPECT_EQ(ForgeMotion::lookBetween(plain, lit, 1), lit);
  EXPECT_EQ(ForgeMotion::lookBetween(plain, lit, 7), lit);
  EXPECT_EQ(ForgeMotion::lookBetween(plain, lit, NAN), lit);
  const BoxDecoration back = ForgeMotion::lookBetween(lit, plain, 0.5);
  ASSERT_EQ(back.shadows.size(), 1u) << "a leaving glow fades out rather than stop at once";
  EXPECT_NEAR(back.shadows[0].color.alpha(), 128, 1);
}

// A new card fades in over the shown one while the box's height runs from
// the old card's to the new one's; the leaving card is a picture cut where
// the box ends. The same identity redraws in place.
TEST(ForgeMotionTest, ACardSwitchFadesBothCardsAndResizesWithThem) {
  struct Card {
    std::string identity;
    uint32_t colour;
    double height;
  } shown{"cold", 0xFFFF0000, 100};
  ValueNotifier<int> version(0);
  Tester t;
  t.mount(listenableBuilder(&version, [&](BuildContext&) -> V {
    return align(Alignment::topLeft(),
                 sizedBox(200, NAN, forgeCardSwitcher(shown.identity, sizedBox(200, shown.height,
                                                                                coloredBox(Color(shown.colour))))));
  }));
  EXPECT_LT(t.pumpAndSettle(), 3) << "a card that shows asks for nothing";
  EXPECT_EQ(heightOf(t, "holy-forge-card-switcher"), 100);
  const uint32_t ground = t.renderImage().pixel(600, 600).value;
  const auto set = [&](Card c) {
    shown = std::move(c);
    version.setValue(version.value() + 1);
    t.pump();
  };

  set({"dormant", 0xFF0000FF, 40});
  EXPECT_TRUE(t.exists(find::byKey("holy-forge-card-dormant")));
  EXPECT_FALSE(t.exists(find::byKey("holy-forge-card-cold"))) << "the leaving card takes no taps";
  EXPECT_EQ(heightOf(t, "holy-forge-card-switcher"), 100) << "the switch starts at the shown card's height";
  t.pumpFor(ms(64));
  const double mid = heightOf(t, "holy-forge-card-switcher");
  EXPECT_GT(mid, 40);
  EXPECT_LT(mid, 100);
  {
    const engine::gfx::Image now = t.renderImage();
    const Color both = now.pixel(10, 20), lower = now.pixel(10, int(mid) - 4);
    EXPECT_GT(both.red(), 20) << "the cold card fades out";
    EXPECT_GT(both.blue(), 20) << "the dormant card fades in";
    EXPECT_GT(lower.red(), 20) << "below the new card the old one still shows";
    EXPECT_EQ(lower.blue(), 0);
    EXPECT_EQ(now.pixel(10, int(mid) + 2).value, ground) << "the box cuts the taller card where it ends";
  }
  const int frames = t.pumpAndSettle();
  EXPECT_LE(frames, 260 / 16 + 2) << "the switch ends in its 260 ms";
  EXPECT_EQ(heightOf(t, "holy-forge-card-switcher"), 40);
  EXPECT_EQ(t.renderImage().pixel(10, 20).value, 0xFF0000FF);
  EXPECT_EQ(t.renderImage().pixel(10, 60).value, ground);

  // The same card with new content: in place, at once.
  set({"dormant", 0xFF00FF00, 40});
  EXPECT_EQ(t.renderImage().pixel(10, 20).value, 0xFF00FF00);
  EXPECT_LT(t.pumpAndSettle(), 3);

  // A switch within a switch leaves from what shows: nothing jumps.
  set({"cold", 0xFFFF0000, 100});
  t.pumpFor(ms(100));
  const double before = heightOf(t, "holy-forge-card-switcher");
  set({"hints-tempering", 0xFF0000FF, 60});
  EXPECT_NEAR(heightOf(t, "holy-forge-card-switcher"), before, 0.5);
  t.pumpAndSettle();
  EXPECT_EQ(heightOf(t, "holy-forge-card-switcher"), 60);
  t.pump(ms(16));
  EXPECT_FALSE(t.lastFramePainted()) << "a switch that ended draws nothing more";
}

// A box's new look is reached over its time; the first one shows at once,
// each frame between repaints the box alone, and then nothing is asked.
TEST(ForgeMotionTest, ANewLookFadesInAndRepaintsItsBoxAlone) {
  BoxDecoration look;
  look.color = Color(0xFFFF0000);
  ValueNotifier<int> version(0);
  Tester t;
  t.mount(listenableBuilder(&version, [&](BuildContext&) -> V {
    return align(Alignment::topLeft(),
                 padding(EdgeInsets::all(20), forgeFadingBox(look, ForgeMotion::kTileFade, sizedBox(50, 50))));
  }));
  EXPECT_LT(t.pumpAndSettle(), 3);
  EXPECT_EQ(t.renderImage().pixel(40, 40).value, 0xFFFF0000) << "the first look shows at once";

  look.color = Color(0xFF0000FF);
  version.setValue(1);
  t.pump();
  const Rect box{20, 20, 70, 70};
  for (int i = 0; i < 4; ++i) expectDamageWithin(tickAndPeek(t, ms(16)), {box}, "a fading look");
  const Color mid = t.renderImage().pixel(40, 40);
  EXPECT_GT(mid.red(), 20);
  EXPECT_GT(mid.blue(), 20);
  EXPECT_LE(t.pumpAndSettle(), 180 / 16 + 2);
  EXPECT_EQ(t.renderImage().pixel(40, 40).value, 0xFF0000FF);
  t.pump(ms(16));
  EXPECT_FALSE(t.lastFramePainted());
}

// In the forge's own columns: a satchel tile turns to its offered colours
// and a crucible slot from its empty well to its filled frame, each over
// its own time, instead of jumping.
TEST(ForgeMotionTest, TilesAndSlotsFadeToTheirNewLooks) {
  ValueNotifier<int> offered(0);  // outlives the views that follow it
  ForgeWorld f(0, 0);
  const ItemPtr sword = f.hero.bag.items[0];
  struct Case {
    const char* what;
    const char* key;
    engine::Duration fade;
    std::function<V()> view;
  };
  const std::vector<Case> cases{
      {"a satchel tile", "holy-forge-bag-0", ForgeMotion::kTileFade,
       [&] {
         ForgeSatchelColumn s;
         s.bag = &f.hero.bag;
         if (offered.value()) s.offeredIndices = {0};
         return s.view();
       }},
      {"a crucible slot", "holy-forge-slot-0", ForgeMotion::kSlotFade,
       [&] {
         ForgeCrucibleColumn c;
         if (offered.value()) c.entries = {CrucibleEntry{1, *sword->instanceId, 0, sword}};
         return c.view();
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    offered.setValue(0);
    f.t.mount(listenableBuilder(&offered, [&](BuildContext&) -> V { return sizedBox(500, 600, k.view()); }));
    f.t.pumpAndSettle();
    const Rect r = f.t.rectOf(find::byKey(k.key));
    // Across the tile's left frame, clear of the item's picture.
    const int y = int((r.top + r.bottom) / 2);
    const auto row = [&] {
      const engine::gfx::Image now = f.t.renderImage();
      std::vector<Color> out;
      for (int x = int(std::floor(r.left)); x <= int(std::floor(r.left)) + 2; ++x) out.push_back(now.pixel(x, y));
      return out;
    };
    const std::vector<Color> before = row();
    offered.setValue(1);
    f.t.pump();
    f.t.pumpFor(k.fade / 2);
    const std::vector<Color> mid = row();
    EXPECT_TRUE(f.t.root().wantsFrames()) << "still fading";
    f.t.pumpAndSettle();  // the basin's own glow takes 400 ms to warm
    const std::vector<Color> after = row();
    int changed = 0, halfway = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i].value == after[i].value) continue;
      ++changed;
      halfway += between(mid[i].red(), before[i].red(), after[i].red()) ||
                 between(mid[i].green(), before[i].green(), after[i].green());
    }
    EXPECT_GT(changed, 0) << "the looks differ";
    EXPECT_GT(halfway, 0) << "half way, the frame stands between its two looks";
  }
}

TEST(ForgeMotionTest, TheAnswerGrowsInOnceWithASlightOvershoot) {
  EXPECT_DOUBLE_EQ(ForgeMotion::growScale(0), 0.92);
  EXPECT_DOUBLE_EQ(ForgeMotion::growScale(1), 1.0);
  double peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, ForgeMotion::growScale(i / 100.0));
  EXPECT_GT(peak, 1.0) << "it passes its size before it settles";
  EXPECT_LT(peak, 1.02);

  // A kindling answered: the outcome card takes the empty crucible's place
  // and grows in; a redraw of the same answer leaves it whole.
  ForgeWorld f(0, 0);
  f.offerSwordCost();
  f.tap("holy-forge-kindle");
  ForgeWorld::answer(true, std::nullopt);
  f.t.pump();
  const auto scaleNow = [&] {
    auto* box = dynamic_cast<RenderTransform*>(f.t.find(find::byKey("holy-forge-outcome-success")).renderBox());
    EXPECT_TRUE(box) << "the answer's card is drawn through a scale";
    return box ? box->transform.a : 0.0;
  };
  EXPECT_NEAR(scaleNow(), 0.92, 0.01);
  f.t.pumpFor(ms(100));
  f.shot("high_forge_answer_growing.png");  // the cold card's switch to the answer, half way
  f.t.pumpFor(ms(110));
  EXPECT_GT(scaleNow(), 0.96);
  f.t.pumpAndSettle();
  EXPECT_DOUBLE_EQ(scaleNow(), 1.0);
  f.redraw();
  EXPECT_DOUBLE_EQ(scaleNow(), 1.0) << "a redraw does not grow it again";
  EXPECT_LT(f.t.pumpAndSettle(), 3);
}

// While the flame runs, the basin and the kindle button's glow are all that
// a frame repaints; the glow follows the flame.
TEST(ForgeMotionTest, TheKindleGlowBreathesWithTheFlameAndRepaintsAlone) {
  ForgeWorld f(0, 0);
  OccultistForgeNews::reportCodex({600});  // the sword pattern: the offering forges it
  highForgeOverlayStateManager().notifyCodex();
  f.offerSwordCost();
  ASSERT_TRUE(f.t.exists(find::byKey("forge-power-ring")));
  f.t.pumpFor(ms(600));  // the card switch, the slots' fades and the basin's warming are over
  const Rect basin = f.t.rectOf(find::byKey("holy-forge-basin")).inflate(30);
  const Rect kindle = f.t.rectOf(find::byKey("holy-forge-kindle")).inflate(40);
  std::vector<uint32_t> glow;
  for (int i = 0; i < 6; ++i) {
    expectDamageWithin(tickAndPeek(f.t, ms(150)), {basin, kindle}, "a tick of the flame");
    const Rect k = f.t.rectOf(find::byKey("holy-forge-kindle"));
    glow.push_back(f.t.renderImage().pixel(int((k.left + k.right) / 2), int(k.bottom) + 5).value);
  }
  std::sort(glow.begin(), glow.end());
  EXPECT_GT(std::unique(glow.begin(), glow.end()) - glow.begin(), 2) << "the glow under the button breathes";
}

// A sword alone is nothing the forge can kindle: the basin stays cold and
// the kindle button cannot be pressed, so nothing breathes and, once the
// tiles have settled, no frame is asked for.
TEST(ForgeMotionTest, AColdForgeWithNothingToKindleAsksForNoFrames) {
  ForgeWorld f;  // a sword and five Copper Ore
  EXPECT_FALSE(highForgeDraft().offering.toggle(f.hero.bag, 0));
  f.redraw();
  f.t.pumpFor(ms(600));
  const int painted = f.t.framesPainted();
  f.t.pumpFor(ms(900));
  EXPECT_EQ(f.t.framesPainted(), painted);
}

// On the Craft tab the button breathes while it can be pressed, in steps
// too fine to see, so most frames of the flame paint nothing; while it
// cannot be pressed it stands still and asks for nothing.
TEST(ForgeMotionTest, TheCraftTabBreathesOnlyWhileItsKindleButtonWorks) {
  high_forge_craft_test::CraftWorld f(250, high_forge_craft_test::kOneSword);
  const int painted = f.t.framesPainted();
  f.t.pumpFor(ms(900));  // half a breath: 56 frames
  EXPECT_GT(f.t.framesPainted(), painted + 5) << "an enabled kindle button breathes";
  EXPECT_LT(f.t.framesPainted(), painted + 20) << "in a dozen steps, not a repaint a frame";
  highForgeDraft().amount = 2;  // short of the ore: the forging is blocked
  f.redraw();
  EXPECT_LT(f.t.pumpAndSettle(), 5);
}

}  // namespace
}  // namespace vorthune::forge_motion_test
