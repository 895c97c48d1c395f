// The training-doll tutorial: who is enrolled, the first hit on a doll and
// the end, all kept in the character's story flags.
#include <gtest/gtest.h>

#include "sim/world/headless_monster.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/quests/doll_tutorial.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace doll_tutorial_test {

// Joins the flags of all story flag events in their order and ignores other events. Duplicates are
// kept, so a flag raised twice makes a comparison fail.
std::vector<std::string> raisedFlags(const SimEvents& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (auto f = eventAs<StoryFlagsEvent>(e)) out.insert(out.end(), f->flags.begin(), f->flags.end());
  return out;
}

// Holds one real player, one virtual player and two monsters. Monster 1 counts as a doll by its
// sprite id alone; the rat differs from it in nothing but id and sprite.
struct DollTutorialTest : ::testing::Test {
  HeadlessDungeonState w;
  DollTutorialTest() {
    w.addActor(HeadlessActor("p", 100, 80, 80));
    w.addActor(HeadlessActor("bot", 100, 96, 80));
    w.virtualPlayerIds.add("bot");
    HeadlessMonsterSnapshot doll{1, 100};
    doll.spriteId = DollTutorial::kDollSpriteId;
    w.monsters.set(1, doll);
    HeadlessMonsterSnapshot rat{2, 100};
    rat.spriteId = 5;
    w.monsters.set(2, rat);
  }
  StoryFlags& flags() { return w.actorState("p")->storyFlags; }
  // Sends two equal hits in one batch, so a test that expects one flag also shows that the second
  // hit adds nothing. The copy has to be taken before the first event is moved away.
  SimEvents hit(int64_t entity, const std::string& by) {
    EntityDamagedEvent e;
    e.entityId = entity;
    e.damageDealt = 3;
    e.sourceActorId = by;
    EntityDamagedEvent again = e;
    return DollTutorial::observeEvents(w, {makeEvent(std::move(e)), makeEvent(std::move(again))});
  }
  SimEvents done(const std::string& by) {
    DollTutorialDoneIntent i;
    i.actorId = by;
    return DollTutorial::applyDone(i, w);
  }
};

TEST_F(DollTutorialTest, ANewCharacterIsEnrolledOnceAndATrainedOneNever) {
  EXPECT_EQ(raisedFlags(DollTutorial::syncStart(w, "p")), (std::vector<std::string>{DollTutorial::kStarted}));
  EXPECT_TRUE(flags().isTrue(DollTutorial::kStarted));
  EXPECT_TRUE(DollTutorial::syncStart(w, "p").empty()) << "a second sync sends nothing";
  EXPECT_TRUE(DollTutorial::syncStart(w, "bot").empty()) << "virtual players take no part";
  EXPECT_TRUE(DollTutorial::syncStart(w, "nobody").empty());
  // The veteran has no tutorial flags, so it is the single point of experience that keeps it out.
  w.addActor(HeadlessActor("veteran", 100, 80, 96));
  w.actorState("veteran")->combatSkills.setXp(CombatSkill::death, 1);
  EXPECT_TRUE(DollTutorial::syncStart(w, "veteran").empty()) << "one point in any skill";
  w.addActor(HeadlessActor("finished", 100, 80, 112));
  // The done flag is set without the started flag, which shows that it is enough by itself.
  w.actorState("finished")->storyFlags.setTrue(DollTutorial::kDone);
  EXPECT_TRUE(DollTutorial::syncStart(w, "finished").empty());
}

TEST_F(DollTutorialTest, TheFirstDollHitInFindDollIsNoticedOnce) {
  // The same hit counts further down, once syncStart has run; before that it must leave no trace.
  EXPECT_TRUE(hit(1, "p").empty()) << "not started";
  DollTutorial::syncStart(w, "p");
  // The rat and the virtual player come before the real hit on purpose: neither may use up the one
  // notice that p still has coming.
  EXPECT_TRUE(hit(2, "p").empty()) << "not a doll";
  EXPECT_TRUE(hit(1, "bot").empty()) << "a virtual player's hit";
  EXPECT_EQ(raisedFlags(hit(1, "p")), (std::vector<std::string>{DollTutorial::kHit})) << "two hits, one flag";
  EXPECT_TRUE(hit(1, "p").empty()) << "in showProficiency nothing changes";
}

TEST_F(DollTutorialTest, DoneEndsAStartedTutorialFromEitherPhase) {
  EXPECT_TRUE(done("p").empty()) << "phase none";
  DollTutorial::syncStart(w, "p");
  // No doll was hit before this, so the tutorial can be ended straight from its first phase.
  EXPECT_EQ(raisedFlags(done("p")), (std::vector<std::string>{DollTutorial::kDone})) << "before any hit";
  // A second done finds the tutorial already over and raises nothing, so the intent may safely
  // arrive twice.
  EXPECT_TRUE(done("p").empty());
  EXPECT_TRUE(DollTutorial::syncStart(w, "p").empty()) << "never again after done";
  EXPECT_TRUE(done("bot").empty());
}

}  // namespace doll_tutorial_test
}  // namespace vorthune
