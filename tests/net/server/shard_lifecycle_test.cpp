// Shards over their life: a failed shard's hand-over, tokens that stop
// validating, idle kicks, lingering transports, announcements, snapshots,
// a player's failing spell impact, the admin's grants and invisibility, and
// a join's return of the bag's surplus crystals to the account stash.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "core/world_sim_log.h"
#include "net/server/shard_economy_services.h"
#include "net/server/shard_fixture.h"
#include "save/account_stash_store.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_state.h"
#include "sim/combat/combat_uniques_recorder.h"
#include "sim/step/headless_world_sim_harness.h"

#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/lands.h"
#include "sim/quests/arena_authority.h"
#include "sim/residence.h"
#include "sim/waygate_authority.h"

namespace shard_handoff_test {

using namespace shard_fixture;

using ShardHandoffTest = ShardFixture;

TEST_F(ShardHandoffTest, AFailedShardIsReplacedAndItsPlayersMoveOver) {
  bool failNext = false;
  SimShardConfig c = config();
  c.crystalReturnsToStash = false;
  // The shard's clock fails once inside a tick, as a broken rule would throw.
  c.now = [&] {
    if (std::exchange(failNext, false)) throw std::runtime_error("clock broke");
    return nowMs;
  };
  shard = SimShard::create(c);
  server = std::make_unique<SimServer>(auth, shard);
  Client a = join("a");
  actor("a")->gold = 55;
  const std::string epoch = shard->simEpoch();
  auto old = shard;
  failNext = true;
  tick();
  ex.runUntilIdle();
  auto replacement = server->shard();
  ASSERT_NE(replacement, old);
  EXPECT_NE(replacement->simEpoch(), epoch);
  EXPECT_EQ(replacement->tick(), 0);
  // A co-op shard's crystals stay in the bag after a restart too: its stash is never saved.
  EXPECT_FALSE(replacement->config().crystalReturnsToStash);
  EXPECT_FALSE(server->isFailed("coop"));
  EXPECT_TRUE(a.link.isClosed());
  EXPECT_EQ(old->connectedPlayerCount(), 0);
  // The player comes back on the replacement, from its stored sheet.
  shard = replacement;
  Client back = join("a");
  EXPECT_EQ(back.inbox->ofType("sim_welcome").at(0).at("simEpoch").as_string(), replacement->simEpoch());
  ASSERT_TRUE(actor("a"));
  EXPECT_EQ(actor("a")->gold, 10);  // the restart dropped what was never checkpointed
  tick(3);
  EXPECT_EQ(replacement->tick(), 3);
}

}  // namespace shard_handoff_test

namespace shard_lifecycle_test {

using namespace shard_fixture;

using ShardLifecycleTest = ShardFixture;

TEST_F(ShardLifecycleTest, ATokenThatStopsValidatingEndsTheSession) {
  SimShardConfig c = config();
  c.validateSessions = true;
  shard = SimShard::create(c);
  server = std::make_unique<SimServer>(auth, shard);
  Client a = join("a");
  auto heartbeat = [&] { a.send(intent({{"type", "heartbeat"}})); };
  // Checked once a minute; valid for seven days.
  for (int i = 0; i < 3; ++i) {
    nowMs += 59000;
    heartbeat();
    tick();
  }
  EXPECT_FALSE(a.link.isClosed());
  nowMs += 604800LL * 1000;
  heartbeat();
  tick();
  EXPECT_TRUE(a.inbox->fatal("signed in on another device or session expired"));
  EXPECT_TRUE(a.link.isClosed());
  EXPECT_FALSE(actor("a"));
  EXPECT_EQ(sheets.loadAsService("acc-a", "a").get()->at("sheetRevision").as_int64(), 2);  // checkpointed on the way out
}

// A token whose signature still holds but whose session the account service
// ended (a logout) enters no world and ends the player's stay at its next
// check; a service that cannot answer refuses a hello but keeps a player in.
TEST_F(ShardLifecycleTest, ASessionTheServiceEndedIsRefusedAndEndsItsPlayer) {
  enum class Service { open, ended, away } service = Service::open;
  SimShardConfig c = config();
  c.validateSessions = true;
  c.sessionOpen = [&service](const std::string&) {
    if (service == Service::away)
      return engine::Future<bool>::error(std::make_exception_ptr(std::runtime_error("connection refused")));
    return engine::Future<bool>::value(service == Service::open);
  };
  shard = SimShard::create(c);
  server = std::make_unique<SimServer>(auth, shard);
  Client a = join("a");
  ASSERT_TRUE(actor("a"));
  service = Service::away;
  Client b = join("b");
  EXPECT_EQ(b.inbox->errors(), std::vector<std::string>{"account service unavailable"});
  EXPECT_FALSE(actor("b"));
  nowMs += 61000;
  a.send(intent({{"type", "heartbeat"}}));
  tick();
  EXPECT_FALSE(a.link.isClosed()) << "a service away ends no stay";
  service = Service::ended;
  Client again = join("b");
  EXPECT_TRUE(again.inbox->fatal("invalid token"));
  EXPECT_FALSE(actor("b"));
  nowMs += 61000;
  a.send(intent({{"type", "heartbeat"}}));
  tick();
  EXPECT_TRUE(a.inbox->fatal("signed in on another device or session expired"));
  EXPECT_TRUE(a.link.isClosed());
  EXPECT_FALSE(actor("a"));
}

// One player's chat flood reaches the others only up to the window's lines;
// the rest come back to him as "too_fast", and the next window speaks again.
TEST_F(ShardLifecycleTest, AChatFloodIsCutAtTheWindowsLines) {
  Client a = join("a");
  Client b = join("b");
  shard->world().upsertActorPose("chr-a", 101, 800, 800);
  shard->world().upsertActorPose("chr-b", 101, 816, 800);
  a.inbox->clear();
  b.inbox->clear();
  auto say = [&](int n) {
    for (int i = 0; i < n; ++i) a.send(intent({{"type", "chat"}, {"channel", "say"}, {"text", "spam"}}));
    tick();
  };
  auto count = [](const Client& c, const std::string& type) {
    const auto types = c.inbox->eventTypes();
    return std::count(types.begin(), types.end(), type);
  };
  say(SimShard::kMaxChatLines + 25);
  EXPECT_EQ(count(b, "chat"), SimShard::kMaxChatLines);
  EXPECT_EQ(count(a, "chat_rejected"), 25);
  nowMs += SimShard::kChatWindowMs;
  say(1);
  EXPECT_EQ(count(b, "chat"), SimShard::kMaxChatLines + 1) << "the next window speaks again";
}

TEST_F(ShardLifecycleTest, IdlePlayersAreWarnedThenKicked) {
  Client a = join("a");
  auto stayAlive = [&](int64_t ms) {
    for (int64_t t = 0; t < ms; t += 20000) {
      nowMs += 20000;
      a.send(intent({{"type", "heartbeat"}}));
      tick();
    }
  };
  stayAlive(840000);
  EXPECT_EQ(a.inbox->errors(),
            std::vector<std::string>{"You will be kicked for inactivity in 1 minute unless you move."});
  stayAlive(40000);
  EXPECT_EQ(a.inbox->errors().size(), 1u);  // warned once
  actor("a")->fightStatusRemaining = 30;
  stayAlive(40000);
  EXPECT_FALSE(a.link.isClosed());  // not while fighting
  actor("a")->fightStatusRemaining = 0;
  tick();
  EXPECT_TRUE(a.inbox->fatal("kicked after 15 minutes without moving"));
  EXPECT_FALSE(actor("a"));
}

TEST_F(ShardLifecycleTest, AClosedTransportLingersUntilTheSilentExpiry) {
  Client a = join("a");
  Client b = join("b");
  a.link.close();
  ex.runUntilIdle();
  ASSERT_TRUE(actor("a"));
  for (int i = 0; i < 120; ++i) {  // 6 s: lost, not yet expired
    b.send(intent({{"type", "heartbeat"}}));
    tick();
  }
  EXPECT_TRUE(actor("a")->connectionLost);
  EXPECT_FALSE(actor("b")->connectionLost);
  for (int i = 0; i < 500; ++i) {
    b.send(intent({{"type", "heartbeat"}}));
    tick();
  }
  EXPECT_FALSE(actor("a"));
  EXPECT_TRUE(actor("b"));
  // A client that never said hello goes at once.
  Client c = open("c");
  c.link.close();
  ex.runUntilIdle();
  EXPECT_EQ(shard->connectedPlayerCount(), 1);
}

TEST_F(ShardLifecycleTest, ReadyAnnouncesThePlayerToTheOthers) {
  Client a = join("a");
  Client b = join("b", /*ready=*/false);
  a.inbox->clear();
  b.send(bj::object{{"t", "sim_ready"}});
  ex.runUntilIdle();
  ASSERT_EQ(a.inbox->eventTypes(), std::vector<std::string>{"actor_joined"});
  const auto joined = a.inbox->ofType("sim_events")[0].at("events").as_array()[0].as_object();
  EXPECT_EQ(joined.at("actorId").as_string(), "chr-b");
  EXPECT_EQ(joined.at("toX").as_int64(), 101);
  EXPECT_EQ(joined.at("toY").as_int64(), 107);
  const auto snap = b.inbox->ofType("sim_snapshot").back();
  EXPECT_EQ(snap.at("snapshotReason").as_string(), "ready");
  ASSERT_EQ(snap.at("players").as_array().size(), 1u);
  EXPECT_EQ(snap.at("players").as_array()[0].as_object().at("actorId").as_string(), "chr-a");
}

TEST_F(ShardLifecycleTest, SnapshotsShowOthersLookAndLoadoutAndTheWorldsBots) {
  Client a = join("a");
  Client b = join("b");
  HeadlessActor bot(std::string(HeadlessDungeonState::kVirtualPlayerPrefix) + "1", actor("a")->floorId,
                    actor("a")->worldX + 16, actor("a")->worldY);
  bot.name.clear();
  shard->world().addActor(bot);
  actor("b")->invisible = true;
  a.inbox->clear();
  a.send(bj::object{{"t", "sim_refresh"}, {"snapshotReason", "manual_refresh"}});
  ex.runUntilIdle();
  const auto snap = a.inbox->ofType("sim_snapshot").back();
  // The invisible player is left out of both lists; the bot is named "[Bot]".
  ASSERT_EQ(snap.at("players").as_array().size(), 1u);
  const auto& shown = snap.at("players").as_array()[0].as_object();
  EXPECT_EQ(shown.at("actorId").as_string(), bot.id);
  EXPECT_EQ(shown.at("name").as_string(), "[Bot]");
  EXPECT_TRUE(snap.at("onlinePlayers").as_array().empty());

  actor("b")->invisible = false;
  a.inbox->clear();
  a.send(bj::object{{"t", "sim_refresh"}, {"snapshotReason", "manual_refresh"}});
  tick(12);  // a second refresh of the kind is served a few ticks later
  ASSERT_FALSE(a.inbox->ofType("sim_snapshot").empty());
  const auto again = a.inbox->ofType("sim_snapshot").back();
  ASSERT_EQ(again.at("players").as_array().size(), 2u);
  const auto& player = again.at("players").as_array()[0].as_object();
  EXPECT_EQ(player.at("actorId").as_string(), "chr-b");
  for (const char* key : {"appearance", "weaponItemId", "secondaryWeaponItemId", "headEnhanceLevel",
                          "bodyEnhanceLevel", "uniqueArmorCarried", "uniqueEquippedCount", "stalk", "nightDash",
                          "reputation"}) {
    EXPECT_TRUE(player.contains(key)) << key;
  }
  EXPECT_TRUE(player.at("weaponItemId").is_null()) << "an empty hand";
  EXPECT_EQ(player.at("reputation").as_string(), "peaceful");
  const auto& listed = again.at("onlinePlayers").as_array()[0].as_object();
  EXPECT_TRUE(listed.contains("appearance"));
  EXPECT_FALSE(listed.contains("weaponItemId")) << "the roster names only what is worn";
}

// A queued spell impact that fails in the shard's step ends its caster's
// session, as any other fault of one player's work does; the other
// player's impact of that step lands and its session goes on.
TEST_F(ShardLifecycleTest, AFailingQueuedImpactEndsOnlyItsCastersSession) {
  SpellBalanceData::loadFromJsonString(R"({"spells": [{"id": 9069, "manaCost": 5, "range": 7, "areaRadius": 1,
                                           "power": {"flatDamageMin": 30, "flatDamageMax": 30}}]})");
  struct Reset {
    ~Reset() { SpellBalanceData::reset(); }
  } reset;
  Client a = join("a"), b = join("b");
  HeadlessDungeonState& w = shard->world();
  CombatUniquesOver u(shard->harness().combatPorts().combatState()->uniques);
  ASSERT_TRUE(u.replaced());
  // The damage rule breaks for one player, as a rule with a bug would.
  u.give().scaleDamageDealt = [real = u.replaced()](const HeadlessActor& attacker, int64_t d) -> int64_t {
    if (attacker.id == "chr-a") throw std::runtime_error("damage rule failed");
    return real->scaleDamageDealt(attacker, d);
  };
  std::map<std::string, int64_t> victims;
  for (const auto& [id, dx] : {std::pair{"chr-a", 3}, std::pair{"chr-b", -3}}) {
    const HeadlessActor& caster = *w.actorState(id);
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = caster.floorId;
    s.tileX = caster.tileX() + dx;
    s.tileY = caster.tileY();
    s.hp = 1000;
    s.ai = MonsterAiType::idle;
    victims[id] = w.spawnMonster(s);
    CastSpellIntent pillar;
    pillar.actorId = id;
    pillar.spellId = 9069;
    pillar.centerTileX = s.tileX;
    pillar.centerTileY = s.tileY;
    pillar.element = "fire";
    w.spells.impacts.queue(pillar, 0.05);
  }
  tick();
  EXPECT_TRUE(a.inbox->fatal("server error; your session was logged out")) << testing::PrintToString(a.inbox->errors());
  EXPECT_TRUE(a.link.isClosed());
  EXPECT_FALSE(actor("a"));
  EXPECT_FALSE(b.link.isClosed());
  EXPECT_TRUE(b.inbox->errors().empty());
  EXPECT_LT(w.monster(victims["chr-b"])->hp, 1000) << "the other pillar landed";
  EXPECT_EQ(w.monster(victims["chr-a"])->hp, 1000);
}

}  // namespace shard_lifecycle_test

namespace shard_admin_test {

using namespace shard_fixture;

using ShardAdminTest = ShardFixture;

TEST_F(ShardAdminTest, AVyreGrantGoesToTheAccountServiceOnlyForAnAdmin) {
  int calls = 0;
  SimShardConfig c = config();
  c.vyreGrant = [&](const AdminVyreGrant::Request& request, AdminVyreGrant::Done done) {
    ++calls;
    AdminVyreGrantReceipt r;
    r.targetAccountId = "acc-b";
    r.characterName = "Hero";
    r.amount = request.amount;
    r.vyreCoins = 500 + request.amount;
    done(r, nullptr);
  };
  shard = SimShard::create(c);
  server = std::make_unique<SimServer>(auth, shard);
  Client a = join("a");
  Client b = join("b");
  a.inbox->clear();
  std::vector<std::string> lines;
  auto previous = WorldSimLog::setSink([&](const std::string& line) {
    if (line.find("admin grantvyre") != std::string::npos) lines.push_back(line);
  });
  const bj::object grant = intent({{"type", "chat"}, {"text", "/grantvyre Hero 25"}});
  a.send(grant);
  ex.runUntilIdle();
  EXPECT_EQ(calls, 0);  // no admin right: refused before any call
  ASSERT_EQ(a.inbox->eventTypes(), std::vector<std::string>{"chat_rejected"});
  EXPECT_EQ(a.inbox->ofType("sim_events")[0].at("events").as_array()[0].as_object().at("reason").as_string(),
            "admin_only");
  // Whoever places the actor sets the right; a sheet never can.
  actor("a")->admin = true;
  a.inbox->clear();
  a.send(grant);
  ex.runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(actor("b")->vyreCoins, 525);
  EXPECT_FALSE(a.inbox->eventTypes().empty());
  // The receiving player is told at once.
  const auto bTypes = b.inbox->eventTypes();
  EXPECT_NE(std::find(bTypes.begin(), bTypes.end(), "vyre_coins_granted"), bTypes.end());
  WorldSimLog::setSink(previous);
  // One audit line per try, with the outcome; the text is quoted as JSON.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("command=\"/grantvyre Hero 25\" outcome=admin_only"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("outcome=granted to acc-b"), std::string::npos) << lines[1];
}

TEST_F(ShardAdminTest, InvisibilityIsAnnouncedToTheOthersOnly) {
  Client admin = join("adm");
  Client other = join("o");
  actor("adm")->admin = true;
  admin.inbox->clear();
  other.inbox->clear();
  admin.send(intent({{"type", "chat"}, {"text", "/invisible"}}));
  ex.runUntilIdle();
  ASSERT_TRUE(actor("adm")->invisible);
  EXPECT_EQ(other.inbox->eventTypes(), std::vector<std::string>{"actor_left"});
  for (const auto& t : admin.inbox->eventTypes()) EXPECT_NE(t, "actor_left");
  other.inbox->clear();
  admin.send(intent({{"type", "chat"}, {"text", "/invisible off"}}));
  ex.runUntilIdle();
  EXPECT_FALSE(actor("adm")->invisible);
  EXPECT_EQ(other.inbox->eventTypes(), std::vector<std::string>{"actor_joined"});
}

}  // namespace shard_admin_test

namespace shard_crystal_return_test {

using namespace shard_fixture;

constexpr int64_t kCrystal = 9600;
constexpr int64_t kFiller = 5301;

class CrystalReturnTest : public ShardFixture {
 protected:
  MemoryAccountStashStore stashes;

  void SetUp() override {}
  void start(bool returnsToStash) {
    SimShardConfig c = config();
    c.crystalReturnsToStash = returnsToStash;
    c.servicesForWorld = [this](HeadlessDungeonState& world) -> std::unique_ptr<ShardAccountServices> {
      return std::make_unique<ShardEconomyServices>(world, stashes, ShardEconomyServices::Options{.sheets = &sheets});
    };
    shard = SimShard::create(c);
    server = std::make_unique<SimServer>(auth, shard);
  }
  // 25 rows fill the bag; past it two crystals and one other row.
  static bj::object overfullSheet() {
    bj::object sheet = sheetAt(1);
    bj::array bag;
    for (int i = 0; i < 25; ++i) bag.push_back(bj::object{{"itemClassId", kFiller}, {"count", 1}});
    bag.push_back(bj::object{{"itemClassId", kCrystal}, {"count", 2}});
    bag.push_back(bj::object{{"itemClassId", kFiller}, {"count", 1}});
    sheet["inventory"] = std::move(bag);
    return sheet;
  }
  int64_t stashedCrystals(const std::string& characterId) {
    auto f = stashes.load("acc-" + characterId);
    ex.runUntilIdle();
    const AccountStashSnapshot stash = f.get();
    int64_t n = 0;
    const bj::value* tabs = stash.object.object().if_contains("tabs");
    for (const auto& tab : tabs ? tabs->as_array() : bj::array{})
      for (const auto& slot : tab.as_object().at("slots").as_array())
        if (slot.is_object() && slot.as_object().contains("itemClassId") &&
            slot.as_object().at("itemClassId").to_number<int64_t>() == kCrystal)
          n += slot.as_object().at("count").to_number<int64_t>();
    return n;
  }
};

TEST_F(CrystalReturnTest, AJoinReturnsSurplusCrystalsToTheStashOnlyWhereItIsKept) {
  struct Case {
    const char* characterId;
    bool returnsToStash;  // off on a co-op shard
    size_t bagRows;
    int64_t stashed;
  };
  const Case cases[] = {{"world", true, 26, 2}, {"coop", false, 27, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characterId);
    start(c.returnsToStash);
    seed(c.characterId, overfullSheet());
    Client client = join(c.characterId);
    ASSERT_TRUE(client.inbox->errors().empty());
    const HeadlessActor* a = actor(c.characterId);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->inventory.size(), c.bagRows);
    EXPECT_EQ(a->inventory.back().itemClassId, kFiller) << "other rows past the bag stay";
    int64_t inBag = 0;
    for (const auto& row : a->inventory) inBag += row.itemClassId == kCrystal ? row.count : 0;
    EXPECT_EQ(inBag + c.stashed, 2) << "no crystal lost or copied";
    EXPECT_EQ(stashedCrystals(c.characterId), c.stashed);
  }
}

}  // namespace shard_crystal_return_test
