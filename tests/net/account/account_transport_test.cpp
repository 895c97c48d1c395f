// Account requests over real sockets: TLS with a certificate made for this
// run, host checks, plain http only to development literals, the 15 s limit,
// and no secret in any text a failure leaves behind.
#include <boost/json.hpp>

#include "account_online_fixture.h"

using namespace vorthune;
using account_online::OnlineAccountTest;

namespace account_transport_test {

engine::Future<AccountResponse> sendTo(AccountHttpTransport& t, const std::string& scheme, const std::string& host,
                                       int port, AccountRequest r = {}) {
  AccountBase base;
  base.scheme = scheme;
  base.host = host;
  base.port = port;
  if (r.path.empty()) r.path = "/auth/validate";
  return t.send(base, r);
}

TEST_F(OnlineAccountTest, SignInOverTlsCarriesBodyHeadersAndQuery) {
  signIn();
  EXPECT_EQ(session->accountId, accountId);
  AccountRequest r;
  r.method = "GET";
  r.path = "/leaderboard";
  r.query = {{"category", "level"}, {"class", "fire mage&x"}};
  r.headers = session->_authHeaders();
  const AccountResponse answer = await(transport->send(session->base(), r));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(boost::json::parse(answer.body).at("category"), "level");

  const auto seen = service.seen();
  ASSERT_EQ(seen.size(), 3u);  // login, its settings load, the board
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path(), "/auth/login");
  EXPECT_EQ(boost::json::parse(seen[0].body).at("username"), "annabel");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[1].path(), "/account/compliance");
  EXPECT_EQ(seen[2].target, "/leaderboard?category=level&class=fire%20mage%26x");
  EXPECT_EQ(seen[2].query("class"), "fire mage&x");
  EXPECT_EQ(seen[2].header("Authorization"), "Bearer " + *session->token);
}

TEST_F(OnlineAccountTest, CertificatesAreCheckedAgainstTrustAndHost) {
  // Without the run's certificate the service is not trusted.
  auto untrusting = HttpsAccountTransport::makeClient();
  HttpsAccountTransport plainTrust(untrusting);
  auto f = sendTo(plainTrust, "https", "127.0.0.1", service.port());
  settle(f);
  EXPECT_THROW(f.get(), AccountUnreachable);
  untrusting->close();
  // Trusted, but issued for 127.0.0.1: a request for the name "localhost" fails.
  auto named = sendTo(*transport, "https", "localhost", service.port());
  settle(named);
  EXPECT_THROW(named.get(), AccountUnreachable);
  EXPECT_EQ(await(sendTo(*transport, "https", "127.0.0.1", service.port())).status, 401);
}

TEST_F(OnlineAccountTest, UnreachableServiceGivesTheTextWithoutTheToken) {
  signIn();
  const std::string token = *session->token;
  host.origin = "https://127.0.0.1:9";
  const std::string text = failure(session->_sendAuthed([] {
    AccountRequest r;
    r.path = "/worlds";
    return r;
  }));
  EXPECT_EQ(text, "Can't reach the account server (127.0.0.1). Check your connection and try again.");
  EXPECT_EQ(text.find(token), std::string::npos);
  EXPECT_EQ(prefsFile().find(token), std::string::npos);
  EXPECT_TRUE(session->isSignedIn());
}

TEST_F(OnlineAccountTest, AHungServiceIsGivenUpAtFifteenSeconds) {
  signIn();
  service.server().stall(true);
  auto f = session->checkSession();
  const auto start = ex.now();
  // Let the request reach the service (the virtual clock no faster than real
  // time, and well short of the limit), then run it to the limit.
  while (service.seen().size() < 3 && ex.now() - start < engine::milliseconds(12000)) {
    ex.advanceMs(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(service.seen().size(), 3u);
  ex.advance(engine::milliseconds(14900) - (ex.now() - start));
  EXPECT_FALSE(f.isReady());
  ex.advanceMs(150);
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.get(), AccountSessionCheck::unknown);
  EXPECT_TRUE(session->isSignedIn());
  service.server().stall(false);
}

// Plain http goes only to loopback and private literals, never to a name.
class PlainHttpAccountTest : public OnlineAccountTest {
 protected:
  PlainHttpAccountTest() : OnlineAccountTest(fakes::LoopbackServerOptions{false, 0, {}}) {}
};

TEST_F(PlainHttpAccountTest, LiteralsOnly) {
  EXPECT_EQ(await(sendTo(*transport, "http", "127.0.0.1", service.port())).status, 401);
  for (const char* name : {"localhost", "10.x.example", "127.0.0.1.example"}) {
    auto f = sendTo(*transport, "http", name, service.port());
    settle(f);
    EXPECT_THROW(f.get(), AccountUnreachable) << name;
  }
  EXPECT_EQ(service.seen().size(), 1u) << "nothing was sent to a name";
  // A plain client (the update check's) sends no http at all.
  auto strict = engine::createHttpClient();
  engine::HttpRequest r;
  r.scheme = "http";
  r.host = "127.0.0.1";
  r.port = service.port();
  auto f = strict->send(r);
  settle(f);
  EXPECT_TRUE(f.hasError());
  strict->close();
}

}  // namespace account_transport_test
