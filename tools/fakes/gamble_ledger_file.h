#pragma once
// The account service's daily gamble roll ledger, in a SQLite file of its
// own: one row per claimed roll, by account and request id, with its UTC
// day. The cap and the day are the service's, never the caller's: a shard
// only asks. Every claim and release is one transaction (WAL, synchronous
// FULL), so a service killed after a claim finds it counted on restart, and
// two shards on one service share one cap.
#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace fakes {

struct GambleLedgerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct GambleLedgerClaim {
  bool granted = false;
  int64_t rolls = 0;  // the account's rolls of the day (this one included when granted)
};

class GambleLedgerFile {
 public:
  static constexpr int64_t kDailyCap = 10;

  // ":memory:" keeps the ledger for the life of the object only.
  explicit GambleLedgerFile(const std::string& path);
  ~GambleLedgerFile();
  GambleLedgerFile(const GambleLedgerFile&) = delete;
  GambleLedgerFile& operator=(const GambleLedgerFile&) = delete;

  // Days before yesterday are dropped; a request id already claimed is
  // granted again without counting twice.
  GambleLedgerClaim claim(const std::string& accountId, const std::string& requestId, int64_t day);
  // Gives the claim back, whatever its day; an unknown id changes nothing.
  void release(const std::string& accountId, const std::string& requestId);
  int64_t rollsOn(const std::string& accountId, int64_t day);

 private:
  sqlite3* _db = nullptr;
};

}  // namespace fakes
