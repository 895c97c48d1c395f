/*
 * Stores character sheets as JSON rows in one SQLite file, each guarded by its owner and a
 * revision number. `SqliteSheetFile` does the blocking work and holds a lock on the world for as
 * long as it lives. `SqliteCharacterSheetStore` owns that file and a single thread that runs
 * queued jobs in order, so statements from different callers do not interleave. Asynchronous calls
 * post their result back to the executor they were made from, while the `Now` calls block the
 * caller. Other stores join a sheet's transaction by passing a callback to `saveJoined`.
 */
#include "save/sqlite_sheet_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cerrno>
#include <cstring>
#include <future>

#include "core/json.h"
#include "save/sqlite_statement.h"
#include "sim/items/item_row.h"

namespace vorthune {

namespace sqlite_sheet_detail {

struct SheetRefusal {
  SheetStoreException operator()(sqlite3* db) const {
    return SheetStoreException(std::string("sheet save failed: ") + sqlite3_errmsg(db), 500);
  }
};
using Statement = SqliteStatement<SheetRefusal>;

// A stored sheet's text as an object, or none. Rows an earlier writer
// stored with bare NaN or Infinity read with those numbers dropped.
std::optional<boost::json::object> sheetFromText(const std::string& text) {
  auto v = vorthune::json::parseStored(text);
  if (!v || !v->is_object()) return std::nullopt;
  return std::move(v->as_object());
}

// The exclusive lock that keeps a second host off the file; the descriptor.
int lockWorldFile(const std::string& path) {
  // The lock sits on a file beside the database because closing any descriptor of the database
  // file itself would drop the POSIX locks SQLite holds on it in this process.
  const std::string lockPath = path + ".lock";
  // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
  // hold the lock after the host had gone.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw SheetStoreException("sheet store cannot open " + lockPath + ": " + std::strerror(errno), 500);
  }
  // Does not wait: a world in use is reported at once. The lock belongs to this open of the file,
  // so a second open in the same process is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since `close` may change `errno`.
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) {
      throw SheetStoreException("This co-op world is already open in another host (" + path + ")",
                                SqliteSheetFile::kInUseStatus);
    }
    throw SheetStoreException("sheet store cannot lock " + lockPath + ": " + std::strerror(why), 500);
  }
  return fd;
}

}  // namespace sqlite_sheet_detail

using namespace sqlite_sheet_detail;

// The lock is taken before the body looks at the file. The destructor does not run when a
// constructor throws, so each refusal below closes the descriptor, and the connection once there
// is one.
SqliteSheetFile::SqliteSheetFile(const std::string& path) : _lockFd(lockWorldFile(path)), _path(path) {
  // A missing file is a new world; an existing one is checked before
  // anything is written to it. An empty one is what a damaged disk or a cut
  // copy leaves, never a world: opening it as new would write over what an
  // operator might still recover.
  struct stat existing {};
  // Remembered now because the open below creates a missing file, after which a new world could
  // not be told from an existing one.
  const bool existed = ::stat(path.c_str(), &existing) == 0;
  if (existed && existing.st_size == 0) {
    ::close(_lockFd);
    throw SheetStoreException("sheet store " + path +
                                  " is an empty file (0 bytes): restore it from a copy, or remove it to start a "
                                  "new world",
                              500);
  }
  if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string why = _db ? sqlite3_errmsg(_db) : "out of memory";
    sqlite3_close(_db);
    _db = nullptr;
    ::close(_lockFd);
    throw SheetStoreException("sheet store cannot open " + path + ": " + why, 500);
  }
  // A lock held by another connection is waited for up to five seconds before the statement fails
  // as busy.
  sqlite3_busy_timeout(_db, 5000);
  try {
    // Read-only checks first: a file that is no database or is damaged is
    // refused before the journal mode or the schema touch it.
    {
      Statement check(_db, "PRAGMA integrity_check");
      if (check.step() != SQLITE_ROW || check.text(0) != "ok") {
        throw SheetStoreException("sheet store " + path + " failed its integrity check", 500);
      }
    }  // the check's read ends here, before the journal mode changes
    // A new file has no tables yet, so only an existing one must already hold `character_sheets`.
    // Without this test the CREATE further down would turn some other program's database into a
    // world.
    if (existed) {
      Statement tables(_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'character_sheets'");
      if (tables.step() != SQLITE_ROW || tables.integer(0) == 0) {
        throw SheetStoreException("sheet store " + path + " is a database without character sheets (not a sheet file?)",
                                  500);
      }
    }
    exec("PRAGMA journal_mode=WAL");
    // With FULL, the write-ahead log is synced at each commit, so a committed sheet survives a
    // power cut and not just a crash of the process.
    exec("PRAGMA synchronous=FULL");
    exec(
        "CREATE TABLE IF NOT EXISTS character_sheets ("
        " character_id TEXT PRIMARY KEY,"
        " owner_account_id TEXT NOT NULL,"
        " revision INTEGER NOT NULL,"
        " sheet TEXT NOT NULL)");
  } catch (const SheetStoreException& e) {
    sqlite3_close(_db);
    _db = nullptr;
    ::close(_lockFd);
    // The path is added only where the message lacks it, as with a plain SQLite error, so that it
    // does not appear twice.
    throw SheetStoreException(e.message().find(path) == std::string::npos ? e.message() + " (" + path + ")"
                                                                         : e.message(),
                              500);
  }
}

SqliteSheetFile::~SqliteSheetFile() {
  // The connection closes before the lock goes, so another host cannot get in while this one still
  // has the database open.
  sqlite3_close(_db);
  ::close(_lockFd);  // releases the lock
}

// Gives the id stored in the file, storing `fresh` if there is none: the first call keeps its own
// id and later calls get that one back, whatever they pass. Failures of the insert or the read are
// swallowed, but a failure to create the table throws.
std::string SqliteSheetFile::keptWorldId(const std::string& fresh) {
  exec("CREATE TABLE IF NOT EXISTS world_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  std::string kept = fresh;
  // A statement that does not prepare leaves the fresh id.
  try {
    Statement put(_db, "INSERT OR IGNORE INTO world_meta (key, value) VALUES ('world_id', ?1)");
    put.bind(1, fresh).step();
  } catch (const SheetStoreException&) {
  }
  try {
    Statement read(_db, "SELECT value FROM world_meta WHERE key = 'world_id'");
    if (read.step() == SQLITE_ROW && !read.null(0)) kept = read.text(0);
  } catch (const SheetStoreException&) {
  }
  return kept;
}

void SqliteSheetFile::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // SQLite allocates the message, so it is copied and then freed before the throw.
    std::string why = error ? error : sqlite3_errmsg(_db);
    sqlite3_free(error);
    throw SheetStoreException("sheet save failed: " + why, 500);
  }
}

// A sheet owned by another account reads the same as a missing one. A damaged sheet throws
// instead, so that it is not mistaken for a character that has none.
std::optional<boost::json::object> SqliteSheetFile::load(const std::string& accountId, const std::string& characterId) {
  Statement s(_db, "SELECT owner_account_id, sheet FROM character_sheets WHERE character_id = ?1");
  s.bind(1, characterId);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  if (s.text(0) != accountId) return std::nullopt;
  auto sheet = sheetFromText(s.text(1));
  if (!sheet) {
    throw SheetStoreException::unreadableSheet("stored sheet of " + characterId + " in " + _path +
                                               " is not readable JSON");
  }
  return sheet;
}

// Replaces a sheet only if the stored revision is the one the writer last saw. With 7 stored, a
// write expecting 7 whose sheet carries 8 leaves the row at 8, and a second write expecting 7 is
// then a conflict. The new revision is taken from the sheet and not counted up here. Must run
// inside a write transaction, or another connection could change the row between the read and the
// write.
void SqliteSheetFile::writeRow(const Write& w) {
  const std::string text = vorthune::json::serialize(w.sheet);
  const int64_t revision = items::sheetRevisionFrom(w.sheet);
  // Stays 0 when there is no row, so a first save has to expect revision 0.
  int64_t current = 0;
  {
    Statement read(_db, "SELECT owner_account_id, revision FROM character_sheets WHERE character_id = ?1");
    read.bind(1, w.characterId);
    if (read.step() == SQLITE_ROW) {
      // Tested before the revision, so a foreign sheet is reported as foreign whatever revision
      // was expected.
      if (read.text(0) != w.accountId) throw SheetStoreException::foreignSheet();
      current = read.integer(1);
    }
  }
  if (current != w.expectedRevision) throw SheetStoreException::revisionConflict();
  Statement write(_db,
                  "INSERT INTO character_sheets (character_id, owner_account_id, revision, sheet)"
                  " VALUES (?1, ?2, ?3, ?4) ON CONFLICT(character_id) DO UPDATE SET"
                  " owner_account_id = excluded.owner_account_id, revision = excluded.revision,"
                  " sheet = excluded.sheet");
  write.bind(1, w.characterId);
  write.bind(2, w.accountId);
  write.bind(3, revision);
  write.bind(4, text);
  if (write.step() != SQLITE_DONE) throw SheetRefusal{}(_db);
}

void SqliteSheetFile::save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
                           const boost::json::object& sheet) {
  saveAll({Write{accountId, characterId, expectedRevision, sheet}});
}

// The empty function means there is nothing to run first, and the sheets are written
// unconditionally.
void SqliteSheetFile::saveAll(const std::vector<Write>& writes) { saveJoined(writes, {}); }

// Runs `first` and then the sheet writes, all or nothing. When `first` returns false the sheets
// are skipped, but whatever it wrote is still committed; to undo that it has to throw. The result
// tells the caller whether the sheets were written.
bool SqliteSheetFile::saveJoined(const std::vector<Write>& writes, const std::function<bool()>& first) {
  // SQLite is in autocommit mode exactly when no transaction is open. Inside an open one, this
  // call adds its writes and leaves the commit or rollback to whoever began it.
  const bool outer = sqlite3_get_autocommit(_db) != 0;
  // IMMEDIATE takes the write lock before the first read, so the revisions `writeRow` compares
  // cannot go stale before it writes.
  if (outer) exec("BEGIN IMMEDIATE");
  try {
    const bool write = first ? first() : true;
    if (write)
      for (const auto& w : writes) writeRow(w);
    if (outer) exec("COMMIT");
    return write;
  } catch (...) {
    if (outer) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Overwrites the row with no test of owner or revision, so the sheet can change hands or go back
// to a lower revision. Unlike `saveJoined` it begins a transaction unconditionally, so it must not
// be called inside one.
void SqliteSheetFile::put(const std::string& accountId, const std::string& characterId,
                          const boost::json::object& sheet) {
  exec("BEGIN IMMEDIATE");
  try {
    Statement write(_db,
                    "INSERT INTO character_sheets (character_id, owner_account_id, revision, sheet)"
                    " VALUES (?1, ?2, ?3, ?4) ON CONFLICT(character_id) DO UPDATE SET"
                    " owner_account_id = excluded.owner_account_id, revision = excluded.revision,"
                    " sheet = excluded.sheet");
    write.bind(1, characterId);
    write.bind(2, accountId);
    write.bind(3, items::sheetRevisionFrom(sheet));
    write.bind(4, vorthune::json::serialize(sheet));
    if (write.step() != SQLITE_DONE) throw SheetRefusal{}(_db);
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// One unreadable sheet does not stop the rest: it is left out of the result and, when `refused` is
// not null, listed there with the reason. The row itself stays as stored.
std::vector<SqliteSheetFile::Stored> SqliteSheetFile::loadAll(std::vector<Refused>* refused) {
  std::vector<Stored> out;
  Statement s(_db, "SELECT character_id, owner_account_id, sheet FROM character_sheets ORDER BY character_id");
  while (s.step() == SQLITE_ROW) {
    const std::string characterId = s.text(0);
    auto sheet = sheetFromText(s.text(2));
    if (!sheet) {
      // Text that is not a sheet names nobody: the id is all there is.
      if (refused) refused->push_back({characterId, characterId, "its stored sheet is not readable JSON"});
      continue;
    }
    out.push_back({s.text(1), characterId, std::move(*sheet)});
  }
  return out;
}

// The file is opened on the constructing thread, so a refused file throws straight to the caller.
SqliteCharacterSheetStore::SqliteCharacterSheetStore(const std::string& path)
    : _file(std::make_unique<SqliteSheetFile>(path)), _thread([this] { loop(); }) {}

// Jobs already queued still run, because `loop` returns only when the queue is empty; the join
// waits for them.
SqliteCharacterSheetStore::~SqliteCharacterSheetStore() {
  {
    std::lock_guard<std::mutex> lock(_m);
    // Set under the mutex so that the thread cannot miss it between testing its condition and
    // going to sleep.
    _stop = true;
  }
  _cv.notify_all();
  _thread.join();
}

void SqliteCharacterSheetStore::enqueue(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(_m);
    _jobs.push_back(std::move(job));
  }
  _cv.notify_one();
}

void SqliteCharacterSheetStore::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(_m);
      _cv.wait(lock, [this] { return _stop || !_jobs.empty(); });
      if (_jobs.empty()) return;  // stopping, every queued job done
      job = std::move(_jobs.front());
      _jobs.pop_front();
    }
    // Runs without the mutex, so callers can queue more while the disk is busy. A job must not
    // throw: an exception leaving this thread would end the process, which is why the jobs queued
    // here catch everything.
    job();
  }
}

engine::Future<std::optional<CharacterSheetStore::Sheet>> SqliteCharacterSheetStore::loadAsService(
    const std::string& accountId, const std::string& characterId) {
  engine::Completer<std::optional<Sheet>> done;
  // Taken on the calling thread, because inside the job the current thread is the file's.
  engine::Executor* home = &engine::Executor::current();
  // Begun before the job is queued and ended after its result is posted, so the whole stretch on
  // the other thread lies between the two calls.
  home->beginOutsideWork();
  enqueue([this, done, home, accountId, characterId] {
    std::optional<Sheet> sheet;
    std::exception_ptr error;
    try {
      sheet = _file->load(accountId, characterId);
    } catch (...) {
      error = std::current_exception();
    }
    // The future is completed on the caller's executor and not on the file thread, so its
    // continuations do not hold up the queue.
    home->post([done, sheet = std::move(sheet), error]() mutable {
      if (error) {
        done.completeError(error);
      } else {
        done.complete(std::move(sheet));
      }
    });
    home->endOutsideWork();
  });
  return done.future();
}

engine::Future<void> SqliteCharacterSheetStore::save(const std::string& accountId, const std::string& characterId,
                                                     int64_t expectedRevision, const Sheet& sheet) {
  // Captures copies, since the references may be gone by the time the job runs.
  return runOnFile([accountId, characterId, expectedRevision, sheet](SqliteSheetFile& file) {
    file.save(accountId, characterId, expectedRevision, sheet);
  });
}

// Runs `work` on the file thread and completes the future on the calling executor, with the
// exception if it threw. The call returns before the work is done, so `work` must own what it
// uses.
engine::Future<void> SqliteCharacterSheetStore::runOnFile(std::function<void(SqliteSheetFile&)> work) {
  engine::Completer<void> done;
  engine::Executor* home = &engine::Executor::current();
  home->beginOutsideWork();
  enqueue([this, done, home, work = std::move(work)] {
    std::exception_ptr error;
    try {
      work(*_file);
    } catch (...) {
      error = std::current_exception();
    }
    home->post([done, error] {
      if (error) {
        done.completeError(error);
      } else {
        done.complete();
      }
    });
    home->endOutsideWork();
  });
  return done.future();
}

engine::Future<void> SqliteCharacterSheetStore::saveAll(std::vector<SqliteSheetFile::Write> writes) {
  return runOnFile([writes = std::move(writes)](SqliteSheetFile& file) { file.saveAll(writes); });
}

engine::Future<void> SqliteCharacterSheetStore::put(const std::string& accountId, const std::string& characterId,
                                                    const Sheet& sheet) {
  return runOnFile([accountId, characterId, sheet](SqliteSheetFile& file) { file.put(accountId, characterId, sheet); });
}

// `first` runs on the file thread inside the transaction, so it must not wait for another job of
// this store.
engine::Future<bool> SqliteCharacterSheetStore::saveJoined(std::vector<SqliteSheetFile::Write> writes,
                                                           std::function<bool()> first) {
  return runOnFileThread<bool>([writes = std::move(writes), first = std::move(first)](SqliteSheetFile& file) {
    return file.saveJoined(writes, first);
  });
}

// Blocks until the job is done, which is why capturing by reference is sound here. Calling it from
// the file thread would deadlock, as the new job would wait behind the one that is waiting for it.
void SqliteCharacterSheetStore::runNow(const std::function<void(SqliteSheetFile&)>& work) {
  std::promise<void> result;
  auto answer = result.get_future();
  enqueue([this, &result, &work] {
    try {
      work(*_file);
      result.set_value();
    } catch (...) {
      result.set_exception(std::current_exception());
    }
  });
  // Rethrows on the calling thread whatever `work` threw.
  answer.get();
}

std::vector<SqliteSheetFile::Stored> SqliteCharacterSheetStore::loadAllNow(
    std::vector<SqliteSheetFile::Refused>* refused) {
  std::promise<std::vector<SqliteSheetFile::Stored>> result;
  auto answer = result.get_future();
  // `refused` is filled on the file thread; the caller may read it once `get` has returned.
  enqueue([this, &result, refused] {
    try {
      result.set_value(_file->loadAll(refused));
    } catch (...) {
      result.set_exception(std::current_exception());
    }
  });
  return answer.get();
}

}  // namespace vorthune
