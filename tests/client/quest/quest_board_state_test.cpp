// The quest board's state (the open request, the pane asked for, each
// giver's cooldown on a clock the test moves) and the texts of a contract.
#include "components/ui/quest/quest_board_state.h"

#include <gtest/gtest.h>

#include "../ingame/ingame_test_support.h"
#include "platform/testing/tester.h"
#include "sim/quests/lore_catalog.h"

using namespace vorthune;
namespace ui = engine::ui;

namespace {

using namespace std::chrono;

// Puts the process-wide board on a clock the test moves by hand, so a countdown depends on now
// alone and not on how long the test runs.
struct BoardHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  QuestOverlayStateManager& board = questOverlayStateManager();
  system_clock::time_point now = system_clock::time_point(seconds(1'800'000'000));
  int notifications = 0;
  ui::ListenerId listener{};
  BoardHost() {
    ingametest::resetInGameStates();
    board.clock = [this] { return now; };
    listener = board.notifier.addListener([this] { ++notifications; });
  }
  ~BoardHost() {
    // Both lambdas capture this host and the board lives on, so the listener is removed and the
    // clock put back here; a later call would otherwise reach a dead object.
    board.notifier.removeListener(listener);
    board.clock = QuestOverlayStateManager::programNow;
    ingametest::resetInGameStates();
    t.pump();
  }
};

TEST(QuestBoardState, CooldownsCountDownOnTheClockAndOpenClearsTheGiversOwn) {
  BoardHost h;
  h.board.openWithCooldown("zezavu", 90.4);
  h.now += seconds(30);
  EXPECT_NEAR(h.board.cooldownRemainingSeconds("zezavu"), 60.4, 1e-6);
  // 30 + 61 = 91 s have passed, 0.6 s more than the 90.4 reported: the remainder stops at exactly
  // 0 and does not turn negative.
  h.now += seconds(61);
  EXPECT_EQ(h.board.cooldownRemainingSeconds("zezavu"), 0);

  // Another giver's report leaves the board shown as it is.
  h.board.setCooldownRemaining("ulf", 300);
  EXPECT_EQ(h.board.giverId(), "zezavu");
  EXPECT_NEAR(h.board.cooldownRemainingSeconds("ulf"), 300, 1e-6);
  // A plain open carries no cooldown, so it drops the 300 s just reported for ulf.
  h.board.open("ulf");
  EXPECT_TRUE(h.board.isOpen());
  EXPECT_EQ(h.board.giverId(), "ulf");
  EXPECT_EQ(h.board.cooldownRemainingSeconds("ulf"), 0);

  // Zero, negative and not-a-number reports make no entry.
  for (double s : {0.0, -5.0, std::nan("")}) {
    // NaN needs its own case: every ordering comparison with it is false, so a check such as s <=
    // 0 would let it through.
    h.board.setCooldownRemaining("sigrid", s);
    EXPECT_EQ(h.board.cooldownRemainingSeconds("sigrid"), 0) << s;
  }
}

TEST(QuestBoardState, ReportsWithinAFrameNotifyOnceAndThePaneIsTakenOnce) {
  BoardHost h;
  // This first frame delivers what the set-up left waiting, so the count can start from zero. The
  // three reports then wait for the next pump and arrive as one.
  h.t.pump();
  h.notifications = 0;
  h.board.setCooldownRemaining("zezavu", 10);
  h.board.setCooldownRemaining("zezavu", 20);
  h.board.setCooldownRemaining("zezavu", 30);
  h.t.pump();
  EXPECT_EQ(h.notifications, 1);
  h.board.openWithCooldown("zezavu", 0, "quests");
  // Taking the pane also clears it, so one request cannot steer a later read.
  EXPECT_EQ(h.board.takePane(), "quests");
  EXPECT_EQ(h.board.takePane(), std::nullopt);
}

QuestBalanceEntry quest(QuestObjective objective, int64_t count) {
  QuestBalanceEntry q;
  q.id = "q";
  q.objective = objective;
  q.count = count;
  return q;
}

// Three NPCs, items 1 and 2 and the rat known by name.
struct FewNames final : QuestBoardNames {
  std::string npc(const std::string& id) const override {
    static const std::map<std::string, std::string> known{{"ulf", "Ulf"}, {"zezavu", "Zezavu"}, {"sigrid", "Sigrid"}};
    auto it = known.find(id);
    return it == known.end() ? id : it->second;
  }
  // An unknown item gives nullopt, not its id as npc and creature do, which leaves the label to
  // word it: id 9 becomes "Item #9" below.
  std::optional<std::string> item(int64_t id) const override {
    if (id == 1) return "A";
    if (id == 2) return "B";
    return std::nullopt;
  }
  std::string creature(const std::string& c) const override { return c == "rat" ? std::string("Rat") : c; }
};

const QuestBoardNames& names() {
  static const FewNames n;
  return n;
}

TEST(QuestBoardLabels, ObjectivesReadWithTheirProgress) {
  QuestBalanceEntry talk = quest(QuestObjective::talk, 3);
  talk.targetNpcIds = {"ulf", "zezavu", "sigrid"};
  EXPECT_EQ(questObjectiveLabel(talk, std::nullopt, nullptr, names()), "Speak with Ulf, Zezavu and Sigrid: 0 / 3");
  QuestBalanceEntry one = quest(QuestObjective::talk, 1);
  one.targetNpcId = "ulf";
  EXPECT_EQ(questObjectiveLabel(one, std::nullopt, nullptr, names()), "Speak with Ulf");
  // kills holds the count for talk quests too: at 1 of 1 the label turns to the past tense.
  EXPECT_EQ(questObjectiveLabel(one, QuestProgress{.accepted = true, .kills = 1}, nullptr, names()), "Spoke with Ulf");

  QuestBalanceEntry collect = quest(QuestObjective::collect, 5);
  collect.collectItems = {{1, 3}, {2, 2}};
  // Each item is capped at what it asks for: min(1, 3) of A and min(5, 2) of B make 1 + 2 = 3 of
  // 5. The three spare B do not make up for the missing A.
  const HeldCountLookup held = [](int64_t id) -> int64_t { return id == 1 ? 1 : id == 2 ? 5 : 0; };
  EXPECT_EQ(questObjectiveLabel(collect, QuestProgress{.accepted = true}, held, names()), "Collect: 1 / 3 A, 2 / 2 B");
  EXPECT_EQ(quest_rules::questObjectiveProgress(collect, QuestProgress{.accepted = true}, held), 3);
  // With no item list the single collectItemId is measured against count, and a null lookup counts
  // as 0 held.
  collect.collectItems = {};
  collect.collectItemId = 9;
  EXPECT_EQ(questObjectiveLabel(collect, std::nullopt, nullptr, names()), "Collect: 0 / 5 Item #9");

  QuestBalanceEntry kill = quest(QuestObjective::kill, 5);
  kill.targetClassNames = {"rat"};
  EXPECT_EQ(questObjectiveLabel(kill, QuestProgress{.accepted = true, .kills = 2}, nullptr, names()), "2 / 5 Rat");
  QuestBalanceEntry deliver = quest(QuestObjective::deliver, 1);
  deliver.targetNpcId = "sigrid";
  EXPECT_EQ(questObjectiveLabel(deliver, std::nullopt, nullptr, names()), "Bring the item to Sigrid");
  EXPECT_EQ(questObjectiveLabel(quest(QuestObjective::investigate, 2), std::nullopt, nullptr, names()),
            "Investigate: 0 / 2");

  QuestBalanceEntry craft = quest(QuestObjective::craft, 1);
  craft.craftGroup = 3;
  EXPECT_EQ(forgeCraftObjectiveLabel(craft, 0), "Craft a group 3 weapon at the Holy Forge: 0 / 1");
  // The group goes back to 0 so that the category alone names the craft; once made, the label
  // drops that name and shows 1 / 1.
  craft.craftCategory = "armor";
  craft.craftGroup = 0;
  EXPECT_EQ(forgeCraftObjectiveLabel(craft, 0), "Craft a body armor at the Holy Forge: 0 / 1");
  EXPECT_EQ(forgeCraftObjectiveLabel(craft, 1), "Crafted at the Holy Forge: 1 / 1");
}

TEST(QuestBoardLabels, LocksSayTheLevelThenTheStory) {
  QuestBalanceEntry q = quest(QuestObjective::kill, 1);
  q.minimumLevel = 6;
  EXPECT_EQ(questLockMessage(q, 4, nullptr), "Requires level 6");
  EXPECT_EQ(questLockMessage(q, 6, nullptr), std::nullopt);
  EXPECT_EQ(questLockMessage(q, std::nullopt, nullptr), std::nullopt);  // no character yet
  q.requiresFlags = {"story.faction.elves"};
  // A null flag lookup counts as the flag not set, so the quest stays locked until a lookup
  // confirms it.
  EXPECT_EQ(questLockMessage(q, 6, nullptr), "The story has not reached this yet");
  EXPECT_EQ(questLockMessage(q, 6, [](const std::string& f) { return f == "story.faction.elves"; }), std::nullopt);
}

}  // namespace
