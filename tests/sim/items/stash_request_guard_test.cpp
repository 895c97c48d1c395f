// Replays of a stash request id.
#include <gtest/gtest.h>

#include "sim/items/stash_request_guard.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"

namespace vorthune {
namespace stash_request_guard_test {

// Stores answers under an actor id and a request id, then checks that a replay returns the same
// event pointer and that overfilling drops old entries.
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
  // One answer is already held, so kReplayLimit + 5 new ids overshoot the limit by six. stash-1,
  // the first one in, must be gone while the last id survives.
  for (size_t i = 0; i < StashRequestGuard::kReplayLimit + 5; ++i) guard.remember("a", "r" + std::to_string(i), answer);
  EXPECT_EQ(guard.remembered(), StashRequestGuard::kReplayLimit);
  EXPECT_EQ(guard.replay("a", "stash-1"), nullptr) << "the oldest answers go first";
  EXPECT_EQ(guard.replay("a", "r" + std::to_string(StashRequestGuard::kReplayLimit + 4)), answer);
}

}  // namespace stash_request_guard_test
}  // namespace vorthune
