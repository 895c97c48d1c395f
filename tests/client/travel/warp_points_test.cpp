// The warp points: which found stones the dropdown lists for the land the
// hero is in, their order, prices and locks, and the dropdown headless at
// 1280x720 beside its button (one tap, one intent).
#include "components/ui/travel/warp_points.h"

#include <gtest/gtest.h>

#include "../ingame/ingame_test_support.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

// The index is not checked, so the land table must hold at least the two lands used below.
int64_t surfaceOf(size_t landIndex) { return Lands::floorIdFor(Lands::all()[landIndex]); }

TeleportStone stone(std::string id, std::string name, int64_t price, int64_t floor) {
  TeleportStone s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.goldPrice = price;
  s.floorId = floor;
  return s;
}

std::vector<std::string> ids(const WarpPointsList& l) {
  std::vector<std::string> out;
  for (const WarpPointListEntry& e : l.entries) out.push_back(e.stone.id);
  return out;
}

// The order here differs from the expected one, so a list that was not sorted fails. The two
// Beacons share name and price, which leaves the id to decide. "free" lies on another floor of the
// same land, and "abroad" costs nothing, so it would show up near the front if the land were
// ignored.
const std::vector<TeleportStone>& stones() {
  static const std::vector<TeleportStone> s{
      stone("b2", "Beacon", 20, surfaceOf(0)),  stone("a", "Anvil", 20, surfaceOf(0)),
      stone("b1", "Beacon", 20, surfaceOf(0)),  stone("free", "Zenith", 0, surfaceOf(0) + 1),
      stone("dear", "Crown", 21, surfaceOf(0)), stone("abroad", "Far Shore", 0, surfaceOf(1)),
  };
  return s;
}

TEST(WarpPointsList, FoundStonesOfTheLandByPriceThenNameThenId) {
  WarpPointsPlayer p;
  p.gold = 20;
  p.floorId = surfaceOf(0);
  p.discoveredStoneIds = {"a", "b1", "b2", "free", "dear", "abroad"};
  const WarpPointsList l = warpPointsList(p, stones());
  // Price comes first: 0, then 20 three times, then 21. Among the three, Anvil precedes Beacon,
  // and b1 precedes b2.
  EXPECT_EQ(ids(l), (std::vector<std::string>{"free", "a", "b1", "b2", "dear"}));
  // A price equal to the gold is affordable; one above it is not.
  EXPECT_TRUE(l.entries[1].affordable);
  EXPECT_FALSE(l.entries[4].affordable);
  // The text names the full price of 21, not the 1 gold that is lacking.
  EXPECT_EQ(warpRowSubtitle(l.entries[4]), "Need 21 gold");
  EXPECT_EQ(warpRowSubtitle(l.entries[1]), warpFloorLabel(surfaceOf(0)) + " - 20 gold");
  EXPECT_FALSE(l.locked());

  // Found only abroad: nothing here.
  p.discoveredStoneIds = {"abroad"};
  EXPECT_TRUE(warpPointsList(p, stones()).entries.empty());
  // For this id the label is made from the number itself.
  EXPECT_EQ(warpFloorLabel(987654), "Floor 987654");
}

// The stone list passed in is empty, so the lock and its notices must come from the hero's state
// alone. In the last case all three conditions hold, yet the combat notice is left out.
TEST(WarpPointsList, FightAndCombatLockEveryRowWithTheirNotices) {
  struct Case {
    const char* name;
    double fight;
    bool targeted, combat;
    std::vector<std::string> notices;
  };
  const std::vector<Case> cases{
      {"calm", 0, false, false, {}},
      {"fight", 5, false, false, {"Fight status \u2014 warp locked"}},
      {"targeted", 0, true, false, {"Monster targeting \u2014 warp locked"}},
      {"combat", 0, false, true, {"Combat status \u2014 warp locked"}},
      {"all", 5, true, true, {"Fight status \u2014 warp locked", "Monster targeting \u2014 warp locked"}},
  };
  for (const Case& k : cases) {
    WarpPointsPlayer p;
    p.fightStatusSeconds = k.fight;
    p.monstersTargeting = k.targeted;
    p.combatStatus = k.combat;
    const WarpPointsList l = warpPointsList(p, {});
    EXPECT_EQ(l.notices(), k.notices) << k.name;
    EXPECT_EQ(l.locked(), !k.notices.empty()) << k.name;
  }
}

// The dropdown beside its button, over a recorded world.
struct WarpHost final : WarpPointsWorld {
  engine::testing::Tester t{ui::Size{1280, 720}};
  WarpPointsPlayer hero;
  std::vector<std::string> warps;
  // Closing is merely counted and the layer stays mounted, which is why a test can go on tapping
  // after a close.
  int closes = 0;
  bool open = true;
  double buttonTop = 40;
  WarpHost() {
    ingametest::resetInGameStates();
    TeleportStoneCatalog::setStones(stones());
    hero.gold = 20;
    hero.floorId = surfaceOf(0);
    hero.discoveredStoneIds = {"a", "dear"};
    // The port now points at this host, so the destructor has to clear it before the host is gone.
    warpPointsPorts().world = this;
  }
  // Answers with the current hero, so a test can change the hero after mounting and the next
  // question sees it.
  std::optional<WarpPointsPlayer> player() const override { return hero; }
  bool warp(const std::string& id) override {
    warps.push_back(id);
    return true;
  }
  void mount(bool withButton) {
    std::vector<ui::V> layers;
    if (withButton) layers.push_back(ui::positioned({1100, buttonTop, NAN, NAN, NAN, NAN}, warpPointsButton(true, [] {})));
    layers.push_back(ui::positionedFill(warpPointsLayer([this] { ++closes; })));
    t.mount(ui::stack(layers, {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
    t.pump();  // the button's place is known after its first layout
  }
  ~WarpHost() override {
    // Mounting a bare box takes the dropdown down while its world and stones are still in place;
    // they are removed afterwards.
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    warpPointsPorts() = {};
    TeleportStoneCatalog::setStones({});
    ingametest::resetInGameStates();
  }
};

TEST(WarpPointsDropdown, ARowSendsOneWarpAndClosesAndTheScrimOnlyCloses) {
  WarpHost h;
  h.mount(true);
  const ui::Rect drop = h.t.rectOf(find::byKey("warp-dropdown"));
  const ui::Rect button = h.t.rectOf(find::byKey("warp-points-button"));
  // It opens to the left of the button, top-aligned with it.
  EXPECT_DOUBLE_EQ(drop.right, button.left - 6);
  EXPECT_DOUBLE_EQ(drop.top, button.top);
  EXPECT_DOUBLE_EQ(drop.width(), 210);

  // The price is 21 and the purse holds 20.
  h.t.tap(find::byKey("warp-row-dear"));  // too dear: no warp
  EXPECT_TRUE(h.warps.empty());
  h.t.tap(find::byKey("warp-row-a"));
  EXPECT_EQ(h.warps, (std::vector<std::string>{"a"}));
  EXPECT_EQ(h.closes, 1);
  // This point is far from both dropdown and button, so the tap lands on the scrim: one more close
  // and no further warp.
  h.t.tapAt({20, 700});
  EXPECT_EQ(h.warps.size(), 1u);
  EXPECT_EQ(h.closes, 2);

  // A fight begun after the list was drawn still stops the warp.
  h.hero.fightStatusSeconds = 3;
  // The test does not pump between the change and the tap, so the refusal cannot count on a
  // redrawn row.
  h.t.tap(find::byKey("warp-row-a"));
  EXPECT_EQ(h.warps.size(), 1u);
}

TEST(WarpPointsDropdown, NoStonesHereNoButtonAndTheButtonLow) {
  WarpHost h;
  // The hero knows one stone, but it belongs to another land, so the list is empty and the hint
  // takes its place.
  h.hero.discoveredStoneIds = {"abroad"};
  h.mount(true);
  EXPECT_TRUE(h.t.exists(find::text("Visit a teleport stone to unlock warp travel.")));
  // Without the button there is nothing to place the dropdown beside, and it is not shown.
  h.mount(false);
  EXPECT_FALSE(h.t.exists(find::byKey("warp-dropdown")));
  // The window is 720 high, which leaves 30 below the button's top. A dropdown aligned with that
  // top would have no room for the 120 checked below.
  h.buttonTop = 690;
  h.hero.discoveredStoneIds = {"a", "b1", "b2", "free", "dear"};
  h.mount(true);
  EXPECT_GE(h.t.rectOf(find::byKey("warp-dropdown")).height(), 120);
}

}  // namespace
