// The clocks of worn timed gear: rings wear down only while their wearer
// lives and leave the slot when used up; a worn pet gets hungry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imports/item_balance.h"
#include "sim/items/equipped_wear.h"
#include "sim/items/pets.h"

using namespace vorthune;
using namespace vorthune::items;

namespace equipped_wear_test {

constexpr int64_t kTimedRing = 7101, kPlainRing = 7102;
constexpr int64_t kLeftRing = 4, kRightRing = 5;

struct EquippedWearTest : ::testing::Test {
  EquippedWearTest() {
    auto row = [](int64_t id, int64_t wear) {
      ItemBalanceEntry e;
      e.id = id;
      e.kind = ItemKind::ring;
      e.wearDurationSeconds = wear;
      ItemBalanceData::byId().set(id, e);
    };
    row(kTimedRing, 600);
    row(kPlainRing, 0);
  }
  ~EquippedWearTest() override {
    ItemBalanceData::byId().erase(kTimedRing);
    ItemBalanceData::byId().erase(kPlainRing);
  }
  static HeadlessInventoryEntry worn(int64_t classId, std::optional<double> wear = std::nullopt) {
    HeadlessInventoryEntry e;
    e.itemClassId = classId;
    e.wearRemainingSeconds = wear;
    return e;
  }
  static int64_t petId() { return PetCatalog::all().front().petItemId; }
};

TEST_F(EquippedWearTest, ATimedRingWearsOutAfterItsDurationOfLifeOnly) {
  EquipmentMap gear{{kLeftRing, worn(kTimedRing)}, {kRightRing, worn(kPlainRing)}};
  // A ring without a clock starts at its full duration, as the client's does.
  EXPECT_FALSE(EquippedWear::tick(gear, 100, 200).changed());
  ASSERT_TRUE(gear.at(kLeftRing).wearRemainingSeconds);
  EXPECT_DOUBLE_EQ(*gear.at(kLeftRing).wearRemainingSeconds, 400);
  // Dead (0 HP) the clock stands still, however long.
  EXPECT_FALSE(EquippedWear::tick(gear, 0, 10000).changed());
  EXPECT_DOUBLE_EQ(*gear.at(kLeftRing).wearRemainingSeconds, 400);
  EXPECT_FALSE(EquippedWear::tick(gear, 1, 399.5).changed());
  const EquippedWearOutcome last = EquippedWear::tick(gear, 1, 0.5);
  EXPECT_TRUE(last.ringUsedUp);
  EXPECT_FALSE(gear.contains(kLeftRing));
  // A ring without a wear duration never wears and never gains a clock.
  ASSERT_TRUE(gear.contains(kRightRing));
  EXPECT_FALSE(gear.at(kRightRing).wearRemainingSeconds);
}

TEST_F(EquippedWearTest, StepsAndClocksThatAreNoTimeChangeNothingOrUseTheRingUp) {
  struct Case {
    const char* what;
    std::optional<double> clock;
    double dt;
    bool usedUp;
    std::optional<double> after;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{"a NaN step", 50.0, nan, false, 50.0}, Case{"a negative step", 50.0, -5, false, 50.0},
                        Case{"an endless step", 50.0, inf, false, 50.0}, Case{"a zero step", 50.0, 0, false, 50.0},
                        Case{"a NaN clock", nan, 1, true, std::nullopt},
                        Case{"a clock at 0", 0.0, 0.01, true, std::nullopt}}) {
    SCOPED_TRACE(c.what);
    EquipmentMap gear{{kRightRing, worn(kTimedRing, c.clock)}};
    EXPECT_EQ(EquippedWear::tick(gear, 50, c.dt).ringUsedUp, c.usedUp);
    if (c.after) {
      ASSERT_TRUE(gear.contains(kRightRing));
      EXPECT_DOUBLE_EQ(gear.at(kRightRing).wearRemainingSeconds.value_or(-1), *c.after);
    } else {
      EXPECT_FALSE(gear.contains(kRightRing));
    }
  }
}

TEST_F(EquippedWearTest, APetGetsHungryAndStarvesOnceWhileARingInTheBagIsLeftAlone) {
  EquipmentMap gear{{kPetSlot, worn(petId())}};
  // No clock reads as fully fed.
  EXPECT_FALSE(EquippedWear::tick(gear, 10, 100).changed());
  EXPECT_DOUBLE_EQ(gear.at(kPetSlot).wearRemainingSeconds.value_or(-1), kPetFullSeconds - 100);
  const EquippedWearOutcome starved = EquippedWear::tick(gear, 10, kPetFullSeconds);
  EXPECT_TRUE(starved.petStarved);
  EXPECT_FALSE(starved.ringUsedUp);
  EXPECT_DOUBLE_EQ(gear.at(kPetSlot).wearRemainingSeconds.value_or(-1), 0);
  EXPECT_TRUE(PetCatalog::isHungry(gear.at(kPetSlot).wearRemainingSeconds));
  // Starved is reported once; the pet stays worn.
  EXPECT_FALSE(EquippedWear::tick(gear, 10, 100).changed());
  EXPECT_TRUE(gear.contains(kPetSlot));
  // A timed ring anywhere but a ring slot has no clock to run.
  EquipmentMap odd{{0, worn(kTimedRing)}};
  EXPECT_FALSE(EquippedWear::tick(odd, 10, 1000).changed());
  EXPECT_FALSE(odd.at(0).wearRemainingSeconds);
}

}  // namespace equipped_wear_test
