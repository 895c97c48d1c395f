// Signs that tell the story, the activities a kill opens, the sealed ways a
// chapter opens, the flags the fast track owes, the cooldown a giver tells
// at the first word, and the givers' reminders of what is still to do.
#include <gtest/gtest.h>

#include "quest_fixture.h"
#include "sim/player_reputation.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/passage_catalog.h"
#include "sim/quests/quest_directions.h"
#include "sim/quests/quest_markers.h"
#include "sim/quests/quest_rules.h"
#include "sim/step/quest_step_rules.h"
#include "sim/quests/story_authority.h"

namespace vorthune {
namespace {

// The fixture fills the creature, quest, lore and dialogue tables, which are static, with ids that
// refer to each other: the quests name signs, creatures and dialogue answers by id. Tests then act
// on the world w as player "p" and check both the returned events and the state left on the
// player.
struct StoryProgressTest : test::QuestWorldFixture {
  // This has to match the id of plague_bat in the creature JSON below.
  static constexpr int64_t kPlagueBat = 7;

  StoryProgressTest() {
    CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures": [
      {"id": 5, "class_name": "rat_scavenger", "hp": 20}, {"id": 7, "class_name": "plague_bat", "hp": 20}]})"));
    // The blight quest is repeatable so that one test can hand it in twice. Ulf's three quests
    // want the same rats but differ in board and description, and the reminders depend on both.
    quests(R"({"quests": [
      {"id": "survey", "title": "The Survey", "description": "Read the well and the altar.", "board": "quest",
       "objective": "investigate", "targetLoreIds": ["well", "altar"], "count": 2, "rewardGold": 5},
      {"id": "qm_moss_the_blight_below", "board": "quest", "giver": "zezavu", "repeatable": true,
       "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 1, "rewardGold": 5},
      {"id": "word", "title": "A Word", "description": "Tell Ulf.", "board": "quest", "objective": "talk",
       "targetNpcId": "ulf", "rewardGold": 1},
      {"id": "ulf_task", "description": "Rats for Ulf.", "board": "task", "giver": "ulf", "objective": "kill",
       "targetClassNames": ["rat_scavenger"], "count": 3, "rewardGold": 1},
      {"id": "ulf_side", "description": "  ", "board": "side", "giver": "ulf", "objective": "kill",
       "targetClassNames": ["rat_scavenger"], "count": 3, "rewardGold": 1},
      {"id": "ulf_story", "description": "The story for Ulf.", "board": "quest", "giver": "ulf",
       "objective": "kill", "targetClassNames": ["rat_scavenger"], "count": 3, "rewardGold": 1}]})");
    // The signs cover four cases: one that is simply read, one that takes an item, one behind a
    // flag with a text for those who lack it, and one behind the same flag without a text.
    LoreCatalog::loadFromJsonString(R"({"lore": [
      {"id": "well", "title": "Old Well", "floor": 100, "x": 90, "y": 90},
      {"id": "altar", "title": "Altar", "floor": 100, "x": 91, "y": 90, "consumeItemId": 9004,
       "needText": "The altar wants a relic.", "consumeText": "The relic sinks into the stone."},
      {"id": "sealed", "title": "Sealed", "requires": [{"flag": "story.sylvara_truce"}],
       "needText": "Only under the truce."},
      {"id": "quiet", "title": "Quiet", "requires": [{"flag": "story.sylvara_truce"}]}]})");
    // The answer "told" both completes the errand "word" and sets met.ulf. The fast track test
    // relies on the two standing in one choice.
    DialogueCatalog::loadFromJsonString(R"({"npcs": {"ulf": {"entries": [{"node": "greet"}], "nodes": {
      "greet": {"text": "Hi.", "choices": [
        {"id": "told", "label": "Zezavu sent me.", "effects": [{"completeObjective": "word"},
          {"setFlag": "met.ulf"}]},
        {"id": "board", "label": "Work?", "action": "quests"},
        {"id": "bye", "label": "Bye.", "action": "close"}]}}}}})");
  }
  ~StoryProgressTest() override {
    LoreCatalog::clear();
    DialogueCatalog::clear();
  }
  SimEvents approach(const std::string& lore) { return StoryAuthority::onLoreApproached(w, "p", lore); }
  static std::string message(const SimEvents& events) {
    auto flags = only<StoryFlagsEvent>(events);
    return flags.empty() ? "<none>" : flags[0]->message;
  }
  // This writes the log entry directly, without the accept step and its events, so a quest can
  // start at any count, finished ones included.
  void take(const std::string& id, int64_t kills = 0) {
    player().questLog.set(id, QuestProgressEntry(QuestProgress{true, kills, false, false}.toJson()));
  }
};

TEST_F(StoryProgressTest, SignsMarkLoreAndAdvanceTheSurvey) {
  // A sign whose flag is missing tells its need text but is not marked as found, as the flag check
  // below shows.
  EXPECT_EQ(message(approach("sealed")), "Only under the truce.");
  EXPECT_TRUE(approach("quiet").empty()) << "no need text, nothing to say";
  EXPECT_FALSE(player().storyFlags.isTrue("lore.sealed"));
  // The item this adds is the one the altar takes, as the last approach in this test shows.
  fillBag(1);
  // The survey isn't accepted yet, so the altar stays silent, and the item must still be in the
  // bag.
  EXPECT_TRUE(approach("altar").empty()) << "an item sign waits for an investigation, item or not";
  EXPECT_EQ(player().inventory.size(), 1u);

  const SimEvents well = approach("well");
  EXPECT_EQ(message(well), "Lore discovered: Old Well \u2014 tap the sign to read.");
  EXPECT_EQ(only<StoryFlagsEvent>(well)[0]->loreId, "well");
  EXPECT_TRUE(approach("well").empty()) << "found once";

  // The well read before the accept counts from the start.
  const SimEvents accepted = accept("survey");
  // Accepting already reports progress, because the well was found earlier: 1 of 2. Without this
  // the player would be stuck, as a found sign does not fire again.
  ASSERT_EQ(only<QuestProgressEvent>(accepted).size(), 1u);
  EXPECT_EQ(only<QuestProgressEvent>(accepted)[0]->kills, 1);

  // Now the survey runs but the item is gone. The altar asks for it and the count stays at 1, so
  // nothing is credited before the item is paid.
  player().inventory.clear();
  EXPECT_EQ(message(approach("altar")), "The altar wants a relic.");
  EXPECT_EQ(entry("survey").kills, 1);
  fillBag(1);
  // With quest and item both there, one approach takes the item, marks the sign and raises the
  // survey to 2 of 2.
  const SimEvents altar = approach("altar");
  EXPECT_EQ(message(altar), "The relic sinks into the stone.");
  ASSERT_EQ(only<QuestProgressEvent>(altar).size(), 1u);
  EXPECT_EQ(only<QuestProgressEvent>(altar)[0]->kills, 2);
  EXPECT_TRUE(eventAs<EquipmentChangedEvent>(altar.back())) << "the bag change comes last";
  EXPECT_TRUE(player().inventory.empty());
  EXPECT_EQ(entry("survey").kills, 2);
}

TEST_F(StoryProgressTest, TheFirstKillOfATriggerCreatureOpensItsActivityOnce) {
  // The first kill sets the flag plague_bat_cave, and that flag keeps the second kill from
  // announcing the cave again. A rat opens nothing at all.
  const SimEvents first = kill(kPlagueBat);
  const auto opened = only<ActivityUnlockedEvent>(first);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->activityId, "plague_bat_cave");
  EXPECT_EQ(opened[0]->message, "A new mission awaits at Zezavu. A Plague Bat cave has been found.");
  EXPECT_TRUE(player().storyFlags.isTrue("plague_bat_cave"));
  EXPECT_TRUE(only<ActivityUnlockedEvent>(kill(kPlagueBat)).empty());
  EXPECT_TRUE(only<ActivityUnlockedEvent>(kill(kRat)).empty());
}

TEST_F(StoryProgressTest, AChapterOpensItsPassageOnce) {
  accept("qm_moss_the_blight_below");
  kill(kRat);
  // Handing in the chapter, not accepting it or killing the rat, is the step whose events are
  // checked for the passage flag.
  const auto flags = only<StoryFlagsEvent>(turnIn("qm_moss_the_blight_below"));
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0]->flags, (std::vector<std::string>{"passage.warp_rift"}));
  EXPECT_EQ(flags[0]->message, "The way into the Warp Rift is open to you.");
  EXPECT_TRUE(player().storyFlags.isTrue("passage.warp_rift"));
  // The quest is repeatable, so the second round runs in full. The flag is already set, and the
  // hand-in has no flag event to send.
  accept("qm_moss_the_blight_below");
  kill(kRat);
  EXPECT_TRUE(only<StoryFlagsEvent>(turnIn("qm_moss_the_blight_below")).empty()) << "already open";
}

TEST(PassageCatalogTest, SealedWordsAndTheBackFill) {
  struct Case {
    const char* reason;
    std::optional<std::string> text;
  };
  // The part before the colon decides whether there is a message at all. Another kind of reason
  // gives none, while a sealed passage that isn't in the catalogue still gets a general sentence.
  for (const Case& c : {Case{"level_gate:30", std::nullopt},
                        Case{"passage_sealed:passage.hunters_crown", "Corvin has not opened the Hunter's Crown for you yet."},
                        Case{"passage_sealed:passage.warp_rift", "Moss has not opened the Warp Rift for you yet."},
                        Case{"passage_sealed:passage.elsewhere", "This way is sealed."}})
    EXPECT_EQ(PassageCatalog::sealedMessage(c.reason), c.text) << c.reason;
  EXPECT_EQ(PassageCatalog::byChapter("vyre_volvas_account")->id, "warp_rift") << "an extra chapter counts";

  // A player's position and the passage flags owed for standing there with an empty log.
  struct Spot {
    int64_t floor, x, y;
    std::vector<std::string> owed;
  };
  const QuestLog none;
  // A player found beyond a sealed way must have its flag, or could not pass it again. On floor -4
  // at y 124 the edge lies between x 153, which owes nothing, and x 154, which does.
  for (const Spot& s : {Spot{-5, 3, 3, {"passage.warp_rift"}}, Spot{-4, 154, 124, {"passage.warp_rift"}},
                        Spot{-4, 153, 124, {}}, Spot{404, 186, 150, {"passage.hunters_crown"}}, Spot{100, 99, 96, {}}}) {
    // Flags are made anew for each spot, or the warp_rift flag set by the first would hide what
    // the second is owed.
    StoryFlags flags;
    // The call sets the flags it returns, which is why the same call right after it returns none.
    EXPECT_EQ(PassageFlags::backfill(flags, s.floor, none, s.x, s.y), s.owed) << s.floor << " " << s.x;
    EXPECT_TRUE(PassageFlags::backfill(flags, s.floor, none, s.x, s.y).empty()) << "set once";
  }
  QuestLog log;
  // Here the finished chapter in the log earns the flag, with no need to stand behind the door.
  log.set("qm_ipuwer_the_count_of_the_judged", QuestProgressEntry(QuestProgress{false, 0, false, true}.toJson()));
  StoryFlags flags;
  EXPECT_EQ(PassageFlags::backfill(flags, 100, log, 0, 0), (std::vector<std::string>{"passage.door_of_judgment"}));
}

TEST_F(StoryProgressTest, TheFastTrackRaisesWhatFinishingImplies) {
  QuestAuthority a = authority();
  // Neither quest was played: no sign was approached and no answer chosen. The fast track must
  // raise the flags that play would have set, or later checks on them would fail for this player.
  const auto result = a.fastTrackQuestLine("p", {QuestCatalog::questById("survey"), QuestCatalog::questById("word")},
                                           3, false);
  EXPECT_EQ(result.turnedIn, 2);
  ASSERT_FALSE(result.events.empty());
  const auto flags = eventAs<StoryFlagsEvent>(result.events.front());
  ASSERT_TRUE(flags);
  // The first two flags come from the survey's targetLoreIds in their order. The third comes from
  // the dialogue choice that completes "word".
  EXPECT_EQ(flags->flags, (std::vector<std::string>{"lore.well", "lore.altar", "met.ulf"}));
  EXPECT_TRUE(player().storyFlags.isTrue("met.ulf")) << "the answer that completes it sets it";
}

TEST_F(StoryProgressTest, AQuestBoardTellsItsActivityCooldownAtTheFirstWord) {
  StepQuestRulesFromQuests rules;
  // Talks to an NPC and keeps only the accepted events. A refused talk gives an empty list, on
  // which the at(0) calls below throw instead of passing unnoticed.
  const auto talk = [&](const std::string& npc) {
    InteractNpcIntent i;
    i.actorId = "p";
    i.npcId = npc;
    return only<NpcInteractAcceptedEvent>(rules.apply(i, w));
  };
  const codec::WireTime now = codec::WireTime::fromEpochMs(w.utcNowMs());
  // The times are in microseconds, so this is a start 100 seconds ago. The bounds below leave room
  // for a cooldown of more than 1100 and up to 1200 seconds in all.
  player().activityStartedAtByGiver.set("zezavu", codec::WireTime{now.epochMicros - 100'000'000});
  const auto zezavu = talk("zezavu");
  ASSERT_EQ(zezavu.size(), 1u);
  EXPECT_GT(zezavu[0]->activityCooldownRemainingSeconds, 1000);
  EXPECT_LE(zezavu[0]->activityCooldownRemainingSeconds, 1100);
  // After 2000 seconds the remainder is 0 and does not go negative.
  player().activityStartedAtByGiver.set("zezavu", codec::WireTime{now.epochMicros - 2000'000'000});
  EXPECT_EQ(talk("zezavu").at(0)->activityCooldownRemainingSeconds, 0) << "run out";
  // World positions are in pixels, 16 to a tile, so this moves the player to tile (112, 97) for
  // the talk with Ulf.
  player().worldX = 112 * 16;
  player().worldY = 97 * 16;
  // A start at this very moment would show the full cooldown if Ulf had activities, so the 0 can't
  // come from time that has run out.
  player().activityStartedAtByGiver.set("ulf", now);
  EXPECT_EQ(talk("ulf").at(0)->activityCooldownRemainingSeconds, 0) << "a shop has no activities";
}

TEST_F(StoryProgressTest, GiversRemindThePlayerOfWhatIsStillToDo) {
  const DialogueNode& greet = *DialogueCatalog::graphFor("ulf")->nodes.find("greet");
  // The context is made once, before any quest is taken. It refers to the player's live log, so
  // the take() calls below show up in it.
  const StoryContext c = StoryAuthority::contextFor(w, player());
  const auto ids = [](const std::vector<DialogueChoice>& choices) {
    std::vector<std::string> out;
    for (const DialogueChoice& ch : choices) out.push_back(ch.id);
    return out;
  };
  // With nothing taken, the node's choices come back unchanged.
  EXPECT_EQ(ids(QuestDirections::choicesWithAsk(greet, "ulf", c)), (std::vector<std::string>{"told", "board", "bye"}));
  take("ulf_task");
  take("ulf_side");  // blank description: not told
  take("ulf_story", 3);  // done, to be handed in instead
  // Only ulf_task counts here: ulf_side has a blank description and ulf_story stands at 3 of 3.
  // One pending quest is enough to add "where", which goes in before "board".
  EXPECT_EQ(ids(QuestDirections::choicesWithAsk(greet, "ulf", c)),
            (std::vector<std::string>{"told", "where", "board", "bye"}));
  // Setting the entry back to 1 of 3 makes the story quest pending again, so there are now two to
  // tell.
  take("ulf_story", 1);
  std::vector<std::string> pending;
  for (const QuestBalanceEntry* q : QuestDirections::pending("ulf", c)) pending.push_back(q->id);
  // The task was taken before the story quest and is also earlier in the catalogue, so the board
  // must decide this order.
  EXPECT_EQ(pending, (std::vector<std::string>{"ulf_story", "ulf_task"})) << "the story first";

  // The number after "where:" is an index into the pending list. The node is built on request,
  // with the quest's description as its text, and "more" leads to the next index.
  const std::optional<DialogueNode> first = QuestDirections::node("where:0", "ulf", c);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "The story for Ulf.");
  EXPECT_EQ(ids(first->choices), (std::vector<std::string>{"more", "thanks"}));
  EXPECT_EQ(first->choices[0].next, "where:1");
  EXPECT_EQ(ids(QuestDirections::choicesWithAsk(*first, "ulf", c)), (std::vector<std::string>{"more", "thanks"}))
      << "never a second ask";
  const std::optional<DialogueNode> second = QuestDirections::node("where:1", "ulf", c);
  ASSERT_TRUE(second);
  // The last reminder has nothing to follow it, so "more" is left out.
  EXPECT_EQ(ids(second->choices), (std::vector<std::string>{"thanks"}));
  // Two quests are pending, so index 2 is just past the end. A negative, unreadable or missing
  // index and an ordinary node id also give no node.
  for (const char* bad : {"where:2", "where:-1", "where:x", "where:", "greet"})
    EXPECT_FALSE(QuestDirections::node(bad, "ulf", c)) << bad;
}

TEST_F(StoryProgressTest, TheAnswersThatFinishAnErrandAreFoundWhileItIsPending) {
  const DialogueGraph& g = *DialogueCatalog::graphFor("ulf");
  // The context is made anew at each call, so the answers follow the log as the test changes it.
  const auto answers = [&] { return g.objectiveAnswers("ulf", StoryAuthority::contextFor(w, player())); };
  EXPECT_TRUE(answers().empty()) << "not taken";
  take("word");
  // The answer names the node, the choice, its label and the quest it completes, all taken from
  // the dialogue JSON.
  EXPECT_EQ(answers(), (std::vector<DialogueObjectiveAnswer>{{"greet", "told", "Zezavu sent me.", "word"}}));
  // The same graph is asked on behalf of another NPC. The quest's targetNpcId is ulf, so for
  // Zezavu the answer doesn't count.
  EXPECT_TRUE(g.objectiveAnswers("zezavu", StoryAuthority::contextFor(w, player())).empty())
      << "handed in at Ulf, not elsewhere";
  // A count of 1 meets the talk quest while it is still in the log as accepted, so a met objective
  // is enough to drop the answer.
  take("word", 1);
  EXPECT_TRUE(answers().empty()) << "done";
}

TEST_F(StoryProgressTest, ChipsSensedSignsAndStoryPrerequisites) {
  take("ulf_task", 3);
  take("word");
  EXPECT_EQ(quest_rules::activeQuestHudChips(player().questLog),
            (std::vector<quest_rules::QuestHudChip>{{"rat_scavenger", 3, 3}}))
      << "a finished kill quest keeps its chip; a talk quest has none";

  player().storyFlags.setTrue("lore.well");
  // Of the three ids only altar remains: the flag lore.well marks the well as read, and "nowhere"
  // is not in the lore catalogue and is skipped.
  const std::vector<QuestMarker> sensed =
      senseLoreMarkers({"well", "altar", "nowhere"}, [&](const std::string& f) { return player().storyFlags.isTrue(f); });
  ASSERT_EQ(sensed.size(), 1u);
  // The marker takes floor and position from the altar's entry, but its label does not give away
  // the title.
  EXPECT_EQ(sensed[0], (QuestMarker{"sense.altar", std::string("Something unread"), QuestMarkerKind::investigate, 100,
                                    91, 90}));

  // The same size of catalogue, other prerequisites: the answer follows the load.
  quests(R"({"quests": [{"id": "a", "board": "side"}, {"id": "b", "board": "quest", "requiresAnyCompletedQuestIds": ["a"]}]})");
  // Quest a is on the side board, yet b on the quest board needs it, so it counts as part of the
  // story and is not optional. That holds even though b only lists it in its any-list.
  EXPECT_TRUE(QuestCatalog::storyRequires("a"));
  EXPECT_FALSE(QuestCatalog::isOptional(*QuestCatalog::questById("a")));
  quests(R"({"quests": [{"id": "a", "board": "side"}, {"id": "b", "board": "side", "requiresCompletedQuestId": "a"}]})");
  // Now b is a side quest too, so nothing in the story needs a. Both catalogues hold two quests,
  // and an answer cached by their number would still be the old one here.
  EXPECT_FALSE(QuestCatalog::storyRequires("a"));
  EXPECT_TRUE(QuestCatalog::isOptional(*QuestCatalog::questById("a")));
}

TEST(ReputationTimingTest, WaitsForTheNextBetterStanding) {
  const codec::WireTime now = codec::WireTime::fromEpochMs(1'780'000'000'000);
  // Turns hours into microseconds, 3600e6 to the hour, and counts them back from the fixed now, so
  // the test doesn't depend on the clock.
  const auto ago = [&](double hours) { return codec::WireTime{now.epochMicros - int64_t(hours * 3600e6)}; };
  struct Case {
    std::optional<codec::WireTime> attack, kill;
    PlayerReputation status;
    double hoursLeft;
  };
  // The rows place the limits at 12 hours for hostile and 7 days for neutral. At 11 hours 1 is
  // left, and at 13 hours the next limit is 7 * 24 - 13 = 155 hours away. An attack without a kill
  // also counts, and a peaceful player has nothing to wait for.
  for (const Case& c : {Case{ago(11), ago(11), PlayerReputation::hostile, 1},
                        Case{ago(6 * 24), std::nullopt, PlayerReputation::neutral, 24},
                        Case{ago(13), ago(13), PlayerReputation::neutral, 7 * 24 - 13},
                        Case{ago(8 * 24), ago(8 * 24), PlayerReputation::peaceful, 0},
                        Case{std::nullopt, std::nullopt, PlayerReputation::peaceful, 0}}) {
    EXPECT_EQ(ReputationTiming::statusAt(c.attack, c.kill, now), c.status);
    // The wait is in seconds, so the hours in the table are multiplied by 3600. The small
    // tolerance allows for floating point rounding.
    EXPECT_NEAR(ReputationTiming::secondsUntilHigherRank(c.attack, c.kill, now), c.hoursLeft * 3600, 1e-3);
  }
}

}  // namespace
}  // namespace vorthune
