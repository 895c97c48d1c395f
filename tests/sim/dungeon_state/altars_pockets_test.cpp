/*
 * Exercises offerings at altar tiles and the timed visits to hidden pocket floors on a world built
 * by the fixture. The altar tests send an offer intent and compare the returned events with the
 * actor's bag, floor and tile. The pocket tests move the world clock and the pocket tick by the
 * same step, then look for the phase that is due. Altar, pocket and visit are tied together by the
 * id "grotto" and the pocket's floor number.
 */
#include <gtest/gtest.h>

#include "sim/protocol/events.h"
#include "sim/dungeon_state/world_fixture.h"

using namespace vorthune;
using namespace vorthune::test;

namespace {

constexpr int64_t kTemple = 100;
constexpr int64_t kPocketFloor = 300;

// The rectangle covers tiles 2 to 7 on both axes, since 2 + 6 = 8 is the first tile outside, and
// the exit (7,7) is its last corner. Visitors are returned to (1,1) on the temple floor.
HiddenPocket pocket(int64_t capacity = 2, int64_t seconds = 120) {
  HiddenPocket p;
  p.id = "grotto";
  p.name = "Grotto";
  p.floorId = kPocketFloor;
  p.rectX = 2;
  p.rectY = 2;
  p.rectW = 6;
  p.rectH = 6;
  p.exitX = 7;
  p.exitY = 7;
  p.returnFloorId = kTemple;
  p.returnX = 1;
  p.returnY = 1;
  p.xpBonusPct = 15;
  p.durationSeconds = seconds;
  p.maxOccupants = capacity;
  return p;
}

HeadlessInventoryEntry row(int64_t classId, int64_t count = 1) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  // The id repeats one letter from a to f 32 times, chosen by the class id modulo 6: 3001 gives b,
  // 3002 gives c and 3003 gives d. Class ids that differ by a multiple of 6 would share an
  // instance id.
  e.itemInstanceId = "itm_" + std::string(32, static_cast<char>('a' + classId % 6));
  return e;
}

struct AltarsTest : ::testing::Test {
  AltarsTest() {
    LayerMatrix items(24, 24);
    items.set(5, 5, 6114);
    world.w->ensureFloorMap(kTemple, openFloor(24, 24, {}, {{"items", items}}), {}, &noTileOverrides());
    world.floor(kPocketFloor);
    // Two altars share tile (5,5) and want the same item: the first leads to (10,10) on the same
    // floor, the second into the pocket. With both present, the first one answers.
    world.w->offerAltairsByFloor.set(
        kTemple, {items::OfferAltair{5, 5, {3001}, {}, 10, 10, kTemple, std::nullopt},
                  items::OfferAltair{5, 5, {3001}, {}, 4, 4, kPocketFloor, std::string("grotto")}});
    HeadlessActor& p = world.add("p", kTemple, 5, 6);
    p.inventory = {row(3001), row(3002), row(3003, 2)};
  }
  // The indices are positions in the actor's bag, not item class ids.
  SimEvents offer(std::vector<int64_t> indices, int64_t x = 5, int64_t y = 5) {
    OfferAltairIntent i;
    i.actorId = "p";
    i.tileX = x;
    i.tileY = y;
    i.inventoryIndices = std::move(indices);
    return world.w->applyOfferAltair(i);
  }
  WorldFixture world;
};

TEST_F(AltarsTest, TheLastPieceShiftsTheBagAndTheOffererTravels) {
  const SimEvents out = offer({0});
  EXPECT_EQ(typesOf(out), (std::vector<std::string>{"equipment_changed", "travel", "offer_altair_result"}));
  auto bag = first<EquipmentChangedEvent>(out);
  ASSERT_EQ(bag->inventory.size(), 2u);
  // The single 3001 at index 0 is used up and its row disappears, so 3002 moves from index 1 to 0.
  // Indices taken before an offer are stale after it.
  EXPECT_EQ(bag->inventory[0].itemClassId, 3002);
  EXPECT_EQ(world.actor("p").inventory[1].itemClassId, 3003);
  EXPECT_EQ(world.actor("p").tileX(), 10);
  EXPECT_TRUE(first<OfferAltairResultEvent>(out)->success);
}

TEST_F(AltarsTest, RefusalsTakeNothing) {
  struct Case {
    std::vector<int64_t> indices;
    int64_t x, y;
    const char* reason;
  };
  // In order: index 1 holds 3002, which is not wanted; index 9 is past the three rows; tile (6,6)
  // has no altar; and naming the single 3001 twice does not make two pieces. All cases share one
  // actor, so each refusal must leave the bag intact for the next.
  const Case cases[] = {{{1}, 5, 5, "wrongItem"}, {{9}, 5, 5, "badIndex"}, {{0}, 6, 6, "noAltar"},
                        {{0, 0}, 5, 5, "wrongItem"}};
  for (const Case& c : cases) {
    auto result = first<OfferAltairResultEvent>(offer(c.indices, c.x, c.y));
    ASSERT_TRUE(result) << c.reason;
    EXPECT_FALSE(result->success);
    EXPECT_EQ(result->reason, c.reason);
  }
  // The offer that follows is a valid one, so only the fight status can cause the refusal.
  world.actor("p").fightStatusRemaining = 2;
  EXPECT_EQ(first<OfferAltairResultEvent>(offer({0}))->reason, "inCombat");
  EXPECT_EQ(world.actor("p").inventory.size(), 3u);
  EXPECT_EQ(world.actor("p").floorId, kTemple);
}

TEST_F(AltarsTest, AFullPocketTakesNothingAndAFreeOneStartsAVisit) {
  // Only the pocket altar is left on the tile.
  world.w->offerAltairsByFloor.find(kTemple)->erase(world.w->offerAltairsByFloor.find(kTemple)->begin());
  // With room for one, the guest alone fills the pocket. Registering that guest as a virtual
  // player later frees the place without moving anyone.
  world.w->hiddenPocketsByFloor.set(kPocketFloor, {pocket(1)});
  world.add("guest", kPocketFloor, 3, 3);
  auto full = first<OfferAltairResultEvent>(offer({0}));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->reason, "pocketFull");
  EXPECT_EQ(world.actor("p").inventory.size(), 3u);

  world.w->registerVirtualPlayer("guest", "", "");  // bots do not count
  const SimEvents in = offer({0});
  auto entered = first<HiddenPocketEvent>(in);
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->phase, HiddenPocketPhase::entered);
  EXPECT_EQ(entered->remainingSeconds, 120);
  EXPECT_TRUE(world.w->hiddenPocketVisits.contains("p"));
}

struct PocketsTest : ::testing::Test {
  PocketsTest() {
    world.floor(kTemple);
    world.floor(kPocketFloor);
    world.w->hiddenPocketsByFloor.set(kPocketFloor, {pocket(4, 120)});
  }
  // The clock and the step passed to the tick advance together, so time read from either source
  // agrees.
  SimEvents tick(double seconds) {
    world.w->worldSeconds += seconds;
    return world.w->tickHiddenPockets(seconds);
  }
  WorldFixture world;
};

TEST_F(PocketsTest, OneWarningThenExpiry) {
  world.add("p", kPocketFloor, 3, 3);
  world.w->hiddenPocketVisits.set("p", HiddenPocketVisit{"grotto", kPocketFloor, 120, false});
  // 120 - 59.5 leaves 60.5 seconds, just above the warning point. One more second leaves 59.5,
  // which is reported rounded up as 60. After another 30 seconds, 29.5 remain and no second
  // warning comes; the last 30 take the visit below zero.
  EXPECT_EQ(countOf<HiddenPocketEvent>(tick(59.5)), 0u);
  auto warned = first<HiddenPocketEvent>(tick(1.0));  // 59.5 s remain
  ASSERT_TRUE(warned);
  EXPECT_EQ(warned->phase, HiddenPocketPhase::warning);
  EXPECT_EQ(warned->remainingSeconds, 60);
  EXPECT_EQ(countOf<HiddenPocketEvent>(tick(30)), 0u);
  const SimEvents out = tick(30);
  auto expired = first<HiddenPocketEvent>(out);
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->phase, HiddenPocketPhase::expired);
  EXPECT_TRUE(first<TravelEvent>(out));
  EXPECT_EQ(world.actor("p").floorId, kTemple);
  EXPECT_FALSE(world.w->hiddenPocketVisits.contains("p"));
}

TEST_F(PocketsTest, StraysAreSweptWithinASecondButBotsNever) {
  world.add("stray", kPocketFloor, 4, 4);
  world.add("vp-1", kPocketFloor, 5, 5);
  world.w->registerVirtualPlayer("vp-1", "", "");
  // The stray has no visit record. Half a second is not enough for the sweep; the second half
  // completes one second and sends the stray home.
  EXPECT_TRUE(tick(0.5).empty());
  const SimEvents swept = tick(0.5);
  auto sent = first<HiddenPocketEvent>(swept);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->actorId, "stray");
  EXPECT_EQ(world.actor("stray").floorId, kTemple);
  for (int i = 0; i < 5; ++i) tick(1.0);
  EXPECT_EQ(world.actor("vp-1").floorId, kPocketFloor);
  // The exit tile sends a visitor back at once.
  world.add("v", kPocketFloor, 7, 7);
  // The 999 seconds rule out expiry, and a step of 0.05 shows that the exit tile does not wait for
  // the sweep.
  world.w->hiddenPocketVisits.set("v", HiddenPocketVisit{"grotto", kPocketFloor, 999, false});
  auto left = first<HiddenPocketEvent>(tick(0.05));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->phase, HiddenPocketPhase::left);
}

}  // namespace
