// Co-op through a relay room: a host and its guests, each a session of its
// own, meet in the relay fake's logic behind in-memory transports. The
// host's world runs in the test, so a guest's hello through its tunnel is
// welcomed by the real co-op world.
#include <gtest/gtest.h>

#include "core/json.h"
#include "net/client/coop_session.h"
#include "net/client/relay_loop.h"
#include "net/server/sim_server.h"
#include "net/server/sim_shard.h"
#include "sim/world/headless_dungeon_state.h"
#include "net/server/coop_world_fixture.h"

namespace coop_session_test {

using namespace vorthune;
namespace bj = boost::json;

// One player's program: its relay services and friend requests, and the
// client of its co-op session (a small world, saves kept in memory).
struct Player final : CoopSessionClient {
  relay_loop::LoopRelayServices services;
  // The session is given this very object, so it is declared before the session and outlives it.
  RelayFriendRequestHandlers friendRequests;
  std::vector<CharacterSave> written;
  std::unique_ptr<CoopSession> session;
  // What the simulation session would see through its transport.
  std::shared_ptr<RelayTransport> transport;
  std::vector<bj::object> received;
  // Goes on counting when connectSim replaces the transport, as `received` goes on filling.
  int transportCloses = 0;

  engine::Future<CoopWorldContent> loadContent() override {
    return engine::Future<CoopWorldContent>::value(coop_world_fixture::smallWorld());
  }
  engine::Future<void> writeSave(const CharacterSave& s) override {
    written.push_back(s);
    return engine::Future<void>::value();
  }
  std::string worldFile(const CharacterSave&) override { return ""; }
};

// The id is set by hand so that a test can compare it with the character id in the login.
CharacterSave saveNamed(const std::string& name, const std::string& id) {
  CharacterSave s = CharacterSave::createNew(name, {});
  s.id = id;
  return s;
}

// Future::get() rethrows a failure, which is how its text is read. The assertions also use this to
// print why a login failed.
std::string errorOf(const engine::Future<CoopLogin>& f) {
  try {
    f.get();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

class CoopSessionTest : public ::testing::Test {
 protected:
  // Declared before the loop and the players, so it is destroyed after them.
  engine::VirtualExecutor ex;
  relay_loop::RelayLoop loop;
  // Held by pointer: the sessions and the transport handlers keep addresses of a Player, which
  // must not move when the vector grows.
  std::vector<std::unique_ptr<Player>> players;

  // No token means a player who is signed out. The relay loop accepts "good-token" and refuses the
  // other token used here.
  Player& player(std::optional<std::string> token = std::string("good-token")) {
    players.push_back(std::make_unique<Player>());
    Player& p = *players.back();
    p.services = loop.servicesWithToken(std::move(token));
    p.session = std::make_unique<CoopSession>(p.services, p.friendRequests, &p);
    return p;
  }
  void TearDown() override {
    // Every session leaves while the executor and the loop still exist, and settle() gives each
    // leave the time to finish. Sessions that already left or did not get into a room come through
    // here as well.
    for (auto& p : players) {
      auto f = p->session->leave();
      settle(200);
    }
  }
  // Lets flushes, the world's ticker and the room's messages run.
  void settle(int ms = 200) {
    // Small steps instead of one jump, so that an answer sent in one step can be taken up in a
    // later one: the default of 200 ms makes 20 steps.
    for (int t = 0; t < ms; t += 10) ex.advanceMs(10);
  }
  std::optional<std::string> open(Player& p, CoopRole role, const std::string& room = "ABCD") {
    auto f = p.session->openRoom(role == CoopRole::host ? "Hana" : "Gil", "127.0.0.1", role, room);
    settle();
    EXPECT_TRUE(f.isReady());
    // nullopt means that the room is open; otherwise this is the text of the refusal.
    return f.get();
  }
  void connectSim(Player& p, const CoopLogin& login) {
    // The login keeps its connector, so a test can call it again to reconnect after a drop.
    auto f = (*login.connector)("ignored", engine::milliseconds(8000));
    settle();
    ASSERT_TRUE(f.isReady());
    p.transport = f.get().transport;
    // The handlers run long after this call returns, so they hold the player's address and not the
    // local reference.
    Player* raw = &p;
    p.transport->onMessage([raw](const bj::object& m) { raw->received.push_back(m); });
    p.transport->onClosed([raw] { ++raw->transportCloses; });
  }
  // The host's world running, the guest registered in it and its tunnel
  // open; `login` the guest's login.
  void joinHostsWorld(Player& host, Player& guest, std::optional<CoopLogin>& login) {
    // The order counts: the host opens its room before the guest can join it. A failed ASSERT only
    // leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(open(host, CoopRole::host), std::nullopt);
    ASSERT_EQ(open(guest, CoopRole::guest), std::nullopt);
    auto hostLogin = host.session->startHost(saveNamed("Hana", "h-1"));
    settle();
    ASSERT_FALSE(hostLogin.hasError()) << errorOf(hostLogin);
    auto guestLogin = guest.session->startGuest(saveNamed("Gil", "g-1"));
    settle();
    ASSERT_TRUE(guestLogin.isReady());
    ASSERT_FALSE(guestLogin.hasError()) << errorOf(guestLogin);
    login = guestLogin.get();
    // The guest is connected but has not said hello, so no welcome has been asked for yet. The
    // host's own player is not connected at all.
    connectSim(guest, *login);
  }
  void hello(Player& p, const CoopLogin& login) {
    p.transport->send(relay_loop::coopHello(login));
    settle(300);
  }
  static bool got(const Player& p, const std::string& t) {
    for (const auto& m : p.received) {
      if (json::asString(json::field(m, "t")).value_or("") == t) return true;
    }
    return false;
  }
  // The "register" messages guests sent, as the relay carried them.
  std::vector<bj::object> registrations() {
    std::vector<bj::object> out;
    for (const auto& m : loop.seen) {
      if (json::asString(json::field(m, "t")).value_or("") != "coop_frames") continue;
      // A chunk is parsed on its own. One piece of a longer batch would not parse and is passed
      // over, so this finds registrations that fit into a single chunk.
      auto batch = json::parse(json::asString(json::field(m, "d")).value_or(""));
      if (!batch || !batch->is_object()) continue;
      for (const auto& [peer, frames] : batch->as_object()) {
        for (const auto& f : frames.as_array()) {
          // A frame carries its message under "m"; a registration is one whose "op" is "register".
          // They come out in the order in which the relay saw them.
          const bj::value* mv = f.is_object() ? f.as_object().if_contains("m") : nullptr;
          const bj::object* msg = mv && mv->is_object() ? &mv->as_object() : nullptr;
          if (msg && json::asString(json::field(*msg, "op")).value_or("") == "register") out.push_back(*msg);
        }
      }
    }
    return out;
  }
};

TEST_F(CoopSessionTest, OpeningARoomFailsClearly) {
  // Without a token the open fails, and the same text stays in lastError for whoever asks later.
  Player& signedOut = player(std::nullopt);
  EXPECT_EQ(open(signedOut, CoopRole::host), "Log in to use co-op");
  EXPECT_EQ(signedOut.session->lastError, "Log in to use co-op");
  EXPECT_EQ(signedOut.session->playerCount(), 0);

  Player& lonely = player();
  EXPECT_EQ(open(lonely, CoopRole::guest, "NOPE"), "No host for that room");
  // A failed open must not leave the session in the role it asked for, or a later start could take
  // it for a guest in a room.
  EXPECT_FALSE(lonely.session->role.has_value());
  EXPECT_EQ(lonely.session->playerCount(), 0);

  // Here the refusal comes from the relay, and its text reaches the caller unchanged.
  Player& refused = player(std::string("stolen-token"));
  EXPECT_EQ(open(refused, CoopRole::host), "unauthorized");

  Player& notInRoom = player();
  // Neither call throws by itself when there is no room: the failure arrives through the future.
  auto f = notInRoom.session->startGuest(saveNamed("Gil", "g-1"));
  auto h = notInRoom.session->startHost(saveNamed("Gil", "g-1"));
  settle();
  EXPECT_EQ(errorOf(f), "Join a co-op room first");
  EXPECT_EQ(errorOf(h), "Host a co-op room first");
}

// A friend request the relay sends into a room reaches the handlers the
// session was given (the presence service's, in the program).
TEST_F(CoopSessionTest, ARoomsFriendRequestsGoWhereTheSessionSendsThem) {
  Player& host = player();
  std::vector<std::string> heard;
  // Set after the session was made, so the session must refer to the player's handlers and not to
  // a copy of them.
  host.friendRequests.onRelayRequest = [&](const std::string& id, const std::string& name, const std::string& code) {
    heard.push_back(id + " " + name + " " + code);
  };
  ASSERT_EQ(open(host, CoopRole::host), std::nullopt);
  ASSERT_FALSE(loop.made.empty());
  // The last transport made is the host's, the sole player here. The request is put into it as if
  // the relay had sent it.
  loop.made.back()->deliver({{"t", "friend_request"}, {"requestId", "r-7"}, {"fromName", "Zed"}, {"fromCode", "ZZ99"}});
  EXPECT_EQ(heard, std::vector<std::string>{"r-7 Zed ZZ99"});
}

TEST_F(CoopSessionTest, AGuestPlaysInTheHostsWorldThroughItsTunnel) {
  Player& host = player();
  Player& guest = player();
  // The third player just joins the room, to show that guests count one another; it does not
  // register.
  Player& other = player();
  ASSERT_EQ(open(host, CoopRole::host), std::nullopt);
  EXPECT_EQ(host.session->playerCount(), 1);
  ASSERT_EQ(open(guest, CoopRole::guest), std::nullopt);
  ASSERT_EQ(open(other, CoopRole::guest), std::nullopt);
  EXPECT_EQ(other.session->playerCount(), 3);  // the host, the first guest and itself
  EXPECT_EQ(host.session->playerCount(), 3);

  // The guest registers before the host's world runs: answered once it does.
  auto guestLogin = guest.session->startGuest(saveNamed("Gil", "g-1"));
  settle();
  // The host has a room but no world, so the registration waits there instead of failing.
  EXPECT_FALSE(guestLogin.isReady());
  auto hostLogin = host.session->startHost(saveNamed("Hana", "h-1"));
  settle();
  ASSERT_TRUE(hostLogin.isReady()) << errorOf(hostLogin);
  ASSERT_TRUE(guestLogin.isReady());
  ASSERT_FALSE(guestLogin.hasError()) << errorOf(guestLogin);
  EXPECT_EQ(hostLogin.get().shardId, "coop");
  EXPECT_EQ(guestLogin.get().characterId, "g-1");
  EXPECT_EQ(guestLogin.get().shardId, "coop");
  // The guest asked once. The host kept that request and answered it when its world came up, so no
  // retry was needed.
  ASSERT_EQ(registrations().size(), 1u);
  EXPECT_EQ(registrations()[0].at("rid"), "1");

  // The host plays through a connector and a hello like a guest does, although the world runs in
  // its own session.
  connectSim(host, hostLogin.get());
  hello(host, hostLogin.get());
  EXPECT_TRUE(got(host, "sim_welcome"));
  connectSim(guest, guestLogin.get());
  EXPECT_EQ(guest.transport->isConnected(), true);
  hello(guest, guestLogin.get());
  EXPECT_TRUE(got(guest, "sim_welcome"));

  // The host leaves in order: the guest hears why, then its tunnel closes,
  // and a reconnect after the host left fails.
  auto left = host.session->leave();
  settle(300);
  ASSERT_TRUE(left.isReady());
  ASSERT_FALSE(guest.received.empty());
  // The error has to be the last message: it goes through the tunnel before the tunnel closes, or
  // the guest would not learn the reason.
  const bj::object& last = guest.received.back();
  EXPECT_EQ(last.at("t"), "sim_error");
  EXPECT_EQ(last.at("message"), "The host closed the co-op world");
  EXPECT_EQ(guest.transportCloses, 1);
  // The session's own text comes from the room, and differs from the one the host sent through the
  // tunnel.
  EXPECT_EQ(guest.session->lastError, "Host left the co-op world");
  // The old login still has its connector. With the host gone, it must give a failed future and
  // not one that hangs.
  auto again = (*guestLogin.get().connector)("ignored", engine::milliseconds(8000));
  settle();
  ASSERT_TRUE(again.isReady());
  EXPECT_TRUE(again.hasError());
}

TEST_F(CoopSessionTest, TwoRegistrationsInFlightEachGetTheirOwnAnswer) {
  Player& host = player();
  Player& guest = player();
  ASSERT_EQ(open(host, CoopRole::host), std::nullopt);
  ASSERT_EQ(open(guest, CoopRole::guest), std::nullopt);
  // Both registrations are sent before a world exists, so both wait at the host at the same time.
  auto first = guest.session->startGuest(saveNamed("Gil", "g-1"));
  auto second = guest.session->startGuest(saveNamed("Gil", "g-1"));
  settle();
  auto hostLogin = host.session->startHost(saveNamed("Hana", "h-1"));
  settle();
  const auto regs = registrations();
  ASSERT_EQ(regs.size(), 2u);
  // Each request has its own "rid", counted up as a string, by which an answer finds its future.
  EXPECT_EQ(regs[0].at("rid"), "1");
  EXPECT_EQ(regs[1].at("rid"), "2");
  ASSERT_TRUE(first.isReady() && second.isReady());
  EXPECT_FALSE(first.hasError()) << errorOf(first);
  EXPECT_FALSE(second.hasError()) << errorOf(second);
}

TEST_F(CoopSessionTest, LeavingDuringARegistrationRejectsIt) {
  Player& host = player();
  Player& guest = player();
  ASSERT_EQ(open(host, CoopRole::host), std::nullopt);
  ASSERT_EQ(open(guest, CoopRole::guest), std::nullopt);
  // The host does not start a world in this test, so the registration is sure to be pending when
  // the guest leaves.
  auto login = guest.session->startGuest(saveNamed("Gil", "g-1"));
  settle();
  auto left = guest.session->leave();
  settle();
  ASSERT_TRUE(login.isReady());
  // Leaving must settle the pending future; otherwise its caller would wait for an answer that can
  // no longer come.
  EXPECT_EQ(errorOf(login), "Left the co-op world");
  EXPECT_EQ(guest.session->playerCount(), 0);
}

TEST_F(CoopSessionTest, TheHostAnswersAnUnregisteredTunnelWithAFatalError) {
  Player& host = player();
  Player& guest = player();
  ASSERT_EQ(open(host, CoopRole::host), std::nullopt);
  ASSERT_EQ(open(guest, CoopRole::guest), std::nullopt);
  auto hostLogin = host.session->startHost(saveNamed("Hana", "h-1"));
  settle();
  // The test hears the guest's room in place of its session, until it ends.
  struct Heard final : CoopRoomListener {
    CoopRoomLink& link;
    std::vector<bj::object> frames;
    // Takes the session's place as the room's listener.
    explicit Heard(CoopRoomLink& l) : link(l) { link.listen(this); }
    // The link holds a plain pointer, which must be cleared before this object goes: TearDown
    // still leaves the room afterwards.
    ~Heard() { link.listen(nullptr); }
    void roomFrame(const CoopRoomLink&, const std::string&, const bj::object& f) override { frames.push_back(f); }
    void roomPeerJoined(const NetPeerInfo&) override {}
    void roomPeerLeft(const std::string&) override {}
    void roomClosed(const std::string&, bool) override {}
  } heard{*guest.session->roomLink};
  const std::string hostPeer = *guest.session->roomLink->hostPeerId();
  // A tunnel message built by hand, with no registration before it. It is sent twice to show that
  // the second one is answered like the first.
  for (int i = 0; i < 2; ++i) guest.session->roomLink->send(hostPeer, {{"c", "s"}, {"k", 1}, {"m", bj::object{{"t", "sim_ready"}}}});
  settle();
  ASSERT_EQ(heard.frames.size(), 2u);
  for (const auto& f : heard.frames) {
    EXPECT_EQ(f.at("c"), "s");
    EXPECT_EQ(f.at("m").at("message"), "Register with the host first");
    // "fatal" marks an error that the guest is not meant to wait out.
    EXPECT_EQ(f.at("m").at("fatal"), true);
  }
}

TEST_F(CoopSessionTest, AHostWhoDropsOffTellsTheGuestBeforeItsTunnelCloses) {
  Player& host = player();
  Player& guest = player();
  std::optional<CoopLogin> guestLogin;
  ASSERT_NO_FATAL_FAILURE(joinHostsWorld(host, guest, guestLogin));
  std::vector<std::string> order;
  // These replace the handlers that connectSim set, so message and close land in one list and
  // their order can be compared.
  guest.transport->onMessage([&](const bj::object& m) { order.push_back(json::asString(json::field(m, "message")).value_or("")); });
  guest.transport->onClosed([&] { order.push_back("closed"); });
  // The host's relay connection goes first: the relay says the host left.
  loop.dropConnection(std::static_pointer_cast<relay_loop::LoopTransport>(loop.made.front()));
  settle();
  // The guest's session makes this message up for the tunnel itself, since the host lost its
  // connection and could not send one.
  EXPECT_EQ(order, (std::vector<std::string>{"Host left the co-op world", "closed"}));
  auto again = (*guestLogin->connector)("ignored", engine::milliseconds(8000));
  settle();
  // Checked before get(), because the block below would pass without a word if nothing were
  // thrown.
  ASSERT_TRUE(again.hasError());
  try {
    again.get();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Host left the co-op world");
  }
}

TEST_F(CoopSessionTest, AGuestWhoseRelayDropsReopensTheRoomAndResumes) {
  Player& host = player();
  Player& guest = player();
  std::optional<CoopLogin> guestLogin;
  ASSERT_NO_FATAL_FAILURE(joinHostsWorld(host, guest, guestLogin));
  // Transports are listed in the order they were made: the host's is 0 and the guest's is 1.
  loop.dropConnection(std::static_pointer_cast<relay_loop::LoopTransport>(loop.made[1]));
  settle();
  EXPECT_EQ(guest.transportCloses, 1);
  EXPECT_TRUE(guest.received.empty());  // no error: only the connection went
  EXPECT_EQ(guest.session->lastError, "Disconnected from relay");

  // The same login as before. Its connector opens the room again and registers anew before it
  // gives out a transport.
  connectSim(guest, *guestLogin);
  ASSERT_TRUE(guest.transport->isConnected());
  const auto regs = registrations();
  ASSERT_EQ(regs.size(), 2u);
  // The second registration says that it resumes, which tells it from a first arrival.
  EXPECT_EQ(regs[1].at("resume"), true);
  hello(guest, *guestLogin);
  // `received` was empty until this hello, so the welcome can only come from the new tunnel.
  EXPECT_TRUE(got(guest, "sim_welcome"));
}

// A monster of the host's world hunts the guest: the guest's tunnel carries
// the monster's spawn and then its steps toward it, as the host's shard
// tells them, so the guest's game draws the host's monster walking.
TEST_F(CoopSessionTest, AGuestSeesTheHostsMonsterWalkTowardIt) {
  Player& host = player();
  Player& guest = player();
  std::optional<CoopLogin> guestLogin;
  ASSERT_NO_FATAL_FAILURE(joinHostsWorld(host, guest, guestLogin));
  // The world has an actor for the guest once it is welcomed, and the monster needs one to hunt.
  hello(guest, *guestLogin);
  ASSERT_TRUE(got(guest, "sim_welcome"));
  std::string actorId;
  for (const auto& m : guest.received)
    if (json::asString(json::field(m, "t")).value_or("") == "sim_welcome")
      actorId = json::asString(json::field(m, "actorId")).value_or("");
  ASSERT_FALSE(actorId.empty());

  HeadlessDungeonState& world = host.session->hostedWorld->server().shard()->world();
  // The host's world runs in this process, so the test can read the guest's place straight from
  // it.
  const HeadlessActor* gil = world.actorState(actorId);
  ASSERT_NE(gil, nullptr);
  HeadlessDungeonState::MonsterSpawn spawn;
  spawn.name = "Goblin";
  spawn.spriteId = 5;
  spawn.hp = 500;
  spawn.damage = 1;
  spawn.speed = 64;
  spawn.floorId = gil->floorId;
  // A tile is 16 world units wide. A guest at worldX 160 stands on tile 10, so the goblin starts
  // on tile 16, at worldX 256.
  spawn.tileX = int64_t(gil->worldX / 16) + 6;
  spawn.tileY = int64_t(gil->worldY / 16);
  const int64_t goblin = world.spawnMonster(spawn);
  const double startX = double(spawn.tileX) * 16;
  // Cleared after the spawn and before time runs on, so that what follows was told while the
  // goblin was in the world.
  guest.received.clear();
  settle(4000);

  // Every place the guest was told the monster stands or steps to.
  std::vector<double> xs;
  bool spawned = false;
  for (const auto& m : guest.received) {
    if (json::asString(json::field(m, "t")).value_or("") != "sim_events") continue;
    for (const auto& ev : m.at("events").as_array()) {
      const bj::object& e = ev.as_object();
      // An event without an entity id reads as -1 and is passed over with those of other entities.
      if (json::asInt(json::field(e, "entityId")).value_or(-1) != goblin) continue;
      const std::string type = json::asString(json::field(e, "type")).value_or("");
      if (type == "entity_spawned" || type == "entity_snapshot") spawned = true;
      // "worldX" tells where it stands and "toX" where a step leads. Both go into one list in
      // order of arrival, so the last entry is the latest place.
      for (const char* key : {"worldX", "toX"})
        if (auto x = json::asDouble(json::field(e, key))) xs.push_back(*x);
    }
  }
  EXPECT_TRUE(spawned) << "the guest never heard of the host's monster";
  ASSERT_FALSE(xs.empty());
  // The goblin started to the right, so walking toward the guest makes x smaller. From 256 it must
  // get below 240, more than a full tile.
  EXPECT_LT(xs.back(), startX - 16) << "the guest never saw the monster walk";
}

}  // namespace coop_session_test
