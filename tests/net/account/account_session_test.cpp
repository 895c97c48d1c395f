// The account session against a fake of the service's transport: bases, the
// stored login, the 401 rule and sign-out. The token must never show up in
// an error text or the preferences file.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <deque>
#include <filesystem>
#include <fstream>

#include "net/account/account_session.h"
#include "net/client/relay_client.h"
#include "platform/runtime/executor.h"
#include "support/account_host_recorder.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace account_session_test {

// Runs the account session against a scripted transport without sockets, to pin which requests go
// out, where they go and what state they leave. A case queues replies, starts an operation, drains
// the virtual executor and then reads the session, the keyring, the preferences and the host
// recorder. An empty queue means an unreachable service, so a reply must be queued for each
// request that should be answered. The address rules and the program argument are checked from
// tables. This token is planted in the login replies and in the transport's own error, so a search
// for it would show a leak.
constexpr const char* kToken = "tok-planted-5f1c9e";

TEST(AccountBaseRule, OriginElseHttpOnlyForDevelopmentLiterals) {
  struct Case {
    const char* host;
    std::optional<std::string> origin;
    const char* base;
  };
  const Case cases[] = {
      {"127.0.0.1", std::nullopt, "http://127.0.0.1:8780"},
      {"", std::nullopt, "http://127.0.0.1:8780"},
      {"192.168.1.20", std::nullopt, "http://192.168.1.20:8780"},
      // A port named with the host is the service's.
      {"10.0.0.3:9000", std::nullopt, "http://10.0.0.3:9000"},
      {"127.0.0.1:18780", std::nullopt, "http://127.0.0.1:18780"},
      {"10.0.0.3:0", std::nullopt, "http://10.0.0.3:8780"},
      {"10.0.0.3:70000", std::nullopt, "http://10.0.0.3:8780"},
      {"[::1]:18780", std::nullopt, "http://[::1]:18780"},
      {"http://192.168.0.9:18780/", std::nullopt, "http://192.168.0.9:18780"},
      {"10.x.example", std::nullopt, "https://10.x.example:8780"},
      {"localhost", std::nullopt, "https://localhost:8780"},
      {"api.example.com", std::nullopt, "https://api.example.com:8780"},
      {"https://acct.example:444/path", std::nullopt, "https://acct.example:444"},
      {"http://api.example.com", std::nullopt, "https://api.example.com:8780"},
      {"127.0.0.1", std::string("https://play.example"), "https://play.example"},
      {"127.0.0.1", std::string("https://play.example:8443/x"), "https://play.example:8443"},
      {"127.0.0.1", std::string("http://cluster.example"), "https://cluster.example"},
      {"127.0.0.1", std::string("http://10.1.2.3:8080"), "http://10.1.2.3:8080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(accountApiBase(c.host, c.origin).toString(), c.base);
  }
  // The setting keeps host and port and drops scheme, path and surrounding spaces. A blank one
  // means this machine, and text whose port is no number is left as typed.
  EXPECT_EQ(parseAccountApiHost("   "), "127.0.0.1");
  EXPECT_EQ(parseAccountApiHost(" 127.0.0.1:18780 "), "127.0.0.1:18780");
  EXPECT_EQ(parseAccountApiHost("http://[::1]:18780/x"), "[::1]:18780");
  EXPECT_EQ(parseAccountApiHost("https://acct.example/path"), "acct.example");
  EXPECT_EQ(parseAccountApiHost(":8780"), ":8780");
  EXPECT_EQ(parseAccountApiHost("host:abc"), "host:abc");
  // The slashes are encoded and the dots are not, so an id cannot add a path segment.
  EXPECT_EQ(encodePathSegment("chr-1/../x y"), "chr-1%2F..%2Fx%20y");
}

// Plays back a list of replies in order. The request and its base are recorded before the queue is
// looked at, so attempts that fail are counted as well.
class FakeService final : public AccountHttpTransport {
 public:
  std::deque<std::optional<AccountResponse>> replies;  // none: unreachable
  std::vector<AccountRequest> sent;
  std::vector<std::string> bases;  // where each request went
  engine::Future<AccountResponse> send(const AccountBase& base, const AccountRequest& request) override {
    sent.push_back(request);
    bases.push_back(base.toString());
    // An empty queue and a queued none both mean unreachable, but just the latter uses up an
    // entry.
    if (replies.empty() || !replies.front()) {
      if (!replies.empty()) replies.pop_front();
      // The error text holds the token on purpose: the session must not pass this text on to the
      // player.
      return engine::Future<AccountResponse>::error(
          std::make_exception_ptr(AccountUnreachable("connect failed: Authorization: Bearer " + std::string(kToken))));
    }
    AccountResponse r = *replies.front();
    replies.pop_front();
    return engine::Future<AccountResponse>::value(r);
  }
};

AccountResponse reply(int status, std::string body = "", AccountHeaders headers = {}) {
  return AccountResponse{status, std::move(headers), std::move(body)};
}

class AccountSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorthune-account-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    prefs = std::make_unique<engine::Preferences>(dir / "prefs.json");
    // Starts the recorder afresh before a session is built on it, because one case below calls
    // SetUp several times.
    host = vorthune::testsupport::AccountHostRecorder();
    session = std::make_unique<AccountSession>(*prefs, store, service, host);
  }
  void TearDown() override {
    // The session was built on the preferences and goes before them; the directory goes last.
    session.reset();
    prefs.reset();
    fs::remove_all(dir);
  }
  template <class T>
  T await(engine::Future<T> f) {
    // Runs what is due now and does not move the clock, so an operation with a timed wait needs
    // settle instead.
    ex.runUntilIdle();
    return f.get();
  }
  // Lets the virtual clock run (the 1 s re-validation wait) until `f` is done.
  template <class T>
  engine::Future<T> settle(engine::Future<T> f) {
    ex.runUntilIdle();
    // Twenty steps of 500 ms give at most 10 virtual seconds, and the loop stops early once the
    // future is ready.
    for (int i = 0; i < 20 && !f.isReady(); ++i) {
      ex.advanceMs(500);
      ex.runUntilIdle();
    }
    return f;
  }
  // The error text a failed operation ends with.
  template <class T>
  std::string failure(engine::Future<T> f) {
    settle(f);
    try {
      f.get();
    } catch (const std::exception& e) {
      return e.what();
    }
    // A success has a text of its own, so a case can also demand that nothing failed.
    return "(no failure)";
  }
  void signIn() {
    service.replies.push_back(
        reply(200, std::string(R"({"token":")") + kToken + R"(","accountId":"acc-1","username":"ann"})"));
    await(session->login("ann", "pw-secret"));
    // Drops the login's own request so that cases can count from 0. The list of bases keeps its
    // entry.
    service.sent.clear();
  }
  engine::Future<AccountResponse> worlds() {
    // The session gets a function that makes the request and not a finished one, since after a 401
    // it may have to send it a second time.
    return session->_sendAuthed([] {
      AccountRequest r;
      r.path = "/worlds";
      return r;
    });
  }
  std::string prefsFile() {
    prefs->flush();
    std::ifstream f(dir / "prefs.json");
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  engine::VirtualExecutor ex;
  fs::path dir;
  engine::MemorySecureStorage keyring;
  SecureAuthCredentialStorage store{keyring};
  FakeService service;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<AccountSession> session;
  vorthune::testsupport::AccountHostRecorder host;
};

// The program's relay answers for the session it is given: its token once
// signed in, none while signed out or once the session is gone; an
// "unauthorized" refusal over the relay signs the session out.
TEST_F(AccountSessionTest, TheProgramsRelaySpeaksForTheSessionItIsGiven) {
  ProgramRelayServices relay;
  EXPECT_EQ(await(relay.accountToken()), std::nullopt) << "no session named";
  relay.revokeLogin();  // nobody to sign out: nothing happens
  // The fixture keeps owning the session, so this pointer deletes nothing; it merely gives the
  // relay something that can expire.
  auto shared = std::shared_ptr<AccountSession>(session.get(), [](AccountSession*) {});
  relay.useAccount(shared);
  EXPECT_EQ(await(relay.accountToken()), std::nullopt) << "signed out";
  signIn();
  EXPECT_EQ(await(relay.accountToken()), std::optional<std::string>(kToken));
  relay.revokeLogin();
  // revokeLogin hands back nothing to wait for, so the sign-out it started has to be run here.
  ex.runUntilIdle();
  EXPECT_FALSE(session->isSignedIn());
  EXPECT_EQ(host.cleanups, 1);
  // Signed in again first, so that the missing token below can come just from the expired pointer.
  signIn();
  shared.reset();
  EXPECT_EQ(await(relay.accountToken()), std::nullopt) << "the session is gone";
}

TEST_F(AccountSessionTest, FreshInstallIsSignedOutAndSendsNothing) {
  // The stored login is loaded by the time ready() is done; before that the state below would say
  // little.
  await(session->ready());
  EXPECT_EQ(session->apiHost, "127.0.0.1");
  EXPECT_TRUE(session->rememberLogin);
  EXPECT_FALSE(session->isSignedIn());
  EXPECT_TRUE(service.sent.empty());
}

TEST_F(AccountSessionTest, LoginStoresTheTokenOnlyInTheKeyring) {
  signIn();
  EXPECT_TRUE(session->isSignedIn());
  // The keyring is read directly, past the store, to see where the token really lies.
  EXPECT_EQ(await(keyring.read("account_token_v2")), kToken);
  const std::string file = prefsFile();
  EXPECT_EQ(file.find(kToken), std::string::npos);
  EXPECT_EQ(file.find("pw-secret"), std::string::npos);
  EXPECT_NE(file.find("ann"), std::string::npos);  // the remembered user name
  // A restart finds the login again.
  AccountSession again(*prefs, store, service, host);
  await(again.ready());
  EXPECT_TRUE(again.isSignedIn());
}

// A keyring that cannot keep the login (a desktop prompt left unanswered
// past its time) never turns a registration the server made into a
// failure: the account is signed in for this run, and only the remembering
// is told as missing.
TEST_F(AccountSessionTest, AKeyringThatCannotWriteKeepsTheSignInOfARegistration) {
  // Reads find nothing and removals succeed; just the writes fail, so a problem reported below can
  // come from nothing but keeping the login.
  struct DeafKeyring final : engine::SecureStorageBackend {
    engine::Future<std::optional<std::string>> read(const std::string&) override {
      return engine::Future<std::optional<std::string>>::value(std::nullopt);
    }
    engine::Future<void> write(const std::string&, const std::string&) override {
      return engine::Future<void>::error(
          std::make_exception_ptr(std::runtime_error("the keyring did not answer a write within 5000 ms")));
    }
    engine::Future<void> remove(const std::string&) override { return engine::Future<void>::value(); }
    engine::Future<std::map<std::string, std::string>> readAll() override {
      return engine::Future<std::map<std::string, std::string>>::value({});
    }
    engine::Future<void> removeAll() override { return engine::Future<void>::value(); }
  } deaf;
  SecureAuthCredentialStorage deafStore{deaf};
  AccountSession fresh(*prefs, deafStore, service, host);
  service.replies.push_back(
      reply(201, std::string(R"({"token":")") + kToken + R"(","accountId":"acc-1","username":"aldra_a"})"));
  EXPECT_EQ(failure(fresh.registerAccount("aldra_a", "pw-secret", "")), "(no failure)");
  EXPECT_TRUE(fresh.isSignedIn());
  // Stops the case here if there is no note, since the next line reads through it.
  ASSERT_TRUE(fresh.rememberProblem);
  EXPECT_NE(fresh.rememberProblem->find("did not answer a write"), std::string::npos) << *fresh.rememberProblem;
  // A later sign-in that the keyring keeps clears the note.
  service.replies.push_back(
      reply(200, std::string(R"({"token":")") + kToken + R"(","accountId":"acc-1","username":"aldra_a"})"));
  AccountSession kept(*prefs, store, service, host);
  EXPECT_EQ(failure(kept.login("aldra_a", "pw-secret")), "(no failure)");
  EXPECT_FALSE(kept.rememberProblem);
}

TEST_F(AccountSessionTest, StoredTokenWithoutAccountIdLoadsSignedOut) {
  await(store.write({kToken, std::nullopt, "ann"}));
  await(session->ready());
  EXPECT_FALSE(session->isSignedIn());
  // The name is still taken from the incomplete login, so the sign-in page can offer it.
  EXPECT_EQ(session->username, "ann");
  EXPECT_EQ(session->rememberedUsername, "ann");
}

TEST_F(AccountSessionTest, AValid401IsResentOnceAndASecondOneSignsOut) {
  signIn();
  // In order: the refusal, the answer to the validation and the answer to the second attempt. The
  // last one has to come back to the caller as if nothing had happened.
  service.replies = {reply(401), reply(200, R"({"valid":true})"), reply(200, "[]")};
  // Needs settle and not await, because the session waits a second of virtual time on the way.
  EXPECT_EQ(settle(worlds()).get().status, 200);
  ASSERT_EQ(service.sent.size(), 3u);
  EXPECT_EQ(service.sent[1].path, "/auth/validate");
  EXPECT_EQ(service.sent[0].headers[0].second, std::string("Bearer ") + kToken);

  // The token is called valid, yet the resent request is refused again. That ends the session
  // instead of starting another round.
  service.replies = {reply(401), reply(200, R"({"valid":true})"), reply(401)};
  const std::string text = failure(worlds());
  EXPECT_EQ(text, "Your session expired. Please log in again.");
  EXPECT_FALSE(session->isSignedIn());
  // A revoked login must also leave the keyring, or the next start would load it again.
  EXPECT_TRUE(await(keyring.readAll()).empty());
  EXPECT_EQ(session->rememberedUsername, "ann");  // a revoked login keeps the name
  EXPECT_EQ(host.cleanups, 1);
}

TEST_F(AccountSessionTest, An401WithTheServiceDownKeepsTheSession) {
  signIn();
  // The none answers the validation. Without a verdict the login is neither confirmed nor refused,
  // so it is kept and the player reads that the service is unreachable.
  service.replies = {reply(401), std::nullopt};
  const std::string text = failure(worlds());
  EXPECT_EQ(text, "Can't reach the account server (127.0.0.1). Check your connection and try again.");
  EXPECT_EQ(text.find(kToken), std::string::npos);
  EXPECT_TRUE(session->isSignedIn());
}

TEST_F(AccountSessionTest, ValidationAnswers) {
  // A 200 counts as valid even when its body is empty or unreadable; it takes an explicit false to
  // reject. A 403 rejects by its status, while a 500 says nothing about the login and stays
  // unknown.
  const std::pair<AccountResponse, AccountSessionCheck> cases[] = {
      {reply(200, ""), AccountSessionCheck::valid},
      {reply(200, "not json"), AccountSessionCheck::valid},
      {reply(200, R"({"valid":false})"), AccountSessionCheck::rejected},
      {reply(403), AccountSessionCheck::rejected},
      {reply(500), AccountSessionCheck::unknown},
  };
  for (const auto& [r, check] : cases) EXPECT_EQ(accountSessionCheckOf(r), check) << r.status << r.body;
}

TEST_F(AccountSessionTest, FailedSignInsGiveTheirTexts) {
  await(session->ready());
  // Assigning the queue replaces it, so nothing left over from an earlier step can answer.
  service.replies = {reply(429, R"({"retryAfterSeconds":30})")};
  EXPECT_EQ(failure(session->login("ann", "pw")), "Too many attempts. Try again in 30 seconds.");
  service.replies = {reply(400, R"({"error":"invalid credentials"})")};
  EXPECT_EQ(failure(session->login("ann", "pw")), "Username or password is incorrect.");
  service.replies = {std::nullopt};
  const std::string down = failure(session->login("ann", "pw"));
  EXPECT_EQ(down, "Can't reach the account server (127.0.0.1). Check your connection and try again.");
  // With no text in the body, the sentence is the registration's own fallback plus the status.
  service.replies = {reply(409, "")};
  EXPECT_EQ(failure(session->registerAccount("ann", "pw", "a@b.c")), "Account creation failed. (error 409)");
  EXPECT_FALSE(session->isSignedIn());
}

TEST_F(AccountSessionTest, LogoutWithTheServiceDownClearsEverything) {
  signIn();
  // The service never hears of this sign-out. Everything on this device has to be cleared all the
  // same, the remembered name included.
  service.replies = {std::nullopt};
  await(session->logout());
  EXPECT_FALSE(session->isSignedIn());
  EXPECT_FALSE(session->rememberedUsername);
  EXPECT_FALSE(prefs->containsKey(AccountSession::kRememberedUsernameKey));
  EXPECT_TRUE(await(keyring.readAll()).empty());
  EXPECT_EQ(host.cleanups, 1);
  EXPECT_EQ(prefsFile().find(kToken), std::string::npos);

  signIn();
  // No reply is queued here, so this sign-out also meets a silent service.
  await(session->logout(false));
  EXPECT_EQ(host.cleanups, 1);  // the game, co-op and save session stay
}

TEST_F(AccountSessionTest, RememberLoginOffForgetsTheStoredLoginButStaysSignedIn) {
  signIn();
  await(session->setRememberLogin(false));
  // The session goes on with the token it holds in memory; just the stored copy is gone, so a
  // restart would be signed out.
  EXPECT_TRUE(session->isSignedIn());
  EXPECT_TRUE(await(keyring.readAll()).empty());
  EXPECT_FALSE(prefs->containsKey(AccountSession::kRememberedUsernameKey));
}

TEST_F(AccountSessionTest, SignedOutRequestsFailWithoutSending) {
  await(session->ready());
  EXPECT_EQ(failure(worlds()), "Your session expired. Please log in again.");
  // The refusal is made before the transport is reached: a request without a token is not tried.
  EXPECT_TRUE(service.sent.empty());
}

// A coin purchase or a gamble roll waits at most 10 s for the service (a
// hang would stall every purchase); other calls keep the client's default.
TEST_F(AccountSessionTest, WalletAndLedgerCallsWaitTenSecondsAtMost) {
  signIn();
  // Queued in the order of the three calls below; signIn has emptied the record, so they sit at 0,
  // 1 and 2.
  service.replies.push_back(reply(200, R"({"vyreCoins":5})"));
  service.replies.push_back(reply(200, R"({"granted":true,"rolls":1})"));
  service.replies.push_back(reply(200, R"({"worlds":[]})"));
  EXPECT_EQ(await(AccountSessionVyreWallet(*session).load()).vyreCoins, 5);
  EXPECT_TRUE(await(AccountSessionGambleLedger(*session).claim("", 10, 1, "roll-1")).granted);
  (void)await(worlds());
  ASSERT_EQ(service.sent.size(), 3u);
  EXPECT_EQ(service.sent[0].timeout, kAccountPlayCallLimit);
  EXPECT_EQ(service.sent[1].timeout, kAccountPlayCallLimit);
  // Pins the constant itself, as the two lines above would hold for another value too.
  EXPECT_EQ(kAccountPlayCallLimit, engine::milliseconds(10000));
  // No limit on the request leaves the choice to the client.
  EXPECT_FALSE(service.sent[2].timeout);
}

// A game built with the public origin plays on this machine's world with
// no rebuild: when the built-in origin does not answer, the service on the
// loopback is asked, with nothing of the player's, and serves the run once
// it answers. A chosen cluster, a LAN host setting or a silent loopback
// never get the request.
TEST_F(AccountSessionTest, TheBuiltInOriginDownSignsInAtThisMachinesService) {
  struct Case {
    const char* what;
    const char* hostSetting;
    bool clusterChosen;
    std::vector<std::optional<AccountResponse>> replies;
    std::vector<std::string> bases;  // of every request sent
    std::vector<std::string> chosen;
    bool signedIn;
  };
  const std::string builtIn = "https://play.example", local = "http://127.0.0.1:8780";
  const auto login = reply(200, std::string(R"({"token":")") + kToken + R"(","accountId":"acc-1","username":"ann"})");
  // Read the first row as: the login fails at the built-in origin, the loopback answers a probe,
  // and the login is repeated there, which makes three bases. In the second row a 404 is enough,
  // since it shows that a service is there. In the third the probe fails too, so the login is not
  // repeated. The last two rows stop after one request.
  const std::vector<Case> cases = {
      {"the local service answers",
       "127.0.0.1",
       false,
       {std::nullopt, reply(200, "{}"), login},
       {builtIn, local, local},
       {local},
       true},
      {"a local service on a port of its own",
       "127.0.0.1:18780",
       false,
       {std::nullopt, reply(404), login},
       {builtIn, "http://127.0.0.1:18780", "http://127.0.0.1:18780"},
       {"http://127.0.0.1:18780"},
       true},
      {"nothing answers on this machine",
       "127.0.0.1",
       false,
       {std::nullopt, std::nullopt},
       {builtIn, local},
       {},
       false},
      {"a cluster's origin is no built-in one", "127.0.0.1", true, {std::nullopt}, {"https://far.example"}, {}, false},
      {"a LAN host setting is no local service", "192.168.0.9", false, {std::nullopt}, {builtIn}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows are taken by reference, so comparing addresses finds the first one, which uses the
    // state SetUp has already made.
    if (&c != &cases.front()) {  // a fresh device and service for each
      TearDown();
      // The keyring belongs to the fixture and outlives TearDown, so a login from the row before
      // has to be cleared by hand.
      await(store.clear());
      // Emptied before SetUp builds the next session on it, so neither replies nor records carry
      // over.
      service = FakeService();
      SetUp();
    }
    host.builtIn = builtIn;
    host.origin = c.clusterChosen ? std::string("https://far.example") : builtIn;
    await(session->ready());
    // Set after ready(), which fills in the host setting itself.
    session->apiHost = c.hostSetting;
    for (const auto& r : c.replies) service.replies.push_back(r);
    const std::string failed = failure(session->login("ann", "pw-secret"));
    EXPECT_EQ(session->isSignedIn(), c.signedIn) << failed;
    // After a sign-in, the account's settings are asked for as well.
    ASSERT_GE(service.bases.size(), c.bases.size());
    // Compares just the first entries, because a sign-in is followed by further requests. The size
    // check above keeps the end of the range inside the list.
    EXPECT_EQ(std::vector<std::string>(service.bases.begin(), service.bases.begin() + long(c.bases.size())), c.bases);
    if (!c.signedIn) {
      // A failed sign-in has nothing to follow it, so here the count must match exactly.
      EXPECT_EQ(service.bases.size(), c.bases.size());
    }
    EXPECT_EQ(host.localServices, c.chosen);
    if (!c.signedIn) {
      EXPECT_NE(failed.find("Can't reach the account server"), std::string::npos) << failed;
    }
    if (!c.chosen.empty()) {
      // Entry 0 is the failed login and entry 1 the probe.
      EXPECT_EQ(service.sent[1].path, "/clusters");
      EXPECT_FALSE(service.sent[1].body) << "the probe carries nothing of the player's";
    }
    // Once chosen, the next request goes there first.
    if (c.signedIn) {
      service.replies.push_back(reply(200, R"({"worlds":[]})"));
      (void)await(worlds());
      // The built-in origin is not tried again first, or it would have used up the queued reply.
      EXPECT_EQ(service.bases.back(), c.chosen.front());
    }
  }
  // A request with a token of the built-in service goes nowhere else.
  TearDown();
  await(store.clear());
  service = FakeService();
  SetUp();
  host.builtIn = host.origin = builtIn;
  signIn();
  // signIn clears the requests but not their bases, so the login's entry has to go before the
  // count below.
  service.bases.clear();
  service.replies.push_back(std::nullopt);
  EXPECT_NE(failure(worlds()).find("Can't reach the account server (play.example)"), std::string::npos);
  // One entry and no more: neither a probe nor a second attempt at the loopback followed.
  EXPECT_EQ(service.bases, std::vector<std::string>{builtIn});
}

// The account host named for the run (the game's --account-service) is the
// host setting from the start, and what the sign-in page puts it back to.
TEST_F(AccountSessionTest, TheRunsAccountHostIsTheSettingAndItsDefault) {
  // An older choice in the preferences, there to lose against the host named for the run.
  prefs->setString(AccountSession::kApiHostKey, "10.0.0.4");
  // Takes the same parsing as a typed setting: the spaces, the scheme and the slash go, the port
  // stays.
  session->runApiHost = " http://192.168.0.9:18780/ ";
  await(session->ready());
  EXPECT_EQ(session->apiHost, "192.168.0.9:18780");
  // Stands for an edit on the sign-in page; setApiHost without an argument then goes back to the
  // run's host and not to 127.0.0.1.
  session->apiHost = "10.0.0.4";
  await(session->setApiHost());
  EXPECT_EQ(session->apiHost, "192.168.0.9:18780");
  EXPECT_EQ(session->base().toString(), "http://192.168.0.9:18780");
  EXPECT_NE(prefsFile().find("192.168.0.9:18780"), std::string::npos);
  // Both spellings are read, with a space and with an equals sign, and the last one given wins. A
  // flag with no value after it gives none, and a longer flag that merely begins the same way is
  // not taken for it.
  const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> arguments = {
      {{}, std::nullopt},
      {{"--account-service", "192.168.0.9"}, "192.168.0.9"},
      {{"--account-service=127.0.0.1:18780"}, "127.0.0.1:18780"},
      {{"--account-service", "a", "--account-service", "b"}, "b"},
      {{"--account-service"}, std::nullopt},
      {{"--account-services=x"}, std::nullopt},
  };
  for (const auto& [args, named] : arguments) EXPECT_EQ(accountServiceArgument(args), named) << args.size();
}

}  // namespace account_session_test
