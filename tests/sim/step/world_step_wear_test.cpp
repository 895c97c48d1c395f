// Worn timed rings under the world step: the world counts their clocks for
// living players, takes a used-up ring away with an equipment event, and
// every equipment event carries the clock, so a client counting between
// events starts again from the world's time.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/item_balance.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/equip_authority.h"
#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/world_step_rules.h"

using namespace vorthune;
using namespace vorthune::test;

namespace world_step_wear_test {

constexpr int64_t kFloor = 9;
constexpr int64_t kTimedRing = 7201;

// Adds one ring that wears for 600 seconds and puts it on a living player. Its row carries no
// clock, so the world has to start it from the item's duration.
struct WearStepTest : ::testing::Test {
  WearStepTest() {
    ItemBalanceEntry e;
    e.id = kTimedRing;
    e.kind = ItemKind::ring;
    e.wearDurationSeconds = 600;
    ItemBalanceData::byId().set(kTimedRing, e);
    world.floor(kFloor, 20);
    HeadlessActor& a = world.add("a", kFloor, 5, 5);
    HeadlessInventoryEntry ring;
    ring.itemInstanceId = "itm_0123456789abcdef0123456789abcdef";
    ring.itemClassId = kTimedRing;
    a.equipment[4] = ring;
  }
  // Erases only the row added above and leaves the rest of the shared item table alone.
  ~WearStepTest() override { ItemBalanceData::byId().erase(kTimedRing); }
  // Gives nothing both when the ring is gone and when it has no clock yet, so tests that care
  // about the difference look at the equipment itself.
  std::optional<double> clock() {
    const EquipmentMap& gear = world.actor("a").equipment;
    auto it = gear.find(4);
    return it == gear.end() ? std::nullopt : it->second.wearRemainingSeconds;
  }
  WorldFixture world;
  BuiltWorldStepRules rules;
  // Declared last because it is built from world and rules.
  HeadlessWorldSimHarness harness{*world.w, rules.families()};
};

TEST_F(WearStepTest, TheWorldWearsTheRingOutWhileItsWearerLivesAndSaysSo) {
  EXPECT_EQ(countOf<EquipmentChangedEvent>(harness.tickStep(250)), 0u) << "a ring wearing down sends nothing";
  ASSERT_TRUE(clock());
  // 600 - 250 = 350 seconds left.
  EXPECT_DOUBLE_EQ(*clock(), 350);

  world.actor("a").hp = 0;
  harness.tickStep(1000);
  EXPECT_DOUBLE_EQ(clock().value_or(-1), 350) << "dead, the clock stands";
  world.actor("a").hp = 40;

  // Exactly the 350 seconds left: a clock that reaches zero already takes the ring away, with no
  // further step needed.
  const SimEvents out = harness.tickStep(350);
  const auto changed = first<EquipmentChangedEvent>(out);
  ASSERT_TRUE(changed) << "a used-up ring is reported";
  EXPECT_EQ(changed->actorId, "a");
  EXPECT_FALSE(changed->equipment.contains(4));
  EXPECT_FALSE(world.actor("a").equipment.contains(4));
  EXPECT_EQ(countOf<EquipmentChangedEvent>(harness.tickStep(100)), 0u) << "reported once";
}

TEST_F(WearStepTest, EquipmentEventsCarryTheClockAndRowsWithoutOneStillRead) {
  harness.tickStep(100);
  // Built straight from the player's state, since a step in which the ring only wears down sends
  // no event to look at.
  EquipmentChangedEvent e = items::EquipAuthority::equipmentChangedEvent(
      "a", items::ItemActorRef{world.actor("a").name, world.actor("a").accountId, world.actor("a").inventory,
                               world.actor("a").equipment, world.actor("a").storyFlags});
  const boost::json::object wire = simEventToJson(e);
  // On the wire the slots are text keys, so slot 4 is read as "4".
  const boost::json::object& row = wire.at("equipment").as_object().at("4").as_object();
  ASSERT_TRUE(row.contains("wearRemainingSeconds"));
  // 600 - 100 = 500, and the same value has to come back from the JSON below.
  EXPECT_DOUBLE_EQ(row.at("wearRemainingSeconds").to_number<double>(), 500);
  const auto back = eventAs<EquipmentChangedEvent>(simEventFromJson(wire));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->equipment.at(4).wearRemainingSeconds, std::optional<double>(500));

  // A peer that writes no clock (or an item that does not wear) reads as none.
  boost::json::object old = wire;
  // Changes a copy of the wire form and removes only the clock, so the rest of the event still has
  // to read as before.
  old["equipment"].as_object()["4"].as_object().erase("wearRemainingSeconds");
  const auto oldBack = eventAs<EquipmentChangedEvent>(simEventFromJson(old));
  ASSERT_TRUE(oldBack);
  EXPECT_FALSE(oldBack->equipment.at(4).wearRemainingSeconds);
}

}  // namespace world_step_wear_test
