// Monsters of a world server's floors: the real vorthune-world-server on
// free loopback ports over the game's bundle, players over TCP lines on the
// floors the bundle gives rosters.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <boost/json.hpp>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "../tools/fakes/account_service_fake.h"
#include "net/world_server/world_server_process.h"
#include "save/sqlite_sheet_store.h"

namespace world_server_monsters_test {

namespace fs = std::filesystem;
namespace bj = boost::json;
using vorthune::test::LineClient;
using vorthune::test::slurp;

constexpr const char* kSecret = "monsters-secret-77a1-long-enough-to-sign";
constexpr int64_t kSeasoned = 200000;  // experience

// Every event of a batch frame, in order.
std::vector<bj::object> eventsOf(const bj::object& frame) {
  std::vector<bj::object> out;
  if (const auto* evs = frame.if_contains("events"); evs && evs->is_array())
    for (const auto& e : evs->as_array())
      if (e.is_object()) out.push_back(e.as_object());
  return out;
}

int64_t num(const bj::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return v && v->is_number() ? int64_t(v->to_number<double>()) : 0;
}

// One player over a TCP line, and what it was told.
struct Player {
  std::string characterId, accountId, token;
  std::unique_ptr<LineClient> line;
  std::vector<bj::object> events;
  // The monsters seen, by entity id: the last snapshot of each.
  std::map<int64_t, bj::object> monsters;
  int64_t batches = 0;  // the world's steps as this player saw them
  int64_t tick = 0;     // the world's step of the last batch

  std::string actorId() const { return "chr-" + characterId; }
  void intent(bj::object i) { line->sendLine({{"t", "sim_intent"}, {"intent", std::move(i)}}); }
  // Reads what came within `ms`, every tenth batch answered with a
  // heartbeat so the server keeps the player; false once it went away.
  bool pump(int ms) {
    while (auto m = line->poll(ms)) {
      ms = 0;
      const auto& t = m->at("t").as_string();
      if (t != "sim_events") continue;
      tick = std::max(tick, num(*m, "tick"));
      for (auto& e : eventsOf(*m)) {
        if (e.at("type").as_string() == "entity_snapshot") monsters[num(e, "entityId")] = e;
        events.push_back(std::move(e));
      }
      if (++batches % 10 == 0) intent({{"type", "heartbeat"}});
    }
    return !line->closed();
  }
  std::vector<bj::object> eventsOfType(const std::string& type) const {
    std::vector<bj::object> out;
    for (const auto& e : events)
      if (e.at("type").as_string() == type) out.push_back(e);
    return out;
  }
};

class WorldServerMonstersTest : public ::testing::Test {
 protected:
  fs::path dir;
  pid_t pid = -1;
  int tcpPort = 0;
  fakes::AccountServiceFake service;

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("world-server-monsters-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << kSecret << "\n";
    fs::permissions(dir / "secret", fs::perms(0600));
    service.signTokensWith(kSecret);
  }
  void TearDown() override {
    stopServing(SIGKILL);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string err() const { return slurp(dir / "stderr"); }
  // A player with an account of its own and a sheet on file.
  Player player(const std::string& characterId, bj::object sheet) {
    Player p;
    p.characterId = characterId;
    p.accountId = service.addAccount("hunter_" + characterId, "pw-secret-" + characterId);
    p.token = service.issueToken(p.accountId);
    sheet["sheetRevision"] = 1;
    sheet["name"] = "Hunter " + characterId;
    vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).put(p.accountId, characterId, std::move(sheet));
    return p;
  }
  void startServing() {
    pid = vorthune::test::spawnWorldServer({"--secret-file", (dir / "secret").string(), "--sheets",
                                            (dir / "sheets.sqlite").string(), "--bundle", VORTHUNE_BUILD_DIR,
                                            "--tcp-port", "0", "--ws-port", "0", "--tls-port", "0"},
                                           dir / "home", dir);
    ASSERT_GT(pid, 0);
    const std::optional<std::string> out = vorthune::test::waitUntilReady(pid, dir);
    ASSERT_TRUE(out) << "the program never got ready: " << err();
    tcpPort = vorthune::test::portLine(*out, "tcp port");
  }
  // SIGTERM saves every character before the program exits.
  void stopServing(int signal = SIGTERM) {
    if (pid <= 0) return;
    kill(pid, signal);
    if (signal == SIGKILL) {
      waitpid(pid, nullptr, 0);
      pid = -1;
      return;
    }
    EXPECT_EQ(vorthune::test::waitForExit(pid), 0) << err();
  }
  void join(Player& p) {
    p.line = std::make_unique<LineClient>(tcpPort);
    ASSERT_TRUE(p.line->connected());
    p.line->sendLine({{"t", "sim_hello"},
                      {"clientSimVersion", 1},
                      {"name", "Hunter " + p.characterId},
                      {"token", p.token},
                      {"characterId", p.characterId},
                      {"clientPlatform", "linux"}});
    ASSERT_TRUE(p.line->until("sim_welcome")) << err();
    p.line->sendLine({{"t", "sim_ready"}});
  }
  // Pumps every player until `done` holds; false when it never did within
  // the bound (a count of rounds, generous for a sanitized server).
  template <class Done>
  bool pumpUntil(std::vector<Player*> players, Done done, int rounds = 3000) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      for (Player* p : players)
        if (!p->pump(10)) return false;
    }
    return done();
  }
  // Pumps every player until the first saw `steps` more batches (the
  // world's own pace); false once the server went away.
  bool pumpSteps(std::vector<Player*> players, int64_t steps) {
    const int64_t until = players.front()->batches + steps;
    for (int64_t i = 0; i < 2000 + steps * 50 && players.front()->batches < until; ++i)
      for (Player* p : players)
        if (!p->pump(10)) return false;
    return true;
  }
  // Two seasoned hunters side by side, a at (x, y) and b east of it: a new
  // hero in the middle of a pack falls first.
  std::pair<Player, Player> seasonedPair(int64_t floorId, int64_t x, int64_t y) {
    return {player("a", bj::object{{"floorId", floorId}, {"gridX", x}, {"gridY", y}, {"experience", kSeasoned}}),
            player("b", bj::object{{"floorId", floorId}, {"gridX", x + 1}, {"gridY", y}, {"experience", kSeasoned}})};
  }
  // The server started with such a pair, both joined.
  std::pair<Player, Player> playingPair(int64_t floorId, int64_t x, int64_t y) {
    auto pair = seasonedPair(floorId, x, y);
    startServing();
    join(pair.first);
    join(pair.second);
    return pair;
  }
  // `leader` invites `member`, who accepts; false when the party never formed.
  bool formParty(Player& leader, Player& member, const std::vector<Player*>& players) {
    leader.intent({{"type", "invite_party"}, {"targetActorId", member.actorId()}});
    if (!pumpUntil(players, [&] { return !member.eventsOfType("party_invite_received").empty(); }, 400)) return false;
    member.intent({{"type", "accept_party_invite"}});
    return pumpUntil(players, [&] { return !leader.eventsOfType("party_updated").empty(); }, 400);
  }
  bj::object storedSheet(const Player& p) {
    auto s = vorthune::SqliteSheetFile((dir / "sheets.sqlite").string()).load(p.accountId, p.characterId);
    return s ? *s : bj::object{};
  }
};

// The live monsters of `floorId` a player was shown, of the given kinds.
std::set<int64_t> liveMonsters(const Player& p, int64_t floorId, const std::set<int64_t>& kinds) {
  std::set<int64_t> out;
  for (const auto& [id, e] : p.monsters)
    if (num(e, "floorId") == floorId && kinds.count(num(e, "spriteId")) && e.at("alive").as_bool()) out.insert(id);
  return out;
}

// Each shipped floor with a roster fills from its zones when its first
// player arrives; a floor nobody stands on (the cellars) stays empty.
TEST_F(WorldServerMonstersTest, EveryFloorAPlayerStandsOnFillsFromItsZones) {
  struct Case {
    int64_t floorId, x, y;
    int64_t kind;         // what lives around the arrival
    size_t zoneMonsters;  // six a zone, over the whole floor
  };
  const std::vector<Case> cases = {
      {101, 124, 96, 1001, 6},   // the heights' east meadow: rats (and its nodes' rats)
      {300, 130, 112, 1001, 12},  // Kaldvik: rats in the meadow, wolves in the woods to the north
      {100, 156, 100, 1005, 6},   // Vyre Watch: wolves on the east pasture
  };
  std::vector<Player> players;
  for (size_t i = 0; i < cases.size(); ++i)
    players.push_back(player(std::string(1, char('a' + i)),
                             bj::object{{"floorId", cases[i].floorId}, {"gridX", cases[i].x}, {"gridY", cases[i].y}}));
  startServing();
  std::vector<Player*> all;
  for (Player& p : players) {
    join(p);
    all.push_back(&p);
  }
  const bool filled = pumpUntil(all, [&] {
    for (size_t i = 0; i < cases.size(); ++i)
      if (liveMonsters(players[i], cases[i].floorId, {cases[i].kind}).size() < 6) return false;
    return true;
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_GE(liveMonsters(players[i], c.floorId, {c.kind}).size(), 6u) << "floor " << c.floorId;
    EXPECT_NE(err().find("wild spawns floor=" + std::to_string(c.floorId) + " monsters=" +
                         std::to_string(c.zoneMonsters) + "\n"),
              std::string::npos)
        << err();
  }
  EXPECT_TRUE(filled);
  EXPECT_EQ(err().find("wild spawns floor=-1 "), std::string::npos) << "nobody is in the cellars";
}

// A shoots a rat on Kaldvik's meadow: A and B see the same damage numbers
// and the one kill, A gains the kill's experience, and the pile B picks up
// is B's after the server restarts. A hit claimed on a monster of another
// floor changes nothing, and the player there is told of no kill or pile.
TEST_F(WorldServerMonstersTest, AKillIsSeenByBothAndItsLootStaysWithThePlayerWhoTookIt) {
  auto hunters = seasonedPair(300, 130, 112);
  Player& a = hunters.first;
  Player& b = hunters.second;
  Player c = player("c", bj::object{{"floorId", 101}, {"gridX", 124}, {"gridY", 96}});
  startServing();
  join(a);
  join(b);
  join(c);
  std::vector<Player*> all{&a, &b, &c};
  // A and B hunt as a party.
  ASSERT_TRUE(pumpUntil(all, [&] { return !liveMonsters(a, 300, {1001}).empty(); }));
  ASSERT_TRUE(formParty(a, b, all));

  // C, on the heights, claims hits on a Kaldvik rat: nothing happens to it.
  const int64_t claimed = *liveMonsters(a, 300, {1001}).begin();
  for (int i = 0; i < 5; ++i) {
    c.intent({{"type", "attack_entity"}, {"entityId", claimed}, {"attackKind", "arrow"}});
    ASSERT_TRUE(pumpSteps(all, 2));
  }
  for (const auto& e : a.eventsOfType("entity_damaged"))
    EXPECT_NE(num(e, "entityId"), claimed) << "a hit from another floor landed";
  EXPECT_TRUE(c.eventsOfType("experience_granted").empty());

  // A shoots the nearest rat until one dies leaving a pile.
  auto nearest = [&]() -> std::optional<int64_t> {
    std::optional<int64_t> best;
    double bestD = 9.5;
    for (int64_t id : liveMonsters(a, 300, {1001})) {
      const auto& m = a.monsters[id];
      const double d = std::max(std::abs(m.at("worldX").to_number<double>() / 16 - 130),
                                std::abs(m.at("worldY").to_number<double>() / 16 - 112));
      if (d < bestD) bestD = d, best = id;
    }
    return best;
  };
  // B stands beside A; a kill whose pile lies within B's reach (40 px) ends the hunt.
  constexpr double kReach = 40;
  auto withinReachOfB = [](const bj::object& e) {
    return std::hypot(16.0 * double(num(e, "tileX") - 131), 16.0 * double(num(e, "tileY") - 112)) <= kReach;
  };
  std::set<int64_t> killed;
  std::optional<bj::object> pile;
  for (int shot = 0; shot < 400 && !pile; ++shot) {
    if (auto target = nearest()) a.intent({{"type", "attack_entity"}, {"entityId", *target}, {"attackKind", "arrow"}});
    ASSERT_TRUE(pumpSteps(all, 10)) << err();
    for (const auto& e : a.eventsOfType("entity_killed")) killed.insert(num(e, "entityId"));
    std::set<std::string> gone;
    for (const auto& e : b.eventsOfType("loot_removed")) gone.insert(std::string(e.at("lootKey").as_string()));
    for (const auto& e : b.eventsOfType("ground_loot_spawned"))
      if (num(e, "floorId") == 300 && withinReachOfB(e) && !gone.count(std::string(e.at("lootKey").as_string())) &&
          !e.contains("reservedFor"))  // A's own share is A's alone
        pile = e;
  }
  ASSERT_FALSE(killed.empty()) << "A never killed a rat: " << err();
  ASSERT_TRUE(pile) << "no kill left a pile within B's reach";

  // Both saw the same numbers and each kill once; the killer gained its experience.
  auto hitsOn = [&](const Player& p) {
    std::vector<int64_t> out;
    for (const auto& e : p.eventsOfType("entity_damaged"))
      if (killed.count(num(e, "entityId"))) out.push_back(num(e, "damageDealt"));
    return out;
  };
  ASSERT_TRUE(pumpUntil(all, [&] { return hitsOn(b).size() >= hitsOn(a).size(); }, 200));
  EXPECT_FALSE(hitsOn(a).empty());
  EXPECT_EQ(hitsOn(a), hitsOn(b));
  for (int64_t id : killed) {
    for (const Player* p : {&a, &b}) {
      int n = 0;
      for (const auto& e : p->eventsOfType("entity_killed")) n += num(e, "entityId") == id;
      EXPECT_EQ(n, 1) << p->characterId << " saw the kill of " << id << " " << n << " times";
    }
  }
  int64_t gained = 0;
  for (const auto& e : a.eventsOfType("experience_granted"))
    if (e.at("actorId").as_string() == a.actorId()) gained += num(e, "gainedExperience");
  EXPECT_GT(gained, 0) << "the kill gave A no experience";

  // B takes the pile.
  const std::string key(pile->at("lootKey").as_string());
  const size_t before = b.events.size();
  b.intent({{"type", "pickup_loot"}, {"tileX", num(*pile, "tileX")}, {"tileY", num(*pile, "tileY")}, {"lootKey", key}});
  auto grantedToB = [&]() -> std::optional<bj::object> {
    for (size_t i = before; i < b.events.size(); ++i)
      if (b.events[i].at("type").as_string() == "loot_granted") return b.events[i];
    return std::nullopt;
  };
  ASSERT_TRUE(pumpUntil(all, [&] { return grantedToB().has_value(); }, 400)) << "B could not take " << bj::serialize(*pile);
  // C, on another floor, was told of none of it: not the kills, not the
  // piles they left, not the one B took.
  ASSERT_TRUE(pumpSteps(all, 4));
  for (const auto& e : c.eventsOfType("entity_killed"))
    EXPECT_FALSE(killed.count(num(e, "entityId"))) << "C was told of a kill on another floor";
  for (const char* type : {"ground_loot_spawned", "loot_removed"})
    for (const auto& e : c.eventsOfType(type)) EXPECT_NE(num(e, "floorId"), 300) << type << " reached another floor";

  // After a restart B holds what it took.
  a.line.reset();
  b.line.reset();
  c.line.reset();
  stopServing();
  const bj::object sheet = storedSheet(b);
  const bool currency = pile->at("isCurrency").as_bool();
  if (currency) {
    EXPECT_GE(num(sheet, "gold"), num(*pile, "gold")) << bj::serialize(sheet);
  } else {
    int64_t held = 0;
    if (const auto* bag = sheet.if_contains("inventory"); bag && bag->is_array())
      for (const auto& r : bag->as_array())
        if (num(r.as_object(), "itemClassId") == num(*pile, "itemClassId")) held += num(r.as_object(), "count");
    EXPECT_GE(held, num(*pile, "count")) << bj::serialize(sheet);
  }
  startServing();
  join(b);
  bool back = false;
  while (auto m = b.line->next()) {
    if (m->at("t").as_string() != "sim_snapshot") continue;
    const auto& actor = m->at("actor").as_object();
    if (currency) back = num(actor, "gold") >= num(*pile, "gold");
    else if (const auto* bag = actor.if_contains("inventory"); bag && bag->is_array())
      for (const auto& r : bag->as_array()) back = back || num(r.as_object(), "itemClassId") == num(*pile, "itemClassId");
    break;
  }
  EXPECT_TRUE(back) << "the restarted world does not give B the pile";
}

// A hands the hunt to the world and leaves: the character stays on the
// meadow and goes on killing rats, which B sees; A coming back ends it.
TEST_F(WorldServerMonstersTest, AnOfflineHuntGoesOnAfterThePlayerLeaves) {
  auto hunters = playingPair(300, 130, 112);
  Player& a = hunters.first;
  Player& b = hunters.second;
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !liveMonsters(b, 300, {1001}).empty(); }));
  a.intent({{"type", "start_offline_auto_hunt"}, {"settings", bj::object{}}});
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !a.eventsOfType("auto_hunt_offline_started").empty(); }, 400))
      << err();
  EXPECT_EQ(num(a.eventsOfType("auto_hunt_offline_started").front(), "seconds"), 28800);
  a.line.reset();  // the player is gone; the transport with it

  const size_t since = b.events.size();
  auto byTheHunterSince = [&](const char* type, const char* who) {
    int n = 0;
    for (size_t i = since; i < b.events.size(); ++i)
      if (b.events[i].at("type").as_string() == type) {
        const auto* v = b.events[i].if_contains(who);
        n += v && v->is_string() && v->as_string() == a.actorId();
      }
    return n;
  };
  ASSERT_TRUE(pumpUntil({&b}, [&] { return byTheHunterSince("entity_killed", "actorId") > 0; }, 6000))
      << "the hunter never killed after its player left: " << err();
  EXPECT_GT(byTheHunterSince("entity_damaged", "sourceActorId"), 0);
  EXPECT_EQ(byTheHunterSince("actor_left", "actorId"), 0) << "the hunter left the world";
  EXPECT_NE(err().find("offline auto-hunt started clientId="), std::string::npos) << err();

  // The player comes back: the world hands the character back, and the
  // character no longer shoots on its own.
  a.events.clear();
  join(a);
  ASSERT_TRUE(pumpSteps({&a, &b}, 20));
  a.events.clear();
  ASSERT_TRUE(pumpSteps({&a, &b}, 60));
  for (const auto& e : a.eventsOfType("entity_damaged"))
    EXPECT_NE(e.at("sourceActorId").as_string(), a.actorId()) << "still hunting after the player came back";
  EXPECT_FALSE(a.line->closed());
}

// A party of two at the Arena Master: both are moved into the arena with
// a bot each, both land hits on the bots, and the match ends for both with
// its result and the way out at the heights' (101, 107).
TEST_F(WorldServerMonstersTest, APartyOfTwoFightsTheArenaAndLeavesItTogether) {
  auto hunters = playingPair(102, 101, 102);
  Player& a = hunters.first;
  Player& b = hunters.second;
  std::vector<Player*> both{&a, &b};
  ASSERT_TRUE(formParty(a, b, both));
  a.intent({{"type", "start_arena_match"}});
  std::map<std::string, std::string> botOf;  // player actor id -> its bot
  ASSERT_TRUE(pumpUntil(both, [&] {
    for (const auto& e : a.eventsOfType("arena_match_started")) botOf[std::string(e.at("actorId").as_string())] = e.at("botActorId").as_string();
    return botOf.size() == 2;
  }, 400)) << "the match did not start for both: " << err();

  // Each shoots its own bot until the match is decided.
  auto ended = [&](const Player& p) {
    return !p.eventsOfType("arena_victory").empty() || !p.eventsOfType("arena_defeat").empty();
  };
  for (int i = 0; i < 400 && !(ended(a) && ended(b)); ++i) {
    for (Player* p : both)
      p->intent({{"type", "attack_actor"}, {"targetActorId", botOf[p->actorId()]}, {"attackKind", "arrow"}});
    ASSERT_TRUE(pumpSteps(both, 10)) << err();
  }
  ASSERT_TRUE(ended(a) && ended(b)) << "the match never ended";
  for (Player* p : both) {
    int hits = 0;
    for (const auto& e : a.eventsOfType("actor_damaged"))
      if (e.at("actorId").as_string() == botOf[p->actorId()] && e.contains("sourceActorId") &&
          e.at("sourceActorId").as_string() == p->actorId())
        ++hits;
    EXPECT_GT(hits, 0) << p->characterId << " never hit its bot";
    // Victory moves the player out; a defeat revives it there.
    bool out = false;
    for (const auto& e : p->events) {
      const auto& type = e.at("type").as_string();
      if (!e.contains("actorId") || e.at("actorId").as_string() != p->actorId()) continue;
      if (type == "travel") out = num(e, "floorId") == 101 && num(e, "toX") == 101 && num(e, "toY") == 107;
      if (type == "actor_revived") out = num(e, "floorId") == 101 && num(e, "tileX") == 101 && num(e, "tileY") == 107;
    }
    EXPECT_TRUE(out) << p->characterId << " was not sent to the heights";
  }
}

// A new hero stands in Kaldvik's village, a few tiles from the meadow's pen:
// the pen's rats keep to their ground around it, and none comes into the
// village to bite.
TEST_F(WorldServerMonstersTest, KaldviksRatsKeepToTheirMeadowAndLeaveTheVillageAlone) {
  Player a = player("a", bj::object{{"floorId", 300}, {"gridX", 110}, {"gridY", 103}});
  startServing();
  join(a);
  ASSERT_TRUE(pumpUntil({&a}, [&] { return liveMonsters(a, 300, {1001}).size() >= 6; })) << err();
  // The meadow's ground: its zone on the floor's zones file, which the rats
  // must not leave by more than a tile.
  const auto zones = bj::parse(slurp(fs::path(VORTHUNE_BUILD_DIR) / "assets/zones/niflheim_0.json")).as_object();
  const int64_t width = num(zones, "width");
  const auto& grid = zones.at("zones").as_array();
  auto onTheMeadow = [&](int64_t x, int64_t y) {
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx) {
        const int64_t i = (y + dy) * width + (x + dx);
        if (i >= 0 && i < int64_t(grid.size()) && grid[size_t(i)].to_number<int64_t>() == 0) return true;
      }
    return false;
  };
  std::set<std::string> strays;
  auto watch = [&] {
    for (const auto& [id, e] : a.monsters) {
      if (num(e, "spriteId") != 1001 || num(e, "floorId") != 300) continue;
      const int64_t x = num(e, "worldX") / 16, y = num(e, "worldY") / 16;
      if (!onTheMeadow(x, y)) strays.insert(std::to_string(id) + " at " + std::to_string(x) + "," + std::to_string(y));
    }
  };
  // A minute of the world's steps (twenty a second), as its batches tell.
  const int64_t until = a.tick + 1200;
  ASSERT_TRUE(pumpUntil({&a}, [&] {
    watch();
    return a.tick >= until;
  }, 20000)) << err();
  std::string left;
  for (const auto& s : strays) left += s + "; ";
  EXPECT_TRUE(strays.empty()) << "rats off the meadow: " << left;
  EXPECT_TRUE(a.eventsOfType("actor_damaged").empty()) << "a rat bit the hero in the village";
}

}  // namespace world_server_monsters_test
