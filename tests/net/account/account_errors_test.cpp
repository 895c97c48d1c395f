// Account replies to player texts, and the stored login.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/account/account_errors.h"
#include "net/account/auth_credentials.h"
#include "platform/runtime/executor.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace account_errors_test {

// Checks two halves of the account client: the sentence a player reads for a given service reply,
// and the life of a login in secure storage. The reply cases pass status, body, fallback and
// headers through the body decoder into accountClientError and compare the message. The login
// cases share a fixture with a temporary directory, an in-memory keyring and a virtual executor,
// which has to be drained before a future is read. The migration case starts in the preferences,
// ends in the keyring and then searches the preferences file on disk.
std::string textOf(int status, std::string_view body, std::string_view fallback, AccountHeaders headers = {}) {
  return accountClientError(status, headers, decodeAccountBody(body), fallback).message();
}

TEST(AccountErrors, RepliesBecomePlayerTexts) {
  struct Case {
    int status;
    const char* body;
    const char* fallback;
    AccountHeaders headers;
    const char* text;
  };
  // Waits of a minute and more are rounded up to whole minutes: 90 s is 1.5 and reads 2, 125.7 s
  // is about 2.1 and reads 3. A wait of 0 counts as no wait given. With an empty body, a 401 gives
  // the bare fallback while a 409 adds its status number.
  const Case cases[] = {
      {400, R"({"error":"  invalid credentials "})", "Could not sign in.", {}, "Username or password is incorrect."},
      {401, "", "Could not load worlds.", {}, "Could not load worlds."},
      {404, R"({"error":"shard gone"})", "Could not load worlds.", {}, "shard gone"},
      {409, "", "Could not create character.", {}, "Could not create character. (error 409)"},
      {429, R"({"retryAfterSeconds":30})", "x", {}, "Too many attempts. Try again in 30 seconds."},
      {429, R"({"retryAfterSeconds":90})", "x", {}, "Too many attempts. Try again in 2 minutes."},
      {429, R"({"retryAfterSeconds":125.7})", "x", {}, "Too many attempts. Try again in 3 minutes."},
      {429, "", "x", {{"Retry-After", "45"}}, "Too many attempts. Try again in 45 seconds."},
      {429, "", "x", {}, "Too many attempts. Please wait a while and try again."},
      {429, R"({"retryAfterSeconds":0})", "x", {}, "Too many attempts. Please wait a while and try again."},
      {503, R"({"error":"server error"})", "x", {},
       "The account server ran into a problem (error 503). Please try again in a few minutes."},
      {503, R"({"error":"name taken"})", "x", {}, "That name is already taken. Choose another."},
      {500, "<html>", "x", {}, "The account server ran into a problem (error 500). Please try again in a few minutes."},
      {400, R"({"error":"invalid username"})", "x", {},
       "Username must be 6\u201332 characters using letters, numbers, _ or -."},
      {401, R"({"error":"unauthorized"})", "x", {}, "Your session expired. Please log in again."},
  };
  for (const auto& c : cases) {
    // One loop runs the whole table, so the trace names the row that failed.
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    EXPECT_EQ(textOf(c.status, c.body, c.fallback, c.headers), c.text);
  }
  // A known field of the wrong JSON type throws, whereas a body that is not JSON at all, as in the
  // 500 row, still gives a sentence.
  EXPECT_THROW(textOf(400, R"({"error":5})", "x"), AccountReplyTypeError);
  EXPECT_THROW(textOf(429, R"({"retryAfterSeconds":"soon"})", "x"), AccountReplyTypeError);
  EXPECT_EQ(accountServerUnreachableMessage(""), "Can't reach the account server. Check your connection and try again.");
  EXPECT_EQ(accountServerUnreachableMessage("api.example"),
            "Can't reach the account server (api.example). Check your connection and try again.");
  EXPECT_EQ(AccountSessionExpiredException().message(), "Your session expired. Please log in again.");
}

class StoredLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array and not
    // a literal.
    char pattern[] = "/tmp/vorthune-login-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    prefs = std::make_unique<engine::Preferences>(dir / "prefs.json");
  }
  void TearDown() override {
    // The preferences go before the directory that holds their file.
    prefs.reset();
    fs::remove_all(dir);
  }
  template <class T>
  T await(engine::Future<T> f) {
    // Results come from work queued on the virtual executor, so it has to run before get().
    ex.runUntilIdle();
    return f.get();
  }
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<engine::Preferences> prefs;
  engine::MemorySecureStorage keyring;
  // Built on the keyring, so it must stay declared after it.
  SecureAuthCredentialStorage store{keyring};
};

TEST_F(StoredLoginTest, ValuesAreTrimmedAndEmptyOnesAreNone) {
  await(store.write({"tok", std::nullopt, std::nullopt}));
  // The raw keyring shows how an absent name is kept: as an empty string, which the store then
  // reads back as none.
  EXPECT_EQ(await(keyring.read("account_username_v2")), "");
  auto back = await(store.read());
  EXPECT_EQ(back.token, "tok");
  EXPECT_FALSE(back.username);
  EXPECT_FALSE(back.isLoggedIn());  // no account id
  // Written past the store, so that the trimming on read is tested and not the one on write.
  await(keyring.write("account_id_v2", "   "));
  EXPECT_FALSE(await(store.read()).accountId);
  await(store.write({" tok ", "acc", "ann"}));
  EXPECT_TRUE(await(store.read()).isLoggedIn());
  await(store.write({std::nullopt, "acc", "ann"}));  // no token: the login goes
  EXPECT_TRUE(await(keyring.readAll()).empty());
}

TEST_F(StoredLoginTest, LegacyLoginMovesOnceAndLeavesThePreferences) {
  await(prefs->setString(kLegacyTokenKey, " secret-token "));
  await(prefs->setString(kLegacyAccountIdKey, "acc-1"));
  await(prefs->setString(kLegacyUsernameKey, ""));
  await(migrateLegacyAuthFromSharedPreferences(*prefs, store));
  auto moved = await(store.read());
  EXPECT_EQ(moved.token, "secret-token");
  EXPECT_EQ(moved.accountId, "acc-1");
  EXPECT_FALSE(moved.username);
  for (const char* key : {kLegacyTokenKey, kLegacyAccountIdKey, kLegacyUsernameKey}) EXPECT_FALSE(prefs->containsKey(key));
  // Pushes pending changes to disk first; otherwise the search below could look at an older file.
  prefs->flush();
  std::ifstream f(dir / "prefs.json");
  std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file.find("secret-token"), std::string::npos);

  // A blank legacy token is not moved, and the keys go all the same.
  await(prefs->setString(kLegacyTokenKey, "   "));
  await(prefs->setString(kLegacyAccountIdKey, "acc-2"));
  await(migrateLegacyAuthFromSharedPreferences(*prefs, store));
  // The id from the first move stays: without a usable token, acc-2 does not replace it.
  EXPECT_EQ(await(store.read()).accountId, "acc-1");
  EXPECT_FALSE(prefs->containsKey(kLegacyTokenKey));
  EXPECT_FALSE(prefs->containsKey(kLegacyAccountIdKey));
}

}  // namespace account_errors_test
