// The timed chips' rules: which buff, status and effect chips a reading of
// the character gives, their labels, sweeps and tooltips, and the passive
// cooldown tracker that feeds them.
#include <gtest/gtest.h>

#include "components/ui/ingame/status_chips.h"
#include "sim/combat/combat_timers.h"

using namespace vorthune;

namespace {

// Reduces the chips to their ids, so one comparison checks the order and also fails on a missing
// or extra chip.
std::vector<std::string> chipIds(const HudStatusReadout& r) {
  std::vector<std::string> out;
  for (const auto& c : crowdControlChips(r)) out.push_back(c.id);
  return out;
}

// The result points into `chips` and lives only as long as that vector. A call on a temporary list
// may therefore only compare the result with nullptr, as the momentum test does at its end.
const HudEffectChip* chip(const std::vector<HudEffectChip>& chips, const std::string& id) {
  for (const auto& c : chips)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

TEST(ActiveBuffEntries, ShieldComesFirstAndImmunityCountsOnlyWithoutTheToggle) {
  using K = ActiveBuffHudKind;
  // With the toggle on, both entries come without a countdown, so their seconds are nullopt rather
  // than 0.
  EXPECT_EQ(activeBuffHudEntries(true, true, 0),
            (std::vector<ActiveBuffHudEntry>{{K::magicShield, std::nullopt}, {K::denyDeath, std::nullopt}}));
  // The toggle on hides the immunity countdown.
  EXPECT_EQ(activeBuffHudEntries(true, false, 1.5), (std::vector<ActiveBuffHudEntry>{{K::denyDeath, std::nullopt}}));
  // Without the toggle the same kind carries its remaining time, and labels round up: 1.2 s reads
  // "2s".
  auto immune = activeBuffHudEntries(false, false, 1.2);
  ASSERT_EQ(immune.size(), 1u);
  EXPECT_EQ(immune[0].kind, K::denyDeath);
  EXPECT_EQ(hudSecondsLabel(*immune[0].seconds), "2s");
  EXPECT_EQ(activeBuffTooltip("Deny Death", immune[0].seconds), "Deny Death (2s)");
  EXPECT_EQ(activeBuffTooltip("Magic Shield", std::nullopt), "Magic Shield");
  EXPECT_TRUE(activeBuffHudEntries(false, false, 0).empty());
}

TEST(AmmoRow, RingsShowTheirWearAndTheGapOnlyFollowsAmmunition) {
  HudStatusReadout r;
  // 3600 s without live wear gives "60m", and a live 44.2 s gives "45s" in place of the 3600. The
  // third ring has a total of 0 and is skipped even though it has 30 s of live wear.
  r.rings = {HudRingWear{std::nullopt, 3600, std::nullopt},  // no live wear: the catalogue's
             HudRingWear{std::nullopt, 3600, 44.2},          // rounded up
             HudRingWear{std::nullopt, 0, 30}};              // does not wear
  auto row = ammoHudRow(r);
  EXPECT_FALSE(row.ammoChip);
  EXPECT_EQ(row.ringLabels, (std::vector<std::string>{"60m", "45s"}));
  // `ringIndex` holds positions in `r.rings`, one for each label, so a label can be traced back to
  // its ring after others are skipped.
  EXPECT_EQ(row.ringIndex, (std::vector<size_t>{0, 1}));
  r.ammoCount = 12;
  EXPECT_TRUE(ammoHudRow(r).ammoChip);
  HudStatusReadout spent;
  // A live wear of 0 is not the same as no live wear: it does not fall back to the 3600, and the
  // ring drops out. With no ammunition either, the whole row is empty.
  spent.rings = {HudRingWear{std::nullopt, 3600, 0}};
  EXPECT_TRUE(ammoHudRow(spent).empty());
}

TEST(AmmoRow, WearFormatSwitchesToWholeMinutes) {
  // From 60 s on, the minutes are rounded down, so 119 s is still "1m". Hours are not used: 3600 s
  // stays "60m".
  const std::pair<int64_t, const char*> cases[] = {{45, "45s"}, {59, "59s"}, {60, "1m"}, {119, "1m"}, {3600, "60m"}};
  for (auto [s, want] : cases) EXPECT_EQ(formatRingWear(s), want) << s;
}

TEST(StatusChips, FightStatusSweepRestartsForTheLastTwoMinutes) {
  struct Case {
    double seconds;
    double progress;
    const char* clock;
  };
  // Above 120 s the sweep is a share of 900 s, so 121 s gives about 0.13. At 120 s the scale
  // becomes 120 s and the sweep is full again, then 45 s gives 0.375. The clock drops its minutes
  // below 60 s.
  const Case cases[] = {{300, 300.0 / 900, "5:00"}, {121, 121.0 / 900, "2:01"}, {120, 1.0, "2:00"},
                        {754, 754.0 / 900, "12:34"}, {45, 45.0 / 120, "45s"},  {0, 0.0, "0s"}};
  for (const auto& c : cases) {
    EXPECT_NEAR(FightStatusAuthority::cooldownProgress(c.seconds), c.progress, 1e-9) << c.seconds;
    EXPECT_EQ(fightStatusClock(c.seconds), c.clock) << c.seconds;
  }
  EXPECT_EQ(fightStatusTooltip(754), "Fight status — cannot warp, change zones, or log out (12:34)");
}

TEST(StatusChips, CombatStatusIsFullWhileTargetedAndAsksToWaitOtherwise) {
  // While targeted, the seconds do not matter: 2 s left still gives a full sweep.
  EXPECT_EQ(combatStatusChipProgress(2, true), 1.0);
  EXPECT_EQ(combatStatusTooltip(7, true), "Combat status — Cannot log out while a monster is targeting you.");
  // Once untargeted, the sweep follows the time left: 5 s is half, so a full sweep stands for 10
  // s.
  EXPECT_NEAR(combatStatusChipProgress(5, false), 0.5, 1e-9);
  EXPECT_EQ(combatStatusTooltip(0.2, false),
            "Combat status — Cannot log out yet. Wait 1s after monsters stop targeting you.");
  EXPECT_EQ(combatStatusChipProgress(0, false), 0.0);
}

TEST(CrowdControlChips, NothingActiveGivesNoChip) { EXPECT_TRUE(crowdControlChips(HudStatusReadout{}).empty()); }

TEST(CrowdControlChips, TimedEffectsComeInTheirFixedOrder) {
  // The fields are filled in another order than the expected ids, and the order can only come from
  // `crowdControlChips`.
  HudStatusReadout r;
  r.nightDashSeconds = 3;
  r.stunSeconds = 0.4;  // a freeze runs on the same timer
  r.stunProtectionSeconds = 12;
  r.snareSeconds = 2;
  r.slowSeconds = 1;
  r.shadowStepBoostSeconds = 5;
  EXPECT_EQ(chipIds(r), (std::vector<std::string>{"stunProtection", "stun", "slow", "snare", "shadowStep", "nightDash"}));
  auto chips = crowdControlChips(r);
  EXPECT_EQ(chip(chips, "stun")->glyph, "bolt");
  // 0.4 s rounds up, so a running effect does not read "0s".
  EXPECT_EQ(chip(chips, "stun")->label, "1s");
  EXPECT_FALSE(chip(chips, "stun")->tooltip);
}

TEST(CrowdControlChips, StalkFocusLingersAfterStalkingEnds) {
  // While stalking, the focus chip shows only its bonus. Afterwards the same bonus stays with its
  // linger time added, 3.2 s rounded up to 4.
  HudStatusReadout r;
  r.stalkActive = true;
  r.stalkFocusBonus = 0.6;
  auto chips = crowdControlChips(r);
  EXPECT_EQ(chip(chips, "stalk")->label, "∞");
  EXPECT_EQ(chip(chips, "stalkFocus")->label, "+60%");
  r.stalkActive = false;
  r.stalkFocusLingerSeconds = 3.2;
  chips = crowdControlChips(r);
  EXPECT_EQ(chip(chips, "stalk"), nullptr);
  EXPECT_EQ(chip(chips, "stalkFocus")->label, "+60% 4s");
}

TEST(CrowdControlChips, MomentumAndFinalTrapCarryTheirTooltips) {
  HudStatusReadout r;
  // The percentage is rounded to a whole number, 12.5 to 13, while seconds round up, 2.1 to 3 and
  // 9.5 to 10. The limits of 10 stacks and 20 charges are not part of the readout.
  r.momentumStacks = 3;
  r.momentumPercent = 12.5;
  r.momentumSeconds = 2.1;
  r.finalTrapActive = true;
  r.finalTrapCharges = 7;
  r.finalTrapSeconds = 9.5;
  auto chips = crowdControlChips(r);
  EXPECT_EQ(chip(chips, "momentum")->label, "x3 +13%");
  EXPECT_EQ(*chip(chips, "momentum")->tooltip, "Momentum: 3/10 stacks, +13% damage on the same target (3s)");
  EXPECT_EQ(chip(chips, "finalTrap")->label, "7/20");
  EXPECT_EQ(*chip(chips, "finalTrap")->tooltip, "Final Trap: 7/20 charges on your most charged target (10s)");
  // Momentum needs both a stack and time left.
  r.momentumSeconds = 0;
  // The three stacks are still set, so the missing time alone removes the chip.
  EXPECT_EQ(chip(crowdControlChips(r), "momentum"), nullptr);
}

TEST(CrowdControlChips, RitesThenPassiveCooldownsWithTheirClock) {
  HudStatusReadout r;
  r.rites = {{"kindle", "3", "Kindle: 3 stacks"}};
  // Each entry is the passive, its remaining seconds and its total. The clock rounds up before it
  // splits off minutes: 59.2 s becomes 60 and reads "1:00", not "0:60".
  r.passiveCooldowns = {{UniquePassiveCooldown::lastStand, 75, 90}, {UniquePassiveCooldown::bulwark, 59.2, 60}};
  auto chips = crowdControlChips(r);
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[0].id, "rite:kindle");
  EXPECT_EQ(chips[0].glyph, "flame");
  EXPECT_EQ(chips[1].label, "1:15");
  EXPECT_EQ(chips[2].label, "1:00");
  EXPECT_NE(chips[1].tooltip->find(" on cooldown: "), std::string::npos);
  EXPECT_NE(chips[1].tooltip->find(" again in 1:15"), std::string::npos);
}

TEST(PassiveCooldownTracker, KeepsTheTotalAtLeastTheRemainingTime) {
  PassiveCooldownTracker t;
  // The arguments are the passive's key, the remaining seconds and the total. A total of 0 is
  // below the 30 s left, so it is raised to 30.
  t.apply("last_stand", 30, 0);
  auto a = t.active();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].passive, UniquePassiveCooldown::lastStand);
  EXPECT_EQ(a[0].totalSeconds, 30);
  // A second event replaces both times.
  t.apply("last_stand", 10, 50);
  // `a` is a copy, so it has to be read again to see the second event.
  a = t.active();
  EXPECT_EQ(a[0].remainingSeconds, 10);
  EXPECT_EQ(a[0].totalSeconds, 50);
}

TEST(PassiveCooldownTracker, EndsCooldownsByEventOrByTime) {
  PassiveCooldownTracker t;
  t.apply("bulwark", 0, 20);  // over already: nothing
  t.apply("no_such_passive", 20, 20);
  EXPECT_TRUE(t.active().empty());
  t.apply("bulwark", 5, 20);
  t.apply("last_stand", 8, 20);
  // Ticks of zero or less change nothing. The 3 s checked further down confirm it: 8 - 5, with no
  // second added back by the -1.
  t.tick(0);
  t.tick(-1);
  EXPECT_EQ(t.active().size(), 2u);
  t.tick(5);  // bulwark reaches 0 exactly and goes
  ASSERT_EQ(t.active().size(), 1u);
  EXPECT_NEAR(t.active()[0].remainingSeconds, 3, 1e-9);
  // An event with no time left ends a cooldown that is still running.
  t.apply("last_stand", 0, 0);
  EXPECT_TRUE(t.active().empty());
  t.apply("bulwark", 5, 20);
  t.apply("last_stand", 8, 20);
  t.tick(1000);
  EXPECT_TRUE(t.active().empty());
}

TEST(PassiveCooldownTracker, ListsInDeclarationOrderWhateverTheArrival) {
  PassiveCooldownTracker t;
  // The arrival order differs from the expected one, so a tracker that listed by arrival would
  // fail here.
  t.apply("bulwark", 5, 5);
  t.apply("mana_rebound", 5, 5);
  t.apply("last_stand", 5, 5);
  std::vector<UniquePassiveCooldown> order;
  for (const auto& s : t.active()) order.push_back(s.passive);
  EXPECT_EQ(order, (std::vector<UniquePassiveCooldown>{UniquePassiveCooldown::lastStand, UniquePassiveCooldown::bulwark,
                                                       UniquePassiveCooldown::manaRebound}));
}

TEST(HudStatusReading, AReaderThatThrowsBeforeTheWorldShowsNothing) {
  // The reader is shared by the whole process, so it is kept here and put back at the end for the
  // tests that follow.
  auto saved = hudStatusReader();
  hudStatusReader() = nullptr;
  EXPECT_FALSE(readHudStatus());
  hudStatusReader() = []() -> HudStatusReadout {
    throw std::logic_error("EquipmentStateManager.character used before world init");
  };
  EXPECT_FALSE(readHudStatus());
  hudStatusReader() = saved;
}
