// Salvage of the hero's own bag without the simulation: jewels into potions
// (whole or not at all), shards, offer-altar items and gear, and no salvage
// whose grants the bag could not take.
#include "components/game/items/local_salvage.h"

#include <gtest/gtest.h>

#include "client/sim_bridge/bridge_fakes.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/item_factory.h"
#include "sim/salvage.h"

namespace vorthune {
namespace local_salvage_test {

using bridge_test::FakeCharacter;

struct LocalSalvageTest : ::testing::Test {
  FakeCharacter hero;
  LocalSalvageTest() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":8504,"name":"Soul Gem","kind":"scroll","blessedEnhance":true,"stackSize":100},
      {"id":8505,"name":"Blessed Gem","kind":"scroll","enhancesWeapon":true,"stackSize":100},
      {"id":8536,"name":"Soul Shard","kind":"scroll","stackSize":1000},
      {"id":290,"name":"Greater Health Potion","kind":"healing","healHp":50,"stackSize":100},
      {"id":291,"name":"Greater Mana Potion","kind":"healing","healMana":50,"stackSize":100},
      {"id":7703,"name":"Sword","kind":"weapon","damage":10,"group":3},
      {"id":7707,"name":"Crown Sword","kind":"weapon","damage":30,"group":3,"unique":true},
      {"id":1301,"name":"Pebble","kind":"generic"},
      {"id":1302,"name":"Stone","kind":"generic"}
    ]})",
                                 false);
  }
  ~LocalSalvageTest() override { ItemImport::reset(); }
  ItemPtr put(int64_t classId, int64_t count = 1) {
    ItemPtr item = ItemFactory::create(classId, false, ItemFactory::Options{.count = count});
    EXPECT_TRUE(item && hero.bag.addItem(item)) << classId;
    return item;
  }
  int64_t held(int64_t classId) const {
    int64_t n = 0;
    for (const ItemPtr& it : hero.bag.items) n += it->classID() == classId ? it->count() : 0;
    return n;
  }
  static salvage::SalvageRoll zeros() {
    return [](int64_t) { return int64_t(0); };
  }
};

TEST_F(LocalSalvageTest, JewelsBecomePotionsWholeOrNotAtAll) {
  put(291, 90);
  put(8504, 4);
  // All four would carry 110 mana potions: nothing happens.
  const LocalSalvageResult all = LocalSalvage::salvage(hero, 1, true);
  EXPECT_FALSE(all.success);
  EXPECT_EQ(all.consumed, 4);
  EXPECT_EQ(held(8504), 4);
  EXPECT_EQ(held(291), 90);
  // One gem gives five, onto the stack.
  const LocalSalvageResult one = LocalSalvage::salvage(hero, 1, false);
  ASSERT_TRUE(one.success);
  EXPECT_EQ(one.grants, (std::vector<salvage::SalvageGrant>{{291, 5}}));
  EXPECT_EQ(held(8504), 3);
  EXPECT_EQ(held(291), 95);
  EXPECT_EQ(hero.bag.len(), 2);
}

TEST_F(LocalSalvageTest, ASoulGemStackGoesWholeIntoHealthPotionsOnItsOwnRow) {
  put(1301);
  put(1302);
  put(7703);
  put(8505, 2);  // the bag is full: the gems' row is freed
  const LocalSalvageResult r = LocalSalvage::salvage(hero, 3, true);
  ASSERT_TRUE(r.success);
  EXPECT_EQ(held(8505), 0);
  EXPECT_EQ(held(290), 10);
  EXPECT_EQ(hero.bag.len(), 4);
}

TEST_F(LocalSalvageTest, GearPaysItsGroupsGoldAndLeavesTheBag) {
  put(7703);
  const LocalSalvageResult r = LocalSalvage::salvage(hero, 0, false, zeros());
  ASSERT_TRUE(r.success);
  EXPECT_EQ(r.gold, salvage::salvageGoldForGroup(3));
  EXPECT_EQ(hero.goldCount, r.gold);
  EXPECT_EQ(held(7703), 0);
  for (const salvage::SalvageGrant& g : r.grants) EXPECT_GE(held(g.classId), g.count) << g.classId;
}

TEST_F(LocalSalvageTest, GrantsTheBagCannotTakeStopTheSalvageBeforeAnythingChanges) {
  // A unique sword gives Soul Shards and a jewel: two new rows, one freed.
  ItemPtr crown = put(7707);
  put(1301);
  put(1302);
  put(7703);
  const LocalSalvageResult refused = LocalSalvage::salvage(hero, 0, false, zeros());
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(hero.bag.len(), 4);
  EXPECT_EQ(hero.bag.at(0), crown) << "the sword is still there";
  EXPECT_EQ(hero.goldCount, 0);
  hero.bag.removeItemAt(3);
  const LocalSalvageResult done = LocalSalvage::salvage(hero, 0, false, zeros());
  ASSERT_TRUE(done.success);
  EXPECT_EQ(held(8536), 3) << "the Soul Shards of a unique group-3 item";
  EXPECT_EQ(hero.goldCount, done.gold);
}

TEST_F(LocalSalvageTest, AShardThatIsNoCrystalStackCountsAsOneUnit) {
  auto shard = std::make_shared<Item>(9600, false, engine::e2d::Vector2{}, SpriteBytes{});
  ASSERT_TRUE(LocalSalvage::canSalvage(*shard));
  hero.bag.addItem(shard);
  const LocalSalvageResult r = LocalSalvage::salvage(hero, 0, true, zeros());
  ASSERT_TRUE(r.success);
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.gold, salvage::salvageGoldForRegularShard(9600));
  EXPECT_EQ(held(9600), 0);
}

TEST_F(LocalSalvageTest, WhatCannotBeSalvaged) {
  put(1301);
  EXPECT_FALSE(LocalSalvage::canSalvage(*hero.bag.at(0))) << "a generic item";
  EXPECT_FALSE(LocalSalvage::salvage(hero, 0, false).success);
  EXPECT_FALSE(LocalSalvage::salvage(hero, 7, false).success) << "past the bag";
  EXPECT_EQ(hero.bag.len(), 1);
  EXPECT_EQ(LocalSalvage::unitsFromStack(true, 0), 0);
  EXPECT_EQ(LocalSalvage::unitsFromStack(true, 12), 12);
  EXPECT_EQ(LocalSalvage::unitsFromStack(false, 12), 1);
}

}  // namespace local_salvage_test
}  // namespace vorthune
