/*
 * Checks how much of a 1200 second cooldown is left after a given start and how that time is shown
 * as minutes and seconds. The start times are built backwards from a fixed now, so the results
 * don't depend on the clock.
 */
#include <gtest/gtest.h>

#include "sim/account_play_cooldown.h"

using namespace vorthune;

namespace account_play_cooldown_test {

TEST(AccountPlayCooldownTest, RemainingTimeAndItsText) {
  const codec::WireTime now{1700000000000000};
  auto ago = [&](double seconds) { return codec::WireTime{now.epochMicros - int64_t(seconds * 1000000)}; };
  EXPECT_EQ(AccountPlayCooldown::remainingSeconds(std::nullopt, now), 0);
  EXPECT_EQ(AccountPlayCooldown::formatRemaining(AccountPlayCooldown::remainingSeconds(std::nullopt, now)), "00:00");
  EXPECT_DOUBLE_EQ(AccountPlayCooldown::remainingSeconds(ago(1199.5), now), 0.5);
  // Half a second left rounds up to 00:01, so the text doesn't read 00:00 while time remains.
  EXPECT_EQ(AccountPlayCooldown::formatRemaining(AccountPlayCooldown::remainingSeconds(ago(1199.5), now)), "00:01");
  EXPECT_EQ(AccountPlayCooldown::remainingSeconds(ago(1200), now), 0);
  EXPECT_EQ(AccountPlayCooldown::remainingSeconds(ago(5000), now), 0);
  // A start 60 seconds in the future is not cut back to 1200.
  EXPECT_GT(AccountPlayCooldown::remainingSeconds(ago(-60), now), 1200);
  // A zoned start is the same instant as its UTC form.
  const auto zoned = codec::readWireTime("2026-03-01T10:00:00+02:00");
  const auto utc = codec::readWireTime("2026-03-01T08:00:00Z");
  ASSERT_TRUE(zoned && utc);
  EXPECT_DOUBLE_EQ(AccountPlayCooldown::remainingSeconds(zoned, *utc), 1200);
  struct Case {
    double seconds;
    const char* text;
  };
  // 59.01 rounds up to 60 seconds and carries into the minutes. 100000 seconds would be 1666:40,
  // but the text stops at 1440:00, which is one day.
  for (const Case& c : {Case{1200, "20:00"}, Case{59.01, "01:00"}, Case{-5, "00:00"}, Case{100000, "1440:00"},
                        Case{std::nan(""), "00:00"}}) {
    EXPECT_EQ(AccountPlayCooldown::formatRemaining(c.seconds), c.text) << c.seconds;
  }
}

}  // namespace account_play_cooldown_test
