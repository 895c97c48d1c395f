// Sessions on a shard through in-process links: the dispatch before and
// after a hello, admission, intents, delivery by audience, catch-up,
// invisibility, logout and checkpoints.
#include <algorithm>

#include "core/world_sim_log.h"
#include "net/server/shard_fixture.h"

#include "sim/combat/combat_timers.h"
#include "sim/combat/death_consequences.h"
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

namespace shard_session_test {

using namespace shard_fixture;

using ShardSessionTest = ShardFixture;

// Errors come back in sending order, so the expected list also pins which frames stay silent. The
// four frames ahead of the one without a type draw a single "send sim_hello first" between them,
// and the numeric type draws nothing. None of these errors ends the connection, since the same
// link is welcomed further down.
TEST_F(ShardSessionTest, DispatchBeforeAndAfterTheHello) {
  Client c = open("c1");
  c.send(intent({{"type", "heartbeat"}}));
  c.send(bj::object{{"t", "sim_ready"}});
  c.send(bj::object{{"t", "sim_checkpoint"}});
  c.send(bj::object{{"t", "sim_logout"}});
  c.send(bj::object{{"noT", 1}});
  c.send(bj::object{{"t", 5}});  // a number: only a log line
  c.send(bj::object{{"t", "sim_teleport"}});
  c.send(bj::object{{"t", "sim_social_request"}});
  ex.runUntilIdle();
  EXPECT_EQ(c.inbox->errors(),
            (std::vector<std::string>{"send sim_hello first", "unknown message: null", "unknown message: sim_teleport",
                                      "send sim_hello first"}));
  // The sheet has to be stored before the hello goes out; a hello for a character without one is
  // refused as "character not found", as the next test shows.
  seed("c1");
  c.send(hello("c1"));
  ex.runUntilIdle();
  ASSERT_EQ(c.inbox->ofType("sim_welcome").size(), 1u);
  const auto welcome = c.inbox->ofType("sim_welcome")[0];
  EXPECT_EQ(welcome.at("actorId").as_string(), "chr-c1");
  EXPECT_EQ(welcome.at("shardId").as_string(), "coop");
  EXPECT_EQ(welcome.at("minClientSimVersion").as_int64(), 1);
  // The epoch's value is not fixed, so its length of eight characters is all that is compared.
  EXPECT_EQ(welcome.at("simEpoch").as_string().size(), 8u);
  c.inbox->clear();
  // The inbox was cleared just before, so the checks below see the answer to the repeated hello
  // alone: a plain error, no second welcome, and the running session left as it is.
  c.send(hello("c1"));
  ex.runUntilIdle();
  EXPECT_EQ(c.inbox->errors(), std::vector<std::string>{"hello already sent"});
  EXPECT_FALSE(c.inbox->fatal("hello already sent"));
  EXPECT_TRUE(c.inbox->ofType("sim_welcome").empty());
}

// Each row spoils one thing in a hello that would otherwise be accepted, so the error can be put
// down to that one change. The rows share the seeded character c1, and a refused hello must leave
// no trace that would affect the row after it.
TEST_F(ShardSessionTest, HelloVersionsAndTokensAreCheckedFirst) {
  seed("c1");
  const struct {
    const char* what;
    // Edits a valid hello in place, just before it is sent.
    std::function<void(bj::object&)> change;
    const char* error;
    // Whether the error must be marked fatal. An absent token and an empty character id are the
    // two refusals here that are not; outdated versions, bad tokens and an unknown character are.
    bool fatal;
  } cases[] = {
      {"version 0", [](bj::object& h) { h["clientSimVersion"] = 0; }, "Update the app to join this world.", true},
      {"version 1.5", [](bj::object& h) { h["clientSimVersion"] = 1.5; }, "Update the app to join this world.", true},
      {"version as text", [](bj::object& h) { h["clientSimVersion"] = "1"; }, "Update the app to join this world.", true},
      {"no version", [](bj::object& h) { h.erase("clientSimVersion"); }, "Update the app to join this world.", true},
      {"no token", [](bj::object& h) { h.erase("token"); }, "token required", false},
      {"no character", [](bj::object& h) { h["characterId"] = ""; }, "characterId required", false},
      {"a third token part", [](bj::object& h) { h["token"] = std::string(h["token"].as_string()) + ".x"; },
       "invalid token", true},
      {"padding added",
       [](bj::object& h) {
         // Puts "=" at the end of the first token part, so "abc.def" would become "abc=.def". A
         // lenient decoder might read both spellings as the same bytes; the token must still be
         // refused.
         std::string t(h["token"].as_string());
         h["token"] = t.insert(t.find('.'), "=");
       },
       "invalid token", true},
      {"a signature byte changed",
       [](bj::object& h) {
         // The last character becomes 'A', or 'B' when it was 'A' already, so the text differs
         // from the issued token whatever that token ended in.
         std::string t(h["token"].as_string());
         t.back() = t.back() == 'A' ? 'B' : 'A';
         h["token"] = t;
       },
       "invalid token", true},
      {"another world's token",
       [](bj::object& h) { h["token"] = AccountAuth("other").issueToken("acc-c1", "s"); }, "invalid token", true},
      {"a character of no sheet", [](bj::object& h) { h["characterId"] = "ghost"; }, "character not found", true},
  };
  // Every row gets a connection of its own, because a fatal error in one row must not decide the
  // outcome of the next.
  for (const auto& k : cases) {
    Client c = open("c1");
    bj::object h = hello("c1");
    k.change(h);
    c.send(h);
    ex.runUntilIdle();
    // The whole list is compared, so a hello with one fault must give exactly one error and not a
    // trail of follow-up errors.
    ASSERT_EQ(c.inbox->errors(), std::vector<std::string>{k.error}) << k.what;
    EXPECT_EQ(c.inbox->fatal(k.error), k.fatal) << k.what;
    EXPECT_EQ(shard->connectedPlayerCount(), 0) << k.what;
    // The version refusals also carry a machine-readable code and the lowest accepted version, 1,
    // so a client can react without parsing the message text.
    if (std::string(k.error) == "Update the app to join this world.") {
      EXPECT_EQ(c.inbox->ofType("sim_error")[0].at("minClientSimVersion").as_int64(), 1);
      EXPECT_EQ(c.inbox->ofType("sim_error")[0].at("code").as_string(), "client_update_required");
    }
  }
  EXPECT_EQ(shard->world().actors.size(), 0u);  // nothing was touched
}

// A new character's chosen land is settled by the world on its first entry,
// so that it stands where its client drew it (the client settles its own save
// with the same rules); a land it may not choose leaves it at the default home.
TEST_F(ShardSessionTest, ANewCharactersStartingLandIsSettledOnJoin) {
  // The expected place is taken from the same authority the world uses, not written out as
  // numbers. The assertion after it keeps the first row meaningful: if this home lay on floor 101,
  // a join that ignored the chosen land would pass on the floor check.
  const RespawnDestination niflheim = WaygateAuthority::landHome(*Lands::byId("niflheim"));
  ASSERT_NE(niflheim.floorId, 101);
  // Four players fill the default world, as the full-world test below shows, and this test keeps
  // five in it at once. The capacity is set before the server is started again.
  capacity = 8;  // every case stays in the world
  startServer();
  // The rows separate place from flag. "mainland" ends at the default home yet counts as a choice,
  // the unknown "atlantis" ends there without one, and n4, which had chosen before, keeps its flag
  // while its new request for niflheim is ignored.
  const struct {
    const char* character;
    std::optional<std::string> land;
    bool alreadyChosen;
    int64_t floorId, tileX, tileY;
    bool chosen;
  } cases[] = {
      {"n1", "niflheim", false, niflheim.floorId, niflheim.x, niflheim.y, true},
      {"n2", "mainland", false, 101, 101, 107, true},
      {"n3", "atlantis", false, 101, 101, 107, false},
      {"n4", "niflheim", true, 101, 101, 107, true},
      {"n5", std::nullopt, false, 101, 101, 107, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    bj::object sheet = sheetAt(1);
    // Marks the stored character as having chosen already, so the land named in the hello must not
    // move it.
    if (c.alreadyChosen) sheet["storyFlags"] = bj::object{{std::string(Residence::kChosenFlag), true}};
    seed(c.character, sheet);
    Client client = open(c.character);
    bj::object h = hello(c.character);
    // A row without a land leaves the field out altogether; it does not send an empty one.
    if (c.land) h["startingLandId"] = *c.land;
    client.send(h);
    ex.runUntilIdle();
    ASSERT_EQ(client.inbox->ofType("sim_welcome").size(), 1u) << bj::serialize(client.inbox->messages.back());
    const HeadlessActor* a = actor(c.character);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->floorId, c.floorId);
    EXPECT_EQ(a->tileX(), c.tileX);
    EXPECT_EQ(a->tileY(), c.tileY);
    EXPECT_EQ(a->storyFlags.isTrue(std::string(Residence::kChosenFlag)), c.chosen);
    // The login snapshot that follows tells the client the same floor.
    const auto snapshots = client.inbox->ofType("sim_snapshot");
    ASSERT_FALSE(snapshots.empty());
    EXPECT_EQ(snapshots.front().at("actor").as_object().at("floorId").as_int64(), c.floorId);
  }
}

// A takeover moves the live actor to the new connection. The old link gets a fatal error and is
// closed, while the player count stays at one.
TEST_F(ShardSessionTest, ASecondLoginTakesTheCharacterOver) {
  Client first = join("c1");
  // Health and position are changed on the live actor alone. Finding 37 and tile 120 after the
  // second login shows that the character in the world was carried on and not rebuilt from an
  // older sheet.
  actor("c1")->hp = 37;
  shard->world().upsertActorPose("chr-c1", 101, 16 * 120, 16 * 110);
  Client second = join("c1");
  EXPECT_TRUE(first.inbox->fatal("character session replaced by another login"));
  EXPECT_TRUE(first.link.isClosed());
  EXPECT_FALSE(second.link.isClosed());
  EXPECT_EQ(shard->connectedPlayerCount(), 1);
  ASSERT_TRUE(actor("c1"));
  EXPECT_EQ(actor("c1")->hp, 37);
  EXPECT_EQ(actor("c1")->worldX, 16 * 120);
  // The takeover kept the lease, which still renews.
  EXPECT_EQ(leases.stored("c1")->fencingToken, 1);
}

// The client keeps no codex: the login hands back the stored one (without a
// sound, as no recipe was just learned), and a character that knows none is
// sent nothing.
TEST_F(ShardSessionTest, ALoginAnswersTheStoredCodex) {
  bj::object sheet = sheetAt(1);
  // Stored out of order on purpose: the login must answer with the ids sorted, 800 before 803.
  sheet["forgeCodex"] = bj::array{803, 800};
  seed("c1", sheet);
  Client c = join("c1");
  // The codex may sit in any batch of the login, so all of them are searched, and the size check
  // below then also rules out a second copy.
  std::vector<bj::object> codex;
  for (const auto& b : c.inbox->ofType("sim_events"))
    for (const auto& e : b.at("events").as_array())
      if (e.as_object().at("type").as_string() == "forge_codex") codex.push_back(e.as_object());
  ASSERT_EQ(codex.size(), 1u);
  EXPECT_EQ(codex[0].at("actorId").as_string(), "chr-c1");
  EXPECT_EQ(bj::value_to<std::vector<int64_t>>(codex[0].at("recipeIds")), (std::vector<int64_t>{800, 803}));
  EXPECT_FALSE(codex[0].contains("learnedRecipeId"));

  // This character's sheet has no codex entry. The event must be absent altogether, not sent with
  // an empty list.
  Client fresh = join("c2");
  const auto types = fresh.inbox->eventTypes();
  EXPECT_EQ(std::count(types.begin(), types.end(), "forge_codex"), 0);
}

// A shard's world runs the rules a solo world runs: a reborn player's
// death there costs experience and a tenth of the purse, and the worn-item
// answers of the hit and heal rules are in place.
TEST_F(ShardSessionTest, AShardWorldRunsTheSoloWorldsDeathAndItemRules) {
  Client c = join("c1");
  HeadlessDungeonState& w = shard->world();
  // The death rule is dereferenced further down, so the test has to stop here if the shard did not
  // install one.
  ASSERT_TRUE(w.rules.death);
  EXPECT_TRUE(w.rules.vitals);
  HeadlessActor* a = actor("c1");
  ASSERT_TRUE(a);
  // The penalty checked here is the one for a reborn player, so the rebirth count is set first.
  // Experience and gold are given round amounts that can be seen to shrink.
  a->rebirths = 1;
  a->experience = 50000;
  a->gold = 1000;
  // The rule is applied directly, without staging a fight, but with the rule object taken from the
  // shard's own world. The outcome therefore depends on what the shard set up.
  const SimEvents events = DeathConsequencesAuthority::applyNormalPlayerDeath(w, *a, std::nullopt, *w.rules.death);
  bool lost = false, dropped = false;
  for (const auto& e : events) {
    lost |= eventAs<ExperienceLostEvent>(e) != nullptr;
    dropped |= eventAs<GoldDroppedOnDeathEvent>(e) != nullptr;
  }
  EXPECT_TRUE(lost);
  EXPECT_TRUE(dropped);
  // The experience loss is checked only for its direction, while the purse is exact: a tenth of
  // 1000 is 100, which leaves 900.
  EXPECT_LT(a->experience, 50000);
  EXPECT_EQ(a->gold, 900);
}

// Four characters fill the world. A fifth is told its place in the queue and when to retry, while
// a character already inside can log in again, because a takeover uses the place it already holds.
TEST_F(ShardSessionTest, AFullWorldQueuesNewAccountsButNeverATakeover) {
  std::vector<Client> clients;
  for (const char* id : {"a", "b", "c", "d"}) clients.push_back(join(id));
  Client late = open("e");
  seed("e");
  late.send(hello("e"));
  ex.runUntilIdle();
  ASSERT_EQ(late.inbox->ofType("sim_error").size(), 1u);
  const auto queued = late.inbox->ofType("sim_error")[0];
  EXPECT_EQ(queued.at("code").as_string(), "login_queued");
  EXPECT_EQ(queued.at("message").as_string(), "world is full");
  EXPECT_EQ(queued.at("queuePosition").as_int64(), 1);
  EXPECT_EQ(queued.at("retryAfterMs").as_int64(), 15000);
  // The world is still full and "e" has been turned away, yet "b" gets a welcome and no error. The
  // count of four below shows that its old connection was replaced and not added to.
  Client again = join("b");
  EXPECT_TRUE(again.inbox->errors().empty());
  EXPECT_EQ(again.inbox->ofType("sim_welcome").size(), 1u);
  EXPECT_EQ(shard->connectedPlayerCount(), 4);
  // Another character of a connected account is refused, the first untouched.
  seed("a2", sheetAt(1));
  // The fixture gives each character its own account (c1 belongs to acc-c1), so a second character
  // of acc-a has to be saved by hand. The expected revision is 0 because nothing is stored for it
  // yet.
  auto f = sheets.save("acc-a", "a3", 0, sheetAt(1));
  ex.runUntilIdle();
  Client sameAccount = open("a3");
  bj::object h = hello("a3");
  // The token must name acc-a, the account that owns the sheet and is already connected through
  // "a".
  h["token"] = auth.issueToken("acc-a", "s-x");
  sameAccount.send(h);
  ex.runUntilIdle();
  // The world is also full at this point, yet the answer names the account and not the queue.
  EXPECT_EQ(sameAccount.inbox->errors(), std::vector<std::string>{"player already logged in for this account"});
  EXPECT_FALSE(clients[0].link.isClosed());
}

// The shard decides which actor an intent moves, whatever the message claims: a foreign actorId
// does not steer another player, and a false origin does not carry the sender away.
TEST_F(ShardSessionTest, IntentsRunForTheConnectionsOwnActor) {
  Client a = join("a");
  Client b = join("b");
  const double bx = actor("b")->worldX;
  // The step names chr-b but is sent by "a". After ten ticks, half a second, "b" must not have
  // moved and "a" must have left its starting tile 101 eastwards; a tile is 16 world units wide.
  a.send(intent({{"type", "move_start"}, {"actorId", "chr-b"}, {"floorId", 101}, {"fromX", 101}, {"fromY", 107},
                 {"dirX", 1}, {"dirY", 0}}));
  tick(10);
  EXPECT_EQ(actor("b")->worldX, bx);
  EXPECT_GT(actor("a")->worldX, 16 * 101);
  a.inbox->clear();
  // Four refusals, answered in order. The first two types are known but closed to clients, the
  // third has text where an intent object belongs, and the last has a type nobody knows.
  a.send(intent({{"type", "grant_experience"}, {"amount", 1000000}}));
  a.send(intent({{"type", "sync_combat_sheet"}}));
  a.send(bj::object{{"t", "sim_intent"}, {"intent", "x"}});
  a.send(intent({{"type", "no_such_intent"}}));
  ex.runUntilIdle();
  EXPECT_EQ(a.inbox->errors(),
            (std::vector<std::string>{"intent not allowed", "intent not allowed", "missing intent", "unknown intent"}));
  EXPECT_EQ(actor("a")->experience, 0);
  // A move claiming a far-away origin does not carry the actor there.
  const double ax = actor("a")->worldX;
  // The claimed origin, tile 180, would be world position 2880. After five ticks the actor must
  // have gained less than five tiles (80 units) in x and still be above tile row 120, so it went
  // on from where it really stood.
  a.send(intent({{"type", "move_start"}, {"floorId", 101}, {"fromX", 180}, {"fromY", 180}, {"dirX", 1}, {"dirY", 0}}));
  tick(5);
  EXPECT_LT(actor("a")->worldX, ax + 16 * 5);
  EXPECT_LT(actor("a")->worldY, 16 * 120);
}

// Between the welcome and sim_ready a session is admitted but not yet playing. Its intents are
// dropped without an error, except for the heartbeat, which is answered.
TEST_F(ShardSessionTest, BeforeReadyOnlyAHeartbeatIsAnswered) {
  Client c = join("c1", /*ready=*/false);
  c.inbox->clear();
  // Silence is the expected result here: not even an error comes back, so a client that sends a
  // move too early is not told that it was dropped.
  c.send(intent({{"type", "move_start"}, {"floorId", 101}, {"fromX", 101}, {"fromY", 107}, {"dirX", 1}, {"dirY", 0}}));
  ex.runUntilIdle();
  EXPECT_TRUE(c.inbox->messages.empty());
  c.send(intent({{"type", "heartbeat"}}));
  ex.runUntilIdle();
  ASSERT_EQ(c.inbox->ofType("sim_events").size(), 1u);
  EXPECT_EQ(c.inbox->eventTypes(), std::vector<std::string>{"heartbeat_ack"});
  c.send(bj::object{{"t", "sim_ready"}});
  // A repeated ready must not cost a second snapshot. The inbox was last cleared before the first
  // intent, so the count below covers everything since then.
  c.send(bj::object{{"t", "sim_ready"}});
  ex.runUntilIdle();
  EXPECT_EQ(c.inbox->ofType("sim_snapshot").size(), 1u);  // the second ready is ignored
}

// The first request is answered at once, and later ones within a second are folded into a single
// answer when that second is over. On the test's clock: 0 ms answered, 300 ms five requests, 900
// ms still quiet, 1100 ms one answer for all five.
TEST_F(ShardSessionTest, CombatStateRequestsAreCoalesced) {
  Client c = join("c1");
  c.inbox->clear();
  // One answer may hold several combat_state events, so the test does not assume a number: it
  // counts what the first answer brought and then compares in multiples of it.
  auto combatStates = [&] {
    int n = 0;
    for (const auto& t : c.inbox->eventTypes()) n += t == "combat_state";
    return n;
  };
  c.send(intent({{"type", "request_combat_state"}}));
  ex.runUntilIdle();
  const int first = combatStates();
  EXPECT_GE(first, 1);
  nowMs += 300;
  for (int i = 0; i < 5; ++i) c.send(intent({{"type", "request_combat_state"}}));
  ex.runUntilIdle();
  EXPECT_EQ(combatStates(), first);
  for (int i = 0; i < 12; ++i) tick();  // 300 + 600 ms: still inside the second
  EXPECT_EQ(combatStates(), first);
  for (int i = 0; i < 4; ++i) tick();  // past 1 s since the first
  EXPECT_EQ(combatStates(), 2 * first);
  // Two more seconds without a request bring nothing, which shows that the five requests left a
  // single answer waiting and not a row of them.
  for (int i = 0; i < 40; ++i) tick();
  EXPECT_EQ(combatStates(), 2 * first);
}

// Counts the saves that reach the store; `beforeSave` runs ahead of one.
class CountingSheets : public MemoryCharacterSheetStore {
 public:
  // Counts attempts, including those the store then refuses and those made from within the hook.
  int saves = 0;
  // Runs once, ahead of the next save, and is then gone; set it again for another run.
  std::function<void()> beforeSave;
  engine::Future<void> save(const std::string& a, const std::string& c, int64_t expected, const Sheet& s) override {
    ++saves;
    // The hook is taken out of the member before it is called. The hook in the test below saves
    // through this same object, and with the member still set that inner save would call the hook
    // again without end.
    if (auto hook = std::exchange(beforeSave, nullptr)) hook();
    return MemoryCharacterSheetStore::save(a, c, expected, s);
  }
};

// Follows the sheet's revision from 7 to 10: the periodic save makes 8, another writer makes 9 and
// causes the conflict, and the client's own request makes 10.
TEST_F(ShardSessionTest, CheckpointsEvery200TicksWithCompareAndSet) {
  CountingSheets counting;
  // The shard takes its store from its configuration, so shard and server are rebuilt around the
  // counting one, the shard first because the server is given it. The sheet then goes straight
  // into that store at revision 7.
  SimShardConfig c = config();
  c.sheets = &counting;
  shard = SimShard::create(c);
  server = std::make_unique<SimServer>(auth, shard);
  ASSERT_FALSE(counting.save("acc-c1", "c1", 0, sheetAt(7)).hasError());
  Client cl = open("c1");
  cl.send(hello("c1"));
  ex.runUntilIdle();
  cl.send(bj::object{{"t", "sim_ready"}});
  ex.runUntilIdle();
  // Taken after the login, so that saves made on the way in do not disturb the count.
  const int before = counting.saves;
  // Pins the interval from both sides: no save in 199 ticks, one on the 200th, and none on the
  // tick after it.
  tick(199);
  EXPECT_EQ(counting.saves, before);
  tick();
  EXPECT_EQ(counting.saves, before + 1);
  EXPECT_EQ(counting.loadAsService("acc-c1", "c1").get()->at("sheetRevision").as_int64(), 8);
  tick();
  EXPECT_EQ(counting.saves, before + 1);
  // Another writer stores revision 9 between the checkpoint's read and write.
  counting.beforeSave = [&] {
    auto other = counting.loadAsService("acc-c1", "c1").get().value();
    other["sheetRevision"] = 9;
    other["gold"] = 999;
    ASSERT_FALSE(counting.save("acc-c1", "c1", 8, other).hasError());
  };
  // The checkpoint finishes on the executor, so its outcome is read after the executor has run
  // idle.
  auto outcome = shard->checkpoint(shard->connections()[0]);
  ex.runUntilIdle();
  EXPECT_EQ(outcome.get(), CheckpointOutcome::casConflict);
  EXPECT_EQ(counting.loadAsService("acc-c1", "c1").get()->at("gold").as_int64(), 999);
  EXPECT_EQ(counting.loadAsService("acc-c1", "c1").get()->at("sheetRevision").as_int64(), 9);
  // A client's own request is answered.
  cl.inbox->clear();
  // The conflict does not block later saves. This request builds on the other writer's revision 9
  // and stores 10.
  cl.send(bj::object{{"t", "sim_checkpoint"}});
  ex.runUntilIdle();
  EXPECT_EQ(cl.inbox->ofType("sim_checkpoint_ack").size(), 1u);
  EXPECT_EQ(counting.loadAsService("acc-c1", "c1").get()->at("sheetRevision").as_int64(), 10);
}

// One call is given events with different audiences. A step goes to everyone but its sender, a
// departure to both players, and a heartbeat answer to the sender alone. Each receiver gets its
// two events in two batches, in their original order.
TEST_F(ShardSessionTest, EventsGoOutByAudienceInNumberedBatches) {
  Client a = join("a");
  Client b = join("b");
  a.inbox->clear();
  b.inbox->clear();
  // Connections are listed in the order of joining, so the first is "a". Its id tells the shard
  // whose intent caused the events.
  const int64_t aId = shard->connections()[0]->clientId;
  shard->deliverIntentEvents(
      {makeEvent(MoveStartedEvent{.actorId = "chr-a", .floorId = 101}), makeEvent(ActorLeftEvent{.actorId = "chr-x"}),
       makeEvent(HeartbeatAckEvent{.actorId = "chr-a"})},
      aId);
  auto aBatches = a.inbox->ofType("sim_events");
  auto bBatches = b.inbox->ofType("sim_events");
  ASSERT_EQ(aBatches.size(), 2u);
  ASSERT_EQ(bBatches.size(), 2u);
  EXPECT_EQ(a.inbox->eventTypes(), (std::vector<std::string>{"actor_left", "heartbeat_ack"}));
  EXPECT_EQ(b.inbox->eventTypes(), (std::vector<std::string>{"move_started", "actor_left"}));
  // Each receiver's sequence rises by one per batch sent to it.
  EXPECT_EQ(aBatches[1].at("batchSeq").as_int64(), aBatches[0].at("batchSeq").as_int64() + 1);
  EXPECT_EQ(bBatches[1].at("batchSeq").as_int64(), bBatches[0].at("batchSeq").as_int64() + 1);
  // An actor-addressed event reaches its subject alone; a whisper its target.
  a.inbox->clear();
  b.inbox->clear();
  // Although "a" caused all three, it receives none. The fight status goes to its subject "b", the
  // whisper to the target named in it, and the guild line to neither of the two.
  shard->deliverIntentEvents({makeEvent(FightStatusEvent{.actorId = "chr-b", .remainingSeconds = 3}),
                              makeEvent(ChatEvent{.actorId = "chr-a", .channel = "whisper", .text = "hi",
                                                  .toActorId = std::string("chr-b")}),
                              makeEvent(ChatEvent{.actorId = "chr-a", .channel = "guild", .text = "g"})},
                             aId);
  EXPECT_TRUE(a.inbox->messages.empty());
  EXPECT_EQ(b.inbox->eventTypes(), (std::vector<std::string>{"fight_status", "chat"}));
}

// Uses two ways of choosing receivers: distance for a say, and the shard's memory of the last
// member list for party updates. The three party updates build on one another, so their order
// matters.
TEST_F(ShardSessionTest, SaysReachListenersInRangeAndPartyUpdatesTheirParty) {
  Client a = join("a");
  Client b = join("b");
  Client c = join("c");
  Client d = join("d");
  // With "a" speaking, "b" stands 4 tiles away (64 units) and must hear it, "c" stands 5 tiles
  // away (80 units) and must not, and "d" has the same coordinates on another floor.
  shard->world().upsertActorPose("chr-a", 101, 800, 800);
  shard->world().upsertActorPose("chr-b", 101, 800 + 4 * 16, 800);
  shard->world().upsertActorPose("chr-c", 101, 800 + 5 * 16, 800);
  shard->world().upsertActorPose("chr-d", 102, 800, 800);
  for (Client* cl : {&a, &b, &c, &d}) cl->inbox->clear();
  const int64_t aId = shard->connections()[0]->clientId;
  // The live floor and position decide, not where the sender's line says it was.
  shard->deliverIntentEvents(
      {makeEvent(ChatEvent{.actorId = "chr-a", .channel = "say", .text = "hi", .floorId = 101, .x = 800, .y = 800})},
      aId);
  // The speaker gets no copy of its own line.
  EXPECT_TRUE(a.inbox->messages.empty());
  EXPECT_EQ(b.inbox->eventTypes(), (std::vector<std::string>{"chat"}));
  EXPECT_TRUE(c.inbox->messages.empty());
  EXPECT_TRUE(d.inbox->messages.empty());
  for (Client* cl : {&a, &b, &c, &d}) cl->inbox->clear();
  auto update = [&](std::vector<PartyMemberView> members, const char* reason) {
    for (Client* cl : {&a, &b, &c, &d}) cl->inbox->clear();
    // The leader is worked out from the member list before that list is moved away. This holds
    // because the fields of a braced initializer are evaluated in order, so the leader has to stay
    // ahead of the members here.
    shard->deliverIntentEvents({makeEvent(PartyUpdatedEvent{.partyId = "party-1",
                                                             .leaderActorId = members.empty() ? "" : "chr-a",
                                                             .members = std::move(members),
                                                             .reason = reason})},
                               aId);
  };
  const std::vector<std::string> got{"party_updated"};
  update({{"chr-a", "A"}, {"chr-b", "B"}, {"chr-c", "C"}}, "joined");
  for (Client* cl : {&a, &b, &c}) EXPECT_EQ(cl->inbox->eventTypes(), got);
  EXPECT_TRUE(d.inbox->messages.empty());
  update({{"chr-a", "A"}, {"chr-b", "B"}}, "left");  // c just left: it hears so
  for (Client* cl : {&a, &b, &c}) EXPECT_EQ(cl->inbox->eventTypes(), got);
  // The event lists no members, so the receivers must come from the list the shard kept from the
  // update before. That list was "a" and "b"; "c" had already been told that it left and hears
  // nothing more.
  update({}, "disbanded");
  for (Client* cl : {&a, &b}) EXPECT_EQ(cl->inbox->eventTypes(), got);
  EXPECT_TRUE(c.inbox->messages.empty());
  EXPECT_TRUE(d.inbox->messages.empty());
}

// The interest radius is measured from the receiver's live position, and filtering happens before
// numbering: a receiver left with no events gets neither a batch nor a gap in its sequence.
TEST_F(ShardSessionTest, MonstersBeyondTheInterestRadiusAreFilteredOut) {
  Client a = join("a");
  Client b = join("b");
  shard->world().upsertActorPose("chr-a", 101, 800, 800);
  a.inbox->clear();
  b.inbox->clear();
  // Read before the delivery, to compare against once both monsters have been filtered away from
  // "b".
  const int64_t bSeq = shard->replicationLogFor("chr-b").baselineSeq();
  shard->world().upsertActorPose("chr-b", 101, 3000, 3000);
  // The two monsters lie just on either side of the limit, 767 and 769 units east of "a". That
  // puts the limit at about 768 units, or 48 tiles, while "b" at 3000 is far from both.
  shard->deliverEvents({makeEvent(EntitySnapshotEvent{.entityId = 1, .floorId = 101, .worldX = 800 + 767, .worldY = 800}),
                        makeEvent(EntitySnapshotEvent{.entityId = 2, .floorId = 101, .worldX = 800 + 769, .worldY = 800})});
  ASSERT_EQ(a.inbox->ofType("sim_events").size(), 1u);
  const auto events = a.inbox->ofType("sim_events")[0].at("events").as_array();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].as_object().at("entityId").as_int64(), 1);
  // Everything filtered away: no batch, and the sequence does not move.
  EXPECT_TRUE(b.inbox->ofType("sim_events").empty());
  EXPECT_EQ(shard->replicationLogFor("chr-b").baselineSeq(), bSeq);
}

// A player's step reaches everyone whose interest holds its floor, near or
// far on it, and no one on an unrelated floor; a receiver whose character
// is not in the world gets every step.
TEST_F(ShardSessionTest, StepsReachTheReceiversWhoseInterestHoldsTheirFloor) {
  Client a = join("a");
  Client far = join("far");
  Client away = join("away");
  Client outside = join("outside");
  shard->world().upsertActorPose("chr-a", 101, 800, 800);
  // 5000 units is far beyond the radius that hides monsters in the test above, so hearing the step
  // from here shows that steps are not cut off by distance.
  shard->world().upsertActorPose("chr-far", 101, 800 + 5000, 800);
  shard->world().upsertActorPose("chr-away", 7, 800, 800);
  // Takes the character out of the world but leaves its connection open. The receiver then has no
  // floor to be judged by.
  shard->world().removeActor("chr-outside");
  for (Client* cl : {&a, &far, &away, &outside}) cl->inbox->clear();
  const int64_t awaySeq = shard->replicationLogFor("chr-away").baselineSeq();
  const int64_t aId = shard->connections()[0]->clientId;
  shard->deliverIntentEvents(
      {makeEvent(MoveStartedEvent{
          .actorId = "chr-a", .floorId = 101, .fromX = 50, .fromY = 50, .toX = 51, .toY = 50, .dirX = 1})},
      aId);
  // A step on floor 7, heard by the one player there and the one outside.
  shard->deliverEvents({makeEvent(MoveStartedEvent{.actorId = "chr-away", .floorId = 7, .toX = 3, .toY = 4})});
  const std::vector<std::string> onFloor{"move_started"}, both{"move_started", "move_started"};
  EXPECT_TRUE(a.inbox->ofType("sim_events").empty()) << "the stepper hears its own step";
  EXPECT_EQ(far.inbox->eventTypes(), onFloor) << "a step is held to the floor, not to the view";
  EXPECT_EQ(outside.inbox->eventTypes(), both);
  ASSERT_EQ(away.inbox->eventTypes(), onFloor) << "a step on another floor was delivered";
  EXPECT_EQ(away.inbox->ofType("sim_events")[0].at("events").as_array()[0].at("floorId").as_int64(), 7);
  EXPECT_EQ(shard->replicationLogFor("chr-away").baselineSeq(), awaySeq + 1) << "a batch kept from it took a number";
}

// A fight's events go to the floors they happen on: a hit on a player and
// a monster's wound reach the players whose interest holds that floor, the
// player hit, and that player's party wherever it stands; a player on an
// unrelated floor hears none of them.
TEST_F(ShardSessionTest, AFightsEventsReachItsFloorItsSubjectAndItsParty) {
  Client a = join("a");
  Client near = join("near");
  Client mate = join("mate");
  Client away = join("away");
  shard->world().upsertActorPose("chr-a", 101, 800, 800);
  shard->world().upsertActorPose("chr-near", 101, 900, 800);
  shard->world().upsertActorPose("chr-mate", 7, 800, 800);
  shard->world().upsertActorPose("chr-away", 7, 900, 800);
  const int64_t aId = shard->connections()[0]->clientId;
  // Membership is learned from a party update passing through the shard, so this must come before
  // the fight events. The inboxes are cleared afterwards to drop the update itself.
  shard->deliverIntentEvents({makeEvent(PartyUpdatedEvent{.partyId = "party-1",
                                                          .leaderActorId = "chr-a",
                                                          .members = {{"chr-a", "A"}, {"chr-mate", "M"}},
                                                          .reason = "joined"})},
                             aId);
  for (Client* cl : {&a, &near, &mate, &away}) cl->inbox->clear();
  // No floor is given in these events, so it has to come from where chr-a stands now, floor 101.
  // "mate" is on floor 7 and hears them through the party alone.
  shard->deliverEvents({makeEvent(ActorDamagedEvent{.actorId = "chr-a", .damageDealt = 5, .hp = 95, .maxHp = 100}),
                        makeEvent(ActorHealedEvent{.actorId = "chr-a", .hp = 100, .maxHp = 100})});
  const std::vector<std::string> both{"actor_damaged", "actor_healed"};
  EXPECT_EQ(a.inbox->eventTypes(), both) << "the player hit";
  EXPECT_EQ(near.inbox->eventTypes(), both) << "a player on the same floor";
  EXPECT_EQ(mate.inbox->eventTypes(), both) << "a party member on another floor";
  EXPECT_TRUE(away.inbox->ofType("sim_events").empty()) << "a stranger on another floor";

  // A hit on the stranger's floor reaches it, and not the party from afar.
  for (Client* cl : {&a, &near, &mate, &away}) cl->inbox->clear();
  shard->deliverEvents({makeEvent(ActorDamagedEvent{.actorId = "chr-away", .damageDealt = 3, .hp = 7, .maxHp = 10})});
  EXPECT_TRUE(a.inbox->ofType("sim_events").empty());
  EXPECT_TRUE(near.inbox->ofType("sim_events").empty());
  EXPECT_EQ(mate.inbox->eventTypes(), std::vector<std::string>{"actor_damaged"}) << "its own floor";
  EXPECT_EQ(away.inbox->eventTypes(), std::vector<std::string>{"actor_damaged"});
}

// A returning client names the last batch it has, and the log either replays what followed or
// gives up and sends a full snapshot. With 600 batches sent, the log holds 89 to 600, which is 512
// of them. The acknowledged batch must itself still be held: 89 is replayed, while 88 leads to
// recovery although batch 89 is there.
TEST_F(ShardSessionTest, CatchUpReplaysOrAsksForRecovery) {
  const struct {
    int64_t acked;
    const char* expect;
  } cases[] = {{88, "recovery"}, {89, "catchup"}, {600, "nothing"}};
  for (const auto& k : cases) {
    // Every row starts a new server, so that numbering begins again and the log ends at 600 each
    // time.
    startServer();
    Client a = join("a");
    // The log belongs to the character and not to the connection. This reference is therefore
    // still the right one after the takeover, and the numbering simply goes on.
    auto& log = shard->replicationLogFor("chr-a");
    const int64_t aId = shard->connections()[0]->clientId;
    // 599 batches now; the takeover's own login batch makes 600.
    while (log.baselineSeq() < 599) shard->deliverToClient(aId, {makeEvent(HeartbeatAckEvent{.actorId = "chr-a"})});
    // Logs in by hand, since the hello needs the extra field with the last batch the client has.
    Client again = open("a");
    bj::object h = hello("a");
    h["lastAckedBatchSeq"] = k.acked;
    again.send(h);
    ex.runUntilIdle();
    ASSERT_EQ(log.baselineSeq(), 600) << k.acked;
    ASSERT_EQ(log.recordsAfter(0).front()->toBatchSeq, 89) << k.acked;
    auto catchups = again.inbox->ofType("sim_catchup");
    bool recovery = false;
    // Each snapshot must be one of two kinds: a recovery, which says that the replay was
    // exhausted, or an ordinary reconnect.
    for (const auto& s : again.inbox->ofType("sim_snapshot")) {
      if (s.at("snapshotReason").as_string() == "recovery") {
        recovery = true;
        EXPECT_TRUE(s.at("replayExhausted").as_bool());
      } else {
        EXPECT_EQ(s.at("snapshotReason").as_string(), "reconnect");
      }
    }
    EXPECT_EQ(recovery, std::string(k.expect) == "recovery") << k.acked;
    if (std::string(k.expect) == "catchup") {
      ASSERT_EQ(catchups.size(), 1u);
      EXPECT_EQ(catchups[0].at("fromBatchSeq").as_int64(), 89);
      EXPECT_EQ(catchups[0].at("toBatchSeq").as_int64(), 600);
      EXPECT_EQ(catchups[0].at("baselineSeq").as_int64(), 600);
      // The client already has batch 89, so 90 to 600 are replayed. That is 511 batches with at
      // least one event in each.
      EXPECT_GE(catchups[0].at("events").as_array().size(), 511u);
    } else {
      // Both other rows must send no catch-up: after 88 the snapshot replaces it, and after 600
      // there is nothing left to replay.
      EXPECT_TRUE(catchups.empty()) << k.acked;
    }
  }
}

// Invisibility is applied per receiver and per kind of event. The admin still gets its own step,
// and the other player gets its chat but no step, no snapshot entry and no pose.
TEST_F(ShardSessionTest, AnInvisibleAdminIsHiddenFromOthersButItsChatIsNot) {
  Client admin = join("adm");
  Client other = join("o");
  shard->world().adminSetInvisible("chr-adm", true);
  other.inbox->clear();
  admin.inbox->clear();
  shard->deliverEvents({makeEvent(MoveStartedEvent{.actorId = "chr-adm", .floorId = 101}),
                        makeEvent(ChatEvent{.actorId = "chr-adm", .channel = "say", .text = "hello"})});
  EXPECT_EQ(other.inbox->eventTypes(), std::vector<std::string>{"chat"});
  EXPECT_EQ(admin.inbox->eventTypes(), (std::vector<std::string>{"move_started", "chat"}));
  other.send(bj::object{{"t", "sim_refresh"}});
  ex.runUntilIdle();
  const auto snap = other.inbox->ofType("sim_snapshot").back();
  // The admin is the one other player, and a receiver is not listed in its own snapshot, so both
  // lists must be empty. An admin hidden in one of them but named in the other would still be
  // given away.
  EXPECT_TRUE(snap.at("players").as_array().empty());
  EXPECT_TRUE(snap.at("onlinePlayers").as_array().empty());
  EXPECT_FALSE(snap.contains("scopeFloorIds"));
  // Its poses are not relayed.
  admin.send(bj::object{{"t", "sim_pose"}, {"pose", bj::object{{"facingX", 1}}}});
  ex.runUntilIdle();
  EXPECT_TRUE(other.inbox->ofType("sim_pose").empty());
}

// A goblin fighter summoned by the actor, on the tile east of it.
int64_t summonBeside(SimShard& shard, const HeadlessActor& a, int64_t hp = 1) {
  HeadlessDungeonState::MonsterSpawn spawn;
  spawn.floorId = a.floorId;
  // World positions count 16 units to a tile, so dividing and cutting off the fraction gives the
  // actor's tile: 1616 / 16 is 101, and the goblin goes on 102.
  spawn.tileX = int64_t(a.worldX / 16) + 1;
  spawn.tileY = int64_t(a.worldY / 16);
  spawn.hp = hp;
  spawn.maxHp = hp;
  spawn.disposition.ownerActorId = a.id;
  spawn.disposition.summonId = "goblin_fighter";
  const int64_t goblin = shard.world().spawnMonster(spawn);
  // The bond is kept in two places: the monster names its owner, and the world maps the owner to
  // its summon. Both must be set, since the tests below rely on one or the other.
  shard.world().summons.set(a.id, goblin);
  return goblin;
}

// A logout must clear both the monster and the world's link to it, and the other player must be
// told of both departures.
TEST_F(ShardSessionTest, ALeavingPlayersSummonLeavesWithIt) {
  Client owner = join("s1");
  Client other = join("s2");
  const int64_t goblin = summonBeside(*shard, *actor("s1"));
  other.inbox->clear();
  owner.send(bj::object{{"t", "sim_logout"}});
  ex.runUntilIdle();
  EXPECT_FALSE(shard->world().monsters.find(goblin));
  EXPECT_FALSE(shard->world().summons.find("chr-s1"));
  const auto types = other.inbox->eventTypes();
  // The size is asserted before the last entry is read. With actor_left in last place, a despawn
  // found anywhere in the list must have come ahead of it.
  ASSERT_GE(types.size(), 2u);
  EXPECT_EQ(types.back(), "actor_left") << "the summon goes first, then its owner";
  EXPECT_NE(std::find(types.begin(), types.end(), "entity_despawned"), types.end());
}

// Another player's client takes a summon's owner from each of its
// snapshots: the ticks of a burning summon name the owner as its arrival
// does, so it never turns wild on their screen.
TEST_F(ShardSessionTest, EverySnapshotOfASummonNamesItsOwnerToTheOthers) {
  Client owner = join("s1");
  Client other = join("s2");
  const std::string ownerId = actor("s1")->id;
  // 200 hit points let the summon live through the burn, and they make a burn tick easy to spot:
  // any snapshot showing less was sent after damage.
  const int64_t goblin = summonBeside(*shard, *actor("s1"), 200);
  shard->world().monster(goblin)->burning = BurningTimer::started(3, "chr-s2", 3, 3, 1);
  other.inbox->clear();
  // Forty steps of 0.1 s run the world for four seconds, long enough for more than one burn tick
  // to reach the other player.
  for (int i = 0; i < 40; ++i) shard->tickStep(0.1);
  int hurt = 0;
  for (const auto& batch : other.inbox->ofType("sim_events")) {
    for (const auto& v : batch.at("events").as_array()) {
      const bj::object& e = v.as_object();
      if (e.at("type").as_string() != "entity_snapshot" || e.at("entityId").as_int64() != goblin) continue;
      // The fallback "none" turns an absent field into a readable mismatch; reading it directly
      // would throw and end the test there.
      EXPECT_EQ(e.contains("ownerActorId") ? e.at("ownerActorId").as_string() : "none", ownerId);
      EXPECT_EQ(e.contains("summonId") ? e.at("summonId").as_string() : "none", "goblin_fighter");
      if (e.at("hp").as_int64() < 200) ++hurt;
    }
  }
  // Without this, the test would pass even if no burn snapshot arrived, since the checks in the
  // loop would then not have run on one.
  EXPECT_GE(hurt, 2) << "the ticks reached the other player";
}

// A refused logout leaves the character in the world and the session usable. An accepted one saves
// the sheet, removes the actor, frees the place and gives up the lease.
TEST_F(ShardSessionTest, LogoutIsRefusedInAFightAndAcknowledgedAfter) {
  Client c = join("c1");
  actor("c1")->fightStatusRemaining = 5;
  c.send(bj::object{{"t", "sim_logout"}});
  ex.runUntilIdle();
  const auto refusal = c.inbox->ofType("sim_error").back();
  EXPECT_EQ(refusal.at("code").as_string(), "logout_rejected");
  EXPECT_EQ(refusal.at("message").as_string(), "Cannot log out while fight status is active.");
  EXPECT_TRUE(actor("c1"));
  actor("c1")->fightStatusRemaining = 0;
  // Changed on the live actor after the refusal, so finding 4321 in the store shows that the
  // logout saved the current state.
  actor("c1")->gold = 4321;
  c.send(bj::object{{"t", "sim_logout"}});
  ex.runUntilIdle();
  EXPECT_EQ(c.inbox->ofType("sim_logout_ack").size(), 1u);
  EXPECT_FALSE(actor("c1"));
  EXPECT_EQ(shard->connectedPlayerCount(), 0);
  const auto saved = sheets.loadAsService("acc-c1", "c1").get();
  EXPECT_EQ(saved->at("gold").as_int64(), 4321);
  // One save on top of the seeded revision 1.
  EXPECT_EQ(saved->at("sheetRevision").as_int64(), 2);
  EXPECT_FALSE(leases.stored("c1"));
}

// A player who logs out during an arena match loses it: the saved sheet
// holds the way out and the match's cooldown, and the bot leaves the world.
TEST_F(ShardSessionTest, ALogoutInAnArenaMatchIsSavedAtTheWayOut) {
  Client c = join("ar1");
  HeadlessDungeonState& w = shard->world();
  // The three floors an arena match involves get open maps with no tile overrides, so that no wall
  // or changed tile can get in the way of the start.
  for (int64_t f : {ArenaConstants::kExitFloorId, ArenaConstants::kMasterFloorId, ArenaConstants::kArenaFloorId})
    w.ensureFloorMap(f, vorthune::test::openFloor(200, 200), {}, &vorthune::test::noTileOverrides());
  HeadlessActor& a = *actor("ar1");
  const std::string id = a.id;
  // The position is written straight into the actor, which does not tell the world's occupancy
  // index. The sync call after it has to follow, or the index would still have the actor at its
  // old place.
  a.floorId = ArenaConstants::kMasterFloorId;
  a.worldX = a.worldY = 101 * 16;
  w.syncActorOccupancy(id);
  const SimEvents started = ArenaAuthority::applyStart(StartArenaMatchIntent{.actorId = id}, w);
  ASSERT_TRUE(ArenaAuthority::activeMatchFor(w, id)) << started.front()->type();
  // Copied as a string, because the logout removes the match that holds the bot's id and the id is
  // needed after that.
  const std::string bot = ArenaAuthority::activeMatchFor(w, id)->botIds.front();
  c.send(bj::object{{"t", "sim_logout"}});
  ex.runUntilIdle();
  EXPECT_EQ(c.inbox->ofType("sim_logout_ack").size(), 1u);
  EXPECT_FALSE(w.actorState(bot));
  EXPECT_TRUE(w.arenaMatches.empty());
  const auto saved = sheets.loadAsService("acc-ar1", "ar1").get();
  // The character was in a match when it left, yet the sheet must name the exit floor and tile, so
  // that the next login does not start inside a match that is gone.
  EXPECT_EQ(saved->at("floorId").as_int64(), ArenaConstants::kExitFloorId);
  EXPECT_EQ(saved->at("gridX").as_int64(), ArenaConstants::kExitTileX);
  EXPECT_EQ(saved->at("gridY").as_int64(), ArenaConstants::kExitTileY);
  EXPECT_TRUE(saved->contains("arenaLastMatchAt")) << "the cooldown outlives the session";
}

// Malformed frames fall into three groups. Some are ignored, some get an error and the session
// goes on, and those with a wrongly typed field end the sender's session. The well-behaved player
// must stay connected through all of them.
TEST_F(ShardSessionTest, HostileClientsEndOnlyTheirOwnSession) {
  Client good = join("good");
  const struct {
    const char* what;
    bj::object frame;
    const char* reply;  // nullptr: no error at all
    // Whether the frame must close the sender's link and take its character out of the world.
    bool ends;
  } cases[] = {
      {"an ack with a text tick", {{"t", "sim_ack"}, {"tick", "x"}}, "server error; your session was logged out", true},
      {"a pose that is no object", {{"t", "sim_pose"}, {"pose", 5}}, nullptr, false},
      {"an intent that is a list", {{"t", "sim_intent"}, {"intent", bj::array{1}}}, "missing intent", false},
      {"a mistyped intent field", {{"t", "sim_intent"}, {"intent", {{"type", "move_start"}, {"floorId", "x"}}}},
       "server error; your session was logged out", true},
      {"a floor interest without a path", {{"t", "sim_floor_interest"}, {"floorId", 101}}, "invalid floor_interest",
       false},
      {"a floor interest elsewhere", {{"t", "sim_floor_interest"}, {"floorId", 7}, {"mapPath", "m"}}, "floor_mismatch",
       false},
  };
  int n = 0;
  for (const auto& k : cases) {
    const std::string id = "h" + std::to_string(n++);
    // Each row has its own character, h0 to h5, so a session ended by one frame does not affect
    // the next.
    Client bad = join(id);
    bad.inbox->clear();
    bad.send(k.frame);
    ex.runUntilIdle();
    if (k.reply) {
      ASSERT_FALSE(bad.inbox->errors().empty()) << k.what;
      EXPECT_EQ(bad.inbox->errors().back(), k.reply) << k.what;
    } else {
      EXPECT_TRUE(bad.inbox->errors().empty()) << k.what;
    }
    EXPECT_EQ(bad.link.isClosed(), k.ends) << k.what;
    EXPECT_EQ(bool(actor(id)), !k.ends) << k.what;
    // Frees the place for later rows. Four rows leave their session running, and with "good" that
    // would make five players, more than the default world admits.
    if (!k.ends) {
      bad.send(bj::object{{"t", "sim_logout"}});
      ex.runUntilIdle();
    }
    EXPECT_FALSE(good.link.isClosed()) << k.what;
  }
}

// What others see of stealth, weapon and reputation is decided by the shard from the live actor.
// Of the claimed fields, the facing is passed on as sent.
TEST_F(ShardSessionTest, RelayedPosesTellTheActorsStealthAndWeaponsNotTheClaim) {
  Client a = join("a");
  Client b = join("b");
  // Gives the actor an equipped item of id 100, so the claimed 777 differs from what it really
  // has.
  actor("a")->equipment[3] = HeadlessInventoryEntry::instantiate(100, {.enhanceLevel = 4});
  b.inbox->clear();
  // A cheat claims invisibility, a sword it does not hold and a reputation.
  a.send(bj::object{{"t", "sim_pose"},
                    {"pose", bj::object{{"facingX", 1}, {"nightDash", true}, {"stalk", true},
                                        {"weaponItemId", 777}, {"reputation", "hostile"}}}});
  ex.runUntilIdle();
  auto poses = b.inbox->ofType("sim_pose");
  ASSERT_EQ(poses.size(), 1u);
  auto pose = poses[0].at("pose").as_object();
  // The actor is in neither stealth state, so both claims are overwritten with false, and the
  // claimed reputation is left out of the relayed pose entirely.
  EXPECT_FALSE(pose.at("nightDash").as_bool());
  EXPECT_FALSE(pose.at("stalk").as_bool());
  EXPECT_FALSE(pose.contains("reputation"));
  EXPECT_EQ(pose.at("facingX").as_int64(), 1);
  EXPECT_NE(pose.at("weaponItemId"), bj::value(777));
  // The live actor's stealth goes out as it is.
  actor("a")->stalk = true;
  nowMs += 1000;
  // This pose does not mention stealth at all, yet the relayed one must say that the actor is
  // stalking. The clock was moved on by a second first, to keep the relay limits out of the
  // result.
  a.send(bj::object{{"t", "sim_pose"}, {"pose", bj::object{{"facingX", -1}}}});
  ex.runUntilIdle();
  poses = b.inbox->ofType("sim_pose");
  ASSERT_EQ(poses.size(), 2u);
  EXPECT_TRUE(poses[1].at("pose").at("stalk").as_bool());
}

// The counter in each pose makes all of them different, so the rule that drops a repeated pose
// does not apply and the cap per second is what is measured.
TEST_F(ShardSessionTest, DistinctPosesAreRelayedAtMostTwentyASecond) {
  Client a = join("a");
  Client b = join("b");
  b.inbox->clear();
  for (int i = 0; i < 100; ++i) a.send(bj::object{{"t", "sim_pose"}, {"pose", bj::object{{"round", i}}}});
  ex.runUntilIdle();
  EXPECT_EQ(b.inbox->ofType("sim_pose").size(), size_t(SimShard::kMaxPosesPerSecond));
  // After a second one more pose gets through, and the total rises by exactly one. The poses over
  // the cap were dropped and not kept back for later.
  nowMs += 1000;
  a.send(bj::object{{"t", "sim_pose"}, {"pose", bj::object{{"round", 1000}}}});
  ex.runUntilIdle();
  EXPECT_EQ(b.inbox->ofType("sim_pose").size(), size_t(SimShard::kMaxPosesPerSecond) + 1);
}

// Limits what one client can make the shard send and remember: effects by a cap per second, poses
// by dropping repeats, large payloads by size, and snapshot refreshes by keeping at most one
// waiting request per kind.
TEST_F(ShardSessionTest, FloodsAreBounded) {
  Client a = join("a");
  Client b = join("b");
  b.inbox->clear();
  for (int i = 0; i < 200; ++i) a.send(bj::object{{"t", "sim_spell_fx"}, {"fx", bj::object{{"spellId", i}}}});
  for (int i = 0; i < 200; ++i) {
    // The same pose 200 times, with health and position that are not the actor's. One copy may go
    // out, and it must carry the live values instead.
    a.send(bj::object{{"t", "sim_pose"}, {"pose", bj::object{{"facingX", 1}, {"hp", 999}, {"x", 5}}}});
  }
  ex.runUntilIdle();
  const auto fx = b.inbox->ofType("sim_spell_fx");
  EXPECT_EQ(fx.size(), size_t(SimShard::kMaxEffectsPerSecond));
  // The shard writes the sender's id into the effect, so receivers know whose it is; the client
  // did not send one.
  EXPECT_EQ(fx[0].at("fx").as_object().at("peerId").as_string(), "chr-a");
  const auto poses = b.inbox->ofType("sim_pose");
  ASSERT_EQ(poses.size(), 1u);  // the same pose again within a second is dropped
  const auto& pose = poses[0].at("pose").as_object();
  EXPECT_EQ(pose.at("hp").as_int64(), actor("a")->hp);
  EXPECT_EQ(pose.at("x").as_double(), actor("a")->worldX);
  // A pose or effect over 4 KiB is not relayed at all.
  b.inbox->clear();
  // Two seconds later the cap on effects has room again, so if this one is not relayed, its size
  // is the reason.
  nowMs += 2000;
  a.send(bj::object{{"t", "sim_spell_fx"}, {"fx", bj::object{{"pad", std::string(5000, 'x')}}}});
  ex.runUntilIdle();
  EXPECT_TRUE(b.inbox->ofType("sim_spell_fx").empty());
  // Refreshes: one now, the newest of each kind later. Reasons the game does
  // not send share one kind, so 10,000 of them cost two snapshots and two
  // records, not 10,000.
  a.inbox->clear();
  // Three kinds of refresh are sent: without a reason, with 10,000 invented reasons, and
  // "teleport". The first of each kind is answered at once, so 10,101 requests give three
  // snapshots, with r0 standing for the invented ones.
  for (int i = 0; i < 100; ++i) a.send(bj::object{{"t", "sim_refresh"}});
  for (int i = 0; i < 10000; ++i) {
    a.send(bj::object{{"t", "sim_refresh"}, {"snapshotReason", "r" + std::to_string(i)}});
  }
  a.send(bj::object{{"t", "sim_refresh"}, {"snapshotReason", "teleport"}});
  ex.runUntilIdle();
  const auto served = a.inbox->ofType("sim_snapshot");
  ASSERT_EQ(served.size(), 3u);  // the first of each kind is served at once
  EXPECT_EQ(served[1].at("snapshotReason").as_string(), "r0");
  const SimConnectionPtr conn = server->connectionForAccount("acc-a");
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->lastSnapshotServedAt.size(), 3u);
  // Two kinds have a repeat waiting. "teleport" was asked for once and served at once, so it has
  // none.
  EXPECT_EQ(conn->pendingSnapshotRequests.size(), 2u);
  // Twelve ticks are 600 ms, enough for the waiting requests to come due.
  tick(12);
  // Later: the newest waiting request of each kind, once.
  const auto later = a.inbox->ofType("sim_snapshot");
  // Three snapshots from before and two from the waiting requests. Each newer request replaced the
  // one waiting, which is why r9999 is served and the thousands between it and r0 are not.
  ASSERT_EQ(later.size(), 5u);
  EXPECT_EQ(later.back().at("snapshotReason").as_string(), "r9999");
  // Serving the waiting requests adds no record: there is still one per kind, however many reasons
  // were invented.
  EXPECT_EQ(conn->lastSnapshotServedAt.size(), 3u);
}

}  // namespace shard_session_test
