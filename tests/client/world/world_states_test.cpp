// Whose states the accessors answer from: the newest living world's, else
// a standby set that the next world takes over; a world's states go with it.
#include "components/game/scheduler/world_states.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "components/game/items/equipment_state_manager.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/ingame/ingame_states.h"

using namespace vorthune;

namespace {

// Counts its own destruction in an int that it shares, so a test that copied gone can still read
// the count after the Tally itself has been destroyed.
struct Tally {
  std::string mark;
  std::shared_ptr<int> gone = std::make_shared<int>(0);
  ~Tally() { ++*gone; }
};

Tally& tally() {
  // One slot serves all callers: the static keeps its identity across calls while get() picks the
  // instance, so ask for the state anew once a world has been built or has ended.
  static const WorldStateSlot<Tally> slot;
  return slot.get();
}

TEST(WorldStates, WhatIsSetBeforeAWorldIsBuiltIsThatWorldsAndGoesWithIt) {
  ASSERT_FALSE(WorldStates::worldLive());
  tally().mark = "set up before";
  // Copied while the standby set still answers; after the block tally() returns another Tally,
  // whose own count is 0.
  std::shared_ptr<int> gone = tally().gone;
  {
    WorldStatesScope world;
    EXPECT_TRUE(WorldStates::worldLive());
    EXPECT_EQ(tally().mark, "set up before") << "the world took over the standby set";
    tally().mark = "played";
    EXPECT_EQ(*gone, 0);
  }
  EXPECT_EQ(*gone, 1) << "the state went with its world";
  EXPECT_FALSE(WorldStates::worldLive());
  EXPECT_EQ(tally().mark, "") << "a fresh standby set";
}

TEST(WorldStates, AWorldBuiltBesideAnotherStartsEmptyAndEitherMayGoFirst) {
  auto first = std::make_unique<WorldStatesScope>();
  tally().mark = "first";
  stashOverlayState().open();
  {
    WorldStatesScope second;
    EXPECT_EQ(tally().mark, "");
    EXPECT_FALSE(stashOverlayState().isOpen());
    tally().mark = "second";
  }
  EXPECT_EQ(tally().mark, "first") << "the older world answers again";
  EXPECT_TRUE(stashOverlayState().isOpen());

  // The older goes first: the newer keeps answering.
  auto second = std::make_unique<WorldStatesScope>();
  tally().mark = "second";
  first.reset();
  EXPECT_EQ(tally().mark, "second");
  second.reset();
  EXPECT_EQ(tally().mark, "");
}

// A state whose making reaches a state first asked for later.
struct Inner {
  int value = 7;
};
Inner& inner() {
  static const WorldStateSlot<Inner> slot;
  return slot.get();
}
struct Outer {
  // This initializer runs while Outer is being constructed, so get() is entered for Inner before
  // the get() for Outer has returned.
  int seen = inner().value;
};
Outer& outer() {
  static const WorldStateSlot<Outer> slot;
  return slot.get();
}

TEST(WorldStates, AStateMadeWhileAnotherIsBeingMadeIsKeptWhole) {
  WorldStatesScope world;
  EXPECT_EQ(outer().seen, 7);
  // seen holds a copy of the int taken when Outer was made, so this write must leave it at 7; an 8
  // would mean that Outer had been made again.
  inner().value = 8;
  EXPECT_EQ(inner().value, 8);
  EXPECT_EQ(outer().seen, 7);
}

TEST(WorldStates, TheBagHotbarAndOverlaysOfAWorldAreItsOwn) {
  WorldStatesScope a;
  EquipmentStateManager* bagA = &equipmentStateManager();
  actionBarState().slots[3] = 342;
  spellUnlockState().add(9001);
  WorldStatesScope b;
  EXPECT_NE(&equipmentStateManager(), bagA);
  EXPECT_EQ(actionBarState().slots[3], std::nullopt);
  EXPECT_TRUE(spellUnlockState().pending.empty());
  EXPECT_NE(&WorldStates::current(), &a.states());
  EXPECT_EQ(&WorldStates::current(), &b.states());
}

}  // namespace
