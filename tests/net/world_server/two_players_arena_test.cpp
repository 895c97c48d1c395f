// The arena for a party of two on the real world server, played by two
// headless players of the game: the Arena Master's button takes both to the
// arena floor, each shoots a mirror bot (its arrows go down, the server takes
// the bot's hit points), and when both bots are down the match is won: both
// see the result card and stand together on the heights at (101, 107).
#include "net/world_server/two_players_fixture.h"
#include "sim/progression/combat_skills.h"

namespace two_players_test {

// The count of the last "arrows=" line the player wrote, -1 for none.
int lastArrows(const Child& c) {
  int n = -1;
  for (const auto& l : c.seen)
    if (l.rfind("arrows=", 0) == 0) n = std::stoi(l.substr(7));
  return n;
}

// Both re-enter beside the Arena Master on floor 102, where their sheets
// stand them: the world's welcome places a re-entered character, so each
// sees the other at once. Each hunter's own arrow must be paid and answered
// (the other's hit on the same bot does not count for it).
// The server's match clock and its bots run on wall time while each hero
// shoots by its client's frames, so on a loaded machine a slow client would
// lose the match: the server holds its arena (clocks standing, mirror bots
// still), and the match ends only when the heroes have shot both bots down.
TEST_F(TwoPlayersTest, APartyOfTwoShootsTheMirrorBotsAndBothComeBackTogether) {
  serverFlags = {"--test-only-hold-arena"};
  {
    // Beside the Arena Master, seasoned and better than their mirrors: a bot
    // copies the kind of bow and armour and the level, not the bow's
    // enhancement nor a trained archery, so few arrows bring it down.
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    const int64_t seasoned = vorthune::CharacterProgress::experienceForLevel(30);
    const boost::json::object archery{
        {"distance", boost::json::object{{"xp", vorthune::ElementProgression::totalXpForLevel(120)}}},
        {"physicalDefense", boost::json::object{{"xp", vorthune::ElementProgression::totalXpForLevel(120)}}}};
    for (const char* who : {"a", "b"})
      sheets.put(std::string("acc-") + who, std::string("chr-") + who,
                 boost::json::object{
                     {"sheetRevision", 1}, {"name", *who == 'a' ? "Annabel" : "Bertrand"},
                     {"floorId", 102}, {"gridX", *who == 'a' ? 101 : 102}, {"gridY", 102},
                     {"experience", seasoned}, {"combatSkills", archery},
                     {"equipment", boost::json::object{
                                       {"1", boost::json::object{{"itemClassId", 435}, {"enhanceLevel", 10}}},
                                       {"6", boost::json::object{{"itemClassId", 436}, {"count", 200}}}}}});
  }
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_TRUE(b.until("^proxy actor=" + actorA)) << b.transcript() << playerLog("b") << serverLog();
  ASSERT_TRUE(a.until("^proxy actor=" + actorB)) << a.transcript() << playerLog("a");
  a.send("chat /p invite Bertrand");
  ASSERT_TRUE(b.until("^invite from=Annabel$")) << b.transcript() << serverLog();
  b.send("chat /p accept");
  for (Child* c : {&a, &b}) ASSERT_TRUE(c->until("^party members=Annabel,Bertrand$")) << c->transcript() << serverLog();

  a.send("arena start");
  b.send("arena");
  // One bot for each: A takes the first, B the second.
  std::map<Child*, std::string> bot;
  for (Child* c : {&a, &b}) {
    auto seen = c->until(R"(^arena bots=([^,\s]+),([^,\s]+)$)");
    ASSERT_TRUE(seen) << c->transcript() << serverLog();
    bot[c] = (*seen)[c == &a ? 1 : 2];
  }
  std::map<Child*, int> arrowsBefore;
  for (Child* c : {&a, &b}) {
    arrowsBefore[c] = lastArrows(*c);
    ASSERT_GT(arrowsBefore[c], 0) << "a hunter without arrows: " << c->transcript();
    c->send("strike " + bot[c]);
  }
  for (Child* c : {&a, &b}) {
    auto struck = c->until("^struck actor=" + bot[c] + " hp=(\\d+)/(\\d+)", std::chrono::seconds(150));
    ASSERT_TRUE(struck) << c->transcript() << playerLog(c == &a ? "a" : "b") << serverLog();
    EXPECT_LT(std::stoi((*struck)[1]), std::stoi((*struck)[2])) << "the bot took no hit";
    EXPECT_LT(lastArrows(*c), arrowsBefore[c]) << "the shot cost no arrow: " << c->transcript();
  }

  // Each fights its bot to the end: with every bot down the match is won,
  // and both see the result card and stand together on the heights' way
  // out, each seeing the other there.
  for (Child* c : {&a, &b}) c->send("strike " + bot[c] + " kill");
  for (Child* c : {&a, &b}) {
    ASSERT_TRUE(c->until("^struck actor=" + bot[c] + " ", std::chrono::seconds(160)))
        << c->transcript() << playerLog(c == &a ? "a" : "b") << serverLog();
  }
  for (Child* c : {&a, &b}) {
    const std::string card = "^arena card shown$";
    EXPECT_TRUE(c->wrote(card) || c->until(card, std::chrono::seconds(60))) << c->transcript() << serverLog();
    const std::string out = "^at floor=101 tile=101,107$";
    ASSERT_TRUE(c->wrote(out) || c->until(out, std::chrono::seconds(60))) << c->transcript() << serverLog();
  }
  // Each sees the other at the way out (or a step beside it: two heroes do
  // not share a tile).
  const std::string nearOut = " .* floor=101 tile=(100|101|102),(106|107|108)$";
  for (auto [c, other] : {std::pair{&a, actorB}, std::pair{&b, actorA}}) {
    const std::string seen = "^proxy actor=" + other + nearOut;
    EXPECT_TRUE(c->wrote(seen) || c->until(seen, std::chrono::seconds(30))) << c->transcript();
  }
  bothLeave();
}

}  // namespace two_players_test
