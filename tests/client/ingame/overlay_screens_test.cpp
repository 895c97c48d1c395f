// The overlays of the game screen headless at 1280x720: what each shows,
// what its buttons and keys do, and that taps do not reach the game
// under it. Screenshots go to build/screenshots (overlay_*.png).
#include <gtest/gtest.h>

#include "utils/app_visibility.h"
#include "net/client/net_combat_sheet.h"

#include <filesystem>

#include "components/ui/arena/arena_panel.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/doll_tutorial/doll_spotlight.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/game/spells/spells.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/reconnect_screen.h"
#include "components/ui/ingame/status_chips.h"
#include "components/ui/shell_services.h"
#include "ingame_test_support.h"
#include "platform/runtime/executor.h"
#include "platform/testing/tester.h"
#include "platform/ui/gestures.h"
#include "platform/ui/keys.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/scheduler.h"
#include "platform/ui/text.h"
#include "components/game/items/client_bag.h"
#include "components/game/items/item.h"
#include "components/ui/travel/altar_overlays.h"
#include "components/ui/travel/travel_overlay.h"
#include "components/ui/spellbook/spell_unlock_state.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "components/ui/character/offense_card.h"
#include "components/ui/character/character_stats_tab.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/party/party_states.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/overlay_frame.h"
#include "platform/ui/ui_root.h"
#include "client/social/social_world_recorder.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
namespace keys = engine::ui::keys;
namespace ui = engine::ui;

namespace {

// Gives the path of one screenshot and makes the folder on the way, so a fresh build directory
// needs no setup; an existing folder is left as it is. The name "death" becomes overlay_death.png.
std::string overlayShot(const std::string& name) {
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  return (dir / ("overlay_" + name + ".png")).string();
}

// A stand-in world with a tap counter under the overlay.
struct OverlayHost {
  Tester t;
  int worldTaps = 0;
  // Resets the shared state before the overlay is mounted, so its first frame starts from nothing
  // shown. Tests must therefore raise their cards after building the host, or the reset here would
  // wipe them. The tap handler keeps this pointer, so a host must stay where it was built.
  explicit OverlayHost(ui::V overlay, ui::Size size = {1280, 720}) : t(size) {
    ingametest::resetInGameStates();
    auto world = ui::onTap(ui::coloredBox(engine::gfx::Color(0xFF2F4A2C),
                                          ui::center(ui::text("world", ui::TextStyle{}))),
                           [this] { ++worldTaps; });
    // The order is the point: the overlay comes after the world and lies over it, with both
    // filling the screen. A tap the overlay takes leaves worldTaps alone, and one it lets through
    // adds one.
    t.mount(ui::stack({ui::positionedFill(world), ui::positionedFill(std::move(overlay))},
                      {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
  }
  // Unmounts the overlay first and runs a frame, so the reset that follows has no mounted widget
  // left to react to it. The state is shared by the whole process and would otherwise leak into
  // the next test.
  ~OverlayHost() {
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    ingametest::resetInGameStates();
  }
  // Runs 600 ms of frames where pump() runs a single one, for checks on a card that has had time
  // to open.
  void settle() { t.pumpFor(engine::milliseconds(600)); }
};

// A reading with nearly everything active at once, with numbers picked to show the formatting:
// 12.5 percent must read as +13%, 75 seconds as 1:15, 3600 seconds as 60m.
HudStatusReadout busyReading() {
  HudStatusReadout r;
  r.magicShieldActive = true;
  r.denyDeathImmunitySeconds = 1.2;
  r.combatStatusSeconds = 6;
  r.fightStatusSeconds = 300;
  r.ammoCount = 143;
  r.rings = {HudRingWear{std::nullopt, 3600, std::nullopt}};
  r.stunSeconds = 2.5;
  r.slowSeconds = 4;
  r.stalkActive = true;
  r.stalkFocusBonus = 0.6;
  r.momentumStacks = 3;
  r.momentumPercent = 12.5;
  r.momentumSeconds = 3;
  r.passiveCooldowns = {{UniquePassiveCooldown::lastStand, 75, 90}};
  return r;
}

}  // namespace

// Cards that open at one moment (a quest's reward, the spell it unlocked,
// a discovered stone) take turns on the screen's own stack: one shows, the
// next opens as the one before it is closed, never one over the other.
TEST(OverlayScreens, CardsThatOpenTogetherTakeTurns) {
  ingametest::resetInGameStates();
  // The hook is a global reached by reference, so the old value is kept and put back at the end;
  // otherwise later tests would run with the stub.
  auto savedPersist = celebrationPersist();
  // Stands in for the save made when a card is closed. The future is already complete, so nothing
  // waits on storage.
  celebrationPersist() = [] { return engine::Future<void>::value(); };
  std::vector<ui::V> layers;
  // Takes the layers from the game screen's own builder, in its own order, so the test checks the
  // real stacking and not one arranged here.
  for (ui::V v : gameScreenOverlayLayers(GameScreenLayout{}).belowBanner) layers.push_back(v);
  Tester t{ui::Size{1280, 720}};
  t.mount(ui::stack(layers, {ui::Alignment::topLeft(), ui::StackFit::expand}));
  t.pump();
  // The three are raised in the reverse of the order they must appear in: stone, spell, quest.
  // This shows that the turn goes by the kind of card, not by which was raised first.
  teleportStoneUnlockState().show("Old Mill");
  spellUnlockState().add(9001);
  questCompleteState().show({"Rats in the Grass", "Zezavu", 60, {}});
  t.pumpFor(engine::milliseconds(600));
  EXPECT_TRUE(t.exists(find::byKey("quest-complete-overlay")));
  EXPECT_FALSE(t.exists(find::byKey("spell-unlock-overlay"))) << "the spell waits for the reward";
  EXPECT_FALSE(t.exists(find::byKey("teleport-stone-unlock-overlay"))) << "and the stone for both";
  t.tap(find::byKey("quest-complete-continue"));
  t.pumpFor(engine::milliseconds(600));
  EXPECT_FALSE(t.exists(find::byKey("quest-complete-overlay")));
  ASSERT_TRUE(t.exists(find::byKey("spell-unlock-overlay"))) << "its turn";
  EXPECT_FALSE(t.exists(find::byKey("teleport-stone-unlock-overlay")));
  // Closed through its state and not by a tap; the next card must take its turn however the one
  // before it went away.
  spellUnlockState().dismiss();
  t.pumpFor(engine::milliseconds(600));
  EXPECT_FALSE(t.exists(find::byKey("spell-unlock-overlay")));
  EXPECT_TRUE(t.exists(find::byKey("teleport-stone-unlock-overlay"))) << "the last card's turn";
  // Takes the layers down while the stub is still installed, so the hook is swapped back with no
  // card mounted.
  t.mount(ui::sizedBox(1, 1));
  t.pump();
  celebrationPersist() = savedPersist;
  ingametest::resetInGameStates();
}

// The screen's own stack: a quest's reward lies over the inspect panel
// (and the party and trade layers under it), so its Continue takes the tap
// while both show, and the inspected player stays open beneath.
TEST(OverlayScreens, AQuestRewardCoversAnOpenInspectPanel) {
  ingametest::resetInGameStates();
  // Held by pointer so that it can be destroyed at a chosen moment: after the layers are gone and
  // the panel is closed, but before the shared state is reset.
  auto social = std::make_unique<socialtest::SocialRig>();
  // The same id the event below carries as its actor, so the inspection counts as made by the
  // local player on chr-b.
  social->world.me = "chr-a";
  int saves = 0;
  // The lambda refers to the local counter, so the hook must be replaced before this test returns;
  // the end of the test sets it to null.
  celebrationPersist() = [&saves] {
    ++saves;
    return engine::Future<void>::value();
  };
  std::vector<ui::V> layers;
  for (ui::V v : gameScreenOverlayLayers(GameScreenLayout{}).belowBanner) layers.push_back(v);
  Tester t{ui::Size{1280, 720}};
  t.mount(ui::stack(layers, {ui::Alignment::topLeft(), ui::StackFit::expand}));
  t.pump();
  PlayerInspectedEvent seen;
  seen.actorId = "chr-a";
  seen.targetActorId = "chr-b";
  seen.targetName = "Bo";
  seen.result = PlayerInspectResult::ok;
  playerInspectState().apply(seen);
  questCompleteState().show({"Rats in the Grass", "Sigrid", 60, {}});
  t.pumpFor(engine::milliseconds(600));
  ASSERT_TRUE(t.exists(find::byKey("player-inspect-panel")));
  ASSERT_TRUE(t.exists(find::byKey("quest-complete-overlay")));
  t.tap(find::byKey("quest-complete-continue"));
  t.pumpFor(engine::milliseconds(600));
  EXPECT_FALSE(t.exists(find::byKey("quest-complete-overlay"))) << "the reward took the tap";
  // One press makes exactly one save.
  EXPECT_EQ(saves, 1);
  // Looks at the panel's state and not at its widget: a tap that had reached the panel's own
  // controls could have closed it and cleared this.
  EXPECT_TRUE(playerInspectState().equipment) << "the inspect panel under it stays open";
  t.mount(ui::sizedBox(1, 1));
  t.pump();
  playerInspectState().close();
  celebrationPersist() = nullptr;
  social.reset();
  ingametest::resetInGameStates();
}

TEST(OverlayScreens, ChipRowsFollowTheCharacterOnTheirTimers) {
  auto saved = hudStatusReader();
  HudStatusReadout reading = busyReading();
  // Refers to the local reading and returns a copy on each call, so changing a field below changes
  // what the chips see next without any notice being sent.
  hudStatusReader() = [&reading] { return reading; };
  {
    // The host sits in an inner block so that the chips are unmounted before the saved reader is
    // put back and before the local reading they depend on goes away.
    OverlayHost h(ui::align(
        ui::Alignment::topRight(),
        ui::padding(
            ui::EdgeInsets::all(12),
            ui::column({hudStatusRow(hudStatusRowChildren(), warpStatusChips(), 1.0), ui::sizedBox(0, 8), ammoHud()},
                       {ui::MainAxisAlignment::start, ui::CrossAxisAlignment::end, ui::MainAxisSize::min}))));
    h.settle();
    EXPECT_TRUE(h.t.exists(find::byKey("buff-magic-shield")));
    EXPECT_TRUE(h.t.exists(find::text("2s")));
    EXPECT_TRUE(h.t.exists(find::text("∞")));
    EXPECT_TRUE(h.t.exists(find::text("x3 +13%")));
    EXPECT_TRUE(h.t.exists(find::text("1:15")));
    EXPECT_TRUE(h.t.exists(find::text("60m")));
    EXPECT_TRUE(h.t.exists(find::text("143")));
    EXPECT_TRUE(h.t.exists(find::byKey("fight-status-chip")));
    h.t.screenshot(overlayShot("chip_rows"));
    // The next timer tick reads the character again.
    reading.magicShieldActive = false;
    reading.stalkActive = false;
    // Nobody is told of the change, so passing time alone has to bring the chips up to date; 150
    // ms must be enough for that.
    h.t.pumpFor(engine::milliseconds(150));
    EXPECT_FALSE(h.t.exists(find::byKey("buff-magic-shield")));
    EXPECT_FALSE(h.t.exists(find::text("∞")));
    // Before the world, nothing at all.
    hudStatusReader() = [] () -> HudStatusReadout { throw std::logic_error("before world init"); };
    // Longer than the wait above, since the fight chip and the ammo count are checked here too and
    // a row that reads about once a second needs time to tick. The reader's exception must end as
    // an empty row and not escape into the frame.
    h.t.pumpFor(engine::milliseconds(1100));
    EXPECT_FALSE(h.t.exists(find::byKey("fight-status-chip")));
    EXPECT_FALSE(h.t.exists(find::text("143")));
  }
  hudStatusReader() = saved;
}

TEST(OverlayScreens, DeathScreenTakesEveryTapAndStartOverIsHarmlessWithoutAWorld) {
  // The host is built before the player is marked dead, because its constructor resets the state.
  OverlayHost h(deathOverlay());
  auto savedRespawn = deathOverlayRespawn();
  // An empty hook means there is no world to respawn in. Pressing the button must then do nothing,
  // where calling an empty std::function would throw.
  deathOverlayRespawn() = nullptr;
  playerDeath().markDead();
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("You are dead.")));
  h.t.screenshot(overlayShot("death"));
  // Far from the button, near a corner: the screen has to block its whole area and not just its
  // controls.
  h.t.tapAt({100, 100});
  EXPECT_EQ(h.worldTaps, 0);
  EXPECT_NO_THROW(h.t.tap(find::byKey("death-start-over")));
  int respawns = 0;
  deathOverlayRespawn() = [&] { ++respawns; };
  h.t.tap(find::byKey("death-start-over"));
  EXPECT_EQ(respawns, 1);
  // The screen stays until the character itself lowers the flag.
  EXPECT_TRUE(h.t.exists(find::text("You are dead.")));
  // The overlay has to contain a failure of the hook, so that an exception from the respawn does
  // not unwind through the tap handling.
  deathOverlayRespawn() = [] { throw std::runtime_error("no character"); };
  EXPECT_NO_THROW(h.t.tap(find::byKey("death-start-over")));
  // Does by hand what the character does on coming back to life, and the overlay leaves on the
  // next frame.
  playerDeath().clear();
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("death-overlay")));
  deathOverlayRespawn() = savedRespawn;
}

TEST(OverlayScreens, ReconnectShowsAfterTheGraceAndFatalAtOnce) {
  OverlayHost h(connectionLostOverlay());
  // Marks this as play on a server. Without a session here the overlay stays hidden whatever the
  // connection does, as the solo test below checks.
  serverPlaySession() = "chr-1";
  auto& s = simSession();
  s.wanted = true;
  s.recovering = true;
  s.reconnectAttempt = 1;
  // The session's fields are plain values, so the overlay learns of a change when its listeners
  // are notified. Set all fields first, then notify once.
  s.changes().notifyListeners();
  // Hidden at 5 s and shown at 7 s, which places the end of the grace between the two. A change to
  // its length must stay in that span or these waits must move with it.
  h.t.pumpFor(engine::milliseconds(5000));
  EXPECT_FALSE(h.t.exists(find::byKey("connection-lost-overlay")));
  h.t.pumpFor(engine::milliseconds(2000));
  EXPECT_TRUE(h.t.exists(find::textContaining("Reconnecting")));
  EXPECT_TRUE(h.t.exists(find::text("Attempt 1 of 6")));
  h.t.screenshot(overlayShot("reconnecting"));
  h.t.tapAt({640, 500});
  EXPECT_EQ(h.worldTaps, 0);
  s.recovering = false;
  s.fatal = true;
  s.message = "Kicked by the server";
  s.changes().notifyListeners();
  // A single frame is enough: a fatal loss does not wait for any grace.
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::textContaining("Returning to character selection")));
  // The attempt count is still 1 in the session, so the line has to go because of the fatal state
  // and not because the number was cleared.
  EXPECT_FALSE(h.t.exists(find::textContaining("Attempt")));
  h.t.screenshot(overlayShot("connection_lost_fatal"));
  // The session is global, so each field set here is undone by hand, followed by a notice that
  // lets the overlay close.
  s.fatal = false;
  s.wanted = false;
  s.message.reset();
  s.reconnectAttempt = 0;
  serverPlaySession().reset();
  s.changes().notifyListeners();
  h.t.pump();
}

// Coming back to the window gives a reconnect still running a fresh grace,
// so the screen does not flash up the moment the player returns.
TEST(OverlayScreens, ReturningToTheWindowRestartsTheReconnectGrace) {
  OverlayHost h(connectionLostOverlay());
  serverPlaySession() = "chr-1";
  auto& s = simSession();
  s.wanted = true;
  s.recovering = true;
  s.changes().notifyListeners();
  h.t.pumpFor(engine::milliseconds(5000));
  // This root is not the tester's, so the overlay can hear of the return only through visibility
  // state shared by the process. Going hidden first makes the second call a real change.
  LifecycleUiRoot window;
  window.visibilityChanged(false);
  window.visibilityChanged(true);
  h.t.pumpFor(engine::milliseconds(4000));
  EXPECT_FALSE(h.t.exists(find::byKey("connection-lost-overlay"))) << "9 s in, 4 s after the return";
  // Now 6.5 s after the return and 11.5 s after the loss: the fresh grace runs out too, so
  // returning delays the screen but does not cancel it.
  h.t.pumpFor(engine::milliseconds(2500));
  EXPECT_TRUE(h.t.exists(find::byKey("connection-lost-overlay")));
  s.recovering = false;
  s.wanted = false;
  serverPlaySession().reset();
  s.changes().notifyListeners();
  h.t.pump();
}

TEST(OverlayScreens, SoloPlayNeverShowsTheReconnectScreen) {
  OverlayHost h(connectionLostOverlay());
  serverPlaySession().reset();
  auto& s = simSession();
  s.wanted = true;
  // The strongest case on purpose: in server play a fatal loss shows at once, and 7 s is also past
  // the reconnect grace.
  s.fatal = true;
  s.changes().notifyListeners();
  h.t.pumpFor(engine::milliseconds(7000));
  EXPECT_FALSE(h.t.exists(find::byKey("connection-lost-overlay")));
  s.fatal = false;
  s.wanted = false;
  s.changes().notifyListeners();
}

TEST(OverlayScreens, UpgradeCardsQueueAndEnterStopsTheKey) {
  OverlayHost h(upgradeSuccessOverlay());
  // Three cards in a row: the first tells of +3, level 2 to 3 and Atk 10 to 12, the last of +5,
  // level 4 to 5 and Atk 12 to 14.
  for (int i = 0; i < 3; ++i) {
    UpgradeSuccessCelebration c;
    c.title = "Congratulations!";
    c.message = "Iron Sword upgraded to +" + std::to_string(i + 3) + "!";
    c.itemArt = 1001;
    c.enhanceLevel = i + 3;
    c.levelBefore = i + 2;
    c.levelAfter = i + 3;
    c.statLabel = "Atk";
    c.statBefore = 10 + i;
    c.statAfter = 12 + i;
    upgradeSuccessState().enqueue(c);
  }
  h.settle();
  // Three queued less the one on show. The button reads Next while others wait and Continue on the
  // last card.
  EXPECT_TRUE(h.t.exists(find::text("+ 2 more waiting")));
  EXPECT_TRUE(h.t.exists(find::text("Next")));
  // The arrow is drawn as the interface font's fallback.
  EXPECT_EQ(h.t.textOf(find::byKey("upgrade-stat-line")), "ATK 10  ->  12");
  h.t.screenshot(overlayShot("upgrade_success"));
  int reached = 0;
  auto& focus = h.t.find(find::byKey("upgrade-success-overlay")).root().focus();
  // A fallback handler stands for the game: it gets a key that nothing above it has taken. It
  // returns true as well, so the result of pressKey alone cannot tell who handled Enter; the
  // counter can.
  int id = focus.addFallbackHandler([&](const engine::KeyEvent&) {
    ++reached;
    return true;
  });
  EXPECT_TRUE(h.t.pressKey(keys::enter.keyval));
  // Enter has closed the first card and this tap closes the second, which leaves the third with
  // nothing waiting.
  h.t.tap(find::byKey("upgrade-success-button"));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Continue")));
  EXPECT_FALSE(h.t.exists(find::textContaining("more waiting")));
  EXPECT_EQ(reached, 0);
  h.t.pressKey(keys::numpadEnter.keyval);
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("upgrade-success-overlay")));
  // With nothing shown Enter goes on to the game.
  h.t.pressKey(keys::enter.keyval);
  EXPECT_EQ(reached, 1);
  // The handler refers to the local counter, so it is taken off before that goes out of scope.
  focus.removeFallbackHandler(id);
}

TEST(OverlayScreens, SpellNoticesWaitBehindTheClassCardAndAnyKeyClosesThem) {
  auto savedFacts = spellUnlockFacts();
  // Gives the two spells different facts to reach both texts: 9001 has a hotkey and is announced
  // as bound to 3, while any other id has none and gets the advice to open the spellbook.
  spellUnlockFacts() = [](int64_t id) {
    SpellUnlockFacts f;
    f.name = id == 9001 ? "Fire Bolt" : "Frost Nova";
    f.unlockLevel = 5;
    if (id == 9001) f.hotkeyLabel = "3";
    return f;
  };
  int saves = 0;
  auto savedPersist = celebrationPersist();
  celebrationPersist() = [&] {
    ++saves;
    return engine::Future<void>::value();
  };
  {
    OverlayHost h(ui::stack({ui::positionedFill(spellUnlockOverlay()), ui::positionedFill(classUnlockOverlay())},
                            {ui::Alignment::topLeft(), ui::StackFit::expand}));
    // Under the boot screen a spell notice stays hidden, and the boot's end
    // drops it: spells known on entry are no news.
    gameBootState().begin(std::nullopt);
    spellUnlockState().add(9002);
    h.settle();
    EXPECT_FALSE(h.t.exists(find::byKey("spell-unlock-overlay")));
    gameBootState().end();
    h.settle();
    EXPECT_TRUE(spellUnlockState().pending.empty());
    EXPECT_FALSE(h.t.exists(find::byKey("spell-unlock-overlay")));
    // The class card and both spells are raised before a frame runs, so the class card has to hold
    // the spell notice back from the start.
    classUnlockState().show(HunterClass::fireMage);
    spellUnlockState().add(9001);
    spellUnlockState().add(9002);
    h.settle();
    EXPECT_TRUE(h.t.exists(find::text("Fire Mage")));
    EXPECT_FALSE(h.t.exists(find::byKey("spell-unlock-overlay")));
    h.t.screenshot(overlayShot("class_unlock"));
    h.t.tap(find::byKey("class-unlock-continue"));
    h.t.pump();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(h.t.exists(find::text("+ 1 more spell waiting")));
    EXPECT_TRUE(h.t.exists(find::text("Added to hotkey 3.")));
    EXPECT_TRUE(h.t.exists(find::text("Close All")));
    const auto card = h.t.rectOf(find::byKey("spell-unlock-card"));
    // 360 is half of the 720 px screen height.
    EXPECT_NEAR((card.top + card.bottom) / 2, 360, 1) << "a card that fits sits in the middle";
    EXPECT_GT(card.top, 100);
    h.t.screenshot(overlayShot("spell_unlock"));
    h.t.tap(find::byKey("spell-unlock-next"));
    h.t.pump();
    EXPECT_TRUE(h.t.exists(find::text("Frost Nova")));
    EXPECT_TRUE(h.t.exists(find::text("Open the spellbook to bind it to your hotbar.")));
    EXPECT_TRUE(h.t.exists(find::byKey("spell-unlock-continue")));
    // Queues a second notice behind Frost Nova, so the key press below has two to clear. A spell
    // that was already shown and closed may be queued again.
    spellUnlockState().add(9001);
    h.t.pump();
    h.t.pressKey('a', "a");
    h.t.pump();
    EXPECT_TRUE(spellUnlockState().pending.empty());
    // One save belongs to the class card, which leaves two for Next and the key press together,
    // although three spell notices were closed by them.
    EXPECT_EQ(saves, 3);
  }
  spellUnlockFacts() = savedFacts;
  celebrationPersist() = savedPersist;
}

TEST(OverlayScreens, NewSpellsAreBoundToFreeSlotsAndQueuedByLevelThenName) {
  engine::VirtualExecutor ex;
  ingametest::resetInGameStates();
  // 9002 (level 5) and 9005 (level 5) share a level; 9003 comes at 10.
  ASSERT_EQ(Spells::unlockLevelFor(9002), Spells::unlockLevelFor(9005));
  ASSERT_LT(Spells::unlockLevelFor(9002), Spells::unlockLevelFor(9003));
  ActionBarState bar;
  bar.slots[0] = 9001;
  bar.slots[1] = 9005;  // already on the bar: not bound again
  gameBootState().end();
  // Given out of order on purpose. Sorting by level has to put 9003 last, both in the queue and on
  // the bar: bound in the order given, it would have landed in slot 2, the first free one.
  announceNewSpells(bar, {9003, 9005, 9002}, true);
  // The two spells of equal level are ordered by name, and the names come from the spell table, so
  // the expected order is worked out from it and survives a renaming.
  const std::vector<int64_t> byName = Spells::def(9002)->name < Spells::def(9005)->name
                                          ? std::vector<int64_t>{9002, 9005, 9003}
                                          : std::vector<int64_t>{9005, 9002, 9003};
  EXPECT_EQ(spellUnlockState().pending, byName);
  EXPECT_EQ(bar.slotIndexOf(9005), 1);
  EXPECT_EQ(bar.slotIndexOf(9002), 2);
  EXPECT_EQ(bar.slotIndexOf(9003), 3);

  // A full bar leaves a new spell unbound but still announces it.
  for (auto& slot : bar.slots)
    if (!slot) slot = 1001;
  announceNewSpells(bar, {9009}, true);
  EXPECT_EQ(spellUnlockState().pending.back(), 9009);
  EXPECT_FALSE(bar.slotIndexOf(9009));

  // No popups, or the world still being entered: the queue empties, nothing binds.
  announceNewSpells(bar, {9004}, false);
  // The queue still held the four spells announced above, so this shows that the call clears old
  // notices as well as adding none.
  EXPECT_TRUE(spellUnlockState().pending.empty());
  // Frees a slot, so that 9004 staying off the bar is due to the world still being entered and not
  // to a full bar.
  bar.slots[9].reset();
  gameBootState().begin(std::nullopt);
  announceNewSpells(bar, {9004}, true);
  EXPECT_TRUE(spellUnlockState().pending.empty());
  EXPECT_FALSE(bar.slotIndexOf(9004));
  gameBootState().end();
  ingametest::resetInGameStates();
}

TEST(OverlayScreens, RebirthCardsOverConfettiOneAfterAnother) {
  OverlayHost h(rebirthRewardOverlay());
  rebirthRewardState().grant("rebirth", 100);
  // The second grant is three times the first and is told as 3 rebirths at 100 coins each: 300 /
  // 100 = 3.
  rebirthRewardState().grant("rebirth", 300);
  h.settle();
  EXPECT_TRUE(h.t.exists(find::text("+100 Vyre Coins")));
  EXPECT_TRUE(h.t.exists(find::byKey("celebration-confetti")));
  EXPECT_TRUE(h.t.exists(find::byKey("rebirth-reward-panel")));
  h.t.screenshot(overlayShot("rebirth_reward"));
  EXPECT_TRUE(h.t.pressKey(keys::enter.keyval));
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Your 3 rebirths earned 100 Vyre Coins each.")));
  h.t.tap(find::byKey("rebirth-reward-continue"));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("rebirth-reward-overlay")));
  // With the last card closed nobody takes the key, so the press is reported as unhandled.
  EXPECT_FALSE(h.t.pressKey(keys::enter.keyval));
}

// The confetti redraws only around its pieces, yet every frame it leaves is
// the one a whole paint makes: the card, the dimming and the pieces' old
// places included.
TEST(OverlayScreens, ConfettiFramesMatchAWholePaint) {
  OverlayHost h(rebirthRewardOverlay());
  rebirthRewardState().grant("rebirth", 100);
  h.settle();
  // Counts differing pixels, four bytes of RGBA at a time. It walks the length of the first image
  // and reads the second at the same offsets, so both must have the same size.
  auto differing = [](const engine::gfx::Image& a, const engine::gfx::Image& b) {
    const auto pa = a.toRgba(), pb = b.toRgba();
    size_t n = 0;
    for (size_t i = 0; i < pa.size(); i += 4) n += !std::equal(&pa[i], &pa[i] + 4, &pb[i]);
    return n;
  };
  // Forty frames of 16 ms, compared after frames 7, 15, 23, 31 and 39. The frames between the
  // checks let leftovers of partial repaints pile up, which a check of a single frame could miss.
  for (int i = 0; i < 40; ++i) {
    h.t.pump(engine::milliseconds(16));
    if (i % 8 == 7) {
      SCOPED_TRACE(i);
      // Makes sure the confetti was still drawing; a frame with nothing painted would make the
      // comparison below say little.
      EXPECT_TRUE(h.t.lastFramePainted());
      EXPECT_EQ(differing(h.t.frameImage(), h.t.renderImage()), 0u);
    }
  }
  rebirthRewardState().reset();
}

TEST(OverlayScreens, ReducedMotionDrawsNoConfetti) {
  OverlayHost h(rebirthRewardOverlay());
  auto* scheduler = engine::ui::FrameScheduler::current();
  ASSERT_NE(scheduler, nullptr);
  // Set before the reward is granted, since the card is expected to open without confetti from its
  // first frame.
  scheduler->reducedMotion = true;
  rebirthRewardState().grant("rebirth", 100);
  h.settle();
  EXPECT_TRUE(h.t.exists(find::byKey("rebirth-reward-panel")));
  EXPECT_FALSE(h.t.exists(find::byKey("celebration-confetti")));
  scheduler->reducedMotion = false;
  rebirthRewardState().reset();
}

TEST(OverlayScreens, DungeonRewardDialogClaimsAndCompletes) {
  OverlayHost h(dungeonCompletionOverlay(), {480, 720});
  bool closed = false;
  showDungeonCompletionReward({"Rat Warrens", 0, {987654}}).then([&] { closed = true; });
  h.settle();
  EXPECT_TRUE(h.t.exists(find::text("Dungeon Complete!")));
  EXPECT_TRUE(h.t.exists(find::text("Dungeon complete"))) << "the backdrop's label";
  // A bonus of zero still gets its line and is not left out.
  EXPECT_TRUE(h.t.exists(find::text("Bonus experience: +0")));
  // No name is found for this id, so the dialog falls back to the bare number.
  EXPECT_TRUE(h.t.exists(find::text("Item 987654")));
  // The chat line is there while the dialog is still open, so it does not wait for the claim.
  EXPECT_EQ(chatState().systemLines().back(), "You received an item.");
  auto card = h.t.find(find::byKey("dungeon-complete-card")).renderBox()->size();
  EXPECT_EQ(card.width, 480 - 32);
  const auto dialog = h.t.rectOf(find::byKey("dungeon-complete-dialog"));
  EXPECT_NEAR((dialog.top + dialog.bottom) / 2, 360, 1) << "a dialog that fits sits in the middle";
  h.t.screenshot(overlayShot("dungeon_complete"));
  h.t.tap(find::byKey("dungeon-claim"));
  h.t.pump();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(h.t.exists(find::byKey("dungeon-complete-overlay")));

  // A reward too tall for the screen keeps 24 px above and below and scrolls
  // inside; its button is still reached.
  showDungeonCompletionReward({"Rat Warrens", 900, std::vector<int64_t>(12, 987654)}).then([&] { closed = false; });
  h.settle();
  const auto tall = h.t.rectOf(find::byKey("dungeon-complete-dialog"));
  EXPECT_NEAR(tall.top, 24, 1);
  EXPECT_NEAR(tall.bottom, 720 - 24, 1);
  // The card's full height exceeds the dialog's visible part, which is what makes the dialog
  // scroll.
  EXPECT_GT(h.t.find(find::byKey("dungeon-complete-card")).renderBox()->size().height, tall.height());
  h.t.screenshot(overlayShot("dungeon_complete_tall"));
  // Drags much further than the content can scroll, so it ends at the bottom, where the claim
  // button is, whatever the exact height of the card.
  h.t.drag(find::byKey("dungeon-complete-dialog"), {0, -2000});
  h.t.pump();
  h.t.tap(find::byKey("dungeon-claim"));
  h.t.pump();
  // The first claim left this true and the second callback sets it to false, so false proves that
  // the second reward's future completed too.
  EXPECT_FALSE(closed);
  EXPECT_FALSE(h.t.exists(find::byKey("dungeon-complete-overlay")));
}

TEST(OverlayScreens, ArenaPanelShowsReasonsAndSendsOnlyWhenReady) {
  int closes = 0, starts = 0;
  auto savedSubmit = arenaStartMatchSubmit();
  // Returning true reports the request as sent; the panel then closes itself through the callback
  // given to it, which the two counters follow side by side.
  arenaStartMatchSubmit() = [&] {
    ++starts;
    return true;
  };
  {
    OverlayHost h(arenaPanel([&] { ++closes; }));
    auto& m = arenaOverlayStateManager();
    m.openWithCooldown(0);
    m.startRejected("cooldown", std::nullopt);
    h.t.pump();
    EXPECT_TRUE(h.t.exists(find::text("The arena is not ready yet.")));
    h.t.screenshot(overlayShot("arena_panel"));
    // With no time left the refusal reads as text and the button still asks.
    h.t.tap(find::byKey("arena-enter"));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(closes, 1);
    // Sending a new request drops the old refusal. The close callback merely counts here, so the
    // panel stays mounted and the same host can go on to the next case.
    EXPECT_FALSE(m.rejectReason);
    m.startRejected("cooldown", 65);
    h.t.pump();
    // 65 seconds read as 01:05. For a cooldown with time left the countdown takes the place of the
    // refusal text, since both would say the same thing.
    EXPECT_TRUE(h.t.exists(find::text("Next fight in 01:05.")));
    EXPECT_FALSE(h.t.exists(find::text("The arena is not ready yet.")));
    h.t.tap(find::byKey("arena-enter"));  // disabled
    EXPECT_EQ(starts, 1);
    // Ends the cooldown directly, without pumping 65 seconds; the next press must go through
    // again.
    m.cooldownCleared();
    h.t.pump();
    h.t.tap(find::byKey("arena-enter"));
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(closes, 2);
    // A code the panel does not know is shown as it came, as plain text.
    m.startRejected("<b>odd</b>", std::nullopt);
    h.t.pump();
    EXPECT_TRUE(h.t.exists(find::text("<b>odd</b>")));
    m.clearOpenQuietly();
  }
  arenaStartMatchSubmit() = savedSubmit;
}

// Before any press the panel says what entry takes, and the line stays beside
// a cooldown and a refusal instead of being replaced by them.
TEST(OverlayScreens, ArenaPanelTellsWhatEntryNeedsBeforeThePress) {
  const std::string needs =
      "To enter: you and every party member alive, within 3 tiles of the Arena Master; at most 5 fighters.";
  OverlayHost h(arenaPanel([] {}));
  auto& m = arenaOverlayStateManager();
  m.openWithCooldown(0);
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("arena-needs-line")), needs);
  EXPECT_FALSE(h.t.exists(find::byKey("arena-reject-line")));
  m.startRejected("party_unavailable", 90);
  h.t.pump();
  EXPECT_EQ(h.t.textOf(find::byKey("arena-needs-line")), needs);
  EXPECT_TRUE(h.t.exists(find::text("Next fight in 01:30.")));
  // Unlike a refusal for the cooldown itself, this reason tells the player something the countdown
  // does not, so both lines are shown.
  EXPECT_TRUE(h.t.exists(find::text("Every party member must be in the Arena Master's hall, alive.")));
  m.clearOpenQuietly();
}

TEST(OverlayScreens, CountdownsAndVictoryCard) {
  // The two timers get strips 40 px high starting at 60 and 100, so they do not overlap, and the
  // victory overlay lies over both. NAN leaves a measure unset.
  OverlayHost h(ui::stack({ui::positioned({0, 60, 0, NAN, NAN, 40}, arenaTimerHud()),
                           ui::positioned({0, 100, 0, NAN, NAN, 40}, dungeonTimerHud()),
                           ui::positionedFill(arenaVictoryOverlay())},
                          {ui::Alignment::topLeft(), ui::StackFit::expand}));
  arenaTimerState().start(90);
  // Overrides the 90 seconds from the start with a new remaining time. Fractions round up, 10.2 to
  // 11s and 0.2 to 1s, so a timer with time left does not read 0s.
  arenaTimerState().timer(10.2);
  dungeonTimerState().show(0.2);
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Arena: 11s")));
  EXPECT_TRUE(h.t.exists(find::text("Dungeon closes in 1s")));
  h.t.screenshot(overlayShot("countdowns"));
  arenaTimerState().clear();
  arenaVictoryState().show({1200, 350, 8505});
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("+1200 XP")));
  EXPECT_FALSE(h.t.exists(find::byKey("arena-timer-hud")));
  h.t.screenshot(overlayShot("arena_victory"));
  h.t.tapAt({20, 20});
  EXPECT_EQ(h.worldTaps, 0);
  h.t.tap(find::byKey("arena-victory-continue"));
  h.t.pump();
  EXPECT_FALSE(h.t.exists(find::byKey("arena-victory-overlay")));
  dungeonTimerState().show(0);
}

TEST(OverlayScreens, SpotlightArrowFollowsTheProficiencyBar) {
  auto bar = [](bool withBar) {
    std::vector<ui::V> rows{ui::text("Offense", ui::TextStyle{}), ui::sizedBox(0, 30)};
    // The target wrapper exists just when the bar does, which gives one card with something to
    // point at and one without.
    if (withBar)
      rows.push_back(dollTutorialProficiencyTarget(
          ui::keyed("proficiency-bar", ui::sizedBox(200, 10, ui::coloredBox(engine::gfx::Color(0xFFD4A84B))))));
    rows.push_back(ui::sizedBox(0, 40));
    return ui::center(ui::sizedBox(
        320, NAN,
        dollTutorialSpotlight(ui::keyed(
            "doll-card", ui::coloredBox(engine::gfx::Color(0xFF2A2019),
                                        ui::column(rows, {ui::MainAxisAlignment::start, ui::CrossAxisAlignment::center,
                                                          ui::MainAxisSize::min}))))));
  };
  {
    OverlayHost h(bar(true));
    h.settle();
    EXPECT_TRUE(h.t.exists(find::byKey("doll-spotlight")));
    EXPECT_TRUE(dollTutorialState().link.hasTarget());
    // The link carries the bar's place from the wrapper to the spotlight, so its rectangle must
    // match where the bar was really laid out.
    auto target = *dollTutorialState().link.targetRect();
    auto barRect = h.t.find(find::byKey("proficiency-bar")).renderBox()->globalRect();
    EXPECT_EQ(target.top, barRect.top);
    // The glow and the frame go round one box: the card fills the width.
    EXPECT_EQ(h.t.rectOf(find::byKey("doll-card")).width(), 320);
    h.t.screenshot(overlayShot("doll_spotlight"));
  }
  // The first host is gone by now, so this also shows that a target is let go when its widget is
  // unmounted and that the arrow is not left with an old place.
  OverlayHost h(bar(false));
  h.settle();
  EXPECT_FALSE(dollTutorialState().link.hasTarget());
}

TEST(OverlayScreens, InfoPopupSitsBottomLeftAndTakesNoTap) {
  // The padding puts the popup 6 px from the left and its lower edge at 720 - 154.8 = 565.2.
  OverlayHost h(ui::padding(ui::EdgeInsets::only(6, 0, 0, 154.8), hudInfoPopupCorner()));
  hudInfoPopupState().show("The Rat Warrens lie beneath. Beware the Rat King.");
  h.t.pump();
  auto r = h.t.find(find::byKey("hud-info-popup")).renderBox()->globalRect();
  EXPECT_NEAR(r.bottom, 720 - 154.8, 0.5);
  EXPECT_EQ(r.left, 6);
  h.t.tapAt({r.left + 10, r.top + 10});
  // The opposite of the other overlays: the tap lands inside the popup and still has to reach the
  // world, so reading it never blocks play.
  EXPECT_EQ(h.worldTaps, 1);
  h.t.screenshot(overlayShot("info_popup"));
  hudInfoPopupState().reset();
}
