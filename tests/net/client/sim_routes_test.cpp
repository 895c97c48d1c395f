// Host policy, the origin route's candidates, the direct route's memory and
// the race and probe between the two routes, on the executor's clock with
// scripted transports.
#include "net/client/sim_routes.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/client/relay_transports.h"
#include "net/public_origin.h"
#include "support/fake_relay_transport.h"

using namespace vorthune;

namespace {

using testsupport::FakeRelayTransport;

// How a route's transport connects and answers pings.
struct Script {
  // When set, the scripted connect ends with this text as its error, which is how a test picks the
  // kind of failure, such as a refused connect or a pin mismatch.
  std::optional<std::string> fails;  // the connect's error
  int64_t connectMs = 0;
  // Silence does not close the transport: a route scripted this way is up but loses its pings, as
  // the origin does against a recovered direct route further down.
  std::optional<int64_t> replyMs;  // none: pings go unanswered
};

// A transport that follows the script; it answers each ping with one
// message, `replyMs` later.
std::shared_ptr<FakeRelayTransport> scripted(const Script& script) {
  // The transport owns its onSend handler, so the handler holds a raw pointer: a shared one would
  // be a cycle that never frees it. The pointer goes into the reply timer too, so the transport
  // must stay alive until its last reply has run, which Routes::made sees to for transports made
  // through Routes.
  auto t = std::make_shared<FakeRelayTransport>();
  t->failConnectWith = script.fails;
  t->connectDelay = engine::milliseconds(script.connectMs);
  FakeRelayTransport* raw = t.get();
  t->onSend = [raw, reply = script.replyMs](const boost::json::object& m) {
    // The only thing these transports expect to be sent is the heartbeat intent, compared as
    // serialized text, so key order counts as well.
    EXPECT_EQ(boost::json::serialize(m), "{\"t\":\"sim_intent\",\"intent\":{\"type\":\"heartbeat\"}}");
    if (!reply) return;
    // The reply waits on the virtual executor, so a 30 ms script is measured as exactly 30 ms,
    // without the jitter of a real clock.
    engine::Executor::current().addTimer(engine::milliseconds(*reply), [raw] { raw->deliver({{"t", "sim_events"}}); });
  };
  return t;
}

// Scripted transports by URL ("direct" for the direct route), kept alive
// for the whole test.
struct Routes {
  // Looked up with operator[], so a URL that no test has listed gets a default Script: it connects
  // without delay or error and leaves pings unanswered.
  std::map<std::string, Script> scripts;
  std::vector<std::pair<std::string, std::shared_ptr<FakeRelayTransport>>> made;
  // One entry per direct transport asked for. Tests use its size to count direct attempts, which
  // shows whether a resting route was left alone.
  std::vector<std::string> pins;
  // Holds a reference, so the Routes object must outlive the connector that was given these
  // transports.
  struct Scripted final : SimRouteTransports {
    Routes& routes;
    explicit Scripted(Routes& r) : routes(r) {}
    std::shared_ptr<RelayTransport> origin(const std::string& url) override {
      return routes.make(routes.scripts[url], url);
    }
    std::shared_ptr<RelayTransport> direct(const std::string& url, const std::string& pin) override {
      routes.pins.push_back(pin);
      // The script comes from the fixed key "direct", but the transport is recorded under its real
      // URL, so byUrl finds it with kDirectUrl.
      return routes.make(routes.scripts["direct"], url);
    }
  };
  std::shared_ptr<SimRouteTransports> transports() { return std::make_shared<Scripted>(*this); }
  std::shared_ptr<FakeRelayTransport> make(const Script& s, const std::string& url) {
    // The script is copied into the transport here. A later change to `scripts` affects only
    // transports made afterwards, which lets a test turn a failing route into a working one
    // between two connects.
    auto f = scripted(s);
    made.emplace_back(url, f);
    return f;
  }
  // Gives the first transport made for the URL, even when later connects made more, and null when
  // there was none; callers dereference it without a check, so a missing attempt crashes the test.
  FakeRelayTransport* byUrl(const std::string& url) {
    for (auto& [at, f] : made)
      if (at == url) return f.get();
    return nullptr;
  }
};

// The origins are process-wide: each test starts without any and restores them.
class SimRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    _default = WebOrigins::defaultClusterOriginSetting();
    _selected = WebOrigins::selectedClusterOrigin();
    WebOrigins::setDefaultClusterOriginSetting("");
    WebOrigins::setSelectedClusterOrigin(std::nullopt);
    // The sink captures the fixture, so TearDown has to remove it: a line logged after the fixture
    // is gone would write into a dead vector.
    setTransportLog([this](const std::string& l) { log.push_back(l); });
  }
  void TearDown() override {
    WebOrigins::setDefaultClusterOriginSetting(_default);
    WebOrigins::setSelectedClusterOrigin(_selected);
    setTransportLog(nullptr);
  }
  std::vector<std::string> log;
  // Time moves only when a test advances it, so a limit can be checked on both sides, as with 1199
  // and 1200 ms in the race test.
  engine::VirtualExecutor ex;

 private:
  std::string _default;
  std::optional<WebAddress> _selected;
};

const DirectSimEndpoint kDirect{"world.example", 8792, std::string(64, 'c')};
// Has to stay what kDirect.uri("world-1") builds, because transports are found by this exact text.
const std::string kDirectUrl = "wss://world.example:8792/sim?world=world-1";

TEST_F(SimRoutes, ClearTextOnlyForLoopbackNamesAndPrivateAddressLiterals) {
  struct Case {
    const char* host;
    bool loopback, privateLan;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", true, true},     {" LocalHost ", true, false},  {"::1", true, true},
      {"10.1.2.3", false, true},     {"192.168.0.9", false, true},  {"169.254.3.4", false, true},
      {"172.16.0.1", false, true},   {"172.31.255.1", false, true}, {"172.15.0.1", false, false},
      {"172.32.0.1", false, false},  {"10.x.example", false, false}, {"192.168.evil.com", false, false},
      {"play.example", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isLoopbackHost(c.host), c.loopback) << c.host;
    EXPECT_EQ(isPrivateLanHost(c.host), c.privateLan) << c.host;
    const bool dev = c.loopback || c.privateLan;
    EXPECT_EQ(isDevelopmentHost(c.host), dev) << c.host;
  }
}

// A port is cut off only where a host precedes it and digits follow: "play.example:abc" and
// ":8770" stay whole, and the colons of "::1" are not taken for a port separator. A full URL gives
// just its host, in lower case.
TEST_F(SimRoutes, ParseSimHostKeepsTheBareHost) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "127.0.0.1"},
      {"   ", "127.0.0.1"},
      {"10.0.0.5:8770", "10.0.0.5"},
      {" play.example:9000 ", "play.example"},
      {"wss://Play.Example:4443/sim?world=w", "play.example"},
      {"play.example:abc", "play.example:abc"},
      {"play.example", "play.example"},
      {":8770", ":8770"},
      {"::1", "::1"},
  };
  for (const auto& [text, host] : cases) EXPECT_EQ(parseSimHost(text), host) << text;
}

TEST_F(SimRoutes, CandidatesUseTheOriginWheneverOneIsConfigured) {
  using List = std::vector<std::string>;
  // No origin at all: TCP then WebSocket on a development host, wss elsewhere.
  EXPECT_EQ(simConnectCandidatesForHost("", "world-1", 8770, 8771), (List{"tcp://127.0.0.1:8770", "ws://127.0.0.1:8771"}));
  // The 1234 typed into the host setting is dropped; the ports come from the arguments.
  EXPECT_EQ(simConnectCandidatesForHost("10.0.0.5:1234", "w", 9000, 9001), (List{"tcp://10.0.0.5:9000", "ws://10.0.0.5:9001"}));
  EXPECT_EQ(simConnectCandidatesForHost("10.x.example", "w", 8770, 8771), (List{"wss://10.x.example:8771"}));
  // A bare IPv6 host gets brackets in the URL, since its own colons would otherwise run into the
  // port. The parse below shows that such a candidate can be read back, with the brackets kept as
  // part of the host.
  EXPECT_EQ(simConnectCandidatesForHost("::1", "w", 8770, 8771), (List{"tcp://[::1]:8770", "ws://[::1]:8771"}));
  const auto v6 = WebAddress::parse("tcp://[::1]:8770");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "[::1]");
  EXPECT_EQ(v6->port, 8770);

  // The built-in origin, even for a loopback sim host.
  WebOrigins::setDefaultClusterOriginSetting("https://play.example");
  // The host and both ports are ignored once an origin exists, and the world id is
  // percent-encoded, so its space becomes %20.
  EXPECT_EQ(simConnectCandidatesForHost("127.0.0.1", "world 1", 8770, 8771), (List{"wss://play.example/sim?world=world%201"}));
  // A selected cluster wins, kept without its path; plain http gives ws.
  WebOrigins::setSelectedClusterOrigin(WebAddress::parse("http://127.0.0.1:8780/ignored?x=1"));
  EXPECT_EQ(WebOrigins::selectedClusterOrigin()->toString(), "http://127.0.0.1:8780");
  EXPECT_EQ(simConnectCandidatesForHost("", "world-2", 8770, 8771), (List{"ws://127.0.0.1:8780/sim?world=world-2"}));
  // Clearing the selection uncovers the default setting again, so selecting a cluster does not
  // overwrite it.
  WebOrigins::setSelectedClusterOrigin(std::nullopt);
  EXPECT_EQ(configuredPublicGameOrigin()->toString(), "https://play.example");
  EXPECT_EQ(parsePublicGameOrigin("  ftp://play.example "), std::nullopt);
  EXPECT_EQ(parsePublicGameOrigin(""), std::nullopt);
}

// Bad values such as a port outside 1 to 65535 give nullopt, while a field of the wrong JSON type
// throws, so a caller has to be ready for both. The pin is trimmed and put in lower case, but the
// host keeps its capitals.
TEST_F(SimRoutes, DirectEndpointsAreNormalisedOrRefused) {
  const std::string upper(64, 'A');
  auto read = [](const std::string& text) { return DirectSimEndpoint::fromJson(boost::json::parse(text)); };
  auto ok = read(R"({"host":"  World.example ","port":8792,"certSha256":" )" + upper + R"( "})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->certSha256, std::string(64, 'a'));
  EXPECT_EQ(ok->host, "World.example");
  EXPECT_EQ(ok->uri("world-1"), "wss://World.example:8792/sim?world=world-1");
  // The pin is a valid one here, so the port alone causes the refusal; 0 and 65536 sit just
  // outside the range.
  for (const char* port : {"0", "65536", "-1"})
    EXPECT_EQ(read(std::string(R"({"host":"h","port":)") + port + R"(,"certSha256":")" + upper + "\"}"), std::nullopt) << port;
  EXPECT_EQ(read(R"({"host":"h","port":1,"certSha256":"abc"})"), std::nullopt);
  EXPECT_EQ(read("[]"), std::nullopt);
  EXPECT_ANY_THROW(read(R"({"host":7,"port":1,"certSha256":""})"));
}

// The memory reads a clock the test sets by hand, apart from the executor's. The rest is half
// open: one microsecond before kDirectRouteRest the endpoint still rests, at exactly that time it
// may be tried.
TEST_F(SimRoutes, AFailedDirectRouteRestsThirtyMinutes) {
  engine::Duration now{0};
  DirectRouteMemory memory([&] { return now; });
  const DirectSimEndpoint other{"world.example", 8793, kDirect.certSha256};
  EXPECT_TRUE(memory.shouldTry(kDirect));
  memory.recordFailure(kDirect);
  EXPECT_FALSE(memory.shouldTry(kDirect));
  EXPECT_TRUE(memory.shouldTry(other));  // another port is another endpoint
  now = kDirectRouteRest - engine::Duration(1);
  EXPECT_FALSE(memory.shouldTry(kDirect));
  now = kDirectRouteRest;
  EXPECT_TRUE(memory.shouldTry(kDirect));
  // This failure would begin a new rest at the current time, so the endpoint can be tried again
  // without moving the clock only because the success clears the record.
  memory.recordFailure(kDirect);
  memory.recordSuccess(kDirect);
  EXPECT_TRUE(memory.shouldTry(kDirect));
}

// Losses are compared before times. A direct route with 7 answers at 1 ms has lost one of 8 and
// yields to an origin at 20 ms that lost none; the other way round, 90 ms beats 1 ms. With equal
// losses the direct route may be up to 5 ms slower on average: 25 against 20 still wins, 26 does
// not.
TEST_F(SimRoutes, TheDirectRouteWinsUnlessItLosesMorePingsOrIsOverFiveMsSlower) {
  auto probe = [](std::vector<int64_t> ms, int64_t samples = 8) {
    RouteProbeResult r{samples, {}};
    for (int64_t m : ms) r.roundTrips.push_back(engine::milliseconds(m));
    return r;
  };
  const std::vector<int64_t> eight(8, 20);
  struct Case {
    const char* name;
    RouteProbeResult origin, direct;
    bool useDirect;
  };
  const std::vector<Case> cases = {
      {"4 ms slower", probe(eight), probe(std::vector<int64_t>(8, 24)), true},
      {"5 ms slower", probe(eight), probe(std::vector<int64_t>(8, 25)), true},
      {"6 ms slower", probe(eight), probe(std::vector<int64_t>(8, 26)), false},
      {"direct lost one", probe(eight), probe(std::vector<int64_t>(7, 1)), false},
      {"origin lost one", probe(std::vector<int64_t>(7, 1)), probe(std::vector<int64_t>(8, 90)), true},
      {"origin answered nothing", probe({}), probe({300}), true},
      {"direct answered nothing", probe({300}), probe({}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(preferDirectRoute(c.origin, c.direct), c.useDirect) << c.name;
  // The mean keeps fractions of a millisecond: 1 ms and 2 ms give 1500 microseconds.
  EXPECT_EQ(probe({1, 2}).mean(), engine::Duration(1500));
}

// Eight pings go out whether or not they are answered, so a silent route costs the whole reply
// time-out but still yields a result with 8 lost. Its mean is nullopt instead of zero, which would
// look like the fastest route.
TEST_F(SimRoutes, AProbeTimesRepliesAndGivesUpAfterTheReplyTimeOut) {
  for (std::optional<int64_t> reply : {std::optional<int64_t>(30), std::optional<int64_t>()}) {
    auto t = scripted(Script{.replyMs = reply});
    // The probe is handed a transport that is already up, so the test marks it connected without
    // running a connect.
    t->connected = true;
    auto f = probeRoute(t);
    ex.advanceMs(5000);
    ASSERT_TRUE(f.isReady());
    const RouteProbeResult r = f.get();
    EXPECT_EQ(r.samples, 8);
    EXPECT_EQ(t->sendCount, 8);
    EXPECT_FALSE(t->hasHandlers());  // the probe gives onMessage back
    if (reply) {
      EXPECT_EQ(r.roundTrips, std::vector<engine::Duration>(8, engine::milliseconds(30)));
    } else {
      EXPECT_EQ(r.lost(), 8);
      EXPECT_EQ(r.mean(), std::nullopt);
    }
  }
}

TEST_F(SimRoutes, ADirectRouteFirstEndsTheRace1200MsLaterAndALateOriginIsClosed) {
  engine::Completer<std::optional<RouteResult>> direct, origin;
  auto race = raceSimRoutes(direct.future(), origin.future());
  auto d = std::make_shared<FakeRelayTransport>();
  auto o = std::make_shared<FakeRelayTransport>();
  ex.advanceMs(100);
  direct.complete(RouteResult{"wss://d", d});
  // The wait counts from the direct route's arrival at 100 ms, not from the start of the race, so
  // the race ends at 1300 ms.
  ex.advanceMs(1199);
  EXPECT_FALSE(race.isReady());
  ex.advanceMs(1);
  ASSERT_TRUE(race.isReady());
  EXPECT_EQ(race.get().first->connectedUri, "wss://d");
  EXPECT_FALSE(race.get().second);
  origin.complete(RouteResult{"wss://o", o});
  ex.runUntilIdle();
  // The caller has its result by now and will not hear of this transport, so the race itself must
  // close it or the connection would leak.
  EXPECT_EQ(o->disconnects, 1);
  EXPECT_EQ(d->disconnects, 0);

  // Both attempts ending, one with an error, ends the race at once.
  engine::Completer<std::optional<RouteResult>> a, b;
  // An attempt's error does not come out of the race. It becomes an empty result, just like an
  // attempt that found no route.
  auto quick = raceSimRoutes(a.future(), b.future());
  a.completeError(std::make_exception_ptr(std::runtime_error("x")));
  b.complete(std::nullopt);
  ex.runUntilIdle();
  ASSERT_TRUE(quick.isReady());
  EXPECT_FALSE(quick.get().first);
  EXPECT_FALSE(quick.get().second);
}

// With no origin set, the blank host gives TCP first and WebSocket second. The refused TCP
// transport is closed before the connect is done, not left to the caller.
TEST_F(SimRoutes, WithoutADirectRouteTheCandidatesAreTriedInOrder) {
  Routes routes;
  routes.scripts["tcp://127.0.0.1:8770"].fails = "refused";
  auto f = connectSimTransport("", std::nullopt, "world-1", 8770, 8771, routes.transports());
  ex.advanceMs(10);
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.get().connectedUri, "ws://127.0.0.1:8771");
  EXPECT_EQ(routes.byUrl("tcp://127.0.0.1:8770")->disconnects, 1);

  routes.scripts["ws://127.0.0.1:8771"].fails = "no upgrade";
  // The TCP script still says "refused", so both candidates fail. The error names the bare host
  // without its :9, lists the URLs in the order tried and carries the last failure only.
  auto failed = connectSimTransport("127.0.0.1:9", std::nullopt, "world-1", 8770, 8771, routes.transports());
  ex.advanceMs(10);
  ASSERT_TRUE(failed.isReady());
  try {
    failed.get();
    ADD_FAILURE() << "connected with every candidate failing";
  } catch (const TransportStateError& e) {
    EXPECT_STREQ(e.what(),
                 "Could not connect to sim at 127.0.0.1 (tcp://127.0.0.1:8770, ws://127.0.0.1:8771): no upgrade");
  }
}

TEST_F(SimRoutes, BothRoutesUpTheProbeChoosesAndTheOtherIsClosed) {
  struct Case {
    int64_t directMs, originMs;
    bool direct;
  };
  for (const Case& c : {Case{24, 20, true}, Case{26, 20, false}}) {
    Routes routes;
    DirectRouteMemory memory;
    routes.scripts["direct"].replyMs = c.directMs;
    routes.scripts["ws://127.0.0.1:8771"].replyMs = c.originMs;
    // With TCP refused, the WebSocket is the transport that stands for the origin, so its reply
    // time is the one compared. Directs of 24 and 26 ms against 20 fall on either side of the 5 ms
    // margin.
    routes.scripts["tcp://127.0.0.1:8770"].fails = "refused";
    log.clear();
    auto f = connectSimTransport("", kDirect, "world-1", 8770, 8771, routes.transports(), &memory);
    ex.advanceMs(5000);
    ASSERT_TRUE(f.isReady());
    const RouteResult r = f.get();
    EXPECT_EQ(r.connectedUri, c.direct ? kDirectUrl : "ws://127.0.0.1:8771");
    EXPECT_EQ(routes.pins, std::vector<std::string>{kDirect.certSha256});
    EXPECT_EQ(routes.byUrl(kDirectUrl)->disconnects, c.direct ? 0 : 1);
    EXPECT_EQ(routes.byUrl("ws://127.0.0.1:8771")->disconnects, c.direct ? 1 : 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "world route: direct " + std::to_string(c.directMs) + " ms (0 lost), origin " +
                              std::to_string(c.originMs) + " ms (0 lost) -> " + (c.direct ? "direct" : "origin"));
  }
}

TEST_F(SimRoutes, AFailedDirectRouteIsLoggedUsesTheOriginAndIsNotTriedAgainForAWhile) {
  Routes routes;
  engine::Duration now{0};
  DirectRouteMemory memory([&] { return now; });
  routes.scripts["direct"].fails = "tls: certificate verify failed";
  // The origin comes up 50 ms after the direct route has failed. The connect is done within the
  // 100 ms advanced below, so a failed direct route does not start the 1200 ms wait.
  routes.scripts["tcp://127.0.0.1:8770"].connectMs = 50;
  auto f = connectSimTransport("", kDirect, "world-1", 8770, 8771, routes.transports(), &memory);
  ex.advanceMs(100);
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.get().connectedUri, "tcp://127.0.0.1:8770");
  EXPECT_EQ(log, std::vector<std::string>{"direct world route " + kDirectUrl +
                                          " failed, using origin: tls: certificate verify failed"});
  EXPECT_EQ(routes.pins.size(), 1u);

  auto again = connectSimTransport("", kDirect, "world-1", 8770, 8771, routes.transports(), &memory);
  ex.advanceMs(100);
  ASSERT_TRUE(again.isReady());
  EXPECT_EQ(routes.pins.size(), 1u);  // resting: not attempted
  // Only this clock ends the rest; advancing the executor does not touch it.
  now = kDirectRouteRest;
  routes.scripts["direct"].fails.reset();
  routes.scripts["direct"].replyMs = 10;
  auto later = connectSimTransport("", kDirect, "world-1", 8770, 8771, routes.transports(), &memory);
  // Both routes connect this time, so the probe runs, and the silent origin makes it wait for
  // reply time-outs. A step of 100 ms would be too short here.
  ex.advanceMs(5000);
  ASSERT_TRUE(later.isReady());
  EXPECT_EQ(routes.pins.size(), 2u);
  // Tried again after the rest; the origin answers no ping, so direct wins.
  EXPECT_EQ(later.get().connectedUri, kDirectUrl);
}

// A direct route whose server showed a certificate other than the listed pin
// is not passed by an unencrypted route, then or while it rests; a route
// under the ordinary certificate checks still is, and a direct route that
// failed for another reason leaves the plain route open.
TEST_F(SimRoutes, APinTheDirectRouteFailsIsNotPassedByAPlainRoute) {
  // Built from the library's own constant, so the scripted error carries the same text as a real
  // pin mismatch.
  const std::string mismatch = "tls: " + std::string(engine::kPinMismatch);
  const struct {
    const char* what;
    std::string directFails;
    std::optional<std::string> origin;  // the selected cluster's origin
    std::string used;                   // "" when refused
  } cases[] = {
      {"a plain TCP line after a pin failure", mismatch, std::nullopt, ""},
      {"a plain WebSocket origin after a pin failure", mismatch, "http://127.0.0.1:8780", ""},
      {"a checked wss origin after a pin failure", mismatch, "https://play.example",
       "wss://play.example/sim?world=world-1"},
      {"a plain route after a refused connect", "connect: Connection refused", std::nullopt, "tcp://127.0.0.1:8770"},
  };
  for (const auto& k : cases) {
    Routes routes;
    // The clock stands still, so the rest started by the first attempt cannot end before the
    // second.
    DirectRouteMemory memory([] { return engine::Duration{0}; });
    WebOrigins::setSelectedClusterOrigin(k.origin ? WebAddress::parse(*k.origin) : std::nullopt);
    routes.scripts["direct"].fails = k.directFails;
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second while the direct route rests
      auto f = connectSimTransport("", kDirect, "world-1", 8770, 8771, routes.transports(), &memory);
      ex.advanceMs(3000);
      ASSERT_TRUE(f.isReady()) << k.what;
      if (k.used.empty()) {
        EXPECT_TRUE(f.hasError()) << k.what;
        // The list covers both attempts. A plain transport may have been made, but once the
        // connect is refused none may stay connected.
        for (auto& [url, t] : routes.made) {
          if (url == kDirectUrl) continue;
          EXPECT_FALSE(t->isConnected()) << k.what << ": " << url << " left open";
        }
      } else {
        ASSERT_FALSE(f.hasError()) << k.what;
        EXPECT_EQ(f.get().connectedUri, k.used) << k.what;
      }
    }
    // One direct attempt over two connects proves that the second outcome came from the remembered
    // failure.
    EXPECT_EQ(routes.pins.size(), 1u) << k.what;
  }
}

}  // namespace
