/*
 * Tests pet feeding, the pet catalogue, the rewriting of pet food drop chances and the sorting of
 * weapon sheet cells. Feeding works directly on the fixture's bag and equipment through world:
 * success returns one event, a refusal returns none and must leave both untouched. A pet's fed
 * time is kept in wearRemainingSeconds of its row, in seconds up to 28800.
 */
#include "sim/items/pets.h"

#include <gtest/gtest.h>

#include "imports/monster_services.h"
#include "item_catalogue_fixture.h"
#include "test_player.h"
#include "sim/forge/item_catalogue_hooks.h"

namespace vorthune::items {
namespace {

// The fed time stays unset, which counts as fully fed. Each row gets its own instance id, so an
// intent can name exactly one row.
HeadlessInventoryEntry petRow(int64_t classId, int64_t count = 1) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  e.itemInstanceId = ItemInstanceIds::generate();
  return e;
}

class PetFeedTest : public ::testing::Test, protected test::TestPlayer {
 protected:
  // Exactly one of the two targets has to be set; the tests pass both or neither to provoke a
  // refusal.
  FeedPetIntent feed(int64_t food, std::optional<int64_t> bagTarget, std::optional<int64_t> slotTarget) {
    FeedPetIntent in;
    in.actorId = "a";
    in.foodInventoryIndex = food;
    in.targetInventoryIndex = bagTarget;
    in.targetSlotIndex = slotTarget;
    return in;
  }
};

TEST_F(PetFeedTest, FeedingAddsFourHoursUpToEight) {
  equipment[7] = petRow(11461);
  equipment[7].wearRemainingSeconds = 10000;
  bag = {petRow(11465, 2)};
  ASSERT_EQ(PetFeedAuthority::feed(feed(0, std::nullopt, 7), world).size(), 1u);
  // 10000 + 14400 = 24400. The second meal would reach 38800 and is cut to 28800, and the last
  // unit of food takes its row with it.
  EXPECT_EQ(equipment[7].wearRemainingSeconds, 24400.0);
  EXPECT_EQ(bag[0].count, 1);
  ASSERT_EQ(PetFeedAuthority::feed(feed(0, std::nullopt, 7), world).size(), 1u);
  EXPECT_EQ(equipment[7].wearRemainingSeconds, 28800.0);
  EXPECT_TRUE(bag.empty());

  // A pet in the bag, fed from a later row.
  bag = {petRow(11462), petRow(11466)};
  bag[0].wearRemainingSeconds = 20000;
  ASSERT_EQ(PetFeedAuthority::feed(feed(1, 0, std::nullopt), world).size(), 1u);
  // The food lay behind the pet, so removing its row leaves the pet at index 0.
  EXPECT_EQ(bag.size(), 1u);
  EXPECT_EQ(bag[0].wearRemainingSeconds, 28800.0);
}

TEST_F(PetFeedTest, RefusalsChangeNothing) {
  equipment[7] = petRow(11461);  // no fed time: counts as full
  bag = {petRow(11465, 1), petRow(11466, 1), petRow(11465, 0)};
  // A full pet refuses food, so none is wasted.
  EXPECT_TRUE(PetFeedAuthority::feed(feed(0, std::nullopt, 7), world).empty());
  // The pet is hungry from here on, so the refusals below cannot come from a full stomach.
  equipment[7].wearRemainingSeconds = 100;
  EXPECT_TRUE(PetFeedAuthority::feed(feed(1, std::nullopt, 7), world).empty());  // the owl's food
  EXPECT_TRUE(PetFeedAuthority::feed(feed(2, std::nullopt, 7), world).empty());  // count 0
  EXPECT_TRUE(PetFeedAuthority::feed(feed(0, 1, 7), world).empty());             // both targets
  EXPECT_TRUE(PetFeedAuthority::feed(feed(0, std::nullopt, std::nullopt), world).empty());
  // Slot 8 holds no pet.
  EXPECT_TRUE(PetFeedAuthority::feed(feed(0, std::nullopt, 8), world).empty());
  EXPECT_TRUE(PetFeedAuthority::feed(feed(0, 0, std::nullopt), world).empty());  // food is its own target
  auto wrongId = feed(0, std::nullopt, 7);
  // The index still points at the right pet, but an instance id that does not match it blocks the
  // feeding.
  wrongId.targetItemInstanceId = ItemInstanceIds::generate();
  EXPECT_TRUE(PetFeedAuthority::feed(wrongId, world).empty());
  auto ghost = feed(0, std::nullopt, 7);
  ghost.actorId = "b";
  EXPECT_TRUE(PetFeedAuthority::feed(ghost, world).empty());
  // Compares the state after all the refusals: no row was eaten and no time added.
  EXPECT_EQ(bag.size(), 3u);
  EXPECT_EQ(equipment[7].wearRemainingSeconds, 100.0);
}

TEST(PetCatalog, BonusesAndFedTime) {
  EXPECT_EQ(PetCatalog::all().size(), 13u);
  // Looks a pet up by its food, whereas forItem below takes the pet's own id and finds nothing for
  // food.
  EXPECT_EQ(PetCatalog::eatenBy(11486)->petItemId, 11477);
  EXPECT_FALSE(PetCatalog::forItem(11465));
  EXPECT_EQ(PetCatalog::fedSeconds(std::nullopt), 28800);
  // Stored times are clamped to the range 0 to 28800 before use.
  EXPECT_EQ(PetCatalog::fedSeconds(-5.0), 0);
  EXPECT_EQ(PetCatalog::fedSeconds(99999.0), 28800);
  EXPECT_DOUBLE_EQ(PetCatalog::fedFraction(14400.0), 0.5);
  EquipmentMap eq;
  eq[7] = petRow(11476);
  eq[7].wearRemainingSeconds = 0;
  EXPECT_EQ(PetCatalog::bonusForActor(eq, PetStat::damage), 0);
  eq[7].wearRemainingSeconds = 1;
  // The bonus does not fade with time: one second left gives the full 50, zero seconds give
  // nothing.
  EXPECT_EQ(PetCatalog::bonusForActor(eq, PetStat::damage), 50);
  EXPECT_EQ(PetCatalog::bonusForActor(eq, PetStat::maxHp), 0);
  // Bare class ids carry no fed time, so the pets count as fed: 50 from 11476 plus 33 from the
  // rest.
  EXPECT_EQ(PetCatalog::bonusForItemClassIds({11476, 11477, 8700}, PetStat::damage), 83);
}

TEST(PetFoodDrops, InstalledFoodTestRewritesChances) {
  installItemCatalogueHooks();
  auto rows = json::parse(R"([{"itemId": 11465, "chance": 3}, {"itemId": 11461, "chance": 3}, {"itemId": 11466}])");
  auto out = pet_food_drops::rewriteLootRows(rows->as_array());
  EXPECT_DOUBLE_EQ(out[0].at("chance").as_double(), 0.05);
  // The pet's own row keeps its integer 3, while food rows get a new chance even where none was
  // given.
  EXPECT_EQ(out[1].at("chance").as_int64(), 3);
  EXPECT_DOUBLE_EQ(out[2].at("chance").as_double(), 0.016667);
}

TEST(WeaponSheetRegions, EveryDerivedCellClassifies) {
  installItemCatalogueHooks();
  for (int64_t row = 0; row < 20; ++row)
    for (int64_t col = 0; col < 24; ++col) EXPECT_TRUE(WeaponSheetCatalog::classify(col, row)) << col << "," << row;
  // Arguments are column, then row. With 24 cells per row the offset is 1 x 24 + 1 = 25, which
  // added to 8700 gives the class.
  auto c = WeaponSheetCatalog::classify(1, 1);  // class 8725
  ASSERT_TRUE(c);
  EXPECT_EQ(c->family, WeaponFamily::sword);
  EXPECT_FALSE(c->twoHanded);
  EXPECT_EQ(WeaponSheetCatalog::classify(15, 0)->family, WeaponFamily::wand);
  EXPECT_TRUE(WeaponSheetCatalog::classify(15, 0)->twoHanded);
  // This is the last cell of the sheet; the two checks below step one past it in each direction.
  EXPECT_EQ(WeaponSheetCatalog::classify(23, 19)->family, WeaponFamily::club);
  EXPECT_FALSE(WeaponSheetCatalog::classify(24, 0));
  EXPECT_FALSE(WeaponSheetCatalog::classify(0, 20));
}

}  // namespace
}  // namespace vorthune::items
