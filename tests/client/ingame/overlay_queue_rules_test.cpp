// The overlays' states without a screen: the info popup's timing and
// placement, the death flag, the connection-lost notice, the celebration
// queues, the arena and dungeon countdowns, the doll step and the confetti.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "client/ingame/hero_intent_recorder.h"
#include "sim/protocol/intent_movement.h"
#include "components/catalogs/item_import.h"
#include "components/game/sim/bridge_rules.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/arena/arena_state.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/celebration_confetti.h"
#include "components/ui/ingame/death_overlay.h"
#include "components/ui/doll_tutorial/doll_spotlight.h"
#include "components/ui/doll_tutorial/doll_tutorial_state.h"
#include "components/ui/ingame/hud_info_popup.h"
#include "components/ui/ingame/reconnect_screen.h"
#include "components/ui/shell_services.h"
#include "components/ui/spellbook/spell_unlock_state.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/gfx/picture.h"
#include "platform/testing/tester.h"
#include "sim/protocol/event_items.h"

using namespace vorthune;
using engine::testing::Tester;

namespace {

// Counts the notifications of a listenable from the moment it is built, so tests create it after
// their setup steps. The callback holds `this`, so a Counter must stay where it was built. `sub`
// is declared after `n` and therefore destroyed first, which ends the subscription while the count
// still exists.
struct Counter {
  int n = 0;
  engine::ui::Subscription sub;
  explicit Counter(engine::ui::Listenable& l) : sub(&l, [this] { ++n; }) {}
};

}  // namespace

// ---------------------------------------------------------------- popup

TEST(HudInfoPopup, TheNewestShowOwnsTheCardForItsFullTime) {
  Tester t;
  auto& s = hudInfoPopupState();
  // The state is one object shared by all these tests, so whatever an earlier test left must go
  // first.
  s.reset();
  s.show("first");
  t.pumpFor(engine::milliseconds(1000));
  s.show("second");
  // The second text went up at 1000 ms, so at 4100 ms it is 3100 ms old and must still stand. A
  // further second makes it 4100 ms old, and it is gone.
  t.pumpFor(engine::milliseconds(3100));  // the first show's clear has passed
  ASSERT_TRUE(s.text());
  EXPECT_EQ(*s.text(), "second");
  t.pumpFor(engine::milliseconds(1000));
  EXPECT_FALSE(s.text());
}

TEST(HudInfoPopup, AnEmptyTextChangesNothing) {
  Tester t;
  auto& s = hudInfoPopupState();
  s.reset();
  s.show("sign");
  // An empty show must neither start a new generation nor notify. The sign already up keeps its
  // own time and is gone after 4100 ms as usual.
  const auto gen = s.generation();
  Counter c(s);
  s.show("");
  EXPECT_EQ(c.n, 0);
  EXPECT_EQ(s.generation(), gen);
  t.pumpFor(engine::milliseconds(4100));
  EXPECT_FALSE(s.text());
  s.reset();
}

TEST(HudInfoPopup, SignDurationGrowsWithLinesOrLengthUpToSixSeconds) {
  // Both the number of lines and the length count: three one-letter lines give 6 seconds, and so
  // does a single line of 120 characters. One of 2000 characters gives 10.
  EXPECT_EQ(GameWorldSimBridge::signPopupSeconds("short"), 4);
  EXPECT_EQ(GameWorldSimBridge::signPopupSeconds("a\nb\nc"), 6);
  EXPECT_EQ(GameWorldSimBridge::signPopupSeconds(std::string(120, 'x')), 6);
  EXPECT_EQ(GameWorldSimBridge::signPopupSeconds(std::string(2000, 'x')), 10);
}

TEST(HudInfoPopup, BottomOffsetByControlScheme) {
  HudInfoPopupPlacement keyboard;
  EXPECT_NEAR(hudInfoPopupBottomOffset(keyboard), 154.8, 1e-9);
  HudInfoPopupPlacement touch;
  touch.touchScheme = true;
  EXPECT_NEAR(hudInfoPopupBottomOffset(touch), 176, 1e-9);
  // Up is negative on the screen while the result is measured from the bottom, so -20 turns 176
  // into 196.
  touch.walkControlOffset = -20;  // the walk control moved up raises the card as much
  EXPECT_NEAR(hudInfoPopupBottomOffset(touch), 196, 1e-9);
  HudInfoPopupPlacement arrows;
  arrows.touchScheme = true;
  arrows.walkArrows = true;
  arrows.portrait = true;
  // The inset is added on top of the rest: it is the 10 that opens the sum below, which comes to
  // 248.
  arrows.bottomInset = 10;
  EXPECT_NEAR(hudInfoPopupBottomOffset(arrows), 10 + 6 + 36 + 152 + 36 + 8, 1e-9);
}

// ---------------------------------------------------------------- death

TEST(PlayerDeath, ClearNotifiesOnlyWhenSomeoneWasDead) {
  auto& d = playerDeath();
  // An earlier test may have left the flag set. Clearing before the counter exists makes the next
  // clear a true repeat.
  d.clear();
  Counter c(d);
  d.clear();
  EXPECT_EQ(c.n, 0);
  d.markDead();
  EXPECT_TRUE(d.dead());
  d.clear();
  EXPECT_FALSE(d.dead());
  // One notification is from markDead and one from the clear that ended the death. The clear
  // before them added none.
  EXPECT_EQ(c.n, 2);
}

TEST(PlayerDeath, OnlyTheNeverRebornAreToldTheDeathWasFree) {
  // A negative count is treated as zero rebirths; from one rebirth on there is no text at all.
  EXPECT_EQ(LowLevelDeathNotice::forRebirths(0), std::string(LowLevelDeathNotice::kText));
  EXPECT_EQ(LowLevelDeathNotice::forRebirths(-1), std::string(LowLevelDeathNotice::kText));
  EXPECT_FALSE(LowLevelDeathNotice::forRebirths(1));
  Tester t;
  // The notice goes out through the shared game banner, which also records how long it was asked
  // to stay, here 7000 ms.
  LowLevelDeathNotice::showOnRespawn(0);
  ASSERT_TRUE(gameBannerState().message());
  EXPECT_EQ(*gameBannerState().message(), LowLevelDeathNotice::kText);
  EXPECT_EQ(gameBannerState().lastDuration(), engine::milliseconds(7000));
}

// ---------------------------------------------------------------- connection lost

TEST(ConnectionLostNotice, AShortReconnectNeverShows) {
  Tester t;
  ConnectionLostNotice n;
  Counter c(n);
  // The arguments are, in order, a fatal loss, a boot screen and a reconnect under way.
  n.update(false, false, true);
  t.pumpFor(engine::milliseconds(5000));
  // The reconnect ends after 5000 ms, inside the grace. The 3000 ms that follow would carry it
  // past the grace, so a show still pending from the first update would be caught here.
  n.update(false, false, false);
  t.pumpFor(engine::milliseconds(3000));
  EXPECT_FALSE(n.visible());
  EXPECT_EQ(c.n, 0);
}

TEST(ConnectionLostNotice, ALongReconnectShowsAfterItsGraceAndResumeRestartsIt) {
  Tester t;
  ConnectionLostNotice n;
  n.update(false, false, true);
  // The checks at 5900 and 7000 ms enclose the end of the grace without pinning it to an exact
  // tick.
  t.pumpFor(engine::milliseconds(5900));
  EXPECT_FALSE(n.visible());
  t.pumpFor(engine::milliseconds(1100));
  EXPECT_TRUE(n.visible());
  // A resume hides the notice at once and counts the grace from zero, so a reconnect still going
  // on needs its full wait again before the notice returns.
  n.appResumed();
  EXPECT_FALSE(n.visible());
  t.pumpFor(engine::milliseconds(6100));
  EXPECT_TRUE(n.visible());
  // A boot screen hides a reconnect, but never a fatal loss.
  n.update(false, true, true);
  EXPECT_FALSE(n.visible());
  // No time is pumped between this update and the check: a fatal loss has no grace and shows at
  // once.
  n.update(true, true, false);
  EXPECT_TRUE(n.visible());
}

TEST(ConnectionLostNotice, SoloPlayIsNeverFed) {
  // The last value picks the outcome, true for a fatal loss and false for a reconnect, never both.
  // A false first value, solo play, silences either one.
  EXPECT_EQ(connectionLostFeed({false, true, true, true}).fatal, false);
  EXPECT_EQ(connectionLostFeed({false, true, true, false}).reconnecting, false);
  auto f = connectionLostFeed({true, true, true, true});
  EXPECT_TRUE(f.fatal);
  EXPECT_FALSE(f.reconnecting);
  EXPECT_TRUE(connectionLostFeed({true, true, true, false}).reconnecting);
  EXPECT_FALSE(connectionLostFeed({true, false, true, true}).fatal);  // no connect in force
}

TEST(ConnectionLostNotice, LinesTakeTheAttemptLimitFromTheSession) {
  // A reason made of spaces adds no line, and the limit in the last line is the session's own
  // constant. The next case shows that attempt 0 drops the attempt line.
  EXPECT_EQ(connectionLostLines(false, std::string("  "), 1, SimSession::kReconnectAttemptLimit),
            (std::vector<std::string>{"Connection with server lost", "Reconnecting…", "Attempt 1 of 6"}));
  EXPECT_EQ(connectionLostLines(false, std::nullopt, 0, 6),
            (std::vector<std::string>{"Connection with server lost", "Reconnecting…"}));
  // A fatal loss changes the second line and leaves out the attempt, even though 3 is passed. The
  // reason is trimmed before it is shown.
  EXPECT_EQ(connectionLostLines(true, std::string(" Kicked "), 3, 6),
            (std::vector<std::string>{"Connection with server lost", "Returning to character selection…", "Kicked"}));
}

// ---------------------------------------------------------------- upgrade success

namespace {

// Builds an upgrade event with just the fields these tests read. The default gem leads to the
// "upgraded" wording, and "high_forge" to "forged".
ItemEnhancedEvent enhanced(bool success, int64_t before, int64_t after, std::string gem = "soul") {
  ItemEnhancedEvent e;
  e.success = success;
  e.gemKind = std::move(gem);
  e.itemClassId = 999999;  // not in the catalogue: no stat
  e.enhanceLevelBefore = before;
  e.enhanceLevelAfter = after;
  return e;
}

}  // namespace

TEST(UpgradeSuccess, AFailedAttemptShowsNothingAndForgingReadsForged) {
  auto& s = upgradeSuccessState();
  s.reset();
  // The levels differ here, so it is the failed flag alone that keeps the event out of the queue.
  s.showFromEvent(enhanced(false, 2, 3), nullptr);
  EXPECT_EQ(s.pending(), nullptr);
  s.showFromEvent(enhanced(true, 2, 3, "high_forge"), nullptr);
  ASSERT_NE(s.pending(), nullptr);
  EXPECT_NE(s.pending()->message.find(" forged to +3!"), std::string::npos);
  EXPECT_EQ(s.pending()->levelLine(), std::string("+2  →  +3"));
  // An item without a stat has no stat block.
  EXPECT_FALSE(s.pending()->statLine());
  s.reset();
}

TEST(UpgradeSuccess, AnUnchangedLevelHasNoLevelLineButKeepsTheIcon) {
  // Built straight from the event, without the queue. Equal levels leave nothing to draw an arrow
  // between, so the line is absent while the level itself stays for the icon and the message.
  auto c = UpgradeSuccessCelebration::fromEvent(enhanced(true, 4, 4), nullptr);
  EXPECT_FALSE(c.levelLine());
  EXPECT_EQ(c.enhanceLevel, 4);
  EXPECT_NE(c.message.find(" upgraded to +4!"), std::string::npos);
  EXPECT_EQ(c.title, "Congratulations!");
}

TEST(UpgradeSuccess, StatLinesForRisingFallingAndPercentStats) {
  UpgradeSuccessCelebration rise;
  // The label is written in capitals when the line is built, so "Atk" reads "ATK".
  rise.statLabel = "Atk";
  rise.statBefore = 0;
  rise.statAfter = 12;
  EXPECT_EQ(rise.statLine(), std::string("ATK 0  →  12"));
  EXPECT_EQ(rise.deltaLine(), std::string("+12"));
  UpgradeSuccessCelebration fall = rise;
  fall.statBefore = 12;
  fall.statAfter = 9;
  EXPECT_EQ(fall.statLine(), std::string("ATK 12  →  9"));
  // Going from 12 to 9 still has a stat line, but a drop gets no delta, so the card never shows a
  // negative gain.
  EXPECT_FALSE(fall.deltaLine());
  UpgradeSuccessCelebration regen;
  regen.statLabel = "Regen";
  // The suffix follows both values and the delta. Decimals are kept only as far as needed: 1.5
  // stays 1.5, and 1.5 - 1.25 reads 0.25.
  regen.statSuffix = "%";
  regen.statBefore = 1.25;
  regen.statAfter = 1.5;
  EXPECT_EQ(regen.statLine(), std::string("REGEN 1.25%  →  1.5%"));
  EXPECT_EQ(regen.deltaLine(), std::string("+0.25%"));
}

TEST(UpgradeSuccess, ThreeQueuedShowTheWaitingCountAndNext) {
  auto& s = upgradeSuccessState();
  s.reset();
  // The three queued cards reach levels 1, 2 and 3, so the level tells which one is in front. The
  // card on screen is not counted as waiting: a size of 3 reads as 2 more.
  for (int i = 0; i < 3; ++i) s.enqueue(UpgradeSuccessCelebration::fromEvent(enhanced(true, i, i + 1), nullptr));
  EXPECT_EQ(upgradeSuccessWaitingLine(s.size()), std::string("+ 2 more waiting"));
  s.dismiss();
  s.dismiss();
  EXPECT_FALSE(upgradeSuccessWaitingLine(s.size()));
  // Two dismissals leave the one queued last, so cards come out in the order they went in.
  EXPECT_EQ(s.pending()->enhanceLevel, 3);
  s.dismiss();
  // The counter starts after the last real card is gone, so it sees nothing but the dismissal on
  // an empty queue.
  Counter c(s);
  s.dismiss();  // empty: silent
  EXPECT_EQ(c.n, 0);
}

// ---------------------------------------------------------------- spells, class, rebirth

TEST(SpellUnlockQueue, DuplicatesAreSilentAndTheWaitingLineCounts) {
  auto& s = spellUnlockState();
  s.clear();
  s.add(9001);
  Counter c(s);
  // The repeat is not queued either: once 9002 is added the line below says one spell is waiting,
  // not two.
  s.add(9001);
  EXPECT_EQ(c.n, 0);
  s.add(9002);
  EXPECT_EQ(spellUnlockWaitingLine(s.pending.size()), std::string("+ 1 more spell waiting"));
  s.add(9003);
  // The size includes the spell being shown, so three pending are two waiting, and the word turns
  // plural from two on.
  EXPECT_EQ(spellUnlockWaitingLine(s.pending.size()), std::string("+ 2 more spells waiting"));
  // Dismissing removes the oldest, 9001, and brings 9002 to the front.
  s.dismiss();
  EXPECT_EQ(s.pending.front(), 9002);
  s.clear();
  EXPECT_FALSE(spellUnlockWaitingLine(s.pending.size()));
  EXPECT_EQ(spellUnlockHint(std::nullopt), "Open the spellbook to bind it to your hotbar.");
  EXPECT_EQ(spellUnlockHint(std::string("3")), "Added to hotkey 3.");
}

TEST(ClassUnlock, NoneIsIgnoredAndARepeatIsToldAgain) {
  auto& s = classUnlockState();
  s.dismiss();
  Counter c(s);
  s.show(HunterClass::none);
  // Showing no class opened nothing, so there is nothing to close and this dismissal stays silent
  // too.
  s.dismiss();
  EXPECT_EQ(c.n, 0);
  s.show(HunterClass::iceMage);
  // Unlike the spell queue, the same class shown again does notify, hence the count of 2.
  s.show(HunterClass::iceMage);
  EXPECT_EQ(c.n, 2);
  EXPECT_EQ(hunterClassDisplayName(*s.shown()), "Ice Mage");
  s.dismiss();
  EXPECT_FALSE(s.shown());
}

TEST(RebirthReward, OnlyRebirthGrantsQueueAndTheDetailSwitchesAt200) {
  auto& s = rebirthRewardState();
  s.reset();
  // Either condition alone keeps a grant out: a source other than "rebirth", or an amount of zero.
  s.grant("admin", 100);
  s.grant("rebirth", 0);
  EXPECT_FALSE(s.pending());
  s.grant("rebirth", 100);
  s.grant("rebirth", 300);
  EXPECT_EQ(s.pending(), 100);
  s.dismiss();
  EXPECT_EQ(s.pending(), 300);
  s.reset();
  // The line counts whole hundreds in the total: 199 holds one and gets the general sentence, 200
  // gives 2 rebirths, and 350 rounds down to 3.
  EXPECT_EQ(rebirthRewardDetailLine(199), "Every rebirth earns 100 Vyre Coins.");
  EXPECT_EQ(rebirthRewardDetailLine(200), "Your 2 rebirths earned 100 Vyre Coins each.");
  EXPECT_EQ(rebirthRewardDetailLine(350), "Your 3 rebirths earned 100 Vyre Coins each.");
}

// ---------------------------------------------------------------- dungeon reward

TEST(DungeonReward, ChatLinesAndCardNamesForUnknownItems) {
  // The fields are the name, the experience and the item ids. Zero experience leaves the bonus out
  // of the line, and an id that is not in the catalogue is called "an item" in the chat.
  DungeonCompletionReward r{"Rat Warrens", 0, {987654}};
  EXPECT_EQ(dungeonCompletionChatLines(r),
            (std::vector<std::string>{"Completed Rat Warrens!", "You received an item."}));
  r.gainedExperience = 250;
  r.itemClassIds.clear();
  EXPECT_EQ(dungeonCompletionChatLines(r),
            (std::vector<std::string>{"Completed Rat Warrens! +250 bonus experience."}));
  // On the card, where a name has to stand, an unknown item is called by its id instead.
  EXPECT_EQ(dungeonRewardCardName(987654), "Item 987654");
  EXPECT_FALSE(dungeonRewardItemSubtitle(nullptr));
}

TEST(DungeonReward, SubtitlesByKind) {
  // Sets the kind and leaves the rest at its defaults, so each case below fills in just the stats
  // it is about.
  auto item = [](ItemKind k) {
    ItemData d;
    d.row.kind = k;
    return d;
  };
  ItemData bow = item(ItemKind::weapon);
  bow.row.damage = 14;
  bow.twoHanded = true;
  bow.row.usesAmmo = true;
  // The parts are joined in a fixed order: damage, then two-handed, then "Bow" because the weapon
  // uses ammunition.
  EXPECT_EQ(dungeonRewardItemSubtitle(&bow), std::string("Atk 14 - 2H - Bow"));
  ItemData boots = item(ItemKind::boots);
  EXPECT_FALSE(dungeonRewardItemSubtitle(&boots));
  boots.row.armor = 3;
  EXPECT_EQ(dungeonRewardItemSubtitle(&boots), std::string("Armor 3"));
  ItemData amulet = item(ItemKind::necklace);
  amulet.row.maxDeathLevelsLost = 1;
  EXPECT_EQ(dungeonRewardItemSubtitle(&amulet), std::string("Max death loss 1 level"));
  amulet.row.maxDeathLevelsLost = 3;
  EXPECT_EQ(dungeonRewardItemSubtitle(&amulet), std::string("Max death loss 3 levels"));
  ItemData ring = item(ItemKind::ring);
  // A multiplier of 1 changes nothing, so it adds no part, and a ring with no other bonus has no
  // subtitle. At 2 it reads "2x XP".
  ring.row.expMultiplier = 1;
  EXPECT_FALSE(dungeonRewardItemSubtitle(&ring));
  ring.row.damageBonus = 2;
  ring.row.speedBonus = 5;
  ring.row.expMultiplier = 2;
  EXPECT_EQ(dungeonRewardItemSubtitle(&ring), std::string("+2 dmg - +5 spd - 2x XP"));
  ItemData rune = item(ItemKind::rune);
  // The rune has no stats set here: its text follows from the kind.
  EXPECT_EQ(dungeonRewardItemSubtitle(&rune), std::string("Heavy missile - no mana"));
  ItemData chest = item(ItemKind::chest);
  EXPECT_FALSE(dungeonRewardItemSubtitle(&chest));
}

TEST(DungeonReward, NarrowScreensUseTheWidthLess32) {
  auto wide = dungeonCompletionCardLayout(1280);
  EXPECT_FALSE(wide.compact);
  EXPECT_EQ(wide.dialogWidth, 520);
  EXPECT_EQ(wide.cardWidth, 200);
  auto narrow = dungeonCompletionCardLayout(400);
  EXPECT_TRUE(narrow.compact);
  // 400 - 32 gives 368. A wide screen gets a fixed 520 instead, however much room is left.
  EXPECT_EQ(narrow.dialogWidth, 368);
  EXPECT_EQ(narrow.cardWidth, 320);
}

// ---------------------------------------------------------------- arena

TEST(ArenaPanel, RejectLabels) {
  struct Case {
    std::optional<std::string> reason;
    double cooldown;
    std::optional<std::string> want;
  };
  // A missing or empty reason gives no label, and neither does "cooldown" while seconds remain.
  // The party's cooldown does name its time, 75 seconds as 01:15. A reason outside the known set
  // is passed through unchanged.
  const Case cases[] = {
      {std::nullopt, 0, std::nullopt},
      {std::string(""), 0, std::nullopt},
      {std::string("cooldown"), 0, std::string("The arena is not ready yet.")},
      {std::string("cooldown"), 30, std::nullopt},
      {std::string("party_cooldown"), 75, std::string("A party member can fight again in 01:15.")},
      {std::string("party_cooldown"), 0, std::string("A party member is still on cooldown.")},
      {std::string("already_active"), 0, std::string("You are already fighting in the arena.")},
      {std::string("party_full"), 0, std::string("The arena admits at most five fighters.")},
      {std::string("wrong_floor"), 0, std::string("Talk to the Arena Master to enter.")},
      {std::string("party_unavailable"), 0,
       std::string("Every party member must be in the Arena Master's hall, alive.")},
      {std::string("arena_blocked"), 0, std::string("The arena floor is taken. Try again in a moment.")},
      {std::string("<b>odd</b>"), 0, std::string("<b>odd</b>")},
  };
  for (const auto& c : cases) EXPECT_EQ(arenaRejectLabel(c.reason, c.cooldown), c.want) << c.reason.value_or("none");
}

TEST(ArenaPanel, OpeningClearsTheReasonAndFloorsTheCooldown) {
  auto& m = arenaOverlayStateManager();
  // The rejection comes first so that opening has a reason to clear. The open that follows also
  // raises its cooldown of -5 to 0.
  m.startRejected("party_full", std::nullopt);
  m.openWithCooldown(-5);
  EXPECT_TRUE(m.isOpen());
  EXPECT_FALSE(m.rejectReason);
  EXPECT_EQ(m.cooldownRemainingSeconds, 0);
  m.startRejected("cooldown", 40);
  EXPECT_EQ(m.cooldownRemainingSeconds, 40);
  m.startRejected("cooldown", 0);  // a zero keeps the stored cooldown
  EXPECT_EQ(m.cooldownRemainingSeconds, 40);
  // Takes away both the stored seconds and the reason, so the last rejection leaves no text
  // behind.
  m.cooldownCleared();
  EXPECT_EQ(m.cooldownRemainingSeconds, 0);
  EXPECT_FALSE(m.rejectReason);
  // The overlay state is shared, so it must not stay open for the tests that follow.
  m.clearOpenQuietly();
}

TEST(MatchCountdowns, ArenaTimerNeedsAStartAndColoursByTheRoundedSeconds) {
  auto& a = arenaTimerState();
  a.clear();
  a.timer(50);  // before any start: ignored
  EXPECT_FALSE(a.remainingSeconds);
  a.start(90);
  // Seconds are rounded up, so 10.2 reads 11 and keeps the calm colour. At exactly 10 the chip
  // turns to the warning colour.
  a.timer(10.2);
  auto chip = arenaCountdownChip(a.remainingSeconds);
  EXPECT_EQ(chip->text, "Arena: 11s");
  EXPECT_EQ(chip->colour, engine::gfx::Color(0xFFD4A84B));
  a.timer(10.0);
  EXPECT_EQ(arenaCountdownChip(a.remainingSeconds)->colour, engine::gfx::Color(0xFFC45C5C));
  // Zero still shows a chip for the arena, which stays until clear is called. The dungeon's chip
  // goes away at zero.
  a.timer(0);
  EXPECT_EQ(arenaCountdownChip(a.remainingSeconds)->text, "Arena: 0s");
  a.clear();
  EXPECT_FALSE(arenaCountdownChip(a.remainingSeconds));
}

TEST(MatchCountdowns, DungeonTimerClampsAndHidesAtZero) {
  auto& d = dungeonTimerState();
  // Hides the countdown before the counter starts, so the two shows after it change nothing and
  // must be silent.
  d.show(0);
  Counter c(d);
  d.show(0);
  d.show(-3);
  EXPECT_EQ(c.n, 0);
  d.show(2'000'000);
  EXPECT_EQ(dungeonCountdownChip(d.remainingSeconds)->text, "Dungeon closes in 999999s");
  // Rounded up to 1, so the chip never says 0s while the countdown is still shown.
  d.show(0.2);
  auto chip = dungeonCountdownChip(d.remainingSeconds);
  EXPECT_EQ(chip->text, "Dungeon closes in 1s");
  EXPECT_EQ(chip->colour, engine::gfx::Color(0xFFC45C5C));
  d.show(1e12);
  EXPECT_EQ(*d.remainingSeconds, DungeonTimerState::kMaxSeconds);
  d.show(0);
  EXPECT_FALSE(d.remainingSeconds);
  // One each for 2,000,000, 0.2, 1e12 and the final 0. The calls made while it was already hidden
  // are not among them.
  EXPECT_EQ(c.n, 4);
}

TEST(ArenaVictory, OnlySoloAndHostedWorldsMoveTheCharacterThemselves) {
  // True gives no destination, so the client moves nobody. False gives the place the client itself
  // must send the character to.
  EXPECT_FALSE(arenaExitClientTravel(true));
  EXPECT_EQ(arenaExitClientTravel(false), (RespawnDestination{101, 101, 107}));
}

// ---------------------------------------------------------------- doll step

TEST(DollTutorial, StartsOncePerCharacterAndRestartsForAnother) {
  auto& s = dollTutorialState();
  s.resetForTest();
  HeroIntentRecorder world;
  s.world = &world;
  // The state compares characters by address alone, so two plain ints are enough to stand for
  // them.
  int first = 1, second = 2;
  s.sync(&first, DollTutorialPhase::findDoll);
  EXPECT_FALSE(s.active());
  s.sync(&first, DollTutorialPhase::showProficiency);
  EXPECT_TRUE(s.active());
  // The request can be taken once: reading it also clears it, which is why the next line gets
  // false while the step is still active.
  EXPECT_TRUE(s.takeOpenRequest());
  EXPECT_FALSE(s.takeOpenRequest());
  s.sync(&first, DollTutorialPhase::showProficiency);  // same character: nothing new
  EXPECT_FALSE(s.takeOpenRequest());
  s.sync(&second, DollTutorialPhase::showProficiency);  // a character switch
  EXPECT_EQ(s.shownFor(), &second);
  EXPECT_TRUE(s.takeOpenRequest());
  // Finishing tells the world through a single intent, and remembers the character, so a later
  // sync for the same one does not start the step again.
  s.finish();
  ASSERT_EQ(world.sent.size(), 1u);
  const auto done = intentAs<DollTutorialDoneIntent>(world.sent[0]);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->actorId, "local");
  EXPECT_EQ(s.finishedFor(), &second);
  s.sync(&second, DollTutorialPhase::showProficiency);  // finished: not again
  EXPECT_FALSE(s.active());
  // The recorder lives on this test's stack, so the shared state must let go of its address before
  // the test returns.
  s.world = nullptr;
  s.resetForTest();
}

TEST(DollTutorial, FinishWhileInactiveSendsNothingAndAFailedSendIsDropped) {
  auto& s = dollTutorialState();
  s.resetForTest();
  HeroIntentRecorder world;
  s.world = &world;
  Counter c(s);
  s.finish();
  EXPECT_TRUE(world.sent.empty());
  EXPECT_EQ(c.n, 0);
  int who = 1;
  // The step has to end even though the send fails: the error is kept inside finish, and the state
  // turns inactive all the same.
  world.fails = true;
  s.sync(&who, DollTutorialPhase::showProficiency);
  EXPECT_NO_THROW(s.finish());
  EXPECT_FALSE(s.active());
  s.world = nullptr;
  s.resetForTest();
}

TEST(DollTutorial, TheArrowPointsUp) {
  auto pts = dollTutorialUpArrow(22, 20);
  // The first point is the tip, at half the width on the top edge. The fourth lies on the bottom
  // edge at 0.32 * 22 = 7.04, one side of the shaft.
  ASSERT_EQ(pts.size(), 7u);
  EXPECT_EQ(pts[0].x, 11);
  EXPECT_EQ(pts[0].y, 0);
  EXPECT_NEAR(pts[3].x, 0.32 * 22, 1e-9);
  EXPECT_EQ(pts[3].y, 20);
}

// ---------------------------------------------------------------- confetti

namespace {

ConfettiRandom seeded(uint64_t seed) {
  // The generator sits behind a shared pointer, so copies of the returned function go on with one
  // sequence instead of each starting it over.
  auto rng = std::make_shared<Rng>(seed);
  return [rng] { return rng->nextDouble(); };
}

}  // namespace

TEST(Confetti, TheFirstFillIsRainInTheAreaThenDelayedBursts) {
  CelebrationConfettiShow show(seeded(7));
  ASSERT_TRUE(show.layout({800, 600}));
  const auto& p = show.pieces();
  ASSERT_EQ(p.size(), 78u);
  // The 46 rain pieces come first in the list and the 32 bursts after them. Rain starts spread
  // over the height with an age of 1.0, so the show looks under way from its first frame.
  for (int i = 0; i < 46; ++i) {
    EXPECT_EQ(p[i].kind, CelebrationConfettiKind::rain);
    EXPECT_GE(p[i].y, 0);
    EXPECT_LT(p[i].y, 600);
    EXPECT_EQ(p[i].age, 1.0);
  }
  for (int i = 46; i < 78; ++i) {
    EXPECT_EQ(p[i].kind, CelebrationConfettiKind::burst);
    EXPECT_LT(p[i].delay, 0.7);
    EXPECT_LT(p[i].vy, 0);  // upward
  }
}

TEST(Confetti, HeightOnlyResizeKeepsTheShowAWidthChangeRefills) {
  CelebrationConfettiShow show(seeded(3));
  show.layout({800, 600});
  EXPECT_EQ(show.fills(), 1);
  show.layout({800, 400});
  // A width that moves by less than a unit, here 0.8, counts as unchanged, so small rounding in
  // the layout does not restart the show.
  show.layout({800.8, 400});
  EXPECT_EQ(show.fills(), 1);
  show.layout({760, 400});
  EXPECT_EQ(show.fills(), 2);
  // Unusable sizes are ignored and keep the stored one.
  EXPECT_FALSE(show.layout({0, 400}));
  EXPECT_FALSE(show.layout({engine::ui::kInfinity, 400}));
  EXPECT_FALSE(show.layout({NAN, 400}));
  // Still the 760 of the last good layout, since a refused size must not replace it.
  EXPECT_EQ(show.size().width, 760);
}

TEST(Confetti, NoLayoutNoLaunchAndStallsAreSkipped) {
  CelebrationConfettiShow show(seeded(5));
  // Ticks before a layout launch nothing but still set the time, so the steps below are measured
  // from 0.016.
  EXPECT_FALSE(show.onTick(0));
  EXPECT_FALSE(show.onTick(0.016));
  EXPECT_TRUE(show.pieces().empty());
  show.layout({640, 480});
  // A copy, because the ticks move the pieces in place.
  const auto before = show.pieces();
  EXPECT_FALSE(show.onTick(0.5));  // dt 0.484: a stall
  EXPECT_EQ(show.pieces()[0].y, before[0].y);
  // The skipped stall still moved the stored time on to 0.5. Had it not, the tick at 0.516 would
  // measure half a second again and be skipped as well.
  EXPECT_FALSE(show.onTick(0.5));  // dt 0
  EXPECT_TRUE(show.onTick(0.516));
  EXPECT_NE(show.pieces()[0].y, before[0].y);
  EXPECT_EQ(show.pieces().size(), 78u);
}

TEST(Confetti, AWaitingPieceNeitherMovesNorAges) {
  auto u = seeded(11);
  // The last argument is the delay, 0.05 s, shorter than the 0.1 s frame that follows. The 0.05 s
  // left over is not spent on movement: the delay ends at exactly 0 and the piece starts in the
  // next frame.
  auto p = CelebrationConfettiPiece::launch({400, 300}, CelebrationConfettiKind::burst, u, 0.05);
  const double x = p.x, y = p.y;
  p.advance({400, 300}, u, 0.1);  // the delay runs out in this frame
  EXPECT_EQ(p.delay, 0);
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
  EXPECT_EQ(p.age, 0);
  p.advance({400, 300}, u, 0.016);
  EXPECT_NE(p.y, y);
  EXPECT_GT(p.paintAlpha(), 0);
}

TEST(Confetti, BurstsRelaunchAfterTheirLifetimeAndRainWhenItLeaves) {
  auto u = seeded(13);
  const engine::ui::Size area{100000, 100000};  // nothing leaves this area
  auto burst = CelebrationConfettiPiece::launch(area, CelebrationConfettiKind::burst, u);
  // 262 steps of 0.016 s make 4.192 s and the burst is still alive. Two more bring it to 4.224 s,
  // past its lifetime. The area is huge so that age alone can end it.
  for (int i = 0; i < 262; ++i) burst.advance(area, u, 0.016);  // 4.19 s
  EXPECT_GT(burst.age, 4.0);
  burst.advance(area, u, 0.016);
  burst.advance(area, u, 0.016);
  // Relaunched from the burst point, waiting out a short delay.
  EXPECT_LT(burst.age, 0.1);
  EXPECT_NEAR(burst.y, 0.36 * area.height, 8);
  auto rain = CelebrationConfettiPiece::launch({200, 100}, CelebrationConfettiKind::rain, u, 0, true);
  rain.y = 127;
  // In 0.02 s a speed of 100 moves the piece 2 down, from 127 to 129, just over the limit of 128.
  // The zero delay lets it move in this very frame.
  rain.vy = 100;
  rain.delay = 0;
  rain.advance({200, 100}, u, 0.02);  // past 100 + 28
  EXPECT_LT(rain.y, 0);               // back above the top
}

TEST(Confetti, DamageCoversWhereEachPieceWasAndIsInAFewSmallBoxes) {
  CelebrationConfettiShow show(seeded(17));
  const engine::ui::Size area{1280, 720};
  show.layout(area);
  auto surface = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(surface);
  double t = 0;
  show.onTick(t);
  // A rectangle counts as covered when one box holds all of it. One split between two boxes fails,
  // which makes the check stricter than the drawing needs.
  auto covered = [](const std::vector<engine::ui::Rect>& rects, const engine::ui::Rect& r) {
    for (const auto& d : rects)
      if (d.left <= r.left && d.top <= r.top && d.right >= r.right && d.bottom >= r.bottom) return true;
    return false;
  };
  // 120 frames at 60 a second are two seconds of the show, long enough for the delayed bursts to
  // start and spread.
  for (int frame = 0; frame < 120; ++frame) {
    show.paint(canvas);
    // The old places have to be gathered before the tick moves the pieces. Those still waiting or
    // fully transparent draw nothing, so they need no damage.
    std::vector<engine::ui::Rect> before;
    for (const auto& p : show.pieces())
      if (p.delay <= 0 && p.paintAlpha() > 0) before.push_back(CelebrationConfettiShow::paintBounds(p));
    t += 1.0 / 60;
    show.onTick(t);
    std::vector<engine::ui::Rect> damage;
    show.damage(damage);
    ASSERT_LE(damage.size(), CelebrationConfettiShow::kDamageBoxes);
    // Overlapping boxes are added twice, so the sum can only overstate the area to redraw.
    double total = 0;
    for (const auto& d : damage) total += d.width() * d.height();
    // A quarter of the screen at most, where one box per piece would be a tenth.
    EXPECT_LT(total, 0.25 * area.width * area.height) << frame;
    // An old place left out would keep a stale piece on the screen; a new place left out would cut
    // off the piece drawn there.
    for (const auto& r : before) EXPECT_TRUE(covered(damage, r)) << "an old place, frame " << frame;
    for (const auto& p : show.pieces()) {
      if (p.delay <= 0 && p.paintAlpha() > 0) {
        EXPECT_TRUE(covered(damage, CelebrationConfettiShow::paintBounds(p))) << "a new place, frame " << frame;
      }
    }
  }
  // A spinning strip never leaves its box.
  CelebrationConfettiPiece strip;
  strip.width = 16;
  strip.height = 5.5;
  strip.x = 100;
  strip.y = 50;
  const auto b = CelebrationConfettiShow::paintBounds(strip);
  // The diagonal is the widest a turning strip can get: hypot(16, 5.5) is about 16.92, and with
  // the margin of 4 the box is about 20.92 wide at any angle.
  EXPECT_NEAR(b.width(), std::hypot(16, 5.5) + 4, 1e-9);
}

namespace {

// `none` leaves the bare ground, the reference that tells which pixels the confetti changed.
enum class ConfettiDraw { none, painted, recorded };

// A frame of `show` over a striped ground, `scale` device pixels a unit,
// inside `clip` (device pixels) when it is not empty. Recorded, the pieces
// are drawn shape by shape and played back; painted, they come as pixels.
engine::gfx::Image confettiFrame(const CelebrationConfettiShow& show, double scale, engine::ui::Rect clip,
                                 ConfettiDraw how) {
  const engine::ui::Size area = show.size();
  auto img = engine::gfx::Image::create(int(area.width * scale), int(area.height * scale));
  engine::gfx::Canvas c(img);
  c.drawColor(engine::gfx::Color(0xFF203040));
  engine::gfx::Paint stripe = engine::gfx::Paint::fill(engine::gfx::Color(0xFFB0B8A0));
  // The stripes are drawn before the clip and the scale are set, so the ground is the same in all
  // three ways of drawing, outside the clip too.
  for (int x = 0; x < img.width(); x += 24) c.drawRect(engine::ui::Rect::fromLTWH(x, 0, 7, img.height()), stripe);
  // The clip has to come before the scale, since it is given in device pixels and would otherwise
  // be scaled as well.
  if (!clip.isEmpty()) c.clipRect(clip);
  c.scale(scale);
  if (how == ConfettiDraw::recorded) {
    engine::gfx::PictureRecorder rec;
    show.paint(rec.beginRecording());
    rec.endRecording().playback(c);
  } else if (how == ConfettiDraw::painted) {
    show.paint(c);
  }
  return img;
}

// The largest difference of any channel between two pixels.
int confettiChannelDifference(uint32_t a, uint32_t b) {
  // Alpha is compared like the colours. For 0xFF203040 and 0xFF203548 the channels differ by 0, 0,
  // 5 and 8, so the result is 8. The cast to int comes before the subtraction, which would
  // otherwise wrap around below zero.
  int diff = 0;
  for (int shift = 0; shift < 32; shift += 8)
    diff = std::max(diff, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return diff;
}

}  // namespace

TEST(Confetti, PiecesLookAsTheirShapesDrawnOneByOne) {
  // A rain strip takes twelve draws, its place the ninth and tenth: 0.5 for
  // every other one stands the strips upright (a quarter turn, no spin).
  auto upright = [n = std::make_shared<int>(0)] {
    // The counter sits behind a shared pointer, so copies of the function go on counting together.
    // The multiplier spreads the places: draw 8 gives about 0.944 and draw 9 about 0.562.
    const int i = (*n)++;
    return i % 12 == 8 || i % 12 == 9 ? std::fmod(i * 0.6180339887, 1.0) : 0.5;
  };
  struct Case {
    const char* name;
    ConfettiRandom random;
    double scale;
    engine::ui::Rect clip;
    int frames;
  } cases[] = {
      {"seeded", seeded(23), 1, {}, 30},
      {"seeded at two pixels a unit", seeded(29), 2, {}, 30},
      {"seeded in a clip", seeded(31), 1, {40, 30, 210, 150}, 30},
      {"upright pieces", upright, 1, {}, 5},
  };
  for (auto& k : cases) {
    CelebrationConfettiShow show(k.random);
    show.layout({320, 200});
    double t = 0;
    show.onTick(t);
    for (int frame = 0; frame < k.frames; ++frame) {
      t += 1.0 / 60;
      show.onTick(t);
    }
    // No tick comes between the three frames, so they show the same moment and differ just in how
    // the pieces were drawn.
    const auto painted = confettiFrame(show, k.scale, k.clip, ConfettiDraw::painted);
    const auto drawn = confettiFrame(show, k.scale, k.clip, ConfettiDraw::recorded);
    const auto ground = confettiFrame(show, k.scale, k.clip, ConfettiDraw::none);
    int worst = 0, shown = 0, off = 0;
    for (int y = 0; y < painted.height(); ++y) {
      for (int x = 0; x < painted.width(); ++x) {
        const uint32_t a = painted.premultipliedPixel(x, y), b = drawn.premultipliedPixel(x, y);
        const int diff = confettiChannelDifference(a, b);
        worst = std::max(worst, diff);
        off += diff > 8;
        shown += a != ground.premultipliedPixel(x, y);
        // The centre of the pixel decides: with the clip ending at 210, pixel 209 has its centre
        // at 209.5 and is inside, while 210 is outside and must still be bare ground.
        if (!k.clip.isEmpty() && !k.clip.contains({x + 0.5, y + 0.5})) {
          ASSERT_EQ(a, ground.premultipliedPixel(x, y)) << k.name << ": outside the clip at " << x << "," << y;
        }
      }
    }
    // Without this, a show that draws nothing would pass, as two empty frames are equal. It also
    // keeps the limit below at 2 or more.
    EXPECT_GT(shown, 100) << k.name;
    // A smoothed edge may differ by a few levels, seldom by more; a piece
    // out of place, turned the other way or of another size by many.
    EXPECT_LE(worst, 20) << k.name;
    // Fewer than one changed pixel in fifty may differ by more than 8 levels: with 5000 shown, up
    // to 99.
    EXPECT_LT(off, shown / 50) << k.name;
  }
}
