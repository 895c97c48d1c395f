// The ground-loot gate: distance first, then someone else's reservation,
// then the bag; what passes becomes one request for the item's tile and loot
// key with the actor left for the simulation to stamp.
#include <gtest/gtest.h>

#include "components/game/items/client_bag.h"
#include "components/game/items/gold_pile.h"
#include "components/game/items/item.h"
#include "components/ui/ground_loot/loot_pickup.h"
#include "sim/protocol/intent_items.h"

using namespace vorthune;

namespace {

struct PickupFixture : ::testing::Test {
  Inventory bag{2};
  bool near = true;
  std::vector<std::string> banners;
  std::vector<std::shared_ptr<const SimIntent>> sent;
  GroundLootPickupPorts ports() {
    GroundLootPickupPorts p;
    p.characterNextTo = [this](double, double) { return near; };
    p.bag = &bag;
    p.submit = [this](std::shared_ptr<const SimIntent> i) { sent.push_back(std::move(i)); };
    p.banner = [this](const std::string& b) { banners.push_back(b); };
    return p;
  }
  void fillBag() {
    bag.addItem(std::make_shared<HealingItem>(266, 3, 50, 0, "Health Potion", false, engine::e2d::Vector2{}, nullptr));
    bag.addItem(std::make_shared<Item>(1001, false, engine::e2d::Vector2{}, nullptr));
  }
  static std::shared_ptr<Item> sword(double x = 48, double y = 80) {
    auto s = std::make_shared<Item>(1001, true, engine::e2d::Vector2{x, y}, nullptr);
    s->lootKey = "loot-7";
    return s;
  }
};

}  // namespace

TEST_F(PickupFixture, ARequestNamesTheItemsTileAndLootKey) {
  auto item = sword(50, 95);
  EXPECT_TRUE(pickupGroundLoot(*item, ports()));
  ASSERT_EQ(sent.size(), 1u);
  const auto& i = static_cast<const PickupLootIntent&>(*sent[0]);
  EXPECT_EQ(i.actorId, "local");
  EXPECT_EQ(i.tileX, 3);
  EXPECT_EQ(i.tileY, 5);
  EXPECT_EQ(i.lootKey, std::optional<std::string>("loot-7"));
  EXPECT_TRUE(banners.empty());
}

TEST_F(PickupFixture, AFullBagRefusesASwordButNotCoinsOrAMatchingPotion) {
  fillBag();
  EXPECT_FALSE(pickupGroundLoot(*sword(), ports()));
  EXPECT_EQ(banners, (std::vector<std::string>{"Inventory full"}));
  auto potion = std::make_shared<HealingItem>(266, 1, 50, 0, "Health Potion", true, engine::e2d::Vector2{}, nullptr);
  EXPECT_TRUE(pickupGroundLoot(*potion, ports()));
  auto crystal = std::make_shared<Item>(2159, true, engine::e2d::Vector2{}, nullptr);
  EXPECT_TRUE(pickupGroundLoot(*crystal, ports()));
  auto pile = std::make_shared<GoldPile>(40, nullptr, 2151, CurrencyMetal::gold, true, engine::e2d::Vector2{}, nullptr);
  EXPECT_TRUE(pickupGroundLoot(*pile, ports()));
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(PickupFixture, DistanceIsTestedFirstThenTheReservation) {
  fillBag();
  near = false;
  auto item = sword();
  item->locked = true;
  EXPECT_FALSE(pickupGroundLoot(*item, ports()));
  near = true;
  EXPECT_FALSE(pickupGroundLoot(*item, ports()));
  item->lockedByOwnership = true;
  EXPECT_FALSE(pickupGroundLoot(*item, ports()));
  EXPECT_EQ(banners, (std::vector<std::string>{"Too far away", "This loot belongs to another player for a few seconds",
                                               "This dropped for another player"}));
  EXPECT_TRUE(sent.empty());
}

TEST_F(PickupFixture, AnItemOffTheGroundOrAWorldWithoutRequests) {
  auto held = std::make_shared<Item>(1001, false, engine::e2d::Vector2{}, nullptr);
  EXPECT_FALSE(pickupGroundLoot(*held, ports()));
  EXPECT_TRUE(banners.empty());
  auto p = ports();
  p.submit = nullptr;
  EXPECT_TRUE(pickupGroundLoot(*sword(), p));
  EXPECT_TRUE(sent.empty());
}
