// Story conditions, the dialogue catalogue and what a chosen answer does.
#include "quest_fixture.h"

#include "sim/protocol/event_build.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/story_authority.h"
#include "sim/quests/story_conditions.h"

namespace vorthune {
namespace {

// The parser throws on malformed text, so each case must be well-formed JSON even where its shape
// is wrong for a condition list.
std::vector<StoryCondition> conditions(const char* json) {
  const boost::json::value v = boost::json::parse(json);
  return StoryCondition::listFromJson(&v);
}

// An object yields at most one condition, chosen by a fixed order of kinds and not by the order of
// its keys. Entries that yield none are dropped without failing the rest of the list, and a value
// that is no list gives an empty one.
TEST(StoryConditionsTest, ReadingTakesTheFirstKindInOrder) {
  using K = StoryConditionKind;
  struct Case {
    const char* json;
    std::vector<StoryCondition> want;
  };
  for (const Case& c : {
           // notFlag is written first, yet flag is taken and notFlag is lost. The next case shows
           // that a null value does not claim the object: the reader goes on to questAccepted.
           Case{R"([{"notFlag": "a", "flag": "b"}])", {{K::flag, "b"}}},
           Case{R"([{"flag": null, "questAccepted": "q1"}])", {{K::questAccepted, "q1"}}},
           Case{R"([{"minLevel": 12}, {"minLevel": "12"}])", {{K::minLevel, "12"}, {K::minLevel, "12"}}},
           Case{R"([{}, 5, "flag", {"Flag": "x"}])", {}},
           Case{R"({"flag": "a"})", {}},
           Case{R"(null)", {}},
           Case{R"([{"flag": "a"}, {"eventActive": "lantern_night"}, {"questCompleted": "q"}])",
                {{K::flag, "a"}, {K::eventActive, "lantern_night"}, {K::questCompleted, "q"}}},
       }) {
    EXPECT_EQ(conditions(c.json), c.want) << c.json;
  }
}

TEST(StoryConditionsTest, Holding) {
  // The count of 3 matters below: with 1 of 3 done, the objective of q is still pending.
  QuestCatalog::loadFromJsonString(R"({"quests": [{"id": "q", "count": 3}]})");
  QuestLog log;
  log.set("q", QuestProgressEntry(QuestProgress{true, 1, false, false}.toJson()));
  // This entry is completed and no longer accepted, so questCompleted holds for it and
  // objectivePending does not.
  log.set("done", QuestProgressEntry(QuestProgress{false, 0, true, true}.toJson()));
  StoryFlags flags;
  flags.setTrue("a");
  // The context only points at the flags and the log, so both must outlive it.
  StoryContext c;
  c.flags = &flags;
  c.questLog = &log;
  c.level = 5;
  struct Case {
    const char* json;
    bool holds;
  };
  // At level 5 a minLevel of 6 fails, but 12.5 and "x" hold: a limit that is no whole number
  // blocks nobody. An empty list holds too, which is what lets an entry without conditions open a
  // talk.
  for (const Case& k : {Case{R"([{"flag": "a"}])", true}, Case{R"([{"notFlag": "a"}])", false},
                        Case{R"([{"notFlag": "b"}])", true}, Case{R"([{"questCompleted": "done"}])", true},
                        Case{R"([{"questNotCompleted": "q"}])", true}, Case{R"([{"questAccepted": "q"}])", true},
                        Case{R"([{"objectivePending": "q"}])", true}, Case{R"([{"objectivePending": "done"}])", false},
                        Case{R"([{"minLevel": 6}])", false}, Case{R"([{"minLevel": 12.5}])", true},
                        Case{R"([{"minLevel": "x"}])", true}, Case{R"([{"eventActive": "nothing"}])", false},
                        Case{R"([])", true}}) {
    EXPECT_EQ(StoryCondition::all(conditions(k.json), c), k.holds) << k.json;
  }
  // The catalogue is shared by the whole process, so q would otherwise still be there for the next
  // test.
  QuestCatalog::clear();
}

TEST(DialogueCatalogTest, ABadGraphCostsOnlyItself) {
  // Graph a is readable but full of values that must fall away one by one: an empty next, an
  // unknown action, an empty flag and an unknown heal. Of the backpack values "45" and 45.9 a
  // single effect "45" is left, and the object holding both trade and setFlag gives only the flag.
  DialogueCatalog::loadFromJsonString(R"({"npcs": {
      "a": {"entries": [{"node": "n"}], "nodes": {"n": {"text": "hi", "choices": [
          {"id": "x", "next": "", "action": "Quests", "effects": [{"setFlag": ""}, {"heal": "Full"},
           {"backpackUpgrade": "45"}, {"backpackUpgrade": 45.9}, {"trade": "t", "setFlag": "f"}]}]}}},
      "broken": {"entries": 5},
      "quiet": {"alwaysTalk": false, "entries": [{"node": "n"}], "nodes": {"n": {}}},
      "chatty": {"alwaysTalk": "no", "entries": [{"node": "gone"}, {"node": "n"}], "nodes": {"n": {}}},
      "bagwright_tobin": {"entries": [{"node": "n"}], "nodes": {"n": {}}}}})");
  EXPECT_FALSE(DialogueCatalog::graphFor("broken")) << "skipped with a logged reason";
  const DialogueGraph* a = DialogueCatalog::graphFor("a");
  ASSERT_TRUE(a);
  const DialogueChoice& x = a->nodes.find("n")->choices.at(0);
  EXPECT_FALSE(x.next);
  EXPECT_EQ(x.action, DialogueAction::none);
  EXPECT_EQ(x.effects, (std::vector<DialogueEffect>{{DialogueEffectKind::backpackUpgrade, "45"},
                                                    {DialogueEffectKind::setFlag, "f"}}));
  StoryContext c;
  // Both quiet and chatty have an unconditional entry to the same bare node n. The value false
  // keeps quiet from opening, while the text "no" is not taken for false, so chatty still talks.
  EXPECT_FALSE(DialogueCatalog::graphFor("quiet")->openingNode(c));
  ASSERT_TRUE(DialogueCatalog::graphFor("chatty")->openingNode(c)) << "a missing node passes to the next rule";
  EXPECT_TRUE(DialogueCatalog::graphFor("bagwright_tobin")->nodes.contains("offer")) << "the built-in replaces it";

  // A list in place of the npcs object voids the whole load. The graphs of the load before are
  // gone as well, so a load replaces the catalogue and does not add to it.
  DialogueCatalog::loadFromJsonString(R"({"npcs": []})");
  EXPECT_TRUE(DialogueCatalog::byNpcId().empty()) << "no graphs, no built-ins";
  DialogueCatalog::clear();
}

TEST(DialogueCatalogTest, TheBackpackOffersOnlyTheNextTier) {
  DialogueCatalog::loadFromJsonString(R"({"npcs": {}})");
  // The reference points into the catalogue, so it must not be used after the clear at the end of
  // the test.
  const DialogueGraph& g = *DialogueCatalog::graphFor("bagwright_tobin");
  StoryFlags flags;
  // Tiers 35, 45 and 55 are owned, so 65 is the next one and the only upgrade that stays visible.
  for (const char* f : {"backpack.slots.35", "backpack.slots.45", "backpack.slots.55"}) flags.setTrue(f);
  StoryContext c;
  c.flags = &flags;
  const DialogueNode* open = g.openingNode(c);
  ASSERT_TRUE(open);
  std::vector<std::string> labels;
  for (const DialogueChoice* choice : open->visibleChoices(c)) labels.push_back(choice->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Stitch it to 65 slots (690,000 gold)", "Not now."}));
  // The context sees this change through its pointer. The last tier alone decides: full opens
  // although 65 was never set.
  flags.setTrue("backpack.slots.105");
  EXPECT_EQ(g.openingNode(c)->id, "full");
  DialogueCatalog::clear();
}

struct StoryChoiceTest : test::QuestWorldFixture {
  StoryChoiceTest() {
    quests(R"({"quests": [
      {"id": "parcel", "board": "quest", "objective": "deliver", "targetNpcId": "zezavu", "giver": "ulf",
       "questItemId": 9004, "rewardGold": 1},
      {"id": "rounds", "board": "quest", "objective": "talk", "targetNpcIds": ["zezavu", "ulf"], "count": 2,
       "rewardGold": 1}]})");
    // Entries are tried in order, so secret comes first and needs its flag, and greet is the
    // fallback. The answers goblins and give carry a second effect behind one that can be refused,
    // which shows whether the run went on.
    DialogueCatalog::loadFromJsonString(R"({"npcs": {"zezavu": {
      "entries": [{"node": "secret", "when": [{"flag": "knows.secret"}]}, {"node": "greet"}],
      "nodes": {
        "greet": {"text": "Hello.", "choices": [
          {"id": "elves", "next": "sides", "effects": [{"setFlag": "story.faction.elves"}]},
          {"id": "goblins", "effects": [{"setFlag": "story.faction.goblins"}, {"setFlag": "after.goblins"}]},
          {"id": "give", "effects": [{"completeObjective": "parcel"}, {"setFlag": "after.delivery"}]},
          {"id": "round", "effects": [{"completeObjective": "rounds"}]},
          {"id": "talk", "next": "sides"}]},
        "sides": {"text": "Choose.", "choices": [{"id": "oath", "effects": [{"setFlag": "sworn"}]}]},
        "secret": {"text": "Psst.", "choices": [{"id": "reward", "effects": [{"setFlag": "rich"}]}]}}}}})");
  }
  // Without this the graph of zezavu would stay loaded for the tests that follow.
  ~StoryChoiceTest() override { DialogueCatalog::clear(); }
  // The intent carries ids only. What the answer does is looked up in the catalogue, so a test
  // cannot hand in effects of its own.
  SimEvents choose(const std::string& node, const std::string& choice) {
    StoryChoiceIntent i;
    i.actorId = "p";
    i.npcId = "zezavu";
    i.nodeId = node;
    i.choiceId = choice;
    return StoryAuthority::applyChoice(i, w);
  }
  // The marker keeps "no event at all" apart from an event whose message is empty.
  static std::string message(const SimEvents& events) {
    auto flags = only<StoryFlagsEvent>(events);
    return flags.empty() ? "<none>" : flags[0]->message;
  }
};

TEST_F(StoryChoiceTest, TheSidesExcludeEachOther) {
  const SimEvents elves = choose("greet", "elves");
  ASSERT_EQ(only<StoryFlagsEvent>(elves).size(), 1u);
  EXPECT_EQ(only<StoryFlagsEvent>(elves)[0]->flags, (std::vector<std::string>{"story.faction.elves"}));
  // The elves answer pointed on to sides, yet greet can still be answered, because it remains the
  // node where the talk opens.
  EXPECT_EQ(message(choose("greet", "goblins")), "You have already chosen your side.");
  EXPECT_FALSE(player().storyFlags.isTrue("story.faction.goblins"));
  EXPECT_FALSE(player().storyFlags.isTrue("after.goblins")) << "the run stops";
  EXPECT_TRUE(choose("greet", "elves").empty()) << "a flag already set raises nothing";
}

TEST_F(StoryChoiceTest, OnlyInReachWithAGrantAndOnANodeTheTalkOffers) {
  // A tile is 16 world units. Four tiles off is refused with a message and three is accepted,
  // while the refusals further down raise no event at all.
  player().worldX = 104 * 16;
  EXPECT_EQ(message(choose("greet", "elves")), "Move closer to talk.") << "4 tiles away";
  player().worldX = 103 * 16;
  player().worldY = 98 * 16;
  // The talk does not open on sides, but an answer of greet leads there, and that is enough to
  // accept it.
  EXPECT_EQ(only<StoryFlagsEvent>(choose("sides", "oath")).size(), 1u) << "3 tiles diagonally";
  player().npcAccessRemaining.clear();
  EXPECT_TRUE(choose("greet", "elves").empty()) << "no open grant";
  grant("zezavu");
  EXPECT_TRUE(choose("secret", "reward").empty()) << "the opening rule does not lead there";
  EXPECT_TRUE(choose("greet", "talk").empty()) << "an answer without effects";
  EXPECT_TRUE(choose("greet", "nope").empty());
  // The flag moves the opening to secret, whose only answer has no next node, so greet can no
  // longer be reached.
  player().storyFlags.setTrue("knows.secret");
  EXPECT_EQ(only<StoryFlagsEvent>(choose("secret", "reward")).size(), 1u);
  EXPECT_TRUE(choose("greet", "goblins").empty()) << "greet is no longer where the talk opens";
}

TEST_F(StoryChoiceTest, ADeliveryWithoutTheItemStopsTheAnswer) {
  player().questLog.set("parcel", QuestProgressEntry(QuestProgress{true, 0, false, false}.toJson()));
  EXPECT_EQ(message(choose("greet", "give")), "You do not have the item to deliver.");
  EXPECT_FALSE(player().storyFlags.isTrue("after.delivery"));
  // The refusal left the quest as it was, so the same answer works once the item is in the bag.
  // The delivery then takes the item, which is why a bag event comes with the progress event.
  fillBag(1, test::QuestWorldFixture::kRelic);
  const SimEvents given = choose("greet", "give");
  EXPECT_EQ(only<QuestProgressEvent>(given).size(), 1u);
  EXPECT_EQ(only<EquipmentChangedEvent>(given).size(), 1u);
  EXPECT_TRUE(player().inventory.empty());
  EXPECT_EQ(entry("parcel").kills, 1);
  EXPECT_TRUE(player().storyFlags.isTrue("after.delivery"));
}

// The quest wants two talks, with zezavu and ulf. The first answer sets a flag named after quest
// and NPC, and that flag keeps a repeat from counting as the second talk.
TEST_F(StoryChoiceTest, AMultiTalkNpcCountsOnce) {
  player().questLog.set("rounds", QuestProgressEntry(QuestProgress{true, 0, false, false}.toJson()));
  EXPECT_EQ(only<QuestProgressEvent>(choose("greet", "round")).size(), 1u);
  EXPECT_TRUE(choose("greet", "round").empty());
  EXPECT_EQ(entry("rounds").kills, 1);
  EXPECT_TRUE(player().storyFlags.isTrue("talk.rounds.zezavu"));
}

}  // namespace
}  // namespace vorthune
