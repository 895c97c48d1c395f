/*
 * Checks how a floor id maps to a land and an offset, how lands are looked up and labelled, and
 * where fixed safe ground lies. The land at index i has its surface at 100 * (i + 1), and both the
 * lookups and the safe areas build on those ids. All of it is tested through static calls, with no
 * setup or shared state.
 */
#include <gtest/gtest.h>

#include "sim/lands.h"

using namespace vorthune;

TEST(Lands, LocateFloorIds) {
  struct Case {
    int64_t id;
    const char* land;  // nullptr: no land
    int64_t offset;
  } cases[] = {
      {100, "mainland", 0},   {110, "mainland", 10}, {111, nullptr, 0},  {199, nullptr, 0},
      {200, "kemet", 0},      {-1, "mainland", -1},  {-10, "mainland", -10}, {-11, nullptr, 0},
      {-100, nullptr, 0},     {-101, "kemet", -1},   {-610, "haunted_arena", -10}, {0, nullptr, 0},
      {99, nullptr, 0},       {800, nullptr, 0},     {-701, nullptr, 0}, {-1000, nullptr, 0},
      {-1005, nullptr, 0},    {INT64_MIN, nullptr, 0}, {INT64_MAX, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto located = Lands::locate(c.id);
    if (!c.land) {
      EXPECT_FALSE(located.has_value());
      continue;
    }
    ASSERT_TRUE(located.has_value());
    EXPECT_EQ(located->land->id, c.land);
    EXPECT_EQ(located->offset, c.offset);
    EXPECT_EQ(Lands::landOf(c.id), located->land);
  }
  // Floor ids skip from 100 to -1, but altitudes run on: -3 is 100 - 3 = 97.
  EXPECT_EQ(Lands::altitudeOf(-3), 97);
  EXPECT_EQ(Lands::altitudeOf(103), 103);
  EXPECT_EQ(Lands::altitudeOf(-1005), std::nullopt);
}

TEST(Lands, TableLabelsAndLookups) {
  EXPECT_EQ(Lands::all().size(), 7u);
  // Index 3 gives 100 * (3 + 1) = 400.
  EXPECT_EQ(Lands::floorIdFor(*Lands::byId("hallowmere")), 400);
  // Ids are matched by exact case.
  EXPECT_EQ(Lands::byId("Mainland"), nullptr);
  EXPECT_EQ(Lands::byIndex(7), nullptr);
  EXPECT_EQ(Lands::byIndex(-1), nullptr);
  EXPECT_EQ(Lands::byIndex(4)->name, "Crown Isle");
  EXPECT_EQ(Lands::mainland().toString(), "Land(mainland)");
  EXPECT_EQ(*Lands::byId("kemet"), Lands::all()[1]);
  EXPECT_EQ(Lands::offsetLabel(0), "0");
  EXPECT_EQ(Lands::offsetLabel(-4), "-4");
  EXPECT_EQ(Lands::offsetLabel(4), "+4");
  EXPECT_EQ(Lands::labelFor(202), "Kemet +2");
  EXPECT_EQ(Lands::labelFor(100), "Vyre Watch 0");
  EXPECT_EQ(Lands::labelFor(-201), "Niflheim -1");
  EXPECT_EQ(Lands::labelFor(5), std::nullopt);
  Land bogus{"bogus", "Bogus", 9};
  // A Land that is not in the table throws instead of producing an id that belongs to no land.
  EXPECT_THROW(Lands::floorIdFor(bogus), std::out_of_range);
}

TEST(Lands, FixedSafeGround) {
  EXPECT_EQ(GauntletIsle::floorId(), 600);
  EXPECT_EQ(HauntedArena::floorId(), 700);
  EXPECT_FALSE(GauntletIsle::isSanctuary(600, 64, 21));
  EXPECT_TRUE(GauntletIsle::isSanctuary(600, 100, 50));
  EXPECT_TRUE(GauntletIsle::isSanctuary(600, 50, 50));
  EXPECT_TRUE(GauntletIsle::isSanctuary(600, 100, 85));
  EXPECT_TRUE(GauntletIsle::isSanctuary(600, 70, 135));
  // The same tile on the next floor is not a sanctuary, because the check is bound to the land's
  // surface floor.
  EXPECT_FALSE(GauntletIsle::isSanctuary(601, 50, 50));

  EXPECT_TRUE(HauntedArena::isSanctuary(700, 49, 100));
  EXPECT_FALSE(HauntedArena::isSanctuary(700, 55, 100));
  EXPECT_TRUE(HauntedArena::isSanctuary(700, 100, 100));
  EXPECT_TRUE(HauntedArena::isSanctuary(700, 100, 25));
  EXPECT_FALSE(HauntedArena::isSanctuary(700, 80, 25));
  EXPECT_FALSE(HauntedArena::isSanctuary(600, 49, 100));

  // Column 87 is inside and 86 outside; row 99 is inside and 100 outside.
  EXPECT_TRUE(CityOutdoors::isNearHolyForge(87, 92));
  EXPECT_TRUE(CityOutdoors::isNearHolyForge(94, 99));
  EXPECT_FALSE(CityOutdoors::isNearHolyForge(86, 95));
  // Where the road's hunter stands to open it, and two tiles further west.
  EXPECT_TRUE(CityOutdoors::isNearHolyForge(88, 93));
  EXPECT_FALSE(CityOutdoors::isNearHolyForge(86, 93));
  EXPECT_FALSE(CityOutdoors::isNearHolyForge(90, 100));
  // Plain subtraction at these coordinates could overflow.
  EXPECT_FALSE(CityOutdoors::isNearHolyForge(INT64_MIN, INT64_MAX));
}
