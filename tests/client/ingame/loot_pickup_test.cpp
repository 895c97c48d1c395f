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

// The gate's world as a recorder: what it sent and which banners it showed.
struct LootWorldRecorder : GroundLootWorld {
  // Not owned: it points at the fixture's bag, and null stands for a world without one.
  Inventory* held = nullptr;
  bool near = true;
  std::vector<std::string> banners;
  std::vector<std::shared_ptr<const SimIntent>> sent;
  // The position is ignored; the test decides the distance through the flag.
  bool characterNextTo(double, double) const override { return near; }
  const Inventory* bag() const override { return held; }
  void submit(std::shared_ptr<const SimIntent> i) override { sent.push_back(std::move(i)); }
  void banner(const std::string& b) override { banners.push_back(b); }
};

struct PickupFixture : ::testing::Test {
  Inventory bag{2};
  LootWorldRecorder world;
  PickupFixture() { world.held = &bag; }
  // Two different items take both slots of the bag, leaving a potion stack of 3 that one more
  // potion can join.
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
  EXPECT_TRUE(pickupGroundLoot(*item, world));
  ASSERT_EQ(world.sent.size(), 1u);
  // The cast is unchecked and rests on the gate sending this type; the size assertion before it
  // keeps index 0 valid.
  const auto& i = static_cast<const PickupLootIntent&>(*world.sent[0]);
  EXPECT_EQ(i.actorId, "local");
  // The expected tile fits 16 units a tile, rounded down: 50 / 16 = 3.125 gives 3 and 95 / 16 =
  // 5.94 gives 5, where rounding to nearest would give 6.
  EXPECT_EQ(i.tileX, 3);
  EXPECT_EQ(i.tileY, 5);
  EXPECT_EQ(i.lootKey, std::optional<std::string>("loot-7"));
  EXPECT_TRUE(world.banners.empty());
}

TEST_F(PickupFixture, AFullBagRefusesASwordButNotCoinsOrAMatchingPotion) {
  fillBag();
  // The bag already holds an item 1001, yet a second is refused: unlike the potion, it needs a
  // slot of its own.
  EXPECT_FALSE(pickupGroundLoot(*sword(), world));
  EXPECT_EQ(world.banners, (std::vector<std::string>{"Inventory full"}));
  auto potion = std::make_shared<HealingItem>(266, 1, 50, 0, "Health Potion", true, engine::e2d::Vector2{}, nullptr);
  EXPECT_TRUE(pickupGroundLoot(*potion, world));
  auto crystal = std::make_shared<Item>(2159, true, engine::e2d::Vector2{}, nullptr);
  EXPECT_TRUE(pickupGroundLoot(*crystal, world));
  auto pile = std::make_shared<GoldPile>(40, nullptr, 2151, CurrencyMetal::gold, true, engine::e2d::Vector2{}, nullptr);
  EXPECT_TRUE(pickupGroundLoot(*pile, world));
  // Potion, crystal and pile make 3; the refused sword sent nothing.
  EXPECT_EQ(world.sent.size(), 3u);
}

TEST_F(PickupFixture, DistanceIsTestedFirstThenTheReservation) {
  // The bag stays full throughout, so the absence of "Inventory full" from the banners shows that
  // the reservation is tested before the bag.
  fillBag();
  world.near = false;
  auto item = sword();
  item->locked = true;
  EXPECT_FALSE(pickupGroundLoot(*item, world));
  world.near = true;
  EXPECT_FALSE(pickupGroundLoot(*item, world));
  // locked is still true here, so the ownership message wins when both flags are set.
  item->lockedByOwnership = true;
  EXPECT_FALSE(pickupGroundLoot(*item, world));
  EXPECT_EQ(world.banners,
            (std::vector<std::string>{"Too far away", "This loot belongs to another player for a few seconds",
                                      "This dropped for another player"}));
  EXPECT_TRUE(world.sent.empty());
}

TEST_F(PickupFixture, AnItemOffTheGroundIsNotAskedForAndAWorldWithoutABagSkipsIt) {
  auto held = std::make_shared<Item>(1001, false, engine::e2d::Vector2{}, nullptr);
  // Refused silently: no banner and no request.
  EXPECT_FALSE(pickupGroundLoot(*held, world));
  EXPECT_TRUE(world.banners.empty());
  EXPECT_TRUE(world.sent.empty());
  fillBag();
  // The fixture's bag is still full, but the world no longer offers it, so the room check is
  // skipped and the request goes out.
  world.held = nullptr;
  EXPECT_TRUE(pickupGroundLoot(*sword(), world));
  EXPECT_EQ(world.sent.size(), 1u);
}
