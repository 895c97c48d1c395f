/*
 * Checks the rules of the touch controls and the target portrait by calling them directly and
 * comparing the results with worked numbers. The hold tests feed key events to a
 * LootFilterHoldHandler, move virtual time or frame times forward, and read from a log which
 * callbacks ran and in what order. The layout, joystick and offset tests give inputs to functions
 * and compare the values returned. The portrait tests pass resolveTargetPortrait a creature from a
 * fixture or a fake target, with or without a look-up for remote players.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/creatures/creature_fixture.h"
#include "components/ui/loot_filter/loot_filter_hold_handler.h"
#include "components/ui/controls/touch_geometry.h"
#include "components/ui/settings/hud_layout_offsets.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace touch_rules_test {

// The callbacks capture this, so a HoldLog must stay where it was built: a copy would still write
// to the first one's log. The executor and the log are declared before the handler, so they exist
// before it and are destroyed after it.
struct HoldLog {
  engine::VirtualExecutor ex;
  std::vector<std::string> log;
  LootFilterHoldHandler hold{[this] { log.push_back("pull"); }, [this] { log.push_back("filter"); }};
};

// The hero's Q key: a press read by the frames it stayed down, whatever the
// wall clock did meanwhile.
TEST(LootFilterHold, FrameDrivenPressesReadByTheFramesTheKeyWasDown) {
  struct Case {
    const char* what;
    std::vector<double> frames;  // each frame's time while the key is down
    std::vector<std::string> expected;
  };
  // 59 frames make about 0.983 s and 60 make one second. Adding 1.0 / 60 sixty times in doubles
  // need not give exactly 1, so the 60-frame case also needs the threshold to bear rounding.
  const std::vector<double> sixtieths20(20, 1.0 / 60), sixtieths59(59, 1.0 / 60), sixtieths60(60, 1.0 / 60);
  // With the cap of 1/15 s a frame, the late key-up counts 1/60 + 1/15 + 1/60 = 0.1 s and three
  // stalled frames count 0.2 s, both taps. Fifteen stalled frames count 15/15 = 1 s, a hold.
  const Case cases[] = {
      {"a tap held for 20 frames", sixtieths20, {"pull"}},
      {"59 frames are still a tap", sixtieths59, {"pull"}},
      {"60 frames open the filter", sixtieths60, {"filter"}},
      // A machine stalled for 1.2 s and for 3 s between the key's down and up:
      // each stalled frame counts at most a fifteenth of a second.
      {"a key-up late behind a stalled frame", {1.0 / 60, 1.2, 1.0 / 60}, {"pull"}},
      {"three stalled frames", {3.0, 3.0, 3.0}, {"pull"}},
      {"fifteen stalled frames hold", std::vector<double>(15, 2.0), {"filter"}},
  };
  for (const Case& c : cases) {
    HoldLog h;
    // Chosen before the press, so that the press is timed by frames from its start. In the
    // 20-frame case the virtual clock moves 20 * 516 = 10320 ms, which would be a hold if that
    // clock were read.
    h.hold.driveByFrames();
    h.hold.onPressDown();
    for (double dt : c.frames) {
      // Wall time runs on far past the second: only the frames count.
      h.ex.advanceMs(int64_t(dt * 1000) + 500);
      h.hold.onPressHeld();
      h.hold.advanceFrame(dt);
    }
    // A tap logs its pull on this release, while a hold that already opened the filter must add
    // nothing here. Comparing the whole log catches both a missing and an extra call.
    h.hold.onPressUp();
    EXPECT_EQ(h.log, c.expected) << c.what;
  }
}

// Degrees run from +x towards +y, so -90 gives about {0, -100}. The cosine there is tiny but not
// exactly 0, and the direction must still come out as a pure axis.
Offset atDegrees(double deg, double len = 100) {
  const double r = deg * std::numbers::pi / 180;
  return {std::cos(r) * len, std::sin(r) * len};
}

// The default tolerance fits expected points that are written to one decimal, such as 101.7.
void expectNear(Offset a, Offset b, double eps = 0.05) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

TEST(LootFilterHold, ShortPressPullsAndAOneSecondHoldOpensOnce) {
  {
    HoldLog h;
    h.hold.onPressDown();
    // One millisecond short of the hold, so the release still counts as a tap.
    h.ex.advanceMs(999);
    h.hold.onPressUp();
    EXPECT_EQ(h.log, (std::vector<std::string>{"pull"}));
  }
  {
    // Key repeats (onPressHeld) after the timer opened the filter change nothing.
    HoldLog h;
    h.hold.onPressDown();
    h.ex.advanceMs(1000);
    for (int i = 0; i < 5; ++i) {
      h.hold.onPressHeld();
      h.ex.advanceMs(30);
    }
    h.hold.onPressUp();
    EXPECT_EQ(h.log, (std::vector<std::string>{"filter"}));
  }
  {
    HoldLog h;
    h.hold.onPressDown();
    h.ex.advanceMs(400);
    // Cancelling must drop both outcomes: the timer, which would have fired 600 ms later, and the
    // pull at the key-up that follows.
    h.hold.cancel();
    h.ex.advanceMs(2000);
    h.hold.onPressUp();
    EXPECT_TRUE(h.log.empty());
  }
}

TEST(LootFilterHold, RepeatedKeyDownsAreSwallowedSixHundredMsAtATime) {
  HoldLog h;
  h.hold.onPressDown();
  // Repeats arrive at 100 to 900 ms and the loop ends at 1000. The filter is open by then, so the
  // repeats neither restart the hold nor count as presses of their own.
  for (int t = 0; t < 1000; t += 100) {
    h.ex.advanceMs(100);
    if (t + 100 < 1000) h.hold.onPressDown();  // the platform repeats key-downs
  }
  EXPECT_EQ(h.log, (std::vector<std::string>{"filter"}));
  EXPECT_TRUE(h.hold.suppressing());
  // Each swallowed press restarts the window, so a long hold never reopens.
  for (int i = 0; i < 10; ++i) {
    // 550 ms is inside the 600 ms window, but two such steps are not. Without the restart at each
    // swallowed press, the second one would already count as fresh.
    h.ex.advanceMs(550);
    h.hold.onPressDown();
  }
  h.hold.onPressUp();  // the last key-up pulls nothing
  EXPECT_EQ(h.log, (std::vector<std::string>{"filter"}));
  // A fresh press later works as usual.
  h.ex.advanceMs(700);
  // 700 ms have passed since the last swallowed press and its release, so the window is over and
  // this pair is an ordinary tap.
  h.hold.onPressDown();
  h.hold.onPressUp();
  EXPECT_EQ(h.log, (std::vector<std::string>{"filter", "pull"}));
}

TEST(LootFilterHold, ASecondFingerMakesTheFirstReleaseSwallowed) {
  HoldLog h;
  h.hold.onPressDown();
  h.hold.onPressDown();
  // Both fingers are still down when the second is up. The filter opens once, and neither of the
  // two releases may add a pull.
  h.ex.advanceMs(1000);
  h.hold.onPressUp();
  h.hold.onPressUp();
  EXPECT_EQ(h.log, (std::vector<std::string>{"filter"}));
}

TEST(Joystick, DirectionsSnapToAxesOutsideANarrowDiagonal) {
  struct Case {
    double deg;
    WalkDirection dir;
  };
  // The pairs close in on the diagonal band: it begins between 42 and 44 degrees and ends between
  // 46.5 and 48. The other rows check that signs carry over to the remaining quadrants.
  const Case cases[] = {{44, {1, 1}},  {46.5, {1, 1}}, {42, {1, 0}},  {48, {0, 1}},
                        {-90, {0, -1}}, {180, {-1, 0}}, {135, {-1, 1}}, {0, {1, 0}}};
  for (const Case& c : cases) {
    Offset d = atDegrees(c.deg);
    EXPECT_EQ(joystickDirection(d.x, d.y), c.dir) << c.deg;
  }
  EXPECT_EQ(joystickDirection(0, 0), (WalkDirection{0, 0}));
  EXPECT_EQ(joystickDirection(5, 5), (WalkDirection{1, 1}));  // an exact tie is a diagonal
}

TEST(Joystick, KnobStaysOnTheTravelCircleAndTheDeadZoneStops) {
  const double size = 132;
  // Points are measured from the pad's corner, so its centre is {66, 66}. An offset of 10 is short
  // of 11.88: no walking, yet the knob still follows the finger.
  auto inside = joystickReading(size, {66 + 10, 66});  // dead zone 11.88
  EXPECT_EQ(inside.direction, (WalkDirection{0, 0}));
  expectNear(inside.knob, {10, 0});
  // The finger is about 566 from the centre, but the knob is held at 0.55 * 66 = 36.3. The
  // direction still comes from the finger's side of the pad.
  auto far = joystickReading(size, {66 + 400, 66 - 400});
  EXPECT_NEAR(far.knob.distance(), 0.55 * 66, 1e-9);
  EXPECT_EQ(far.direction, (WalkDirection{1, -1}));
}

TEST(ArrowPad, HeldArrowsCombineAndOppositesCancel) {
  EXPECT_EQ(arrowPadDirection({0}), (WalkDirection{0, -1}));
  // Arrow 0 gives {0, -1} and arrow 2 gives {1, 0}, which add up to {1, -1}. Arrow 1 is the
  // opposite of 2, so that pair leaves nothing.
  EXPECT_EQ(arrowPadDirection({0, 2}), (WalkDirection{1, -1}));
  EXPECT_EQ(arrowPadDirection({2}), (WalkDirection{1, 0}));
  EXPECT_EQ(arrowPadDirection({1, 2}), (WalkDirection{0, 0}));
  EXPECT_EQ(arrowPadDirection({}), (WalkDirection{0, 0}));
}

TEST(ActionArc, WorkedExampleAtSpacingTwo) {
  auto l = MobileActionArcLayout::forSettings(2, 100);
  EXPECT_DOUBLE_EQ(l.arcRadius, 140);
  EXPECT_DOUBLE_EQ(l.size, 282);
  expectNear(l.attackCenter, {231, 231});
  expectNear(l.pickupCenter, {161, 255});
  expectNear(l.pageAnchor, {42, 227});
  // The slots lie on a quarter circle of radius 140 around the attack centre, 22.5 degrees apart.
  // The first is at 231 - 140 = 91, and the middle one at 231 - 140 * 0.7071 = 132 on both axes.
  const Offset slots[] = {{91, 231}, {101.7, 177.4}, {132, 132}, {177.4, 101.7}, {231, 91}};
  ASSERT_EQ(l.slots.size(), 5u);
  for (size_t i = 0; i < 5; ++i) expectNear(l.slots[i].center, slots[i]);
  // ASSERT leaves the test on a wrong count, so the indexing below can't run past the end.
  ASSERT_EQ(l.potionSlots.size(), 2u);
  EXPECT_EQ(l.potionSlots[0].kind, items::PotionCarryKind::health);
  expectNear(l.potionSlots[0].center, {156.7, 204.2});
  expectNear(l.potionSlots[1].center, {204.2, 156.7});
  EXPECT_DOUBLE_EQ(l.potionSlots[0].size, 48);
  EXPECT_DOUBLE_EQ(l.attackOnlyWidth(), 144);
}

TEST(ActionArc, PotionsFitFromSpacingTwoAndEverythingScales) {
  for (int64_t spacing = 0; spacing <= 4; ++spacing) {
    auto l = MobileActionArcLayout::forSettings(spacing, 100);
    EXPECT_EQ(l.potionSlots.size(), spacing >= 2 ? 2u : 0u) << spacing;
    EXPECT_NEAR(l.pageAnchor.x, 42, 1e-9);
    // The left-hand points keep their x at each spacing tried here, so changing the spacing must
    // not shift the arc's left side.
    EXPECT_NEAR(l.slots[0].center.x, 91, 1e-9);
    for (double pct : {70.0, 140.0}) {
      auto k = MobileActionArcLayout::forSettings(spacing, pct);
      const double s = pct / 100;
      // The width follows the percentage alone, whatever the spacing: 144 * 0.7 = 100.8 and 144 *
      // 1.4 = 201.6.
      EXPECT_NEAR(k.attackOnlyWidth(), 144 * s, 1e-9);
      expectNear(k.slots[3].center, l.slots[3].center * s, 1e-9);
      EXPECT_EQ(k.potionSlots.size(), l.potionSlots.size());
    }
  }
}

TEST(HudGeometry, LandscapeJoystickWalkAndClamps) {
  const auto l = MobileActionArcLayout::forSettings(2, 100);
  // The rectangles are the resting places, and clamp returns an offset from them rather than a
  // position. The walk pad ends at 44 + 132 = 176, which is why its limits below subtract 176 and
  // 552.
  auto g = HudLayoutGeometry::compute({}, {1280, 720}, false, l.size, 1);
  EXPECT_EQ(g.walkRect, Rect::fromLTWH(44, 552, 132, 132));
  EXPECT_EQ(g.actionsRect, Rect::fromLTWH(992, 424, 282, 282));
  // Dragged past the middle: stops at the middle; upwards: at one fifth of the height.
  EXPECT_EQ(g.clamp(HudControl::walk, {5000, -5000}), (HudOffset{640 - 176, 144 - 552}));
  // The actions block stops with its left edge on the middle, 352 to the left of its resting place
  // at 992.
  EXPECT_EQ(g.clamp(HudControl::actions, {-5000, 0}).dx, 640 - 992);
  EXPECT_EQ(g.clamp(HudControl::walk, {-1000, 0}).dx, -44);  // its left edge on the screen edge
  EXPECT_EQ(g.rect(HudControl::walk, {-1000, 0}).left, 0);
  // Already past an edge (portrait starts left of the screen): no further out.
  auto p = HudLayoutGeometry::compute({}, {720, 1280}, true, l.size, 1);
  EXPECT_TRUE(p.portrait());
  EXPECT_LT(p.walkRect.left, 0);
  EXPECT_EQ(p.clamp(HudControl::walk, {-1000, 0}).dx, 0);
  // A square screen is not portrait, even with the same true argument that gave a portrait result
  // above.
  EXPECT_FALSE(HudLayoutGeometry::compute({}, {800, 800}, true, l.size, 1).portrait());
}

TEST(HudOffsets, JsonReadsNumbersWritesRealsAndDropsTheRest) {
  // Only walk_portrait survives. A zero offset is the same as having no entry, and a list of
  // three, a list with a string in it and an unknown key are dropped without spoiling the good
  // entry.
  auto o = HudLayoutOffsets::fromJson(
      R"({"walk_portrait":[12,-30],"walk_landscape":[0,0],"actions_portrait":[1,2,3],"actions_landscape":["a",1],"other":[1,1]})");
  EXPECT_EQ(o.offsets().size(), 1u);
  EXPECT_EQ(o.of(HudControl::walk, true), (HudOffset{12.0, -30.0}));
  auto back = HudLayoutOffsets::fromJson(o.toJson());
  EXPECT_EQ(back, o);
  EXPECT_EQ(o.toJson().find("other"), std::string::npos);
  // 1e999 is too large for a double, so that entry must be dropped and not kept as infinity.
  for (const char* bad : {"", "not json", "[1,2]", "7", R"({"walk_portrait":[1e999,1]})"})
    EXPECT_TRUE(HudLayoutOffsets::fromJson(std::string(bad)).offsets().empty()) << bad;
  EXPECT_TRUE(HudLayoutOffsets::fromJson(std::nullopt).offsets().empty());
}

TEST(HudOffsets, WithOffsetAndResetKeepTheOtherOrientation) {
  HudLayoutOffsets none;
  auto a = none.withOffset(HudControl::walk, {3, 4}, true).withOffset(HudControl::actions, {-5, 0}, false);
  auto b = none.withOffset(HudControl::actions, {-5, 0}, false).withOffset(HudControl::walk, {3, 4}, true);
  EXPECT_EQ(a, b);  // the order of entries does not matter
  EXPECT_TRUE(none.offsets().empty());  // the receiver is unchanged
  // Setting {0, 0} removes the entry, so two become one.
  EXPECT_EQ(a.withOffset(HudControl::walk, {0, 0}, true).offsets().size(), 1u);
  // Three entries now, two of them portrait. Resetting portrait leaves just the landscape one.
  auto both = a.withOffset(HudControl::actions, {1, 1}, true);
  auto reset = both.resetOrientation(true);
  EXPECT_EQ(reset.offsets().size(), 1u);
  EXPECT_EQ(reset.of(HudControl::actions, false), (HudOffset{-5, 0}));
}

TEST(TargetPortrait, HealthComparesInTwoPercentSteps) {
  TargetPortraitSnapshot full{{}, 1.0};
  // Equality is deliberately coarse: 0.99 is within a step of 1.0 and compares equal, while 0.97
  // is not. Code that needs the exact fraction must compare healthFraction itself.
  EXPECT_EQ(full, (TargetPortraitSnapshot{{}, 0.99}));
  EXPECT_NE(full, (TargetPortraitSnapshot{{}, 0.97}));
  TargetPortraitSpec other;
  other.creatureId = 4;
  EXPECT_NE(full, (TargetPortraitSnapshot{other, 1.0}));
  EXPECT_EQ(targetHealthTone(0.61), TargetHealthTone::green);
  // Both limits belong to the lower tone: exactly 0.6 is already amber and exactly 0.3 is already
  // red.
  EXPECT_EQ(targetHealthTone(0.6), TargetHealthTone::amber);
  EXPECT_EQ(targetHealthTone(0.3), TargetHealthTone::red);
}
TEST(TargetPortrait, ALivingTargetShowsItsKindAndHealthAndADeadOneNothing) {
  creature_test::CreatureFloor f;
  auto rat = creature_test::makeMonster(*f.creatures, f.world.get(), 4, 4, 50);
  EXPECT_FALSE(resolveTargetPortrait(nullptr)) << "no target: the lightning icon";
  // 20 of 50 hit points gives the 0.4 expected below.
  rat->hitPoints = 20;
  auto shown = resolveTargetPortrait(rat.get());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->spec.kind, TargetPortraitSpec::Kind::creature);
  EXPECT_EQ(shown->spec.creatureId, rat->creatureId);
  EXPECT_DOUBLE_EQ(shown->healthFraction, 0.4);
  rat->hitPoints = 0;
  EXPECT_FALSE(resolveTargetPortrait(rat.get())) << "a target at 0 shows no portrait";
}

// A target as a remote player or a layered NPC fills the button's interface.
struct FakeAttackTarget final : AttackButtonTarget {
  bool isDead = false;
  // 30 of 60 gives the 0.5 that rows expect when no look supplies health. The kind id is not 0, so
  // a row can tell whether it was passed on.
  int64_t hp = 30, max = 60, kindId = 7;
  std::optional<std::string> peer;
  std::optional<CharacterPieceAppearance> layered;
  bool dead() const override { return isDead; }
  int64_t hitPoints() const override { return hp; }
  int64_t maxHitPoints() const override { return max; }
  int64_t creatureKindId() const override { return kindId; }
  std::optional<std::string> playerPeerId() const override { return peer; }
  std::optional<CharacterPieceAppearance> layeredLook() const override { return layered; }
};

TEST(TargetPortrait, PlayersShowTheirLookAndNpcsTheirLayers) {
  CharacterPieceAppearance mage;
  mage.bodyId = "mage";
  mage.hairStyle = 2;
  // 45 of 50 gives 0.9, which can't be mistaken for the target's own 0.5.
  RemotePlayerLook look{mage, 1001, 45, 50};
  RemotePlayerLookup lookup = [&](const std::string& peer) -> std::optional<RemotePlayerLook> {
    if (peer == "p-1") return look;
    // The exception must be caught inside resolveTargetPortrait and treated as no look; if it
    // escaped, the test would fail.
    if (peer == "p-bad") throw std::runtime_error("presence gone");
    if (peer == "p-nomax") return RemotePlayerLook{mage, std::nullopt, 5, 0};
    return std::nullopt;
  };
  struct Row {
    const char* name;
    std::optional<std::string> peer;
    bool layered;
    TargetPortraitSpec::Kind kind;
    std::optional<CharacterPieceAppearance> appearance;
    std::optional<int64_t> weapon;
    double health;
  };
  const Row rows[] = {
      // The look's health wins when it has a maximum.
      {"player with a look", "p-1", false, TargetPortraitSpec::Kind::player, mage, 1001, 0.9},
      // A look with no maximum keeps the creature's health.
      {"look without maximum", "p-nomax", false, TargetPortraitSpec::Kind::player, mage, std::nullopt, 0.5},
      // No look (or a failed look-up): the default look, no weapon.
      {"player without a look", "p-none", false, TargetPortraitSpec::Kind::player, CharacterPieceAppearance{},
       std::nullopt, 0.5},
      {"failed look-up", "p-bad", false, TargetPortraitSpec::Kind::player, CharacterPieceAppearance{}, std::nullopt,
       0.5},
      {"layered NPC", std::nullopt, true, TargetPortraitSpec::Kind::player, mage, std::nullopt, 0.5},
      {"creature", std::nullopt, false, TargetPortraitSpec::Kind::creature, std::nullopt, std::nullopt, 0.5},
  };
  for (const Row& r : rows) {
    FakeAttackTarget t;
    t.peer = r.peer;
    if (r.layered) t.layered = mage;
    auto shown = resolveTargetPortrait(&t, lookup);
    ASSERT_TRUE(shown) << r.name;
    EXPECT_EQ(shown->spec.kind, r.kind) << r.name;
    // An empty appearance in a row means it isn't compared. An empty weapon is compared, and means
    // that none may be shown.
    if (r.appearance) {
      EXPECT_EQ(shown->spec.appearance, *r.appearance) << r.name;
    }
    EXPECT_EQ(shown->spec.weaponItemId, r.weapon) << r.name;
    EXPECT_EQ(shown->spec.creatureId, r.kind == TargetPortraitSpec::Kind::creature ? 7 : 0) << r.name;
    EXPECT_DOUBLE_EQ(shown->healthFraction, r.health) << r.name;
  }
  // A dead player shows nothing, whatever its look says.
  FakeAttackTarget gone;
  gone.peer = "p-1";
  // Hit points stay at 30 and the look still says 45 of 50, so the dead flag alone must hide the
  // portrait.
  gone.isDead = true;
  EXPECT_FALSE(resolveTargetPortrait(&gone, lookup));
  // Without any presence a player still shows, with the default look.
  FakeAttackTarget alone;
  alone.peer = "p-1";
  EXPECT_EQ(resolveTargetPortrait(&alone, nullptr)->spec.appearance, CharacterPieceAppearance{});
}

}  // namespace touch_rules_test
