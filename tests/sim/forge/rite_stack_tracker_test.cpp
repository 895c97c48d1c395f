// The local character's rite stacks: what each status keeps, how it counts
// down, and the chip and tooltip it shows.
#include <gtest/gtest.h>

#include "sim/forge/rite_stack_tracker.h"

namespace vorthune {
namespace {

// After the key, apply takes a count, its cap, a value and the seconds left; the tempering test
// below shows them as 12, 40, 6 and 14.2.
TEST(RiteStackTracker, KeepsWhatHoldsSomethingWhileTimeIsLeft) {
  RiteStackTracker t;
  t.apply("vengeance", 0, 0, 45, 5);
  t.apply("block", 3, 7, 0, 10);
  ASSERT_EQ(t.active().size(), 2u);
  // Block was applied second, so finding it first shows that the list does not follow the order of
  // the calls.
  EXPECT_EQ(t.active()[0].rite, RiteStack::block) << "in the rites' order";

  // Both updates still carry time, 5 and 10 seconds, so it is the zero count and value that remove
  // a status; block's cap of 7 does not hold it.
  t.apply("vengeance", 0, 0, 0, 5);  // the release sends zeros
  t.apply("block", 0, 7, 0, 10);     // a blocked hit resets the count
  EXPECT_TRUE(t.active().empty());

  t.apply("ward", 0, 100, 0, 6);
  ASSERT_EQ(t.active().size(), 1u) << "an empty ward that refills stays";
  EXPECT_EQ(t.active()[0].chip(), "0/100");

  // The enumerator's spelling is not a key: an unknown key changes nothing and the ward stays
  // alone.
  t.apply("voidMark", 2, 5, 0, 6);
  t.apply("bogus", 2, 5, 0, 6);
  EXPECT_EQ(t.active().size(), 1u) << "only wire keys count";
  t.apply("void_mark", 2, 5, 0, 6);
  EXPECT_EQ(t.active().size(), 2u);

  // Both had 6 seconds: 5.9 leaves 0.1, and the next 0.2 takes them past zero.
  t.tick(5.9);
  EXPECT_EQ(t.active().size(), 2u);
  t.tick(0.2);
  EXPECT_TRUE(t.active().empty()) << "both ran out";
}

TEST(RiteStackTracker, TemperingValueFeedsTheShownResistances) {
  RiteStackTracker t;
  EXPECT_EQ(t.valueOf(), 0);
  t.apply("tempering", 12, 40, 6, 14.2);
  EXPECT_EQ(t.valueOf(), 6);
  const RiteStackStatus s = t.active().at(0);
  EXPECT_EQ(s.chip(), "x12 +6%");
  // Seconds round up, so 14.2 reads as 15s.
  EXPECT_EQ(s.tooltip(), "Tempering: 12/40 stacks, +6% to all resistances (gone 15s after the last hit)");
}

TEST(RiteStackTracker, ChipsAndTooltips) {
  struct Case {
    RiteStackStatus status;
    const char* chip;
    const char* tooltip;
  };
  // A status is rite, count, cap, value and seconds. The block and thunderclap tooltips leave the
  // time out.
  const Case cases[] = {
      {{RiteStack::ward, 0, 2000, 1260, 6}, "1.3k/2.0k",
       "Ward: absorbs 1260 more damage of 2000 (refills 6s after the last absorbed hit)"},
      {{RiteStack::vengeance, 0, 0, 999.6, 4.1}, "1000", "Vengeance: 1000 damage stored for your next basic hit (5s)"},
      {{RiteStack::drought, 0, 0, 67.5, 1.2}, "-67.5%", "Drought: healing and mana you receive are cut by 67.5% (2s)"},
      {{RiteStack::wither, 0, 0, 30, 4}, "-30%", "Hex of Withering: healing you receive is cut by 30% (4s)"},
      {{RiteStack::block, 4, 5, 0, 10}, "4/5", "Block: 4/5 hits taken towards the next blocked hit"},
      {{RiteStack::thunderclap, 1, 4, 0, 10}, "1/4", "Thunderclap: 1/4 hits to the next lightning strike"},
      {{RiteStack::voidMark, 2, 5, 0, 5.5}, "2/5", "Void Mark: 2/5 marks on your target (6s)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.chip(), c.chip) << RiteStacksText::key(c.status.rite);
    EXPECT_EQ(c.status.tooltip(), c.tooltip);
  }
}

}  // namespace
}  // namespace vorthune
