// A character the account service has just made, entering a world server as
// the program does: it must start as armed as a new solo hero does.
#include "net/world_server/two_players_fixture.h"

using namespace two_players_test;

namespace new_hero_test {
// The worn rows of a stored sheet: slot to item class (and count).
std::map<std::string, std::pair<int64_t, int64_t>> wornRows(const boost::json::object& sheet) {
  std::map<std::string, std::pair<int64_t, int64_t>> out;
  if (const auto* eq = sheet.if_contains("equipment"); eq && eq->is_object())
    for (const auto& [slot, row] : eq->as_object()) {
      const auto& r = row.as_object();
      const auto* count = r.if_contains("count");
      out[std::string(slot)] = {r.at("itemClassId").to_number<int64_t>(), count ? count->to_number<int64_t>() : 1};
    }
  return out;
}
}  // namespace new_hero_test

using new_hero_test::wornRows;

// The create dialog's choice travels as "startingWeaponIndex": the bow with
// its arrows, a pair of one-handers in both hands, an elemental wand; an
// index out of range is the bow's. The first entry arms the hero on both
// sides, the key is spent, and a second entry adds nothing.
TEST_F(TwoPlayersTest, ANewOnlineHeroStartsWithTheWeaponChosenAtCreation) {
  struct Case {
    const char* who;
    int64_t index;
    std::string left, right;
    std::map<std::string, std::pair<int64_t, int64_t>> worn;
  };
  const std::vector<Case> cases = {
      {"n0", 0, "435", "none", {{"1", {435, 1}}, {"6", {436, 200}}}},
      {"n1", 1, "8712", "8712", {{"1", {8712, 1}}, {"3", {8712, 1}}}},
      {"n9", 9, "8715", "none", {{"1", {8715, 1}}}},
      {"nx", 42, "435", "none", {{"1", {435, 1}}, {"6", {436, 200}}}},
  };
  const boost::json::object look{{"hairColor", 16711680}, {"colorFormat", "rgb24"}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    for (const Case& c : cases)
      sheets.put(std::string("acc-") + c.who, std::string("chr-") + c.who,
                 boost::json::object{{"appearance", look}, {"startingWeaponIndex", c.index}});
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    const std::string listed =
        boost::json::serialize(boost::json::object{{"appearance", look}, {"startingWeaponIndex", c.index}});
    for (int entry = 1; entry <= 2; ++entry) {
      Child p;
      startPlayer(p, c.who, {listed, "niflheim"});
      ASSERT_TRUE(p.until("^welcome actor=")) << p.transcript() << playerLog(c.who);
      ASSERT_TRUE(p.until("^hands left=" + c.left + " right=" + c.right + "$", std::chrono::seconds(60)))
          << "entry " << entry << "\n"
          << p.transcript() << serverLog();
      // The quiver is told with the hands, just before them.
      EXPECT_EQ(p.wrote("^arrows=200$"), c.worn.count("6") == 1) << p.transcript();
      p.send("leave");
      ASSERT_TRUE(p.until("^left")) << p.transcript();
      EXPECT_EQ(p.wait(), 0) << playerLog(c.who);
      p.stop();
    }
  }
  // The store is the server's while it runs.
  server.stop();
  vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
  for (const Case& c : cases) {
    const auto stored = sheets.load(std::string("acc-") + c.who, std::string("chr-") + c.who);
    ASSERT_TRUE(stored) << c.who;
    EXPECT_EQ(wornRows(*stored), c.worn) << c.who << ": " << boost::json::serialize(*stored);
    EXPECT_FALSE(stored->contains("startingWeaponIndex")) << boost::json::serialize(*stored);
  }
}

// A sheet that already carries gear keeps exactly that: the kit is a new
// hero's, never a second weapon for one who sold or lost the first.
TEST_F(TwoPlayersTest, ASheetThatWearsGearGetsNoStartingKit) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put(
        "acc-g", "chr-g",
        boost::json::object{{"name", "Geared"},
                            {"startingWeaponIndex", 0},
                            {"equipment", boost::json::object{{"1", boost::json::object{{"itemClassId", 8776}}}}}});
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  Child p;
  startPlayer(p, "g");
  ASSERT_TRUE(p.until("^welcome actor=")) << p.transcript() << playerLog("g");
  ASSERT_TRUE(p.until("^hands left=8776 right=none$", std::chrono::seconds(60))) << p.transcript();
  p.send("leave");
  ASSERT_TRUE(p.until("^left")) << p.transcript();
  EXPECT_EQ(p.wait(), 0);
  p.stop();
  server.stop();
  vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
  const auto stored = sheets.load("acc-g", "chr-g");
  ASSERT_TRUE(stored);
  EXPECT_EQ(wornRows(*stored), (std::map<std::string, std::pair<int64_t, int64_t>>{{"1", {8776, 1}}}));
}
