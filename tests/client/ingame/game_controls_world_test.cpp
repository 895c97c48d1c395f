// The controls in the running game over the real solo world of the bundle:
// digits reach the action bar (not the hero's own casts), P opens the
// spellbook that then takes the digits, a held Q opens the loot filter once,
// I opens the bag panel, the touch scheme of the settings swaps the bar for
// the walk control and the action arc, and leaving the game takes every port
// back.
// Writes build/screenshots/ingame_world_controls_*.png.
#include <gtest/gtest.h>

#include "audio/game_sfx.h"

#include "platform/ui/text.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "assets/bundle_asset_source.h"
#include "client/map/map_render_scene.h"
#include "client/shell/shell_test_support.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/ui/character/character_rites_tab.h"
#include "components/ui/forge/occultist_panel.h"
#include "sim/items/item_row.h"
#include "components/game/world/offscreen_threats.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/arena/arena_panel.h"
#include "components/catalogs/item_import.h"
#include "components/ui/game_boot_state.h"
#include "components/game/world/doll_tutorial_guide.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/hud_panel_views.h"
#include "components/ui/minimap/hud_minimap.h"
#include "components/game/map/minimap_cache.h"
#include <map>
#include "sim/items/bag_rules.h"
#include "imports/asset_source.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/ui/quest/quest_board_state.h"
#include "components/game/map/map_layer.h"
#include <tuple>
#include "ingame_test_support.h"
#include "world_screen.h"
#include <functional>
#include <unistd.h>
#include "platform/store/preferences.h"
#include "platform/embed/plugins/secure_storage.h"
#include "net/account/auth_credentials.h"
#include "net/account/account_session.h"
#include "net/account/account_http_transport.h"
#include "components/ui/my_app.h"
#include "components/ui/ingame/world_game_view.h"
#include "../tools/fakes/account_service_fake.h"
#include <algorithm>
#include "sim/protocol/event_quest.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/spells/spells.h"
#include "components/game/spells/spell_cooldowns.h"
#include "platform/engine2d/game_view.h"
#include "components/game/world/my_world.h"
#include <set>
#include "components/ui/party/party_states.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/world/my_game.h"
#include "components/game/world/solo_world.h"
#include "components/game/world/solo_play_page.h"
#include "components/game/player/character.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_combat.h"
#include "components/ui/shell_services.h"
#include "components/ui/controls/controls_views.h"
#include "components/ui/settings_sheet.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/ui/keys.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

using ingametest::WorldScreen;

// The interface sounds the game plays, in order.
struct CueRecorder : UiSoundSink {
  std::vector<std::string> cues;
  void play(std::string_view cue) override { cues.emplace_back(cue); }
};

void barEditsGoOnceEach(WorldScreen& w, ActionBarState& bar) {
  Tester& t = w.t;
  // An edit goes to the store and the world once each. The world's cleaned
  // copy comes back and wins (a hidden spell never stays on the bar), and
  // that echo is neither stored nor sent again.
  int intents = 0, writes = 0;
  auto submit = bar.ports.submitIntent;
  bar.ports.submitIntent = [&intents, submit](const SimIntentPtr& intent) {
    ++intents;
    return submit(intent);
  };
  auto save = bar.ports.saveLocal;
  bar.ports.saveLocal = [&writes, save](const HotbarLocalSnapshot& s) {
    ++writes;
    if (save) save(s);
  };
  bar.bindItem(9002, 4);
  bar.bindItem(9019, 5);
  t.pump(engine::milliseconds(16));
  EXPECT_EQ(bar.slots[4], 9002);
  EXPECT_FALSE(bar.slots[5]) << "the world's copy of the hotbar won";
  EXPECT_EQ(intents, 2);
  EXPECT_EQ(writes, 2);
  bar.ports.submitIntent = submit;
  bar.ports.saveLocal = save;
}

// `casts` records what the bar asks to cast.
void spellbookTakesTheDigits(WorldScreen& w, ActionBarState& bar, std::vector<int64_t>& casts) {
  Tester& t = w.t;
  // P: the spellbook; its digits bind and never cast.
  casts.clear();
  w.tapKey('p');
  EXPECT_TRUE(t.exists(find::byKey("spellbook-cast")));
  EXPECT_TRUE(hudControlPorts().hotkeysSuspended);
  EXPECT_TRUE(bar.hotkeysSuspended);
  w.shot("spellbook");
  w.tapKey('2');
  EXPECT_TRUE(casts.empty());
  // The book opens on its first spell, the one slot 1 holds: '2' bound it.
  EXPECT_EQ(bar.slots[1], bar.slots[0]);
  t.pressKey(engine::ui::keys::escape.keyval);
  t.pumpFor(engine::milliseconds(100));
  EXPECT_FALSE(t.exists(find::byKey("spellbook-cast")));
  EXPECT_FALSE(bar.hotkeysSuspended);
  // Over a dimming scrim: a tap beside the book closes it too.
  w.tapKey('p');
  ASSERT_TRUE(t.exists(find::byKey("spellbook-scrim")));
  const auto book = t.rectOf(find::byKey("spellbook-close"));
  t.tapAt({t.rectOf(find::byKey("spellbook-scrim")).left + 4, book.top});
  t.pumpFor(engine::milliseconds(100));
  EXPECT_FALSE(t.exists(find::byKey("spellbook-cast")));
}

void heldQOpensTheLootFilterOnce(WorldScreen& w) {
  Tester& t = w.t;
  // A held Q opens the loot filter once; the key-up pulls nothing more.
  t.sendKey('q', engine::KeyPhase::Down, "q");
  for (int i = 0; i < 80; ++i) {
    t.pump(engine::milliseconds(16));
    if (i % 4 == 3) t.sendKey('q', engine::KeyPhase::Repeat, "q");
  }
  t.sendKey('q', engine::KeyPhase::Up, "q");
  t.pumpFor(engine::milliseconds(300));
  EXPECT_EQ(t.count(find::byKey("loot-filter-dialog")), 1u);
  w.shot("loot_filter");
  t.pressKey(engine::ui::keys::escape.keyval);
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("loot-filter-dialog")));
}

// `casts` records what the bar asks to cast.
void bagBindsWithADigit(WorldScreen& w, ActionBarState& bar, std::vector<int64_t>& casts) {
  Tester& t = w.t;
  // I: the bag and gear panel of the same manager.
  w.tapKey('i');
  EXPECT_TRUE(t.exists(find::byKey("inventory-close")));
  w.shot("inventory");

  // An item card's Bind opens the bind popup over the bag: a digit binds
  // there and never casts, and Escape closes the popup alone.
  // The hero starts with its gear on and an empty bag: the card of the
  // first bag item, else of the first worn piece.
  std::optional<std::pair<InventorySource, int64_t>> cell;
  int64_t classId = 0;
  InventoryHolder& hero = equipmentStateManager().character();
  const auto& items = hero.inventory().items;
  for (size_t i = 0; i < items.size() && !cell; ++i)
    if (items[i] && !items::InventoryPotionPolicy::carryKindFor(items[i]->classID())) {
      cell = {InventorySource::inventory, int64_t(i)};
      classId = items[i]->classID();
    }
  for (int64_t slot = 0; slot < Equipment::kSlotCount && !cell; ++slot)
    if (ItemPtr worn = hero.equipment().at(slot)) {
      cell = {InventorySource::equipment, slot};
      classId = worn->classID();
    }
  ASSERT_TRUE(cell) << "the hero starts with something to bind";
  auto openBind = [&] {
    // A tap on worn gear takes it off: the card opens through the selection
    // (a bind leaves it open).
    if (!t.exists(find::byKey("item-details-card")))
      hudControlPorts().bagSelection->select(cell->first, cell->second, true);
    t.pumpFor(engine::milliseconds(100));
    ASSERT_TRUE(t.exists(find::byKey("item-action-Bind")));
    t.tap(find::byKey("item-action-Bind"));
    t.pumpFor(engine::milliseconds(300));
    ASSERT_TRUE(t.exists(find::byKey("bind-popup-close")));
  };
  openBind();
  w.shot("bind_popup");
  casts.clear();
  w.tapKey('6');
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("bind-popup-close")));
  EXPECT_EQ(bar.slots[5], classId);
  EXPECT_TRUE(casts.empty());
  openBind();
  t.pressKey(engine::ui::keys::escape.keyval);
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("bind-popup-close")));
  EXPECT_TRUE(t.exists(find::byKey("inventory-close"))) << "one Escape closes the popup, not the bag";
  EXPECT_EQ(bar.slots[5], classId);
  t.tap(find::byKey("item-details-close"));
  t.pumpFor(engine::milliseconds(100));

  t.tap(find::byKey("inventory-close"));
  t.pumpFor(engine::milliseconds(100));
  EXPECT_FALSE(t.exists(find::byKey("inventory-close")));
}

void touchSchemeSwapsTheBar(WorldScreen& w) {
  Tester& t = w.t;
  // The touch scheme of the settings: the walk control and the action arc
  // over the world in place of the keyboard bar, the joystick or the arrows
  // as the settings choose.
  gameUiSettings().setMobileWalkControl(MobileWalkControl::joystick);
  gameUiSettings().setScheme(ControlScheme::mobile);
  t.pumpFor(engine::milliseconds(100));
  ASSERT_TRUE(t.exists(find::byKey("mobile-joystick")));
  EXPECT_TRUE(t.exists(find::byKey("mobile-action-arc")));
  EXPECT_TRUE(t.exists(find::byKey("mobile-pickup")));
  EXPECT_FALSE(t.exists(find::byKey("hud-action-bar")));
  w.shot("touch");
  gameUiSettings().setMobileWalkControl(MobileWalkControl::arrows);
  t.pumpFor(engine::milliseconds(100));
  EXPECT_TRUE(t.exists(find::byKey("mobile-arrow-pad")));
  EXPECT_FALSE(t.exists(find::byKey("mobile-joystick")));
  gameUiSettings().setScheme(ControlScheme::keyboard);
  t.pumpFor(engine::milliseconds(100));
  EXPECT_FALSE(t.exists(find::byKey("mobile-arrow-pad")));
  EXPECT_TRUE(t.exists(find::byKey("hud-automation")));
}

TEST(GameControlsWorld, TheHudsControlsTakeTheHerosKeys) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;

  // Bound: the bag and gear are the world's hero, the bar has its spells.
  EXPECT_TRUE(equipmentStateManager().bound());
  ActionBarState& bar = actionBarState();
  ASSERT_TRUE(bar.slots[0]);
  EXPECT_TRUE(t.exists(find::byKey("action-grid-slot-0")));
  EXPECT_TRUE(t.exists(find::byKey("docked-bag")));
  EXPECT_TRUE(t.exists(find::byKey("hud-automation")));
  w.shot("hud");

  // A digit goes to the bar, which asks the spells to cast its slot.
  std::vector<int64_t> casts;
  auto cast = bar.ports.cast;
  bar.ports.cast = [&casts, cast](int64_t id) {
    casts.push_back(id);
    return cast(id);
  };
  w.tapKey('1');
  ASSERT_FALSE(casts.empty());
  EXPECT_EQ(casts.front(), *bar.slots[0]);

  ASSERT_NO_FATAL_FAILURE(barEditsGoOnceEach(w, bar));
  ASSERT_NO_FATAL_FAILURE(spellbookTakesTheDigits(w, bar, casts));
  ASSERT_NO_FATAL_FAILURE(heldQOpensTheLootFilterOnce(w));
  ASSERT_NO_FATAL_FAILURE(bagBindsWithADigit(w, bar, casts));
  ASSERT_NO_FATAL_FAILURE(touchSchemeSwapsTheBar(w));

  // Leaving takes every port back.
  t.mount(engine::ui::sizedBox(1, 1));
  t.executor().runUntilIdle();
  EXPECT_FALSE(hudControlPorts().actionBar);
  EXPECT_FALSE(hasHudPanelView(GamePanel::spellbook));
  EXPECT_FALSE(equipmentStateManager().bound());
  // The bar went with the world; what answers now has no cast port.
  EXPECT_FALSE(actionBarState().ports.cast);
}

// C opens the character window; its strip holds the six tabs in order and
// each shows its body: the catalogues behind Rites, Skins and Story ship
// empty, so those show their empty states.
TEST(GameControlsWorld, TheCharacterWindowReachesItsSixTabs) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  const char* order[] = {"stats", "skills", "rites", "skins", "appearance", "story"};
  double left = -1;
  for (const char* tab : order) {
    const std::string key = std::string("character-tab-") + tab;
    ASSERT_TRUE(t.exists(find::byKey(key))) << key;
    EXPECT_GT(t.rectOf(find::byKey(key)).left, left) << key;
    left = t.rectOf(find::byKey(key)).left;
  }
  struct Case {
    const char* tab;
    const char* shows;
  };
  const Case cases[] = {{"rites", "character-rites-hint"},    {"skins", "character-skins-count"},
                        {"story", "story-node-card"},         {"appearance", "appearance-color-hair"},
                        {"skills", "skills-no-class"},        {"stats", "character-rebirth"}};
  for (const Case& c : cases) {
    t.tap(find::byKey(std::string("character-tab-") + c.tab));
    t.pumpFor(engine::milliseconds(300));
    EXPECT_TRUE(t.exists(find::byKey(c.shows))) << c.tab;
    w.shot(std::string("character_") + c.tab);
  }
  t.tap(find::byKey("character-tab-rites"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_EQ(t.textOf(find::byKey("character-rites-count")), "RITES YOU KNOW  0 / " + std::to_string(forgeRiteCount()))
      << "every rite the bundle ships";
  EXPECT_GT(forgeRiteCount(), 1);
  t.tap(find::byKey("character-tab-story"));
  t.pumpFor(engine::milliseconds(300));
  // The tab reads the hero's story: the graph of the first lands is drawn.
  EXPECT_TRUE(t.exists(find::byKey("story-node-card")));
  EXPECT_TRUE(t.exists(find::byKey("story-gate-label"))) << "the story graph is not empty";

  // Closed on Story and opened again, the window starts on Stats.
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("character-tab-story")));
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::byKey("character-stats")));
  EXPECT_FALSE(t.exists(find::byKey("story-node-card")));
}

// A rite learned from the bag shows in the character window's Rites tab:
// counted against the forge's rites and listed under its category.
TEST(GameControlsWorld, ALearnedRiteShowsInTheRitesTab) {
  constexpr int64_t kRite = 10200;  // Rite of the Hollow Shieldwall
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  EquipmentStateManager& eq = equipmentStateManager();
  Inventory& bag = eq.character().inventory();
  bag.addItem(ItemFactory::create(kRite, false));
  auto riteIndex = [&]() -> std::optional<int64_t> {
    for (size_t i = 0; i < bag.items.size(); ++i)
      if (bag.items[i]->classID() == kRite && items::ItemInstanceIds::isValid(bag.items[i]->instanceId)) return i;
    return std::nullopt;
  };
  for (int i = 0; i < 120 && !riteIndex(); ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(riteIndex()) << "the simulation holds the scroll";
  ASSERT_TRUE(eq.useInventoryItem(*riteIndex()));
  for (int i = 0; i < 120 && !OccultistForgeNews::codex().contains(kRite); ++i) t.pump(engine::milliseconds(16));
  ASSERT_TRUE(OccultistForgeNews::codex().contains(kRite)) << "the forge learns the rite";

  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  t.tap(find::byKey("character-tab-rites"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_EQ(t.textOf(find::byKey("character-rites-count")), "RITES YOU KNOW  1 / " + std::to_string(forgeRiteCount()))
      << "counted against every rite the bundle ships";
  EXPECT_TRUE(t.exists(find::byKey("character-rites-category-defensive")));
  EXPECT_TRUE(t.exists(find::byKey("character-rite-10200")));
  EXPECT_TRUE(t.exists(find::byKey("character-rites-filter")));
  w.shot("character_rites_learned");
}

// The tempering rite's stack, as the world tells it, raises the Stats tab's
// resistances: the Defense chip shows it, and it goes with the stack.
TEST(GameControlsWorld, TheStatsTabCountsTheTemperingStack) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->hero());
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("character-stats")));
  EXPECT_FALSE(t.exists(find::byKey("character-stat-Defense"))) << "a new hero has no physical resistance";

  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  solo->hero()->riteStacks.apply("tempering", 1, 5, 5, 60);
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("character-stat-Defense")));
  EXPECT_EQ(t.textOf(find::byKey("character-stat-Defense")), "Defense");
  EXPECT_TRUE(t.exists(find::text("5%")));
  w.shot("character_stats_tempered");
}

// The window is one 560x520 frame titled "Character" over a scrim: a tap on
// the scrim closes it, and the chronicle button leaves it closed with the
// chronicle open.
TEST(GameControlsWorld, TheCharacterWindowIsOneFrameOverAScrim) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("inventory-panel")));
  const auto frame = t.rectOf(find::byKey("inventory-panel"));
  EXPECT_NEAR(frame.width(), 560, 0.5);
  EXPECT_NEAR(frame.height(), 520, 0.5);
  EXPECT_TRUE(t.exists(find::text("Character")));
  EXPECT_GE(t.rectOf(find::byKey("character-tab-stats")).top, frame.top);
  EXPECT_LE(t.rectOf(find::byKey("character-tab-story")).right, frame.right + 0.5);
  // A tap beside the frame lands on the scrim.
  t.tapAt({frame.left - 20, frame.top + 40});
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("character-tab-stats"))) << "the scrim closes the window";

  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("character-chronicle")));
  t.tap(find::byKey("character-chronicle"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("character-tab-stats")));
  EXPECT_TRUE(chronicleOverlayStateManager().isOpen()) << "the chronicle opens in its place";
  w.shot("character_chronicle_opened");
}

// Choosing another tab plays the tab sound, choosing the open one only
// clicks, and a trainer's offer pulls Rites over to Skills in silence.
TEST(GameControlsWorld, TabSoundsFollowWhatChanged) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  auto rec = std::make_shared<CueRecorder>();
  GameSfx::setSink(rec);
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  rec->cues.clear();
  t.tap(find::byKey("character-tab-stats"));
  t.pumpFor(engine::milliseconds(100));
  EXPECT_EQ(rec->cues, (std::vector<std::string>{"ui/click"})) << "the open tab again: a click only";
  rec->cues.clear();
  t.tap(find::byKey("character-tab-rites"));
  t.pumpFor(engine::milliseconds(100));
  EXPECT_EQ(rec->cues, (std::vector<std::string>{"ui/tab_switch"}));
  rec->cues.clear();
  skillTreeState().openReset("npc_trainer", "Master Orlen");
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::byKey("skills-no-class"))) << "the offer switched Rites to Skills";
  EXPECT_TRUE(rec->cues.empty()) << "no tab sound for the offer's switch";
  skillTreeState().closeReset();
  GameSfx::setSink(nullptr);
}

// The doll step holds the window on Stats even with a trainer's offer
// pending, and a tap anywhere on the open window closes it.
TEST(GameControlsWorld, TheDollStepOpensOnStatsAndATapCloses) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  int doneRequests = 0;
  dollTutorialState().submitDone = [&doneRequests] { ++doneRequests; };
  skillTreeState().openReset("npc_trainer", "Master Orlen");
  static int stepHero = 0;
  dollTutorialState().sync(&stepHero, DollTutorialPhase::showProficiency);
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("character-tab-stats")));
  EXPECT_TRUE(t.exists(find::byKey("character-stats"))) << "Stats, not the offer's Skills";
  EXPECT_FALSE(t.exists(find::byKey("skills-no-class")));
  t.tap(find::byKey("character-vitals"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("character-tab-stats"))) << "the tap closed the window";
  EXPECT_FALSE(dollTutorialState().active());
  EXPECT_EQ(doneRequests, 1);
  dollTutorialState().submitDone = nullptr;
  skillTreeState().closeReset();
}

// A trainer's reset offer brings the window up on Skills, pulls an open
// window over to Skills, and ends when Skills is left.
TEST(GameControlsWorld, AResetOfferShowsTheSkillsTab) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  t.tap(find::byKey("character-tab-rites"));
  t.pumpFor(engine::milliseconds(300));
  skillTreeState().openReset("npc_trainer", "Master Orlen");
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::byKey("skills-no-class"))) << "the offer switched Rites to Skills";
  t.tap(find::byKey("character-tab-stats"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(skillTreeState().resetNpcId) << "leaving Skills ends the offer";
  // Closed, then an offer: the window opens on Skills.
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  ASSERT_FALSE(t.exists(find::byKey("character-tab-stats")));
  skillTreeState().openReset("npc_trainer", "Master Orlen");
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::byKey("skills-no-class")));
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(skillTreeState().resetNpcId) << "closing the window on Skills ends the offer";
}

// In the 1280x720 window the six tabs share the window's width: none
// spills over the right pane, where its taps went to the minimap.
TEST(GameControlsWorld, TheCharacterTabsFitASmallWindow) {
  WorldScreen w({1280, 720});
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("character-tab-story")));
  ASSERT_TRUE(t.exists(find::byKey("right-pane-minimap")));
  EXPECT_LE(t.rectOf(find::byKey("character-tab-story")).right, t.rectOf(find::byKey("right-pane-minimap")).left)
      << "the last tab ends short of the right pane";
  // Every label is whole: a button's wide padding once cut "Appearance" to "Appea...".
  for (const char* label : {"Stats", "Skills", "Rites", "Skins", "Appearance", "Story"}) {
    auto* paragraph = dynamic_cast<engine::ui::RenderParagraph*>(t.find(find::text(label)).renderBox());
    ASSERT_NE(paragraph, nullptr) << label;
    EXPECT_FALSE(paragraph->didOverflow()) << label << " is cut short";
  }
  w.shot("character_tabs_1280");
  t.tap(find::byKey("character-tab-story"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::byKey("story-node-card")));
}

// The right pane's minimap shows the whole start floor, with the hero's dot
// at the hero's tile.
TEST(GameControlsWorld, TheMinimapDrawsTheFloorAndTheHero) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  for (int i = 0; i < 40; ++i) t.pump(engine::milliseconds(50));
  ASSERT_TRUE(t.exists(find::byKey("right-pane-minimap")));
  const auto box = t.rectOf(find::byKey("right-pane-minimap"));
  const auto image = t.renderImage();
  std::map<uint32_t, int> colours;
  int hero = 0;
  for (int y = int(box.top) + 3; y < int(box.bottom) - 3; ++y)
    for (int x = int(box.left) + 3; x < int(box.right) - 3; ++x) {
      const auto c = image.pixel(x, y).value;
      ++colours[c];
      hero += c == 0xFFD4A84B;
    }
  EXPECT_GT(colours[MinimapSnapshot::kWalkable], 100) << "the floor's walkable ground is drawn";
  EXPECT_GT(hero, 4) << "the hero's dot";
  w.shot("minimap");
  // Its corner's button, inside the docked pane, opens the floor large.
  t.tap(find::byKey("right-pane-full-map"));
  t.pump(engine::milliseconds(200));
  EXPECT_TRUE(worldMapOverlayState().shownFloor.has_value());
  EXPECT_TRUE(t.exists(find::byKey("world-map-overlay")));
  w.shot("world_map");
  worldMapOverlayState().close();
  t.pump();
}

// The minimap shows the whole floor: as large as the square allows, its
// shape kept, centred; nothing for a floor without tiles.
TEST(HudMinimap, TheWholeFloorFitsTheSquareKeepingItsShape) {
  struct Case {
    double side;
    int64_t w, h;
    MinimapFit want;
  } cases[] = {
      {148, 200, 200, {0, 0, 148, 148}},  // square
      {148, 200, 100, {0, 37, 148, 74}},  // wide: bands above and below
      {100, 40, 80, {25, 0, 50, 100}},    // tall: bands at the sides
      {148, 0, 80, {}},                   // no picture
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(minimapFit(c.side, c.w, c.h), c.want);
  }
}

// An open panel takes the world's place only: the top bar and both panes
// stay drawn as they were, the panel sits between them, and the bar's
// buttons switch panels (the shown one's button closes it).
TEST(GameControlsWorld, APanelLeavesTheTopBarAndThePanesDrawnAndUsable) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  t.pumpFor(engine::milliseconds(300));
  const auto bar = t.rectOf(find::byKey("game-top-bar"));
  const auto left = t.rectOf(find::byKey("docked-backpack"));
  const auto right = t.rectOf(find::byKey("docked-right-pane"));
  const auto before = t.renderImage();
  // The share of the area's pixels the open panel left as they were. The
  // bar's boxes are translucent, so the living world under them (critters,
  // the light's easing, the panel's dimming) shifts their shade by a step or
  // two with the wall time the pump took; a panel drawn over the bar changes
  // it by far more.
  auto kept = [&](const engine::gfx::Image& now, engine::ui::Rect r) {
    auto near = [](engine::gfx::Color a, engine::gfx::Color b) {
      constexpr int kShade = 8;
      return std::abs(a.red() - b.red()) <= kShade && std::abs(a.green() - b.green()) <= kShade &&
             std::abs(a.blue() - b.blue()) <= kShade;
    };
    size_t same = 0, all = 0;
    for (int y = int(r.top) + 2; y < int(r.bottom) - 2; y += 3)
      for (int x = int(r.left) + 2; x < int(r.right) - 2; x += 3, ++all)
        same += near(now.pixel(x, y), before.pixel(x, y));
    return all ? double(same) / double(all) : 0.0;
  };
  struct Case {
    char key;
    const char* shows;
    const char* button;  // a top bar button that shows another panel
    const char* then;
  };
  const Case cases[] = {{'i', "inventory-close", "top-bar-spellbook", "spellbook-cast"},
                        {'p', "spellbook-cast", "top-bar-players", "social-room-code"},
                        {'o', "social-room-code", "top-bar-shop", "panel-shop"},
                        {'k', "panel-shop", "top-bar-inventory", "inventory-close"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    w.tapKey(c.key);
    t.pumpFor(engine::milliseconds(300));
    ASSERT_TRUE(t.exists(find::byKey(c.shows)));
    const auto now = t.renderImage();
    if (kept(now, bar) <= 0.9) {
      auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
      std::filesystem::create_directories(dir);
      before.writePng((dir / "top_bar_before.png").string());
      now.writePng((dir / (std::string("top_bar_after_") + c.key + ".png")).string());
    }
    EXPECT_GT(kept(now, bar), 0.9) << "the top bar is drawn over the open panel";
    EXPECT_GT(kept(now, left), 0.9) << "the bag pane";
    EXPECT_GT(kept(now, right), 0.9) << "the right pane";
    const auto panel = t.rectOf(find::byKey(c.shows));
    EXPECT_GE(panel.top, bar.bottom);
    EXPECT_GE(panel.left, left.right);
    EXPECT_LE(panel.right, right.left);
    if (c.key == 'i') w.shot("bag_with_top_bar");
    t.tap(find::byKey(c.button));
    t.pumpFor(engine::milliseconds(300));
    EXPECT_FALSE(t.exists(find::byKey(c.shows)));
    EXPECT_TRUE(t.exists(find::byKey(c.then))) << c.button << " switches the panel";
    t.tap(find::byKey(c.button));
    t.pumpFor(engine::milliseconds(300));
    EXPECT_FALSE(t.exists(find::byKey(c.then))) << "the shown panel's button closes it";
    EXPECT_TRUE(t.exists(find::byKey("hud-automation"))) << "the HUD over the world is back";
  }

  // C: the Stats tab sits under the window's tab strip, which stays tappable.
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("character-tab-skills")));
  EXPECT_GE(t.rectOf(find::byKey("character-stats")).top, t.rectOf(find::byKey("character-tab-skills")).bottom);
  EXPECT_GE(t.rectOf(find::byKey("character-tab-stats")).top, bar.bottom);
  t.tap(find::byKey("character-tab-skills"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::byKey("skills-no-class")));
}

// The settings sheet over the running game, opened from the top bar as a
// player does; `reveal` scrolls the sheet until a row is on screen.
struct GameSettingsSheet {
  WorldScreen& w;
  void open() {
    w.t.tap(find::byKey("top-bar-settings"));
    w.t.pumpFor(engine::milliseconds(300));
  }
  void reveal(const std::string& key) {
    for (int i = 0; i < 60 && w.t.exists(find::byKey(key)); ++i) {
      const auto r = w.t.rectOf(find::byKey(key));
      if (r.top >= 0 && r.bottom <= 1000) return;
      w.t.scrollAt({960, 540}, r.top < 0 ? -120 : 120);
      w.t.pump();
    }
  }
  void tap(const std::string& key) {
    reveal(key);
    w.t.tap(find::byKey(key));
    w.t.pumpFor(engine::milliseconds(300));
  }
};

// Each of the sheet's rows that leads elsewhere opens its dialog or editor
// in the game as the program composes it: the loot filter and the bot's
// settings above the sheet, and on the touch scheme the layout editor of
// the touch controls once the sheet has closed.
TEST(GameControlsWorld, EachSettingsRowOpensItsDialogOrEditor) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  GameSettingsSheet sheet{w};
  sheet.open();
  ASSERT_TRUE(settingsSheetOpen);
  sheet.tap("settings-loot-filter");
  EXPECT_TRUE(t.exists(find::byKey("loot-filter-dialog")));
  t.pressKey(engine::ui::keys::escape.keyval);
  t.pumpFor(engine::milliseconds(400));
  ASSERT_FALSE(t.exists(find::byKey("loot-filter-dialog")));
  EXPECT_TRUE(settingsSheetOpen) << "the dialog returns to the sheet";
  sheet.tap("settings-auto-hunt");
  EXPECT_TRUE(t.exists(find::byKey("auto-hunt-range"))) << "the bot's settings dialog";
  t.tap(find::byKey("auto-hunt-close"));
  t.pumpFor(engine::milliseconds(400));
  EXPECT_FALSE(t.exists(find::byKey("auto-hunt-range")));
  EXPECT_TRUE(settingsSheetOpen);
  // The touch scheme shows the touch HUD and, in the sheet, its editor's row.
  gameUiSettings().setScheme(ControlScheme::mobile);
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("hud-layout-barrier")));
  sheet.tap("settings-arrange-hud");
  t.pumpFor(engine::milliseconds(400));
  EXPECT_FALSE(settingsSheetOpen) << "the row closes the sheet first";
  EXPECT_TRUE(hudLayoutEditing().value());
  EXPECT_TRUE(t.exists(find::byKey("hud-layout-barrier"))) << "the layout editor over the touch controls";
  w.shot("hud_layout_editor");
  gameUiSettings().setScheme(ControlScheme::keyboard);
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(hudLayoutEditing().value()) << "the editor never outlives its touch HUD";
}

// The bot's "Show exp/h" switch in the game as composed: flipped in its
// dialog, the readout shows over the game at once and stays when the dialog
// closes unsaved; flipped back, it goes.
TEST(GameControlsWorld, TheExpPerHourSwitchShowsTheReadoutAtOnce) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  EXPECT_FALSE(t.exists(find::byKey("exp-per-hour-text")));
  const auto flip = [&] {
    GameSettingsSheet sheet{w};
    sheet.open();
    sheet.tap("settings-auto-hunt");
    ASSERT_TRUE(t.exists(find::byKey("auto-hunt-range")));
    t.scrollAt(t.centerOf(find::byKey("auto-hunt-range")), 5000);
    t.pump();
    const auto row = t.rectOf(find::byKey("auto-hunt-show-exp-per-hour"));
    t.tapAt({row.right - 12, (row.top + row.bottom) / 2});
    t.pump();
    t.tap(find::byKey("auto-hunt-close"));
    t.pumpFor(engine::milliseconds(400));
    t.pressKey(engine::ui::keys::escape.keyval);
    t.pumpFor(engine::milliseconds(1200));
  };
  flip();
  EXPECT_TRUE(t.exists(find::byKey("exp-per-hour-text"))) << "the switch is kept without a save";
  EXPECT_TRUE(t.exists(find::textContaining("exp/h")));
  flip();
  EXPECT_FALSE(t.exists(find::byKey("exp-per-hour-text")));
}

// Online, the exits read the running hero and its hunt: a fight status
// refuses the log-out before the world is asked, and the hand-over asks the
// world (which here never answers) instead of saying the game is not ready.
TEST(GameControlsWorld, OnlineExitsAskTheRunningHeroAndItsHunt) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  serverPlaySession() = "chr-1";
  struct Offline {
    ~Offline() { serverPlaySession().reset(); }
  } offline;
  t.pumpFor(engine::milliseconds(100));
  GameSettingsSheet sheet{w};
  sheet.open();
  ASSERT_TRUE(settingsSheetOpen);
  // The hero's own fight status, as the world set it.
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->hero());
  solo->hero()->applyFightStatus(30);
  sheet.tap("settings-exit-button");
  EXPECT_EQ(gameBannerState().message(), "Cannot log out while fight status is active.");
  EXPECT_TRUE(settingsSheetOpen);
  sheet.tap("settings-exit-leave-bot");
  t.pumpFor(engine::milliseconds(9000));
  EXPECT_EQ(gameBannerState().message(), "The world did not answer. Try again.")
      << "the hand-over went to the world, not refused as not ready";
  EXPECT_TRUE(settingsSheetOpen);
  EXPECT_TRUE(t.exists(find::byType<engine::e2d::GameView>())) << "still in the game";
}

// The world's interface sounds reach the game's sounds as the program
// composes them: a spell whose long cooldown runs out pings, and a Zorer
// Iziru victory of the hero plays its cue.
TEST(GameControlsWorld, TheWorldsInterfaceCuesAreHeard) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->spells() && solo->bridge());
  auto rec = std::make_shared<CueRecorder>();
  GameSfx::setSink(rec);
  const auto heard = [&rec](const std::string& cue) {
    return std::count(rec->cues.begin(), rec->cues.end(), cue);
  };
  // A cooldown of 12 s on the bar's first spell, as the world's answer to a cast sets it.
  ASSERT_TRUE(actionBarState().slots[0]);
  Spells::applyAuthoritativeCooldown(*actionBarState().slots[0], 12, solo->spells()->ui, 0);
  t.pumpFor(engine::milliseconds(6000));
  EXPECT_EQ(heard(Spells::kReadySound), 0) << "still cooling down";
  t.pumpFor(engine::milliseconds(7000));
  EXPECT_EQ(heard(Spells::kReadySound), 1) << "the spell that is ready again pings";
  auto result = std::make_shared<NightReignResultEvent>();
  result->actorId = "local";
  result->tierIndex = 0;
  result->outcome = "victory";
  solo->bridge()->applyEvents({result});
  t.pumpFor(engine::milliseconds(100));
  EXPECT_EQ(heard("world/night_reign_victory"), 1);
  GameSfx::setSink(nullptr);
}

// Signed in, the world's coin wallet is the account's at the account
// service: the hero shows the account's coins from the start of play, the
// way into the world handing the world the account client in use.
TEST(GameControlsWorld, TheHeroShowsTheSignedInAccountsCoins) {
  // The world asks for the account client whenever it needs it; there is
  // one once the tester's clock runs.
  AccountSession* account = nullptr;
  WorldScreen w({1920, 1080}, [&account](engine::ui::BuildContext& c) {
    openWorldGameView(c, nullptr, nullptr, [&account] { return account; });
  });
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  fakes::AccountServiceFake service;
  const auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "test-scratch" /
                   ("account-coins-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  engine::Preferences prefs(dir / "prefs.json");
  engine::MemorySecureStorage keyring;
  SecureAuthCredentialStorage store(keyring);
  auto client = HttpsAccountTransport::makeClient(service.caFile().string());
  HttpsAccountTransport transport(client);
  auto session = std::make_unique<AccountSession>(prefs, store, transport);
  const std::string origin = service.origin();
  session->publicOrigin = [origin] { return std::optional<std::string>(origin); };
  session->clearAccountBoundClientState = [] { return engine::Future<void>::value(); };
  service.addAccount("annabel", "pw-secret-8d2e", "ann@example.test", "player", 250);
  account = session.get();
  const auto pumpUntil = [&t](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      t.pump(engine::milliseconds(16));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->hero());
  EXPECT_EQ(solo->hero()->vyreCoins, 0) << "signed out: no coins";
  auto in = session->login("annabel", "pw-secret-8d2e");
  ASSERT_TRUE(pumpUntil([&] { return in.isReady(); }));
  in.get();
  // The wallet refresh the shell binds to a change of the sign-in.
  refreshInGameAccountWallet(shellServices(t.find(find::byKey("entry-page"))).game);
  EXPECT_TRUE(pumpUntil([&] { return solo->hero()->vyreCoins == 250; }))
      << "the hero shows " << solo->hero()->vyreCoins << " coins";
  t.mount(engine::ui::sizedBox(1, 1));  // the world goes before the account client
  t.executor().runUntilIdle();
  account = nullptr;
  session.reset();
  client->close();
}

// The wheel over the world zooms the view a step of 5 % at a time, held to
// the settings' own limits (25 % to 200 % offline); wheel up comes closer.
TEST(GameControlsWorld, TheWheelZoomsTheWorldWithinItsLimits) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  struct Case {
    int64_t from;
    double dy;
    int64_t to;
  };
  const engine::ui::Offset world = t.centerOf(find::byKey(SoloPlayPage::kGameViewKey));
  for (const Case& c : {Case{100, -1, 105}, Case{100, 1, 95}, Case{200, -1, 200}, Case{25, 1, 25}}) {
    SCOPED_TRACE(std::to_string(c.from) + (c.dy < 0 ? " up" : " down"));
    gameUiSettings().setViewZoomPercent(c.from);
    t.pump(engine::milliseconds(16));
    t.scrollAt(world, c.dy);
    t.pump(engine::milliseconds(16));
    EXPECT_EQ(gameUiSettings().viewZoomPercent, c.to);
  }
  gameUiSettings().setViewZoomPercent(100);
}

// A hero carried to level 4 before its class comes (a quest's experience)
// is told the level it stands at, not the first class level.
TEST(GameControlsWorld, TheClassCardNamesTheLevelTheHeroReached) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->hero() && solo->bridge());
  Character& hero = *solo->hero();
  hero.hunterClassId.reset();
  hero.applyProgression(CharacterProgress::experienceForLevel(4), false);
  ASSERT_EQ(hero.level, 4);
  auto assigned = std::make_shared<HunterClassAssignedEvent>();
  assigned->actorId = "local";
  assigned->hunterClassId = "archer";
  solo->bridge()->applyEvents({assigned});
  t.pump(engine::milliseconds(16));
  ASSERT_TRUE(t.exists(find::byKey("class-unlock-card")));
  EXPECT_TRUE(t.exists(find::text("You reached level 4.")));
  EXPECT_FALSE(t.exists(find::text("You reached level 3.")));
  EXPECT_TRUE(t.exists(find::text("Archer")));
  w.shot("class_card_level_4");
  t.tap(find::byKey("class-unlock-continue"));
  t.pump(engine::milliseconds(16));
  EXPECT_FALSE(t.exists(find::byKey("class-unlock-card")));
}

// Space with a bow and an empty quiver says why no arrow flies, on the
// screen's banner and in the chat log, and takes no target.
TEST(GameControlsWorld, AnEmptyQuiverSaysOutOfArrows) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->hero());
  Character& hero = *solo->hero();
  ASSERT_EQ(hero.primaryWeapon(), CharacterCombat::PrimaryWeapon::ammo) << "the new hunter holds a bow";
  hero.equipment.slots[size_t(Equipment::kAmmoSlot)] = nullptr;
  t.pressKey(engine::ui::keys::space.keyval);
  t.pump(engine::milliseconds(16));
  EXPECT_EQ(gameBannerState().message(), std::optional<std::string>("Out of arrows"));
  EXPECT_TRUE(t.exists(find::text("Out of arrows")));
  EXPECT_FALSE(hero.target());
  w.shot("out_of_arrows");
}

// The game screen at 1280x720 over a bound hero, for the tests below.
class GameControlsHero : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = std::make_unique<WorldScreen>(engine::ui::Size{1280, 720});
    if (!screen->bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
    ASSERT_TRUE(screen->ready) << "the world did not bind its hero";
    solo = screen->solo();
    ASSERT_TRUE(solo && solo->hero());
  }
  void TearDown() override { screen.reset(); }
  std::unique_ptr<WorldScreen> screen;
  SoloWorld* solo = nullptr;
};

// A step onto the Heights' stair down to the city: the veil names the city
// and is seen for a moment, though the city is kept in memory and the change
// itself ends within a frame; the world takes the keys again at once.
TEST_F(GameControlsHero, AFloorChangeShowsTheVeilWithTheFloorsName) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  ASSERT_EQ(solo->floorId(), 101);
  const DungeonFloor* city = DungeonFloors::byId(DungeonFloors::cityFloorId());
  ASSERT_TRUE(city);
  const std::string label = "Traveling to " + city->name;
  solo->placeCharacterAt(81, 116);
  t.pump(engine::milliseconds(16));
  t.sendKey(uint32_t('a'), engine::KeyPhase::Down, "a");
  int veiled = 0, lifting = 0;
  bool named = false, held = true;
  std::optional<TileXY> arrivedAt;
  char away = 0;
  for (int frame = 0; frame < 400; ++frame) {
    t.pump(engine::milliseconds(16));
    const bool arrived = solo->floorId() == city->id;
    if (arrived && held) {
      t.sendKey(uint32_t('a'), engine::KeyPhase::Up, "a");
      held = false;
    }
    const bool full = t.exists(find::byKey("travel-overlay")), lift = t.exists(find::byKey("travel-veil-lifting"));
    if (full || lift) {
      ++veiled;
      named |= t.exists(find::textContaining(label));
      if (veiled == 8) w.shot("floor_veil");
    }
    // While the veil lifts the hero walks already: a key toward open
    // ground that is no stair takes a step.
    if (lift && ++lifting == 2) {
      arrivedAt = TileXY{solo->hero()->gridPosition.x(), solo->hero()->gridPosition.y()};
      const MapLayer* ground = solo->obstaclesLayer();
      for (const auto& [key, dx, dy] : {std::tuple{'d', 1, 0}, std::tuple{'s', 0, 1}, std::tuple{'w', 0, -1}}) {
        const int64_t x = arrivedAt->x + dx, y = arrivedAt->y + dy;
        if (!away && ground && ground->inBounds(x, y) && ground->isWalkable(x, y) && !city->stairAt(x, y)) away = key;
      }
      if (away) t.sendKey(uint32_t(away), engine::KeyPhase::Down, std::string(1, away));
    }
    if (arrived && !full && !lift && veiled > 0) break;
  }
  if (away) t.sendKey(uint32_t(away), engine::KeyPhase::Up, std::string(1, away));
  EXPECT_EQ(solo->floorId(), city->id);
  EXPECT_TRUE(named) << "the veil names the city";
  EXPECT_GE(veiled, 20) << "seen for a moment, not one frame";
  EXPECT_LE(veiled, 120) << "and gone within two seconds";
  ASSERT_TRUE(arrivedAt) << "the veil lifted over the city";
  ASSERT_TRUE(away) << "open ground beside the landing";
  const TileXY now{solo->hero()->gridPosition.x(), solo->hero()->gridPosition.y()};
  EXPECT_FALSE(now.x == arrivedAt->x && now.y == arrivedAt->y) << "the key walked under the lifting veil";
}

// Zezavu's Quests pane for a new hunter: "Goblin Trouble" wants level 6.
// Its dim Accept says so under it, and a tap puts the reason on the
// board's status line; nothing is accepted.
TEST_F(GameControlsHero, ALockedQuestsAcceptSaysWhy) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  ASSERT_LT(solo->hero()->level, 6);
  questOverlayStateManager().openWithCooldown("zezavu", 0, "quests");
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("contract-goblin_scouting"))) << "the quest is on the Quests pane";
  ASSERT_TRUE(t.exists(find::byKey("contract-action-goblin_scouting-reason")));
  EXPECT_EQ(t.textOf(find::byKey("contract-action-goblin_scouting-reason")), "Requires level 6");
  w.shot("goblin_trouble_locked");
  t.tap(find::byKey("contract-action-goblin_scouting"));
  t.pumpFor(engine::milliseconds(100));
  ASSERT_TRUE(t.exists(find::byKey("board-message")));
  EXPECT_EQ(t.textOf(find::byKey("board-message")), "Requires level 6");
  EXPECT_FALSE(solo->hero()->questLog.contains("goblin_scouting")) << "nothing was accepted";
}

// The bag's rule as the I panel states it: a click uses or equips at once
// (here a second quiver of arrows goes on), a double click opens the card.
TEST_F(GameControlsHero, TheBagPanelSaysTheClickRuleItFollows) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  Character& hero = *solo->hero();
  hero.equipment.slots[size_t(Equipment::kAmmoSlot)] = nullptr;
  ItemFactory::Options quiver;
  quiver.count = 50;
  hero.inventory.addItem(ItemFactory::create(Character::kStarterArrowClass, false, quiver));
  equipmentStateManager().notifyUI();
  w.tapKey('i');
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::text("Click to use / equip, double-click for details")));
  EXPECT_FALSE(t.exists(find::text("Double-click to use / equip")));
  int64_t at = -1;
  for (size_t i = 0; i < hero.inventory.items.size(); ++i)
    if (hero.inventory.items[i] && hero.inventory.items[i]->classID() == Character::kStarterArrowClass) at = int64_t(i);
  ASSERT_GE(at, 0);
  // Inside the panel (the docked pane holds the same cells under the same key).
  const std::string key = "bag-slot-" + std::to_string(at);
  const auto panel = t.rectOf(find::byKey("inventory-panel"));
  std::optional<engine::ui::Offset> cellAt;
  for (engine::ui::Element* e : t.findAll(find::byKey(key))) {
    const auto r = t.rectOf(engine::testing::Finder("that cell", [e](const engine::ui::Element& x) { return &x == e; }));
    if (r.left >= panel.left && r.right <= panel.right)
      cellAt = engine::ui::Offset{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  ASSERT_TRUE(cellAt) << "the arrows lie in the panel's bag";
  t.tapAt(*cellAt);
  t.pumpFor(engine::milliseconds(600));
  ASSERT_TRUE(hero.equipment.at(Equipment::kAmmoSlot)) << "one click equipped the arrows";
  EXPECT_EQ(hero.equipment.at(Equipment::kAmmoSlot)->classID(), Character::kStarterArrowClass);
  w.shot("bag_click_rule");
}

// The docked right pane asks for the hero's combat numbers when it is
// shown and, as the gear and vitals change, at most once in 2 s.
TEST_F(GameControlsHero, TheRightPaneAsksForCombatNumbersAtMostEveryTwoSeconds) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  ASSERT_TRUE(t.exists(find::byKey("docked-right-pane")));
  AuthoritativeCombatDisplayState& display = authoritativeCombatDisplay();
  EXPECT_GE(display.refreshRequests, 1) << "asked when first shown";
  auto change = [&] {
    equipmentStateManager().notifier.notify();
    t.pumpFor(engine::milliseconds(50));
    return display.refreshRequests;
  };
  const int64_t asked = change();
  EXPECT_EQ(change(), asked) << "not again within 2 s";
  t.pumpFor(engine::milliseconds(2100));
  EXPECT_EQ(change(), asked + 1);
}

// The docked backpack keeps the rule: a double click opens the sword's card
// over the screen and puts nothing on, Escape closes it, and a click puts
// the sword in hand.
TEST_F(GameControlsHero, TheDockedBagOpensACardOnADoubleClickAndEquipsOnAClick) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  Character& hero = *solo->hero();
  constexpr int64_t kShortSword = 8700;
  const int64_t at = w.carry(kShortSword);
  ASSERT_GE(at, 0);
  const auto cell = find::byKey("bag-slot-" + std::to_string(at));
  ASSERT_TRUE(t.exists(cell)) << "the docked backpack shows the sword";
  ASSERT_FALSE(t.exists(find::byKey("inventory-panel"))) << "the I panel is closed";
  const int64_t held = hero.equipment.at(Character::kWeaponSlot) ? hero.equipment.at(Character::kWeaponSlot)->classID() : 0;
  t.doubleTap(cell);
  t.pumpFor(engine::milliseconds(600));
  EXPECT_TRUE(t.exists(find::byKey("docked-item-card"))) << "the card is open";
  EXPECT_TRUE(t.exists(find::textContaining("Sword")));
  const int64_t stillHeld = hero.equipment.at(Character::kWeaponSlot) ? hero.equipment.at(Character::kWeaponSlot)->classID() : 0;
  EXPECT_EQ(stillHeld, held) << "a double click put nothing on";
  w.shot("docked_bag_card");
  t.pressKey(engine::ui::keys::escape.keyval);
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("docked-item-card")));
  t.tap(cell);
  t.pumpFor(engine::milliseconds(600));
  ASSERT_TRUE(hero.equipment.at(Character::kWeaponSlot));
  EXPECT_EQ(hero.equipment.at(Character::kWeaponSlot)->classID(), kShortSword) << "a click put the sword in hand";
}

}  // namespace

// Space passes over the hero's allies: another player's summon, and a
// player of the hero's party even with PvP on, while a hostile monster
// and a player outside the party stay in the cycle.
TEST_F(GameControlsHero, SpacePassesOverSummonsAndTheHerosParty) {
  Character& hero = *solo->hero();
  CreatureManager& creatures = *solo->creatureManager();
  const int64_t floor = solo->floorId();
  auto proxy = [&](int64_t id, double dx, bool friendly) {
    NetEntityPose p;
    p.id = id;
    p.name = friendly ? "Wolf" : "Rat";
    p.spriteId = 7;
    p.floorId = floor;
    p.x = hero.position.x + dx;
    p.y = hero.position.y;
    p.hp = 30;
    p.maxHp = 40;
    auto m = std::make_shared<NetMonsterProxy>(id, &creatures, p, solo->worldManager());
    if (friendly) {
      m->ownerActorId = "peer-2";
      m->summonId = "summon-1";
    }
    creatures.addCreature(m);
    return m;
  };
  auto player = [&](const std::string& id, double dx) {
    NetPose pose;
    pose.peerId = id;
    pose.name = id;
    pose.floorId = floor;
    pose.x = hero.position.x + dx;
    pose.y = hero.position.y + 16;
    pose.hp = 200;
    pose.maxHp = 200;
    auto sim = std::make_shared<RemotePlayerSim>(&creatures, id, pose, solo->worldManager());
    creatures.addCreature(sim);
    return sim;
  };
  const bool pvpWas = gameUiSettings().pvpEnabled;
  gameUiSettings().pvpEnabled = true;
  partyState().members = {{"local", "Me"}, {"peer-2", "Ilse"}};
  auto pet = proxy(9001, 16, true);
  auto rat = proxy(9002, 48, false);
  auto friendOf = player("peer-2", 32);
  auto stranger = player("peer-3", 64);
  screen->t.pump(engine::milliseconds(16));

  // Whatever else stands near the start, a walk of the cycle meets each of
  // its candidates.
  auto cycle = [&] {
    std::set<Creature*> met;
    hero.setTarget(nullptr);
    for (int i = 0; i < 12; ++i) {
      hero.handleSpaceAction();
      met.insert(hero.target());
    }
    return met;
  };
  std::set<Creature*> met = cycle();
  EXPECT_EQ(met.count(pet.get()), 0u) << "another player's summon was targeted";
  EXPECT_EQ(met.count(friendOf.get()), 0u) << "a party member was targeted";
  EXPECT_EQ(met.count(rat.get()), 1u);
  EXPECT_EQ(met.count(stranger.get()), 1u);

  partyState().members.clear();
  met = cycle();
  EXPECT_EQ(met.count(friendOf.get()), 1u) << "out of the party, the player is a foe again";
  EXPECT_EQ(met.count(pet.get()), 0u);
  hero.setTarget(nullptr);
  for (Creature* c : std::initializer_list<Creature*>{pet.get(), rat.get(), friendOf.get(), stranger.get()})
    creatures.removeCreature(*c);
  gameUiSettings().pvpEnabled = pvpWas;
}
