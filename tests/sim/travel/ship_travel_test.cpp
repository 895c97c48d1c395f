/*
 * Checks sea voyages: the harbour table, the order in which a voyage is refused, the refusal texts
 * and the harbour sanctuary. The `sail` helper turns land ids into the pointers that
 * `ShipTravel::rejectionFor` takes and fills in gold, story flags, guild and combat, so a test
 * names just what it varies. An empty optional means the voyage may start.
 */
#include <gtest/gtest.h>

#include "sim/ship_travel.h"

using namespace vorthune;

namespace ship_travel_test {

ShipTravel::FlagTest flags(std::vector<std::string> held) {
  return [held](std::string_view f) { return std::find(held.begin(), held.end(), f) != held.end(); };
}

// `to` must name a harbour in the table, because the result of `portFor` is dereferenced
// unchecked. A null `from` stands for a traveller who is in no land.
std::optional<std::string> sail(const char* from, const char* to, int64_t gold = 500, ShipTravel::FlagTest f = {},
                                bool guild = false, bool combat = false) {
  return ShipTravel::rejectionFor(from ? Lands::byId(from) : nullptr, gold, f, guild, combat, *ShipTravel::portFor(to));
}

TEST(ShipTravel, HarbourTable) {
  struct Row {
    const char* land;
    int64_t x, y, floor;
  } rows[] = {{"mainland", 60, 112, 100},      {"kemet", 82, 93, 200},        {"niflheim", 93, 106, 300},
              {"hallowmere", 182, 104, 400},   {"crown_isle", 100, 192, 500}, {"gauntlet_isle", 100, 167, 600},
              {"haunted_arena", 100, 175, 700}};
  // This has to stop the test on a mismatch, since the loop below indexes seven ports.
  ASSERT_EQ(ShipTravel::ports().size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    const ShipPort& p = ShipTravel::ports()[i];
    EXPECT_EQ(p.land->id, rows[i].land);
    EXPECT_EQ(p.x, rows[i].x);
    EXPECT_EQ(p.y, rows[i].y);
    EXPECT_EQ(p.floorId(), rows[i].floor);
  }
  EXPECT_EQ(ShipTravel::portFor("atlantis"), nullptr);
  EXPECT_TRUE(ShipTravel::portFor("crown_isle")->guildIsle);
}

TEST(ShipTravel, RejectionsInTheirOrder) {
  EXPECT_EQ(sail("hallowmere", "haunted_arena", 150), std::nullopt);
  EXPECT_EQ(sail("mainland", "haunted_arena"), "wrong_harbour");
  EXPECT_EQ(ShipTravel::statusFor(&Lands::mainland(), 500, {}, false, *ShipTravel::portFor("haunted_arena")),
            ShipDestinationStatus::unknown);
  EXPECT_EQ(sail("mainland", "hallowmere"), "story_locked");
  // The fare is 150: with the permit held, 149 gold is refused and exactly 150 is accepted.
  EXPECT_EQ(sail("mainland", "hallowmere", 149, flags({"story.hallowmere_permit"})), "not_enough_gold");
  EXPECT_EQ(sail("mainland", "hallowmere", 150, flags({"story.hallowmere_permit"})), std::nullopt);
  EXPECT_EQ(sail("kemet", "kemet"), "already_here");
  // Being in no land counts as being on the mainland, so this voyage goes nowhere.
  EXPECT_EQ(sail(nullptr, "mainland"), "already_here");
  EXPECT_EQ(sail("mainland", "crown_isle"), "guild_isle_locked");
  EXPECT_EQ(sail("mainland", "crown_isle", 500, {}, true), std::nullopt);
  EXPECT_EQ(sail("mainland", "kemet", 0, {}, false, true), "in_combat");
  // The traveller is also already in Kemet, yet combat is what gets reported, so combat is checked
  // first.
  EXPECT_EQ(sail("kemet", "kemet", 0, {}, false, true), "in_combat");
}

TEST(ShipTravel, MessagesAndSanctuary) {
  EXPECT_EQ(ShipTravel::rejectMessage("wrong_harbour"), "Only the captains of Hallowmere know the way to that shore.");
  EXPECT_EQ(ShipTravel::rejectMessage("not_enough_gold"), "You need 150 gold to pay for the voyage.");
  EXPECT_EQ(ShipTravel::rejectMessage("unknown_land"), "The ship cannot sail right now.");
  // The sanctuary is not a plain radius around the harbour tile (182,104): (180,101) is three
  // tiles away and outside, while (175,104) is seven tiles away and inside.
  EXPECT_FALSE(ShipTravel::inHarbourSanctuary(400, 180, 101));
  EXPECT_TRUE(ShipTravel::inHarbourSanctuary(400, 185, 101));
  EXPECT_TRUE(ShipTravel::inHarbourSanctuary(400, 175, 104));
  EXPECT_FALSE(ShipTravel::inHarbourSanctuary(100, 185, 101));
}
}  // namespace ship_travel_test
