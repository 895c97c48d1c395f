#include "components/game/progress_display.h"

#include <gtest/gtest.h>

namespace vorthune {
namespace {

TEST(ProgressDisplay, NotifiesOnChangeOnly) {
  // Other tests' heroes publish to the process-wide holder: compare with what it held.
  const int64_t globalLevel = playerProgress().level();
  PlayerProgress p;
  int calls = 0;
  const auto id = p.addListener([&] { ++calls; });
  p.setExperience(12);
  EXPECT_EQ(p.level(), 3);
  p.setExperience(12);
  EXPECT_EQ(calls, 1);
  p.removeListener(id);
  p.set(4, 54);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(playerProgress().level(), globalLevel);

  WorldDifficultyDisplay d;
  EXPECT_EQ(d.current(), GameDifficulty::normal);
  EXPECT_DOUBLE_EQ(d.regenMultiplier(), 1);
  int changes = 0;
  d.addListener([&] { ++changes; });
  d.setWorld(game_difficulty::fromId("hard"), 2);
  d.setWorld(GameDifficulty::hard, 2);
  EXPECT_EQ(changes, 1);
  EXPECT_DOUBLE_EQ(d.regenMultiplier(), 0.5);
}

// A listener that removes another while the list runs must not call it.
TEST(ProgressDisplay, ListenerRemovedDuringNotifyIsNotCalled) {
  PlayerProgress p;
  int second = 0;
  ProgressListeners::ListenerId secondId = 0;
  p.addListener([&] { p.removeListener(secondId); });
  secondId = p.addListener([&] { ++second; });
  p.setExperience(12);
  EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace vorthune
