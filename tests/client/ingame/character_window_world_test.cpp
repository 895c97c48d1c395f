// The character window in the running game over the real solo world of the
// bundle: its six tabs and their bodies, the rites and the tempering stack
// it counts, its frame over a scrim, the tab sounds, the trainer's offer
// and the doll step that choose its tab, and the class card a new class
// brings.
// Writes build/screenshots/ingame_world_controls_*.png.
#include <gtest/gtest.h>

#include "client/ingame/hero_intent_recorder.h"
#include "sim/protocol/intent_movement.h"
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
#include "components/ui/rite_texts.h"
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
#include "sim/character_build/combat_sheet_authority.h"
#include "components/ui/celebration_cards.h"
#include "sim/world/headless_dungeon_state.h"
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

using ingametest::CueRecorder;
using ingametest::WorldScreen;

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
  const Case cases[] = {{"rites", "character-rites-hint"}, {"skins", "character-skins-count"},
                        {"story", "story-node-card"},      {"appearance", "appearance-color-hair"},
                        {"skills", "skills-no-class"},     {"stats", "character-rebirth"}};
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

// A bow hunter who reaches level 3 by experience alone, before a shot, is
// told it became an Archer; the card waits while the hero fights (a card
// over a fight once left a hero to die behind it) and comes once it ends.
TEST(GameControlsWorld, TheClassCardNamesTheHeldWeaponsClassAndWaitsOutAFight) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  SoloWorld* world = w.solo();
  ASSERT_TRUE(world && world->bridge());
  Character& hero = *world->hero();
  HeadlessDungeonState& state = world->bridge()->world().state();
  HeadlessActor* actor = state.actors.find("local");
  ASSERT_TRUE(actor);
  ASSERT_EQ(CombatSheetAuthority::heldWeaponSkill(*actor), CombatSkill::distance) << "the new hunter holds its bow";
  ASSERT_EQ(hero.hunterClassId.value_or("none"), "none");

  hero.applyCombatStatus(true, 8);  // a monster has the hero in its sight
  t.pumpFor(engine::milliseconds(100));
  const int64_t need = CharacterProgress::experienceForLevel(3) - actor->experience;
  world->bridge()->applyEvents(state.grantExperience("local", need, need));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_EQ(hero.hunterClassId.value_or(""), "archer");
  ASSERT_TRUE(classUnlockState().shown());
  EXPECT_EQ(*classUnlockState().shown(), HunterClass::archer);
  EXPECT_FALSE(t.exists(find::byKey("class-unlock-overlay"))) << "no card over the fight";

  hero.applyCombatStatus(false, 0);
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("class-unlock-overlay")));
  EXPECT_EQ(t.textOf(find::byKey("class-unlock-name")), "Archer");
  t.tap(find::byKey("class-unlock-continue"));
  t.pumpFor(engine::milliseconds(100));
  EXPECT_FALSE(t.exists(find::byKey("class-unlock-overlay")));
}

// A rite learned from the bag shows in the character window's Rites tab:
// counted against the forge's rites and listed under its category on the
// forge's own tile.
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
  EXPECT_EQ(t.textOf(find::byKey("forge-known-rite-title")),
            forgeRiteTitle(kRite) + " (tier " + std::to_string(ForgeCrafting::riteGearGroup(kRite)) + ")")
      << "drawn as the forge's tile of a learned rite";
  EXPECT_TRUE(t.exists(find::byKey("forge-known-rite-subtitle")));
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
  HeroIntentRecorder door;
  HeroIntentDoor* const worlds = dollTutorialState().world;
  ASSERT_TRUE(worlds) << "the world wires the doll step's door";
  dollTutorialState().world = &door;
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
  EXPECT_EQ(door.count<DollTutorialDoneIntent>(), 1);
  dollTutorialState().world = worlds;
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

// A hunter with points to spend reads the whole label of the one button a
// skill's card offers: the card's narrow right column once cut "Learn path
// (3 points)" to "Learn p...".
TEST(GameControlsWorld, TheSkillCardsLearnButtonIsWholeInASmallWindow) {
  WorldScreen w({1280, 720});
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  SoloWorld* world = w.solo();
  ASSERT_TRUE(world && world->bridge());
  HeadlessDungeonState& state = world->bridge()->world().state();
  HeadlessActor* actor = state.actors.find("local");
  ASSERT_TRUE(actor);
  const int64_t need = CharacterProgress::experienceForLevel(60) - actor->experience;
  world->bridge()->applyEvents(state.grantExperience("local", need, need));
  t.pumpFor(engine::milliseconds(300));
  if (t.exists(find::byKey("class-unlock-continue"))) t.tap(find::byKey("class-unlock-continue"));
  t.pumpFor(engine::milliseconds(100));
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  t.tap(find::byKey("character-tab-skills"));
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("skill-node-steady_pulse")));
  t.tap(find::byKey("skill-node-steady_pulse"));
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("skill-learn-path-button")));
  const std::string label = t.textOf(find::byKey("skill-learn-path-button"));
  EXPECT_EQ(label.rfind("Learn path", 0), 0u) << label;
  auto* paragraph = dynamic_cast<engine::ui::RenderParagraph*>(t.find(find::text(label)).renderBox());
  ASSERT_NE(paragraph, nullptr);
  EXPECT_FALSE(paragraph->didOverflow()) << label << " is cut short";
  EXPECT_LE(t.rectOf(find::byKey("skill-learn-path-button")).right, t.rectOf(find::byKey("skill-detail-card")).right);
  w.shot("skill_card_path_1280");
  t.tap(find::byKey("skill-learn-path-button"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_EQ(actor->skillPoints.get("steady_pulse"), 1) << "the whole button still learns the path";
}

}  // namespace
