// The admin's story commands: a line to a step, the current chapter and one
// quest, each through the real turn-in (rewards, bag checks) with its answer.
#include <gtest/gtest.h>

#include "quest_fixture.h"
#include "sim/admin/admin_command_authority.h"
#include "sim/protocol/event_social.h"

namespace vorthune {
namespace {

struct AdminQuestCommandsTest : test::QuestWorldFixture {
  AdminQuestCommandsTest() {
    // m1, m2 and m3 form a chain through requiresCompletedQuestId and are the three steps the
    // tests reach as "mainland". Their rewards differ on purpose of checking: 10 gold, 20 gold,
    // then an item that needs bag space. The daily quest stands outside the chain and is
    // repeatable.
    quests(R"({"quests": [
      {"id": "m1", "title": "The Gate", "board": "quest", "objective": "kill", "targetClassNames": ["rat_scavenger"],
       "count": 5, "rewardGold": 10},
      {"id": "m2", "title": "The Well", "board": "quest", "requiresCompletedQuestId": "m1", "objective": "kill",
       "targetClassNames": ["rat_scavenger"], "count": 5, "rewardGold": 20},
      {"id": "m3", "title": "The Crown", "board": "quest", "requiresCompletedQuestId": "m2", "objective": "kill",
       "targetClassNames": ["rat_scavenger"], "count": 5, "rewardStacks": [{"itemClassId": 9001, "count": 1}]},
      {"id": "daily", "title": "Daily Rats", "board": "task", "repeatable": true, "objective": "kill",
       "targetClassNames": ["rat_scavenger"], "count": 3, "rewardGold": 1}]})");
    player().admin = true;
    player().name = "Boss";
    HeadlessActor pat("pat", 100, 98 * 16, 96 * 16);
    // The space in the name matters: commands that name a player must take "Pat Two" as one name
    // and the word after it as the line or quest.
    pat.name = "Pat Two";
    pat.npcAccessRemaining.set("zezavu", NpcAuthority::kGrantSeconds);
    w.addActor(pat);
  }
  // The refusal reason, or the answer line; the events reach the world.
  std::string say(const std::string& text, const std::string& actorId = "p") {
    ChatIntent chat;
    chat.actorId = actorId;
    chat.text = text;
    // An empty result means the text was not taken as an admin command, reported as "<chat>" so
    // that it can't be confused with a refusal.
    std::optional<SimEvents> events = AdminCommandAuthority::tryApply(chat, w);
    if (!events) return "<chat>";
    // The events are kept before the loop, which returns at the first refusal or answer it meets.
    keep(*events);
    for (const SimEventPtr& e : *events) {
      if (auto r = eventAs<ChatRejectedEvent>(e)) return "reject:" + r->reason;
      if (auto a = eventAs<AdminCommandAppliedEvent>(e)) return a->message;
    }
    return "<events>";
  }
  // A player without an entry for the quest counts as not done; otherwise the stored JSON is
  // decoded to read the flag.
  bool done(const std::string& actor, const std::string& quest) {
    const QuestProgressEntry* e = w.questProgress(actor, quest);
    return e && QuestProgress::fromJson(e->object()).completed;
  }
};

TEST_F(AdminQuestCommandsTest, RefusalsComeBeforeAnyChange) {
  // The line has three steps, and 4 is also accepted as "past the last one", so 0 and 5 are the
  // nearest numbers refused.
  const std::pair<const char*, const char*> cases[] = {
      {"/questline mainland", "reject:admin_questline_usage"},
      {"/questline mainland two", "reject:admin_questline_usage"},
      {"/questline nowhere 1", "reject:admin_questline_unknown"},
      {"/questline mainland 0", "reject:admin_questline_step"},
      {"/questline mainland 5", "reject:admin_questline_step"},
      {"/questadvance", "reject:admin_questadvance_usage"},
      {"/questadvance nowhere", "reject:admin_questline_unknown"},
      {"/questadvance Nobody mainland", "reject:unknown_player"},
      {"/questcomplete", "reject:admin_questcomplete_usage"},
      // The quest is looked at before the player.
      {"/questcomplete Nobody nope", "reject:admin_questcomplete_unknown"},
      {"/questcomplete Nobody m1", "reject:unknown_player"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(say(text), want) << text;
  // The same kind of command is well formed here, but pat is no admin.
  EXPECT_EQ(say("/questline mainland 2", "pat"), "reject:admin_only");
  // Checked after all the refusals together, so a single one that took a quest or paid gold would
  // show.
  EXPECT_TRUE(w.actorState("p")->questLog.empty());
  EXPECT_EQ(player().gold, 0);
}

TEST_F(AdminQuestCommandsTest, ALineMovesToAStepAndFinishes) {
  // The line's name is matched without regard to case and answered in its stored spelling. Moving
  // to step 2 turns in m1 and accepts m2, without completing it.
  EXPECT_EQ(say("/questline MAINLAND 2"), "Quest line mainland: now on step 2 (The Well), 1 chapter completed.");
  EXPECT_TRUE(done("p", "m1"));
  EXPECT_TRUE(entry("m2").accepted) << "the step's quest is taken";
  EXPECT_EQ(player().gold, 10) << "the reward of the quest turned in";
  // Step 4 is one past the last, which finishes the line: m2 and m3 are turned in, and gold rises
  // from 10 to 10 + 20 = 30 because m3 pays an item.
  EXPECT_EQ(say("/questline mainland 4"), "Quest line mainland finished, 2 chapters completed.");
  EXPECT_TRUE(done("p", "m3"));
  EXPECT_EQ(player().gold, 30);
}

TEST_F(AdminQuestCommandsTest, AdvanceTakesTheFirstOpenChapterForAnyPlayer) {
  EXPECT_EQ(say("/questadvance Pat Two mainland"), "Completed Pat Two's step 1 of mainland (The Gate). Next: step 2 (The Well).");
  EXPECT_TRUE(done("pat", "m1"));
  // Pat's advance must leave the admin's own progress alone, which is why the next command starts
  // at step 1 again.
  EXPECT_FALSE(done("p", "m1"));
  EXPECT_EQ(say("/questadvance mainland"), "Completed your step 1 of mainland (The Gate). Next: step 2 (The Well).");
  EXPECT_EQ(say("/questadvance mainland"), "Completed your step 2 of mainland (The Well). Next: step 3 (The Crown).");
  EXPECT_EQ(say("/questadvance mainland"), "Completed your step 3 of mainland (The Crown). Quest line mainland finished.");
  // With no open chapter left the command is refused instead of repeating the last one.
  EXPECT_EQ(say("/questadvance mainland"), "reject:admin_questadvance_finished");
}

TEST_F(AdminQuestCommandsTest, AStopPartWayKeepsWhatWentThroughAndSaysWhy) {
  fillBag(25, kSword);  // no room for the last chapter's sword
  // The first two chapters pay gold and go through; the third fails its bag check. Nothing is
  // rolled back, so the count says 2 and m2 stays completed.
  EXPECT_EQ(say("/questline mainland 4"),
            "Stopped at step 3 (The Crown), 2 chapters completed: "
            "Inventory full \u2014 free some bag space to claim the reward.");
  EXPECT_TRUE(done("p", "m2"));
  EXPECT_FALSE(done("p", "m3"));
  // Completing the quest directly meets the same bag check, so this command is no way round a full
  // bag.
  EXPECT_EQ(say("/questcomplete m3"),
            "Could not complete your quest The Crown: Inventory full \u2014 free some bag space to claim the reward.");
}

TEST_F(AdminQuestCommandsTest, OneQuestOnceUnlessItRepeats) {
  // m1 has not been completed here, so the command does not insist on the quest's prerequisite.
  EXPECT_EQ(say("/questcomplete m2"), "Completed your quest The Well.");
  EXPECT_EQ(say("/questcomplete m2"), "reject:admin_questcomplete_done");
  EXPECT_EQ(say("/questcomplete Pat Two daily"), "Completed Pat Two's quest Daily Rats.");
  EXPECT_EQ(say("/questcomplete Pat Two daily"), "Completed Pat Two's quest Daily Rats.");
  // One gold for each of the two completions shows that the repeat was paid again, not just
  // answered.
  EXPECT_EQ(w.actorState("pat")->gold, 2);
}

}  // namespace
}  // namespace vorthune
