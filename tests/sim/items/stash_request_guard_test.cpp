// The checks every stash request passes before the stash rules: place,
// gold amounts and replays of a request id.
#include <gtest/gtest.h>

#include "sim/items/stash_request_guard.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"

namespace vorthune {
namespace stash_request_guard_test {

int64_t stashAtFiveFive(int64_t floor, int64_t x, int64_t y) { return floor == 100 && x == 5 && y == 5 ? 1 : 0; }

TEST(StashRequestGuardTest, PlaceAndGoldAreCheckedInOrder) {
  const StashActorPlace beside{100, 6, 6};
  struct Case {
    const char* name;
    SimIntentPtr intent;
    StashActorPlace actor;
    std::optional<StashResultCode> refusal;
  };
  const int64_t huge = INT64_MAX;
  const Case cases[] = {
      {"next to the stash", makeIntent(OpenStashIntent{{"", 100, 5, 5}}), beside, std::nullopt},
      {"on the stash tile", makeIntent(OpenStashIntent{{"", 100, 5, 5}}), {100, 5, 5}, std::nullopt},
      {"another floor", makeIntent(OpenStashIntent{{"", 101, 5, 5}}), beside, StashResultCode::wrongFloor},
      {"no stash there", makeIntent(OpenStashIntent{{"", 100, 6, 5}}), beside, StashResultCode::noStashTile},
      {"two tiles away", makeIntent(OpenStashIntent{{"", 100, 5, 5}}), {100, 7, 5}, StashResultCode::notNearStash},
      {"far beyond any range", makeIntent(OpenStashIntent{{"", 100, 5, 5}}), {100, -huge, huge},
       StashResultCode::notNearStash},
      {"all carried gold", makeIntent(StashGoldDepositIntent{{"", 100, 5, 5}, 40}), beside, std::nullopt},
      {"more than carried", makeIntent(StashGoldDepositIntent{{"", 100, 5, 5}, 41}), beside,
       StashResultCode::insufficientGold},
      {"no gold", makeIntent(StashGoldDepositIntent{{"", 100, 5, 5}, 0}), beside, StashResultCode::invalidItem},
      {"negative gold", makeIntent(StashGoldWithdrawIntent{{"", 100, 5, 5}, -5}), beside, StashResultCode::invalidItem},
      {"more than stored", makeIntent(StashGoldWithdrawIntent{{"", 100, 5, 5}, 11}), beside,
       StashResultCode::insufficientGold},
      {"all stored", makeIntent(StashGoldWithdrawIntent{{"", 100, 5, 5}, 10}), beside, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto& intent = static_cast<const StashIntent&>(*c.intent);
    EXPECT_EQ(StashRequestGuard::precheck(intent, c.actor, stashAtFiveFive, 40, 10), c.refusal) << c.name;
  }
}

TEST(StashRequestGuardTest, RepliesAreKeptPerActorAndBounded) {
  StashRequestGuard guard;
  StashErrorEvent e;
  e.code = StashResultCode::stashFull;
  const SimEventPtr answer = makeEvent(e);
  guard.remember("a", "stash-1", answer);
  EXPECT_EQ(guard.replay("a", "stash-1"), answer);
  EXPECT_EQ(guard.replay("b", "stash-1"), nullptr) << "another actor's id is another request";
  guard.remember("a", "", answer);
  EXPECT_EQ(guard.replay("a", ""), nullptr) << "a request without id is never replayed";
  for (size_t i = 0; i < StashRequestGuard::kReplayLimit + 5; ++i) guard.remember("a", "r" + std::to_string(i), answer);
  EXPECT_EQ(guard.remembered(), StashRequestGuard::kReplayLimit);
  EXPECT_EQ(guard.replay("a", "stash-1"), nullptr) << "the oldest answers go first";
  EXPECT_EQ(guard.replay("a", "r" + std::to_string(StashRequestGuard::kReplayLimit + 4)), answer);
}

}  // namespace stash_request_guard_test
}  // namespace vorthune
