// Hit counters, charges and cooldowns of unique abilities.
#include <gtest/gtest.h>

#include "sim/combat/combat_state.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/unique_passive_cooldowns.h"
#include "sim/progression/unique_proc_state.h"
#include "sim/protocol/event_combat.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

TEST(UniqueProcStateTest, EveryThirdHitFiresAndZeroRestarts) {
  CombatWorldState combat;  // the one home of the every-N-th counters
  std::vector<bool> fired;
  for (int i = 0; i < 6; ++i) fired.push_back(combat.registerEveryNth("p", "thunderclap", 3));
  EXPECT_EQ(fired, (std::vector<bool>{false, false, true, false, false, true}));
  // Leaves a count of 1 behind, and the call with 0 must clear it. Had the 1 survived, the next
  // hit at every 2nd would be the second and would fire.
  combat.registerEveryNth("p", "thunderclap", 3);
  EXPECT_FALSE(combat.registerEveryNth("p", "thunderclap", 0));
  EXPECT_FALSE(combat.registerEveryNth("p", "thunderclap", 2));  // counting from 0 again

  UniqueAccessoryProcState s;
  std::vector<bool> kindle;
  for (int i = 0; i < 6; ++i) kindle.push_back(s.registerKindleHit("p", 3));
  // The kindle counter lives in another object but must keep the same rhythm: hits 3 and 6 fire.
  EXPECT_EQ(kindle, fired);
  EXPECT_TRUE(s.registerKindleHit("p", 1));
}

TEST(UniqueProcStateTest, StaticRechargesAndLeaversLoseTheirStateButNotTheirCooldowns) {
  UniqueAccessoryProcState s;
  // A charge is there from the start. Using it begins a recharge of 3 seconds, and until that is
  // over the next attempt fails.
  EXPECT_TRUE(s.consumeStaticCharge("p", 3));
  EXPECT_FALSE(s.consumeStaticCharge("p", 3));
  auto everyone = [](const std::string&) { return true; };
  // A tick of 0 seconds must not give the charge back; only elapsed time does. The tick of exactly
  // 3 below is enough, so the end of the recharge counts as charged.
  s.tick(everyone, 0);
  EXPECT_FALSE(s.staticCharged("p"));
  s.tick(everyone, 3);
  EXPECT_TRUE(s.staticCharged("p"));

  // The 4 second buff belongs to the actor "p", the 60 second cooldown to the account "acct". That
  // split decides what survives when the actor leaves.
  s.armLastStand("acct", "p", 4, 60);
  s.armRebirth("acct", 90);
  s.rememberDeadeyeTarget("p", uniqueMonsterTargetKey(7));
  s.registerKindleHit("p", 5);
  // The predicate says who is still present. With p gone his buff, deadeye target and kindle count
  // are dropped, while the account cooldowns lose just the second that passed: 60 to 59 and 90 to
  // 89.
  s.tick([](const std::string&) { return false; }, 1);  // p left the world
  EXPECT_DOUBLE_EQ(s.lastStandBuffRemaining("p"), 0);
  EXPECT_TRUE(s.isNewDeadeyeTarget("p", "m:7"));
  // One hit was counted before p left. Had it been kept, this would be the second of two and would
  // fire.
  EXPECT_FALSE(s.registerKindleHit("p", 2)) << "the kindle count restarted";
  EXPECT_DOUBLE_EQ(s.lastStandCooldownRemaining("acct"), 59);
  EXPECT_DOUBLE_EQ(s.rebirthCooldownRemaining("acct"), 89);
  // Raising never shortens: 30 is less than the 89 left, so 89 stays.
  s.raiseRebirthCooldown("acct", 30);
  EXPECT_DOUBLE_EQ(s.rebirthCooldownRemaining("acct"), 89);
}

TEST(UniqueProcStateTest, PassiveKeysAndLabels) {
  EXPECT_EQ(unique_passive_cooldown::tryParse("mana_rebound"), UniquePassiveCooldown::manaRebound);
  // The enumerator's name is not its key; the events further down call this passive "static".
  EXPECT_FALSE(unique_passive_cooldown::tryParse("static_charge"));
  EXPECT_FALSE(unique_passive_cooldown::persistent(UniquePassiveCooldown::staticCharge));
  EXPECT_EQ(momentumHudLabel(0, 50), "");
  // The percentage is rounded to a whole number, 249.6 to 250. With no stacks the label is empty,
  // as checked above.
  EXPECT_EQ(momentumHudLabel(10, 249.6), "x10 +250%");
  EXPECT_EQ(uniqueActorTargetKey("p"), "a:p");
}

}  // namespace
}  // namespace vorthune

// Saved ready times of the persistent passives become running cooldowns when
// a world takes the character over.
namespace vorthune::unique_passive_cooldowns_test {

// Handed to restoreSaved as the present moment, so the remaining times come out exact and do not
// depend on the clock.
constexpr int64_t kNowMs = 1'800'000'000'000;

// Saved times are epoch milliseconds: 45.5 becomes 45500 ms after kNowMs, and a negative argument
// gives a time already passed.
codec::WireTime inSeconds(double s) { return codec::WireTime::fromEpochMs(kNowMs + int64_t(s * 1000)); }

// The pointer a leads into the world w of the same object, so a World must not be copied: the copy
// would still point at the first one's actor.
struct World {
  HeadlessDungeonState w;
  HeadlessActor* a = nullptr;
  std::string key;
  World() {
    w.addActor(HeadlessActor("hero", 100, 32, 32));
    a = w.actorState("hero");
    key = UniqueItemRules::accountKey(*a);
    // Stands in for worn gear: the hero has no ring, and 120 is the gear's length wherever a test
    // compares against it.
    w.rules.rebirthCooldownSeconds = [](const HeadlessActor&) { return 120.0; };
  }
};

TEST(UniquePassiveCooldownsTest, SavedTimesRunOnOrAreDropped) {
  World t;
  // A cooldown with 50 seconds left is already running. The saved 300 is longer and replaces it.
  t.w.rebirthReadyAt.set(t.key, t.w.worldSeconds + 50);
  t.a->passiveCooldownReadyAt.set("rebirth", inSeconds(300));
  t.a->passiveCooldownReadyAt.set("last_stand", inSeconds(7200));  // no cooldown lasts two hours
  t.a->passiveCooldownReadyAt.set("mana_rebound", inSeconds(-1));  // passed
  t.a->passiveCooldownReadyAt.set("static", inSeconds(-1));        // not saved by its rule: left alone
  t.a->passiveCooldownReadyAt.set("p1", inSeconds(30));            // no passive: left alone
  const auto restored = UniquePassiveCooldowns::restoreSaved(t.w, *t.a, kNowMs);
  EXPECT_TRUE(restored.droppedAny);
  EXPECT_EQ(restored.running, std::vector<UniquePassiveCooldown>{UniquePassiveCooldown::rebirth});
  // The world keeps ready times in its own seconds, so the time left is the difference from
  // worldSeconds.
  EXPECT_DOUBLE_EQ(*t.w.rebirthReadyAt.find(t.key) - t.w.worldSeconds, 300);
  EXPECT_TRUE(t.w.uniqueAccessoryProcs.lastStandReady(t.key));
  // Restoring does not use up an entry: rebirth stays saved while it runs, and only the two
  // dropped keys are gone.
  EXPECT_EQ(t.a->passiveCooldownReadyAt.keys(), (std::vector<std::string>{"rebirth", "static", "p1"}));

  // The HUD hears of the running one, drawn against the longer of the gear's
  // length and what is left.
  const SimEvents told = UniquePassiveCooldowns::activeEventsFor(t.w, *t.a);
  ASSERT_EQ(told.size(), 1u);
  // The cast is unchecked and relies on activeEventsFor returning nothing but passive cooldown
  // events.
  const auto& e = static_cast<const UniquePassiveCooldownEvent&>(*told[0]);
  EXPECT_EQ(e.passive, "rebirth");
  EXPECT_DOUBLE_EQ(e.remainingSeconds, 300);
  // The longer of the gear's 120 and the 300 left, so the bar never starts beyond full.
  EXPECT_DOUBLE_EQ(e.totalSeconds, 300);
  EXPECT_EQ(e.readyAt, inSeconds(300));

  // A longer running cooldown is never cut by an earlier saved time.
  t.a->passiveCooldownReadyAt.set("rebirth", inSeconds(20));
  // A saved time of 20 seconds is still ahead, so it is not dropped, yet it must not replace the
  // 300 already running.
  EXPECT_FALSE(UniquePassiveCooldowns::restoreSaved(t.w, *t.a, kNowMs).droppedAny);
  EXPECT_DOUBLE_EQ(*t.w.rebirthReadyAt.find(t.key) - t.w.worldSeconds, 300);
}

// The login tells every running passive in the passives' order, the Static
// recharge from the combat rules, against the gear's length when longer.
TEST(UniquePassiveCooldownsTest, TheRunningOnesAreToldInOrder) {
  World t;
  CombatWorldState combat;
  EXPECT_TRUE(UniquePassiveCooldowns::activeEventsFor(t.w, *t.a, &combat).empty()) << "nothing runs";
  // Last Stand and Rebirth are filed under the account key, the Static recharge below under the
  // actor's id.
  t.w.uniqueAccessoryProcs.armLastStand(t.key, "hero", 0, 40);
  t.w.rebirthReadyAt.set(t.key, t.w.worldSeconds + 30);
  combat.staticRecharge.set("hero", 2.5);
  const SimEvents told = UniquePassiveCooldowns::activeEventsFor(t.w, *t.a, &combat);
  ASSERT_EQ(told.size(), 3u);
  struct Want {
    const char* passive;
    double remaining, total;
  };
  // Rebirth has 30 left but is drawn against the gear's 120.
  const Want want[] = {{"rebirth", 30, 120}, {"last_stand", 40, 40}, {"static", 2.5, 5}};
  for (size_t i = 0; i < told.size(); ++i) {
    const auto& e = static_cast<const UniquePassiveCooldownEvent&>(*told[i]);
    EXPECT_EQ(e.passive, want[i].passive);
    EXPECT_DOUBLE_EQ(e.remainingSeconds, want[i].remaining) << want[i].passive;
    EXPECT_DOUBLE_EQ(e.totalSeconds, want[i].total) << want[i].passive;
    EXPECT_FALSE(e.readyAt) << "nothing saved";
  }
  EXPECT_EQ(UniquePassiveCooldowns::activeEventsFor(t.w, *t.a, nullptr).size(), 2u) << "no combat rules, no Static";
}

TEST(UniquePassiveCooldownsTest, ARestoredRebirthHoldsOffTheNextKillingBlow) {
  World t;
  t.a->passiveCooldownReadyAt.set("rebirth", inSeconds(90));
  // Has to come before the blow, since the saved 90 seconds hold nothing off until they are a
  // running cooldown in this world.
  UniquePassiveCooldowns::restoreSaved(t.w, *t.a, kNowMs);
  EXPECT_EQ(t.w.applyActorHit("hero", 500)->hp, 0) << "a restart must not give the rebirth back";

  World fresh;
  EXPECT_EQ(fresh.w.applyActorHit("hero", 500)->hp, 1) << "with nothing saved it fires";
}

TEST(UniquePassiveCooldownsTest, LastStandRunsOnItsAccountTimer) {
  World t;
  t.a->passiveCooldownReadyAt.set("last_stand", inSeconds(45.5));
  t.a->passiveCooldownReadyAt.set("mana_rebound", inSeconds(12));  // no forge rites here: kept saved, untold
  const auto restored = UniquePassiveCooldowns::restoreSaved(t.w, *t.a, kNowMs);
  // An entry that cannot run here is not a dropped one: mana_rebound stays saved and out of the
  // running list.
  EXPECT_FALSE(restored.droppedAny);
  EXPECT_EQ(restored.running, std::vector<UniquePassiveCooldown>{UniquePassiveCooldown::lastStand});
  EXPECT_DOUBLE_EQ(t.w.uniqueAccessoryProcs.lastStandCooldownRemaining(t.key), 45.5);
  EXPECT_FALSE(t.w.uniqueAccessoryProcs.lastStandReady(t.key));
  EXPECT_TRUE(t.a->passiveCooldownReadyAt.contains("mana_rebound"));
  const SimEvents told = UniquePassiveCooldowns::activeEventsFor(t.w, *t.a);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(static_cast<const UniquePassiveCooldownEvent&>(*told[0]).passive, "last_stand");
}

}  // namespace vorthune::unique_passive_cooldowns_test
