/*
 * Drives a GameBootState through its loading stages and checks the title, detail text and bar
 * fraction that it reports. A boot starts with begin, which takes an optional name and plan, moves
 * on through enter and step, and finishes with end. The fixture's listener counts notifications,
 * so a test can prove that a refused call stayed silent as well as left the values alone. The
 * spell unlock queue is shared state outside the fixture, and end empties it when a boot is
 * active.
 */
#include <gtest/gtest.h>

#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/ingame_states.h"

using namespace vorthune;

namespace {

struct BootFixture : ::testing::Test {
  GameBootState boot;
  int notified = 0;
  BootFixture() { boot.addListener([this] { ++notified; }); }
};

TEST_F(BootFixture, BeginNamesTheCharacterOrTheWorld) {
  boot.begin(std::string("Mira"));
  EXPECT_TRUE(boot.active());
  EXPECT_EQ(boot.title(), "Entering as Mira\u2026");
  EXPECT_EQ(boot.detail(), "Preparing\u2026");
  // An empty name counts as no name, so the title never ends in a blank.
  for (auto name : {std::optional<std::string>(), std::optional<std::string>("")}) {
    boot.begin(name);
    EXPECT_EQ(boot.title(), "Entering the world\u2026");
  }
}

TEST_F(BootFixture, StagesOutsideThePlanOrBehindChangeNothing) {
  boot.begin(std::nullopt);
  boot.enter(GameBootStage::catalogs, std::nullopt, 4);
  double at = boot.fraction();
  std::string detail = boot.detail();
  int before = notified;
  boot.enter(GameBootStage::connecting);  // not in the default plan
  EXPECT_EQ(boot.fraction(), at);
  EXPECT_EQ(boot.detail(), detail);
  EXPECT_EQ(notified, before);

  boot.enter(GameBootStage::map, std::string("Building the heights\u2026"), 4);
  double atMap = boot.fraction();
  // Counted again after the map entry, so the check below covers the sprites call alone.
  before = notified;
  // Sprites comes before map in the default plan, so this late entry is dropped along with its
  // step count.
  boot.enter(GameBootStage::sprites, std::nullopt, 5);
  EXPECT_EQ(boot.fraction(), atMap);
  EXPECT_EQ(boot.detail(), "Building the heights\u2026");
  EXPECT_EQ(notified, before);
}

TEST_F(BootFixture, TheBarNeverMovesBack) {
  boot.begin(std::nullopt);
  boot.enter(GameBootStage::catalogs, std::nullopt, 2);
  boot.step();
  double half = boot.fraction();
  EXPECT_GT(half, 0);
  // One step of 2 is done; spread over 8 steps the same stage would give less, so the fraction
  // holds its earlier value while the step count still changes.
  boot.enter(GameBootStage::catalogs, std::nullopt, 8);  // more steps: a lower value
  EXPECT_EQ(boot.progress().steps(), 8);
  EXPECT_EQ(boot.fraction(), half);
  // Steps beyond the announced count are ignored.
  for (int i = 0; i < 20; ++i) boot.step();
  EXPECT_EQ(boot.progress().stepsDone(), 8);
  // Three of four steps, then the next stage: the bar jumps to its start.
  boot.enter(GameBootStage::sprites, std::nullopt, 4);
  double spritesStart = boot.fraction();
  // A stage starts at the summed weight of the stages ahead of it over the plan's total; here only
  // catalogs adds weight before sprites.
  EXPECT_DOUBLE_EQ(spritesStart, double(gameBootStageWeight(GameBootStage::catalogs)) /
                                     [] {
                                       int t = 0;
                                       for (auto s : defaultGameBootPlan()) t += gameBootStageWeight(s);
                                       return t;
                                     }());
}

TEST_F(BootFixture, ZeroWeightStaysAtZeroUntilTheEnd) {
  boot.begin(std::nullopt);
  // With a total weight of 0 the share has no divisor, yet the fraction must read 0 until end sets
  // it to 1.
  boot.progressForTest().weights = std::vector<int>(6, 0);
  boot.enter(GameBootStage::catalogs, std::nullopt, 2);
  boot.step();
  EXPECT_EQ(boot.fraction(), 0);
  boot.end();
  EXPECT_EQ(boot.fraction(), 1);
  EXPECT_EQ(boot.progress().percent(), 100);
}

TEST_F(BootFixture, EndHidesAndEmptiesTheSpellQueueOnlyWhileActive) {
  spellUnlockState().add(7);
  boot.end();  // not active: the queue stays
  EXPECT_EQ(spellUnlockState().pending.size(), 1u);
  boot.begin(std::nullopt, sessionGameBootPlan());
  boot.enter(GameBootStage::connecting);
  EXPECT_EQ(boot.detail(), "Connecting to the world\u2026");
  boot.end();
  EXPECT_FALSE(boot.active());
  EXPECT_EQ(boot.detail(), "");
  EXPECT_TRUE(spellUnlockState().pending.empty());
  // Once ended, late enter and step calls must not notify listeners.
  int before = notified;
  boot.enter(GameBootStage::joining);
  boot.step();
  EXPECT_EQ(notified, before);
}

}  // namespace
