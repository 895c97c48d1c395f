// A quest master's services on the real world server, asked by a headless
// player of the game through the master's own dialogue: Grizzle Ashtooth's
// unbinding opens the occultist's unbind view in his name and burns a rite
// out for its price, and his gamble table takes its price and pays a prize.
// Nib's errand to the Thornqueen is finished there too, Morwen binds a rite
// into forged boots and Wren Halloway's cache opens to the trusted.
#include "net/world_server/two_players_fixture.h"

namespace two_players_test {

namespace bj = boost::json;

// A pair of forged Leather Boots carrying the Rite of the Vyrehide Seal, and
// the same boots before any rite.
const bj::object kBootsWithRite{{"itemClassId", 7836},
                                {"count", 1},
                                {"itemInstanceId", "itm_0123456789abcdef0123456789abcdef"},
                                {"craft", bj::object{{"name", "Leather Boots"}, {"passives", bj::array{10208}}}}};
const bj::object kBootsWithoutRite{{"itemClassId", 7836},
                                   {"count", 1},
                                   {"itemInstanceId", "itm_fedcba9876543210fedcba9876543210"},
                                   {"craft", bj::object{{"name", "Leather Boots"}}}};

struct QuestMasterOnline : TwoPlayersTest {
  // The one hero of the test, stored at that level with those fields, and
  // entered from the character list (which lists the same sheet) on the
  // started server where the fields put it.
  void playHero(int64_t level, const bj::object& fields) {
    bj::object sheet = vorthune::LevelXpSave::fields(vorthune::CharacterProgress::experienceForLevel(level));
    sheet["sheetRevision"] = 1;
    sheet["name"] = "Annabel";
    for (auto&& [key, value] : fields)
      sheet[key] = value;
    vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).put("acc-a", "chr-a", sheet);
    startServer();
    ASSERT_GT(wsPort, 0);
    startPlayer(a, "a", {bj::serialize(sheet)});
    const std::string welcome = "^welcome actor=\\S+ tile=" + std::to_string(fields.at("gridX").to_number<int64_t>()) +
                                "," + std::to_string(fields.at("gridY").to_number<int64_t>()) +
                                " floor=" + std::to_string(fields.at("floorId").to_number<int64_t>());
    ASSERT_TRUE(a.until(welcome)) << a.transcript() << playerLog("a") << serverLog();
  }
  // Beside Grizzle in the cellars, met and trusted (his contracts done), with `gold`.
  static bj::object besideGrizzle(int64_t gold) {
    const bj::object done{{"accepted", true}, {"completed", true}};
    return {{"floorId", -1},
            {"gridX", 136},
            {"gridY", 161},
            {"gold", gold},
            {"storyFlags", bj::object{{"story.met_grizzle_ashtooth", true}}},
            {"questLog", bj::object{{"qm_grizzle_ashes_of_the_flame", done},
                                    {"qm_grizzle_who_taught_them_fire", done},
                                    {"qm_grizzle_tell_the_captain", done}}}};
  }
  void tenRollsThenAnotherHeroIsRefused(bool restart);
  void leave() {
    EXPECT_FALSE(a.wrote("^banner text=Move closer to talk.$"));
    a.send("leave");
    ASSERT_TRUE(a.until("^left")) << a.transcript();
    EXPECT_EQ(a.wait(), 0);
  }
};

TEST_F(QuestMasterOnline, GrizzleUnbindsAndGamblesThroughHisDialogue) {
  // Beside Grizzle, past his table's level, with boots carrying a rite and
  // the price of its burning and of one roll, and some.
  bj::object fields = besideGrizzle(800000);
  fields["inventory"] = bj::array{kBootsWithRite};
  playHero(30, fields);
  if (HasFatalFailure()) return;

  a.send("talk grizzle_ashtooth");
  ASSERT_TRUE(a.until("^dialogue npc=grizzle_ashtooth node=greet answers=.*unbind,gamble,"))
      << a.transcript() << playerLog("a") << serverLog();
  a.send("answer unbind");
  ASSERT_TRUE(a.until("^occultist open=1 unbind=1 title=Grizzle Ashtooth$")) << a.transcript() << serverLog();
  // His price for a first-tier piece goes, and the rite with it.
  a.send("burn 10208");
  ASSERT_TRUE(a.until(R"(^banner text=The rite Rite of the Vyrehide Seal is burned out of Leather Boots\.$)"))
      << a.transcript() << playerLog("a") << serverLog();
  ASSERT_TRUE(a.until("^bag gold=600000 ")) << a.transcript();

  a.send("talk grizzle_ashtooth");
  ASSERT_TRUE(a.until("^dialogue npc=grizzle_ashtooth node=greet")) << a.transcript() << serverLog();
  a.send("answer gamble");
  // The table's price goes, and a prize comes into the bag.
  auto bag = a.until(R"(^bag gold=100000 items=(\S+))");
  ASSERT_TRUE(bag) << a.transcript() << playerLog("a") << serverLog();
  EXPECT_FALSE((*bag)[1].empty());
  leave();
}

// Ten rolls a day for the whole account: after a hero's tenth, another hero
// of the same account is refused at the table, though his own day is fresh;
// with `restart`, the server is killed between the two and started again on
// its file, which kept the day's count.
void QuestMasterOnline::tenRollsThenAnotherHeroIsRefused(bool restart) {
  bj::object second = vorthune::LevelXpSave::fields(vorthune::CharacterProgress::experienceForLevel(30));
  second["sheetRevision"] = 1;
  second["name"] = "Cedric";
  for (auto&& [key, value] : besideGrizzle(6000000)) second[key] = value;
  vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).put("acc-a", "chr-c", second);
  playHero(30, besideGrizzle(6000000));
  if (HasFatalFailure()) return;

  auto roll = [&](Child& hero) {
    hero.send("talk grizzle_ashtooth");
    ASSERT_TRUE(hero.until("^dialogue npc=grizzle_ashtooth node=greet")) << hero.transcript() << serverLog();
    hero.send("answer gamble");
  };
  for (int64_t n = 1; n <= 10; ++n) {
    roll(a);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(a.until("^bag gold=" + std::to_string(6000000 - n * 500000) + " "))
        << "roll " << n << "\n"
        << a.transcript() << playerLog("a") << serverLog();
  }
  leave();
  if (restart) {
    server.stop();
    startServer();
    ASSERT_GT(wsPort, 0);
  }

  startPlayer(b, "c", {bj::serialize(second)}, {}, "a");
  ASSERT_TRUE(b.until("^welcome actor=\\S+ tile=136,161 floor=-1")) << b.transcript() << playerLog("c") << serverLog();
  roll(b);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(b.until(R"(^banner text=No more rolls today \(10 a day for the whole account\)\.$)"))
      << b.transcript() << playerLog("c") << serverLog();
  EXPECT_FALSE(b.wrote("^bag gold=5500000 ")) << "no price taken";
  b.send("leave");
  ASSERT_TRUE(b.until("^left")) << b.transcript();
}

TEST_F(QuestMasterOnline, TheDailyCapOfRollsHoldsAcrossAnAccountsHeroes) { tenRollsThenAnotherHeroIsRefused(false); }

TEST_F(QuestMasterOnline, TheDailyCapOfRollsHoldsAcrossAServerRestart) { tenRollsThenAnotherHeroIsRefused(true); }

// The Truce of Thorns: the bearer of Nib's briar token walks up to the
// Thornqueen in the cellars; she lowers her thorns and speaks first, and her
// truce answer is taken by the world: it sets the truce's flag and completes
// the errand. The hero enters in the corridor west of her hall, beyond the 12
// tiles from which she comes for a player: nearer, a slow start let her walk
// up and speak before the hero had moved.
TEST_F(QuestMasterOnline, TheTruceOfThornsIsSworn) {
  playHero(40, {{"floorId", -1},
                {"gridX", 172},
                {"gridY", 115},
                {"questLog", bj::object{{"qm_nib_a_talking_rat", bj::object{{"completed", true}}},
                                        {"faction_truce_of_thorns", bj::object{{"accepted", true}}}}},
                {"inventory", bj::array{bj::object{{"itemClassId", 11430}, {"count", 1}}}}});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(a.until("^at floor=-1 tile=172,115$")) << a.transcript();
  EXPECT_FALSE(a.wrote("^dialogue npc=thornqueen_sylvara")) << "out of her reach she keeps silent";

  // Along the corridor to the mouth of her hall, within her reach: she comes
  // for the hero and speaks first.
  a.send("goto 182 115");
  ASSERT_TRUE(a.until("^dialogue npc=thornqueen_sylvara node=parley answers=truce,bye,$"))
      << a.transcript() << playerLog("a") << serverLog();
  EXPECT_FALSE(a.wrote("^flag set=story.sylvara_truce$")) << "not sworn before the answer";
  a.send("answer truce");
  // The world's answer brings the flag and the errand's line, in either order.
  ASSERT_TRUE(a.until("^flag set=story.sylvara_truce$")) << a.transcript() << serverLog();
  const std::string done = "^banner text=Quest objective complete!$";
  EXPECT_TRUE(a.wrote(done) || a.until(done)) << a.transcript();
  EXPECT_TRUE(a.wrote("^dialogue npc=thornqueen_sylvara node=terms"));
  leave();
}

// Morwen binds a learned rite into forged boots, as her infuse view's button
// asks, for the world's price.
TEST_F(QuestMasterOnline, MorwenInfusesALearnedRite) {
  playHero(30, {{"floorId", 100},
                {"gridX", 92},
                {"gridY", 101},
                {"gold", 10000},
                {"forgeCodex", bj::array{10208}},
                {"inventory", bj::array{kBootsWithoutRite, bj::object{{"itemClassId", 8536}, {"count", 10}},
                                        bj::object{{"itemClassId", 10011}, {"count", 4}},
                                        bj::object{{"itemClassId", 10014}, {"count", 4}}}}});
  if (HasFatalFailure()) return;

  a.send("talk occultist_vyre_watch");
  ASSERT_TRUE(a.until("^dialogue npc=occultist_vyre_watch node=greet")) << a.transcript() << serverLog();
  a.send("answer shop");
  ASSERT_TRUE(a.until("^occultist open=1 unbind=0 title=Morwen the Occultist$")) << a.transcript() << serverLog();
  a.send("infuse 10208");
  ASSERT_TRUE(a.until("^banner text=Leather Boots takes the rite Rite of the Vyrehide Seal$"))
      << a.transcript() << playerLog("a") << serverLog();
  ASSERT_TRUE(a.until("^bag gold=5500 ")) << a.transcript();
  leave();
}

// Wren Halloway's cache, once her contracts are done: her answer opens the
// account stash at her cache chest, and the world serves it from where the
// hero stands by her, two tiles from the chest.
TEST_F(QuestMasterOnline, WrensCacheOpensToTheTrusted) {
  const bj::object done{{"completed", true}};
  playHero(40, {{"floorId", -2},
                {"gridX", 144},
                {"gridY", 24},
                {"storyFlags", bj::object{{"story.met_wren_halloway", true}}},
                {"questLog", bj::object{{"qm_wren_the_second_survey", done},
                                        {"qm_wren_brannocs_margins", done},
                                        {"qm_wren_ink_and_silk", done}}}});
  if (HasFatalFailure()) return;

  a.send("talk wren_halloway");
  ASSERT_TRUE(a.until("^dialogue npc=wren_halloway node=greet answers=.*cache,"))
      << a.transcript() << playerLog("a") << serverLog();
  a.send("answer cache");
  ASSERT_TRUE(a.until("^stash open=1 tile=142,25 shown=1 error=none$")) << a.transcript() << serverLog();
  EXPECT_FALSE(a.wrote("^stash open=1 .* error=(?!none)")) << a.transcript();
  leave();
}

}  // namespace two_players_test
