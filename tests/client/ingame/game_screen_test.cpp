// The game screen headless: the HUD and docked panes at three screen
// sizes, the boot overlay, the banner, the server letterbox, the settings
// sheet by Escape and the panels by their letters. Screenshots of each go
// to build/screenshots (ingame_*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "client/shell/shell_test_support.h"
#include "client/world/quiet_world_watch.h"
#include "components/game/progress_display.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/game_screen_layout.h"
#include "components/game/spells/spells.h"
#include "components/ui/controls/controls_views.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/ingame/game_top_bar.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/ingame/status_chips.h"
#include "components/ui/settings_sheet.h"
#include "sim/progression/character_progress.h"
#include "ingame_test_support.h"
#include "client/ingame/no_keys_held.h"
#include "platform/ui/keys.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
namespace keys = engine::ui::keys;

namespace {

// A bundle whose catalogues and sprites fail to load.
struct NoCatalogues final : BundleSources {
  engine::Future<void> loadFloors() override { return broken(); }
  engine::Future<void> loadSprites() override { return broken(); }
  static engine::Future<void> broken() {
    return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("no floors")));
  }
};

std::string shotPath(const std::string& name) {
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  return (dir / ("ingame_" + name + ".png")).string();
}

LocalCharacterView hudHunter() {
  LocalCharacterView c;
  c.hitPoints = 50;
  c.maxHitPoints = 200;
  c.shield = 30;
  c.mana = 80;
  c.maxMana = 120;
  c.className = "Hunter";
  c.unspentSkillPoints = 1;
  return c;
}

struct ScreenHost {
  Tester t;
  shelltest::FreshSettings settings;
  std::optional<std::any> result;
  int saves = 0;
  std::shared_ptr<ShellServices> shell = shelltest::gameShell();

  explicit ScreenHost(engine::ui::Size size, bool online = false, std::shared_ptr<SimSession> session = nullptr)
      : t(size) {
    ingametest::resetInGameStates();
    if (session) setSimSession(std::move(session));
    gameTopBarHeight().setValue(0);
    gameTopBarFullHeight().setValue(0);
    if (online) serverPlaySession() = "chr-1";
    t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }, shell));
    GameScreenOptions o;
    o.characterName = "Mira";
    o.makeSession = [] { return std::unique_ptr<SoloGameSession>(); };
    o.persist = [this] {
      ++saves;
      return engine::Future<void>::value();
    };
    openGameScreen(t.find(find::byKey("entry-page")), o).then([this](const std::any& r) { result = r; });
    t.pump();
    t.pump();
  }
  ~ScreenHost() {
    if (settingsSheetOpen) t.pressKey(keys::escape.keyval);
    // The screen leaves before the states it follows are replaced.
    t.mount(engine::ui::sizedBox(1, 1));
    t.pump();
    ingametest::resetInGameStates();
    playerProgress().set(1, 0);
  }
  void enterWorld() {
    playerProgress().set(5, CharacterProgress::experienceForLevel(5) + 20);
    equipmentStateManager().setHudCharacter(hudHunter());
    gameBootState().end();
    for (int i = 0; i < 4; ++i) t.pump(engine::milliseconds(16));
  }
  void shot(const std::string& name) { EXPECT_TRUE(t.screenshot(shotPath(name))); }
};

TEST(GameScreen, HudAndDockedPanesFollowTheScreenSize) {
  struct Case {
    engine::ui::Size size;
    bool sidePanes;
    bool panes;
    const char* name;
  };
  // 1280 x 720 leaves a 283 px margin beside a square world: room for panes.
  for (auto c : {Case{{1280, 720}, false, false, "hud_1280x720"}, Case{{1280, 720}, true, true, "panes_1280x720"},
                 Case{{1920, 1080}, true, true, "panes_1920x1080"}, Case{{2560, 1080}, true, true, "panes_2560x1080"}}) {
    SCOPED_TRACE(c.name);
    ScreenHost h(c.size);
    gameUiSettings().setSidePanes(c.sidePanes);
    h.t.pump();
    EXPECT_FALSE(h.t.exists(find::byKey("game-top-bar")));  // no character yet: no HUD
    h.enterWorld();
    EXPECT_TRUE(h.t.exists(find::byKey("game-top-bar")));
    EXPECT_TRUE(h.t.exists(find::byKey("experience-bar")));
    {
      // The strip's text is readable and whole inside the window.
      const auto strip = h.t.rectOf(find::byKey("experience-bar"));
      const auto line = h.t.rectOf(find::textContaining("Lv 5"));
      EXPECT_GE(line.height(), 10);
      EXPECT_GE(line.top, strip.top);
      EXPECT_LE(line.bottom, c.size.height);
    }
    EXPECT_EQ(h.t.exists(find::byKey("docked-backpack")), c.panes);
    EXPECT_EQ(h.t.exists(find::byKey("docked-right-pane")), c.panes);
    EXPECT_EQ(h.t.exists(find::byKey("hud-minimap")), !c.panes);
    // The players online keep their chip in either layout, by the map.
    ASSERT_TRUE(h.t.exists(find::byKey("online-players-chip")));
    if (c.panes) {
      const auto pane = h.t.rectOf(find::byKey("docked-right-pane"));
      const auto chip = h.t.rectOf(find::byKey("online-players-chip"));
      EXPECT_GE(chip.left, pane.left);
      EXPECT_LE(chip.right, pane.right);
      const auto map = h.t.rectOf(find::byKey("right-pane-minimap"));
      EXPECT_TRUE(chip.right <= map.left || chip.bottom <= map.top) << "beside or above the map, not on it";
    }
    EXPECT_TRUE(h.t.exists(find::text("50 +30 / 200")));
    EXPECT_GT(gameTopBarHeight().value(), 20);
    h.shot(c.name);
  }
}

// While the player chose no form, the top bar turns compact where the full
// bar would leave the docked right pane no room for its spells; a form the
// player chose holds either way.
TEST(GameScreen, TheTopBarTurnsCompactWhereTheRightPaneLacksRoomForSpells) {
  struct Case {
    engine::ui::Size size;
    std::optional<bool> chosen;
    bool compact;
  };
  for (const Case& c : {Case{{1920, 1080}, std::nullopt, false}, Case{{1600, 600}, std::nullopt, true},
                        Case{{1600, 600}, false, false}, Case{{1920, 1080}, true, true}}) {
    SCOPED_TRACE(std::to_string(int(c.size.width)) + "x" + std::to_string(int(c.size.height)) +
                 (c.chosen ? (*c.chosen ? " chosen compact" : " chosen full") : ""));
    ScreenHost h(c.size);
    gameUiSettings().setSidePanes(true);
    if (c.chosen) gameUiSettings().setCompactTopBar(*c.chosen);
    h.enterWorld();
    ASSERT_TRUE(h.t.exists(find::byKey("docked-right-pane")));
    EXPECT_EQ(h.t.exists(find::byKey("top-bar-compact-vitals")), c.compact);
  }
}

// A change of the vitals rebuilds and redraws only the inside of the bar
// whose numbers changed (and the shield strip when the shield changed): not
// the track and its glow, the other bar, the buttons, the badge, the panes
// or the world. A change of what else the bar shows rebuilds the bar, and no
// more. Either way the kept frame is the one a whole paint makes.
TEST(GameScreen, AVitalsChangeRedrawsTheTopBarAlone) {
  struct Case {
    const char* what;
    std::function<void(LocalCharacterView&)> change;
    std::vector<const char*> redrawn;    // keys of the areas that may be redrawn
    double reach;                        // how far beyond them
    std::vector<const char*> untouched;  // keys of areas left alone
  };
  const std::vector<Case> cases{
      {"health", [](LocalCharacterView& c) { c.hitPoints = 49; }, {"top-bar-health"}, 0,
       {"top-bar-mana", "top-bar-character-badge", "top-bar-inventory", "top-bar-settings"}},
      {"shield", [](LocalCharacterView& c) { c.shield = 60; }, {"top-bar-health", "overheal-shield-strip"}, 0,
       {"top-bar-mana", "top-bar-character-badge", "top-bar-inventory"}},
      {"mana", [](LocalCharacterView& c) { c.mana = c.maxMana / 2; }, {"top-bar-mana"}, 0,
       {"top-bar-health", "top-bar-character-badge", "top-bar-inventory", "top-bar-settings"}},
      {"skill points", [](LocalCharacterView& c) { c.unspentSkillPoints = 2; }, {"game-top-bar"},
       gameTopBarPaintReach(), {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScreenHost h({1920, 1080});
    gameUiSettings().setSidePanes(true);
    h.enterWorld();
    h.t.pumpFor(engine::milliseconds(200));
    auto c = *equipmentStateManager().hudCharacter();
    k.change(c);
    equipmentStateManager().setHudCharacter(c);
    h.t.root().buildDirty();
    h.t.root().layout();
    const auto damage = h.t.root().pendingDamage();
    ASSERT_FALSE(damage.full);
    ASSERT_FALSE(damage.rects.empty());
    std::vector<engine::ui::Rect> areas;
    for (const char* key : k.redrawn) areas.push_back(h.t.rectOf(find::byKey(key)).inflate(k.reach));
    for (const auto& r : damage.rects) {
      EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [&](const engine::ui::Rect& a) {
        return r.left >= a.left && r.top >= a.top && r.right <= a.right && r.bottom <= a.bottom;
      })) << r.left << "," << r.top << " " << r.width() << "x" << r.height();
      for (const char* key : k.untouched) {
        const auto u = h.t.rectOf(find::byKey(key));
        const double x = (u.left + u.right) / 2, y = (u.top + u.bottom) / 2;
        EXPECT_FALSE(x >= r.left && x < r.right && y >= r.top && y < r.bottom) << key;
      }
    }
    h.t.pump();
    if (std::string(k.what) == "health") {
      EXPECT_TRUE(h.t.exists(find::text("49 +30 / 200")));
    }
    const auto kept = h.t.frameImage().toRgba(), whole = h.t.renderImage().toRgba();
    ASSERT_EQ(kept.size(), whole.size());
    size_t differing = 0;
    for (size_t i = 0; i < kept.size(); i += 4) differing += !std::equal(&kept[i], &kept[i] + 4, &whole[i]);
    EXPECT_EQ(differing, 0u);
  }
}

TEST(GameScreen, ChipsBelongToTheHudSoAPanelCoversThem) {
  auto saved = hudStatusReader();
  hudStatusReader() = [] {
    HudStatusReadout r;
    r.ammoCount = 200;
    r.fightStatusSeconds = 300;
    return r;
  };
  {
    // Without panes the chips sit in the HUD's top row, over the world.
    ScreenHost h({1280, 720});
    gameUiSettings().setSidePanes(false);
    h.enterWorld();
    ASSERT_TRUE(h.t.exists(find::byKey("ammo-chip")));
    EXPECT_TRUE(h.t.exists(find::byKey("fight-status-chip")));
    h.t.pressKey('p', "p");
    h.t.pump();
    ASSERT_TRUE(h.t.exists(find::byKey("panel-spellbook")));
    EXPECT_FALSE(h.t.exists(find::byKey("ammo-chip"))) << "the open panel takes the world's place and its chips";
    EXPECT_FALSE(h.t.exists(find::byKey("fight-status-chip")));
    h.t.pressKey('p', "p");
    h.t.pump();
    EXPECT_TRUE(h.t.exists(find::byKey("ammo-chip")));
  }
  {
    // With a right pane the chips gather in its Status card, which stays
    // drawn beside an open panel.
    ScreenHost h({1920, 1080});
    h.enterWorld();
    ASSERT_TRUE(h.t.exists(find::byKey("docked-status-card")));
    const auto card = h.t.rectOf(find::byKey("docked-status-card"));
    const auto chip = h.t.rectOf(find::byKey("ammo-chip"));
    EXPECT_TRUE(card.contains(chip.center())) << "the ammunition chip is in the Status card";
    h.shot("docked_status_card");
    h.t.pressKey('p', "p");
    h.t.pump();
    ASSERT_TRUE(h.t.exists(find::byKey("panel-spellbook")));
    EXPECT_TRUE(h.t.exists(find::byKey("ammo-chip")));
  }
  hudStatusReader() = saved;
}

// The right pane's Status card sits beside the gear while its chips fit
// the gear's height; a card that fills with chips moves under the gear.
TEST(GameScreen, AStatusCardTallerThanTheGearStacksUnderIt) {
  auto saved = hudStatusReader();
  for (const bool crowded : {false, true}) {
    SCOPED_TRACE(crowded ? "many chips" : "two chips");
    hudStatusReader() = [crowded] {
      HudStatusReadout r;
      r.ammoCount = 200;
      r.fightStatusSeconds = 300;
      if (crowded) {
        // Every kind of chip the card gathers, each its own run of the wrap.
        r.combatStatusSeconds = 40;
        r.magicShieldActive = true;
        r.denyDeathActive = true;
        r.stunSeconds = r.slowSeconds = r.snareSeconds = r.stunProtectionSeconds = 4;
        r.shadowStepBoostSeconds = r.nightDashSeconds = 3;
        r.stalkActive = true;
        r.momentumStacks = 3;
        r.momentumPercent = 12;
        r.momentumSeconds = 5;
        for (const char* rite : {"tempering", "voidMark", "block", "thorns"}) r.rites.push_back({rite, rite, rite});
        for (int i = 0; i < 4; ++i) r.questChips.push_back({"Rat " + std::to_string(i), i, 12});
      }
      return r;
    };
    ScreenHost h({1920, 1080});
    gameUiSettings().setStatusScalePercent(crowded ? 150 : 100);
    h.enterWorld();
    ASSERT_TRUE(h.t.exists(find::byKey("docked-status-card")));
    const auto card = h.t.rectOf(find::byKey("docked-status-card"));
    const auto gear = h.t.rectOf(find::byKey("gear-box"));
    if (crowded) {
      EXPECT_GE(card.top, gear.bottom + 6 - 0.5) << "the crowded card stays beside the gear";
      EXPECT_GT(card.width(), gear.width()) << "under the gear the card takes the pane's width";
    } else {
      EXPECT_DOUBLE_EQ(card.top, gear.top) << "a card that fits stacks under the gear";
      EXPECT_LE(card.right, gear.left) << "the card lies left of the gear";
      EXPECT_DOUBLE_EQ(card.height(), gear.height());
    }
    if (crowded) h.shot("docked_status_card_stacked");
  }
  gameUiSettings().setStatusScalePercent(100);
  hudStatusReader() = saved;
}

// A newcomer's Kaldvik at 1280x720 while Zorer Iziru's enlistment runs:
// the chip's "Zorer Iziru 10m" is wider than the Status card beside the
// gear and ran out of its frame into the gear; it keeps inside the card.
TEST(GameScreen, TheZorerIziruChipKeepsInsideTheDockedStatusCard) {
  ScreenHost h({1280, 720});
  h.enterWorld();
  nightReignState().applyStatus({0, 0, 0, 0}, "enlisting", 600);
  h.t.pump(engine::milliseconds(16));
  ASSERT_TRUE(h.t.exists(find::byKey("night-reign-chip")));
  const auto card = h.t.rectOf(find::byKey("docked-status-card"));
  const auto chip = h.t.rectOf(find::byKey("night-reign-chip"));
  const auto label = h.t.rectOf(find::textContaining("Zorer Iziru"));
  EXPECT_LE(chip.right, card.right) << "the chip's frame";
  EXPECT_LE(label.right, chip.right + 0.5) << "the label inside its frame";
  EXPECT_GE(label.height(), 6) << "still read";
  h.shot("docked_status_night_reign");
}

// A long press on another player opens its menu under the minimap: a card
// 210 px wide whose name row closes it, in the right pane's column and
// under the HUD's map alike; nothing of it is left once it closes.
TEST(GameScreen, APlayersMenuStandsUnderTheMinimap) {
  struct Case {
    engine::ui::Size size;
    const char* map;
  };
  for (const Case& c : {Case{{1280, 720}, "right-pane-minimap"}, Case{{800, 600}, "hud-minimap"}}) {
    SCOPED_TRACE(c.map);
    ScreenHost h(c.size);
    h.enterWorld();
    PlayerActionTarget bertrand;
    bertrand.actorId = "actor-2";
    bertrand.name = "Bertrand";
    playerActionMenuState().open(bertrand);
    h.t.pump(engine::milliseconds(16));
    ASSERT_TRUE(h.t.exists(find::byKey("player-card")));
    const auto card = h.t.rectOf(find::byKey("player-card"));
    const auto map = h.t.rectOf(find::byKey(c.map));
    EXPECT_NEAR(card.width(), 210, 0.5);
    EXPECT_GE(card.top, map.bottom) << "under the map";
    EXPECT_NEAR(card.right, map.right, 1) << "in the map's column";
    EXPECT_TRUE(h.t.exists(find::text("Bertrand")));
    h.shot(c.size.width > 1000 ? "player_menu_docked" : "player_menu_hud");
    h.t.tap(find::byKey("player-card-close"));
    h.t.pump(engine::milliseconds(16));
    EXPECT_FALSE(h.t.exists(find::byKey("player-card")));
    EXPECT_FALSE(playerActionMenuState().target());
  }
}

TEST(GameScreen, SoloWideScreenPlacesTheStageBetweenThePanes) {
  ScreenHost h({1920, 1080});
  h.enterWorld();
  auto stage = h.t.rectOf(find::byKey(kSoloGameViewKey));
  EXPECT_EQ(stage.left, 360);
  EXPECT_EQ(stage.right, 1560);
  auto pane = h.t.rectOf(find::byKey("docked-right-pane"));
  EXPECT_EQ(pane.left, 1560);
  EXPECT_EQ(pane.top, gameTopBarHeight().value());
}

TEST(GameScreen, BootOverlayCoversUntilTheWorldIsReady) {
  ScreenHost h({1280, 720});
  ASSERT_TRUE(gameBootState().active());
  EXPECT_TRUE(h.t.exists(find::byKey("game-boot-overlay")));
  EXPECT_TRUE(h.t.exists(find::textContaining("Entering as Mira")));
  h.shot("boot_overlay");
  h.enterWorld();
  EXPECT_FALSE(h.t.exists(find::byKey("game-boot-overlay")));
}

TEST(GameScreen, AWorldThatFailsToLoadEndsTheBootOverlay) {
  Tester t({1280, 720});
  shelltest::FreshSettings settings;
  ingametest::resetInGameStates();
  t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
  GameScreenOptions o;
  o.characterName = "Mira";
  o.makeSession = [] {
    SoloWorldOptions w;
    w.sources = std::make_shared<NoCatalogues>();
    w.watch = &quietWorldWatch();
    return std::make_unique<SoloGameSession>(gameUiSettings(), std::move(w));
  };
  openGameScreen(t.find(find::byKey("entry-page")), o);
  ASSERT_TRUE(gameBootState().active());
  for (int i = 0; i < 20 && gameBootState().active(); ++i) t.pump(engine::milliseconds(100));
  EXPECT_FALSE(gameBootState().active());
  EXPECT_FALSE(t.exists(find::byKey("game-boot-overlay")));
  EXPECT_FALSE(t.exists(find::byKey("game-top-bar")));  // no hero, no HUD
  t.mount(engine::ui::sizedBox(1, 1));
  t.pump();
  ingametest::resetInGameStates();
}

// Before the world binds a hero (here: never) the spellbook lists the
// spells the class "none" may see, and every one with the switch that
// enables them all.
TEST(GameScreen, WithoutAHeroTheSpellbookListsTheSpellsEveryClassHas) {
  Tester t({1280, 720});
  shelltest::FreshSettings settings;
  ingametest::resetInGameStates();
  SoloWorldOptions w;
  w.sources = std::make_shared<NoCatalogues>();
  w.watch = &quietWorldWatch();
  SoloGameSession session(gameUiSettings(), std::move(w));
  GameControlsMount controls(*session.solo, noKeysHeld());
  t.pump(engine::milliseconds(100));
  ASSERT_FALSE(session.solo->hero());
  const SpellbookPort book = controls.spellbookPort(nullptr);
  const auto ids = [&book] {
    std::vector<int64_t> out;
    for (const SpellbookSpell& s : book.hero->visibleSpells()) out.push_back(s.id);
    return out;
  };
  const std::vector<int64_t> common = ids();
  EXPECT_NE(std::find(common.begin(), common.end(), 9001), common.end()) << "light healing is every class's";
  std::vector<int64_t> want;
  for (const SpellDef* d : Spells::visibleFor(false)) want.push_back(d->id);
  EXPECT_EQ(common, want);
  gameUiSettings().enableAllSpells = true;
  EXPECT_GT(ids().size(), common.size());
}

TEST(GameScreen, BannerKeepsItsFullTimeAndWritesTheChat) {
  ScreenHost h({1280, 720});
  h.enterWorld();
  size_t lines = chatState().systemLines().size();
  gameBannerState().show("The gate is sealed.");
  h.t.pump(engine::milliseconds(2000));
  gameBannerState().show("You cannot carry more.");
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("You cannot carry more.")));
  h.shot("banner");
  h.t.pump(engine::milliseconds(1500));  // the first banner's 3 s are over
  EXPECT_TRUE(h.t.exists(find::text("You cannot carry more.")));
  h.t.pump(engine::milliseconds(1600));
  EXPECT_FALSE(h.t.exists(find::byKey("game-banner")));
  EXPECT_EQ(chatState().systemLines().size(), lines + 2);
}

TEST(GameScreen, ServerNoticesReachTheBannerForTheirTime) {
  ScreenHost h({1280, 720});
  h.enterWorld();
  auto& s = simSession();
  // A notice comes as a server error that does not end the session.
  auto notice = [&](const std::string& text) { s.handleMessage({{"t", "sim_error"}, {"message", text}}); };
  notice("You will be kicked for inactivity in 1 minute unless you move.");
  EXPECT_EQ(gameBannerState().lastDuration(), engine::milliseconds(10000));
  notice("Cannot log out while fight status is active.");
  EXPECT_EQ(gameBannerState().lastDuration(), engine::milliseconds(5000));
  // Every logout refusal of the combat rules is the third kind, shown as
  // the plain text it came as.
  for (const char* refusal : {"Cannot log out while a monster is targeting you.", "Cannot log out yet. <b>4</b>s"}) {
    notice(refusal);
    h.t.pump();
    EXPECT_EQ(gameBannerState().lastDuration(), engine::milliseconds(5000)) << refusal;
    EXPECT_TRUE(h.t.exists(find::text(refusal))) << refusal;
  }
  gameBannerState().show("", engine::milliseconds(1));
  h.t.pump(engine::milliseconds(5));
  notice("[b]some other server text[/b]");
  EXPECT_FALSE(gameBannerState().message());
}

TEST(GameScreen, FatalDisconnectLeavesOnlyInServerPlay) {
  {
    ScreenHost solo({1280, 720});
    solo.enterWorld();
    simSession().fatal = true;
    simSession().changes().notifyListeners();
    solo.t.pumpAndSettle();
    EXPECT_FALSE(solo.result.has_value());
    EXPECT_TRUE(solo.t.exists(find::byKey("game-top-bar")));
  }
  ScreenHost online({1920, 1080}, true);
  online.enterWorld();
  online.shot("server_letterbox");
  simSession().fatal = true;
  simSession().changes().notifyListeners();
  online.t.pumpAndSettle();
  ASSERT_TRUE(online.result.has_value());
  EXPECT_EQ(engine::ui::resultAs<std::string>(*online.result), "sim_disconnected");
  EXPECT_EQ(online.saves, 1);
  EXPECT_TRUE(online.t.exists(find::byKey("entry-page")));
}

// A fatal loss covers the game at once, even while the world is still being
// entered; a reconnect under the boot screen waits.
TEST(GameScreen, AFatalLossShowsOverTheBootScreen) {
  // A world server's disconnect takes its time (a checkpoint, the close).
  struct SlowDisconnect : SimSession {
    std::shared_ptr<engine::Completer<void>> held;
    engine::Future<void> disconnect() override {
      held = std::make_shared<engine::Completer<void>>();
      return held->future();
    }
  };
  auto slow = std::make_shared<SlowDisconnect>();
  ScreenHost h({1280, 720}, true, slow);
  ASSERT_TRUE(gameBootState().active());
  auto& s = simSession();
  s.wanted = true;
  s.recovering = true;
  s.reconnectAttempt = 2;
  s.changes().notifyListeners();
  h.t.pump(engine::milliseconds(7000));
  EXPECT_FALSE(h.t.exists(find::byKey("connection-lost-overlay"))) << "the boot screen hides a reconnect";
  s.recovering = false;
  s.fatal = true;
  s.changes().notifyListeners();
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("connection-lost-overlay")));
  EXPECT_TRUE(h.t.exists(find::textContaining("Returning to character selection")));
  EXPECT_FALSE(h.t.exists(find::textContaining("Attempt")));
  EXPECT_TRUE(h.t.exists(find::byKey("game-boot-overlay")));
  h.shot("connection_lost_over_boot");
  ASSERT_TRUE(slow->held);
  slow->SimSession::disconnect();
  slow->held->complete();
  h.t.pumpAndSettle();
  ASSERT_TRUE(h.result.has_value());
  EXPECT_EQ(engine::ui::resultAs<std::string>(*h.result), "sim_disconnected");
}

// The info card sits 154.8 px above the bottom over the keyboard HUD, and
// 12 px when a docked right pane holds the spells (no action bar below it).
TEST(GameScreen, InfoPopupBottomFollowsTheHud) {
  struct Case {
    engine::ui::Size size;
    double bottom;
    const char* name;
  };
  for (const Case& c : {Case{{1280, 720}, 154.8, "no_pane"}, Case{{1920, 1080}, 12, "spell_pane"}}) {
    SCOPED_TRACE(c.name);
    ScreenHost h(c.size);
    gameUiSettings().setSidePanes(c.bottom == 12);
    h.enterWorld();
    hudInfoPopupState().show("The Rat Warrens lie beneath.");
    h.t.pump();
    ASSERT_TRUE(h.t.exists(find::byKey("hud-info-popup")));
    EXPECT_NEAR(c.size.height - h.t.rectOf(find::byKey("hud-info-popup")).bottom, c.bottom, 0.5);
    if (c.bottom == 12) {
      EXPECT_EQ(h.t.rectOf(find::byKey("hud-info-popup")).left, h.t.rectOf(find::byKey("docked-backpack")).right + 6);
    }
  }
}

TEST(GameScreen, EscapeOpensTheSettingsAndLettersOpenPanels) {
  ScreenHost h({1280, 720});
  h.enterWorld();
  h.t.pressKey(keys::escape.keyval);
  h.t.pumpAndSettle();
  EXPECT_TRUE(settingsSheetOpen);
  h.shot("settings_by_escape");
  h.t.pressKey(keys::escape.keyval);
  h.t.pumpAndSettle();
  EXPECT_FALSE(settingsSheetOpen);
  // The closed sheet leaves nothing behind that would keep it from opening.
  h.t.pressKey(keys::escape.keyval);
  h.t.pumpAndSettle();
  EXPECT_TRUE(settingsSheetOpen);
  h.t.pressKey(keys::escape.keyval);
  h.t.pumpAndSettle();
  EXPECT_FALSE(settingsSheetOpen);

  h.t.pressKey('i', "i");
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("panel-inventory")));
  EXPECT_TRUE(h.t.exists(find::byKey("game-top-bar")));  // the bar stays over a panel
  h.t.pressKey('i', "i");
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::byKey("game-top-bar")));
}

TEST(GameScreen, SettingsExitSavesDisconnectsAndLeavesOnce) {
  ScreenHost h({1280, 720});
  h.enterWorld();
  auto& game = h.t.find(find::byKey("game-top-bar"));
  auto first = h.shell->game->leaveGame(game);
  auto second = h.shell->game->leaveGame(game);
  h.t.pumpAndSettle();
  EXPECT_EQ(h.saves, 1);
  EXPECT_EQ(static_cast<ingametest::CountingSimSession&>(simSession()).disconnects, 1);
  EXPECT_TRUE(h.result.has_value());
  EXPECT_FALSE(gameBootState().active());
}

}  // namespace
