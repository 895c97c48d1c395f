// The headless harness over a real world step with the rule families built so
// far: intents go in, the events that come out are already applied, so the
// world a shard keeps matches what its clients were told.
#include <gtest/gtest.h>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/protocol/events.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/world_step_rules.h"

using namespace vorthune;
using namespace vorthune::test;

namespace world_step_items_test {

constexpr int64_t kFloor = 9;
constexpr int64_t kBlade = 5201;
constexpr int64_t kIdol = 5202;

struct HarnessStepTest : ::testing::Test {
  HarnessStepTest() {
    ItemBalanceData::byId().clear();
    for (int64_t id : {kBlade, kIdol}) {
      ItemBalanceEntry e;
      e.id = id;
      e.kind = ItemKind::generic;  // one bag slot per pile
      e.name = "Thing " + std::to_string(id);
      ItemBalanceData::byId().set(id, e);
    }
    world.floor(kFloor, 30);
  }
  ~HarnessStepTest() override { ItemBalanceData::byId().clear(); }

  static items::GroundLootSnapshot pile(int64_t classId, int64_t x, int64_t y) {
    items::GroundLootSnapshot p;
    p.floorId = kFloor;
    p.tileX = x;
    p.tileY = y;
    p.itemClassId = classId;
    return p;
  }
  int64_t held(const std::string& actorId, int64_t classId) {
    int64_t n = 0;
    for (const auto& row : world.actor(actorId).inventory) n += row.itemClassId == classId ? row.count : 0;
    return n;
  }
  void layChest(const std::string& owner, std::vector<items::GroundLootSnapshot> share, double expiresAt) {
    items::BossLootChest c;
    c.key = "C3";
    c.floorId = kFloor;
    c.tileX = 10;
    c.tileY = 10;
    c.expiresAtSeconds = expiresAt;
    c.contents.set(owner, std::move(share));
    const std::string key = c.key;  // set() takes the chest by value: keep the key apart
    world.w->bossChests.set(key, std::move(c));
  }
  SimEvents ticks(HeadlessWorldSimHarness& h, int n) {
    SimEvents all;
    for (int i = 0; i < n; ++i) {
      SimEvents e = h.tickStep(0.05);
      all.insert(all.end(), e.begin(), e.end());
    }
    return all;
  }

  WorldFixture world;
  BuiltWorldStepRules rules;
};

TEST_F(HarnessStepTest, APickedUpPileIsInTheBagAndOffTheGroundAndCannotBeTakenTwice) {
  world.add("a", kFloor, 5, 5);
  items::GroundLootSnapshot p = pile(kBlade, 5, 5);
  p.lootKey = world.w->nextLootKey();
  EXPECT_FALSE(world.w->placeLoot(p)) << "a new pile, not merged";
  HeadlessWorldSimHarness harness(*world.w, rules.families());

  PickupLootIntent pick;
  pick.actorId = "a";
  pick.tileX = 5;
  pick.tileY = 5;
  const SimEvents out = harness.submit(makeIntent(pick));
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"loot_granted", "loot_removed"}));
  EXPECT_EQ(held("a", kBlade), 1);
  EXPECT_TRUE(world.w->lootOnFloor(kFloor).empty());

  EXPECT_TRUE(harness.submit(makeIntent(pick)).empty());
  EXPECT_EQ(held("a", kBlade), 1);
}

TEST_F(HarnessStepTest, NeutralItemRulesLeaveThePileWhereItLies) {
  world.add("a", kFloor, 5, 5);
  items::GroundLootSnapshot p = pile(kBlade, 5, 5);
  p.lootKey = world.w->nextLootKey();
  EXPECT_FALSE(world.w->placeLoot(p)) << "a new pile, not merged";
  HeadlessWorldSimHarness harness(*world.w);
  PickupLootIntent pick;
  pick.actorId = "a";
  pick.tileX = 5;
  pick.tileY = 5;
  EXPECT_TRUE(harness.submit(makeIntent(pick)).empty());
  EXPECT_EQ(world.w->lootOnFloor(kFloor).size(), 1u);
}

TEST_F(HarnessStepTest, ABossChestOpensThroughTheStepAndTwoOpensNeverGrantTwice) {
  world.add("owner", kFloor, 10, 11);
  layChest("owner", {pile(kBlade, 10, 10), pile(kIdol, 10, 10)}, 120);
  HeadlessWorldSimHarness harness(*world.w, rules.families());
  OpenBossChestIntent open;
  open.actorId = "owner";
  open.chestKey = "C3";

  const SimEvents out = harness.submit(makeIntent(open));
  ASSERT_TRUE(first<BossChestOpenedEvent>(out));
  EXPECT_EQ(first<BossChestOpenedEvent>(out)->reason, "");
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"loot_granted", "loot_granted", "boss_chest_opened",
                                                    "boss_chest_removed"}));
  EXPECT_EQ(held("owner", kBlade), 1);
  EXPECT_EQ(held("owner", kIdol), 1);
  EXPECT_TRUE(world.w->bossChests.empty());

  const SimEvents again = harness.submit(makeIntent(open));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(first<BossChestOpenedEvent>(again)->reason, "gone");
  EXPECT_EQ(held("owner", kBlade), 1);
}

TEST_F(HarnessStepTest, TheStepWarnsOnceThenHandsTheShareToItsOwnerAtExpiry) {
  world.add("owner", kFloor, 3, 3);  // far from the chest: only expiry reaches it
  layChest("owner", {pile(kBlade, 10, 10)}, 30.5);
  HeadlessWorldSimHarness harness(*world.w, rules.families());

  const SimEvents early = ticks(harness, 20);  // to 1.0 s: 29.5 s left
  EXPECT_EQ(countOf<BossChestExpiringEvent>(early), 1u);
  EXPECT_EQ(countOf<BossChestEvent>(early), 1u) << "the owner on the floor hears of the chest once";
  EXPECT_EQ(held("owner", kBlade), 0);

  const SimEvents late = ticks(harness, 600);  // to 31 s
  EXPECT_EQ(countOf<BossChestExpiringEvent>(late), 0u);
  auto opened = first<BossChestOpenedEvent>(late);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->expired);
  EXPECT_TRUE(opened->ok);
  EXPECT_EQ(opened->takenCount, 1);
  EXPECT_EQ(countOf<BossChestRemovedEvent>(late), 1u);
  EXPECT_EQ(held("owner", kBlade), 1);
  EXPECT_TRUE(world.w->bossChests.empty());
}

TEST_F(HarnessStepTest, MonsterBlowsComeOutOfTheTickAndTheStateMatchesThem) {
  world.add("p", kFloor, 6, 6);
  world.w->syncActorOccupancy("p");
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 7;
  s.tileY = 6;
  s.hp = 100;
  s.damage = 10;
  s.speed = 32;
  s.ai = MonsterAiType::melee;
  s.attackRangeTiles = 1;
  world.w->spawnMonster(s);
  HeadlessWorldSimHarness harness(*world.w, rules.families());

  const SimEvents out = ticks(harness, 40);
  std::shared_ptr<const ActorDamagedEvent> last;
  for (const SimEventPtr& e : out)
    if (auto d = eventAs<ActorDamagedEvent>(e)) last = d;
  ASSERT_TRUE(last) << "a melee monster next to a player strikes within two seconds";
  EXPECT_EQ(last->actorId, "p");
  EXPECT_EQ(world.actor("p").hp, last->hp);
  EXPECT_LT(world.actor("p").hp, world.actor("p").maxHp);
  EXPECT_EQ(world.w->worldTick, 40);
}

}  // namespace world_step_items_test
