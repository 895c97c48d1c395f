// The real vorthune-world-server and the local account service, played by
// a hostile player on loopback: what he writes or replays is refused, and
// an honest player beside him keeps his round trip.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "../tools/fakes/account_service_fake.h"
#include "net/world_server/world_server_process.h"

namespace {

namespace fs = std::filesystem;
namespace bj = boost::json;
using vorthune::test::LineClient;
using vorthune::test::slurp;

constexpr const char* kSecret = "hostile-player-secret-0123456789abcdef";

struct Answer {
  int status = 0;
  bj::object body;
};

class HostilePlayerTest : public ::testing::Test {
 protected:
  fs::path dir;
  pid_t pid = -1;
  int tcpPort = 0, wsPort = 0;
  fakes::AccountServiceFake service{plainHttp()};

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("hostile-player-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << kSecret << "\n";
    fs::permissions(dir / "secret", fs::perms::owner_read | fs::perms::owner_write);
    service.signTokensWith(kSecret);
  }
  void TearDown() override {
    stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    EXPECT_EQ(vorthune::test::waitForExit(pid), 0) << err();
  }
  std::string err() const { return slurp(dir / "stderr"); }
  void startServing(const std::string& sheets = "sheets.sqlite", std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--secret-file",
                                     (dir / "secret").string(),
                                     "--sheets",
                                     (dir / sheets).string(),
                                     "--empty-worlds",
                                     "--tcp-port",
                                     "0",
                                     "--ws-port",
                                     "0",
                                     "--tls-port",
                                     "0",
                                     "--account-service",
                                     service.origin()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid = vorthune::test::spawnWorldServer(std::move(args), dir / "home", dir);
    ASSERT_GT(pid, 0);
    const std::optional<std::string> out = vorthune::test::waitUntilReady(pid, dir, std::chrono::seconds(60));
    ASSERT_TRUE(out) << "the program never got ready: " << err();
    tcpPort = vorthune::test::portLine(*out, "tcp port");
    wsPort = vorthune::test::portLine(*out, "ws port");
    ASSERT_GT(tcpPort, 0) << *out;
  }
  // One request to the account service as a player's own client makes it.
  Answer call(const std::string& method, const std::string& target, const std::string& token,
              const bj::object& body = {}) {
    return callOn(service, method, target, token, body);
  }
  static fakes::LoopbackServerOptions plainHttp() {
    fakes::LoopbackServerOptions plain;
    plain.tls = false;
    return plain;
  }
  static Answer callOn(fakes::AccountServiceFake& on, const std::string& method, const std::string& target,
                       const std::string& token, const bj::object& body = {}) {
    const std::string text = body.empty() ? "" : bj::serialize(body);
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
    const std::string raw = vorthune::test::httpExchange(on.port(), request);
    Answer a;
    if (raw.size() > 12) a.status = std::atoi(raw.c_str() + 9);
    const size_t at = raw.find("\r\n\r\n");
    boost::system::error_code ec;
    bj::value v = bj::parse(at == std::string::npos ? "" : raw.substr(at + 4), ec);
    if (!ec && v.is_object()) a.body = v.as_object();
    return a;
  }
  static bj::object hello(const std::string& token, const std::string& characterId) {
    return bj::object{{"t", "sim_hello"}, {"clientSimVersion", 1},      {"name", "Someone"},
                      {"token", token},   {"characterId", characterId}, {"clientPlatform", "linux"}};
  }
  // A new account with one character: its token and the character's id.
  std::pair<std::string, std::string> player(const std::string& name) {
    const std::string account = service.addAccount(name, "pw-" + name);
    return {service.issueToken(account), service.addCharacter(account, name, {})};
  }
  // The actor of the first snapshot after the hello, or none.
  template <class Client>
  static std::optional<bj::object> enter(Client& c, const std::string& token, const std::string& characterId) {
    c.sendLine(hello(token, characterId));
    if (!c.until("sim_welcome")) return std::nullopt;
    c.sendLine({{"t", "sim_ready"}});
    while (auto snapshot = c.until("sim_snapshot"))
      if (const auto* actor = snapshot->if_contains("actor"); actor && actor->is_object()) return actor->as_object();
    return std::nullopt;
  }
};

// The sheet of the gap report: level 267, 999,999 gold and 500 rubies, sent
// at creation and again over the hand-over route with the player's token.
TEST_F(HostilePlayerTest, ASheetThePlayerWroteNeverEntersTheWorld) {
  const Answer registered =
      call("POST", "/auth/register", "", {{"username", "forger_one"}, {"password", "pw-forger-1"}, {"email", "f@x.y"}});
  ASSERT_EQ(registered.status, 201);
  const std::string token(registered.body.at("token").as_string());
  const bj::object forged{{"gold", 999999},
                          {"levelXp2", 90'000'000},
                          {"floorId", 101},
                          {"gridX", 140},
                          {"gridY", 120},
                          {"startingWeaponIndex", 2},
                          {"inventory", bj::array{bj::object{{"itemClassId", 8505}, {"count", 500}}}}};
  const Answer made = call("POST", "/characters", token, {{"name", "Forger"}, {"sheet", forged}});
  ASSERT_EQ(made.status, 201);
  const std::string characterId(made.body.at("id").as_string());
  bj::object later = forged;
  later["sheetRevision"] = 1000;
  const Answer put = call("PUT", "/characters/" + characterId + "/sheet", token, {{"sheet", later}});
  EXPECT_EQ(put.status, 403) << "a player's token wrote a sheet";
  startServing();
  LineClient c(tcpPort);
  const auto actor = enter(c, token, characterId);
  ASSERT_TRUE(actor) << err();
  EXPECT_EQ(actor->at("level").as_int64(), 1) << bj::serialize(*actor);
  EXPECT_EQ(actor->at("gold").as_int64(), 0) << bj::serialize(*actor);
  EXPECT_EQ(bj::serialize(*actor).find("8505"), std::string::npos) << "the forged rubies came in";
}

// A token the player logged out enters no world though its signature holds;
// a token of a session still open enters as before.
TEST_F(HostilePlayerTest, ALoggedOutTokenNoLongerEntersAWorld) {
  const std::string honest = service.addAccount("honest_one", "pw-honest-1");
  const std::string characterId = service.addCharacter(honest, "Honest", {});
  const Answer kept = call("POST", "/auth/login", "", {{"username", "honest_one"}, {"password", "pw-honest-1"}});
  const Answer leaked = call("POST", "/auth/login", "", {{"username", "honest_one"}, {"password", "pw-honest-1"}});
  ASSERT_EQ(kept.status, 200);
  ASSERT_EQ(leaked.status, 200);
  const std::string leakedToken(leaked.body.at("token").as_string());
  ASSERT_EQ(call("POST", "/auth/logout", leakedToken).status, 200);
  startServing();
  {
    LineClient replay(tcpPort);
    replay.sendLine(hello(leakedToken, characterId));
    const auto refusal = replay.until("sim_error");
    ASSERT_TRUE(refusal) << err();
    EXPECT_EQ(refusal->at("message").as_string(), "invalid token");
    EXPECT_TRUE(refusal->at("fatal").as_bool());
  }
  LineClient player(tcpPort);
  EXPECT_TRUE(enter(player, std::string(kept.body.at("token").as_string()), characterId)) << err();
}

// An honest player's heartbeat is answered in the turn it arrives in, not
// after the world's next tick; read from the ticks the server stamps, not
// a clock. Each round: a heartbeat, its answer, then a snapshot asked for
// once the answer is in. Answered at once, the answer's batch and the
// snapshot carry the same tick unless the world ticked in the round trip
// between; held for a tick, the snapshot always comes a tick later (the
// shard counts its tick on once the tick's batches are out).
TEST_F(HostilePlayerTest, AHeartbeatIsAnsweredBeforeTheNextTick) {
  const auto [token, characterId] = player("hearth_h");
  startServing();
  LineClient w(tcpPort);
  ASSERT_TRUE(enter(w, token, characterId)) << err();
  const auto holdsAck = [](const bj::object& batch) {
    for (const auto& e : batch.at("events").as_array())
      if (e.as_object().at("type").as_string() == "heartbeat_ack") return true;
    return false;
  };
  constexpr int kRounds = 10;
  int sameTick = 0;
  for (int round = 0; round < kRounds; ++round) {
    w.sendLine({{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}});
    std::optional<bj::object> ack;
    while ((ack = w.until("sim_events")) && !holdsAck(*ack)) {
    }
    ASSERT_TRUE(ack) << "no heartbeat_ack: " << err();
    w.sendLine({{"t", "sim_refresh"}, {"snapshotReason", "manual_refresh"}});
    const auto snapshot = w.until("sim_snapshot");
    ASSERT_TRUE(snapshot) << err();
    const int64_t ackTick = ack->at("tick").as_int64(), nowTick = snapshot->at("tick").as_int64();
    EXPECT_LE(ackTick, nowTick);
    sameTick += ackTick == nowTick ? 1 : 0;
    // Past the snapshots' throttle, so that the next one is answered at once too.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  // A loaded machine may tick inside a few round trips, never inside most.
  EXPECT_GE(sameTick, kRounds / 2);
}

// After the hello as before it, a connection is bounded: a stranger's lines
// in number, a player's in length and in oversize messages. Each flooder is
// closed; the honest player beside them plays on.
TEST_F(HostilePlayerTest, FloodsCloseTheFlooderAndTheHonestPlayerPlaysOn) {
  const auto [honestToken, honest] = player("honest_w");
  startServing();
  LineClient w(tcpPort);
  ASSERT_TRUE(enter(w, honestToken, honest)) << err();
  auto heartbeat = [&] {
    w.sendLine({{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}});
    return w.until("sim_events").has_value();
  };
  ASSERT_TRUE(heartbeat());
  // Forged hellos on one connection: a few answers, then the end.
  {
    LineClient stranger(tcpPort);
    int answers = 0;
    for (int i = 0; i < 200; ++i) stranger.sendLine(hello("not.a-token", "chr-x"));
    while (stranger.next()) ++answers;
    EXPECT_LE(answers, 32) << "every forged hello was answered";
  }
  EXPECT_TRUE(heartbeat());
  // A player's line longer than any message the game sends.
  {
    const auto [token, character] = player("longline");
    LineClient flooder(tcpPort);
    ASSERT_TRUE(enter(flooder, token, character)) << err();
    flooder.send(std::string(300 * 1024, 'x') + "\n");
    while (flooder.next()) {
    }
    EXPECT_NE(err().find("closed: a line over the longest it may send"), std::string::npos) << err();
  }
  EXPECT_TRUE(heartbeat());
  // Oversize messages under that: dropped, and the fourth closes.
  {
    const auto [token, character] = player("oversize");
    LineClient flooder(tcpPort);
    ASSERT_TRUE(enter(flooder, token, character)) << err();
    for (int i = 0; i < 4; ++i) flooder.send(std::string(100 * 1024, 'x') + "\n");
    while (flooder.next()) {
    }
    EXPECT_NE(err().find("oversize message: link closed"), std::string::npos) << err();
  }
  EXPECT_TRUE(heartbeat());
}

// A player's WebSocket message kept half sent is closed at its deadline, as
// a TCP line is: held frames cost the server memory. An honest player whose
// messages come in pieces, each finished at once, keeps his round trip.
TEST_F(HostilePlayerTest, AHalfSentWebSocketMessageIsClosedAtItsDeadline) {
  const auto [honestToken, honest] = player("honest_ws");
  const auto [holderToken, holder] = player("holder_ws");
  startServing("sheets.sqlite", {"--unfinished-deadline-ms", "3000"});
  vorthune::test::RawWebSocket w(wsPort), h(wsPort);
  ASSERT_TRUE(w.connected() && h.connected()) << err();
  ASSERT_TRUE(enter(w, honestToken, honest)) << err();
  ASSERT_TRUE(enter(h, holderToken, holder)) << err();
  // Half of a frame of 40 KB, the rest never sent.
  const std::string held = vorthune::test::RawWebSocket::frame(std::string(40000, ' '));
  ASSERT_TRUE(h.send(held.substr(0, held.size() / 2)));
  const std::string heartbeat = vorthune::test::RawWebSocket::frame(
      bj::serialize(bj::object{{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}}));
  auto roundTrip = [&] {
    if (!w.send(heartbeat.substr(0, 5))) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return w.send(heartbeat.substr(5)) && w.until("sim_events").has_value();
  };
  ASSERT_TRUE(roundTrip()) << err();
  EXPECT_TRUE(h.closedByServer()) << "the half-sent frame was held past its deadline\n" << err();
  EXPECT_NE(err().find("closed: a message unfinished for 3 s"), std::string::npos) << err();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(roundTrip()) << err();
}

// At the process's own descriptor limit, lowered under the running server
// so that its connection cap does not stop it first: strangers take every
// descriptor and accepting pauses; each is closed at its hello deadline
// (closing needs descriptors too, the sanitizer's checks among them), and an
// honest player queued behind them enters once descriptors free up.
TEST_F(HostilePlayerTest, AtTheDescriptorLimitStrangersAreClosedAndAPlayerStillEnters) {
  const auto [token, character] = player("patient_one");
  startServing("sheets.sqlite", {"--max-per-address", "1000", "--hello-deadline-ms", "3000"});
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  const auto open = std::distance(fs::directory_iterator(fds), fs::directory_iterator{});
  const rlimit low{rlim_t(open + 24), rlim_t(open + 24)};
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &low, nullptr), 0) << std::strerror(errno);
  auto held = [&] { return std::distance(fs::directory_iterator(fds), fs::directory_iterator{}); };
  auto paused = [&] { return err().find("accept paused: Too many open files") != std::string::npos; };
  // One stranger at a time, each taken before the next, until accepting
  // pauses; a server that lets them take its last descriptor fails here or
  // soon after, when anything of its own needs one.
  std::vector<std::unique_ptr<LineClient>> strangers;
  while (!paused() && held() < open + 24 && strangers.size() < 200) {
    const auto before = held();
    strangers.push_back(std::make_unique<LineClient>(tcpPort));
    const auto taken = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (held() == before && !paused() && std::chrono::steady_clock::now() < taken)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(paused()) << held() << " descriptors held of " << open + 24 << "\n" << err();
  for (int i = 0; i < 10; ++i) strangers.push_back(std::make_unique<LineClient>(tcpPort));
  LineClient honest(tcpPort);
  ASSERT_TRUE(honest.connected()) << "the kernel holds it in the backlog";
  ASSERT_TRUE(enter(honest, token, character)) << err();
  EXPECT_NE(err().find("closed: no hello in time"), std::string::npos) << err();
  for (auto& s : strangers) EXPECT_FALSE(s->next()) << "a stranger was kept";
  honest.sendLine({{"t", "sim_intent"}, {"intent", bj::object{{"type", "heartbeat"}}}});
  EXPECT_TRUE(honest.until("sim_events")) << err();
}

// A refund pays back one purchase of the account, once. A player holding
// his own token may send refunds himself: a second refund of the same
// purchase under a new request id, a refund of a purchase never made, and
// one of another account's purchase move no coin.
TEST_F(HostilePlayerTest, ARefundPaysBackItsPurchaseOnce) {
  const std::string buyer = service.addAccount("buyer_one", "pw-buyer-1", "", "player", 1000);
  const std::string other = service.addAccount("other_one", "pw-other-1", "", "player", 1000);
  const std::string token = service.issueToken(buyer);
  auto spend = [&](const std::string& who, const bj::object& body) {
    return call("POST", "/billing/spend", who, body);
  };
  auto purchase = [](const char* id) {
    return bj::object{{"kind", "shop_purchase"}, {"requestId", id}, {"amount", 300}, {"details", bj::object{}}};
  };
  ASSERT_EQ(spend(token, purchase("buy-1")).status, 200);
  ASSERT_EQ(spend(service.issueToken(other), purchase("buy-9")).status, 200);
  ASSERT_EQ(service.vyreCoins(buyer), 700);
  struct Case {
    const char* what;
    const char* requestId;
    const char* referenceId;
    int status;
    int64_t coinsAfter;
  };
  const std::vector<Case> cases = {
      {"the refund", "buy-1", "buy-1", 200, 1000},
      {"the same refund again", "buy-1", "buy-1", 200, 1000},
      {"a second refund under a new id", "refund-2", "buy-1", 200, 1000},
      {"a refund of a purchase never made", "refund-3", "buy-404", 404, 1000},
      {"a refund of another account's purchase", "refund-4", "buy-9", 404, 1000},
  };
  for (const Case& c : cases) {
    const Answer a =
        spend(token, {{"kind", "shop_refund"}, {"requestId", c.requestId}, {"referenceId", c.referenceId}});
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(service.vyreCoins(buyer), c.coinsAfter) << c.what;
    EXPECT_EQ(service.vyreCoins(other), 700) << c.what;
  }
  // The refunded purchase spent again is charged anew, not replayed as
  // paid; and that charge can be refunded once in its turn.
  const Answer again = spend(token, purchase("buy-1"));
  EXPECT_EQ(again.status, 200);
  EXPECT_FALSE(again.body.at("replayed").as_bool());
  EXPECT_EQ(service.vyreCoins(buyer), 700);
  const bj::object refund{{"kind", "shop_refund"}, {"requestId", "refund-5"}, {"referenceId", "buy-1"}};
  EXPECT_EQ(spend(token, refund).status, 200);
  EXPECT_EQ(spend(token, refund).status, 200);
  EXPECT_EQ(service.vyreCoins(buyer), 1000);
}

// A reset asked with the user name and e-mail alone changes nothing until
// the link mailed to the account's address is opened; then the new password
// signs in, the old one and the sessions before it do not, and the link is
// spent.
TEST_F(HostilePlayerTest, APasswordResetWaitsForTheMailedLink) {
  std::vector<std::pair<std::string, std::string>> mails;
  service.mailWith([&mails](const std::string& to, const std::string& text) { mails.emplace_back(to, text); });
  service.addAccount("victim_one", "pw-victim-old", "victim@example.org");
  auto login = [&](const char* password) {
    return call("POST", "/auth/login", "", {{"username", "victim_one"}, {"password", password}});
  };
  const std::string before(login("pw-victim-old").body.at("token").as_string());
  const bj::object reset{{"username", "victim_one"}, {"email", "victim@example.org"}, {"password", "pw-taken-over"}};
  ASSERT_EQ(call("POST", "/auth/reset-password", "", reset).status, 200);
  // Another address gets the same answer and no mail.
  bj::object stranger = reset;
  stranger["email"] = "someone@else.org";
  EXPECT_EQ(call("POST", "/auth/reset-password", "", stranger).status, 200);
  EXPECT_EQ(login("pw-taken-over").status, 401) << "the reset took effect without its link";
  EXPECT_EQ(login("pw-victim-old").status, 200);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].first, "victim@example.org");
  const size_t at = mails[0].second.find("/auth/reset-password/confirm?code=");
  ASSERT_NE(at, std::string::npos) << mails[0].second;
  const std::string link = mails[0].second.substr(at, mails[0].second.find('\n', at) - at);
  std::string wrong = link;
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  EXPECT_EQ(call("GET", wrong, "").status, 404);
  EXPECT_EQ(call("GET", link, "").status, 200);
  EXPECT_EQ(login("pw-taken-over").status, 200);
  EXPECT_EQ(login("pw-victim-old").status, 401);
  EXPECT_EQ(call("GET", "/auth/validate", before).status, 401) << "a session from before the reset lives on";
  EXPECT_EQ(call("GET", link, "").status, 404) << "the link worked twice";
}

// The mailed link is opened with a GET; the password it sets and the
// sessions it ends are kept in the accounts file like any other change, so
// a service started again on it signs in with the new password only.
TEST_F(HostilePlayerTest, AConfirmedResetOutlastsARestartOfTheService) {
  const std::string file = (dir / "accounts.sqlite").string();
  service.keepAccountsIn(file);
  std::string mail;
  service.mailWith([&mail](const std::string&, const std::string& text) { mail = text; });
  service.addAccount("keeper_one", "pw-keeper-old", "keeper@example.org");
  const bj::object reset{{"username", "keeper_one"}, {"email", "keeper@example.org"}, {"password", "pw-keeper-new"}};
  ASSERT_EQ(call("POST", "/auth/reset-password", "", reset).status, 200);
  const size_t at = mail.find("/auth/reset-password/confirm?code=");
  ASSERT_NE(at, std::string::npos) << mail;
  ASSERT_EQ(call("GET", mail.substr(at, mail.find('\n', at) - at), "").status, 200);

  fakes::AccountServiceFake again{plainHttp()};
  again.signTokensWith(kSecret);
  again.keepAccountsIn(file);
  auto login = [&](const char* password) {
    return callOn(again, "POST", "/auth/login", "", {{"username", "keeper_one"}, {"password", password}}).status;
  };
  EXPECT_EQ(login("pw-keeper-new"), 200);
  EXPECT_EQ(login("pw-keeper-old"), 401) << "the restart brought the old password back";
}

}  // namespace
