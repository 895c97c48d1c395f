// The wardrobe: what a player may wear, and the preparation of a loaded character.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "sim/bots/sleeping_hunt.h"
#include "sim/character_build/build_rule_hooks.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_world.h"
#include "sim/quests/quest_catalog.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_rule_ports.h"
#include "sim/character_build/build_fixture.h"
#include "sim/forge/rite_gear.h"

namespace vorthune {
namespace {

// Checks which looks a player may wear, how a loaded actor's look and counters are put in order,
// and how play raises those counters. The plain tests call the wardrobe, the progress rules and
// the strike ledger directly with literal data. The fixture tests build a world, feed it kills,
// events and hits, and read the result back from the actor's outfitProgress. That progress is the
// common thread: its sex decides ownership and its stats hold the counters. The fixture also fills
// process-wide catalogues, so its teardown has to empty them again.
CharacterPieceAppearance outfit(const std::string& id) {
  CharacterPieceAppearance look;
  look.bodyId = look.faceId = look.hairId = id;
  return look;
}

// The text must be a JSON object: as_object() throws on any other kind of value, and parse()
// throws on malformed text.
OutfitProgress progressOf(const char* json) {
  return OutfitProgress{OpaqueJsonObject(boost::json::parse(json).as_object())};
}

TEST(OutfitWardrobe, OnlyAWholeOwnedOutfitMayBeWorn) {
  const OutfitProgress male = progressOf(R"({"sex": "male"})");
  const OutfitProgress female = progressOf(R"({"sex": "female"})");
  EXPECT_TRUE(OutfitWardrobe::canWear(male, outfit("archmage_outfit")));
  EXPECT_FALSE(OutfitWardrobe::canWear(female, outfit("archmage_outfit")));
  EXPECT_TRUE(OutfitWardrobe::canWear(female, outfit("female_archmage_outfit")));
  // Two owned pieces are not enough. Only the hair differs from an outfit this male progress may
  // wear, so the refusal comes from the mix alone.
  CharacterPieceAppearance mixed = outfit("archmage_outfit");
  mixed.hairId = "lady";
  EXPECT_FALSE(OutfitWardrobe::canWear(male, mixed));
  EXPECT_FALSE(OutfitWardrobe::canWear(progressOf("{}"), outfit("archmage_outfit"))) << "no sex owns nothing";
}

TEST(OutfitWardrobe, HydrationMigratesTheLookAndCountsStones) {
  // An unowned look on a progress without sex: the sex comes from the body,
  // the starter outfit of that sex keeps the old colours and styles.
  HeadlessActor a("chr-1", 101, 0, 0);
  // The face and hair ids differ from the body id on purpose: the expected sex is female, which
  // shows that the body decides it.
  a.appearance.bodyId = "lady";
  a.appearance.faceId = "warrior";
  a.appearance.hairId = "warrior";
  a.appearance.hairColor = 0x112233;
  a.appearance.hairStyle = 4;
  a.discoveredTeleportStoneIds.add("s1");
  a.discoveredTeleportStoneIds.add("s2");
  // The result is truthy when the look had to be replaced and falsy when the actor keeps what it
  // wore, as the second actor below does.
  const auto replacement = OutfitAchievementAuthority::prepareHydratedActor(a);
  ASSERT_TRUE(replacement);
  EXPECT_EQ(a.appearance.bodyId, "red_mage_outfit");
  EXPECT_EQ(a.appearance.hairColor, 0x112233);
  EXPECT_EQ(a.appearance.hairStyle, 4);
  EXPECT_EQ(OutfitProgressRules::sexOf(a.outfitProgress), CharacterSex::female);
    // The start stone counts with the two found.
  EXPECT_EQ(OutfitProgressRules::stat(a.outfitProgress, "teleportStones"),
            static_cast<int64_t>(a.discoveredTeleportStoneIds.size()));
  // Pins the size itself. Comparing the counter with the set would also hold at 2, if the start
  // stone had been added to neither.
  EXPECT_EQ(a.discoveredTeleportStoneIds.size(), 3u);

  // An owned outfit stays; a higher stone count is never lowered.
  HeadlessActor b("chr-2", 101, 0, 0);
  b.appearance = outfit("dragonsworn_outfit");
  // Nine is more than this actor's own set holds, as no stones are added to it here. Hydration may
  // raise the counter to the set's size but has to leave a larger saved value alone.
  b.outfitProgress = progressOf(R"({"sex": "male", "stats": {"teleportStones": 9}})");
  EXPECT_FALSE(OutfitAchievementAuthority::prepareHydratedActor(b));
  EXPECT_EQ(b.appearance, outfit("dragonsworn_outfit"));
  EXPECT_EQ(OutfitProgressRules::stat(b.outfitProgress, "teleportStones"), 9);
}

TEST(OutfitWardrobe, ASheetLoadWearsAnOwnedOutfitOrTheStarter) {
  const auto load = [](const char* json) {
    return ServerSheetCodec::actorFromSheet("chr-1", "A", boost::json::parse(json).as_object());
  };
  EXPECT_EQ(load("{}").appearance.bodyId, "blue_swordsman_outfit") << "the default look is not an outfit";
  // The sheet names no sex, so a female outfit in all three pieces has to be kept and the sex read
  // from it. Falling back to a starter here would lose a saved look.
  const HeadlessActor owned = load(
      R"({"appearance": {"bodyId": "female_hollow_grin_outfit", "faceId": "female_hollow_grin_outfit",
          "hairId": "female_hollow_grin_outfit"}})");
  EXPECT_EQ(owned.appearance.bodyId, "female_hollow_grin_outfit");
  EXPECT_EQ(OutfitProgressRules::sexOf(owned.outfitProgress), CharacterSex::female);
}

TEST(OutfitProgressRules, ALoadedProgressKeepsOnlyKnownPositiveCounters) {
  // One input for each way a counter can be bad: 12.9 is cut to 12, the negative, the unknown name
  // and the string are dropped, and 1152921504606846976 is lowered to 1125899906842624. Keys
  // beside sex and stats go too.
  const OutfitProgress read = OutfitProgressRules::canonical(progressOf(
      R"({"sex": "female", "stats": {"monsterKills": 12.9, "nightKills": -4, "madeUp": 3, "arenaWins": "7",
          "thornsDamage": 1152921504606846976}, "earned": ["first_blood"], "other": 1})"));
  // The comparison is on text, so key order matters: thornsDamage comes before monsterKills
  // although the input has them the other way round. The order is that of the canonical form, not
  // of the loaded sheet.
  EXPECT_EQ(boost::json::serialize(read.object.object()),
            R"({"sex":"female","stats":{"thornsDamage":1125899906842624,"monsterKills":12}})");
  // An unknown sex is dropped rather than kept as text, and no empty stats object is left behind.
  EXPECT_EQ(boost::json::serialize(OutfitProgressRules::canonical(progressOf(R"({"sex": "other"})")).object.object()),
            "{}");
}

// --- Counters, engagements and appearance changes ---------------------------

TEST(OutfitLedger, SwiftKillsCountFromTheFirstStrikeOfAnEngagement) {
  struct Case {
    const char* name;
    std::vector<double> strikes;  // the last one kills
    bool swift;
  };
  // A kill is swift up to and including 4 s after the first strike of the engagement. With strikes
  // at 0, 11 and 14 the gap of 11 restarts the count, so the kill comes 3 s in. With 0, 10 and 14
  // the first strike stays at 0, and 14 s is too long.
  const Case cases[] = {
      {"strikes at 0 and 2, kill at 4", {0, 2, 4}, true},
      {"kill at 4.5", {0, 2, 4.5}, false},
      {"a gap above 10 s starts anew", {0, 11, 14}, true},
      {"a gap of exactly 10 s does not", {0, 10, 14}, false},
      {"one killing blow", {7}, true},
  };
  for (const Case& c : cases) {
    OutfitAchievementLedger ledger;
    // Strikes before the last do not kill and so must return false, however quick they are.
    // Writing the bound as i + 1 keeps the unsigned arithmetic from wrapping, and a single-strike
    // case skips the loop.
    for (size_t i = 0; i + 1 < c.strikes.size(); ++i) EXPECT_FALSE(ledger.noteStrike("a", "v", c.strikes[i], false));
    EXPECT_EQ(ledger.noteStrike("a", "v", c.strikes.back(), true), c.swift) << c.name;
    EXPECT_FALSE(ledger.engagement("a", "v")) << c.name << ": a kill ends the engagement";
  }
}

TEST(OutfitLedger, AKillEndsEveryEngagementAgainstTheVictimAndLeavingForgetsAll) {
  OutfitAchievementLedger ledger;
  ledger.noteStrike("b", "v", 0, false);
  ledger.noteStrike("a", "v", 1, false);
  ledger.noteStrike("a", "w", 1, false);
  // The kill by a comes 1 s after its first strike. It also has to remove b's engagement, since
  // the victim that b was fighting is dead.
  EXPECT_TRUE(ledger.noteStrike("a", "v", 2, true));
  EXPECT_FALSE(ledger.engagement("b", "v"));
  // b's next strike opens a new engagement, so its kill 5 s after its first
  // strike counts from there.
  ledger.noteStrike("b", "v", 5, false);
  EXPECT_EQ(ledger.engagement("b", "v")->firstStrike, 5);
  // Counted from 5 the kill takes 3 s and is swift. Had the strike at 0 survived, the gap of 5 s
  // would not have restarted it and 8 s would be too slow.
  EXPECT_TRUE(ledger.noteStrike("b", "v", 8, true));

  // Puts a on the receiving side as well. Together with its open engagement against w and its
  // unreported outfits, this covers the three places where forgetActor has to remove it.
  ledger.noteStrike("x", "a", 1, false);
  ledger.recordEarned("a", {"archmage_outfit"});
  ledger.recordEarned("a", {});
  ledger.forgetActor("a");
  EXPECT_FALSE(ledger.engagement("a", "w")) << "its strikes as attacker";
  EXPECT_FALSE(ledger.engagement("x", "a")) << "the strikes against it";
  EXPECT_FALSE(ledger.hasEarned());
}

// Gives the world tests a controllable night, one creature kind and three quests. These live
// outside the fixture object, so they would leak into later tests if TearDown did not undo them.
class OutfitCounterTest : public build_test::BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    // The hook captures this and reads deepNight at the moment of the call, so a test can switch
    // between night and day halfway through.
    OutfitAchievementAuthority::isDeepNight() = [this] { return deepNight; };
    CreatureBalanceEntry brood;
    brood.className = "Broodmother";
    CreatureBalanceData::byId().set(kBrood, brood);
    // The three quests differ in one property at a time: t2 has the giver of t1 but another board,
    // t3 has the board of t1 but another giver.
    QuestCatalog::loadFromJsonString(R"({"quests": [
        {"id": "t1", "board": "task", "giver": "neferkhet"},
        {"id": "t2", "board": "side", "giver": "neferkhet"},
        {"id": "t3", "board": "task", "giver": "ferryman"}]})");
  }
  void TearDown() override {
    // Replaces the lambda that holds this. Left in place, it would point to a destroyed fixture
    // once the test ends.
    OutfitAchievementAuthority::isDeepNight() = [] { return false; };
    CreatureBalanceData::byId().erase(kBrood);
    QuestCatalog::clear();
    BuildTest::TearDown();
  }
  // The id must belong to an actor present in the world, because the looked-up pointer is
  // dereferenced at once.
  int64_t stat(const std::string& id, OutfitStat s) {
    return OutfitProgressRules::stat(world.actorState(id)->outfitProgress, s);
  }
  static constexpr int64_t kBrood = 990077;
  bool deepNight = false;
};

TEST_F(OutfitCounterTest, KillsCreditEveryDealerButNoBot) {
  player("p");
  player("q");
  player("vp-1");
  world.registerVirtualPlayer("vp-1", "p", "p");
  deepNight = true;
  // The empty id and the absent actor have to be passed over without harm: a kill may name a
  // dealer that is unknown or has left.
  for (const char* id : {"p", "q", "vp-1", "", "gone"}) OutfitAchievementAuthority::noteMonsterKill(world, id, kBrood);
  for (const char* id : {"p", "q"}) {
    EXPECT_EQ(stat(id, OutfitStat::monsterKills), 1) << id;
    EXPECT_EQ(stat(id, OutfitStat::nightKills), 1) << id;
    EXPECT_EQ(stat(id, OutfitStat::broodmotherKills), 1) << id;
  }
  EXPECT_EQ(stat("vp-1", OutfitStat::monsterKills), 0);
  deepNight = false;
  // A daytime kill of kind 0 moves the general counter from 1 to 2 and leaves the other two at 1,
  // so the special counters depend on the hour and the kind.
  OutfitAchievementAuthority::noteMonsterKill(world, "p", 0);
  EXPECT_EQ(stat("p", OutfitStat::monsterKills), 2);
  EXPECT_EQ(stat("p", OutfitStat::nightKills), 1);
  EXPECT_EQ(stat("p", OutfitStat::broodmotherKills), 1);
}

TEST_F(OutfitCounterTest, StepEventsCreditCastsTasksArenaAndStones) {
  HeadlessActor& a = player("p");
  // Two stones against a single discovery event below: the counter has to end at the size of this
  // set, so it is raised to that size and not stepped by one for the event.
  a.discoveredTeleportStoneIds.add("s1");
  a.discoveredTeleportStoneIds.add("s2");
  SpellCastEvent cast;
  cast.actorId = "p";
  cast.accepted = true;
  SpellCastEvent refused = cast;
  refused.accepted = false;
  ArenaVictoryEvent won;
  won.actorId = "p";
  TeleportStoneDiscoveredEvent stone;
  stone.actorId = "p";
  const auto reward = [](const char* quest) {
    QuestRewardEvent r;
    r.actorId = "p";
    r.questId = quest;
    return makeEvent(std::move(r));
  };
  // Of the four rewards just t1 may reach kemetTasks. t2 fails on its board, t3 on its giver, and
  // a quest missing from the catalogue is ignored. The refused cast likewise leaves spellsCast at
  // 1.
  OutfitAchievementAuthority::observeEvents(
      world, {makeEvent(cast), makeEvent(refused), makeEvent(won), makeEvent(stone), reward("t1"), reward("t2"),
              reward("t3"), reward("unknown")});
  EXPECT_EQ(stat("p", OutfitStat::spellsCast), 1);
  EXPECT_EQ(stat("p", OutfitStat::arenaWins), 1);
  EXPECT_EQ(stat("p", OutfitStat::kemetTasks), 1) << "only the task board of neferkhet's arc";
  EXPECT_EQ(stat("p", OutfitStat::zezavuTasks), 0);
  EXPECT_EQ(stat("p", OutfitStat::teleportStones),
            static_cast<int64_t>(world.actorState("p")->discoveredTeleportStoneIds.size()));
  // The quest master catalogue names the arc's main giver.
  giveQuests().mainGiverOf = [](const std::string& g) { return g == "ferryman" ? "sigrid" : g; };
  EXPECT_EQ(OutfitAchievementAuthority::taskStatForQuest("t3"), OutfitStat::niflheimTasks);
  // No achievement watches a counter, so nothing is ever reported.
  EXPECT_TRUE(OutfitAchievementAuthority::takeEvents(world).empty());
}

TEST_F(OutfitCounterTest, EarnedOutfitsAreReportedOnceForPresentActors) {
  player("p");
  world.outfitLedger.recordEarned("p", {"archmage_outfit"});
  world.outfitLedger.recordEarned("gone", {"dragonsworn_outfit"});
  world.outfitLedger.recordEarned("p", {"hollow_grin_outfit"});
  // Taking the events drains the ledger. Both records for p merge into one event in the order they
  // were recorded, and the record of an actor not in the world yields none.
  const auto events = build_test::eventsOf<OutfitProgressEvent>(OutfitAchievementAuthority::takeEvents(world));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->actorId, "p");
  EXPECT_EQ(events[0]->newlyEarned, (std::vector<std::string>{"archmage_outfit", "hollow_grin_outfit"}));
  EXPECT_TRUE(OutfitAchievementAuthority::takeEvents(world).empty());
}

TEST_F(OutfitCounterTest, CountersStopAtTheirCeiling) {
  HeadlessActor& a = player("p");
  // Starts 4 below the ceiling. Adding 2^62 still fits in 64 bits, so the sum is cut to kStatMax
  // instead of wrapping.
  a.outfitProgress = progressOf(R"({"stats": {"thornsDamage": 1125899906842620}})");
  OutfitAchievementAuthority::credit(world, "p", OutfitStat::thornsDamage, int64_t(1) << 62);
  EXPECT_EQ(stat("p", OutfitStat::thornsDamage), OutfitProgressRules::kStatMax);
  // A negative credit changes nothing. The two raises after it show the other way to write a
  // counter: raise keeps the larger value, so 4 followed by 2 stays 4, where credit would add up
  // to 6.
  OutfitAchievementAuthority::credit(world, "p", OutfitStat::lifeLeeched, -3);
  OutfitAchievementAuthority::raise(world, "p", OutfitStat::lanternsCarved, 4);
  OutfitAchievementAuthority::raise(world, "p", OutfitStat::lanternsCarved, 2);
  EXPECT_EQ(stat("p", OutfitStat::lifeLeeched), 0);
  EXPECT_EQ(stat("p", OutfitStat::lanternsCarved), 4);
}

TEST_F(OutfitCounterTest, PlayerHitsThroughTheWorldCountSwiftKills) {
  player("a");
  player("v");
  player("vp-1");
  world.registerVirtualPlayer("vp-1", "a", "a");
  // The strikes below go through the world rather than to the ledger, so the rules have to be
  // installed before the first hit.
  BuildRuleHooks::install(world.rules);
  const auto strike = [this](const std::string& from, const std::string& to, double at, int64_t damage) {
    // Sets the world clock before the hit; the time between strikes is measured on it.
    world.worldSeconds = at;
    HeadlessDungeonState::HitOptions o;
    o.sourceActorId = from;
    world.applyActorHit(to, damage, o);
  };
  world.actorState("v")->hp = world.actorState("v")->maxHp = 100;
  strike("a", "v", 0, 10);
  strike("a", "v", 2, 10);
  strike("a", "v", 4, 1000);
  EXPECT_EQ(stat("a", OutfitStat::swiftPlayerKills), 1);

  // Too slow; a bot's kill and a kill of a bot count for nothing.
  HeadlessActor& v = *world.actorState("v");
  // Revives the victim for the next round. The kill at 4 closed the old engagement, so the strike
  // at 10 opens a new one and the kill at 14.5 comes 4.5 s later, just too slow.
  v.hp = v.maxHp;
  strike("a", "v", 10, 10);
  strike("a", "v", 14.5, 1000);
  world.actorState("v")->hp = 100;
  // Both kills take one blow, which would be swift between two players. That leaves the bot, as
  // killer or as victim, as the reason nothing is counted.
  strike("vp-1", "v", 20, 1000);
  strike("a", "vp-1", 30, 100000);
  EXPECT_EQ(stat("a", OutfitStat::swiftPlayerKills), 1);
  EXPECT_EQ(stat("vp-1", OutfitStat::swiftPlayerKills), 0);

  // The victim asleep in the auto-hunt, or either side in an arena match.
  world.actorState("v")->hp = 100;
  world.autoHuntSessions.set("v", test::sleepingHunt(world.worldSeconds));
  strike("a", "v", 40, 1000);
  // The session has to end here, or the next kill would be refused because of the sleeping victim
  // and would say nothing about the arena.
  world.autoHuntSessions.erase("v");
  world.actorState("v")->hp = 100;
  // Reports just the killer as being in a match, so one side is enough to rule out the credit.
  giveQuests().inArenaMatch = [](const HeadlessDungeonState&, const std::string& id) { return id == "a"; };
  strike("a", "v", 50, 1000);
  EXPECT_EQ(stat("a", OutfitStat::swiftPlayerKills), 1);
}

TEST_F(OutfitCounterTest, LooksChangeOnlyWithinTheWardrobe) {
  HeadlessActor& a = player("p");
  a.outfitProgress = progressOf(R"({"sex": "male"})");
  a.appearance = outfit("blue_swordsman_outfit");
  const CharacterPieceAppearance before = a.appearance;
  // A refused request still answers with one event that carries the look in force. The empty look
  // returned for a missing event lets the test go on and fail on its comparisons instead of
  // reading past the end.
  const auto apply = [this](SetAppearanceIntent i) {
    const auto events = build_test::eventsOf<AppearanceUpdatedEvent>(
        OutfitAchievementAuthority::applySetAppearance(world, i));
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? CharacterPieceAppearance{} : events[0]->appearance;
  };

  // Separate pieces: the old look holds and is sent back.
  SetAppearanceIntent pieces{.actorId = "p", .bodyId = "boy", .faceId = "boy", .hairId = "lady"};
  EXPECT_EQ(apply(pieces), before);
  EXPECT_EQ(world.actorState("p")->appearance, before);

  // An owned outfit is worn; the styles not asked for stay.
  world.actorState("p")->appearance.hairStyle = 7;
  SetAppearanceIntent owned{.actorId = "p", .bodyId = "archmage_outfit", .faceId = "archmage_outfit",
                            .hairId = "archmage_outfit", .faceStyle = 3};
  const CharacterPieceAppearance worn = apply(owned);
  EXPECT_EQ(worn.bodyId, "archmage_outfit");
  EXPECT_EQ(worn.hairStyle, 7);
  EXPECT_EQ(worn.faceStyle, 3);
  EXPECT_EQ(world.actorState("p")->appearance, worn);

  // A bot takes any look; its colours go when the look is not colourisable.
  player("vp-1");
  world.registerVirtualPlayer("vp-1", "p", "p");
  // Reuses the mix that was refused for the player, so being a bot is what lets it through.
  pieces.actorId = "vp-1";
  pieces.hairColor = 0x123456;
  pieces.hairStyle = 99;
  const CharacterPieceAppearance botLook = apply(pieces);
  EXPECT_EQ(botLook.hairId, "lady");
  EXPECT_EQ(botLook.hairStyle, 0) << "a style outside 0..15";
  // Asks the catalogue instead of fixing the answer, so the test still holds if the pieces' colour
  // support changes.
  EXPECT_EQ(botLook.hairColor.has_value(),
            CharacterPieceCatalog::isColorizableAppearance(botLook.bodyId, botLook.faceId, botLook.hairId));

  EXPECT_TRUE(OutfitAchievementAuthority::applySetAppearance(world, SetAppearanceIntent{.actorId = "gone"}).empty());
}

TEST(OutfitAppearance, UnknownPiecesAndColoursOfARequest) {
  // Only faceStyle is set, and the request leaves it out, so the 5 must come from the current look
  // while hairStyle comes from the request.
  CharacterPieceAppearance current;
  current.faceStyle = 5;
  SetAppearanceIntent i{.actorId = "p", .bodyId = "no_such_set", .faceId = "warrior", .hairId = "warrior",
                        .hairColor = 0xff0000, .skinColor = 0x00ff00, .hairStyle = 2};
  const CharacterPieceAppearance look = requestedAppearance(i, current);
  EXPECT_EQ(look.bodyId, "warrior");
  EXPECT_EQ(look.hairStyle, 2);
  EXPECT_EQ(look.faceStyle, 5);
  // Colour support is a property of the three resolved pieces together: both colours stay or both
  // go. The check uses warrior for the body because the unknown id has been replaced by then.
  const bool colourisable = CharacterPieceCatalog::isColorizableAppearance("warrior", "warrior", "warrior");
  EXPECT_EQ(look.hairColor, colourisable ? std::optional<int64_t>(0xff0000) : std::nullopt);
  EXPECT_EQ(look.skinColor, colourisable ? std::optional<int64_t>(0x00ff00) : std::nullopt);
}

TEST_F(OutfitCounterTest, ALookWithoutSexIsHydratedBeforeTheWardrobeDecides) {
  HeadlessActor& a = player("p");
  // The progress has no sex, and without one the wardrobe refuses every outfit. The body must
  // first settle it as female; deciding before hydrating would turn this request down.
  a.appearance.bodyId = "lady";
  a.appearance.faceId = a.appearance.hairId = "warrior";
  SetAppearanceIntent i{.actorId = "p", .bodyId = "female_archmage_outfit", .faceId = "female_archmage_outfit",
                        .hairId = "female_archmage_outfit"};
  const auto events = build_test::eventsOf<AppearanceUpdatedEvent>(
      OutfitAchievementAuthority::applySetAppearance(world, i));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->appearance.bodyId, "female_archmage_outfit");
  EXPECT_EQ(OutfitProgressRules::sexOf(world.actorState("p")->outfitProgress), CharacterSex::female);
}

TEST_F(OutfitCounterTest, ASoulboundKillerHasItsSpellCooldownsCleared) {
  const rite_gear::RiteGear forged;
  rite_gear::RiteGear::wear(player("a"), {"soulbind"});
  player("v");
  // Gives the killer a cooldown to lose. Without it the final check for an empty map would pass
  // even if nothing had been reset.
  world.actorState("a")->spellCooldowns.set(9002, 4);
  BuildRuleHooks::install(world.rules);
  HeadlessDungeonState::HitOptions o;
  o.sourceActorId = "a";
  world.applyActorHit("v", 5, o);
  EXPECT_FALSE(world.actorState("a")->spellCooldowns.empty()) << "a strike that does not kill";
  world.applyActorHit("v", 100000, o);
  // The reset is reported among the world's pending death events, so it has to be fetched from
  // there after the killing hit.
  const auto reset = build_test::eventsOf<SpellCooldownsResetEvent>(world.takePendingDeathEvents());
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0]->actorId, "a");
  EXPECT_TRUE(world.actorState("a")->spellCooldowns.empty());
}

}  // namespace
}  // namespace vorthune
