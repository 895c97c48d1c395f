// The HUD's minimap: its chip and the open map sized by the settings, the
// size stepper with its ends, and the party's dots and name plates.
#include <gtest/gtest.h>

#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/minimap_cache.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/minimap/hud_minimap.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/minimap/minimap_markers.h"
#include "components/ui/minimap/world_map_overlay.h"
#include "components/ui/shell_services.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "hud_controls_recorder.h"
#include "ingame_test_support.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

TEST(HudMinimapSide, FollowsTheHudScaleAndTheMinimapSize) {
  struct Case {
    int64_t hud, size;
    double side;
  };
  for (const Case& c : {Case{100, 100, 148}, Case{140, 200, 414.4}, Case{70, 80, 82.88}})
    EXPECT_NEAR(hudMinimapSide(c.hud, c.size), c.side, 1e-9) << c.hud << " " << c.size;
}

// A 100 by 50 floor the hero stands on, under the HUD's minimap.
struct MinimapHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  bool withPicture;
  explicit MinimapHost(bool picture = true) : withPicture(picture) {
    ingametest::resetInGameStates();
    MinimapCache::instance().reset();
    if (picture) {
      LayerMap l;
      l.emplace("ground", LayerMatrix(100, 50));
      MinimapCache::instance().registerFloor(100, CachedFloorMap(100, 50, l), "Meadow");
      MinimapCache::instance().setCurrentFloor(100);
    }
    gameUiSettings().setHudScalePercent(100);
    gameUiSettings().setMinimapSizePercent(100);
    minimapExpanded().setValue(false);
    mount();
  }
  void mount(MinimapControlOptions options = {}) {
    t.mount(ui::stack(
        {ui::positioned({NAN, 10, 10, NAN, NAN, NAN}, hudMinimapControl(
                                                          [] {
                                                            return std::optional<MinimapFocus>(MinimapFocus{100, 3, 4});
                                                          },
                                                          std::move(options)))},
        {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
  }
  ~MinimapHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    minimapExpanded().setValue(false);
    gameUiSettings().setMinimapSizePercent(100);
    worldMapOverlayState().close();
    MinimapCache::instance().reset();
    ingametest::resetInGameStates();
  }
  double side() { return t.rectOf(find::byKey("hud-minimap-map")).width(); }
};

TEST(HudMinimapControl, StartsAsAChipOpensAtTheSettingsSizeAndCollapsesAgain) {
  MinimapHost h;
  ASSERT_TRUE(h.t.exists(find::byKey("minimap-chip")));
  EXPECT_FALSE(h.t.exists(find::byKey("hud-minimap-map")));
  h.t.tap(find::byKey("minimap-chip"));
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("hud-minimap-map")));
  EXPECT_DOUBLE_EQ(h.side(), 148);
  EXPECT_TRUE(h.t.exists(find::text("Meadow")));
  // Built again, it stays open for the rest of the run.
  h.t.mount(ui::sizedBox(1, 1));
  h.t.pump();
  h.mount();
  EXPECT_TRUE(h.t.exists(find::byKey("hud-minimap-map")));

  h.t.tap(find::byKey("minimap-full-map"));
  h.t.pump();
  EXPECT_EQ(worldMapOverlayState().shownFloor, std::optional<int64_t>(100));
  worldMapOverlayState().close();

  h.t.tap(find::byKey("minimap-collapse"));
  h.t.pump();
  EXPECT_FALSE(minimapExpanded().value());
  EXPECT_TRUE(h.t.exists(find::byKey("minimap-chip")));
}

TEST(HudMinimapControl, TheStepperRunsFrom100To200By20AndStopsAtBothEnds) {
  MinimapHost h;
  minimapExpanded().setValue(true);
  h.t.pump();
  std::vector<int64_t> sizes;
  for (int i = 0; i < 6; ++i) {
    h.t.tap(find::byKey("minimap-larger"));
    h.t.pump();
    sizes.push_back(gameUiSettings().minimapSizePercent);
  }
  EXPECT_EQ(sizes, (std::vector<int64_t>{120, 140, 160, 180, 200, 200})) << "inert at 200";
  EXPECT_NEAR(h.side(), 296, 1e-9);
  for (int i = 0; i < 7; ++i) {
    h.t.tap(find::byKey("minimap-smaller"));
    h.t.pump();
  }
  EXPECT_EQ(gameUiSettings().minimapSizePercent, 80) << "inert at 80";
  EXPECT_NEAR(h.side(), 118.4, 1e-9);
}

// The whole 100 x 50 floor lies across the 148 px square, 1.48 px a tile,
// in a band 37 px from the top: a tap on it walks to the tile under it and
// a tap on the band's margin walks nowhere.
TEST(HudMinimapControl, ATapOnTheFloorWalksThereAndTheWayIsMarked) {
  MinimapHost h;
  std::vector<std::pair<int64_t, int64_t>> walks;
  bool reachable = true;
  HudControlsRecorder controls;
  controls.walk = [&](int64_t x, int64_t y) {
    walks.emplace_back(x, y);
    return reachable;
  };
  hudControlPorts().controls = &controls;
  minimapExpanded().setValue(true);
  h.t.pump();
  const ui::Rect map = h.t.rectOf(find::byKey("hud-minimap-map"));
  h.t.tapAt({map.left + 1.48 * 10.5, map.top + 37 + 1.48 * 20.5});
  ASSERT_EQ(walks, (std::vector<std::pair<int64_t, int64_t>>{{10, 20}}));
  EXPECT_EQ(minimapDestination().value(), (std::optional<MinimapDestination>(MinimapDestination{100, 10, 20})));
  EXPECT_FALSE(worldMapOverlayState().shownFloor) << "a tap walks, it opens no map";
  h.t.tapAt({map.left + 70, map.top + 20});  // the dark band above the floor
  EXPECT_EQ(walks.size(), 1u);
  reachable = false;
  h.t.tapAt({map.left + 1.48 * 99.5, map.top + 37 + 1.48 * 49.5});
  EXPECT_EQ(walks.back(), (std::pair<int64_t, int64_t>{99, 49})) << "the last pixel is the last tile";
  EXPECT_EQ(gameBannerState().message(), "There is no way");
  EXPECT_FALSE(h.t.exists(find::byKey("minimap-floor-stepper"))) << "a land of one floor has no stepper";
  hudControlPorts().controls = nullptr;
  minimapDestination().setValue(std::nullopt);
}

// A land of two floors with pictures: "Level above" shows the Heights over
// the hero's floor in gold, where a tap walks nowhere; "Back to my level"
// (or a floor change of the hero) brings the hero's floor back.
TEST(HudMinimapControl, TheFloorStepperBrowsesTheLandAndComesBack) {
  DungeonFloor watch, heights;
  watch.id = 100;
  watch.name = "Vyre Watch";
  watch.stairs.push_back(DungeonStair{.x = 5, .y = 5, .toFloor = 101});
  heights.id = 101;
  heights.name = "The Heights";
  heights.stairs.push_back(DungeonStair{.x = 6, .y = 6, .toFloor = 100});
  DungeonFloors::registerFloor(watch);
  DungeonFloors::registerFloor(heights);
  MinimapHost h;
  LayerMap l;
  l.emplace("ground", LayerMatrix(60, 60));
  MinimapCache::instance().registerFloor(101, CachedFloorMap(60, 60, l), "The Heights");
  std::vector<std::pair<int64_t, int64_t>> walks;
  HudControlsRecorder controls;
  controls.walk = [&](int64_t x, int64_t y) {
    walks.emplace_back(x, y);
    return true;
  };
  hudControlPorts().controls = &controls;
  minimapExpanded().setValue(true);
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("minimap-floor-stepper")));
  EXPECT_FALSE(h.t.exists(find::byKey("minimap-my-level")));
  h.t.tap(find::byKey("minimap-level-below"));  // the lowest floor: inert
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("minimap-my-level")));
  h.t.tap(find::byKey("minimap-level-above"));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("The Heights")));
  ASSERT_TRUE(h.t.exists(find::byKey("minimap-my-level")));
  const ui::Rect map = h.t.rectOf(find::byKey("hud-minimap-map"));
  h.t.tapAt({map.center().x + 20, map.center().y + 20});
  EXPECT_TRUE(walks.empty()) << "another floor's map walks nowhere";
  h.t.tap(find::byKey("minimap-my-level"));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Vyre Watch")));
  EXPECT_FALSE(h.t.exists(find::byKey("minimap-my-level")));
  h.t.tapAt({map.center().x + 20, map.center().y + 20});
  EXPECT_EQ(walks.size(), 1u) << "the hero's own floor walks again";
  hudControlPorts().controls = nullptr;
  minimapDestination().setValue(std::nullopt);
  DungeonFloors::unregisterFloor(100);
  DungeonFloors::unregisterFloor(101);
}

// Without a picture of the floor only the controls show: the HUD's side
// column, or the docked map's extras wrapping in a box as wide as the HUD's
// map; with one, the side column hangs under the chip and the map.
TEST(HudMinimapControl, AFloorWithoutAPictureShowsOnlyItsControls) {
  auto side = [] { return ui::keyed("side-column", ui::sizedBox(30, 40)); };
  for (bool expanded : {false, true}) {
    MinimapHost h(false);
    minimapExpanded().setValue(expanded);
    MinimapControlOptions o;
    o.side = side();
    h.mount(std::move(o));
    EXPECT_FALSE(h.t.exists(find::byKey("minimap-chip")));
    EXPECT_FALSE(h.t.exists(find::byKey("hud-minimap-map")));
    EXPECT_TRUE(h.t.exists(find::byKey("minimap-unavailable")));
    EXPECT_TRUE(h.t.exists(find::byKey("side-column"))) << "collapsed or open, the column stays";
  }
  {
    MinimapHost h(false);
    MinimapControlOptions o;
    o.fixedSize = 200;
    o.extras = {ui::keyed("extra-a", ui::sizedBox(60, 20)), ui::keyed("extra-b", ui::sizedBox(60, 20)),
                ui::keyed("extra-c", ui::sizedBox(60, 20))};
    h.mount(std::move(o));
    EXPECT_DOUBLE_EQ(h.t.rectOf(find::byKey("minimap-unavailable")).width(), 148) << "the HUD's base size";
    EXPECT_GT(h.t.rectOf(find::byKey("extra-c")).top, h.t.rectOf(find::byKey("extra-a")).top) << "wrapped";
  }
  MinimapHost h;
  MinimapControlOptions o;
  o.side = side();
  h.mount(std::move(o));
  EXPECT_GE(h.t.rectOf(find::byKey("side-column")).top, h.t.rectOf(find::byKey("minimap-chip")).bottom + 3);
  minimapExpanded().setValue(true);
  h.t.pump();
  EXPECT_GE(h.t.rectOf(find::byKey("side-column")).top, h.t.rectOf(find::byKey("hud-minimap-map")).bottom + 3);
}

// The right pane's map: always open at its own size, no collapse or size
// stepper, its label row the map's width and 3 px more with the extras in
// it after the floor's name.
TEST(HudMinimapControl, TheDockedMapCarriesItsControlsInItsLabelRow) {
  MinimapHost h;
  MinimapControlOptions o;
  o.fixedSize = 180;
  o.extras = {ui::keyed("extra-a", ui::sizedBox(24, 20))};
  h.mount(std::move(o));
  ASSERT_TRUE(h.t.exists(find::byKey("right-pane-minimap"))) << "open without a tap";
  EXPECT_DOUBLE_EQ(h.t.rectOf(find::byKey("right-pane-minimap")).width(), 180);
  EXPECT_DOUBLE_EQ(h.t.rectOf(find::byKey("minimap-label-row")).width(), 183);
  EXPECT_FALSE(h.t.exists(find::byKey("minimap-collapse")));
  EXPECT_FALSE(h.t.exists(find::byKey("minimap-size-stepper")));
  EXPECT_TRUE(h.t.exists(find::text("Meadow")));
  const ui::Rect extra = h.t.rectOf(find::byKey("extra-a"));
  EXPECT_LE(extra.bottom, h.t.rectOf(find::byKey("right-pane-minimap")).top);
  EXPECT_GT(extra.left, h.t.rectOf(find::text("Meadow")).right);
  h.t.tap(find::byKey("right-pane-full-map"));
  h.t.pump();
  EXPECT_EQ(worldMapOverlayState().shownFloor, std::optional<int64_t>(100));
}

TEST(MinimapPartyMarkers, OnlyOtherMembersWithAPoseOnTheFloorGetADot) {
  const std::vector<PartyMemberView> three{{"me", "Me"}, {"ann", "Ann"}, {"bo", "Bo"}};
  std::map<std::string, PartyMemberPose> poses{{"me", {100, 1, 1}}, {"ann", {100, 5, 6}}, {"bo", {7, 2, 2}}};
  const MinimapPartyPoseLookup lookup = [&](const std::string& id) -> std::optional<PartyMemberPose> {
    auto it = poses.find(id);
    if (it == poses.end()) return std::nullopt;
    return it->second;
  };
  // Ann on the floor, Bo on another; the local player never.
  EXPECT_EQ(minimapPartyMarkers(100, std::string("ann"), "me", three, lookup),
            (std::vector<MinimapPartyMarker>{{"ann", "Ann", 5, 6, true}}));
  EXPECT_EQ(minimapPartyMarkers(7, std::string("me"), "me", three, lookup),
            (std::vector<MinimapPartyMarker>{{"bo", "Bo", 2, 2, false}}));
  // No pose yet: no dot until the first arrives.
  poses.erase("ann");
  EXPECT_TRUE(minimapPartyMarkers(100, std::nullopt, "me", three, lookup).empty());
  // Alone, or no lookup: none.
  EXPECT_TRUE(minimapPartyMarkers(100, std::nullopt, "me", {{"me", "Me"}}, lookup).empty());
  EXPECT_TRUE(minimapPartyMarkers(7, std::nullopt, "me", three, nullptr).empty());
}

TEST(MinimapPartyMarkers, TheLivePartyAndItsFiguresGiveTheDots) {
  ingametest::resetInGameStates();
  auto social = std::make_unique<socialtest::SocialRig>();
  social->world.me = "me";
  social->world.poses["ann"] = PartyMemberPose{100, 9, 9};
  PartyUpdatedEvent e;
  e.partyId = "p-1";
  e.leaderActorId = "me";
  e.members = {{"me", "Me"}, {"ann", "Ann"}};
  (void)partyState().applyUpdated(e);
  EXPECT_EQ(collectMinimapPartyMarkers(100), (std::vector<MinimapPartyMarker>{{"ann", "Ann", 9, 9, false}}));
  EXPECT_TRUE(collectMinimapPartyMarkers(101).empty());
  social.reset();
  EXPECT_TRUE(collectMinimapPartyMarkers(100).empty()) << "no world: no dots";
  ingametest::resetInGameStates();
  EXPECT_TRUE(collectMinimapPartyMarkers(100).empty()) << "no party: no dots";
}

TEST(MinimapPartyMarkers, PlatesCutLongNamesAndDotsRingTheLeaderInGold) {
  struct Case {
    std::string name, plate;
  };
  for (const Case& c : {Case{"Abcdefghijklmnopqrst", "Abcdefghijk..."}, Case{"Abcdefghijkl", "Abcdefghijkl"},
                        Case{"Åsa Öberg-Lindqvist", "Åsa Öberg-L..."}, Case{"", ""}})
    EXPECT_EQ(minimapPartyPlateName(c.name), c.plate) << c.name;

  engine::gfx::Image img = engine::gfx::Image::create(100, 100);
  {
    engine::gfx::Canvas canvas(img);
    const MinimapGrid g = MinimapGrid::over({100, 100}, 10, 10);
    paintMinimapPartyMarkers(canvas, g, {{"ann", "Ann", 2, 2, true}, {"bo", "Bo", 7, 2, false}, {"cy", "Cy", 12, 2}},
                             false, 1);
  }
  // Discs of radius 5 about (25, 25) and (75, 25): mint inside, the ring
  // gold for the leader and white for the other.
  EXPECT_EQ(img.pixel(25, 25), engine::gfx::Color(0xFF5EE6A8));
  EXPECT_EQ(img.pixel(75, 25), engine::gfx::Color(0xFF5EE6A8));
  const engine::gfx::Color leaderRing = img.pixel(30, 25), otherRing = img.pixel(80, 25);
  EXPECT_GT(leaderRing.red(), leaderRing.blue() + 60) << "gold";
  EXPECT_GT(otherRing.blue(), 0xC0) << "white";
  EXPECT_EQ(img.pixel(25, 60).alpha(), 0) << "no plates when not asked";
}

}  // namespace

namespace {

// The party's dots are looked for a few times a second only while the map
// is open: the collapsed chip asks for no figure at all.
TEST(HudMinimapControl, ThePartyIsPolledOnlyWhileTheMapIsOpen) {
  MinimapHost h;
  socialtest::SocialRig social;
  social.world.me = "me";
  social.world.poses["ann"] = PartyMemberPose{100, 9, 9};
  const int& looks = social.world.poseReads;
  PartyUpdatedEvent e;
  e.partyId = "p-1";
  e.leaderActorId = "me";
  e.members = {{"me", "Me"}, {"ann", "Ann"}};
  (void)partyState().applyUpdated(e);
  h.t.pumpFor(engine::milliseconds(1000), engine::milliseconds(50));
  EXPECT_EQ(looks, 0) << "collapsed";
  minimapExpanded().setValue(true);
  h.t.pumpFor(engine::milliseconds(1000), engine::milliseconds(50));
  EXPECT_GE(looks, 8) << "every 100 ms while open";
  minimapExpanded().setValue(false);
  h.t.pump();
  const int open = looks;
  h.t.pumpFor(engine::milliseconds(1000), engine::milliseconds(50));
  EXPECT_EQ(looks, open) << "collapsing stops the poll";
}

}  // namespace
