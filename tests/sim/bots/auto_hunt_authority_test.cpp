// Offline hunts on a server world: starting and its base point, sleep and
// the 8 h end, the player's takeover, the order of the hunters' intents, the
// walk under the shared budget, and what the server's view lets the brain
// see (monsters in range, party members, potions).
#include <gtest/gtest.h>

#include "support/item_rows.h"
#include "../monsters/monster_fixture.h"
#include "imports/item_balance.h"
#include "sim/bots/auto_hunt_authority.h"
#include "sim/path_search.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_movement.h"
#include "sim/listed_party.h"

namespace vorthune {
namespace {

using monster_test::all;
using monster_test::kFloor;

class OfflineHunt : public monster_test::MonsterWorld {
 protected:
  // Leaving out the base sends the intent without one, and the hunt is then based on the hunter's
  // own tile.
  SimEvents start(const std::string& id, std::optional<AutoHuntBasePoint> base = std::nullopt,
                  AutoHuntSettings settings = {}) {
    StartOfflineAutoHuntIntent i;
    i.actorId = id;
    i.base = base;
    i.settings = std::move(settings);
    return AutoHuntAuthority::applyStart(i, w);
  }
  std::vector<SimIntentPtr> decide() {
    // decideAll spends from this budget, so it is refilled before each call; otherwise path
    // searches of an earlier decision would leave less for the next one.
    budget.remaining = PathFrameBudget::kSimStep;
    return AutoHuntAuthority::decideAll(w, budget);
  }
  static std::vector<SimIntentKind> kinds(const std::vector<SimIntentPtr>& intents) {
    std::vector<SimIntentKind> out;
    for (const auto& i : intents) out.push_back(i->kind());
    return out;
  }
  // The row goes into the item table behind a static accessor, which outlives the test, so the id
  // is noted for TearDown to take out again.
  void potion(int64_t id, int64_t hp, int64_t mana) {
    ItemBalanceData::byId().set(id, test::itemRow(id, ItemKind::healing, 1, hp, mana));
    potions.push_back(id);
  }
  void TearDown() override {
    for (int64_t id : potions) ItemBalanceData::byId().erase(id);
  }
  std::vector<int64_t> potions;
};

TEST_F(OfflineHunt, StartBasesTheHuntNearTheHunterOnly) {
  openFloor(80, 80, 1);
  player("p", 40, 50, 1);
  const SimEvents e = start("p");
  ASSERT_EQ(e.size(), 1u);
  const auto started = eventAs<AutoHuntOfflineStartedEvent>(e.front());
  ASSERT_TRUE(started);
  EXPECT_EQ(started->actorId, "p");
  EXPECT_EQ(started->seconds, 28800);
  const AutoHuntSession* s = w.autoHuntSessions.find("p");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->run.base, (AutoHuntBasePoint{1, 40, 50}));
  // The world clock still stands at 0, so the end equals the full length of 8 x 3600 = 28800
  // seconds.
  EXPECT_EQ(s->endsAt, 28800);

  struct Case {
    AutoHuntBasePoint asked, kept;
  };
  // The limit is measured per axis, not in a straight line: (70, 20) is 30 tiles off both ways
  // from (40, 50), about 42 diagonally, and is still kept. A base that is too far or on another
  // floor is replaced by the hunter's tile, and the start itself goes through.
  const Case cases[] = {
      {{1, 71, 50}, {1, 40, 50}},  // 31 tiles off
      {{1, 70, 20}, {1, 70, 20}},  // exactly 30
      {{2, 41, 50}, {1, 40, 50}},  // another floor
  };
  for (const Case& c : cases) {
    start("p", c.asked);
    EXPECT_EQ(w.autoHuntSessions.find("p")->run.base, c.kept) << c.asked.tileX;
  }
  // A second start replaces the session in place, with a fresh run.
  w.autoHuntSessions.find("p")->run.lockedTargetId = 9;
  w.worldSeconds = 50;
  AutoHuntSettings other;
  other.targetRangeTiles = 2;
  start("p", std::nullopt, other);
  EXPECT_EQ(w.autoHuntSessions.size(), 1u);
  // Looked up again because the start replaced the session; the pointer from before should not be
  // relied on.
  s = w.autoHuntSessions.find("p");
  EXPECT_EQ(s->settings, other);
  EXPECT_FALSE(s->run.lockedTargetId);
  EXPECT_EQ(s->startedAt, 50);
  // Both times count from the new start: 50 + 28800 = 28850.
  EXPECT_EQ(s->endsAt, 28850);
}

TEST_F(OfflineHunt, DeadUnknownAndVirtualActorsAreRefused) {
  openFloor(12, 12);
  player("dead", 2, 2).hp = 0;
  player("vp-1", 4, 4);
  w.registerVirtualPlayer("vp-1", "x", "x");
  // One id per reason: an actor with no hp, an id without an actor, and an actor registered as a
  // virtual player. All three get the same reason code.
  for (const char* id : {"dead", "nobody", "vp-1"}) {
    const SimEvents e = start(id);
    ASSERT_EQ(e.size(), 1u) << id;
    const auto r = eventAs<AutoHuntOfflineRejectedEvent>(e.front());
    ASSERT_TRUE(r) << id;
    EXPECT_EQ(r->reason, "unavailable");
  }
  EXPECT_TRUE(w.autoHuntSessions.empty());
  // Auto-accept is never set for a bot.
  AutoHuntAuthority::applySetAutoAcceptPartyInvites({.actorId = "vp-1", .enabled = true}, w);
  EXPECT_FALSE(w.autoAcceptsPartyInvites("vp-1"));
}

TEST_F(OfflineHunt, AutoAcceptComesFromTheWishOrTheRunningHunt) {
  openFloor(12, 12);
  player("p", 2, 2);
  EXPECT_FALSE(w.autoAcceptsPartyInvites("p"));
  AutoHuntAuthority::applySetAutoAcceptPartyInvites({.actorId = "p", .enabled = true}, w);
  EXPECT_TRUE(w.autoAcceptsPartyInvites("p"));
  AutoHuntAuthority::applySetAutoAcceptPartyInvites({.actorId = "p", .enabled = false}, w);
  EXPECT_FALSE(w.autoAcceptsPartyInvites("p"));
  AutoHuntSettings s;
  s.autoAcceptPartyInvites = true;
  start("p", std::nullopt, s);
  // The player's own wish was switched off just above, so this yes can only come from the settings
  // of the running hunt.
  EXPECT_TRUE(w.autoAcceptsPartyInvites("p"));
  w.removeActor("p");
  // Removing the actor ends its hunt too, so no session is left for an id that is gone.
  EXPECT_TRUE(w.autoHuntSessions.empty());
}

TEST_F(OfflineHunt, HuntersFallAsleepAtThreeMinutesAndWakeWhenTheHuntEnds) {
  openFloor(12, 12);
  player("p", 2, 2);
  start("p");
  // Just short of the 180 seconds; the limit itself already counts as asleep, as the next step
  // shows.
  w.worldSeconds = 179.95;
  EXPECT_TRUE(AutoHuntAuthority::tickSleep(w).empty());
  EXPECT_FALSE(w.asleepInAutoHunt("p"));
  w.worldSeconds = 180;
  SimEvents e = AutoHuntAuthority::tickSleep(w);
  ASSERT_EQ(all<AutoHuntAsleepEvent>(e).size(), 1u);
  EXPECT_TRUE(all<AutoHuntAsleepEvent>(e)[0]->asleep);
  EXPECT_TRUE(w.asleepInAutoHunt("p"));
  w.worldSeconds = 3600;
  // The event marks the change only: a hunter who is already asleep gives no further one, however
  // long it sleeps.
  EXPECT_TRUE(AutoHuntAuthority::tickSleep(w).empty());
  // The 8 h end removes the session without an event of its own; the wake
  // follows in the same step.
  w.worldSeconds = 28800;
  (void)decide();
  EXPECT_TRUE(w.autoHuntSessions.empty());
  // The sleep mark outlives the session until tickSleep notices the session is gone, so the wake
  // depends on decideAll having run first.
  e = AutoHuntAuthority::tickSleep(w);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_FALSE(all<AutoHuntAsleepEvent>(e).at(0)->asleep);
  EXPECT_FALSE(w.asleepInAutoHunt("p"));

  // A new start of an asleep hunter wakes it (the new session is young).
  w.worldSeconds = 30000;
  start("p");
  // 180 seconds after the start at 30000, so this tick puts the hunter to sleep again.
  w.worldSeconds = 30180;
  (void)AutoHuntAuthority::tickSleep(w);
  // The session now starts at 30180 and has an age of 0, while the sleep mark is still set; the
  // next tick resolves that with a wake.
  start("p");
  e = AutoHuntAuthority::tickSleep(w);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_FALSE(all<AutoHuntAsleepEvent>(e).at(0)->asleep);
}

TEST_F(OfflineHunt, OnlyThePlayersActionsFromThreeSecondsOnTakeOver) {
  openFloor(12, 12);
  player("p", 2, 2);
  start("p");
  const MoveStartIntent move{.actorId = "p", .floorId = kFloor, .fromX = 2, .fromY = 2, .dirX = 1};
  w.worldSeconds = 2;
  // Two seconds after the start even a real move leaves the hunt running; from exactly 3 seconds
  // on it would count.
  EXPECT_FALSE(AutoHuntAuthority::applyPlayerTakeover(w, "p", move));
  EXPECT_TRUE(w.autoHuntSessions.contains("p"));
  w.worldSeconds = 3;
  // Chatting, staying connected and picking a target do not steer the character, so they leave the
  // hunt alone even after the three seconds.
  const SimIntentPtr quiet[] = {makeIntent(ChatIntent{.actorId = "p", .text = "hi"}),
                                makeIntent(HeartbeatIntent{.actorId = "p"}),
                                makeIntent(SetCombatTargetIntent{.actorId = "p", .entityId = 4})};
  for (const SimIntentPtr& i : quiet) EXPECT_FALSE(AutoHuntAuthority::applyPlayerTakeover(w, "p", *i));
  EXPECT_TRUE(w.autoHuntSessions.contains("p"));
  EXPECT_TRUE(AutoHuntAuthority::applyPlayerTakeover(w, "p", AttackEntityIntent{.actorId = "p", .entityId = 4}));
  EXPECT_FALSE(w.autoHuntSessions.contains("p"));
  // The same move that could take over now reports false, since the attack already ended the
  // session and there is nothing left to take over.
  EXPECT_FALSE(AutoHuntAuthority::applyPlayerTakeover(w, "p", move));
}

TEST_F(OfflineHunt, EveryHuntersStrikeComesBeforeAnyHuntersStep) {
  openFloor(30, 12);
  // The walker starts first and its monster is 4 tiles away, while the striker's is on the next
  // tile. Handling one hunter completely before the next would therefore put the step ahead of the
  // strike.
  player("walker", 2, 2);
  player("striker", 20, 5);
  const int64_t far = monster(6, 2);
  const int64_t near = monster(21, 5);
  start("walker");
  start("striker");
  const std::vector<SimIntentPtr> intents = decide();
  // Both target choices come first, then the strike, then the step.
  EXPECT_EQ(kinds(intents), (std::vector<SimIntentKind>{SimIntentKind::setCombatTarget, SimIntentKind::setCombatTarget,
                                                         SimIntentKind::attackEntity, SimIntentKind::moveStart}));
  const auto* strike = static_cast<const AttackEntityIntent*>(intents[2].get());
  EXPECT_EQ(strike->actorId, "striker");
  EXPECT_EQ(strike->entityId, near);
  EXPECT_EQ(strike->element, "physical");
  const auto* step = static_cast<const MoveStartIntent*>(intents[3].get());
  EXPECT_EQ(step->actorId, "walker");
  // The monster stands on the same row to the east, (2, 2) to (6, 2), so the step is purely along
  // x.
  EXPECT_EQ(step->dirX, 1);
  EXPECT_EQ(step->dirY, 0);
  // Among the target choices the hunters keep their starting order, so the first one belongs to
  // the walker.
  EXPECT_EQ(static_cast<const SetCombatTargetIntent*>(intents[0].get())->entityId, far);

  // A hunter who died loses its session at the next decision.
  actor("walker").hp = 0;
  (void)decide();
  EXPECT_FALSE(w.autoHuntSessions.contains("walker"));
  EXPECT_TRUE(w.autoHuntSessions.contains("striker"));
}

TEST_F(OfflineHunt, AWalledInHunterTakesNoStepAndSpendsOnlyItsShare) {
  // The hunter's tile (1, 1) is closed in on all sides, diagonals included, while the monster
  // stands in the separate room to the right. It is near enough to be chosen but no path leads to
  // it.
  floor({
      "#######",
      "#.#...#",
      "###...#",
      "#######",
  });
  player("p", 1, 1);
  monster(4, 1);
  start("p");
  budget.remaining = PathFrameBudget::kSimStep;
  const std::vector<SimIntentPtr> intents = AutoHuntAuthority::decideAll(w, budget);
  EXPECT_EQ(kinds(intents), std::vector<SimIntentKind>{SimIntentKind::setCombatTarget});
  // A search that finds no way may cost at most 96 of the shared budget, so one stuck hunter
  // cannot use up what the others need.
  EXPECT_GE(budget.remaining, PathFrameBudget::kSimStep - 96);
  // Still stepping: no new step is asked for.
  openFloor(12, 12, 7);
  HeadlessActor& q = player("q", 2, 2, 7);
  monster(6, 2, MonsterAiType::melee, 7);
  start("q");
  // Time left on the current step. The monster is 4 tiles away across open floor, so this alone
  // keeps the hunter from asking for a move.
  q.stepContactRemaining = 0.1;
  for (const auto& i : decide()) EXPECT_NE(i->kind(), SimIntentKind::moveStart);
}

TEST_F(OfflineHunt, TheViewListsHuntableMonstersWithinSevenTiles) {
  openFloor(30, 30);
  openFloor(30, 30, 2);
  HeadlessActor& p = player("p", 10, 10);
  // 17 - 10 = 7 tiles, the farthest distance that is still listed.
  const int64_t seven = monster(17, 10);
  monster(18, 10);                                // 8 tiles
  monster(12, 12, MonsterAiType::melee, 2);       // another floor
  const int64_t dead = monster(11, 11);
  m(dead).hp = 0;
  // Alive and close, but owned by a player as a summon, so it is not prey; the same goes for the
  // monster below that is there to be talked to.
  const int64_t summoned = monster(9, 9);
  m(summoned).disposition.ownerActorId = "p";
  m(summoned).disposition.summonId = "wolf";
  const int64_t talking = monster(9, 11);
  m(talking).disposition.talkNpcId = "npc";
  const AutoHuntWorldView view(w, p);
  const std::vector<AutoHuntMonster> seen = view.monsters();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (AutoHuntMonster{seven, 17, 10, 100}));
  EXPECT_FALSE(view.incapacitated());
  // The view was built before this change and still reports it, so it reads the actor's record
  // live. An actor that is not ready counts as incapacitated even with full hp.
  p.ready = false;
  EXPECT_TRUE(view.incapacitated());
}

TEST_F(OfflineHunt, ProtectedGroundHidesEveryMonster) {
  floor({
      "ooo.....",
      "ooo.....",
      "ooo.....",
  });
  HeadlessActor& p = player("p", 1, 1);
  // Two tiles away and outside the protected tiles, so it is the ground under the hunter that
  // hides it, not the monster's own.
  monster(3, 1);
  const AutoHuntWorldView view(w, p);
  EXPECT_TRUE(view.onNonPvpGround());
  EXPECT_TRUE(view.monsters().empty());
}

TEST_F(OfflineHunt, PartyMembersAreTheOthersAliveOnTheFloor) {
  openFloor(12, 12);
  openFloor(12, 12, 2);
  player("p", 2, 2);
  player("near", 3, 3);
  player("elsewhere", 3, 3, 2);
  player("down", 4, 4);
  actor("near").hp = 40;
  actor("down").hp = 0;
  const HeadlessActor& p = actor("p");  // the table is complete: the record stays put
  // Only "near" qualifies: the others are the hunter itself, a member on another floor, one with
  // no hp, and a name without an actor.
  std::vector<std::string> party = {"p", "near", "elsewhere", "down", "gone"};
  // The roster reads the list by reference, so assigning to party below changes the answer without
  // building a new roster or view.
  test::ListedParty roster([&party](const std::string&) { return party; });
  w.parties = &roster;
  const AutoHuntWorldView view(w, p);
  const std::vector<AutoHuntAlly> allies = view.partyMembers();
  ASSERT_EQ(allies.size(), 1u);
  EXPECT_EQ(allies[0].actorId, "near");
  EXPECT_EQ(allies[0].hp, 40);
  party = {"p", "elsewhere"};
  EXPECT_TRUE(view.partyMembers().empty());
  party = {"p"};
  EXPECT_TRUE(view.partyMembers().empty());
}

TEST_F(OfflineHunt, PotionsFollowTheHotbarThenTheStrongestAndNeverInTheNoHealArea) {
  // Health potions of 50, 200 and 200, where the two equal ones test the tie, and one that
  // restores mana only.
  potion(90001, 50, 0);
  potion(90002, 200, 0);
  potion(90003, 200, 0);
  potion(90004, 0, 80);
  openFloor(12, 12);
  HeadlessActor& p = player("p", 2, 2);
  // Replaces the whole bag in the given order, which matters because the first of two equally
  // strong potions wins.
  auto carry = [&p](std::vector<std::pair<int64_t, int64_t>> bag) {
    p.inventory.clear();
    for (auto [id, n] : bag) p.inventory.push_back(HeadlessInventoryEntry{.itemClassId = id, .count = n});
  };
  const AutoHuntWorldView view(w, p);
  using K = items::PotionCarryKind;
  carry({{90001, 3}, {90002, 1}, {90003, 1}, {90004, 2}});
  EXPECT_EQ(view.potionFor(K::health), 90002);  // strongest, first of equals
  EXPECT_EQ(view.potionFor(K::mana), 90004);
  // The potion on the hotbar wins over stronger ones, here 50 hp over 200, as long as the bag
  // holds at least one.
  p.hotbarHealthPotionItemId = 90001;
  EXPECT_EQ(view.potionFor(K::health), 90001);
  carry({{90001, 0}, {90003, 1}});
  EXPECT_EQ(view.potionFor(K::health), 90003);  // an empty stack does not count
  EXPECT_EQ(view.potionFor(K::mana), std::nullopt);

  // The arena's no-heal area.
  openFloor(120, 120, 103);
  HeadlessActor& a = player("a", 90, 100, 103);
  // The same potion was picked as the strongest above, so getting none here is due to the place
  // and not to the bag.
  a.inventory.push_back(HeadlessInventoryEntry{.itemClassId = 90002, .count = 1});
  EXPECT_EQ(AutoHuntWorldView(w, a).potionFor(K::health), std::nullopt);
}

}  // namespace
}  // namespace vorthune
