// The account-wide gamble roll ledger on each store it is kept in: one table
// of claims and releases run against memory, the sheets' SQLite file and a
// PostgreSQL database; the SQLite file keeps the day's count when reopened;
// two servers on one PostgreSQL database share one cap under claims made at
// once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <variant>

#include "net/gamble_coordinator.h"
#include "platform/runtime/executor.h"
#include "save/gamble_roll_table.h"
#include "save/character_sheet_store.h"
#ifdef VORTHUNE_HAS_POSTGRES
#include "net/save/postgres_cluster.h"
#include "save/postgres_stores.h"
#endif

namespace vorthune {
namespace gamble_roll_ledgers_test {

namespace fs = std::filesystem;

enum class Kind { memory, sqlite, postgres };

struct Claim {
  std::string account;
  int64_t day;
  std::string requestId;
  bool granted;
  int64_t rolls;
};
struct Release {
  std::string account;
  int64_t day;
  std::string requestId;
};
using Step = std::variant<Claim, Release>;

// Ten a day per account: yesterday is kept (a request of it is known) but not
// counted, older days are forgotten, a known request id is granted again
// uncounted, and a release gives the roll back whatever day it was made for.
std::vector<Step> rules() {
  std::vector<Step> steps{Claim{"A", 98, "old", true, 1}, Claim{"A", 99, "yesterday", true, 1}};
  for (int n = 1; n <= 10; ++n) steps.push_back(Claim{"A", 100, "r" + std::to_string(n), true, n});
  const std::vector<Step> rest{
      Claim{"A", 100, "r11", false, 10},       // the cap
      Claim{"A", 100, "r3", true, 10},         // known: granted, not counted twice
      Claim{"A", 100, "yesterday", true, 10},  // known from yesterday, not counted today
      Claim{"A", 100, "old", false, 10},       // two days back was forgotten: a new claim
      Claim{"B", 100, "r1", true, 1},          // another account counts alone
      Release{"A", 100, "r4"},
      Claim{"A", 100, "r12", true, 10},  // the released roll is free again
      Release{"A", 100, "unknown"},
      Release{"nobody", 100, "r1"},
      Claim{"A", 100, "r13", false, 10},  // releasing nothing frees nothing
      Claim{"A", 101, "n1", true, 1},     // a new day
      Release{"A", 101, "r5"},            // a claim of the day before
      Claim{"A", 101, "r5", true, 2},     // no longer known: counted anew
      Claim{"B", 100, "r1", true, 1},     // B's claim untouched by A's and nobody's releases
  };
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

class LedgerFixture : public ::testing::Test {
 protected:
#ifdef VORTHUNE_HAS_POSTGRES
  static inline std::unique_ptr<pg_test::ThrowAwayCluster> cluster;
  static inline std::string why;
  static void SetUpTestSuite() { cluster = pg_test::ThrowAwayCluster::startedOrNone(why); }
  static void TearDownTestSuite() { cluster.reset(); }
  std::vector<std::unique_ptr<PostgresCharacterSheetStore>> databases;
  std::string conninfo;
  std::shared_ptr<GambleRollLedger> onDatabase() {
    databases.push_back(std::make_unique<PostgresCharacterSheetStore>(conninfo));
    return std::make_shared<StoredGambleRollLedger>(std::make_unique<PostgresGambleRollTable>(*databases.back()));
  }
#endif

  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<CoopCharacterSheetStore> file;  // a store that keeps a file
  std::shared_ptr<GambleRollLedger> ledger;

  void open(Kind kind) {
    dir = fs::path(::testing::TempDir()) / ("gamble-rolls-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    switch (kind) {
      case Kind::memory: ledger = std::make_shared<MemoryGambleRollLedger>(); break;
      case Kind::sqlite: ledger = inFile(); break;
      case Kind::postgres:
#ifdef VORTHUNE_HAS_POSTGRES
        if (!cluster) GTEST_SKIP() << why;
        static int n = 0;
        conninfo = cluster->freshDatabase("rolls" + std::to_string(getpid()) + "_" + std::to_string(++n));
        ledger = onDatabase();
#else
        GTEST_SKIP() << "built without PostgreSQL";
#endif
        break;
    }
  }
  void TearDown() override {
    ledger.reset();
    file.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::shared_ptr<GambleRollLedger> inFile() {
    ledger.reset();
    file.reset();
    file = std::make_unique<CoopCharacterSheetStore>((dir / "sheets.sqlite").string(), nullptr);
    return std::make_shared<StoredGambleRollLedger>(GambleRollTable::besideSheets(*file));
  }
  template <class T>
  T await(engine::Future<T> f) {
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
  }
  GambleRollClaim claim(GambleRollLedger& on, const std::string& account, int64_t day, const std::string& id) {
    return await(on.claim(account, 10, day, id));
  }
};

struct GambleRollLedgers : LedgerFixture, ::testing::WithParamInterface<Kind> {
  void SetUp() override { open(GetParam()); }
};
struct SqliteGambleRolls : LedgerFixture {
  void SetUp() override { open(Kind::sqlite); }
};

TEST_P(GambleRollLedgers, KeepTheDailyRules) {
  int at = 0;
  for (const Step& step : rules()) {
    ++at;
    if (const auto* c = std::get_if<Claim>(&step)) {
      const GambleRollClaim got = claim(*ledger, c->account, c->day, c->requestId);
      EXPECT_EQ(got.granted, c->granted) << "step " << at << ": " << c->account << " " << c->requestId;
      EXPECT_EQ(got.rolls, c->rolls) << "step " << at << ": " << c->account << " " << c->requestId;
    } else {
      const auto& r = std::get<Release>(step);
      await(ledger->release(r.account, r.day, r.requestId));
    }
  }
}

// The count is in the file: a server that opens it again (a restart) finds
// the day's ten, and a request it had granted is still known.
TEST_F(SqliteGambleRolls, TheSheetsFileKeepsTheDaysCountWhenOpenedAgain) {
  for (int n = 1; n <= 10; ++n) ASSERT_TRUE(claim(*ledger, "A", 100, "r" + std::to_string(n)).granted);
  ledger = inFile();
  EXPECT_FALSE(claim(*ledger, "A", 100, "after").granted);
  const GambleRollClaim again = claim(*ledger, "A", 100, "r7");
  EXPECT_TRUE(again.granted);
  EXPECT_EQ(again.rolls, 10);
}

#ifdef VORTHUNE_HAS_POSTGRES
// Two servers' ledgers on one database, each on a connection of its own,
// claiming for one account at once: ten are granted between them, each with
// its own count, and a release on one frees a roll for the other.
struct PostgresGambleRolls : LedgerFixture {
  void SetUp() override { open(Kind::postgres); }
};

TEST_F(PostgresGambleRolls, TwoServersOnOneDatabaseShareOneCap) {
  std::shared_ptr<GambleRollLedger> other = onDatabase();
  std::vector<std::pair<std::string, engine::Future<GambleRollClaim>>> claims;
  for (int n = 0; n < 8; ++n) {
    claims.emplace_back("one-" + std::to_string(n), ledger->claim("A", 10, 100, "one-" + std::to_string(n)));
    claims.emplace_back("two-" + std::to_string(n), other->claim("A", 10, 100, "two-" + std::to_string(n)));
  }
  ex.runUntilIdle();
  std::multiset<int64_t> counts;
  std::string granted;
  for (auto& [id, f] : claims) {
    ASSERT_TRUE(f.isReady());
    const GambleRollClaim c = f.get();
    if (!c.granted) continue;
    counts.insert(c.rolls);
    granted = id;
  }
  EXPECT_EQ(counts, (std::multiset<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(claim(*ledger, "A", 100, "late").granted);
  EXPECT_FALSE(claim(*other, "A", 100, "late").granted);
  await(other->release("A", 100, granted));
  EXPECT_TRUE(claim(*ledger, "A", 100, "late").granted);
}
#endif

INSTANTIATE_TEST_SUITE_P(Stores, GambleRollLedgers, ::testing::Values(Kind::memory, Kind::sqlite, Kind::postgres),
                         [](const auto& info) {
                           switch (info.param) {
                             case Kind::memory: return std::string("Memory");
                             case Kind::sqlite: return std::string("Sqlite");
                             case Kind::postgres: break;
                           }
                           return std::string("Postgres");
                         });

}  // namespace gamble_roll_ledgers_test
}  // namespace vorthune
