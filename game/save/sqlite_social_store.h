#pragma once
// Account friendships in one SQLite file, so a restart keeps them: a device
// that finds an account friend gone from the server's answer deletes it
// locally. Servers before the parties were kept beside the sheets kept
// them here: a world moves them over once. WAL journal, synchronous FULL, one transaction per action (read,
// check, write, commit): a refused or failed action stores nothing.
//
// Replayed client messages are refused by their request id (the last
// `kReplayKeysPerAccount` of each account are kept); settled requests are
// pruned past `kSettledKept` per account; each account may send at most
// `kSendsPerWindow` requests in `kSendWindowMs`.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/worker.h"
#include "save/social_snapshot.h"
#include "sim/social/party_authority.h"

struct sqlite3;

namespace vorthune {

// A refused or failed action; the message is the player text.
struct SocialStoreException : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SqliteSocialFile {
 public:
  static constexpr int64_t kReplayKeysPerAccount = 64;
  static constexpr int64_t kSettledKept = 50;
  static constexpr int64_t kSendsPerWindow = 20;
  static constexpr int64_t kSendWindowMs = 10 * 60 * 1000;
  using Clock = std::function<int64_t()>;  // UTC milliseconds

  explicit SqliteSocialFile(const std::string& path, Clock clock = {});
  ~SqliteSocialFile();
  SqliteSocialFile(const SqliteSocialFile&) = delete;
  SqliteSocialFile& operator=(const SqliteSocialFile&) = delete;

  // The empty snapshot for an account never seen.
  SocialSnapshot load(const std::string& accountId);
  // The new request; the sender's snapshot is `load` of the sender.
  FriendRequest sendRequest(const std::string& clientRequestId, const std::string& fromAccountId,
                            const std::string& fromDisplayName, const std::string& requestId,
                            const std::string& toAccountId, const std::string& toDisplayName);
  // The settled request.
  FriendRequest respondRequest(bool accept, const std::string& accountId, const std::string& clientRequestId,
                               const std::string& requestId);
  void removeFriend(const std::string& accountId, const std::string& otherAccountId);

  // The parties an older server kept here for a world; rows that do not
  // read are left out.
  std::vector<Party> keptParties(const std::string& worldId);
  // Once they are kept beside the sheets: gone from here.
  void forgetKeptParties(const std::string& worldId);

 private:
  class Transaction;
  void exec(const char* sql);
  void assertNotReplay(const std::string& accountId, const std::string& clientRequestId);
  void remember(const std::string& accountId, const std::string& clientRequestId, const std::string& requestId);
  void pruneSettled(const std::string& accountId);
  sqlite3* _db = nullptr;
  Clock _clock;
};

// The file on a thread of its own: no world tick waits on the disk.
class SqliteSocialStore {
 public:
  explicit SqliteSocialStore(const std::string& path, SqliteSocialFile::Clock clock = {})
      : _file(std::make_unique<SqliteSocialFile>(path, std::move(clock))) {}
  // `job` runs on the store's thread; its answer comes back on the caller's executor.
  template <class T>
  engine::Future<T> run(std::function<T(SqliteSocialFile&)> job) {
    SqliteSocialFile* file = _file.get();
    return _worker.run<T>([file, job = std::move(job)]() { return job(*file); });
  }
  // `job` on the store's thread, after what is queued there, waited for:
  // for a world's start only.
  template <class T>
  T runNow(const std::function<T(SqliteSocialFile&)>& job) {
    std::promise<T> done;
    auto answer = done.get_future();
    SqliteSocialFile* file = _file.get();
    (void)_worker.run<bool>([&done, &job, file] {
      try {
        done.set_value(job(*file));
      } catch (...) {
        done.set_exception(std::current_exception());
      }
      return true;
    });
    return answer.get();
  }

 private:
  std::unique_ptr<SqliteSocialFile> _file;
  engine::BackgroundWorker _worker;  // stops before the file closes
};

}  // namespace vorthune
