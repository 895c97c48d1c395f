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
#include "client/controls/bar_world_recorder.h"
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
#include "components/ui/ingame/online_players.h"
#include "components/ui/travel/warp_points.h"
#include "components/ui/minimap/hud_minimap.h"
#include "components/ui/social/friend_social_service.h"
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
#include "components/ui/character/combat_display_state.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/ui/keys.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

using ingametest::WorldScreen;

void barEditsGoOnceEach(WorldScreen& w, ActionBarState& bar) {
  Tester& t = w.t;
  // An edit goes to the store and the world once each. The world's cleaned
  // copy comes back and wins (a hidden spell never stays on the bar), and
  // that echo is neither stored nor sent again.
  int intents = 0, writes = 0;
  ActionBarWorld* running = bar.world();
  BarWorldRecorder spy({}, running);
  spy.ports.submitIntent = [&intents, running](const SimIntentPtr& intent) {
    ++intents;
    return running->submitIntent(intent);
  };
  spy.ports.saveLocal = [&writes, running](const HotbarLocalSnapshot& s) {
    ++writes;
    running->saveLocal(s);
  };
  bar.bindWorld(&spy);
  bar.bindItem(9002, 4);
  bar.bindItem(9019, 5);
  t.pump(engine::milliseconds(16));
  EXPECT_EQ(bar.slots[4], 9002);
  EXPECT_FALSE(bar.slots[5]) << "the world's copy of the hotbar won";
  EXPECT_EQ(intents, 2);
  EXPECT_EQ(writes, 2);
  bar.bindWorld(running);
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
  ActionBarWorld* running = bar.world();
  ASSERT_TRUE(running) << "the mount binds the bar to the world";
  BarWorldRecorder spy({}, running);
  spy.ports.cast = [&casts, running](int64_t id) {
    casts.push_back(id);
    return running->cast(id);
  };
  bar.bindWorld(&spy);
  w.tapKey('1');
  ASSERT_FALSE(casts.empty());
  EXPECT_EQ(casts.front(), *bar.slots[0]);

  ASSERT_NO_FATAL_FAILURE(barEditsGoOnceEach(w, bar));
  ASSERT_NO_FATAL_FAILURE(spellbookTakesTheDigits(w, bar, casts));
  ASSERT_NO_FATAL_FAILURE(heldQOpensTheLootFilterOnce(w));
  ASSERT_NO_FATAL_FAILURE(bagBindsWithADigit(w, bar, casts));
  ASSERT_NO_FATAL_FAILURE(touchSchemeSwapsTheBar(w));

  // Leaving takes every port back: the warp list and the roster read no
  // hero of a world that went.
  ASSERT_NE(warpPointsPorts().world, nullptr);
  ASSERT_NE(onlinePlayersPorts().world, nullptr);
  t.mount(engine::ui::sizedBox(1, 1));
  t.executor().runUntilIdle();
  EXPECT_EQ(hudControlPorts().controls, nullptr);
  EXPECT_EQ(warpPointsPorts().world, nullptr);
  EXPECT_EQ(onlinePlayersPorts().world, nullptr);
  EXPECT_FALSE(hasHudPanelView(GamePanel::spellbook));
  EXPECT_FALSE(equipmentStateManager().bound());
  // The bar went with the world; it answers for itself now.
  EXPECT_EQ(actionBarState().world(), nullptr);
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
  const engine::ui::Offset world = t.centerOf(find::byKey(kSoloGameViewKey));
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

// A friend request waiting for an answer marks the players button with its
// violet dot; answered (or gone), the dot goes.
TEST(GameControlsWorld, AWaitingFriendRequestMarksThePlayersButton) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("top-bar-players")));
  const auto button = t.rectOf(find::byKey("top-bar-players"));
  const auto dotPixels = [&] {
    const auto frame = t.renderImage();
    int n = 0;
    for (int y = int(button.top); y < int(button.bottom); ++y)
      for (int x = int(button.left); x < int(button.right); ++x) {
        const engine::gfx::Color c = frame.pixel(x, y);
        n += c.red() > 190 && c.green() > 130 && c.green() < 190 && c.blue() > 225;
      }
    return n;
  };
  EXPECT_EQ(dotPixels(), 0);
  FriendSocialService& friends = friendSocialService();
  friends.ingestRelayRequest("BOKO", "Bo", "relay-request-1");
  t.pump(engine::milliseconds(16));
  EXPECT_GT(dotPixels(), 10);
  friends.relayRequests.clear();
  friends.notifyListeners();
  t.pump(engine::milliseconds(16));
  EXPECT_EQ(dotPixels(), 0);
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

// C opens the character window, which asks the world's own simulation for
// the hero's combat numbers while no world server feeds them: the answer
// comes back as the shown combat state.
TEST(GameControlsWorld, TheCharacterWindowAsksTheWorldForItsCombatNumbers) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  AuthoritativeCombatDisplayState& shown = authoritativeCombatDisplay();
  shown.clear();
  ASSERT_FALSE(shown.sheet);
  w.tapKey('c');
  for (int i = 0; i < 30 && !shown.sheet; ++i) w.t.pump(engine::milliseconds(16));
  ASSERT_TRUE(shown.sheet) << "no combat state came back from the world";
  EXPECT_GE(shown.sheet->totalDamage, 1);
  EXPECT_GT(shown.sheet->walkSpeedPxPerSec, 0);
}

}  // namespace
