#pragma once
// Character sheets in one SQLite file, so a host crash loses nothing that was
// saved: WAL journal, synchronous FULL, one transaction per save (read the
// revision, compare, write the sheet's JSON and its owner, commit). A crash
// mid-save leaves the last committed revision whole.
//
// `SqliteSheetFile` is the synchronous file; `SqliteCharacterSheetStore` runs
// it on a thread of its own behind the asynchronous store interface, so no
// world tick waits on the disk.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "save/character_sheet_store.h"

struct sqlite3;

namespace vorthune {

class SqliteSheetFile {
 public:
  // Opens or creates the file. A file that cannot be opened, fails its
  // integrity check, is empty (0 bytes) or is a database without sheets is a
  // SheetStoreException (500) and is left untouched: only where no file was
  // does a new one start.
  // One host at a time: the file is held under an exclusive lock (on
  // `path` + ".lock") while open; a file another host holds is refused
  // with kInUseStatus.
  static constexpr int kInUseStatus = 423;
  explicit SqliteSheetFile(const std::string& path);
  ~SqliteSheetFile();
  SqliteSheetFile(const SqliteSheetFile&) = delete;
  SqliteSheetFile& operator=(const SqliteSheetFile&) = delete;

  std::optional<boost::json::object> load(const std::string& accountId, const std::string& characterId);
  // 409 on a revision conflict, 403 over another account's sheet, 500 when
  // the disk refused (the transaction is rolled back).
  void save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
            const boost::json::object& sheet);
  struct Write {
    std::string accountId, characterId;
    int64_t expectedRevision = 0;
    boost::json::object sheet;
  };
  // Several compare-and-set writes in one transaction: all or none.
  void saveAll(const std::vector<Write>& writes);
  // The writes and the statements of another store kept in this file, in
  // one transaction: `first` runs before the writes and answers whether
  // they are made at all (false: only what it did commits). A throw from
  // either rolls everything back. Inside a transaction already begun, the
  // work joins it.
  bool saveJoined(const std::vector<Write>& writes, const std::function<bool()>& first);
  // The file's connection, for the stores that keep their tables beside the
  // sheets; used only on the thread that uses this file.
  sqlite3* handle() const { return _db; }
  // Stores a sheet and its owner whatever was there (registration).
  void put(const std::string& accountId, const std::string& characterId, const boost::json::object& sheet);
  struct Stored {
    std::string accountId, characterId;
    boost::json::object sheet;
  };
  // A stored row that does not read as a sheet: left in the file as it is.
  struct Refused {
    std::string characterId, name, reason;
  };
  // Every stored sheet that reads; each row that does not is refused alone
  // (into `refused` when given), so one bad row never closes the world.
  std::vector<Stored> loadAll(std::vector<Refused>* refused = nullptr);
  // The id this file keeps for its world: `fresh` the first time, the stored
  // one ever after.
  std::string keptWorldId(const std::string& fresh);

 private:
  void writeRow(const Write& write);
  void exec(const char* sql);
  sqlite3* _db = nullptr;
  int _lockFd = -1;
  std::string _path;
};

class SqliteCharacterSheetStore : public CharacterSheetStore {
 public:
  // Opens the file at once (the caller learns of a bad file here).
  explicit SqliteCharacterSheetStore(const std::string& path);
  ~SqliteCharacterSheetStore() override;

  engine::Future<std::optional<Sheet>> loadAsService(const std::string& accountId,
                                                     const std::string& characterId) override;
  engine::Future<void> save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
                            const Sheet& sheet) override;
  engine::Future<void> saveAll(std::vector<SqliteSheetFile::Write> writes);
  engine::Future<void> put(const std::string& accountId, const std::string& characterId, const Sheet& sheet);
  using CharacterSheetStore::saveJoined;
  // `SqliteSheetFile::saveJoined` on the file's thread: true when the writes were made.
  engine::Future<bool> saveJoined(std::vector<SqliteSheetFile::Write> writes, std::function<bool()> first);
  // Runs `work` on the file's thread and answers its result (or its error);
  // the stores kept beside the sheets use the file only this way.
  template <class T>
  engine::Future<T> runOnFileThread(std::function<T(SqliteSheetFile&)> work);
  // Runs `work` on the file's thread and waits for it on the calling one:
  // for start-up only.
  void runNow(const std::function<void(SqliteSheetFile&)>& work);
  // Waits (on the calling thread) for every stored sheet: for start-up only.
  std::vector<SqliteSheetFile::Stored> loadAllNow(std::vector<SqliteSheetFile::Refused>* refused = nullptr);

 private:
  engine::Future<void> runOnFile(std::function<void(SqliteSheetFile&)> work);
  void enqueue(std::function<void()> job);
  void loop();
  std::unique_ptr<SqliteSheetFile> _file;
  std::mutex _m;
  std::condition_variable _cv;
  std::deque<std::function<void()>> _jobs;
  bool _stop = false;
  std::thread _thread;
};

template <class T>
engine::Future<T> SqliteCharacterSheetStore::runOnFileThread(std::function<T(SqliteSheetFile&)> work) {
  if constexpr (std::is_void_v<T>) {
    return runOnFile(std::move(work));
  } else {
    auto out = std::make_shared<std::optional<T>>();
    return runOnFile([out, work = std::move(work)](SqliteSheetFile& file) { out->emplace(work(file)); })
        .then([out] { return std::move(**out); });
  }
}

}  // namespace vorthune
