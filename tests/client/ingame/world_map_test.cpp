// The maps' shared marks and the world map: tiles to the canvas and back,
// the quest pins' door, the world map state, and its screen headless at
// 1280x720 on the hero's floor, on another floor and without a picture.
#include "components/ui/minimap/world_map_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/quest/quest_board_world_recorder.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/minimap/hud_minimap.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/minimap/minimap_markers.h"
#include "components/ui/quest/quest_board_state.h"
#include "components/ui/minimap/quest_map_markers.h"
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

TEST(MinimapGrid, TilesSpreadOverTheCanvasAndTapsFallOnTheFloor) {
  const MinimapGrid g = MinimapGrid::over({200, 200}, 100, 50);
  EXPECT_DOUBLE_EQ(g.cellWidth, 2);
  EXPECT_DOUBLE_EQ(g.cellHeight, 4);
  EXPECT_DOUBLE_EQ(g.cell(), 2);
  EXPECT_EQ(g.centre(0, 0), (engine::gfx::Offset{1, 2}));
  struct Case {
    double at, extent;
    int64_t tiles, tile;
  };
  for (const Case& c : std::vector<Case>{{0, 200, 100, 0},
                                         {1.99, 200, 100, 0},
                                         {2, 200, 100, 1},
                                         {199.999, 200, 100, 99},
                                         {200, 200, 100, 99},  // the last pixel column is the last tile
                                         {-3, 200, 100, 0},
                                         {50, 0, 100, 0},
                                         {50, 200, 0, 0}})
    EXPECT_EQ(minimapTileAt(c.at, c.extent, c.tiles), c.tile) << c.at << " of " << c.extent;
}

TEST(MinimapGrid, PinsAndRingsOffTheFloorAreSkipped) {
  engine::gfx::Image img = engine::gfx::Image::create(40, 40);
  {
    engine::gfx::Canvas canvas(img);
    const MinimapGrid g = MinimapGrid::over({40, 40}, 4, 4);
    paintMinimapQuestMarkers(canvas, g,
                             {{"q", std::nullopt, QuestMarkerKind::offer, 1, 1, 3},
                              {"far", std::nullopt, QuestMarkerKind::hunt, 1, 4, 0},
                              {"neg", std::nullopt, QuestMarkerKind::hunt, 1, -1, 0}},
                             1);
    paintMinimapDestination(canvas, g, 4, 4, 1);
  }
  // The offer's red pin head stands 1.75 c above its tile centre (15, 35),
  // its "!" on the head's centre, red beside it.
  EXPECT_EQ(img.pixel(15 + 5, 35 - 14), engine::gfx::Color(0xFFFF4B3E));
  // The darkest pixel of the glyph's stroke, whichever face the family
  // resolves to (a thinner one leaves the centre pixel half covered).
  int darkest = 0xFF;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -1; dx <= 1; ++dx) darkest = std::min<int>(darkest, img.pixel(15 + dx, 35 - 14 + dy).red());
  EXPECT_LT(darkest, 0x80) << "the glyph's dark ink";
  for (int x = 0; x < 40; ++x) EXPECT_EQ(img.pixel(x, 2).alpha(), 0) << x;
}

// A pin's dark rim is 1.2 scale wide whatever the pin's size: a big pin at
// scale 5 has ink 3 px outside its head, the same pin at scale 1 none.
TEST(MinimapGrid, APinsRimFollowsTheScale) {
  for (const double scale : {1.0, 5.0}) {
    engine::gfx::Image img = engine::gfx::Image::create(80, 80);
    {
      engine::gfx::Canvas canvas(img);
      paintMinimapQuestPin(canvas, {40, 70}, QuestMarkerKind::hunt, 20, scale);
    }
    // The head's centre is (40, 35), its left edge at x = 20.
    EXPECT_EQ(img.pixel(17, 35).alpha() > 0x80, scale > 2) << scale;
    EXPECT_EQ(img.pixel(30, 35), engine::gfx::Color(0xFFFFD34D)) << scale;
  }
}

// A stair and a quest pin are drawn wider than the tile they stand on: a
// tap on the drawn mark, a little off its tile, means the mark's tile, and a
// tap clear of every mark means none (the tile under it is walked to).
TEST(MinimapGrid, ATapOnADrawnMarkMeansItsTile) {
  MinimapCache::instance().reset();
  LayerMap l;
  l.emplace("ground", LayerMatrix(100, 50));
  MinimapCache::instance().registerFloor(100, CachedFloorMap(100, 50, l), "Meadow");
  MinimapCanvasScene scene;
  scene.snap = MinimapCache::instance().snapshotFor(100);
  ASSERT_TRUE(scene.snap);
  scene.stairs = {WorldMapStairMarker{40, 20, WorldMapStairKind::down}};
  scene.quests = {{"q", std::nullopt, QuestMarkerKind::offer, 100, 70, 30}};
  // 2 px a tile: the stair's centre is (81, 41), the pin's tip (141, 61)
  // and its head 7.7 px above the tip.
  using Tile = std::optional<std::pair<int64_t, int64_t>>;
  struct Case {
    const char* what;
    engine::gfx::Offset at;
    double scale;
    Tile tile;
  };
  for (const Case& c : std::vector<Case>{{"the stair's centre", {81, 41}, 1, Tile{{40, 20}}},
                                         {"two tiles off the stair", {85, 41}, 1, Tile{{40, 20}}},
                                         {"four tiles off the stair", {89, 41}, 1, std::nullopt},
                                         {"four tiles off a stair drawn twice as large", {89, 41}, 2, Tile{{40, 20}}},
                                         {"the pin's head", {142, 53}, 1, Tile{{70, 30}}},
                                         {"the pin's tip", {141, 61}, 1, Tile{{70, 30}}},
                                         {"open ground", {20, 80}, 1, std::nullopt}})
    EXPECT_EQ(minimapMarkUnderTap(scene, {200, 100}, c.at, c.scale), c.tile) << c.what;
  MinimapCache::instance().reset();
}

// Two quests on one person (one to turn in, one on offer) label the same
// pin: their plates stack, neither printed through the other, and a pin
// elsewhere keeps its plate over its own head.
TEST(MinimapGrid, QuestPlatesOnOnePinStackInsteadOfOverlapping) {
  const MinimapGrid g = MinimapGrid::over({400, 400}, 100, 100);
  const std::vector<QuestMarker> markers{{"rats", "Rats in the Grass", QuestMarkerKind::turnIn, 1, 50, 50},
                                         {"zezavu", "Zezavu", QuestMarkerKind::offer, 1, 50, 50},
                                         {"ulf", "A Word with Ulf", QuestMarkerKind::offer, 1, 10, 80}};
  const std::vector<MinimapQuestPlate> plates = minimapQuestPlates(g, markers, 1);
  ASSERT_EQ(plates.size(), 3u);
  auto overlap = [](const engine::gfx::Rect& a, const engine::gfx::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  for (size_t i = 0; i < plates.size(); ++i)
    for (size_t j = i + 1; j < plates.size(); ++j)
      EXPECT_FALSE(overlap(plates[i].box, plates[j].box)) << plates[i].text << " and " << plates[j].text;
  const double pinHead = minimapQuestPinHead(g.centre(50, 50), std::max(0.8 * g.cell(), 4.4)).y;
  EXPECT_LT(plates[0].box.bottom, pinHead) << "the first plate over the pin";
  EXPECT_LT(plates[1].box.bottom, plates[0].box.top) << "the second over the first";
  EXPECT_LT(plates[2].box.bottom, g.centre(10, 80).y) << "a lone pin keeps its place";
}

TEST(WorldMapState, OpenTellsAgainShowFloorNeedsAnOpenMap) {
  ingametest::resetInGameStates();
  WorldMapOverlayState& s = worldMapOverlayState();
  int notes = 0;
  auto id = s.addListener([&] { ++notes; });
  s.showFloor(101);
  s.close();
  EXPECT_EQ(s.shownFloor, std::nullopt);
  EXPECT_EQ(notes, 0);
  s.open(100);
  s.open(100);
  EXPECT_EQ(notes, 2);
  s.showFloor(100);
  EXPECT_EQ(notes, 2);
  s.showFloor(101);
  EXPECT_EQ(s.shownFloor, 101);
  s.close();
  EXPECT_EQ(notes, 4);
  s.removeListener(id);
  EXPECT_EQ(worldMapPositionText(12, 40, 100), "X 12  Y 40  Z 100");
}

TEST(QuestMapMarkers, EmptyWithoutAPlayerOrAtlasAndABrokenZoneFileIsTold) {
  // The atlas is the world's: this one goes with the scope.
  WorldStatesScope world;
  ingametest::resetInGameStates();
  questOverlayStateManager().world = nullptr;
  EXPECT_TRUE(collectQuestMapMarkers().empty());
  EXPECT_TRUE(questMarkerFloors({}).empty());

  auto player = std::make_shared<quest_test::QuestBoardRecorder>();
  player->read = [] { return std::optional<QuestBoardPlayer>(QuestBoardPlayer{}); };
  questOverlayStateManager().world = player;
  EXPECT_TRUE(collectQuestMapMarkers().empty()) << "no atlas yet";

  DungeonFloor broken;
  broken.id = 9901;
  broken.name = "Broken";
  broken.zones = "zones/broken_fixture.json";
  DungeonFloors::registerFloor(broken);
  std::vector<std::string> told;
  loadQuestMarkerAtlas([](const std::string& path) -> std::optional<std::string> {
    if (path == "zones/broken_fixture.json") return std::string("{not json");
    return std::nullopt;
  }, [&](const std::string& line) { told.push_back(line); });
  DungeonFloors::unregisterFloor(9901);
  EXPECT_TRUE(questMarkerAtlasLoaded());
  EXPECT_NE(std::find_if(told.begin(), told.end(),
                         [](const std::string& l) {
                           return l.rfind("Quest markers: zones zones/broken_fixture.json not loaded: ", 0) == 0;
                         }),
            told.end());
  // A later call does nothing.
  told.clear();
  loadQuestMarkerAtlas([](const std::string&) { return std::nullopt; }, [&](const std::string& l) { told.push_back(l); });
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(questMarkerFloors({{"a", {}, QuestMarkerKind::talk, 5, 0, 0},
                               {"b", {}, QuestMarkerKind::talk, 3, 0, 0},
                               {"c", {}, QuestMarkerKind::talk, 5, 1, 1}}),
            (std::vector<int64_t>{5, 3}));
  questOverlayStateManager().world = nullptr;
  ingametest::resetInGameStates();
}

// A 100 by 50 floor the hero stands on at (3, 4), and the screen over it.
struct MapHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  std::vector<std::pair<int64_t, int64_t>> walks;
  bool walkable = true;
  HudControlsRecorder controls;
  MapHost() {
    ingametest::resetInGameStates();
    MinimapCache::instance().reset();
    LayerMap l;
    l.emplace("ground", LayerMatrix(100, 50));
    MinimapCache::instance().registerFloor(100, CachedFloorMap(100, 50, l), "Meadow");
    MinimapCache::instance().setCurrentFloor(100);
    controls.focus = [] { return std::optional<MinimapFocus>(MinimapFocus{100, 3, 4}); };
    controls.walk = [this](int64_t x, int64_t y) {
      walks.emplace_back(x, y);
      return walkable;
    };
    hudControlPorts().controls = &controls;
    t.mount(ui::stack({ui::positionedFill(worldMapOverlay())}, {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
  }
  ~MapHost() {
    worldMapOverlayState().close();
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    hudControlPorts().controls = nullptr;
    minimapDestination().setValue(std::nullopt);
    MinimapCache::instance().reset();
    ingametest::resetInGameStates();
  }
};

TEST(WorldMapScreen, OnTheHerosFloorATapWalksAndNoWayKeepsTheDestination) {
  MapHost h;
  EXPECT_FALSE(h.t.exists(find::byKey("world-map-overlay")));
  worldMapOverlayState().open(100);
  h.t.pump(engine::milliseconds(200));
  ASSERT_TRUE(h.t.exists(find::byKey("world-map-canvas")));
  EXPECT_EQ(h.t.textOf(find::byKey("world-map-player-position")), "X 3  Y 4  Z 100");
  EXPECT_TRUE(h.t.exists(find::text("Tap to walk  -  scroll or pinch to zoom")));

  const ui::Rect map = h.t.rectOf(find::byKey("world-map-canvas"));
  EXPECT_NEAR(map.width() / map.height(), 2.0, 0.01) << "the floor's own shape";
  h.t.tapAt({map.right - 0.5, map.top + 1});
  ASSERT_EQ(h.walks.size(), 1u);
  EXPECT_EQ(h.walks[0], (std::pair<int64_t, int64_t>{99, 0}));
  EXPECT_EQ(minimapDestination().value(), (MinimapDestination{100, 99, 0}));

  h.walkable = false;
  h.t.tapAt({map.left + 1, map.top + 1});
  EXPECT_EQ(gameBannerState().message(), "There is no way");
  EXPECT_EQ(minimapDestination().value(), (MinimapDestination{100, 99, 0})) << "the earlier destination stays";

  h.t.tap(find::byKey("world-map-close"));
  h.t.pump();
  EXPECT_EQ(worldMapOverlayState().shownFloor, std::nullopt);
  EXPECT_FALSE(h.t.exists(find::byKey("world-map-overlay")));
}

// The wheel zooms the map about the pointer, a drag pans it inside its
// frame, a tap walks to the tile under it at any zoom, and another floor
// starts whole again.
TEST(WorldMapScreen, TheWheelZoomsADragPansAndATapStillFindsItsTile) {
  MapHost h;
  worldMapOverlayState().open(100);
  h.t.pump(engine::milliseconds(200));
  const ui::Rect frame = h.t.rectOf(find::byKey("world-map-viewer"));
  const ui::Offset middle = frame.center();
  for (int i = 0; i < 4; ++i) h.t.scrollAt(middle, -48);
  h.t.pump();
  const ui::Rect zoomed = h.t.rectOf(find::byKey("world-map-canvas"));
  EXPECT_NEAR(zoomed.width() / frame.width(), std::pow(1.25, 4), 1e-6);
  EXPECT_NEAR(zoomed.center().x, middle.x, 1e-6) << "zoomed about the pointer";
  EXPECT_NEAR(zoomed.center().y, middle.y, 1e-6);
  // Dragged right by 40 px: the map follows; dragged far, it stops at its edge.
  h.t.dragFrom(middle, {40, 0});
  EXPECT_NEAR(h.t.rectOf(find::byKey("world-map-canvas")).left, zoomed.left + 40, 1e-6);
  h.t.dragFrom(middle, {5000, 5000});
  const ui::Rect edge = h.t.rectOf(find::byKey("world-map-canvas"));
  EXPECT_NEAR(edge.left, frame.left, 1e-6);
  EXPECT_NEAR(edge.top, frame.top, 1e-6);
  // The top-left corner of the view is tile (0, 0); at 2.44x the view's
  // middle is tile 20 of the 100 across.
  h.walks.clear();
  h.t.tapAt(middle);
  ASSERT_EQ(h.walks.size(), 1u);
  EXPECT_EQ(h.walks[0].first, int64_t(50 / std::pow(1.25, 4)));
  // Another floor starts whole; the zoom's rebuild kept the legend's hint.
  EXPECT_TRUE(h.t.exists(find::text("Tap to walk  -  scroll or pinch to zoom")));
  worldMapOverlayState().showFloor(7777);
  h.t.pump();
  worldMapOverlayState().showFloor(100);
  h.t.pump();
  EXPECT_NEAR(h.t.rectOf(find::byKey("world-map-canvas")).width(), frame.width(), 1e-6);
}

TEST(WorldMapScreen, APartyMemberOnTheShownFloorIsAMintDotWithItsPlate) {
  MapHost h;
  socialtest::SocialRig social;
  social.world.me = "me";
  social.world.poses["ann"] = PartyMemberPose{100, 50, 25};
  PartyUpdatedEvent e;
  e.partyId = "p-1";
  e.leaderActorId = "ann";
  e.members = {{"me", "Me"}, {"ann", "Annabel Westbrook-Hale"}};
  (void)partyState().applyUpdated(e);
  worldMapOverlayState().open(100);
  h.t.pump(engine::milliseconds(200));
  const ui::Rect map = h.t.rectOf(find::byKey("world-map-canvas"));
  const engine::gfx::Image shot = h.t.renderImage();
  // The dot's centre: tile (50, 25) of the 100 by 50 floor.
  const int x = int(map.left + map.width() * 50.5 / 100), y = int(map.top + map.height() * 25.5 / 50);
  EXPECT_EQ(shot.pixel(x, y), engine::gfx::Color(0xFF5EE6A8));
  ingametest::screenshotToBuild(h.t, "world_map_party_dot.png");
}

TEST(WorldMapScreen, AnotherFloorShowsWhereTheHeroIsAndAFloorWithoutAPictureSaysSo) {
  MapHost h;
  worldMapOverlayState().open(7777);
  h.t.pump(engine::milliseconds(200));
  EXPECT_TRUE(h.t.exists(find::text("Map not available")));
  EXPECT_TRUE(h.t.exists(find::byKey("world-map-legend")));
  EXPECT_TRUE(h.t.exists(find::textContaining("  -  you are on Meadow")));
  EXPECT_EQ(h.t.textOf(find::byKey("world-map-player-position")), "X 3  Y 4  Z 100") << "Z stays the hero's floor";
  EXPECT_TRUE(h.t.exists(find::text("Scroll or pinch to zoom")));
  EXPECT_TRUE(h.walks.empty());
}

}  // namespace
