// The account service's gamble roll ledger: ten rolls a day per account,
// counted by request id in a SQLite file that outlives the service, whatever
// cap or day a caller sends; and the ledger client's answers over HTTPS.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tools/fakes/gamble_ledger_file.h"
#include "account_online_fixture.h"
#include "net/account/account_session.h"
#include "net/account/account_wallet.h"

namespace gamble_ledger_test {

using fakes::GambleLedgerFile;
namespace fs = std::filesystem;

struct LedgerFolder {
  fs::path dir;
  LedgerFolder() {
    char pattern[] = "/tmp/vorthune-ledger-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
  }
  ~LedgerFolder() { fs::remove_all(dir); }
  std::string file() const { return (dir / "gamble.sqlite").string(); }
};

constexpr int64_t kDay = 20440;

TEST(GambleLedgerFile, TenRollsADayKnownIdsAgainAndReleasesGiveBack) {
  GambleLedgerFile ledger(":memory:");
  for (int i = 1; i <= 10; ++i) {
    const auto c = ledger.claim("acc-1", "roll-" + std::to_string(i), kDay);
    EXPECT_TRUE(c.granted) << i;
    EXPECT_EQ(c.rolls, i);
  }
  const auto eleventh = ledger.claim("acc-1", "roll-11", kDay);
  EXPECT_FALSE(eleventh.granted);
  EXPECT_EQ(eleventh.rolls, 10);
  const auto again = ledger.claim("acc-1", "roll-4", kDay);
  EXPECT_TRUE(again.granted) << "a known id is granted again";
  EXPECT_EQ(again.rolls, 10) << "without counting twice";
  EXPECT_TRUE(ledger.claim("acc-2", "roll-1", kDay).granted) << "each account has its own ten";
  ledger.release("acc-1", "roll-4");
  ledger.release("acc-1", "never-claimed");
  EXPECT_EQ(ledger.rollsOn("acc-1", kDay), 9);
  EXPECT_TRUE(ledger.claim("acc-1", "roll-12", kDay).granted);
}

TEST(GambleLedgerFile, DaysBeforeYesterdayGoAtTheNextClaimAndYesterdayDoesNotCount) {
  GambleLedgerFile ledger(":memory:");
  ledger.claim("acc-1", "old", kDay - 2);
  ledger.claim("acc-1", "yesterday", kDay - 1);
  EXPECT_EQ(ledger.claim("acc-1", "today", kDay).rolls, 1);
  EXPECT_EQ(ledger.rollsOn("acc-1", kDay - 2), 0) << "dropped";
  EXPECT_EQ(ledger.rollsOn("acc-1", kDay - 1), 1) << "kept, not counted today";
}

// The service killed after ten claims, without closing anything: started
// again on the same file, an eleventh new id is refused, a known one granted.
TEST(GambleLedgerFile, ClaimsOutliveAKilledService) {
  LedgerFolder folder;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    GambleLedgerFile ledger(folder.file());
    for (int i = 1; i <= 10; ++i) ledger.claim("acc-1", "roll-" + std::to_string(i), kDay);
    kill(getpid(), SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  GambleLedgerFile again(folder.file());
  EXPECT_FALSE(again.claim("acc-1", "roll-11", kDay).granted);
  EXPECT_TRUE(again.claim("acc-1", "roll-7", kDay).granted);
  EXPECT_EQ(again.rollsOn("acc-1", kDay), 10);
}

TEST(GambleLedgerFile, AnUnreadableFileIsAClearError) {
  LedgerFolder folder;
  EXPECT_THROW(GambleLedgerFile((folder.dir / "missing" / "gamble.sqlite").string()), fakes::GambleLedgerError);
}

class GambleLedgerOnline : public account_online::OnlineAccountTest {};

// The service applies its own cap of ten and its own day; two sessions of
// one account (two shards) share that cap; a busy service is a
// GambleRollException with its status and body.
TEST_F(GambleLedgerOnline, TheServiceKeepsItsOwnCapAndDayAcrossSessions) {
  service.setUtcDay([] { return kDay; });
  signIn();
  auto first = vorthune::AccountSessionGambleLedger::forSession(*session);
  ASSERT_TRUE(first);
  // A second session signed in to the same account, as another shard.
  engine::Preferences otherPrefs(dir / "other-prefs.json");
  engine::MemorySecureStorage otherKeyring;
  vorthune::SecureAuthCredentialStorage otherStore{otherKeyring};
  vorthune::HttpsAccountTransport otherTransport(client);
  vorthune::testsupport::AccountHostRecorder otherHost;
  otherHost.origin = service.origin();
  vorthune::AccountSession other(otherPrefs, otherStore, otherTransport, otherHost);
  await(other.login("annabel", account_online::kPassword));
  auto second = vorthune::AccountSessionGambleLedger::forSession(other);
  ASSERT_TRUE(second);

  // A cap of 3 and a day of 1 in the body change nothing.
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(await(first->claim("ignored", 3, 1, "a-" + std::to_string(i))).granted);
  vorthune::GambleRollClaim c{};
  for (int i = 1; i <= 5; ++i) c = await(second->claim("ignored", 3, 1, "b-" + std::to_string(i)));
  EXPECT_TRUE(c.granted);
  EXPECT_EQ(c.rolls, 10);
  EXPECT_EQ(service.gambleRolls(accountId, kDay), 10);
  const auto refused = await(first->claim("ignored", 10, kDay, "a-6"));
  EXPECT_FALSE(refused.granted);
  EXPECT_EQ(refused.rolls, 10);
  EXPECT_TRUE(await(second->claim("ignored", 10, kDay, "a-2")).granted) << "a known id, from either shard";
  await(first->release("ignored", kDay, "b-3"));
  EXPECT_TRUE(await(second->claim("ignored", 10, kDay, "b-6")).granted) << "a released roll is free again";

  service.queue({"POST", "/billing/gamble-roll", {503, {}, "busy"}});
  EXPECT_EQ(failure(first->claim("ignored", 10, kDay, "a-7")), "status 503: busy");
}

}  // namespace gamble_ledger_test
