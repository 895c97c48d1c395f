/*
 * Applies a starting land to newly created saves and checks that the first choice records a story
 * flag and sets the home floor, while a refused call returns false and leaves the compared fields
 * as they were.
 */
#include <gtest/gtest.h>

#include "save/server_character_mapper.h"

using namespace vorthune;

TEST(StartingResidence, TheChosenLandSetsItsFlagsAndHomeOnce) {
  CharacterSave mainland = CharacterSave::createNew("Aragorn", {}, codec::WireTime{1734100000000000});
  ASSERT_TRUE(applyStartingResidence(mainland, "mainland"));
  // Only the key's presence is tested; its value may be anything.
  ASSERT_NE(mainland.world.storyFlags.if_contains("residence.chosen"), nullptr);
  EXPECT_EQ(mainland.world.floorId, 101);  // Vyre Watch keeps the city start

  CharacterSave north = CharacterSave::createNew("Boromir", {}, codec::WireTime{1734100000000000});
  ASSERT_TRUE(applyStartingResidence(north, "niflheim"));
  EXPECT_EQ(north.world.floorId, 300);
  // A second choice and an unknown land are refused and change nothing.
  const CharacterSave before = north;
  // This save already took niflheim, so its floor must still be 300 afterwards.
  EXPECT_FALSE(applyStartingResidence(north, "kemet"));
  CharacterSave fresh = CharacterSave::createNew("Gimli", {}, codec::WireTime{1734100000000000});
  const CharacterSave untouched = fresh;
  EXPECT_FALSE(applyStartingResidence(fresh, "atlantis"));
  // Compares the whole flag object, so a flag added, dropped or altered by the refused call fails
  // here.
  EXPECT_EQ(north.world.storyFlags, before.world.storyFlags);
  EXPECT_EQ(north.world.floorId, before.world.floorId);
  EXPECT_EQ(fresh.world.storyFlags, untouched.world.storyFlags);
  EXPECT_EQ(fresh.world.gridX, untouched.world.gridX);
}
