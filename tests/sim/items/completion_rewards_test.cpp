#include "sim/items/completion_rewards.h"

#include <gtest/gtest.h>

#include <map>

#include "dungeon/dungeon_classes.h"
#include "item_catalogue_fixture.h"
#include "test_player.h"

namespace vorthune::items {
namespace {

class CompletionTest : public test::ItemCatalogueTest, protected test::TestPlayer {
 protected:
  // The bound classes are held statically, so they are cleared here, before the base fixture takes
  // down the catalogue.
  void TearDown() override {
    DungeonClasses::bind({});
    ItemCatalogueTest::TearDown();
  }
  // Replaces the whole binding with one class, "crypt", so a test may call it again for each case.
  void bindClass(int64_t xp, std::vector<int64_t> pool, double gemChance, std::vector<int64_t> gems) {
    DungeonClassDef c;
    c.id = "crypt";
    c.completionBonusXp = xp;
    c.completionRewardPool = std::move(pool);
    c.completionGemChance = gemChance;
    c.completionGemPool = std::move(gems);
    DungeonClasses::bind({c});
  }
  // The amount asked for and the amount gained are kept apart, because a reward must report the
  // gained one.
  std::vector<int64_t> xpAsked;
  int64_t xpGain = 0;
  double real = 0.5;
  int64_t realDraws = 0, intDraws = 0;
  bool scripted = true;
  // The rewards' world over the fixture: member "a" with the axe at 10;
  // unscripted, the draws are the world's own.
  struct World final : CompletionRewardWorld {
    CompletionTest& t;
    explicit World(CompletionTest& t) : t(t) {}
    std::optional<ItemActorRef> actor(const std::string& id) override {
      // Any id but "a" is a member who is no longer there.
      if (id != "a") return std::nullopt;
      return t.actor();
    }
    ElementProgression progression(const std::string&) override {
      ElementProgression e;
      e.setLevel(CombatSkill::axe, 10);
      return e;
    }
    int64_t grantExperience(const std::string&, int64_t xp) override {
      t.xpAsked.push_back(xp);
      return t.xpGain;
    }
    double nextReal() override {
      if (!t.scripted) return CompletionRewardWorld::nextReal();
      ++t.realDraws;
      return t.real;
    }
    int64_t nextInt(int64_t bound) override {
      if (!t.scripted) return CompletionRewardWorld::nextInt(bound);
      ++t.intDraws;
      // The highest value allowed picks the last entry of a pool, so the expected item can be read
      // off the list.
      return bound - 1;
    }
  } world{*this};
};

TEST_F(CompletionTest, NothingToGiveGivesNoEvents) {
  bindClass(0, {}, 0, {});
  EXPECT_TRUE(DungeonCompletionRewardAuthority::grant("crypt", {"a"}, world).empty());
  // A bonus of 0 must not even reach grantExperience.
  EXPECT_TRUE(xpAsked.empty());
  EXPECT_TRUE(DungeonCompletionRewardAuthority::grant("unknown", {"a"}, world).empty());
}

TEST_F(CompletionTest, PoolItemAndGemGoToTheBag) {
  bindClass(500, {8700, 1003}, 1.0, {8504, 8505});
  xpGain = 480;
  // The missing member "gone" is skipped without an event and does not stop the reward for "a".
  auto out = DungeonCompletionRewardAuthority::grant("crypt", {"gone", "a"}, world);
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
  // 1004 is not a weapon, so skill has no say, and the draw takes the last of the two ids.
  bindClass(0, {8700, 1004}, 0.3, {8504});
  real = 0.3;  // not below the chance: no gem
  auto out = DungeonCompletionRewardAuthority::grant("crypt", {"a"}, world);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<DungeonRewardGranted>(out[0]).itemClassIds, std::vector<int64_t>{1004});
}

TEST_F(CompletionTest, ItemsThatDoNotFitAreNotReportedAsGranted) {
  bindClass(100, {8700}, 0, {});
  while (bag.size() < 25) bag.push_back(HeadlessInventoryEntry{});
  xpGain = 100;
  // With 25 rows the bag is full. The reward event still goes out for the experience but names no
  // item, and no equipment event follows. Once the gain is 0 as well, nothing is sent.
  auto out = DungeonCompletionRewardAuthority::grant("crypt", {"a"}, world);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::get<DungeonRewardGranted>(out[0]).itemClassIds.empty());
  EXPECT_EQ(bag.size(), 25u);
  xpGain = 0;
  EXPECT_TRUE(DungeonCompletionRewardAuthority::grant("crypt", {"a"}, world).empty());
}

// What each pool and gem setting grants, and how many draws it takes: a
// draw where none is needed would shift every later roll.
TEST_F(CompletionTest, PoolAndGemDrawsByCase) {
  ItemBalanceEntry bow = *ItemBalanceData::entryFor(1011);
  bow.id = 1012;  // a second weapon without a family
  ItemBalanceData::byId().set(bow.id, bow);
  struct Case {
    const char* name;
    std::vector<int64_t> pool;
    double gemChance;
    std::vector<int64_t> gems;
    std::vector<int64_t> granted;
    int64_t reals, ints;
  };
  // The last two numbers are the expected real and integer draws. A chance of 1 still takes its
  // real draw, then an integer draw for the gem.
  const Case cases[] = {
      {"one id needs no draw, whatever the skills", {8700}, 0, {8504}, {8700}, 0, 0},
      {"familyless weapons still give one", {1011, 1012}, 0, {}, {1012}, 0, 1},
      {"no pool, chance 0: no gem and no draw", {}, 0, {8504, 8505}, {}, 0, 0},
      {"no gem pool: no draw", {}, 1, {}, {}, 0, 0},
      {"chance 1 always gives a gem", {}, 1, {8504, 8505}, {8505}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bag.clear();
    realDraws = intDraws = 0;
    bindClass(100, c.pool, c.gemChance, c.gems);
    // A gain above 0 ensures a reward event even where no item is granted, so out[0] can be read
    // in every case.
    xpGain = 100;
    auto out = DungeonCompletionRewardAuthority::grant("crypt", {"a"}, world);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(std::get<DungeonRewardGranted>(out[0]).itemClassIds, c.granted);
    EXPECT_EQ(realDraws, c.reals);
    EXPECT_EQ(intDraws, c.ints);
  }
}

// Unscripted rolls come from an unseeded source: every item of a uniform
// pool comes up, and two runs of rolls differ.
TEST_F(CompletionTest, UnscriptedRollsCoverThePoolAndDoNotRepeat) {
  const std::vector<int64_t> pool{1001, 1006, 1020, 1021, 1022, 1023, 1024, 1025};
  bindClass(0, pool, 0, {});
  scripted = false;
  auto run = [&](int n) {
    std::vector<int64_t> rolled;
    for (int i = 0; i < n; ++i) {
      // Without this the bag would fill after 25 rolls, the item list would be empty and at(0)
      // would throw.
      bag.clear();
      auto out = DungeonCompletionRewardAuthority::grant("crypt", {"a"}, world);
      rolled.push_back(std::get<DungeonRewardGranted>(out.at(0)).itemClassIds.at(0));
    }
    return rolled;
  };
  std::map<int64_t, int> seen;
  for (int64_t id : run(800)) ++seen[id];
  EXPECT_EQ(seen.size(), pool.size());
  // 800 rolls over 8 ids average 100 each. The limit of 50 lies more than five standard deviations
  // lower, so a uniform source practically never fails here.
  for (const auto& [id, n] : seen) EXPECT_GT(n, 50) << id;
  // Two runs of 16 rolls agree by chance once in 8 to the power of 16.
  EXPECT_NE(run(16), run(16));
}

}  // namespace
}  // namespace vorthune::items
