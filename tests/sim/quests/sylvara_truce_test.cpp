// The Thornqueen's truce: who may petition her, what the first petitioner
// is told, how a hit or the minute ends it, and the cooldown after.
#include <gtest/gtest.h>

#include "sim/world/headless_monster.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/quests/story_authority.h"
#include "sim/quests/sylvara_truce.h"
#include "../dungeon_state/world_fixture.h"

namespace vorthune {
namespace sylvara_truce_test {

constexpr int64_t kFloor = -1;

// The queen stands on tile 20, 20 with 5000 hit points. Her sprite id is what marks the spawned
// monster as the truce creature.
struct SylvaraTruceTest : ::testing::Test {
  test::WorldFixture world;
  int64_t queen = 0;
  SylvaraTruceTest() {
    world.floor(kFloor, 40);
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = kFloor;
    s.tileX = 20;
    s.tileY = 20;
    s.hp = 5000;
    s.spriteId = SylvaraTruce::kCreatureId;
    queen = world.w->spawnMonster(s);
  }
  // Looked up by id on each call, so no test holds a reference to her across a tick.
  HeadlessMonsterSnapshot& monster() { return *world.w->monster(queen); }
  // Builds an actor who meets the conditions for a petition: the quest accepted with nothing done,
  // and the token in the bag. All of them stand on row 22, so x alone decides who is in range: 19
  // to 22 are near, 30 is not.
  HeadlessActor& petitioner(const std::string& id, int64_t x) {
    HeadlessActor& a = world.add(id, kFloor, x, 22);
    a.questLog.set(SylvaraTruce::kQuestId, QuestProgressEntry(QuestProgress{true, 0, false, false}.toJson()));
    a.inventory.push_back(HeadlessInventoryEntry::instantiate(SylvaraTruce::kTokenItemId, {}));
    return a;
  }
  // Runs the truce tick alone and not a whole world step, so nothing else moves or hurts her
  // between checks. The result tells whether a truce holds after the tick.
  bool step(SimEvents& out, double dt = 0.05) { return SylvaraTruce::tick(*world.w, monster(), out, dt); }
  // Skips events of other kinds and puts the actor id in front, so a comparison also proves who
  // was told and in what order.
  static std::vector<std::string> messagesOf(const SimEvents& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (auto f = eventAs<StoryFlagsEvent>(e)) out.push_back(f->actorId + ": " + f->message);
    return out;
  }
};

TEST_F(SylvaraTruceTest, OnlyAQualifiedPetitionerStartsItAndOnlyTheFirstIsTold) {
  HeadlessActor& sworn = petitioner("sworn", 19);
  // This actor has the quest and the token as well, so the flag is the only thing that
  // disqualifies it.
  sworn.storyFlags.setTrue(SylvaraTruce::kFlag);
  HeadlessActor& far = petitioner("far", 30);
  (void)far;
  SimEvents out;
  EXPECT_FALSE(step(out)) << "the truce holder and one out of range";
  EXPECT_TRUE(out.empty());

  petitioner("first", 21);
  petitioner("second", 22);
  // She is put in mid-fight, with a target and a running bleed. The truce has to clear both, since
  // a later bleed tick would lower her hit points and count as a hit.
  monster().targetActorId = "first";
  monster().bleeding.remainingSeconds = 4;
  monster().bleeding.remainingDamage = 40;
  EXPECT_TRUE(step(out));
  EXPECT_EQ(messagesOf(out),
            (std::vector<std::string>{"first: The Thornqueen lowers her thorns. She will listen for a minute."}));
  auto open = test::first<NpcInteractAcceptedEvent>(out);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->npcId, SylvaraTruce::kNpcId);
  EXPECT_EQ(open->capability, "storyteller");
  EXPECT_FALSE(monster().targetActorId) << "calmed";
  EXPECT_EQ(monster().bleeding.remainingSeconds, 0) << "no bleed may break it";
  MonsterDisposition shown;
  monster().writeDisposition(shown);
  EXPECT_EQ(shown.talkNpcId, SylvaraTruce::kNpcId);
  // The second petitioner got no message but may talk all the same: the right to talk goes by
  // range and qualification, not by who was told.
  EXPECT_TRUE(SylvaraTruce::actorMayTalk(*world.w, world.actor("second")));
  EXPECT_FALSE(SylvaraTruce::actorMayTalk(*world.w, world.actor("far")));
}

TEST_F(SylvaraTruceTest, AHitBreaksItForAllNearbyAndTheCooldownFollows) {
  petitioner("p", 21);
  SimEvents out;
  ASSERT_TRUE(step(out));
  monster().hp += 100;  // a heal does not end it
  out.clear();
  EXPECT_TRUE(step(out));
  // One point under the mark is enough to count as a hit, whether or not the heal has raised the
  // mark.
  monster().hp = monster().truceHpMark - 1;
  // Has neither quest nor token, and no hit points, and is still told: the breaking is announced
  // to everyone near, not just to petitioners.
  world.add("bystander", kFloor, 18, 18).hp = 0;
  out.clear();
  EXPECT_FALSE(step(out));
  EXPECT_EQ(messagesOf(out), (std::vector<std::string>{"p: The truce is broken.", "bystander: The truce is broken."}));
  EXPECT_DOUBLE_EQ(monster().truceCooldownSeconds, 120);
  out.clear();
  // Of the 120 seconds 0.1 are left after this step. The next step of 0.2 passes the end and opens
  // a new truce in the same tick, as p still qualifies.
  EXPECT_FALSE(step(out, 119.9)) << "still cooling down";
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(step(out, 0.2)) << "a new truce after 120 s";
}

TEST_F(SylvaraTruceTest, TheMinuteRunsOutSilently) {
  petitioner("p", 21);
  SimEvents out;
  ASSERT_TRUE(step(out));
  out.clear();
  // Leaves 0.1 seconds of the 60, so the next step ends the truce. Unlike a hit this sends no
  // message, but the cooldown starts at the same full 120.
  EXPECT_TRUE(step(out, 59.9));
  EXPECT_FALSE(step(out, 0.2));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(SylvaraTruce::actorMayTalk(*world.w, world.actor("p")));
  EXPECT_DOUBLE_EQ(monster().truceCooldownSeconds, 120);
}

// Her answer is heard only while the truce holds, with no interaction of
// the petitioner's own: it completes the errand and swears the truce; after
// the minute the same answer is too far away.
TEST_F(SylvaraTruceTest, HerParleyIsAnsweredOnlyWhileTheTruceHolds) {
  // The id must equal SylvaraTruce::kQuestId, under which petitioner() logs the quest. Otherwise
  // the parley condition below would find nothing pending and no node would open.
  QuestCatalog::loadFromJsonString(R"({"quests": [{"id": "faction_truce_of_thorns", "objective": "talk",
    "targetNpcId": "thornqueen_sylvara", "board": "side", "questItemId": 11430, "rewardGold": 1}]})");
  DialogueCatalog::loadFromJsonString(R"({"npcs": {"thornqueen_sylvara": {
    "entries": [{"node": "parley", "when": [{"objectivePending": "faction_truce_of_thorns"}]}],
    "nodes": {"parley": {"text": "Speak.", "choices": [{"id": "truce", "label": "Truce.",
      "effects": [{"completeObjective": "faction_truce_of_thorns"}, {"setFlag": "story.sylvara_truce"}]}]}}}}})");
  HeadlessActor& p = petitioner("p", 21);
  StoryChoiceIntent answer;
  answer.actorId = "p";
  answer.npcId = SylvaraTruce::kNpcId;
  answer.nodeId = "parley";
  answer.choiceId = "truce";
  answer.times = 1;
  // He already stands in range, so the missing truce is the only obstacle, and it is reported with
  // the same words as distance.
  EXPECT_EQ(messagesOf(StoryAuthority::applyChoice(answer, *world.w)),
            (std::vector<std::string>{"p: Move closer to talk."}))
      << "no truce yet";
  SimEvents out;
  ASSERT_TRUE(step(out));
  const SimEvents sworn = StoryAuthority::applyChoice(answer, *world.w);
  EXPECT_TRUE(p.storyFlags.isTrue(SylvaraTruce::kFlag));
  EXPECT_EQ(quest_rules::entryIn(p.questLog, SylvaraTruce::kQuestId)->kills, 1) << "the errand is done";
  EXPECT_TRUE(test::first<StoryFlagsEvent>(sworn));
  // Both catalogues are shared by the process and have to be emptied for later tests.
  QuestCatalog::clear();
  DialogueCatalog::clear();
}

}  // namespace sylvara_truce_test
}  // namespace vorthune
