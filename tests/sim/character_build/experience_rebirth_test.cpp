// Kill experience, level caps and rebirth.
#include <boost/json.hpp>

#include "sim/character_build/build_authorities.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/character_build/build_fixture.h"

namespace vorthune::build_test {
namespace {

// 100 over three equal dealers gives 33 each and leaves one unit; the remainders tie, so the
// killer c gets it. 10 over damage 1 and 2 gives 3.33 and 6.67, so the spare unit goes to b. When
// the remainders tie and the killer k dealt no damage, the lower id a wins.
TEST(KillExperienceTest, SplitIsExactAndBreaksTiesInOrder) {
  using Shares = EconomyAuthority::Shares;
  struct Case {
    const char* name;
    int64_t total;
    EconomyAuthority::DamageMap damage;
    std::string killer;
    Shares expected;
  } cases[] = {
      {"equal thirds, the killer third", 100, {{"a", 5}, {"b", 5}, {"c", 5}}, "c", {{"a", 33}, {"b", 33}, {"c", 34}}},
      {"larger remainder takes the unit", 10, {{"a", 1}, {"b", 2}}, "", {{"a", 3}, {"b", 7}}},
      {"nothing left over", 10, {{"a", 3}, {"b", 7}}, "", {{"a", 3}, {"b", 7}}},
      {"one unit goes by id", 1, {{"b", 1}, {"a", 1}}, "k", {{"a", 1}, {"b", 0}}},
      {"one dealer takes all", 50, {{"a", 9}}, "k", {{"a", 50}}},
      {"no dealer: the killer", 50, {{"", 9}, {"x", 0}}, "k", {{"k", 50}}},
      {"no dealer, no killer", 50, {}, "", {}},
      {"nothing to split", 0, {{"a", 1}}, "a", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EconomyAuthority::splitKillExperience(c.total, c.damage, c.killer), c.expected) << c.name;
  }
  // Huge damage figures neither overflow nor lose experience.
  const Shares big = EconomyAuthority::splitKillExperience(1000, {{"a", INT64_MAX}, {"b", INT64_MAX}}, "");
  // The two damage figures add up to more than 64 bits can hold, so the test checks the sum of the
  // shares, which must still be the whole total.
  EXPECT_EQ(big.at("a") + big.at("b"), 1000);
}

TEST(KillExperienceTest, GrantScalesByMultiplierBonusAndGrandRebirths) {
  // First row: 1 times 2 is 2, plus 50 % is 3; 25 rebirths hold two grand rebirths, and 81 % of 3
  // is 2.43, granted as 2. A bonus of -100 still grants 1, and a multiplier of 0 acts like 1.
  struct Case {
    int64_t base, multiplier, bonus, rebirths;
    // Empty means that no grant is made at all, as for a base of 0.
    std::optional<int64_t> gained;
  } cases[] = {{1, 2, 50, 25, 2}, {100, 1, -100, 0, 1}, {10, 0, 0, 0, 10}, {0, 5, 0, 0, std::nullopt},
               {10, 1, 0, 25, 8}};
  // The economy's world as one case sets it.
  struct World final : EconomyWorld {
    // Held by reference, so the case must outlive the world; the cases array lives until the test
    // ends.
    const Case& c;
    explicit World(const Case& c) : c(c) {}
    int64_t expMultiplier(const std::string&) const override { return c.multiplier; }
    int64_t experienceBonusPercent() const override { return c.bonus; }
    int64_t rebirths(const std::string&) const override { return c.rebirths; }
  };
  for (const Case& c : cases) {
    const World world(c);
    EconomyAuthority economy(world);
    EXPECT_EQ(economy.grantedExperience("p", c.base), c.gained) << c.base << " x" << c.multiplier;
  }
}

TEST(LevelCapTest, CapsFactorsAndTexts) {
  // Every ten rebirths add 50 levels: 139 holds 13 tens, so 300 + 650 = 950. From 140 on the cap
  // stays at 1000, and a negative count reads as 0.
  for (auto [r, cap] : {std::pair{0, 300}, {9, 300}, {10, 350}, {139, 950}, {140, 1000}, {500, 1000}, {-3, 300}}) {
    EXPECT_EQ(LevelCapRules::capFor(r), cap) << r;
  }
  // Three grand rebirths at 90 % each leave 72.9 %, rounded to 73.
  EXPECT_EQ(GrandRebirthRules::experiencePercent(30), 73);
  EXPECT_EQ(GrandRebirthRules::applyToExperience(1, 200), 1);
  const int64_t capXp = LevelCapRules::capExperience(0);
  EXPECT_EQ(LevelCapRules::addExperience(capXp, 500, 0), capXp);
  // Experience already above the cap is kept, not cut back to it; it just stops growing.
  EXPECT_EQ(LevelCapRules::addExperience(capXp + 10, 500, 0), capXp + 10);
  EXPECT_EQ(LevelCapRules::addExperience(100, -5, 0), 100);
  EXPECT_EQ(ReincarnationRules::rebornMessage(10),
            "Grand Rebirth 1! 750 skill points to spend, level cap 350, experience gained 90%.");
  EXPECT_EQ(ReincarnationRules::rebornMessage(11), "You are reborn! Rebirth 1: 800 skill points to spend.");
  EXPECT_EQ(ReincarnationRules::countLine(23), "Grand Rebirths: 2, Rebirths: 3");
  EXPECT_EQ(ReincarnationRules::countLine(9), "Rebirths: 9");
  // The offer made at 9 rebirths describes the state after the next one, so its numbers match
  // rebornMessage(10).
  EXPECT_NE(ReincarnationRules::offerLine(9).find("750 skill points to spend and a level cap of 350"),
            std::string::npos);
  // Fractions are cut, negatives become 0, and a numeric string is not parsed. A missing value,
  // checked below as a null pointer, also counts as 0.
  const boost::json::value stored[] = {2.7, 0.5, -3, "7", nullptr};
  const int64_t sanitized[] = {2, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(stored); ++i) EXPECT_EQ(ReincarnationRules::sanitize(&stored[i]), sanitized[i]);
  EXPECT_EQ(ReincarnationRules::sanitize(nullptr), 0);
}

using RebirthTest = BuildTest;

TEST_F(RebirthTest, BelowTheCapDeadOrBusyIsRefusedWithTheStateUnchanged) {
  HeadlessActor& low = player("low", 299);
  // The point in x is a marker: the refusal must report it unchanged.
  low.skillPoints.set("x", 3);
  const SimEvents refused = ReincarnationAuthority::reincarnate(ReincarnateIntent{.actorId = "low"}, world);
  ASSERT_EQ(refused.size(), 1u);
  const auto tree = eventsOf<SkillTreeEvent>(refused);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0]->notice, "Reach level 300 to be reborn.");
  EXPECT_EQ(tree[0]->points.at("x"), 3);
  EXPECT_EQ(low.rebirths, 0);

  HeadlessActor& dead = player("dead", 300);
  // At level 300 the level check passes, so only death can explain this refusal.
  dead.hp = 0;
  EXPECT_EQ(eventsOf<SkillTreeEvent>(ReincarnationAuthority::reincarnate(ReincarnateIntent{.actorId = "dead"}, world))[0]
                ->notice,
            "You cannot be reborn while dead.");
  EXPECT_TRUE(ReincarnationAuthority::reincarnate(ReincarnateIntent{.actorId = "nobody"}, world).empty());
}

TEST_F(RebirthTest, AtTheCapTheCharacterStartsAgain) {
  HeadlessActor& a = player("p", 300);
  a.skillPoints.set("x", 3);
  // Read before the call, because the rebirth sets the experience to 0 and the loss event must
  // carry the old amount.
  const int64_t before = a.experience;
  const SimEvents events = ReincarnationAuthority::reincarnate(ReincarnateIntent{.actorId = "p"}, world);
  const HeadlessActor& after = *world.actorState("p");
  EXPECT_EQ(after.rebirths, 1);
  EXPECT_EQ(after.experience, 0);
  EXPECT_TRUE(after.skillPoints.empty());
  EXPECT_DOUBLE_EQ(after.spawnProtectionSeconds, 6);
  ASSERT_FALSE(events.empty());
  const auto lost = eventsOf<ExperienceLostEvent>(events);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0]->xpLost, before);
  // Wrapping the one event in a list lets eventsOf test its type.
  EXPECT_EQ(eventsOf<ExperienceLostEvent>({events.front()}).size(), 1u) << "the loss comes first";
  EXPECT_EQ(eventsOf<CombatStateEvent>({events.back()}).size(), 1u) << "the sheet comes last";
  const auto reborn = eventsOf<ReincarnationEvent>(events);
  ASSERT_EQ(reborn.size(), 1u);
  EXPECT_EQ(reborn[0]->rebirths, 1);
  EXPECT_EQ(reborn[0]->fromFloorId, 100);
  EXPECT_EQ(reborn[0]->name, "Ann");
  EXPECT_EQ(after.hp, after.maxHp);
}

}  // namespace
}  // namespace vorthune::build_test
