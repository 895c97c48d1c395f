#include "sim/items/completion_rewards.h"

#include <gtest/gtest.h>

#include "dungeon/dungeon_classes.h"
#include "item_catalogue_fixture.h"
#include "test_player.h"

namespace vorthune::items {
namespace {

class CompletionTest : public test::ItemCatalogueTest, protected test::TestPlayer {
 protected:
  void TearDown() override {
    DungeonClasses::bind({});
    ItemCatalogueTest::TearDown();
  }
  void bindClass(int64_t xp, std::vector<int64_t> pool, double gemChance, std::vector<int64_t> gems) {
    DungeonClassDef c;
    c.id = "crypt";
    c.completionBonusXp = xp;
    c.completionRewardPool = std::move(pool);
    c.completionGemChance = gemChance;
    c.completionGemPool = std::move(gems);
    DungeonClasses::bind({c});
  }
  std::vector<int64_t> xpAsked;
  int64_t xpGain = 0;
  double real = 0.5;
  CompletionRewardPorts ports() {
    CompletionRewardPorts p;
    p.actor = [this](const std::string& id) -> std::optional<ItemActorRef> {
      if (id != "a") return std::nullopt;
      return actor();
    };
    p.progression = [](const std::string&) {
      ElementProgression e;
      e.setLevel(CombatSkill::axe, 10);
      return e;
    };
    p.grantExperience = [this](const std::string&, int64_t xp) {
      xpAsked.push_back(xp);
      return xpGain;
    };
    p.nextReal = [this] { return real; };
    p.nextInt = [](int64_t bound) { return bound - 1; };
    return p;
  }
};

TEST_F(CompletionTest, NothingToGiveGivesNoEvents) {
  bindClass(0, {}, 0, {});
  EXPECT_TRUE(DungeonCompletionRewardAuthority::grant("crypt", {"a"}, ports()).empty());
  EXPECT_TRUE(xpAsked.empty());
  EXPECT_TRUE(DungeonCompletionRewardAuthority::grant("unknown", {"a"}, ports()).empty());
}

TEST_F(CompletionTest, PoolItemAndGemGoToTheBag) {
  bindClass(500, {8700, 1003}, 1.0, {8504, 8505});
  xpGain = 480;
  auto out = DungeonCompletionRewardAuthority::grant("crypt", {"gone", "a"}, ports());
  ASSERT_EQ(out.size(), 2u);
  const auto& ev = std::get<DungeonRewardGranted>(out[0]);
  EXPECT_EQ(ev.gainedExperience, 480);
  // Both pool ids are weapons: the axe skill picks the two-handed axe.
  EXPECT_EQ(ev.itemClassIds, (std::vector<int64_t>{1003, 8505}));
  EXPECT_EQ(xpAsked, std::vector<int64_t>{500});
  ASSERT_EQ(bag.size(), 2u);
  EXPECT_EQ(std::get<EquipmentChangedEvent>(out[1]).inventory, bag);
}

TEST_F(CompletionTest, MixedPoolDrawsUniformlyAndGemChanceDecides) {
  bindClass(0, {8700, 1004}, 0.3, {8504});
  real = 0.3;  // not below the chance: no gem
  auto out = DungeonCompletionRewardAuthority::grant("crypt", {"a"}, ports());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<DungeonRewardGranted>(out[0]).itemClassIds, std::vector<int64_t>{1004});
}

TEST_F(CompletionTest, ItemsThatDoNotFitAreNotReportedAsGranted) {
  bindClass(100, {8700}, 0, {});
  while (bag.size() < 25) bag.push_back(HeadlessInventoryEntry{});
  xpGain = 100;
  auto out = DungeonCompletionRewardAuthority::grant("crypt", {"a"}, ports());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::get<DungeonRewardGranted>(out[0]).itemClassIds.empty());
  EXPECT_EQ(bag.size(), 25u);
  xpGain = 0;
  EXPECT_TRUE(DungeonCompletionRewardAuthority::grant("crypt", {"a"}, ports()).empty());
}

}  // namespace
}  // namespace vorthune::items
