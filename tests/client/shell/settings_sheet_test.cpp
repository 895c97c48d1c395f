/*
 * Drives the settings sheet through a simulated screen: a sheet test builds a SheetHost, prepares
 * settings or fake ports, opens the sheet, taps elements by key and pumps before it checks the
 * outcome. Settings, account session, play session and the open flag are shared by the whole
 * process, so each host has to put them back when it ends. The later tests need no sheet and cover
 * the end of a settings store, the step dots, the speaker icon and the binding between sign-in
 * changes and the wallet.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <filesystem>

#include "components/ui/audio_controls.h"
#include "components/ui/my_app.h"
#include "components/ui/settings_sheet.h"
#include "platform/ui/kit.h"
#include "shell_test_support.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

struct SheetHost {
  // The tester first: the store posts its notifications on the tester's clock.
  // A tall screen shows the whole sheet at once.
  Tester t;
  shelltest::FreshSettings settings;
  std::shared_ptr<shelltest::FakeAccountSession> session = std::make_shared<shelltest::FakeAccountSession>();
  int leaves = 0;
  std::shared_ptr<ShellServices> shell = shelltest::gameShell();
  shelltest::TestGameShell& ports = shelltest::testGame(*shell);
  explicit SheetHost(bool online = false, engine::ui::Size screen = {1280, 2600}) : t(screen) {
    setAccountSession(session);
    // This id is all that makes a host online. With it the exit button reads Logout and two more
    // exit rows appear.
    if (online) serverPlaySession() = "chr-1";
    // Counts departures instead of leaving, and returns a finished future so the caller need not
    // wait. It captures this, so the host must stay in place while the shell can call it.
    ports.leave = [this](engine::ui::BuildContext&) {
      ++leaves;
      return engine::Future<void>::value();
    };
    t.mount(shelltest::hostPage([] { return engine::ui::keyed("game-screen", engine::ui::text("Game")); }, shell));
    t.pump();
  }
  // Scrolls the sheet until the element is on screen.
  void reveal(const std::string& key) {
    // An element above the screen scrolls back, one below scrolls on, 120 at a time. The bound of
    // 2500 suits the default 2600-tall screen. After 60 tries it simply returns, which keeps the
    // loop finite.
    for (int i = 0; i < 60; ++i) {
      auto r = t.rectOf(find::byKey(key));
      if (r.top >= 0 && r.bottom <= 2500) return;
      t.scrollAt({640, 1200}, r.top < 0 ? -120 : 120);
    }
  }
  void tapKey(const std::string& key) {
    reveal(key);
    t.tap(find::byKey(key));
  }
  void open() {
    openSettingsSheet(t.find(find::byKey("game-screen")));
    t.pump();
    t.pump();
  }
  // The keys of the given set that are shown, top to bottom.
  std::vector<std::string> order(const std::vector<std::string>& keys) {
    // Pairs sort by top edge first and by key second, so rows at the same height come out
    // alphabetically. Keys that are not shown are left out, which lets one long list serve every
    // variant of the sheet.
    std::vector<std::pair<double, std::string>> shown;
    for (auto& k : keys)
      if (t.exists(find::byKey(k))) shown.emplace_back(t.rectOf(find::byKey(k)).top, k);
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> out;
    for (auto& [y, k] : shown) out.push_back(k);
    return out;
  }
  // Runs before the members are destroyed. Some tests end with the sheet still open, and a flag
  // left true would make the next host's open() do nothing. A leftover play session would likewise
  // turn an offline host into an online one.
  ~SheetHost() {
    serverPlaySession().reset();
    setAccountSession(nullptr);
    settingsSheetOpen = false;
  }
};

// Searches depth first from the keyed element and reports on the first button it meets. If there
// is no button below the key the answer is false, the same as for a disabled one.
bool enabled(Tester& t, const std::string& key) {
  // The key sits on the button or on a wrapper just above it.
  const engine::ui::Button* found = nullptr;
  std::function<void(engine::ui::Element&)> visit = [&](engine::ui::Element& e) {
    // Once a button is found the remaining siblings return here, so a later one cannot replace it.
    if (found) return;
    if ((found = dynamic_cast<const engine::ui::Button*>(&e.view()))) return;
    e.visitChildren(visit);
  };
  visit(t.find(find::byKey(key)));
  return found && found->enabled();
}

// Holds the rows of both control schemes, online and offline, so order() also reveals a row that
// should be absent. Its own sequence does not matter, because order() sorts by position.
const std::vector<std::string> kRowKeys{"hud-scale-control", "status-scale-control", "music_volume_slider",
                                        "sfx_volume_slider", "view-zoom-control", "settings-show-fps",
                                        "settings-offscreen-attack-arrows", "settings-threat-zoom-out",
                                        "settings-compact-top-bar", "settings-side-panes", "settings-enhance-glow",
                                        "settings-lightning-options", "settings-loot-filter", "settings-pvp",
                                        "hotkey-spacing-control", "settings-arrange-hud", "settings-auto-hunt",
                                        "settings-open-wiki", "settings-privacy-policy", "settings-sign-in",
                                        "settings-exit-button", "settings-exit-without-logout",
                                        "settings-exit-leave-bot"};

}  // namespace

TEST(SettingsSheet, RowsInOrderAndTheMobileSchemeSwapsItsRows) {
  SheetHost h;
  h.open();
  EXPECT_TRUE(settingsSheetOpen);
  // Four keys of kRowKeys are missing on purpose: hotkey spacing and HUD arranging belong to the
  // mobile scheme, and the last two exit rows need an online session.
  std::vector<std::string> keyboard{"hud-scale-control", "status-scale-control", "music_volume_slider",
                                    "sfx_volume_slider", "view-zoom-control", "settings-show-fps",
                                    "settings-offscreen-attack-arrows", "settings-threat-zoom-out",
                                    "settings-compact-top-bar", "settings-side-panes", "settings-enhance-glow",
                                    "settings-lightning-options", "settings-loot-filter", "settings-pvp",
                                    "settings-auto-hunt", "settings-open-wiki", "settings-privacy-policy",
                                    "settings-sign-in", "settings-exit-button"};
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(h.t.screenshot((dir / "settings_sheet.png").string()));
  EXPECT_EQ(h.order(kRowKeys), keyboard);
  EXPECT_TRUE(h.t.exists(find::text("Desktop: WASD or arrow keys + hotkeys 1–0")));
  EXPECT_TRUE(h.t.exists(find::text("Save and Exit")));

  h.t.tap(find::byKey("settings-segment-mobile"));
  h.t.pump();
  h.t.pump();
  ASSERT_EQ(gameUiSettings().scheme, ControlScheme::mobile);
  std::vector<std::string> mobile = keyboard;
  mobile.erase(std::find(mobile.begin(), mobile.end(), "settings-side-panes"));
  // Looked up only after the erase, which invalidates iterators from the removed row onward. One
  // row goes and two come in, so 19 rows become 20.
  auto pvp = std::find(mobile.begin(), mobile.end(), "settings-pvp");
  mobile.insert(pvp + 1, {"hotkey-spacing-control", "settings-arrange-hud"});
  EXPECT_EQ(h.order(kRowKeys), mobile);
  EXPECT_TRUE(h.t.exists(find::text("Walk control")));
  EXPECT_TRUE(h.t.exists(find::text("Touch: arrow pad + right ability arc")));
  h.tapKey("settings-segment-joystick");
  h.t.pump();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Touch: left joystick + right ability arc")));

  // A second open while it is shown does nothing.
  auto again = openSettingsSheet(h.t.find(find::byKey("game-screen")));
  h.t.pump();
  // The refused call hands back a finished future, so nobody waits on a sheet that was not opened,
  // and a single tap on close is enough below.
  EXPECT_TRUE(again.isReady());
  h.t.tap(find::byKey("settings-close"));
  h.t.pump();
  EXPECT_FALSE(settingsSheetOpen);
}

// On a game-sized screen the sheet is taller than its room: the wheel
// scrolls it wherever the pointer rests on the sheet, on a row or in the gap
// between two rows, and back up again.
TEST(SettingsSheet, TheWheelScrollsTheSheetOnRowsAndBetweenThem) {
  // The 720-high screen is what forces scrolling; the default height would show everything and
  // leave the wheel nothing to move.
  SheetHost h(false, {1280, 720});
  h.open();
  const auto fps = h.t.rectOf(find::byKey("hud-scale-control"));
  const auto next = h.t.rectOf(find::byKey("status-scale-control"));
  // Without a real gap the second probe would land on a row and test the same thing twice, so the
  // test stops here.
  ASSERT_LT(fps.bottom, next.top) << "the rows leave a gap";
  ASSERT_LT(next.bottom, 720) << "both rows on screen";
  struct Probe {
    const char* name;
    engine::ui::Offset at;
  } probes[] = {
      {"on a row", {fps.left + 40, (fps.top + fps.bottom) / 2}},
      {"between two rows", {fps.left + 40, (fps.bottom + next.top) / 2}},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    // The exit button serves only as a marker for the scroll position; its rectangle is usable
    // even when it lies below the screen.
    const double before = h.t.rectOf(find::byKey("settings-exit-button")).top;
    h.t.scrollAt(p.at, 48);
    h.t.pump();
    const double after = h.t.rectOf(find::byKey("settings-exit-button")).top;
    EXPECT_LT(after, before) << "a notch down moves the rows up";
    h.t.scrollAt(p.at, -48);
    h.t.pump();
    // The return must be exact, which also gives the second probe the same starting position as
    // the first.
    EXPECT_DOUBLE_EQ(h.t.rectOf(find::byKey("settings-exit-button")).top, before) << "and a notch up brings them back";
  }
}

TEST(SettingsSheet, StepControlsStopAtTheirEnds) {
  SheetHost h;
  // Each control starts at the opposite end of its range, 70 as the lowest HUD scale and 150 as
  // the highest status scale, so one sheet covers both limits. A single plus step then moves 70 to
  // 80.
  gameUiSettings().setHudScalePercent(70);
  gameUiSettings().setStatusScalePercent(150);
  h.open();
  EXPECT_FALSE(enabled(h.t, "hud-scale-control-minus"));
  EXPECT_TRUE(enabled(h.t, "hud-scale-control-plus"));
  EXPECT_TRUE(enabled(h.t, "status-scale-control-minus"));
  EXPECT_FALSE(enabled(h.t, "status-scale-control-plus"));
  h.t.tap(find::byKey("hud-scale-control-plus"));
  h.t.pump();
  h.t.pump();
  EXPECT_EQ(gameUiSettings().hudScalePercent, 80);
  EXPECT_TRUE(h.t.exists(find::text("80%")));
}

// Each volume slider sets its own volume: a tap at the music slider's right
// end and at the sound slider's left end, the other volume left as it was.
TEST(SettingsSheet, EachVolumeSliderSetsItsOwnVolume) {
  SheetHost h;
  // Both start at 50, away from either end, so a slider that wrote to the wrong volume would show
  // up in the checks.
  gameUiSettings().setMusicVolumePercent(50, false);
  gameUiSettings().setSfxVolumePercent(50, false);
  h.open();
  h.reveal("music_volume_slider");
  // Measured after reveal(), since its scrolling moves the rows and an earlier rectangle would be
  // out of date.
  const auto music = h.t.rectOf(find::byKey("music_volume_slider"));
  // One unit inside the edge must already give the full 100, and the same holds for 0 at the left
  // end of the other slider.
  h.t.tapAt({music.right - 1, (music.top + music.bottom) / 2});
  h.t.pump();
  EXPECT_EQ(gameUiSettings().musicVolumePercent, 100);
  EXPECT_EQ(gameUiSettings().sfxVolumePercent, 50);
  h.reveal("sfx_volume_slider");
  const auto sfx = h.t.rectOf(find::byKey("sfx_volume_slider"));
  h.t.tapAt({sfx.left + 1, (sfx.top + sfx.bottom) / 2});
  h.t.pump();
  EXPECT_EQ(gameUiSettings().sfxVolumePercent, 0);
  EXPECT_EQ(gameUiSettings().musicVolumePercent, 100);
}

TEST(SettingsSheet, OnlineZoomAndExitRows) {
  SheetHost h(true);
  // Set below the online minimum of 60, so the label shows the limit instead of 40. Full zoom is
  // 3.00×, hence 0.6 of it reads 1.80×, and zooming out is disabled there.
  gameUiSettings().setViewZoomPercent(40);
  h.open();
  EXPECT_EQ(h.t.textOf(find::byKey("view-zoom-label")), "60% (1.80×)");
  EXPECT_FALSE(enabled(h.t, "view-zoom-out"));
  EXPECT_TRUE(enabled(h.t, "view-zoom-in"));
  EXPECT_TRUE(h.t.exists(find::text("Logout")));
  EXPECT_TRUE(h.t.exists(find::byKey("settings-exit-without-logout")));
  EXPECT_TRUE(h.t.exists(find::byKey("settings-exit-leave-bot")));
  EXPECT_TRUE(h.t.exists(find::text("Lower to see more of the map (100% = default, online down to 60%)")));
  EXPECT_EQ(viewZoomLabel(100), "100% (3.00×)");
}

TEST(SettingsSheet, LogoutWithFightStatusIsRefusedAndOfflineSaveAndExitLeaves) {
  {
    // Each half has its own scope, so the first host resets the shared state before the offline
    // one is built.
    SheetHost h(true);
    int asked = 0;
    h.ports.character = [&asked] {
      ++asked;
      return std::optional<CharacterLogoutState>(CharacterLogoutState{false, false, 0, 0.5});
    };
    h.open();
    h.tapKey("settings-exit-button");
    h.t.pump();
    EXPECT_EQ(gameBannerState().message(), "Cannot log out while fight status is active.");
    EXPECT_EQ(gameBannerState().lastDuration(), engine::milliseconds(5000));
    EXPECT_TRUE(settingsSheetOpen);
    EXPECT_EQ(h.leaves, 0);
    // One tap asks for the character's state exactly once; the refusal then shows a banner, keeps
    // the sheet open and never reaches leave.
    EXPECT_EQ(asked, 1);
  }
  {
    SheetHost h(false);
    int asked = 0;
    h.ports.character = [&asked] {
      ++asked;
      return std::optional<CharacterLogoutState>(CharacterLogoutState{true, true, 3, 9});
    };
    h.open();
    h.tapKey("settings-exit-button");
    h.t.pump();
    h.t.pump();
    EXPECT_EQ(asked, 0);  // offline never asks the policy
    EXPECT_EQ(h.leaves, 1);
    EXPECT_FALSE(settingsSheetOpen);
  }
}

TEST(SettingsSheet, BotHandOverRefusalKeepsTheSheet) {
  SheetHost h(true);
  h.ports.handOver = [] {
    // A text in the result means refusal and goes to the banner unchanged.
    return engine::Future<std::optional<std::string>>::value(
        std::optional<std::string>("The bot can only stay online on a server world."));
  };
  h.open();
  h.tapKey("settings-exit-leave-bot");
  h.t.pump();
  EXPECT_EQ(gameBannerState().message(), "The bot can only stay online on a server world.");
  EXPECT_TRUE(settingsSheetOpen);
  EXPECT_EQ(h.leaves, 0);
}

TEST(SettingsSheet, AccountActionsFollowTheSignInAndTheDeletionIsAnnounced) {
  SheetHost h(false);
  h.session->signIn("Mira");
  // Built from local calendar fields so the expected day does not depend on the machine's time
  // zone. Years count from 1900 and months from zero, so 2 is March; -1 leaves daylight saving to
  // the library, and noon keeps clear of midnight.
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 7;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  // mktime gives seconds on the usual platforms, while the session keeps milliseconds.
  h.session->scheduledAt = int64_t(std::mktime(&local)) * 1000;
  h.open();
  EXPECT_FALSE(h.t.exists(find::byKey("settings-sign-in")));
  EXPECT_EQ(h.order({"settings-account-log-out", "settings-delete-account"}),
            (std::vector<std::string>{"settings-account-log-out", "settings-delete-account"}));
  // Cancelled: nothing is sent.
  h.tapKey("settings-delete-account");
  h.t.pump();
  h.t.tap(find::byKey("settings-delete-cancel"));
  h.t.pump();
  EXPECT_TRUE(h.session->deletions.empty());
  h.tapKey("settings-delete-account");
  h.t.pump();
  h.t.enterText(find::byKey("settings-delete-password"), "s3cret");
  h.t.tap(find::byKey("settings-delete-confirm"));
  h.t.pump();
  h.t.pump();
  // Exactly one entry proves that the cancelled round sent nothing and that the typed text arrived
  // once.
  EXPECT_EQ(h.session->deletions, (std::vector<std::string>{"s3cret"}));
  EXPECT_EQ(gameBannerState().message(), "Account deletion scheduled for 2026-03-07. Sign in within 30 days to cancel it.");
  EXPECT_EQ(gameBannerState().lastDuration(), engine::milliseconds(8000));
  EXPECT_EQ(formatDeletionDate(h.session->scheduledAt), "2026-03-07");

  // Scheduling a deletion does not sign the player out, so this row is still there. Logging out
  // then swaps the account rows for the sign-in row while the sheet stays open.
  h.tapKey("settings-account-log-out");
  h.t.pump();
  h.t.pump();
  EXPECT_EQ(gameBannerState().message(), "Logged out of Mira.");
  EXPECT_TRUE(h.t.exists(find::byKey("settings-sign-in")));
  EXPECT_FALSE(h.t.exists(find::byKey("settings-delete-account")));
}

// The process-wide settings outlive a test's store: a change after it ends
// is kept in memory and written nowhere, neither into the freed store nor
// into its folder.
TEST(FreshSettingsTest, AChangeAfterTheStoreEndsIsWrittenNowhere) {
  // Declared outside the inner scope so its executor survives the store and can still run work
  // queued after it.
  Tester t;
  std::string folder;
  {
    shelltest::FreshSettings settings;
    folder = settings.folder;
    // Settles pending work first, so the write checked below comes from the change that follows.
    t.executor().runUntilIdle();
    gameUiSettings().setShowFps(true);
    t.executor().runUntilIdle();
    EXPECT_EQ(settings.prefs->getBool("ui_show_fps_v2"), true);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  gameUiSettings().setShowFps(false);
  // Gives a late write its chance to run; without this the folder check could pass merely because
  // the write was still queued.
  t.executor().runUntilIdle();
  EXPECT_FALSE(gameUiSettings().showFps);
  EXPECT_FALSE(std::filesystem::exists(folder)) << "a late write brought the folder back";
}

TEST(StepDots, DotsOrABarForTheWidthGiven) {
  // At full size 36 dots of 6 with 35 gaps of 3 need 321. A width of 160 shrinks a dot to 6 × 160
  // / 321 = 2.99, just under the last argument of 3, so no dots are drawn; 200 gives 3.74 and they
  // are.
  StepDots dots(36, 0, 6, 3, 3);
  EXPECT_FALSE(dots.drawsDots(160));
  EXPECT_NEAR(6 * dots.scaleFor(160), 2.99, 0.01);
  EXPECT_TRUE(dots.drawsDots(200));
  EXPECT_NEAR(6 * dots.scaleFor(200), 3.74, 0.01);
  // Positions outside the steps are held to the range 0 to 1, and a single step counts as full
  // even at position 0.
  EXPECT_EQ(StepDots(5, 9, 8, 5, 4).barFill(), 1.0);
  EXPECT_EQ(StepDots(5, -2, 8, 5, 4).barFill(), 0.0);
  EXPECT_EQ(StepDots(1, 0, 8, 5, 4).barFill(), 1.0);
  EXPECT_EQ(AudioVolumeControl::speakerIcon(0), "volume-off");
  // The switch to the louder icon lies above 45 and no higher than 50.
  EXPECT_EQ(AudioVolumeControl::speakerIcon(45), "volume-down");
  EXPECT_EQ(AudioVolumeControl::speakerIcon(50), "volume-up");
}

TEST(AppRoot, WalletBindingRegistersOnceAndIgnoresAMissingWorld) {
  auto session = std::make_shared<shelltest::FakeAccountSession>();
  // The registry is shared by the process and may already hold entries, so the test compares
  // against this count rather than against 1.
  size_t before = boundAuthSourceCount();
  int refreshes = 0;
  auto shell = std::make_shared<ShellServices>();
  auto game = std::make_shared<shelltest::TestGameShell>();
  shell->game = game;
  // Two stages: the outer call fetches the current world's refresh function, and the inner one
  // performs it. Only the inner stage counts here.
  game->wallet = [&refreshes]() -> std::function<engine::Future<void>()> {
    return [&refreshes] {
      ++refreshes;
      return engine::Future<void>::value();
    };
  };
  bindInGameAccountWalletToAuth(session, shell);
  bindInGameAccountWalletToAuth(session, shell);
  EXPECT_EQ(boundAuthSourceCount(), before + 1);
  session->signInChanges().notifyListeners();
  EXPECT_EQ(refreshes, 1);
  // No world: nothing happens and nothing is thrown.
  game->wallet = []() -> std::function<engine::Future<void>()> { throw std::logic_error("no world"); };
  EXPECT_NO_THROW(session->signInChanges().notifyListeners());
  // The app gone, its services go with it: the binding calls nothing.
  game->wallet = [&refreshes]() -> std::function<engine::Future<void>()> {
    ++refreshes;
    return nullptr;
  };
  auto services = std::weak_ptr<ShellServices>(shell);
  // Drops the last strong reference, which shows that the binding holds only a weak one. The local
  // game pointer keeps the counter callable, so the unchanged count means the binding stopped
  // before reaching it.
  shell.reset();
  EXPECT_TRUE(services.expired());
  EXPECT_NO_THROW(session->signInChanges().notifyListeners());
  EXPECT_EQ(refreshes, 1);
}
