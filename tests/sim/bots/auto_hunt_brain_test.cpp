// The auto-hunt brain over a hand-made view: potions while held, the
// non-PvP clear, target choice and the stall watch, spell lists by crowd
// size, keep-active casts and their timers, walking back and party heals.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "imports/spell_balance.h"
#include "sim/bots/auto_hunt_brain.h"

namespace vorthune {
namespace {

// The world as the brain sees it; every answer is a plain field.
struct FakeView final : AutoHuntView {
  bool isAlive = true;
  double clock = 0;
  bool held = false;
  int64_t floor = 1, x = 10, y = 10;
  int64_t hpNow = 100, hpMax = 100, manaNow = 100, manaMax = 100;
  std::optional<int64_t> healthPotion, manaPotion;
  std::set<int64_t> castable;
  std::map<int64_t, int64_t> ranges;  // missing: 10
  std::set<int64_t> togglesOn;
  std::vector<AutoHuntMonster> near;
  std::vector<AutoHuntAlly> allies;
  std::set<std::pair<int64_t, int64_t>> blockedShots;
  bool protectedGround = false;
  int64_t reach = 1;
  bool swingReady = true;

  bool alive() const override { return isAlive; }
  double now() const override { return clock; }
  bool incapacitated() const override { return held; }
  int64_t floorId() const override { return floor; }
  int64_t tileX() const override { return x; }
  int64_t tileY() const override { return y; }
  int64_t hp() const override { return hpNow; }
  int64_t maxHp() const override { return hpMax; }
  int64_t mana() const override { return manaNow; }
  int64_t maxMana() const override { return manaMax; }
  std::optional<int64_t> potionFor(items::PotionCarryKind k) const override {
    return k == items::PotionCarryKind::health ? healthPotion : manaPotion;
  }
  bool canCast(int64_t id) const override { return castable.contains(id); }
  int64_t spellRangeTiles(int64_t id) const override {
    auto it = ranges.find(id);
    return it == ranges.end() ? 10 : it->second;
  }
  bool toggleActive(int64_t id) const override { return togglesOn.contains(id); }
  std::vector<AutoHuntMonster> monsters() const override { return near; }
  std::vector<AutoHuntAlly> partyMembers() const override { return allies; }
  bool lineClear(int64_t tx, int64_t ty) const override { return !blockedShots.contains({tx, ty}); }
  bool onNonPvpGround() const override { return protectedGround; }
  int64_t reachTiles() const override { return reach; }
  bool attackReady() const override { return swingReady; }
};

class AutoHuntBrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SpellBalanceData::loadFromJsonString(R"({"spells": [
      {"id": 9012, "cooldownSeconds": 2, "power": {"flatDamageMin": 5, "flatDamageMax": 9}},
      {"id": 9013, "areaRadius": 2, "power": {"flatDamageMin": 5, "flatDamageMax": 9}},
      {"id": 9010, "power": {"healBase": 20}},
      {"id": 9039, "cooldownSeconds": 12, "buffDurationSeconds": 30},
      {"id": 9044, "cooldownSeconds": 2},
      {"id": 9041}]})");
  }
  void TearDown() override { SpellBalanceData::reset(); }

  std::vector<AutoHuntAction> decide() { return AutoHuntBrain::decide(view, settings, run); }
  static AutoHuntMonster rat(int64_t id, int64_t x, int64_t y, int64_t hp = 30) { return {id, x, y, hp}; }

  FakeView view;
  AutoHuntSettings settings;
  AutoHuntRun run{AutoHuntBasePoint{1, 10, 10}};
};

using Actions = std::vector<AutoHuntAction>;

TEST_F(AutoHuntBrainTest, ADeadHunterDoesNothingAndForgetsItsTargets) {
  run.lockedTargetId = 4;
  run.selectedTargetId = 4;
  view.isAlive = false;
  view.near = {rat(4, 11, 10)};
  EXPECT_TRUE(decide().empty());
  EXPECT_FALSE(run.lockedTargetId);
  EXPECT_FALSE(run.selectedTargetId);
}

TEST_F(AutoHuntBrainTest, AHeldHunterOnlyDrinksAndNotAgainWithinTwoSeconds) {
  view.held = true;
  view.hpNow = 30;
  view.healthPotion = 266;
  view.near = {rat(4, 11, 10)};
  settings.healSpellId = 9010;
  view.castable = {9010};
  EXPECT_EQ(decide(), (Actions{AutoHuntDrinkPotion{266}}));
  view.clock = 1.9;
  EXPECT_TRUE(decide().empty());
  view.clock = 2.0;
  EXPECT_EQ(decide(), (Actions{AutoHuntDrinkPotion{266}}));
  // Without a health potion, low mana gets the mana potion.
  view.healthPotion.reset();
  view.manaNow = 10;
  view.manaPotion = 268;
  view.clock = 2.1;
  EXPECT_EQ(decide(), (Actions{AutoHuntDrinkPotion{268}}));
}

TEST_F(AutoHuntBrainTest, ProtectedGroundClearsTheSelectedTargetOnce) {
  view.near = {rat(4, 11, 10)};
  EXPECT_EQ(decide(), (Actions{AutoHuntSelectTarget{rat(4, 11, 10)}, AutoHuntBasicAttack{rat(4, 11, 10)}}));
  view.protectedGround = true;
  EXPECT_EQ(decide(), (Actions{AutoHuntClearTarget{4}}));
  EXPECT_TRUE(decide().empty());
}

TEST_F(AutoHuntBrainTest, TheNearestWeakestEarliestMonsterIsChosen) {
  struct Case {
    const char* name;
    std::vector<AutoHuntMonster> near;
    int64_t chosen;
  };
  const Case cases[] = {
      {"nearer wins", {rat(1, 13, 10, 5), rat(2, 12, 10, 50)}, 2},
      {"less hp at equal distance", {rat(1, 12, 10, 50), rat(2, 8, 10, 20)}, 2},
      {"first of equals", {rat(1, 12, 10, 20), rat(2, 8, 10, 20)}, 1},
      {"out of range ignored", {rat(1, 16, 10, 1), rat(2, 14, 10, 90)}, 2},
  };
  for (const Case& c : cases) {
    run = AutoHuntRun(run.base);
    view.near = c.near;
    const Actions a = decide();
    ASSERT_FALSE(a.empty()) << c.name;
    const auto* select = std::get_if<AutoHuntSelectTarget>(&a.front());
    ASSERT_TRUE(select) << c.name;
    EXPECT_EQ(select->monster.entityId, c.chosen) << c.name;
  }
}

TEST_F(AutoHuntBrainTest, AStalledTargetIsSkippedForTwentySeconds) {
  settings.returnAfterSeconds = 0;
  view.near = {rat(4, 13, 10)};  // 3 tiles off; the view never lets the hunter come closer
  EXPECT_EQ(decide(), (Actions{AutoHuntSelectTarget{rat(4, 13, 10)}, AutoHuntWalkTo{1, 13, 10, 1}}));
  view.clock = 4.9;
  EXPECT_EQ(decide(), (Actions{AutoHuntWalkTo{1, 13, 10, 1}}));
  view.clock = 5.0;
  EXPECT_EQ(decide(), (Actions{AutoHuntClearTarget{4}}));
  EXPECT_EQ(run.skipUntil.at(4), 25.0);
  view.clock = 24.9;
  EXPECT_TRUE(decide().empty());
  view.clock = 25.0;
  EXPECT_EQ(decide(), (Actions{AutoHuntSelectTarget{rat(4, 13, 10)}, AutoHuntWalkTo{1, 13, 10, 1}}));

  // With another candidate the hunt goes on with it at once.
  run = AutoHuntRun(run.base);
  view.clock = 0;
  view.near = {rat(4, 13, 10), rat(5, 10, 14)};
  (void)decide();
  view.clock = 5;
  EXPECT_EQ(decide(), (Actions{AutoHuntSelectTarget{rat(5, 10, 14)}, AutoHuntWalkTo{1, 10, 14, 1}}));
}

TEST_F(AutoHuntBrainTest, ReachAndLineDecideBetweenStrikeAndWalk) {
  // A melee hunter next to a monster strikes even through a blocked line.
  view.near = {rat(4, 11, 11)};
  view.blockedShots = {{11, 11}};
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntBasicAttack{rat(4, 11, 11)}));
  view.swingReady = false;
  EXPECT_TRUE(decide().empty());
  // A ranged one whose line is blocked walks to its reach less one.
  run = AutoHuntRun(run.base);
  view.reach = 4;
  view.near = {rat(4, 13, 10)};
  view.blockedShots = {{13, 10}};
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntWalkTo{1, 13, 10, 3}));
  // Without following, a monster it cannot hit from here is no target.
  run = AutoHuntRun(run.base);
  settings.followTargets = false;
  EXPECT_TRUE(decide().empty());
}

TEST_F(AutoHuntBrainTest, ACrowdOfThreeTakesTheAreaListAndTwoTheSingleList) {
  settings.singleTargetSpellId = 9012;
  settings.areaSpellId = 9013;
  view.castable = {9012, 9013};
  view.near = {rat(1, 12, 10), rat(2, 10, 12), rat(3, 13, 13)};
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntCastAt{9013, rat(1, 12, 10)}));
  view.near.pop_back();
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntCastAt{9012, rat(1, 12, 10)}));
  // Only candidates count: with a range of 2 the third one is not in the crowd.
  view.near.push_back(rat(3, 13, 13));
  settings.targetRangeTiles = 2;
  settings.countRangeTiles = 5;
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntCastAt{9012, rat(1, 12, 10)}));
  // No attack spell through a blocked line; out of range neither.
  view.blockedShots = {{12, 10}};
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntWalkTo{1, 12, 10, 1}));
  view.blockedShots.clear();
  view.ranges[9012] = 1;
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntWalkTo{1, 12, 10, 1}));
}

TEST_F(AutoHuntBrainTest, KeepActiveCastsWaitForTheirTimers) {
  settings.keepActiveSpellIds = {9041, 9039, 9012};
  view.togglesOn = {9041};
  view.near = {rat(4, 11, 10)};
  // The buff cannot be cast: retried after 0.5 s; the toggle that is on is
  // skipped without a timer; the damage spell is never kept active.
  Actions a = decide();
  EXPECT_EQ(a, (Actions{AutoHuntSelectTarget{rat(4, 11, 10)}, AutoHuntBasicAttack{rat(4, 11, 10)}}));
  EXPECT_EQ(run.keepActiveNextAt.at(9039), 0.5);
  EXPECT_FALSE(run.keepActiveNextAt.contains(9041));
  EXPECT_FALSE(run.keepActiveNextAt.contains(9012));
  view.castable = {9039, 9012};
  view.clock = 0.4;
  EXPECT_EQ(decide(), (Actions{AutoHuntBasicAttack{rat(4, 11, 10)}}));
  // A keep-active cast with a new target: only the cast and the select.
  view.clock = 0.5;
  view.near = {rat(5, 9, 10)};
  EXPECT_EQ(decide(), (Actions{AutoHuntCastOnSelf{9039}, AutoHuntSelectTarget{rat(5, 9, 10)}}));
  EXPECT_EQ(run.keepActiveNextAt.at(9039), 30.5);
}

TEST_F(AutoHuntBrainTest, RecastTimesFollowCooldownAndBuff) {
  EXPECT_EQ(AutoHuntSpells::keepActiveRecastSeconds(9039), 30);  // cooldown 12, buff 30
  EXPECT_EQ(AutoHuntSpells::keepActiveRecastSeconds(9044), 5);   // cooldown 2, no buff
  EXPECT_EQ(AutoHuntSpells::keepActiveRecastSeconds(9041), 3);   // a toggle
  EXPECT_EQ(AutoHuntSpells::keepActiveRecastSeconds(9999), 5);   // no entry
  EXPECT_TRUE(AutoHuntSpells::isSelfHeal(9010));
  EXPECT_FALSE(AutoHuntSpells::isSelfHeal(9012));
  EXPECT_TRUE(AutoHuntSpells::isDamageSkill(9013));
  EXPECT_FALSE(AutoHuntSpells::isDamageSkill(9041));
}

TEST_F(AutoHuntBrainTest, AwayFromTheBaseForReturnAfterSecondsWalksBackMidFight) {
  view.x = 14;  // 4 tiles from the base
  view.near = {rat(4, 15, 10)};
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntBasicAttack{rat(4, 15, 10)}));
  view.clock = 19.9;
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntBasicAttack{rat(4, 15, 10)}));
  view.clock = 20;
  EXPECT_EQ(decide(), (Actions{AutoHuntWalkTo{1, 10, 10, 0}}));
  EXPECT_FALSE(run.lockedTargetId);
  // Back within a tile of the base the hunt resumes.
  view.x = 11;
  view.near = {rat(4, 12, 10)};
  EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntBasicAttack{rat(4, 12, 10)}));
  EXPECT_FALSE(run.returning);

  run = AutoHuntRun(run.base);
  settings.returnAfterSeconds = 0;
  view.x = 14;
  view.near = {rat(4, 15, 10)};
  for (double t : {0.0, 100.0, 1000.0}) {
    view.clock = t;
    EXPECT_EQ(decide().back(), AutoHuntAction(AutoHuntBasicAttack{rat(4, 15, 10)})) << t;
  }
}

TEST_F(AutoHuntBrainTest, PartyHealsUseOnlyTheTwoPartySpells) {
  settings.healPartyMembers = true;
  view.castable = {9034, 9035, 9010};
  const AutoHuntAlly hurt{"b", 12, 10, 30, 100}, worse{"c", 9, 9, 20, 100}, far{"d", 30, 10, 1, 100};
  view.allies = {hurt, worse, far};
  EXPECT_EQ(decide(), (Actions{AutoHuntCastOnAlly{9034, worse}}));
  settings.healPartySpellIds = {9010};
  EXPECT_TRUE(decide().empty());
  settings.healPartySpellIds = {9010, 9035};
  EXPECT_EQ(decide(), (Actions{AutoHuntCastOnAlly{9035, worse}}));
  // Self heal comes first.
  settings.healSpellId = 9010;
  view.hpNow = 40;
  EXPECT_EQ(decide(), (Actions{AutoHuntCastOnSelf{9010}}));
}

}  // namespace
}  // namespace vorthune
