// The first paint of the quest panels at 1280x720, headless: the dialogue
// window over a greeting with five answers, the reward card of a quest
// with experience, gold and two item rows, a giver's board of 20 contracts
// and 6 hunts, the chronicle, the warp dropdown of 8 stones and the Zorer
// Iziru panel, the world map of a 200 by 200 floor and the captain's chart
// 560 wide. Each iteration mounts the panel afresh and draws its first
// frame. Beside them the quest pins of 500 accepted quests.
#include <benchmark/benchmark.h>

#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/dialogue/dialogue_panel.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/chronicle/chronicle_panel.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/ship/ship_voyage_panel.h"
#include "components/ui/travel/warp_points.h"
#include "components/ui/minimap/world_map_overlay.h"
#include "components/ui/minimap/quest_map_markers.h"
#include "../../tests/client/dialogue/dialogue_world_recorder.h"
#include "../../tests/client/ingame/hud_controls_recorder.h"
#include "../../tests/client/quest/quest_board_world_recorder.h"
#include "../../tests/client/ingame/night_reign_panel_recorder.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/scheduler/world_states.h"
#include "imports/creature_balance.h"
#include "platform/runtime/asset_bundle.h"
#include <boost/json.hpp>
#include "components/game/map/minimap_cache.h"
#include "sim/story_activities.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace {

using engine::testing::Tester;
using namespace vorthune;
namespace ui = engine::ui;

// One giver with a single node. Choices b and c name that same node as their next, so the graph
// closes on itself without a second one. The key "bench_giver" must match the id passed to openNpc
// in BM_DialoguePanelFirstPaint.
constexpr const char* kPanelsBenchGraph = R"({"npcs": {"bench_giver": {"entries": [{"node": "hello"}], "nodes": {
  "hello": {"speaker": "Zezavu", "text": "Welcome to Vyre Watch, {player}. The city needs every blade it can get.",
   "choices": [{"id": "a", "label": "What work is there?", "action": "quests"},
               {"id": "b", "label": "Where are the dungeons?", "next": "hello"},
               {"id": "c", "label": "I swear it.", "next": "hello", "effects": [{"setFlag": "bench.oath"}]},
               {"id": "d", "label": "Show me your wares.", "action": "open"},
               {"id": "e", "label": "Farewell.", "action": "close"}]}}}}})";

// The expanding stack gives both layers the whole test surface. The backdrop is opaque and comes
// first, so whatever the panel leaves translucent blends over the same colour in every benchmark.
ui::V panelsBenchScreen(ui::V panel) {
  return ui::stack({ui::positionedFill(ui::coloredBox(engine::gfx::Color(0xFF203020))), ui::positionedFill(panel)},
                   {ui::Alignment::topLeft(), ui::StackFit::expand});
}

// The conversation is opened once, before the loop, so loading the graph and opening the talk stay
// out of the timing; only building and drawing the panel is measured. The graph has to be loaded
// before openNpc names its giver.
void BM_DialoguePanelFirstPaint(benchmark::State& state) {
  DialogueCatalog::loadFromJsonString(kPanelsBenchGraph);
  Tester t{ui::Size{1280, 720}};
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  auto named = std::make_shared<dialogue_test::DialogueRecorder>();
  named->name = "Eowyn";
  talk.world = named;
  talk.openNpc("Zezavu", "bench_giver", [] {}, [] {});
  for (auto _ : state) {
    t.mount(panelsBenchScreen(dialoguePanel([] {})));
    t.pump();
    // With the clock stopped, a 1 by 1 box takes the panel's place. Without this swap the next
    // mount would meet the panel still in the tree and would no longer be a first paint.
    state.PauseTiming();
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    state.ResumeTiming();
  }
  // The talk state and the catalogue are shared by the whole process, so they are emptied here to
  // keep this graph out of later benchmarks.
  talk.reset();
  DialogueCatalog::clear();
}
BENCHMARK(BM_DialoguePanelFirstPaint)->Unit(benchmark::kMillisecond);

void BM_QuestRewardCardFirstPaint(benchmark::State& state) {
  Tester t{ui::Size{1280, 720}};
  // Gold travels as an ordinary reward stack under kGoldCoinClassId, next to a stack of 5 of class
  // 25. The card is shown once and stays up through every iteration until dismiss().
  questCompleteState().show({"Rats in the Grass", "Zezavu", 60, {{QuestCompleteReward::kGoldCoinClassId, 50}, {25, 5}}});
  for (auto _ : state) {
    t.mount(panelsBenchScreen(questCompleteOverlay()));
    t.pump();
    state.PauseTiming();
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    state.ResumeTiming();
  }
  questCompleteState().dismiss();
}
BENCHMARK(BM_QuestRewardCardFirstPaint)->Unit(benchmark::kMillisecond);

// Mounts `panel` afresh each iteration and paints its first frame.
template <class Make>
void firstPaintLoop(benchmark::State& state, Tester& t, Make panel) {
  // `panel` is a factory called inside the timed part, so whatever else the callable does before
  // returning its widget is measured too. Setup that should not count belongs before the call to
  // this loop.
  for (auto _ : state) {
    t.mount(panelsBenchScreen(panel()));
    t.pump();
    state.PauseTiming();
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    state.ResumeTiming();
  }
}

// Twenty contracts of the bench giver on one pane, and every hunt unlocked.
std::string panelsBenchQuests() {
  std::string out = R"({"quests": [)";
  for (int i = 0; i < 20; ++i) {
    // The comma goes before each entry except the first, since JSON allows none after the last.
    if (i) out += ",";
    // The ids run from bench_task_0 to bench_task_19 and the experience from 10 to 29, so the rows
    // differ. The giver "zezavu" must stay the id that BM_QuestBoardFirstPaint opens the board
    // with.
    out += R"({"id": "bench_task_)" + std::to_string(i) + R"(", "title": "Contract )" + std::to_string(i) +
           R"(", "description": "Thin out the rats of the east meadow before they reach the square.",
              "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 5, "board": "quest",
              "giver": "zezavu", "rewardExperience": )" + std::to_string(10 + i) +
           R"(, "rewardGold": 50, "rewardStacks": [{"itemClassId": 288, "count": 5}]})";
  }
  return out + "]}";
}

void BM_QuestBoardFirstPaint(benchmark::State& state) {
  QuestCatalog::loadFromJsonString(panelsBenchQuests());
  Tester t{ui::Size{1280, 720}};
  QuestOverlayStateManager& board = questOverlayStateManager();
  auto shown = std::make_shared<quest_test::QuestBoardRecorder>();
  shown->read = [] {
    QuestBoardPlayer p;
    p.level = 20;
    // Setting the id of every story activity as a flag is what unlocks the hunts; level 20 alone
    // is not relied on for it.
    for (const ZezavuStoryActivity& a : ZezavuStoryActivities::all()) p.storyFlags.setTrue(a.id);
    return std::optional<QuestBoardPlayer>(p);
  };
  board.world = shown;
  // A non-zero argument asks for the "quests" pane by name, while 0 passes no pane and leaves the
  // choice to the board.
  board.openWithCooldown("zezavu", 0, state.range(0) ? std::optional<std::string>("quests") : std::nullopt);
  firstPaintLoop(state, t, [&board, &state] {
    // The board is opened again for each iteration, within the timed part, so the figure covers
    // opening as well as the first paint.
    board.openWithCooldown("zezavu", 0, state.range(0) ? std::optional<std::string>("quests") : std::nullopt);
    return questBoardPanel([] {});
  });
  board.world = nullptr;
  board.closeBoard();
  QuestCatalog::clear();
}
// 1: the Quests pane of 20 contracts.
BENCHMARK(BM_QuestBoardFirstPaint)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChronicleFirstPaint(benchmark::State& state) {
  Tester t{ui::Size{1280, 720}};
  // Opened once on the mainland arc and left open, so each iteration builds the panel from the
  // same state.
  chronicleOverlayStateManager().openOnArc("mainland");
  firstPaintLoop(state, t, [] { return chroniclePanel([] {}); });
  chronicleOverlayStateManager().close();
}
BENCHMARK(BM_ChronicleFirstPaint)->Unit(benchmark::kMillisecond);

void BM_WarpDropdownFirstPaint(benchmark::State& state) {
  Tester t{ui::Size{1280, 720}};
  std::vector<TeleportStone> stones;
  WarpPointsPlayer player;
  player.gold = 400;
  player.floorId = Lands::floorIdFor(Lands::mainland());
  for (int i = 0; i < 8; ++i) {
    stones.push_back({"bench_" + std::to_string(i), "Stone " + std::to_string(i), 100 * i, player.floorId, 10, 10});
    // The id must equal the one given to the stone just above: the player's discoveries refer to
    // stones by id. All eight are discovered and stand on the player's own floor.
    player.discoveredStoneIds.insert("bench_" + std::to_string(i));
  }
  TeleportStoneCatalog::setStones(stones);
  // The world the list reads: the player above, and a warp that goes nowhere.
  struct BenchWarps : WarpPointsWorld {
    WarpPointsPlayer shown;
    std::optional<WarpPointsPlayer> player() const override { return shown; }
    bool warp(const std::string&) override { return false; }
  } warps;
  warps.shown = player;
  // The port holds a plain pointer to a local object, so it has to be cleared before this function
  // returns. By then the loop has already replaced the panel with the empty box.
  warpPointsPorts().world = &warps;
  firstPaintLoop(state, t, [] {
    // Button and list are built together, so both count in the timing. The list comes second in
    // the stack and therefore paints over the button.
    return ui::stack({ui::positioned({1100, 40, NAN, NAN, NAN, NAN}, warpPointsButton(true, [] {})),
                      ui::positionedFill(warpPointsLayer([] {}))},
                     {ui::Alignment::topLeft(), ui::StackFit::expand});
  });
  warpPointsPorts() = {};
  TeleportStoneCatalog::setStones({});
}
BENCHMARK(BM_WarpDropdownFirstPaint)->Unit(benchmark::kMillisecond);

void BM_NightReignPanelFirstPaint(benchmark::State& state) {
  Tester t{ui::Size{1280, 720}};
  nightReignState().applyStatus({3, 1, 4, 0}, "enlisting", 600);
  reigntest::NightReignPanelRecorder world;
  world.heroGold = 50000;
  world.heroRebirths = 25;
  firstPaintLoop(state, t, [] { return nightReignPanel([] {}); });
  nightReignState().reset();
}
BENCHMARK(BM_NightReignPanelFirstPaint)->Unit(benchmark::kMillisecond);

void BM_WorldMapFirstPaint(benchmark::State& state) {
  engine::testing::Tester t{ui::Size{1280, 720}};
  MinimapCache& cache = MinimapCache::instance();
  cache.reset();
  LayerMap l;
  l.emplace("ground", LayerMatrix(200, 200));
  // Floor id 100 ties the setup together: the registered map, the current floor, the hero's focus
  // and the opened overlay must all name it.
  cache.registerFloor(100, CachedFloorMap(200, 200, l), "Bench Meadow");
  cache.setCurrentFloor(100);
  t.pump();  // the picture is rasterised on a later turn
  HudControlsRecorder controls;
  controls.focus = [] { return std::optional<MinimapFocus>(MinimapFocus{100, 90, 96}); };
  // Another plain pointer to a local; it is taken back after the loop, while `controls` still
  // exists.
  hudControlPorts().controls = &controls;
  worldMapOverlayState().open(100);
  firstPaintLoop(state, t, [] { return worldMapOverlay(); });
  worldMapOverlayState().close();
  hudControlPorts().controls = nullptr;
  cache.reset();
}
BENCHMARK(BM_WorldMapFirstPaint)->Unit(benchmark::kMillisecond);

// A purse of 500 and every story flag: each land shows.
struct OpenSeas : ShipVoyageWorld {
  int64_t gold() const override { return 500; }
  bool hasFlag(std::string_view) const override { return true; }
  // The guild isle stays closed although every flag reads as set, because it is asked for
  // separately. sail() refuses, so nothing can change the state between iterations.
  bool mayVisitGuildIsle() const override { return false; }
  bool sail(const std::string&) override { return false; }
};

// 800 high gives the panel its widest, 560 (the chart 492 by 369).
void BM_ShipVoyagePanelFirstPaint(benchmark::State& state) {
  engine::testing::Tester t{ui::Size{1280, 800}};
  // This slot owns its world, unlike the plain pointers of the warp and world map benchmarks, so
  // the reset() at the end destroys it. The overlay is closed first.
  shipVoyageWorld() = std::make_unique<OpenSeas>();
  shipVoyageOverlayState().openCaptain("Captain Brann");
  firstPaintLoop(state, t, [] { return shipVoyagePanel([] {}); });
  shipVoyageOverlayState().close();
  shipVoyageWorld().reset();
}
BENCHMARK(BM_ShipVoyagePanelFirstPaint)->Unit(benchmark::kMillisecond);

// The pins of 500 accepted hunts, each over the spawn nodes of one floor of
// the bundle's creatures: what the minimap and the world map ask for.
void BM_CollectQuestMapMarkers(benchmark::State& state) {
  // Declared first, so it is destroyed last, after everything below that may lean on the world
  // states.
  WorldStatesScope world;
  engine::AssetBundle& bundle = engine::AssetBundle::root();
  if (bundle.exists("assets/import/creatures.json"))
    CreatureBalanceData::loadFromDecoded(boost::json::parse(bundle.readString("assets/import/creatures.json")));
  std::vector<std::string> classes;
  std::string spawns;
  for (const auto& [id, row] : CreatureBalanceData::byId()) {
    // At most 25 creature classes with four nodes each, so up to 100 spawns.
    if (classes.size() >= 25) break;
    classes.push_back(row.className);
    for (int k = 0; k < 4; ++k) {
      if (!spawns.empty()) spawns += ",";
      // The nodes of a creature lie at x 10, 17, 24 and 31. Its row follows from the number of
      // classes so far, counted after the push: the first creature gets y 13, the 25th y 85, so no
      // two nodes share a tile.
      spawns += R"({"x": )" + std::to_string(10 + 7 * k) + R"(, "y": )" + std::to_string(10 + 3 * int(classes.size())) +
                R"(, "creatureId": )" + std::to_string(id) + R"(, "fullPack": true})";
    }
  }
  std::string quests = R"({"quests": [)", log = "{";
  for (int i = 0; i < 500; ++i) {
    const std::string id = "bench_hunt_" + std::to_string(i);
    // Hunts take the classes in turn: with 25 of them, hunt 27 gets index 2 and each class has 20
    // hunts. The check for an empty list also keeps the remainder from dividing by zero when no
    // creatures were loaded.
    const std::string target = classes.empty() ? "rat_scavenger" : classes[size_t(i) % classes.size()];
    if (i) {
      quests += ",";
      log += ",";
    }
    quests += R"({"id": ")" + id + R"(", "title": "Hunt )" + std::to_string(i) +
              R"(", "objective": "kill", "targetClassNames": [")" + target +
              R"("], "count": 5, "board": "side", "giver": "zezavu", "rewardExperience": 10})";
    // The log is built in step with the quests under the same ids. One kill of the five asked for
    // leaves each hunt accepted but unfinished.
    log += "\"" + id + R"(": {"accepted": true, "kills": 1})";
  }
  QuestCatalog::loadFromJsonString(quests + "]}");
  const boost::json::value logDoc = boost::json::parse(log + "}");
  QuestBoardPlayer player;
  player.level = 30;
  player.questLog = QuestCatalog::questLogFromJson(&logDoc.as_object());
  player.held = [](int64_t) { return int64_t(0); };
  auto shown = std::make_shared<quest_test::QuestBoardRecorder>();
  // The lambda keeps its own copy of the player and hands out a new one on each read, the log of
  // 500 entries included.
  shown->read = [player] { return std::optional<QuestBoardPlayer>(player); };
  questOverlayStateManager().world = shown;
  DungeonFloor floor;
  floor.id = 9811;
  floor.name = "Bench Meadow";
  floor.zones = "zones/bench_markers.json";
  DungeonFloors::registerFloor(floor);
  const std::string zones = R"({"spawns": [)" + spawns + "]}";
  // Only the bench floor's path is answered. Any other floor gets no text, so the atlas holds just
  // the spawns built above and the pin count does not depend on the bundle's zones.
  loadQuestMarkerAtlas([&zones](const std::string& path) -> std::optional<std::string> {
    if (path == "zones/bench_markers.json") return zones;
    return std::nullopt;
  });
  // The floor is needed only while the atlas is read; it leaves the shared registry before the
  // timed loop starts.
  DungeonFloors::unregisterFloor(9811);
  size_t pins = 0;
  for (auto _ : state) {
    const std::vector<QuestMarker> markers = collectQuestMapMarkers();
    // Kept outside the loop for the counter below, which reports the pins of the last iteration.
    pins = markers.size();
    benchmark::DoNotOptimize(markers.data());
  }
  state.counters["quests"] = 500;
  state.counters["pins"] = double(pins);
  questOverlayStateManager().world = nullptr;
  QuestCatalog::clear();
}
BENCHMARK(BM_CollectQuestMapMarkers)->Unit(benchmark::kMillisecond);

}  // namespace
