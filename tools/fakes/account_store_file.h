#pragma once
// Where the local account service keeps its accounts: one SQLite file (WAL,
// synchronous FULL, mode 0600) holding each account as one record (its
// characters and their last sheets with it), the hashes of the tokens it
// issued, and the counter its ids come from. A service started again on the
// file signs the same players in to the same characters, and a remembered
// login still holds. Every change is one transaction: a service killed in
// the middle finds the last whole state.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace fakes {

struct AccountStoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct AccountStoreState {
  std::map<std::string, std::string> accounts;                   // id -> the account's record (JSON)
  std::vector<std::pair<std::string, std::string>> tokenHashes;  // hash -> account id
  int64_t nextId = 1;
  // Made once with the file: the ids carry it, so a new file never hands
  // out the id of an account or character an older one had.
  std::string idTag;
};

class AccountStoreFile {
 public:
  explicit AccountStoreFile(const std::string& path);
  ~AccountStoreFile();
  AccountStoreFile(const AccountStoreFile&) = delete;
  AccountStoreFile& operator=(const AccountStoreFile&) = delete;

  AccountStoreState load();
  // Writes what differs from the state last written or loaded, in one
  // transaction; on failure nothing of it is kept and it throws.
  void save(const AccountStoreState& state);

 private:
  void exec(const char* sql);
  sqlite3* _db = nullptr;
  AccountStoreState _written;
};

}  // namespace fakes
