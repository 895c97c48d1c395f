// The game screen at 1280x720 over a bound hero: the floor veil, a locked
// quest's refusal, the bag panel's click rule and double click, a pattern
// learnt from the bag, the right pane's combat numbers, and Space passing
// over summons and the party.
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

// The middle of the bag cell that holds `classId` in the open I panel (the
// docked pane holds the same cells under the same keys); none when absent.
std::optional<engine::ui::Offset> panelBagCellOf(Tester& t, const Character& hero, int64_t classId) {
  int64_t at = -1;
  for (size_t i = 0; i < hero.inventory.items.size(); ++i)
    if (hero.inventory.items[i] && hero.inventory.items[i]->classID() == classId) at = int64_t(i);
  if (at < 0) return std::nullopt;
  const std::string key = "bag-slot-" + std::to_string(at);
  const auto panel = t.rectOf(find::byKey("inventory-panel"));
  std::optional<engine::ui::Offset> cellAt;
  for (engine::ui::Element* e : t.findAll(find::byKey(key))) {
    const auto r =
        t.rectOf(engine::testing::Finder("that cell", [e](const engine::ui::Element& x) { return &x == e; }));
    if (r.left >= panel.left && r.right <= panel.right)
      cellAt = engine::ui::Offset{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  return cellAt;
}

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
  const std::optional<engine::ui::Offset> cellAt = panelBagCellOf(t, hero, Character::kStarterArrowClass);
  ASSERT_TRUE(cellAt) << "the arrows lie in the panel's bag";
  t.tapAt(*cellAt);
  t.pumpFor(engine::milliseconds(600));
  ASSERT_TRUE(hero.equipment.at(Equipment::kAmmoSlot)) << "one click equipped the arrows";
  EXPECT_EQ(hero.equipment.at(Equipment::kAmmoSlot)->classID(), Character::kStarterArrowClass);
  // Said once the world put them on, not when the click left.
  ASSERT_TRUE(gameBannerState().message()) << "the click that equipped says so";
  EXPECT_EQ(gameBannerState().message()->rfind("Equipped ", 0), 0u) << *gameBannerState().message();
  EXPECT_NE(gameBannerState().message()->find("Arrow"), std::string::npos) << "and names the item";
  w.shot("bag_click_rule");
}

// The first rat's pattern, learnt by one click on its cell: the banner is
// the forge's "Learned: ..." and stays so once the bag has let it go; a
// "Used ..." put over it told the click as a potion's.
TEST_F(GameControlsHero, ALearntPatternSaysLearnedNotUsed) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  Character& hero = *solo->hero();
  constexpr int64_t kBootsPattern = 10126;  // Novice Boots Pattern
  ItemFactory::Options one;
  one.count = 1;
  hero.inventory.addItem(ItemFactory::create(kBootsPattern, false, one));
  equipmentStateManager().notifyUI();
  w.tapKey('i');
  t.pumpFor(engine::milliseconds(300));
  const std::optional<engine::ui::Offset> cellAt = panelBagCellOf(t, hero, kBootsPattern);
  ASSERT_TRUE(cellAt) << "the pattern lies in the panel's bag";
  t.tapAt(*cellAt);
  for (int i = 0; i < 40 && panelBagCellOf(t, hero, kBootsPattern); ++i) t.pumpFor(engine::milliseconds(50));
  ASSERT_FALSE(panelBagCellOf(t, hero, kBootsPattern)) << "the click learnt the pattern";
  t.pumpFor(engine::milliseconds(600));
  ASSERT_TRUE(gameBannerState().message()) << "the learning is told";
  EXPECT_EQ(*gameBannerState().message(), "Learned: Novice Boots Pattern");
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
  const int64_t held =
      hero.equipment.at(Character::kWeaponSlot) ? hero.equipment.at(Character::kWeaponSlot)->classID() : 0;
  t.doubleTap(cell);
  t.pumpFor(engine::milliseconds(600));
  EXPECT_TRUE(t.exists(find::byKey("docked-item-card"))) << "the card is open";
  EXPECT_TRUE(t.exists(find::textContaining("Sword")));
  const int64_t stillHeld =
      hero.equipment.at(Character::kWeaponSlot) ? hero.equipment.at(Character::kWeaponSlot)->classID() : 0;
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
