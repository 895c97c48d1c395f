// The settings sheet and the exits in the running game over the real solo
// world of the bundle: each row's dialog or editor, the exp/h readout, the
// online exits, the world's interface cues and the signed-in account's coins.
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
#include "components/game/sim/bridge_account.h"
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
#include "support/account_host_recorder.h"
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

using ingametest::CueRecorder;
using ingametest::WorldScreen;

// The game as a world server's session plays it, for one test.
struct PlayingOnline {
  PlayingOnline() { serverPlaySession() = "chr-1"; }
  ~PlayingOnline() { serverPlaySession().reset(); }
};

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
      const auto panel = w.t.rectOf(find::byKey("settings-sheet-panel"));
      const auto r = w.t.rectOf(find::byKey(key));
      if (r.top >= panel.top && r.bottom <= panel.bottom) return;
      w.t.scrollAt(w.t.centerOf(find::byKey("settings-sheet-panel")), r.top < panel.top ? -120 : 120);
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
  // Over the touch HUD a touch player still has the bot's switches.
  gameUiSettings().setScheme(ControlScheme::mobile);
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::byKey("auto-hunt-toggle"))) << "the touch scheme starts and stops the bot too";
  EXPECT_TRUE(t.exists(find::byKey("hud-automation")));
  w.shot("touch_automation");
  gameUiSettings().setScheme(ControlScheme::keyboard);
  t.pumpFor(engine::milliseconds(300));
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
// In the 1280x720 window the refusal's banner stands above the sheet, which
// stays open: the sheet's top edge once cut its text.
TEST(GameControlsWorld, OnlineExitsAskTheRunningHeroAndItsHunt) {
  WorldScreen w({1280, 720});
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  PlayingOnline online;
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
  ASSERT_TRUE(t.exists(find::byKey("game-banner")));
  EXPECT_LE(t.rectOf(find::byKey("game-banner")).bottom, t.rectOf(find::byKey("settings-sheet-panel")).top)
      << "the banner stands above the sheet";
  w.shot("logout_refusal_over_settings_1280");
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
  const auto heard = [&rec](const std::string& cue) { return std::count(rec->cues.begin(), rec->cues.end(), cue); };
  // A cooldown of 12 s on the bar's first spell, as the world's answer to a cast sets it.
  ASSERT_TRUE(actionBarState().slots[0]);
  Spells::applyAuthoritativeCooldown(*actionBarState().slots[0], 12, solo->spells()->spellUi(), 0);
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
  struct GivenAccount final : AccountInUse {
    AccountSession* session = nullptr;
    AccountSession* accountClient() override { return session; }
  } account;
  WorldScreen w({1920, 1080},
                [&account](engine::ui::BuildContext& c) { openWorldGameView(c, nullptr, nullptr, &account); });
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  fakes::AccountServiceFake service;
  const auto dir =
      std::filesystem::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("account-coins-" + std::to_string(::getpid()));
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
  vorthune::testsupport::AccountHostRecorder host;
  host.origin = service.origin();
  auto session = std::make_unique<AccountSession>(prefs, store, transport, host);
  service.addAccount("annabel", "pw-secret-8d2e", "ann@example.test", "player", 250);
  account.session = session.get();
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
  refreshInGameAccountWallet(shellServices(t.find(find::byKey("entry-page"))).game.get());
  EXPECT_TRUE(pumpUntil([&] { return solo->hero()->vyreCoins == 250; }))
      << "the hero shows " << solo->hero()->vyreCoins << " coins";
  t.mount(engine::ui::sizedBox(1, 1));  // the world goes before the account client
  t.executor().runUntilIdle();
  account.session = nullptr;
  session.reset();
  client->close();
}

}  // namespace
