// Ground items of floors that are not shown, blood stains and bat fetches.
#include "components/game/world/floor_loot.h"

#include <gtest/gtest.h>

#include "client/items/item_catalogue_fixture.h"
#include "components/game/animation/blood_stain.h"
#include "components/game/sfx/enhanced/glow/kill_burst.h"
#include "components/game/items/ground_loot_projection.h"
#include "sim/protocol/events.h"
#include "components/game/creatures/loot_bat.h"
#include "platform/engine2d/game.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/event_items.h"

using namespace vorthune;

namespace floor_loot_test {

// Each test builds its own floor, so items left on the ground by one test cannot reach another.
struct LootFloor : items_test::OpenFloorFixture {
  LootFloor() { buildFloor(); }
  // Takes a position in world pixels, while lookups go by tile of 16 pixels: (32, 48) lies on tile
  // (2, 3). The item is returned so that a test can later compare it by pointer.
  std::shared_ptr<ClientItem> drop(int64_t classId, double x, double y) {
    auto item = std::make_shared<ClientItem>(classId);
    world->putItemOnGround(item, {x, y});
    return item;
  }
  engine::VirtualExecutor ex;
};

}  // namespace floor_loot_test

TEST(FloorLoot, ItemsLeaveWithTheFloorAndComeBackWhereTheyLay) {
  floor_loot_test::LootFloor f;
  FloorLootStore store;
  auto a = f.drop(300, 32, 48);
  auto b = f.drop(301, 80, 16);
  // With no projection passed, no item belongs to the simulation, so both go to the store.
  stashFloorLoot(*f.world, nullptr, store, 101);
  EXPECT_TRUE(f.world->groundItems.empty());
  EXPECT_EQ(store.keptCount(101), 2u);

  restoreFloorLoot(*f.world, nullptr, store, 101);
  // Shared pointers compare by address, so this proves that the same object came back. 80 / 16 = 5
  // and 16 / 16 = 1 give the tile of the second item.
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(2, 3)), a);
  EXPECT_EQ(f.world->getItem(GridPosition::fromXY(5, 1)), b);
  EXPECT_EQ(a->position, (engine::e2d::Vector2{32, 48}));
  EXPECT_EQ(store.keptCount(101), 0u) << "taken, not copied";

  // A second stash before any return (a floor change cut short) adds to
  // what the floor kept: nothing of the first is lost, nothing is doubled.
  stashFloorLoot(*f.world, nullptr, store, 101);
  // The stash before this emptied the ground, so this item lies there alone. The next stash raises
  // the kept count from 2 to 3, and the one after it finds nothing and must leave the 3 untouched.
  f.drop(302, 64, 64);
  stashFloorLoot(*f.world, nullptr, store, 101);
  stashFloorLoot(*f.world, nullptr, store, 101);
  EXPECT_EQ(store.keptCount(101), 3u);
  restoreFloorLoot(*f.world, nullptr, store, 101);
  EXPECT_EQ(f.world->groundItems.size(), 3u);
  stashFloorLoot(*f.world, nullptr, store, 101);
  // Restoring floor 100 must not hand out what was kept under 101, so the ground stays empty.
  restoreFloorLoot(*f.world, nullptr, store, 100);
  EXPECT_TRUE(f.world->groundItems.empty());
  store.drop({101});
  EXPECT_EQ(store.keptCount(101), 0u);

  // A world's interest window: floors outside it lose what they kept.
  store.keep(5, {std::make_shared<ClientItem>(1)}, nullptr);
  store.keep(6, {std::make_shared<ClientItem>(2)}, nullptr);
  // Floor 7 is in the window without having kept anything, which must be accepted. Floor 5 is
  // outside it and loses its item.
  store.keepOnly({6, 7});
  EXPECT_EQ(store.keptCount(5), 0u);
  EXPECT_EQ(store.keptCount(6), 1u);
}

// A floor left with two items of its own and one the simulation projects:
// the projection parks its one, the store the other two, and a return puts
// all three back where they lay, also when the first change was cut short
// and the floor was left twice before the return.
TEST(FloorLoot, ThreeItemsOneProjectedComeBackAcrossFloorChanges) {
  floor_loot_test::LootFloor f;
  items_test::ItemCatalogueFixture catalogue;
  int64_t shown = 101;
  WorldManagerGroundItems ground(*f.world);
  // The projection reads the shown floor through a lambda that captures the variable by reference.
  // Assigning to shown is therefore all it takes to move the view, and it has to happen before the
  // restore that relies on it.
  GroundLootProjection projection([] { return std::vector<std::string>{"local"}; }, [&] { return shown; }, ground);
  FloorLootStore store;
  f.drop(items_test::kRing, 32, 48);
  f.drop(items_test::kPotion, 80, 16);
  GroundLootSpawnedEvent spawn;
  spawn.lootKey = "k1";
  spawn.floorId = 101;
  spawn.tileX = 6;
  spawn.tileY = 6;
  spawn.itemClassId = items_test::kSword;
  // The event names the floor that is shown, so the sword lands on the ground at once, which the
  // count of 3 confirms.
  projection.applySpawn(spawn);
  ASSERT_EQ(f.world->groundItems.size(), 3u);

  // A multiset keeps duplicates, so an item restored by both the store and the projection would
  // make the comparison fail. A plain set would hide it.
  const auto classesOnGround = [&] {
    std::multiset<int64_t> out;
    for (const auto& [tile, item] : f.world->groundItems) out.insert(item->classId);
    return out;
  };
  const std::multiset<int64_t> all{items_test::kRing, items_test::kPotion, items_test::kSword};
  // Both passes share one world, store and projection, so the second one also starts from the
  // state that the first return left behind.
  for (int interrupted = 0; interrupted < 2; ++interrupted) {
    SCOPED_TRACE(interrupted ? "the first change cut short" : "one change each way");
    stashFloorLoot(*f.world, &projection, store, 101);
    EXPECT_TRUE(f.world->groundItems.empty());
    EXPECT_EQ(store.keptCount(101), 2u) << "the projected item is the projection's to keep";
    EXPECT_EQ(projection.vaultKeys(101), std::vector<std::string>{"k1"});
    // The ground is already empty here. This repeated stash must neither overwrite the two kept
    // items nor disturb the parked one.
    if (interrupted) stashFloorLoot(*f.world, &projection, store, 101);
    shown = 100;
    restoreFloorLoot(*f.world, &projection, store, 100);
    EXPECT_TRUE(f.world->groundItems.empty()) << "another floor's items stay parked";
    // Leaving floor 100 again stashes an empty ground under its own id, which must not touch the
    // entries of 101.
    stashFloorLoot(*f.world, &projection, store, 100);
    shown = 101;
    restoreFloorLoot(*f.world, &projection, store, 101);
    EXPECT_EQ(classesOnGround(), all);
    EXPECT_EQ(f.world->getItem(GridPosition::fromXY(2, 3))->classId, items_test::kRing);
    EXPECT_EQ(f.world->getItem(GridPosition::fromXY(6, 6))->classId, items_test::kSword);
  }
}

TEST(FloorLoot, ItemsTheSimulationTracksAreNotKeptTwice) {
  FloorLootStore store;
  auto own = std::make_shared<ClientItem>(1), projected = std::make_shared<ClientItem>(2);
  // The predicate answers true for items that the simulation tracks, and those are skipped. The
  // null entry must be skipped as well, so one of the three remains.
  store.keep(5, {own, projected, nullptr}, [&](const ClientItem& i) { return &i == projected.get(); });
  auto back = store.take(5);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], own);
}

TEST(FloorLoot, BloodStainsAreDroppedAndOtherEffectsStay) {
  engine::VirtualExecutor ex;
  auto game = std::make_shared<engine::e2d::Game>();
  game->attach({64, 64});
  auto creatures = std::make_shared<engine::e2d::Component>();
  auto stain = std::make_shared<BloodStain>(engine::e2d::Vector2(0, 0));
  auto burst = std::make_shared<KillBurst>(engine::gfx::Rect::fromLTWH(0, 0, 16, 16), BurstColours(16, 0xFF7A0C12), 13);
  game->world().add(creatures);
  creatures->add(stain);
  creatures->add(burst);
  // This stain sits directly in the world and not in the creature layer, so the call below has to
  // search both parents to reach 2.
  game->world().add(std::make_shared<BloodStain>(engine::e2d::Vector2(16, 0)));
  ex.runUntilIdle();
  // Added components become children when the lifecycle events are processed, so the counts below
  // would be wrong without this call.
  game->processLifecycleEvents();
  ASSERT_EQ(creatures->children().size(), 2u);
  // The null parent in the list must be passed over. The result counts the stains removed across
  // the parents, one from each here.
  EXPECT_EQ(clearBloodStains({creatures.get(), &game->world(), nullptr}), 2u);
  // The removals also have to be processed before the child lists can be checked.
  game->processLifecycleEvents();
  ASSERT_EQ(creatures->children().size(), 1u);
  EXPECT_EQ(creatures->children()[0], burst);
  ASSERT_EQ(game->world().children().size(), 1u) << "only the creature layer is left";
  game->detach();
}

TEST(FloorLoot, ABatFetchGoesToTheActorsBatOnTheShownFloorOnly) {
  // Only which bat is picked matters here, not what it circles.
  struct Unplaced final : LootBatOwner {
    std::optional<engine::e2d::Vector2> position() const override { return std::nullopt; }
    std::optional<LootBatLook> wornPet() const override { return std::nullopt; }
    bool showsBody() const override { return false; }
  };
  LootBat mine(std::make_unique<Unplaced>()), theirs(std::make_unique<Unplaced>());
  // "local" is the hero; only "peer-1" of the others has a bat.
  struct Route final : LootBatRoute {
    bool isOwnActor(const std::string& id) const override { return id == "local"; }
    LootBat* localBat() const override { return local; }
    LootBat* remoteBat(const std::string& peer) const override { return peer == "peer-1" ? theirs : nullptr; }
    LootBat* local;
    LootBat* theirs;
  } route;
  // The two pointers in Route have no initial value, so both must be set before the first lookup.
  // They do not own the bats, which are declared earlier and so outlive the route.
  route.local = &mine;
  route.theirs = &theirs;
  auto event = [](std::string actor, int64_t floor) {
    BatPetFetchEvent e;
    e.actorId = std::move(actor);
    e.floorId = floor;
    return e;
  };
  // The second argument is the shown floor. An event for another floor gives null even when its
  // actor has a bat.
  EXPECT_EQ(lootBatFor(event("local", 101), 101, route), &mine);
  EXPECT_EQ(lootBatFor(event("peer-1", 101), 101, route), &theirs);
  EXPECT_EQ(lootBatFor(event("local", 100), 101, route), nullptr) << "another floor";
  EXPECT_EQ(lootBatFor(event("peer-2", 101), 101, route), nullptr) << "no bat";
  // Without a bat of his own the hero gets null, not the bat of another player.
  route.local = nullptr;
  EXPECT_EQ(lootBatFor(event("local", 101), 101, route), nullptr);
}
