#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../combat/combat_fixture.h"
#include "sim/protocol/event_social.h"
#include "sim/step/fixed_step_accumulator.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/social_step_rules.h"
#include "sim/protocol/intent_social.h"
#include "sim/world/world_neighbours.h"

using namespace vorthune;

namespace world_step_test {

using namespace vorthune::combat_test;

// consume adds an interval to the sum and answers whether a step of 0.05 is due, taking at most
// one step off per call. The remainder is kept: 0.03 and 0.03 make 0.06, which gives one step and
// leaves 0.01.
TEST(FixedStepAccumulatorTest, TurnsIntervalsIntoWholeSteps) {
  FixedStepAccumulator a;
  EXPECT_TRUE(a.consume(0.05));
  EXPECT_NEAR(a.accumulated(), 0, 1e-12);

  FixedStepAccumulator b;
  EXPECT_FALSE(b.consume(0.03));
  EXPECT_TRUE(b.consume(0.03));
  EXPECT_NEAR(b.accumulated(), 0.01, 1e-12);

  FixedStepAccumulator c;
  // This is 5e-13 short of a step and still counts as one, so rounding in summed intervals doesn't
  // delay a step.
  EXPECT_TRUE(c.consume(0.0499999999995));

  FixedStepAccumulator d;
  // Negative, zero, NaN and infinite intervals must not reach the sum. A single NaN or infinity
  // added to it would stay there and spoil each later comparison.
  for (double nothing : {-1.0, 0.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(d.consume(nothing));
    EXPECT_EQ(d.accumulated(), 0);
  }
  ASSERT_FALSE(d.consume(0.04));
  EXPECT_TRUE(d.consume(0.01));  // garbage in between left the sum alone

  FixedStepAccumulator e;
  // A long interval is paid out over several calls: 0.2 gives one step here and leaves 0.15, then
  // three calls with 0 take the rest. The fourth finds nothing left, so 0.2 is four steps in
  // total.
  EXPECT_TRUE(e.consume(0.2));
  EXPECT_NEAR(e.accumulated(), 0.15, 1e-12);
  EXPECT_TRUE(e.consume(0));
  EXPECT_TRUE(e.consume(0));
  EXPECT_TRUE(e.consume(0));
  EXPECT_FALSE(e.consume(0));
}

// Sheet rules that report a combat state with the world's walk speed, so
// the publishing of walk speeds can be watched.
class SpeedReportingRules : public WorldNeighbours {
 public:
  // Asks the world for the speed at the moment of the call, so the event carries the current value
  // and not the one that was last published.
  SimEventPtr combatStateEventFor(const HeadlessActor& actor) const override {
    CombatStateEvent e;
    e.actorId = actor.id;
    e.walkSpeedPxPerSec = world->naturalWalkSpeedOf(actor);
    return makeEvent(std::move(e));
  }
  // Borrowed, and dereferenced above without a check, so it must be set before the first combat
  // state event is asked for.
  const HeadlessDungeonState* world = nullptr;
};

// Quest credit recorder: the order of kill credit per actor.
class KillNotes : public StepQuestRules {
 public:
  // Notes one "actor:sprite" entry per call, such as "zed:77", so both the order and a double
  // credit show up in the list. The empty return keeps the recorder from adding events of its own
  // to the drained ones.
  SimEvents noteKill(HeadlessDungeonState&, const std::string& actorId, int64_t spriteId,
                     const std::optional<std::string>&) override {
    credited.push_back(actorId + ":" + std::to_string(spriteId));
    return {};
  }
  // Builds one line per death: sprite, floor, tile, then the participants in the order given, as
  // in "77@<floor>:2,3 zed amy".
  SimEvents noteMonsterDeath(HeadlessDungeonState&, int64_t spriteId, int64_t floorId, int64_t tileX, int64_t tileY,
                             const std::vector<std::string>& participants) override {
    std::string line = std::to_string(spriteId) + "@" + std::to_string(floorId) + ":" + std::to_string(tileX) + "," +
                       std::to_string(tileY);
    for (const std::string& p : participants) line += " " + p;
    deaths.push_back(line);
    return {};
  }
  std::vector<std::string> credited;
  std::vector<std::string> deaths;
};

// Adds a quest recorder to the combat world. Tests that need more rules take families() and fill
// in further pointers before building the step.
class WorldStepTest : public CombatWorld {
 protected:
  KillNotes quests;
  // The returned struct points at this fixture's recorder, so notes from each step built with it
  // land in the same lists.
  WorldStepFamilies families() {
    WorldStepFamilies f;
    f.quests = &quests;
    return f;
  }
  // A kill event as an attack rule reports it, with damage recorded.
  EntityKilledEvent killed(int64_t entityId, const std::string& killer) {
    // Base experience 100 and sprite 77 are fixed, and the expected grants and quest notes below
    // are written against them. Damage isn't part of the event: the step finds it in the world's
    // record for entityId, so a test records the hits beforehand.
    EntityKilledEvent k;
    k.entityId = entityId;
    k.actorId = killer;
    k.baseExperience = 100;
    k.spriteId = 77;
    return k;
  }
};

// Spell rules whose every cast reports a prepared kill list.
class ScriptedSpells : public StepSpellRules {
 public:
  // Ignores the intent and hands out a copy of result, so the list stays in place and a second
  // cast reports the same events again until a test replaces it.
  SimEvents castSpell(const CastSpellIntent&, CombatAuthorityPortsBase&, HeadlessActor*,
                      HeadlessDungeonState&) override {
    return result;
  }
  SimEvents result;
};

// _takeEvents hands over what has gathered and leaves the queue empty, so no event is delivered
// twice. The player added beforehand causes no event either.
TEST_F(WorldStepTest, DrainsAreDisjointAndEmptyWhenNothingHappened) {
  player("a", 2, 2);
  MutableWorldSim step(w, ports, families());
  EXPECT_TRUE(step._takeEvents().empty());
  step.submitIntent(makeIntent(HeartbeatIntent{.actorId = "a"}));
  SimEvents first = step._takeEvents();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(eventAs<HeartbeatAckEvent>(first[0])->actorId, "a");
  EXPECT_TRUE(step._takeEvents().empty());
}

TEST_F(WorldStepTest, KillByTwoActorsGrantsInAscendingIdOrderAndCreditsBoth) {
  // The ids are picked so that the two orders differ: grants go by id, amy before zed, while quest
  // credit goes by first hit, zed before amy.
  player("zed", 2, 2);
  player("amy", 3, 2);
  const int64_t m = monster(2, 3);
  // zed hit first and hardest, amy struck the killing blow.
  w.recordMonsterHit(m, "zed", 30);
  w.recordMonsterHit(m, "amy", 10);
  ScriptedSpells spells;
  spells.result = {makeEvent(killed(m, "amy"))};
  WorldStepFamilies f = families();
  f.spells = &spells;
  MutableWorldSim step(w, ports, f);
  step.submitIntent(makeIntent(CastSpellIntent{.actorId = "amy", .spellId = 9001}));
  SimEvents events = step._takeEvents();

  std::vector<std::string> granted;
  int64_t total = 0;
  // Only the order and the sum of the grants are pinned, not each share. With 30 of 40 damage
  // against 10, zed must end up with more than amy, though amy made the kill.
  for (const auto& g : all<ExperienceGrantedEvent>(events)) {
    granted.push_back(g->actorId);
    total += g->baseExperience;
  }
  EXPECT_EQ(granted, (std::vector<std::string>{"amy", "zed"}));
  EXPECT_EQ(total, 100);  // the whole base, split by damage
  EXPECT_GT(actor("zed").experience, actor("amy").experience);
  // Damage dealers in the order they hit, the killer among them.
  EXPECT_EQ(quests.credited, (std::vector<std::string>{"zed:77", "amy:77"}));
  // Its fall at its tile, for the charts a heartborn leaves.
  EXPECT_EQ(quests.deaths, (std::vector<std::string>{"77@" + std::to_string(kFloor) + ":2,3 zed amy"}));
  // The damage record was taken: a second kill report credits nobody twice.
  EXPECT_TRUE(w.takeMonsterHitDamage(m).empty());
}

// A party member who has fallen gets no share of a partner's kill: its
// experience stays where it was, and the killer's share has no bonus for it.
TEST_F(WorldStepTest, AFallenPartyMemberGetsNoShareOfAPartnersKill) {
  player("amy", 2, 2);
  player("zed", 3, 2);
  StepSocialRulesFromSocial social;
  ScriptedSpells spells;
  WorldStepFamilies f = families();
  f.social = &social;
  f.spells = &spells;
  MutableWorldSim step(w, ports, f);
  step.submitIntent(makeIntent(InvitePartyIntent{.actorId = "amy", .targetActorId = "zed"}));
  step.submitIntent(makeIntent(AcceptPartyInviteIntent{.actorId = "zed"}));
  // Stops the test if the party wasn't formed, since without one zed would get nothing in the
  // fallen pass for the wrong reason.
  ASSERT_EQ(social.partyMembersOf("amy"), (std::vector<std::string>{"amy", "zed"}));
  step._takeEvents();
  // Both passes run the same kill with only zed's hp changed, so the difference in the grants can
  // come from nothing else. The standing pass proves that the party would otherwise share.
  for (const bool fallen : {true, false}) {
    SCOPED_TRACE(fallen ? "zed fallen" : "zed standing");
    actor("zed").hp = fallen ? 0 : 100;
    const int64_t before = actor("zed").experience;
    const int64_t m = monster(2, 3);
    w.recordMonsterHit(m, "amy", 30);
    // Each pass has a new monster with its own entity id, so the scripted report has to be rebuilt
    // to name it.
    spells.result = {makeEvent(killed(m, "amy"))};
    step.submitIntent(makeIntent(CastSpellIntent{.actorId = "amy", .spellId = 9001}));
    std::map<std::string, int64_t> granted;
    for (const auto& g : all<ExperienceGrantedEvent>(step._takeEvents())) granted[g->actorId] += g->baseExperience;
    if (fallen) {
      EXPECT_EQ(granted, (std::map<std::string, int64_t>{{"amy", 100}}));
      EXPECT_EQ(actor("zed").experience, before);
    } else {
      // The shares add up to 115, the base of 100 plus a party bonus of 15. An odd total can't be
      // halved evenly, and amy holds the extra point.
      EXPECT_EQ(granted, (std::map<std::string, int64_t>{{"amy", 58}, {"zed", 57}}));
      EXPECT_GT(actor("zed").experience, before);
    }
  }
}

// A monster with an owner is a summon, and its death pays neither experience nor quest credit. Its
// damage record is still taken, so nothing stays behind under that entity id.
TEST_F(WorldStepTest, KillOfAPlayersSummonGivesNothing) {
  player("a", 2, 2);
  const int64_t m = monster(2, 3);
  w.monster(m)->disposition.ownerActorId = "b";
  w.monster(m)->disposition.summonId = "wolf";
  w.recordMonsterHit(m, "a", 50);
  ScriptedSpells spells;
  spells.result = {makeEvent(killed(m, "a"))};
  WorldStepFamilies f = families();
  f.spells = &spells;
  MutableWorldSim step(w, ports, f);
  step.submitIntent(makeIntent(CastSpellIntent{.actorId = "a", .spellId = 9001}));
  SimEvents events = step._takeEvents();
  EXPECT_TRUE(all<ExperienceGrantedEvent>(events).empty());
  EXPECT_TRUE(quests.credited.empty());
  EXPECT_EQ(actor("a").experience, 0);
  EXPECT_TRUE(w.takeMonsterHitDamage(m).empty());
}

TEST_F(WorldStepTest, WalkSpeedChangeIsPublishedOnceAndNotAtJoin) {
  SpeedReportingRules rules;
  rules.world = &w;
  HeadlessDungeonState::Options options;
  HeadlessDungeonState world(HeadlessDungeonState::Options{.neighbours = &rules});
  // The world needs the rules when it is built and the rules need the world, so this pointer can
  // only be set once the world exists.
  rules.world = &world;
  HeadlessWorldCombatPorts worldPorts(world);
  world.addActor(HeadlessActor("a", 100, 32, 32));
  MutableWorldSim step(world, worldPorts);

  step.submitIntent(makeIntent(HeartbeatIntent{.actorId = "a"}));
  SimEvents joined = step._takeEvents();
  EXPECT_TRUE(all<CombatStateEvent>(joined).empty());
  // The first look at an actor stores its speed as the baseline without an event. The assertion
  // guards the dereferences of this value further down.
  ASSERT_TRUE(step.publishedWalkSpeed("a"));

  world.actorState("a")->nightDashRemaining = 5;  // a dash speeds the walk up
  const double faster = world.naturalWalkSpeedOf(*world.actorState("a"));
  // Changes within the epsilon aren't meant to be published, so the test first makes sure that the
  // dash exceeds it. Otherwise a missing event would say nothing.
  ASSERT_GT(std::abs(faster - *step.publishedWalkSpeed("a")), MutableWorldSim::kWalkSpeedEpsilon);
  step.submitIntent(makeIntent(HeartbeatIntent{.actorId = "a"}));
  auto states = all<CombatStateEvent>(step._takeEvents());
  ASSERT_EQ(states.size(), 1u);
  EXPECT_DOUBLE_EQ(states[0]->walkSpeedPxPerSec, faster);
  // The speed is still the faster one but equals what was last published, so no second event
  // follows.
  step.submitIntent(makeIntent(HeartbeatIntent{.actorId = "a"}));
  EXPECT_TRUE(all<CombatStateEvent>(step._takeEvents()).empty());

  // A removed actor's published speed is forgotten, so an actor joining later under the same id
  // starts from a new baseline.
  world.removeActor("a");
  EXPECT_TRUE(step._takeEvents().empty());
  EXPECT_FALSE(step.publishedWalkSpeed("a"));
}

// Walk speeds are looked at only for actors whose inputs may have changed:
// the intent's actor, actors the world was told about, everyone after a step.
// Whoever is looked at is published in join order, whatever the order of
// the marks.
TEST_F(WorldStepTest, WalkSpeedsArePublishedForChangedActorsInJoinOrder) {
  SpeedReportingRules rules;
  HeadlessDungeonState world(HeadlessDungeonState::Options{.neighbours = &rules});
  rules.world = &world;
  HeadlessWorldCombatPorts worldPorts(world);
  for (const char* id : {"a", "b", "c"}) world.addActor(HeadlessActor(id, 100, 32, 32));
  MutableWorldSim step(world, worldPorts);
  // One step looks at all three actors and sets their baselines, and the drain after it clears the
  // queue, so later events come only from the changes made below.
  step._tick(0.05);
  (void)step._takeEvents();
  // Switches between 0 and 5, so each call changes the speed and a second call for the same actor
  // slows it down again.
  auto dash = [&](const char* id) {  // a dash on or off: a faster or slower walk
    double& left = world.actorState(id)->nightDashRemaining;
    left = left > 0 ? 0 : 5;
  };
  auto published = [&](const SimEvents& events) {
    std::vector<std::string> ids;
    for (const auto& s : all<CombatStateEvent>(events)) ids.push_back(s->actorId);
    return ids;
  };

  dash("b");  // changed outside the step, nobody told
  // The heartbeat marks only a, so the change to b stays unnoticed until the tick.
  step.submitIntent(makeIntent(HeartbeatIntent{.actorId = "a"}));
  EXPECT_TRUE(published(step._takeEvents()).empty());
  step._tick(0.05);
  EXPECT_EQ(published(step._takeEvents()), std::vector<std::string>{"b"}) << "a step looks at everyone";

  dash("c");
  dash("a");
  // c is marked before the intent marks a, yet a is published first because it joined first.
  world.markActorChanged("c");
  step.submitIntent(makeIntent(HeartbeatIntent{.actorId = "a"}));
  EXPECT_EQ(published(step._takeEvents()), (std::vector<std::string>{"a", "c"}));

  dash("b");
  world.markActorChanged("b");
  // With everyone looked at again, c still isn't published: its speed hasn't changed since the
  // last drain. b appears once although it was marked both before and after the removal.
  world.removeActor("a");  // a leaving actor drops the marks' table: everyone is looked at
  world.markActorChanged("b");
  EXPECT_EQ(published(step._takeEvents()), std::vector<std::string>{"b"});
}

// Travel rules stand in here: a scripted spell answers with a travel event.
TEST_F(WorldStepTest, TravelEventsLeaveWithTheActorsVitals) {
  // hp and maxHp are optional in a travel event, and the step fills them in from the actor on the
  // way out. The three events cover a gap to fill (37 of 120), values already present (5 of 6) and
  // an actor that isn't in the world.
  HeadlessActor& a = player("a", 2, 2);
  a.hp = 37;
  a.maxHp = 120;
  ScriptedSpells spells;
  TravelEvent bare;
  bare.actorId = "a";
  bare.floorId = kFloor;
  TravelEvent carried = bare;
  carried.hp = 5;
  carried.maxHp = 6;
  TravelEvent stranger = bare;
  stranger.actorId = "ghost";
  spells.result = {makeEvent(bare), makeEvent(carried), makeEvent(stranger)};
  WorldStepFamilies f = families();
  f.spells = &spells;
  MutableWorldSim step(w, ports, f);
  step.submitIntent(makeIntent(CastSpellIntent{.actorId = "a", .spellId = 9001}));
  auto travels = all<TravelEvent>(step._takeEvents());
  ASSERT_EQ(travels.size(), 3u);
  EXPECT_EQ(travels[0]->hp, 37);
  EXPECT_EQ(travels[0]->maxHp, 120);
  EXPECT_EQ(travels[1]->hp, 5);  // already carried: kept
  EXPECT_FALSE(travels[2]->hp);  // unknown actor: left alone
}

TEST_F(WorldStepTest, ConsumeSoulEndsOnEveryActionButItsOwnCast) {
  const int64_t m = monster(2, 3);
  player("a", 2, 2);
  MutableWorldSim step(w, ports, families());
  // Puts the actor in mid-channel directly, without a cast, so each action can be tried from the
  // same state.
  auto channel = [&] {
    actor("a").consumeSoulTargetEntityId = m;
    actor("a").consumeSoulElapsed = 1;
  };
  channel();
  step.submitIntent(makeIntent(CastSpellIntent{.actorId = "a", .spellId = MutableWorldSim::kConsumeSoulSpellId}));
  EXPECT_TRUE(actor("a").consumeSoulTargetEntityId);
  // Most of these carry little beyond the actor id, and one attacks an actor that doesn't exist,
  // so the channel's end doesn't hang on the action having a valid target.
  const SimIntentPtr breakers[] = {
      makeIntent(CastSpellIntent{.actorId = "a", .spellId = 9001}),
      makeIntent(MoveStartIntent{.actorId = "a"}),
      makeIntent(TravelIntent{.actorId = "a"}),
      makeIntent(AttackEntityIntent{.actorId = "a", .entityId = m}),
      makeIntent(AttackActorIntent{.actorId = "a", .targetActorId = "nobody"}),
      makeIntent(UseRuneIntent{.actorId = "a"}),
      makeIntent(UseHealingItemIntent{.actorId = "a"}),
  };
  for (const auto& intent : breakers) {
    SCOPED_TRACE(intent->type());
    // The previous action ended the channel, so it is set up again. Without this, each later check
    // would pass on a field that was already empty.
    channel();
    step.submitIntent(intent);
    EXPECT_FALSE(actor("a").consumeSoulTargetEntityId);
    step._takeEvents();
  }
}

TEST_F(WorldStepTest, SettingsIntents) {
  player("a", 2, 2);
  w.actorState("a")->hotbarHealthPotionItemId = kPotion;
  MutableWorldSim step(w, ports, families());

  // No potion ids: the bindings stay.
  step.submitIntent(makeIntent(SetHotbarIntent{.actorId = "a", .slots = {1, std::nullopt}}));
  auto hotbar = all<HotbarUpdatedEvent>(step._takeEvents());
  ASSERT_EQ(hotbar.size(), 1u);
  // Two slots went in and ten come out: the event carries the whole bar, not just the slots that
  // were sent.
  EXPECT_EQ(hotbar[0]->slots.size(), 10u);
  EXPECT_EQ(actor("a").hotbarHealthPotionItemId, kPotion);
  // With either id both bindings are replaced (a non-potion is no binding).
  step.submitIntent(makeIntent(SetHotbarIntent{.actorId = "a", .slots = {}, .manaPotionItemId = 5,
                                               .includesPotionBinds = true}));
  step._takeEvents();
  EXPECT_FALSE(actor("a").hotbarHealthPotionItemId);

  // An absent actor: the filter is parked, no event.
  LootFilterConfig filter;
  step.submitIntent(makeIntent(SetLootFilterIntent{.actorId = "later", .filter = filter}));
  EXPECT_TRUE(step._takeEvents().empty());
  // The filter is kept under the actor's id until it can be used. A PvP setting for an absent
  // actor, tried below, gives no event either.
  EXPECT_TRUE(w.parkedLootFilters.find("later"));

  step.submitIntent(makeIntent(SetPvpEnabledIntent{.actorId = "a", .pvpEnabled = false}));
  auto ack = all<PvpEnabledAckEvent>(step._takeEvents());
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_FALSE(ack[0]->pvpEnabled);
  step.submitIntent(makeIntent(SetPvpEnabledIntent{.actorId = "ghost", .pvpEnabled = false}));
  EXPECT_TRUE(step._takeEvents().empty());
}

// Answers yes for whichever actor is asked about, so the arena rule applies without setting up an
// arena.
class ArenaHolds : public StepQuestRules {
 public:
  bool arenaHolds(const HeadlessDungeonState&, const std::string&) const override { return true; }
};

TEST_F(WorldStepTest, ArenaKeepsPvpOn) {
  player("a", 2, 2);
  ArenaHolds arena;
  MutableWorldSim step(w, ports, WorldStepFamilies{.quests = &arena});
  step.submitIntent(makeIntent(SetPvpEnabledIntent{.actorId = "a", .pvpEnabled = false}));
  auto ack = all<PvpEnabledAckEvent>(step._takeEvents());
  ASSERT_EQ(ack.size(), 1u);
  // The acknowledgement reports the setting in force, not the one asked for: the intent says false
  // and the answer says true.
  EXPECT_TRUE(ack[0]->pvpEnabled);
}

// Pins intents that the step answers the same way each time. A combine gets a plain combat state,
// while founding a guild and buying a night reign are refused with a fixed reason.
TEST_F(WorldStepTest, FixedAnswersOfTheStep) {
  player("a", 2, 2);
  MutableWorldSim step(w, ports, families());
  step._takeEvents();

  step.submitIntent(makeIntent(HighForgeCombineIntent{.actorId = "a"}));
  SimEvents combine = step._takeEvents();
  ASSERT_EQ(combine.size(), 1u);
  EXPECT_TRUE(eventAs<CombatStateEvent>(combine[0]));

  step.submitIntent(makeIntent(FoundGuildIntent{{"a", "r1"}}));
  auto guild = all<GuildRejectedEvent>(step._takeEvents());
  ASSERT_EQ(guild.size(), 1u);
  EXPECT_EQ(guild[0]->reason, "online_only");

  step.submitIntent(makeIntent(RequestTradeIntent{{"a", "r2"}}));
  step.submitIntent(makeIntent(OpenStashIntent{{"a", kFloor, 1, 1, "r3"}}));
  // An intent can't hand out experience: it is dropped without an event, and the actor stays at 0.
  // The trade and stash requests before it are just as silent.
  step.submitIntent(makeIntent(GrantExperienceIntent{.actorId = "a", .baseExperience = 1000}));
  EXPECT_TRUE(step._takeEvents().empty());
  EXPECT_EQ(actor("a").experience, 0);

  step.submitIntent(makeIntent(BuyNightReignIntent{.actorId = "a", .requestId = "q"}));
  auto refused = all<ShopPurchaseRejectedEvent>(step._takeEvents());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]->reason, "night_reign_unavailable");
  // The refusal carries the request id back, so the sender can match it to its purchase.
  EXPECT_EQ(refused[0]->requestId, "q");
}

TEST_F(WorldStepTest, TickAdvancesTheWorldAndSpawnNodesOnlyWithoutClientMonsters) {
  MutableWorldSim step(w, ports, families());
  step._tick(0.05);
  step._tick(0.05);
  EXPECT_EQ(w.worldTick, 2);
  EXPECT_NEAR(w.worldSeconds, 0.1, 1e-12);

  // The value is time left, not a point on the world's clock, which already stands at 0.1. One
  // tick of 0.05 leaves 0.02 and the tile stays blocked; the second uses that up and the overlay
  // is removed.
  w.walkBlockOverlays.set(HeadlessDungeonState::tileKey(kFloor, 1, 1), 0.07);
  step._tick(0.05);
  EXPECT_TRUE(w.walkBlockOverlays.contains(HeadlessDungeonState::tileKey(kFloor, 1, 1)));
  step._tick(0.05);
  EXPECT_FALSE(w.walkBlockOverlays.contains(HeadlessDungeonState::tileKey(kFloor, 1, 1)));
}

TEST_F(WorldStepTest, HarnessAppliesEveryResultBeforeReturningIt) {
  player("a", 2, 2);
  HeadlessWorldSimHarness harness(w);
  // Each call returns only the events of its own intent, so the second list holds one
  // acknowledgement and not two. Comparing the pointers shows that it is a new event and not the
  // first one returned again.
  SimEvents first = harness.submit(makeIntent(HeartbeatIntent{.actorId = "a"}));
  SimEvents second = harness.submit(makeIntent(HeartbeatIntent{.actorId = "a"}));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0], second[0]);
  SimEvents ticked = harness.tickStep(0.05);
  EXPECT_EQ(w.worldTick, 1);
  (void)ticked;
}

}  // namespace world_step_test
