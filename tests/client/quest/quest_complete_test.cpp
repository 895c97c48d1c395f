// The reward card of a handed-in quest, headless at 1280x720: what an event
// makes of it, what it lists, and Continue and Enter closing it and saving.
// Picture: build/test/screenshots/quest_complete.png.
#include "components/ui/quest/quest_complete.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../ingame/ingame_test_support.h"
#include "components/catalogs/item_import.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/celebration_cards.h"
#include "platform/testing/tester.h"
#include "platform/ui/keys.h"
#include "platform/ui/layout.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/quest_catalog.h"

using namespace vorthune;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace {

QuestRewardEvent reward(int64_t exp, int64_t gold, std::vector<ShopPurchaseLine> items, std::string questId = "rats") {
  QuestRewardEvent e;
  e.actorId = "local";
  e.questId = std::move(questId);
  e.gainedExperience = exp;
  e.gainedGold = gold;
  e.items = std::move(items);
  return e;
}

ShopPurchaseLine line(int64_t itemClassId, int64_t count) {
  ShopPurchaseLine l;
  l.itemClassId = itemClassId;
  l.count = count;
  return l;
}

TEST(QuestCompleteReward, GoldComesFirstAsCoinsAndEmptyRowsAreLeftOut) {
  // The bundle's catalogue, as a booted world has it.
  std::ifstream in(std::filesystem::path(VORTHUNE_BUILD_DIR) / "assets" / "import" / "quests.json");
  // fromEvent is handed no catalogue, so the title expected below has to come from what this
  // static load leaves behind; the load must come before the call.
  QuestCatalog::loadFromJsonString(std::string(std::istreambuf_iterator<char>(in), {}));
  // Three item rows go in and one comes out: (0, 3) has no class id and (7, 0) no count, so both
  // are dropped, and (12, 5) follows the row of 50 coins.
  const QuestCompleteReward r = QuestCompleteReward::fromEvent(
      reward(60, 50, {line(0, 3), line(7, 0), line(12, 5)}, "first_blood_rats"), "Zezavu");
  EXPECT_EQ(r.questTitle, "Rats in the Grass");
  EXPECT_EQ(r.giverName, "Zezavu");
  EXPECT_EQ(r.experience, 60);
  EXPECT_EQ(r.items, (std::vector<QuestCompleteItem>{{QuestCompleteReward::kGoldCoinClassId, 50}, {12, 5}}));
  // Unknown to the catalogue: the id; no gold: no coin row.
  const QuestCompleteReward bare = QuestCompleteReward::fromEvent(reward(0, 0, {}, "gone"), "");
  EXPECT_EQ(bare.questTitle, "gone");
  EXPECT_TRUE(bare.items.empty());
}

TEST(QuestCompleteReward, ItemLabelsCountWithTheMultiplicationSign) {
  // The name is looked up and not spelled out, so the test pins just the count suffix and does not
  // depend on what the coin is called.
  const std::string coin = ItemDisplay::nameForId(QuestCompleteReward::kGoldCoinClassId);
  EXPECT_EQ(questRewardItemLabel(QuestCompleteReward::kGoldCoinClassId, 250), coin + " \u00D7250");
  EXPECT_EQ(questRewardItemLabel(QuestCompleteReward::kGoldCoinClassId, 1), coin);
  EXPECT_EQ(questRewardItemLabel(QuestCompleteReward::kGoldCoinClassId, 3), coin + " \u00D73");
}

TEST(QuestCompleteReward, TheBoardsRewardLineNamesEachPartInOrder) {
  QuestBalanceEntry q;
  q.rewardExperience = 120;
  q.rewardGold = 50;
  EXPECT_EQ(zezavuQuestRewardLabel(q), "120 XP 50 gold");
  // With a group and the random weapon both set, the line names the group alone; the weapon text
  // appears once the group list is empty. Group 2 is what makes it "tier 2".
  q.rewardRandomWeapon = true;
  q.rewardItemGroups = {2};
  const std::string withGroup = zezavuQuestRewardLabel(q);
  EXPECT_EQ(withGroup, "120 XP 50 gold Random tier 2 item");
  q.rewardItemGroups.clear();
  EXPECT_EQ(zezavuQuestRewardLabel(q), "120 XP 50 gold Random weapon");
  EXPECT_EQ(zezavuQuestRewardLabel(QuestBalanceEntry{}), "");
}

// Mounts the overlay over the shared card state and counts what comes out of it: saves through the
// persist hook, notifications through a listener. The states outlive a test, so they are reset at
// both ends; a card left open would otherwise greet the next host.
struct CardHost {
  engine::testing::Tester t{ui::Size{1280, 720}};
  QuestCompleteState& state = questCompleteState();
  int saves = 0, notifications = 0;
  ui::ListenerId listener{};
  CardHost() {
    ingametest::resetInGameStates();
    // The returned future is already complete, so nothing waiting on the save is held up and a
    // test can check the count right after its pump.
    celebrationPersist() = [this] {
      ++saves;
      return engine::Future<void>::value();
    };
    // Added after the reset, so whatever the reset may announce is not counted as a notification
    // of the test.
    listener = state.addListener([this] { ++notifications; });
    t.mount(ui::stack({ui::positionedFill(questCompleteOverlay())}, {ui::Alignment::topLeft(), ui::StackFit::expand}));
    t.pump();
  }
  ~CardHost() {
    // The listener and the persist hook both hold this host's address, so both have to be gone
    // before it is destroyed; the overlay is unmounted before the states are reset under it.
    state.removeListener(listener);
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    celebrationPersist() = nullptr;
    ingametest::resetInGameStates();
  }
};

TEST(QuestCompleteOverlay, ListsTheRewardAndContinueClosesThenSaves) {
  CardHost h;
  EXPECT_FALSE(h.t.exists(find::byKey("quest-complete-overlay")));
  h.state.dismiss();  // nothing waits: nobody hears of it
  EXPECT_EQ(h.notifications, 0);
  h.state.show({"Rats in the Grass", "Sigrid", 60, {{QuestCompleteReward::kGoldCoinClassId, 50}, {12, 5}}});
  h.t.pump();
  ASSERT_TRUE(h.t.exists(find::byKey("quest-complete-overlay")));
  EXPECT_TRUE(h.t.exists(find::text("Rats in the Grass")));
  EXPECT_TRUE(h.t.exists(find::text("Sigrid acknowledges your work.")));
  EXPECT_TRUE(h.t.exists(find::text("+60 XP")));
  EXPECT_TRUE(h.t.exists(find::byKey("quest-complete-item-12")));
  // Drawn as the game font can ("x" for the sign).
  EXPECT_TRUE(h.t.exists(
      find::text(GameUiTheme::sanitizeDisplayText(questRewardItemLabel(QuestCompleteReward::kGoldCoinClassId, 50)))));
  std::filesystem::create_directories(std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots");
  h.t.screenshot((std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots" / "quest_complete.png").string());
  h.t.tap(find::byKey("quest-complete-continue"));
  h.t.pump();
  EXPECT_FALSE(h.state.reward());
  EXPECT_FALSE(h.t.exists(find::byKey("quest-complete-overlay")));
  EXPECT_EQ(h.saves, 1);
}

TEST(QuestCompleteOverlay, AnEmptyRewardShowsOnlyTheFixedLinesAndEnterContinues) {
  CardHost h;
  // Zero experience drops the XP row and an unnamed giver the giver line, where the acknowledging
  // sentence gives way to a general one.
  h.state.show({"Quiet Work", "", 0, {}});
  h.t.pump();
  EXPECT_TRUE(h.t.exists(find::text("Rewards")));
  EXPECT_TRUE(h.t.exists(find::text("The contract is fulfilled.")));
  EXPECT_FALSE(h.t.exists(find::byKey("quest-complete-xp")));
  EXPECT_FALSE(h.t.exists(find::byKey("quest-complete-giver")));
  // Enter has to end as the button does: the card is cleared and one save is asked for.
  h.t.sendKey(ui::keys::enter.keyval);
  h.t.pump();
  EXPECT_FALSE(h.state.reward());
  EXPECT_EQ(h.saves, 1);
}

}  // namespace
