// Two players of one world see each other: the real world server on free
// loopback ports, and two headless players of the game (net_play_drive, each
// its own process with its own home and settings) signed in with tokens of
// the server's secret. One walks, the other's proxy of it follows to the
// tile; one logs out, the other's proxy goes.
#include <algorithm>

#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

TEST_F(TwoPlayersTest, OneWalksAndTheOtherSeesItOnItsTileThenLeavesAndItGoes) {
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_NE(actorA, actorB);

  // Each sees the other where it stands, with its name.
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " name=Annabel .* tile=101,107"))
      << b.transcript() << playerLog("b") << serverLog();
  ASSERT_TRUE(a.until("^proxy actor=" + actorB + " name=Bertrand .* tile=101,108"))
      << a.transcript() << playerLog("a");

  a.send("walk 1 0 5");
  auto arrived = a.until(R"(^arrived tile=(\d+),(\d+))");
  ASSERT_TRUE(arrived) << a.transcript() << playerLog("a");
  EXPECT_EQ(a.lastMatch, "arrived tile=106,107");
  auto seen = b.until("^proxy actor=" + actorA + " name=Annabel level=(\\d+) sprite=\\d+ hair=(\\S+) floor=101 tile=106,107");
  ASSERT_TRUE(seen) << b.transcript() << playerLog("b");
  EXPECT_EQ((*seen)[1], "1");
  EXPECT_EQ((*seen)[2], "16711680") << "the proxy does not wear the walker's look";

  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript() << playerLog("a");
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
  ASSERT_TRUE(b.until("^gone actor=" + actorA)) << b.transcript() << playerLog("b") << serverLog();

  b.send("leave");
  ASSERT_TRUE(b.until("^left")) << b.transcript();
  EXPECT_EQ(b.wait(), 0) << playerLog("b");
}

// F follows the nearest other player: B presses it beside A; A walks off,
// and B's hero walks after it and stops on a tile beside A's.
TEST_F(TwoPlayersTest, FFollowsTheNearestPlayerAndStopsBesideIt) {
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " name=Annabel .* tile=101,107")) << b.transcript() << playerLog("b");
  b.send("press f");
  ASSERT_TRUE(b.until("^peer=" + actorA + " tile=")) << b.transcript() << playerLog("b");
  a.send("walk 1 0 5");
  ASSERT_TRUE(a.until("^arrived tile=106,107")) << a.transcript() << playerLog("a");
  auto beside = b.until("^peer=" + actorA + " tile=(10[5-7]),(10[6-8])$");
  ASSERT_TRUE(beside) << b.transcript() << playerLog("b");
  EXPECT_NE(b.lastMatch, "peer=" + actorA + " tile=106,107") << "beside A, not on its tile";
  ASSERT_TRUE(a.until("^proxy actor=" + actorB + " name=Bertrand .* tile=" + (*beside)[1] + "," + (*beside)[2]))
      << a.transcript() << playerLog("a") << "A sees B where B's hero stopped";
  // F again lets go.
  b.send("press f");
  ASSERT_TRUE(b.until("^peer=none")) << b.transcript();
  bothLeave();
}

// Online the bot hand-over is the world's to answer: the server starts the
// offline hunt, and the hero's own hunt is handed over.
TEST_F(TwoPlayersTest, TheWorldTakesOverTheBotsHuntWhenHandedOver) {
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a");
  a.send("handover");
  ASSERT_TRUE(a.until("^handover answer=")) << a.transcript() << playerLog("a");
  EXPECT_EQ(a.lastMatch, "handover answer=none") << serverLog();
  EXPECT_NE(serverLog().find("offline auto-hunt started"), std::string::npos) << serverLog();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// Two new characters that both chose Kaldvik at creation, entering as the
// program does: each client settles its save in that land, and the world
// must place the actors there too, or each proxy stands on a floor that
// neither player views.
TEST_F(TwoPlayersTest, TwoNewCharactersOfOneChosenLandMeetThere) {
  const std::string sheetA = boost::json::serialize(boost::json::object{
      {"sheetRevision", 1}, {"name", "Annabel"}, {"floorId", 101}, {"gridX", 101}, {"gridY", 107}});
  const std::string sheetB = boost::json::serialize(boost::json::object{
      {"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 101}, {"gridX", 101}, {"gridY", 107}});
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {sheetA, "niflheim"});
  auto welcomeA = a.until(R"(^welcome actor=(\S+) tile=(\d+),(\d+))");
  ASSERT_TRUE(welcomeA) << a.transcript() << playerLog("a");
  const std::string actorA = (*welcomeA)[1];
  const std::string tileA = (*welcomeA)[2] + "," + (*welcomeA)[3];
  startPlayer(b, "b", {sheetB, "niflheim"});
  auto welcomeB = b.until(R"(^welcome actor=(\S+) tile=(\d+),(\d+))");
  ASSERT_TRUE(welcomeB) << b.transcript() << playerLog("b");
  const std::string actorB = (*welcomeB)[1];
  EXPECT_NE(tileA, "101,107") << "the client did not settle the chosen land";

  // Each sees the other on the land's floor, where its own window stands.
  auto seenByB = b.until("^proxy actor=" + actorA + " name=Annabel .* floor=(\\d+) tile=" + tileA);
  ASSERT_TRUE(seenByB) << b.transcript() << playerLog("b") << serverLog();
  EXPECT_EQ((*seenByB)[1], "300");
  ASSERT_TRUE(a.until("^proxy actor=" + actorB + " name=Bertrand .* floor=300 tile=" + (*welcomeB)[2] + "," +
                      (*welcomeB)[3]))
      << a.transcript() << playerLog("a") << serverLog();

  b.send("leave");
  ASSERT_TRUE(b.until("^left")) << b.transcript();
  EXPECT_EQ(b.wait(), 0) << playerLog("b");
  ASSERT_TRUE(a.until("^gone actor=" + actorB)) << a.transcript() << playerLog("a") << serverLog();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// A hero on the floors a new player starts on (the heights, Kaldvik's
// meadow) sees the shard's monsters of that floor drawn, and one it fights
// loses hit points on its proxy and falls. Trained archers: the monsters
// keep to their fenced grounds, where a fist cannot follow a wounded one.
// Untrained in the bow, so a rat takes more than one arrow and its hit
// points are seen falling before it does.
TEST_F(TwoPlayersTest, TheStartingFloorsMonstersAreSeenFoughtAndFelled) {
  struct Case {
    const char* who;
    int64_t floorId, x, y;
  };
  const std::vector<Case> cases = {{"a", 101, 124, 96}, {"b", 300, 130, 112}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    for (const Case& c : cases)
      sheets.put(
          std::string("acc-") + c.who, std::string("chr-") + c.who,
          boost::json::object{
              {"sheetRevision", 1},
              {"name", std::string("Hunter") + c.who},
              {"floorId", c.floorId},
              {"gridX", c.x},
              {"gridY", c.y},
              {"experience", vorthune::CharacterProgress::experienceForLevel(30)},
              {"hunterClassId", "archer"},
              {"equipment", boost::json::object{{"1", boost::json::object{{"itemClassId", 435}}},
                                                {"6", boost::json::object{{"itemClassId", 436}, {"count", 200}}}}}});
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  // One after another: a player whose lines nobody reads would stall.
  std::vector<Child*> players = {&a, &b};
  for (size_t i = 0; i < cases.size(); ++i) {
    Child& p = *players[i];
    startPlayer(p, cases[i].who);
    const std::string floor = std::to_string(cases[i].floorId);
    SCOPED_TRACE(floor);
    ASSERT_TRUE(p.until("^welcome actor=\\S+ tile=\\d+,\\d+ floor=" + floor))
        << p.transcript() << playerLog(cases[i].who);
    ASSERT_TRUE(p.until("^monster id=\\d+ .* floor=" + floor + " ")) << p.transcript() << serverLog();
    p.send("hunt");
    auto hunting = p.until(R"(^hunting id=(\d+))");
    ASSERT_TRUE(hunting) << p.transcript() << playerLog(cases[i].who);
    const std::string id = (*hunting)[1];
    // Its hit points fall on the proxy (a damage number each hit) down to the fall.
    ASSERT_TRUE(p.until("^killed id=" + id + " ", std::chrono::seconds(150))) << p.transcript() << serverLog();
    const std::regex hpLine("^monster id=" + id + " sprite=\\d+ hp=(\\d+)/(\\d+) ");
    // A blow that fells it at once may reach the client in the kill's own
    // batch: its number is drawn with the fall, so it may be told after it.
    const bool fell = p.wrote("^number id=" + id + " amount=[1-9]") ||
                      std::any_of(p.seen.begin(), p.seen.end(),
                                  [&](const std::string& l) {
                                    std::smatch m;
                                    return std::regex_search(l, m, hpLine) && std::stoll(m[1]) < std::stoll(m[2]);
                                  }) ||
                      p.until("^number id=" + id + " amount=[1-9]", std::chrono::seconds(20)).has_value();
    EXPECT_TRUE(fell) << "no hit showed on its proxy before it fell\n" << p.transcript();
    p.send("leave");
    ASSERT_TRUE(p.until("^left")) << p.transcript();
    EXPECT_EQ(p.wait(), 0);
  }
}

// A hunts a monster of the heights while B stands by: both draw the
// server's monster as a proxy, show the same damage numbers on it, and see
// it fall with one kill burst each.
TEST_F(TwoPlayersTest, BothSeeTheSameHitsOnOneMonsterAndItsFall) {
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  ASSERT_TRUE(a.until(R"(^welcome actor=)")) << a.transcript() << playerLog("a");
  startPlayer(b, "b");
  ASSERT_TRUE(b.until(R"(^welcome actor=)")) << b.transcript() << playerLog("b");
  ASSERT_TRUE(a.until(R"(^monster id=)")) << a.transcript() << playerLog("a") << serverLog();

  // Each screen mid-fight, written where the display tests leave theirs.
  const std::string shots = std::string(VORTHUNE_BUILD_DIR) + "/screenshots/";
  a.send("hunt " + shots + "online_fight_hunter.png");
  auto hunting = a.until(R"(^hunting id=(\d+))");
  ASSERT_TRUE(hunting) << a.transcript() << playerLog("a");
  const std::string id = (*hunting)[1];
  ASSERT_TRUE(a.until("^shot path=", std::chrono::seconds(150))) << a.transcript() << playerLog("a");
  b.send("shot " + shots + "online_fight_watcher.png");
  ASSERT_TRUE(b.until("^shot path=")) << b.transcript() << playerLog("b");
  const std::string killed = "^killed id=" + id + " stains=(\\d+) bursts=(\\d+)";
  auto fallA = a.until(killed, std::chrono::seconds(150));
  ASSERT_TRUE(fallA) << a.transcript() << playerLog("a") << serverLog();
  auto fallB = b.until(killed);
  ASSERT_TRUE(fallB) << b.transcript() << playerLog("b");
  EXPECT_EQ((*fallA)[2], "1");
  EXPECT_EQ((*fallB)[2], "1");
  EXPECT_GE(std::stoi((*fallB)[1]), 1);

  // Every hit A's proxy of the monster showed, B's showed too.
  auto numbers = [&](const Child& c) {
    std::multiset<std::string> out;
    const std::string prefix = "number id=" + id + " amount=";
    for (const auto& l : c.seen)
      if (l.rfind(prefix, 0) == 0) out.insert(l.substr(prefix.size()));
    return out;
  };
  EXPECT_FALSE(numbers(a).empty()) << a.transcript();
  EXPECT_EQ(numbers(a), numbers(b)) << a.transcript() << "----\n" << b.transcript();

  for (Child* c : {&a, &b}) {
    c->send("leave");
    ASSERT_TRUE(c->until("^left")) << c->transcript();
    EXPECT_EQ(c->wait(), 0);
  }
}

// With player-versus-player on for both, B's cast reaches A through the
// world server as B's own relayed visual, and A draws it. Off the start's
// non-PvP tiles A then fights B,
// who is peaceful and so shielded: the server refuses the hits, but A is
// an attacker now. B taps A's figure and fights back: the server's hit
// lowers A's own hit points, and B's figure of A shows the same.
TEST_F(TwoPlayersTest, WithPvpOnBsCastReachesAAndBsHitLowersAsHitPoints) {
  const auto [actorA, actorB] = bothInWithPvpOn();
  ASSERT_FALSE(actorA.empty());

  b.send("cast " + actorA);
  ASSERT_TRUE(b.until("^cast at=")) << b.transcript() << playerLog("b");
  auto relayed = a.until("^relayed actor=" + actorB + " effects=(\\d+)");
  ASSERT_TRUE(relayed) << a.transcript() << playerLog("a") << serverLog();
  // The rock flew on A's screen: at least the projectile and its light.
  EXPECT_GE(std::stoi((*relayed)[1]), 1) << a.transcript();

  // A's hit points as its hero last showed them, before any hit.
  std::smatch full;
  const std::regex hpLine(R"(^hp=(\d+)/(\d+)$)");
  std::string lastHp;
  for (const auto& l : a.seen)
    if (std::regex_match(l, hpLine)) lastHp = l;
  ASSERT_TRUE(std::regex_match(lastHp, full, hpLine)) << a.transcript();
  const int fullHp = std::stoi(full[1]);
  EXPECT_EQ(full[1], full[2]);

  ASSERT_NO_FATAL_FAILURE(bothOutOfSanctuary());
  a.send("strike " + actorB + " 3");
  auto shielded = a.until("^struck actor=" + actorB + " hp=(\\d+)/(\\d+)", std::chrono::seconds(60));
  ASSERT_TRUE(shielded) << a.transcript() << playerLog("a");
  EXPECT_EQ((*shielded)[1], (*shielded)[2]) << "a peaceful player took an attacker's hit";

  b.send("strike " + actorA);
  auto struck = b.until("^struck actor=" + actorA + " hp=(\\d+)/(\\d+)", std::chrono::seconds(150));
  ASSERT_TRUE(struck) << b.transcript() << playerLog("b") << serverLog();
  EXPECT_LT(std::stoi((*struck)[1]), fullHp);
  EXPECT_EQ((*struck)[2], full[2].str()) << "B's figure of A shows another maximum";
  // A's own hero took the hit: its hit points fall below the full ones.
  auto hurt = a.until(R"(^hp=(\d+)/(\d+)$)");
  ASSERT_TRUE(hurt) << a.transcript() << playerLog("a") << serverLog();
  EXPECT_LT(std::stoi((*hurt)[1]), fullHp) << a.transcript();
  bothLeave();
}

// Chat and party between two windows, typed as a player types them: a say
// reaches the other, a whisper opens a private tab for its addressee, and
// "/p invite" answered with "/p accept" makes a party of both, whose kill of
// an online monster gives the one who only stood by its share of the XP.
TEST_F(TwoPlayersTest, AWhisperOpensATabAndAnInvitedPairSharesAKill) {
  // Seasoned hunters: on a loaded machine the fight drags on, and a level-1
  // hero could fall to a passing brute just before the kill, and a fallen
  // member is owed no share. A rat's experience still moves them.
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    const int64_t seasoned = vorthune::CharacterProgress::experienceForLevel(30);
    for (const char* who : {"a", "b"}) {
      boost::json::object sheet{{"sheetRevision", 1}, {"name", *who == 'a' ? "Annabel" : "Bertrand"},
                                {"floorId", 101},     {"gridX", 101},
                                {"gridY", 107},       {"experience", seasoned}};
      if (*who == 'a')
        sheet["appearance"] = boost::json::object{{"hairColor", 16711680}, {"colorFormat", "rgb24"}};
      sheets.put(std::string("acc-") + who, std::string("chr-") + who, sheet);
    }
  }
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_TRUE(b.until("^proxy actor=" + actorA)) << b.transcript() << playerLog("b") << serverLog();
  ASSERT_TRUE(a.until("^proxy actor=" + actorB)) << a.transcript() << playerLog("a");

  a.send("chat hello neighbour");
  ASSERT_TRUE(b.until("^chat channel=say line=Annabel says: hello neighbour$")) << b.transcript() << serverLog();

  a.send("chat /w Bertrand meet me by the stone");
  ASSERT_TRUE(a.until("^chat channel=whisper line=To Bertrand: meet me by the stone$")) << a.transcript();
  ASSERT_TRUE(b.until("^chat channel=whisper line=Annabel: meet me by the stone$")) << b.transcript() << serverLog();
  ASSERT_TRUE(b.until("^tab name=Annabel unread=1$")) << b.transcript();
  ASSERT_TRUE(a.until("^tab name=Bertrand unread=0$")) << a.transcript();

  a.send("chat /p invite Bertrand");
  ASSERT_TRUE(b.until("^invite from=Annabel$")) << b.transcript() << serverLog();
  // The prompt as the invited window shows it, over the world.
  const std::string shots = std::string(VORTHUNE_BUILD_DIR) + "/screenshots/";
  b.send("shot " + shots + "party_invite_b.png");
  ASSERT_TRUE(b.until("^shot path=")) << b.transcript();
  b.send("chat /p accept");
  ASSERT_TRUE(b.until("^party members=Annabel,Bertrand$")) << b.transcript() << serverLog();
  ASSERT_TRUE(a.until("^party members=Annabel,Bertrand$")) << a.transcript() << serverLog();

  // Each one's experience before the kill: the last line it said of it.
  const std::regex xpLine(R"(^xp=(\d+)$)");
  auto lastXp = [&](const Child& c) {
    int64_t xp = -1;
    std::smatch m;
    for (const auto& l : c.seen)
      if (std::regex_match(l, m, xpLine)) xp = std::stoll(m[1]);
    return xp;
  };
  const int64_t beforeA = lastXp(a), beforeB = lastXp(b);
  ASSERT_GE(beforeA, 0) << a.transcript();
  ASSERT_GE(beforeB, 0) << b.transcript();
  // A goes for the monster nearest to where they stand together; B only
  // keeps within three tiles of A and strikes nothing, so that it stands
  // by the kill wherever the fight leads. Without the party only the killer
  // would gain. (When both fought, one could take the tiles the other
  // needed to reach the monster, and the fight stalled until one fell.)
  b.send("follow " + actorA);
  ASSERT_TRUE(b.until("^following actor=" + actorA)) << b.transcript();
  a.send("hunt " + shots + "party_kill_a.png");
  auto huntingA = a.until(R"(^hunting id=(\d+))");
  ASSERT_TRUE(huntingA) << a.transcript();
  for (Child* c : {&a, &b})
    ASSERT_TRUE(c->until("^killed id=" + (*huntingA)[1], std::chrono::seconds(150)))
        << c->transcript() << "--- the other\n" << (c == &a ? b : a).transcript() << serverLog();
  // Both windows after the kill: the party on the HUD, the chat open on
  // the whisper's tab.
  a.send("open chat Bertrand");
  b.send("open chat Annabel");
  for (Child* c : {&a, &b}) ASSERT_TRUE(c->until("^opened chat$")) << c->transcript();
  for (Child* c : {&a, &b}) c->send("shot " + shots + (c == &a ? "party_after_a.png" : "party_after_b.png"));
  for (Child* c : {&a, &b}) {
    ASSERT_TRUE(c->until("^shot path=")) << c->transcript();
    const int64_t before = c == &a ? beforeA : beforeB;
    // The experience may come before the fall is told, or just after it.
    if (lastXp(*c) <= before) c->until(R"(^xp=(\d+)$)", std::chrono::seconds(30));
    EXPECT_GT(lastXp(*c), before) << "each member by the kill gains its share\n" << c->transcript();
  }
  bothLeave();
}

// The world server goes down under SIGTERM with both players in it: each
// game puts up the reconnect overlay once the grace is over and keeps
// trying; the server, started again on the same sheets and port, takes both
// back where their saved sheets left them, and they play on and see each
// other move.
TEST_F(TwoPlayersTest, BothRideOutASigtermBehindTheOverlayAndPlayOnWithTheirSheets) {
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  auto welcomeA = a.until(R"(^welcome actor=(\S+))");
  ASSERT_TRUE(welcomeA) << a.transcript() << playerLog("a");
  const std::string actorA = (*welcomeA)[1];
  startPlayer(b, "b");
  auto welcomeB = b.until(R"(^welcome actor=(\S+))");
  ASSERT_TRUE(welcomeB) << b.transcript() << playerLog("b");
  const std::string actorB = (*welcomeB)[1];
  a.send("walk 1 0 5");
  ASSERT_TRUE(a.until("^arrived tile=106,107")) << a.transcript() << playerLog("a");
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " .* tile=106,107")) << b.transcript() << playerLog("b");

  ASSERT_EQ(kill(server.pid, SIGTERM), 0);
  EXPECT_EQ(server.wait(), 0) << serverLog();
  for (Child* c : {&a, &b}) {
    auto overlay = c->until("^overlay (.*)");
    ASSERT_TRUE(overlay) << c->transcript();
    EXPECT_EQ((*overlay)[1].rfind("Connection with server lost|Reconnecting…", 0), 0u) << (*overlay)[1];
  }

  startServer(wsPort);
  for (Child* c : {&a, &b}) {
    ASSERT_TRUE(c->until("^overlay hidden")) << c->transcript() << serverLog();
    ASSERT_TRUE(c->until("^rejoined welcome=2")) << c->transcript();
  }
  // A stands where it walked, and both play on.
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " name=Annabel .* tile=106,107")) << b.transcript() << serverLog();
  b.send("walk 1 0 2");
  ASSERT_TRUE(b.until("^arrived tile=103,108")) << b.transcript() << playerLog("b");
  ASSERT_TRUE(a.until("^proxy actor=" + actorB + " name=Bertrand .* tile=103,108")) << a.transcript() << serverLog();
  for (Child* c : {&a, &b}) {
    c->send("leave");
    ASSERT_TRUE(c->until("^left")) << c->transcript();
    EXPECT_EQ(c->wait(), 0);
  }
  EXPECT_EQ(b.transcript().find("error"), std::string::npos) << b.transcript();
  ASSERT_EQ(kill(server.pid, SIGTERM), 0);
  EXPECT_EQ(server.wait(), 0) << serverLog();
  // The sheets hold where each one stopped: A's from before the first
  // SIGTERM, read back by the restarted server, and B's walk after it.
  vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
  const auto sheetA = sheets.load("acc-a", "chr-a"), sheetB = sheets.load("acc-b", "chr-b");
  ASSERT_TRUE(sheetA && sheetB);
  EXPECT_EQ(sheetA->at("gridX").to_number<int64_t>(), 106) << boost::json::serialize(*sheetA);
  EXPECT_EQ(sheetB->at("gridX").to_number<int64_t>(), 103) << boost::json::serialize(*sheetB);
}


// A trade between two windows as the players meet it: the world's greeting
// says it is online; a request from three tiles away is refused with the
// range text; from beside, B is asked, both windows open, A's confirmation
// shows as a mark on B's, and B's completes the trade: both are told, and
// each bag and purse holds what the other gave. An offer of an item the
// bag does not hold is refused and changes nothing.
TEST_F(TwoPlayersTest, ATradeOfAnItemAndGoldIsRefusedFarOffThenConfirmedAndTold) {
  const std::string ruby = "itm_" + std::string(32, '7');
  // Each enters as from the character list, with the sheet the account
  // service lists (of the city's current layout): A holds three rubies and
  // 50 gold, B 30 gold.
  const boost::json::object sheetA{{"sheetRevision", 1}, {"name", "Annabel"}, {"floorId", 101}, {"gridX", 101},
                                   {"gridY", 107}, {"cityMapRev", 2}, {"gold", 50},
                                   {"inventory", boost::json::array{boost::json::object{
                                                     {"itemClassId", 8505}, {"count", 3}, {"itemInstanceId", ruby}}}}};
  const boost::json::object sheetB{{"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 101}, {"gridX", 101},
                                   {"gridY", 108}, {"cityMapRev", 2}, {"gold", 30}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheetA);
    sheets.put("acc-b", "chr-b", sheetB);
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {boost::json::serialize(sheetA)});
  ASSERT_TRUE(a.until("^greeting Chat ready. Enter to talk. /y yell, /w Name whisper.$")) << a.transcript();
  auto welcomeA = a.until(R"(^welcome actor=(\S+))");
  ASSERT_TRUE(welcomeA) << a.transcript() << playerLog("a");
  startPlayer(b, "b", {boost::json::serialize(sheetB)});
  auto welcomeB = b.until(R"(^welcome actor=(\S+))");
  ASSERT_TRUE(welcomeB) << b.transcript() << playerLog("b");
  const std::string actorA = (*welcomeA)[1], actorB = (*welcomeB)[1];
  ASSERT_TRUE(a.until("^bag gold=50 items=" + ruby + "x3,$")) << a.transcript();
  ASSERT_TRUE(a.until("^proxy actor=" + actorB + " name=Bertrand .* tile=101,108")) << a.transcript();
  // Entering, the hero asked the world where the night's reign stands.
  const bool told = a.transcript().find("reign told") != std::string::npos || a.until("^reign told$");
  ASSERT_TRUE(told) << a.transcript() << serverLog();

  a.send("walk 1 0 3");
  ASSERT_TRUE(a.until("^arrived tile=104,107")) << a.transcript() << playerLog("a");
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " name=Annabel .* tile=104,107")) << b.transcript();
  a.send("trade request " + actorB);
  // The log's line, then the banner over the world.
  ASSERT_TRUE(a.until("^chat channel=system line=You are too far away to trade.$")) << a.transcript() << serverLog();
  ASSERT_TRUE(a.until("^banner You are too far away to trade.$")) << a.transcript();

  a.send("walk -1 0 2");
  ASSERT_TRUE(a.until("^arrived tile=102,107")) << a.transcript() << playerLog("a");
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " name=Annabel .* tile=102,107")) << b.transcript();
  a.send("trade request " + actorB);
  ASSERT_TRUE(b.until("^traded invite=Annabel$")) << b.transcript() << serverLog();
  b.send("trade accept");
  ASSERT_TRUE(b.until("^trade open=1 partner=Annabel ")) << b.transcript() << serverLog();
  ASSERT_TRUE(a.until("^trade open=1 partner=Bertrand ")) << a.transcript();

  // An item the bag does not hold: refused, the offer stays empty.
  a.send("trade forge itm_" + std::string(32, '9'));
  ASSERT_TRUE(a.until("^banner You cannot trade that item.$")) << a.transcript() << serverLog();

  a.send("trade offer " + ruby);
  ASSERT_TRUE(a.until("^trade open=1 partner=Bertrand own=0:" + ruby + "x3;")) << a.transcript() << serverLog();
  a.send("trade gold 20");
  ASSERT_TRUE(b.until("^trade open=1 partner=Annabel own=0: theirs=20:" + ruby + "x3; ")) << b.transcript();
  b.send("trade gold 5");
  ASSERT_TRUE(a.until("^trade open=1 partner=Bertrand own=20:" + ruby + "x3; theirs=5: confirmed=0")) << a.transcript();
  a.send("trade confirm");
  ASSERT_TRUE(a.until("^trade open=1 .* confirmed=1 partnerConfirmed=0$")) << a.transcript() << serverLog();
  ASSERT_TRUE(b.until("^trade open=1 .* confirmed=0 partnerConfirmed=1$")) << b.transcript() << serverLog();
  // The mark as B's window shows it.
  const std::string shots = std::string(VORTHUNE_BUILD_DIR) + "/screenshots/";
  b.send("shot " + shots + "online_trade_partner_confirmed.png");
  ASSERT_TRUE(b.until("^shot path=")) << b.transcript();
  b.send("trade confirm");
  for (Child* c : {&a, &b}) {
    ASSERT_TRUE(c->until("^banner Trade completed.$")) << c->transcript() << serverLog();
    ASSERT_TRUE(c->until("^trade open=0 ")) << c->transcript();
  }
  ASSERT_TRUE(a.until("^bag gold=35 items=$")) << a.transcript();
  ASSERT_TRUE(b.until("^bag gold=45 items=" + ruby + "x3,$")) << b.transcript();
  bothLeave();
}

}  // namespace two_players_test

namespace two_players_test {

// A teleport to a friend as two players meet it: A in the city, B on the
// heights above it. Asked before they are friends (by a client that asks
// anyway), the server refuses with its own friends list, though the name
// alone would find B. Once B accepted A's friend request, each sees the
// other online on its social card. B declines A's first request and A is
// told; B accepts the second, and A stands beside B on the heights, where
// B sees it.
TEST_F(TwoPlayersTest, AFriendsTeleportIsRefusedThenDeclinedThenLandsBesideTheFriend) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a",
               boost::json::object{{"sheetRevision", 2}, {"name", "Annabel"}, {"floorId", 100}, {"gridX", 100},
                                   {"gridY", 102}, {"cityMapRev", 2}});
  }
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());

  a.send("teleport friend Bertrand");
  ASSERT_TRUE(a.until("^teleport icon=none name=Bertrand$")) << a.transcript();
  a.send("teleport forge acc-b Bertrand");
  ASSERT_TRUE(a.until("^banner Bertrand is not on your friends list.$")) << a.transcript() << serverLog();

  // As from the online players' list: B is on another floor.
  a.send("friend add " + actorB + " Bertrand");
  ASSERT_TRUE(b.until("^friend request from=Annabel$")) << b.transcript() << serverLog();
  b.send("friend accept");
  ASSERT_TRUE(b.until("^friends Annabel:1$")) << b.transcript() << serverLog();
  ASSERT_TRUE(a.until("^friends Bertrand:1$")) << a.transcript() << serverLog();

  a.send("teleport friend Bertrand");
  ASSERT_TRUE(a.until("^banner Asked Bertrand to accept your teleport.$")) << a.transcript() << serverLog();
  ASSERT_TRUE(b.until("^teleport asked from=Annabel$")) << b.transcript() << serverLog();
  const std::string shots = std::string(VORTHUNE_BUILD_DIR) + "/screenshots/";
  b.send("shot " + shots + "online_friend_teleport_prompt.png");
  ASSERT_TRUE(b.until("^shot path=")) << b.transcript();
  b.send("teleport decline");
  ASSERT_TRUE(a.until("^banner Bertrand declined your teleport.$")) << a.transcript() << serverLog();

  a.send("teleport friend Bertrand");
  ASSERT_TRUE(b.until("^teleport asked from=Annabel$")) << b.transcript() << serverLog();
  b.send("teleport accept");
  // Up on the heights, on the nearest free tile to B's (101,108).
  auto landed = a.until(R"(^at floor=101 tile=(\d+),(\d+)$)");
  ASSERT_TRUE(landed) << a.transcript() << playerLog("a") << serverLog();
  EXPECT_LE(std::abs(std::stoi((*landed)[1]) - 101), 1) << a.lastMatch;
  EXPECT_LE(std::abs(std::stoi((*landed)[2]) - 108), 1) << a.lastMatch;
  ASSERT_TRUE(b.until("^proxy actor=" + actorA + " name=Annabel .* floor=101 tile=(10[0-2]),(10[7-9])$"))
      << b.transcript() << playerLog("b");
  a.send("shot " + shots + "online_friend_teleport_arrived.png");
  ASSERT_TRUE(a.until("^shot path=")) << a.transcript();
  bothLeave();
}

// A party of two on the world: A, beside Zezavu in the square, opens a
// story activity from the quest board the talk opened and is taken in; the
// world opens it beside its giver. B, at the square's start, is asked to
// follow, with the prompt over its window, and an accepted summon takes B
// into the same instance, whose exit leads back beside the giver.
TEST_F(TwoPlayersTest, AStoryActivityFromTheBoardSummonsThePartnerWhoFollowsItIn) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    const int64_t seasoned = vorthune::CharacterProgress::experienceForLevel(30);
    for (const char* who : {"a", "b"}) {
      const bool opener = *who == 'a';
      boost::json::object sheet{{"sheetRevision", 1},
                                {"name", opener ? "Annabel" : "Bertrand"},
                                {"floorId", 100},
                                {"gridX", opener ? 99 : 100},
                                {"gridY", opener ? 96 : 104},
                                {"experience", seasoned}};
      sheets.put(std::string("acc-") + who, std::string("chr-") + who, sheet);
    }
  }
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_TRUE(b.until("^proxy actor=" + actorA)) << b.transcript() << playerLog("b") << serverLog();
  a.send("chat /p invite Bertrand");
  ASSERT_TRUE(b.until("^invite from=Annabel$")) << b.transcript() << serverLog();
  b.send("chat /p accept");
  ASSERT_TRUE(a.until("^party members=Annabel,Bertrand$")) << a.transcript() << serverLog();
  ASSERT_TRUE(b.until("^party members=Annabel,Bertrand$")) << b.transcript() << serverLog();

  a.send("talk zezavu");
  ASSERT_TRUE(a.until("^dialogue npc=zezavu node=greet")) << a.transcript() << playerLog("a") << serverLog();
  a.send("answer board");
  a.send("board revenge_of_the_mouse_king");
  auto entered = a.until(R"(^boarded activity=revenge_of_the_mouse_king floor=(-?\d+)$)", std::chrono::seconds(120));
  ASSERT_TRUE(entered) << a.transcript() << playerLog("a") << serverLog();
  const std::string cave = (*entered)[1];
  // A story activity, not an entrance: its title is the banner and no
  // portal opens in the square.
  EXPECT_TRUE(a.until("^boarded banner=Revenge of the Mouse King city_portal=0$")) << a.transcript();
  ASSERT_TRUE(b.until("^summon from=Annabel activity=Revenge of the Mouse King$", std::chrono::seconds(60)))
      << b.transcript() << playerLog("b") << serverLog();
  const std::string shots = std::string(VORTHUNE_BUILD_DIR) + "/screenshots/";
  b.send("shot " + shots + "activity_summon_b.png");
  ASSERT_TRUE(b.until("^shot path=")) << b.transcript();
  b.send("summon accept");
  ASSERT_TRUE(b.until("^summoned floor=" + cave + " origin=100:100,95$", std::chrono::seconds(90)))
      << b.transcript() << playerLog("b") << serverLog();
  EXPECT_EQ(serverLog().find("travel rejected"), std::string::npos) << serverLog();
  bothLeave();
}

}  // namespace two_players_test
