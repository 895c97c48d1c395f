// The hero's own answers from the real world server, as a player of the game
// meets them: a re-entered character stands where the server has it from its
// first frame, a cast the server refuses shows its banner and the server's
// mana, a potion drunk online fills the hero up and starts its cooldown, and
// the world's hits, pickups and doors sound.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "net/world_server/two_players_fixture.h"
#include "core/codec/wire_time.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/skill_tree_rules.h"
#include "support/sound_tap.h"

namespace two_players_test {

namespace {

// A seasoned classless hunter who last stood on the heights at 106,107.
boost::json::object seasonedSheet(int64_t mana) {
  return boost::json::object{
      {"sheetRevision", 1},
      {"name", "Annabel"},
      {"floorId", 101},
      {"gridX", 106},
      {"gridY", 107},
      {"experience", vorthune::CharacterProgress::experienceForLevel(30)},
      {"mana", mana},
      {"inventory", boost::json::array{boost::json::object{{"itemClassId", 291}, {"count", 5}}}}};
}

}  // namespace

// The character list's copy of the sheet is older than the server's (the
// character walked on after it was read): the server's tile wins from the
// first frame, without a step.
TEST_F(TwoPlayersTest, AReEnteredCharacterStandsOnItsServerTileAtOnce) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", seasonedSheet(0));
  }
  boost::json::object stale = seasonedSheet(0);
  stale["floorId"] = 100;
  stale["gridX"] = 100;
  stale["gridY"] = 102;
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {boost::json::serialize(stale)});
  auto welcome = a.until(R"(^welcome actor=\S+ tile=(\d+),(\d+) floor=(\d+))");
  ASSERT_TRUE(welcome) << a.transcript() << playerLog("a") << serverLog();
  EXPECT_EQ((*welcome)[3] + ":" + (*welcome)[1] + "," + (*welcome)[2], "101:106,107") << a.transcript();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// The character list knows nothing of the hero's build (a character played
// elsewhere since): the server's class, experience, skill points and mana
// reach the hero from the world, as the solo hero shows them from its save.
// The experience must come in the scale the hero counts in, or the level
// and the points it earns come out wrong.
TEST_F(TwoPlayersTest, TheServersClassSkillPointsAndManaReachTheHero) {
  boost::json::object sheet = seasonedSheet(40);
  sheet["hunterClassId"] = "swordsman";
  sheet["skillPoints"] = boost::json::object{{"leap", 1}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheet);
  }
  vorthune::SkillPointMap points;
  points.set("leap", 1);
  // The level the server reads from the sheet.
  const int64_t level = vorthune::CharacterProgress::levelFromExperience(vorthune::LevelXpSave::read(sheet));
  const int64_t maxMana = vorthune::CharacterProgress::maxManaFor("swordsman", level, points);
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a") << serverLog();
  const int64_t free = vorthune::SkillTreeRules::availablePoints(level, points, 0);
  EXPECT_TRUE(a.until("^skills class=swordsman rebirths=0 points=leap:1 free=" + std::to_string(free) + "$",
                      std::chrono::seconds(60)))
      << a.transcript() << playerLog("a");
  const std::string xp = "^xp=" + std::to_string(vorthune::LevelXpSave::read(sheet)) + "$";
  EXPECT_TRUE(a.wrote(xp) || a.until(xp, std::chrono::seconds(30))) << "the server's experience\n" << a.transcript();
  // The first mana the hero shows is the sheet's 40 of the class's maximum;
  // on a loaded machine a regeneration tick may land before it is shown.
  const std::string manaLine = "^mana=([0-9]+)/([0-9]+)$";
  std::optional<std::vector<std::string>> mana = a.firstSeen(manaLine);
  if (!mana) mana = a.until(manaLine, std::chrono::seconds(30));
  ASSERT_TRUE(mana) << a.transcript();
  EXPECT_EQ(std::stoll((*mana)[2]), maxMana) << a.transcript();
  EXPECT_GE(std::stoll((*mana)[1]), 40) << a.transcript();
  EXPECT_LE(std::stoll((*mana)[1]), 50) << "the sheet's mana, not a full bar\n" << a.transcript();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// The character list's copy says the hero started one story task; the
// server's sheet knows two others since. The hero holds the server's list,
// not a blend of both: the daily task limit counts from it.
TEST_F(TwoPlayersTest, TheServersStoryTaskStartsReplaceTheHeros) {
  using vorthune::codec::WireTime;
  const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  const std::string stale = vorthune::codec::formatWireTime(WireTime::fromEpochMs(nowMs - 5 * 3600 * 1000));
  const std::string first = vorthune::codec::formatWireTime(WireTime::fromEpochMs(nowMs - 2 * 3600 * 1000));
  const std::string second = vorthune::codec::formatWireTime(WireTime::fromEpochMs(nowMs - 3600 * 1000));
  boost::json::object sheet = seasonedSheet(0);
  sheet["zezavuTaskStartTimes"] = boost::json::array{second.c_str(), first.c_str()};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheet);
  }
  boost::json::object listed = seasonedSheet(0);
  listed["zezavuTaskStartTimes"] = boost::json::array{stale.c_str()};
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {boost::json::serialize(listed)});
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a") << serverLog();
  const std::string servers = "^tasks started=" + first + "," + second + "$";
  EXPECT_TRUE(a.wrote(servers) || a.until(servers, std::chrono::seconds(60))) << a.transcript() << playerLog("a");
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// A dungeon opened online runs on the server's clock: the hero's HUD shows
// the server's countdown (the class allows 900 seconds). The server then
// goes down and comes back without that dungeon: its first snapshot has no
// countdown, and the HUD no longer shows the lost one (no timer row ever
// says so; the restarted server never showed one).
TEST_F(TwoPlayersTest, TheHerosDungeonCountdownIsTheServers) {
  {
    // The gold a portal opened away from an entrance costs.
    boost::json::object sheet = seasonedSheet(0);
    sheet["gold"] = 5000;
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheet);
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a") << serverLog();
  a.send("dungeon rat_warrens");
  auto entered = a.until(R"(^entered dungeon=rat_warrens ok=(\d))");
  ASSERT_TRUE(entered) << a.transcript() << playerLog("a") << serverLog();
  ASSERT_EQ((*entered)[1], "1") << a.transcript() << playerLog("a");
  auto shown = a.until(R"(^dungeon timer=(\d+)$)", std::chrono::seconds(60));
  ASSERT_TRUE(shown) << a.transcript() << playerLog("a") << serverLog();
  EXPECT_GT(std::stoi((*shown)[1]), 0);
  EXPECT_LE(std::stoi((*shown)[1]), 900);

  ASSERT_EQ(kill(server.pid, SIGTERM), 0);
  EXPECT_EQ(server.wait(), 0) << serverLog();
  ASSERT_TRUE(a.until("^overlay ")) << a.transcript();
  const size_t down = a.seen.size();
  startServer(wsPort);
  ASSERT_TRUE(a.until("^rejoined welcome=2")) << a.transcript() << serverLog();
  EXPECT_TRUE(a.wrote("^dungeon timer=none$", down) || a.until("^dungeon timer=none$", std::chrono::seconds(60)))
      << a.transcript() << playerLog("a") << serverLog();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// The world refuses, without a word, a portal the hero cannot pay for: the
// client says why and reports the opening failed, the hero where it stood.
TEST_F(TwoPlayersTest, APortalThatCannotBePaidForIsToldAndNotEntered) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", seasonedSheet(0));
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  auto welcome = a.until(R"(^welcome actor=\S+ tile=(\d+,\d+) floor=(-?\d+)$)");
  ASSERT_TRUE(welcome) << a.transcript() << playerLog("a") << serverLog();
  const std::string floor = (*welcome)[2];
  a.send("dungeon rat_warrens");
  auto entered = a.until(R"(^entered dungeon=rat_warrens ok=(\d) floor=(-?\d+)$)");
  ASSERT_TRUE(entered) << a.transcript() << playerLog("a") << serverLog();
  EXPECT_EQ((*entered)[1], "0") << a.transcript();
  EXPECT_EQ((*entered)[2], floor) << a.transcript();
  EXPECT_TRUE(a.wrote("^banner You need 500 gold to open a portal.$") ||
              a.until("^banner You need 500 gold to open a portal.$"))
      << a.transcript() << playerLog("a");
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// The server's actor has no mana: the hero learns it from the world and
// shows the refusal of a cast it cannot pay for. A mana potion then fills
// it up from the server's answer and starts the potion cooldown.
TEST_F(TwoPlayersTest, ACastWithoutManaShowsItsRefusalAndAPotionFillsTheHeroUp) {
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", seasonedSheet(0));
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  // The character list's copy still says it had mana.
  startPlayer(a, "a", {boost::json::serialize(seasonedSheet(1000))});
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a") << serverLog();
  // The server's empty mana reaches the hero (a regeneration tick may land
  // before it is shown on a loaded machine), not the list's full bar.
  const std::string manaLine = "^mana=([0-9]+)/([0-9]+)$";
  std::optional<std::vector<std::string>> mana = a.firstSeen(manaLine);
  if (!mana) mana = a.until(manaLine, std::chrono::seconds(60));
  ASSERT_TRUE(mana) << "the server's mana reaches the hero\n" << a.transcript();
  ASSERT_LE(std::stoll((*mana)[1]), 5) << "the server's mana reaches the hero\n" << a.transcript();

  a.send("spell 9047");
  ASSERT_TRUE(a.until("^spell id=9047 sent=")) << a.transcript() << playerLog("a");
  ASSERT_TRUE(a.until("^banner text=.*mana", std::chrono::seconds(60))) << a.transcript() << playerLog("a");

  const size_t pressed = a.seen.size();
  a.send("press e");
  auto filled = a.until(R"(^mana=([1-9]\d*)/(\d+)$)", std::chrono::seconds(60));
  ASSERT_TRUE(filled) << "the potion's mana never came\n" << a.transcript() << playerLog("a") << serverLog();
  // The cooldown line comes in the same frame or before.
  const bool cooling = std::any_of(a.seen.begin() + long(pressed), a.seen.end(),
                                   [](const std::string& l) { return l.rfind("potion cooldown=", 0) == 0; }) ||
                       a.until(R"(^potion cooldown=\d+$)", std::chrono::seconds(10));
  EXPECT_TRUE(cooling) << a.transcript();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// A necromancer whose soul capture the server keeps: the world's word on
// the captured creature opens Conjure Summon on the hero's own action bar
// (the character list's copy knows nothing of it), and the cast calls the
// captured creature up beside the hero, drawn from the server's monster.
TEST_F(TwoPlayersTest, ACapturedSoulOpensTheSummonAndItsCastCallsTheCreatureUp) {
  boost::json::object sheet = seasonedSheet(1000);
  sheet["experience"] = vorthune::CharacterProgress::experienceForLevel(60);
  sheet["hunterClassId"] = "necromancer";
  sheet["capturedSummonCreatureId"] = 1148;
  sheet["storyFlags"] = boost::json::object{{"consume_soul_first_victim", true}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheet);
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {boost::json::serialize(seasonedSheet(1000))});
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a") << serverLog();
  ASSERT_TRUE(a.until("^skills class=necromancer ", std::chrono::seconds(60))) << a.transcript() << playerLog("a");
  const std::string mana = R"(^mana=[1-9]\d*/)";
  ASSERT_TRUE(a.wrote(mana) || a.until(mana, std::chrono::seconds(60))) << a.transcript();
  a.send("spell 9059");
  ASSERT_TRUE(a.until("^spell id=9059 sent=1$")) << "the summon stayed locked\n" << a.transcript() << playerLog("a");
  EXPECT_TRUE(a.until(R"(^monster id=\d+ sprite=1148 )", std::chrono::seconds(60)))
      << a.transcript() << playerLog("a") << serverLog();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// The summon's flourish plays on its caster and is relayed: the other
// player's screen draws A's own visual of it, which nothing of A's brought
// before the cast.
TEST_F(TwoPlayersTest, TheSummonsFlourishIsRelayedToTheOtherPlayer) {
  boost::json::object sheet = seasonedSheet(1000);
  sheet["experience"] = vorthune::CharacterProgress::experienceForLevel(60);
  sheet["hunterClassId"] = "necromancer";
  sheet["capturedSummonCreatureId"] = 1148;
  sheet["storyFlags"] = boost::json::object{{"consume_soul_first_victim", true}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheet);
  }
  const auto [actorA, actorB] = bothIn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_TRUE(b.until("^proxy actor=" + actorA)) << b.transcript() << playerLog("b");
  ASSERT_TRUE(a.until("^skills class=necromancer ", std::chrono::seconds(60))) << a.transcript() << playerLog("a");
  const std::string mana = R"(^mana=[1-9]\d*/)";
  ASSERT_TRUE(a.wrote(mana) || a.until(mana, std::chrono::seconds(60))) << a.transcript();
  ASSERT_FALSE(b.wrote("^relayed actor=" + actorA + " ")) << b.transcript();
  a.send("spell 9059");
  ASSERT_TRUE(a.until("^spell id=9059 sent=1$")) << a.transcript() << playerLog("a");
  ASSERT_TRUE(a.until(R"(^monster id=\d+ sprite=1148 )", std::chrono::seconds(60))) << a.transcript() << serverLog();
  EXPECT_TRUE(b.until("^relayed actor=" + actorA + " ", std::chrono::seconds(60)))
      << b.transcript() << playerLog("b") << serverLog();
  bothLeave();
}

// A hero who falls online starts over as the death screen offers: the
// world server revives it at home on the heights, the hero stands there
// with full hit points, and the other player sees it stand up. The client
// only asks; it neither moves nor revives the hero itself.
TEST_F(TwoPlayersTest, AFallenHeroStartsOverAtHomeAndTheOtherSeesItStandUp) {
  {
    // B seasoned and armed (a Hunter Bow +10 and its arrows), so that A, a
    // new hero, falls in a few shots.
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-b", "chr-b",
               boost::json::object{{"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 101}, {"gridX", 101},
                                   {"gridY", 108}, {"experience", vorthune::CharacterProgress::experienceForLevel(30)},
                                   {"equipment", boost::json::object{
                                                     {"1", kKillingBow},
                                                     {"6", boost::json::object{{"itemClassId", 436}, {"count", 200}}}}}});
  }
  const auto [actorA, actorB] = bothInWithPvpOn();
  ASSERT_FALSE(actorA.empty());
  ASSERT_NO_FATAL_FAILURE(bothOutOfSanctuary());
  // A strikes first and so may be struck.
  a.send("strike " + actorB + " 3");
  ASSERT_TRUE(a.until("^struck actor=" + actorB, std::chrono::seconds(60))) << a.transcript() << playerLog("a");

  b.send("strike " + actorA + " kill");
  ASSERT_TRUE(b.until("^counterpart actor=" + actorA + " hp=0/\\d+ dead=1$", std::chrono::seconds(420)))
      << "A never fell\n"
      << b.transcript() << playerLog("b") << serverLog();
  ASSERT_TRUE(a.until("^death shown=1$", std::chrono::seconds(60))) << a.transcript() << playerLog("a");
  // B's routes no longer step around the fallen A (the tile B's figure of A
  // last stood on); once A stands up at home, its tile there is taken.
  std::string fellAt;
  const std::regex proxyOfA("^proxy actor=" + actorA + " .* tile=(\\d+),(\\d+)$");
  for (const std::string& l : b.seen) {
    std::smatch m;
    if (std::regex_search(l, m, proxyOfA)) fellAt = std::string(m[1]) + " " + std::string(m[2]);
  }
  ASSERT_FALSE(fellAt.empty()) << b.transcript();
  b.send("occupied " + fellAt + " 0");
  EXPECT_TRUE(b.until("^occupied tile=.* blocked=0$")) << b.transcript() << playerLog("b");

  a.send("start-over");
  ASSERT_TRUE(a.until("^started over$")) << a.transcript() << playerLog("a");
  const size_t pressed = a.seen.size();
  ASSERT_TRUE(a.until("^death shown=0$", std::chrono::seconds(60))) << a.transcript() << playerLog("a") << serverLog();
  ASSERT_TRUE(a.until("^at floor=101 tile=101,107$", std::chrono::seconds(60))) << a.transcript() << serverLog();
  // The revival's hit points come in the frame it stands up, before or after its step home.
  const std::regex hpLine(R"(^hp=(\d+)/(\d+)$)");
  const bool healed = std::any_of(a.seen.begin() + long(pressed), a.seen.end(), [&](const std::string& l) {
    std::smatch m;
    return std::regex_match(l, m, hpLine) && m[1] == m[2];
  });
  EXPECT_TRUE(healed) << "A stood up without its hit points\n" << a.transcript();
  auto up = b.until("^counterpart actor=" + actorA + " hp=([1-9]\\d*)/\\d+ dead=0$", std::chrono::seconds(60));
  EXPECT_TRUE(up) << "B never saw A stand up\n" << b.transcript();
  b.send("occupied 101 107 1");
  EXPECT_TRUE(b.until("^occupied tile=101,107 blocked=1$")) << b.transcript() << playerLog("b");
  bothLeave();
}

// The world's sounds online as a player hears them, through its sound
// device (SDL's disk driver, read here): a door shutting behind the hero,
// an arrow hitting a rat of the heights, and the pickup of what rats leave.
// Each is told by the key the game played and by the device writing sound
// after it (the hero's own steps sound too; the music and the beds are
// off). Each is heard the first time it comes: the first door, the first
// pile.
TEST_F(TwoPlayersTest, HitLootAndDoorSoundsAreHeardOnline) {
  boost::json::object sheet = seasonedSheet(100);
  sheet["equipment"] = boost::json::object{{"1", boost::json::object{{"itemClassId", 435}}},
                                           {"6", boost::json::object{{"itemClassId", 436}, {"count", 200}}}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheet);
  }
  vorthune::test::SoundTap tap(dir / "sound");
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {}, tap.environment());
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a") << serverLog();
  a.send("sound");
  ASSERT_TRUE(a.until("^sound on$")) << a.transcript() << playerLog("a");
  // Sound reaches the device a buffer or so after its frame.
  auto heardSince = [&](int64_t before) {
    for (int i = 0; i < 100 && tap.heard() <= before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return tap.heard() > before;
  };

  // The hut's open door east of the start at 114,96, stepped on from
  // outside and off again, so that it shuts behind the hero.
  a.send("goto 113 96");
  ASSERT_TRUE(a.until("^arrived tile=113,96$", std::chrono::seconds(90))) << a.transcript() << playerLog("a");
  a.send("goto 114 96");
  ASSERT_TRUE(a.until("^arrived tile=114,96$", std::chrono::seconds(60))) << a.transcript() << playerLog("a");
  const int64_t beforeDoor = tap.heard();
  const size_t onTheDoor = a.seen.size();
  a.send("goto 113 96");
  ASSERT_TRUE(a.until("^arrived tile=113,96$", std::chrono::seconds(60))) << a.transcript() << serverLog();
  const std::string door = "^sound key=world/door_close$";
  ASSERT_TRUE(a.wrote(door, onTheDoor) || a.until(door, std::chrono::seconds(10)))
      << "the first door shut in silence\n" << a.transcript() << serverLog();
  EXPECT_TRUE(heardSince(beforeDoor)) << "the door was not heard";

  // Back out on the open grass east of the start, clear of the hut's walls.
  a.send("goto 105 104");
  ASSERT_TRUE(a.until("^arrived tile=105,104$", std::chrono::seconds(90))) << a.transcript() << serverLog();

  // Rats hunted until one leaves a pile (a kill leaves a pile or nothing);
  // the first pile picked up sounds. The hunt tells the kill as it comes;
  // the sounds of its frames follow.
  const std::string pickup = "^sound key=loot/(pickup|coins)$";
  for (int rat = 0; rat < 8; ++rat) {
    const int64_t beforeHunt = tap.heard();
    const size_t hunted = a.seen.size();
    a.send("hunt");
    ASSERT_TRUE(a.until("^killed id=", std::chrono::seconds(150))) << a.transcript() << playerLog("a") << serverLog();
    const std::string hit = "^sound key=combat/(arrow_hit_flesh|block)$";
    ASSERT_TRUE(a.wrote(hit, hunted) || a.until(hit, std::chrono::seconds(10))) << "no hit was played\n" << a.transcript();
    EXPECT_TRUE(heardSince(beforeHunt)) << "the device stayed silent in the fight";
    const int64_t beforeLoot = tap.heard();
    const size_t looting = a.seen.size();
    a.send("loot");
    auto looted = a.until("^looted (\\S+)$", std::chrono::seconds(120));
    ASSERT_TRUE(looted) << a.transcript() << serverLog();
    if ((*looted)[1] == "none") continue;
    ASSERT_TRUE(a.wrote(pickup, looting) || a.until(pickup, std::chrono::seconds(10)))
        << "the first pile was picked up in silence\n" << a.transcript();
    EXPECT_TRUE(heardSince(beforeLoot)) << "the pickup was not heard";
    a.send("leave");
    ASSERT_TRUE(a.until("^left")) << a.transcript();
    EXPECT_EQ(a.wait(), 0) << playerLog("a");
    return;
  }
  FAIL() << "no rat left a pile in eight kills\n" << a.transcript();
}

// Online the offense card reads the server's combat sheet, not the hero's
// own skill ratings: the character list's copy knows no archery, the
// server's sheet has it trained, and the right pane's card shows the
// server's physical rating on the bow's row.
TEST_F(TwoPlayersTest, TheOffenseCardShowsTheServersRatingOnline) {
  boost::json::object sheet = seasonedSheet(100);
  sheet["equipment"] = boost::json::object{{"1", boost::json::object{{"itemClassId", 435}}},
                                           {"6", boost::json::object{{"itemClassId", 436}, {"count", 200}}}};
  boost::json::object listed = sheet;
  sheet["combatSkills"] =
      boost::json::object{{"distance", boost::json::object{{"xp", vorthune::ElementProgression::totalXpForLevel(60)}}}};
  {
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a", sheet);
  }
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a", {boost::json::serialize(listed)});
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a") << serverLog();
  a.send("offense");
  auto physical = a.until(R"(^sheet physical=(\d+)$)", std::chrono::seconds(60));
  ASSERT_TRUE(physical) << a.transcript() << playerLog("a");
  EXPECT_GT(std::stoll((*physical)[1]), 0) << "the server's sheet names no trained archery";
  ASSERT_TRUE(a.until("^offense read$")) << a.transcript();
  EXPECT_TRUE(a.wrote("^offense offense-weapon-distance [^|]*\\|" + (*physical)[1] + "$"))
      << "the card's bow row is not the server's rating\n"
      << a.transcript();
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

// The top bar's PvP switch online: the press shows nothing yet, as the
// world may refuse it; the world's answer brings the banner, and a second
// press switches it off the same way.
TEST_F(TwoPlayersTest, APvpSwitchIsToldOnceTheWorldAnswers) {
  startServer();
  ASSERT_GT(wsPort, 0);
  startPlayer(a, "a");
  ASSERT_TRUE(a.until("^welcome actor=")) << a.transcript() << playerLog("a") << serverLog();
  for (const auto& [on, banner] :
       {std::pair<const char*, const char*>{"1", "You enabled PVP mode"}, {"0", "You disabled PVP mode"}}) {
    a.send("toggle pvp");
    ASSERT_TRUE(a.until(std::string("^pvp asked on=") + on + " banner=")) << a.transcript();
    EXPECT_FALSE(a.wrote(std::string("^pvp asked on=") + on + " banner=" + banner + "$"))
        << "the banner came before the world's answer\n"
        << a.transcript();
    EXPECT_TRUE(a.until(std::string("^banner ") + banner + "$", std::chrono::seconds(60)))
        << a.transcript() << playerLog("a");
  }
  a.send("leave");
  ASSERT_TRUE(a.until("^left")) << a.transcript();
  EXPECT_EQ(a.wait(), 0) << playerLog("a");
}

}  // namespace two_players_test
