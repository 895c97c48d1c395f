/*
 * Runs one set of save and load rules against the memory and SQLite stores, then checks the coop
 * store's save reports and how the SQLite file copes with damage, a killed writer and a second
 * opener. A save names the revision it replaces and carries a sheet with the next one, so a stale
 * base is refused. The stores answer with futures that the virtual executor completes, so the
 * helpers drain it before reading a result. SqliteSheetFile is called directly, without an
 * executor. Tests that need a file work in a fresh temporary directory and remove it at the end.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/runtime/executor.h"
#include "save/character_sheet_store.h"
#include "save/sqlite_sheet_store.h"

using namespace vorthune;

namespace sheet_store_test {

namespace fs = std::filesystem;
namespace bj = boost::json;

// The revision given here is the one the sheet will have once stored, one above the base passed to
// save: save(..., 0, sheetAt(1)) is a first save.
boost::json::object sheetAt(int64_t revision, int64_t gold = 0) {
  boost::json::object s;
  s["sheetRevision"] = revision;
  s["gold"] = gold;
  return s;
}

fs::path tempDir() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/vorthune-sheets-XXXXXX";
  return fs::path(mkdtemp(pattern));
}

template <class T>
T await(engine::VirtualExecutor& ex, engine::Future<T> f) {
  ex.runUntilIdle();
  return f.get();
}

// Turns the outcome into one number: 200 when the save completes, otherwise the code the store
// threw. Other exception types pass through and fail the test.
int statusOf(engine::VirtualExecutor& ex, engine::Future<void> f) {
  ex.runUntilIdle();
  try {
    f.get();
    return 200;
  } catch (const SheetStoreException& e) {
    return e.statusCode();
  }
}

// One contract over every store.
class SheetStoreContract : public ::testing::TestWithParam<std::string> {
 protected:
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<CharacterSheetStore> store;
  void SetUp() override {
    if (GetParam() == "memory") {
      store = std::make_unique<MemoryCharacterSheetStore>();
    } else {
      dir = tempDir();
      store = std::make_unique<SqliteCharacterSheetStore>((dir / "sheets.db").string());
    }
  }
  void TearDown() override {
    // The store goes first, so the SQLite file is closed before its directory is deleted. The
    // memory store leaves dir empty, and then there is nothing to remove.
    store.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
};

TEST_P(SheetStoreContract, CompareAndSetOnTheRevision) {
  EXPECT_EQ(statusOf(ex, store->save("acc-1", "c1", 0, sheetAt(1))), 200);
  // The stored revision is now 1, so a base of 0 is stale. The future is unpacked by hand because
  // statusOf would drop the message and the exception.
  auto second = store->save("acc-1", "c1", 0, sheetAt(1));
  ex.runUntilIdle();
  try {
    second.get();
    FAIL() << "second save with revision 0 was taken";
  } catch (const SheetStoreException& e) {
    EXPECT_EQ(e.statusCode(), 409);
    EXPECT_EQ(e.message(), "sheet revision conflict");
    // A conflict means the storage worked and the caller was behind, so it must not be classed as
    // a persistence failure.
    EXPECT_FALSE(isSheetPersistenceFailure(std::make_exception_ptr(e)));
  }
  EXPECT_EQ(statusOf(ex, store->save("acc-1", "c1", 1, sheetAt(2, 50))), 200);
  auto loaded = await(ex, store->loadAsService("acc-1", "c1"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->at("sheetRevision").as_int64(), 2);
  EXPECT_EQ(loaded->at("gold").as_int64(), 50);
  EXPECT_FALSE(await(ex, store->loadAsService("acc-1", "nobody")));
}

TEST_P(SheetStoreContract, ASheetBelongsToItsFirstSaver) {
  EXPECT_EQ(statusOf(ex, store->save("acc-1", "c1", 0, sheetAt(1))), 200);
  // To a foreign account the sheet looks absent: both loads come back empty and do not throw.
  EXPECT_FALSE(await(ex, store->loadAsService("acc-2", "c1")));
  EXPECT_FALSE(await(ex, store->load("acc-2", "c1", "token")));
  // Base 1 is the right revision here, so the 403 comes from ownership alone and not from a
  // conflict.
  EXPECT_EQ(statusOf(ex, store->save("acc-2", "c1", 1, sheetAt(2))), 403);
  auto mine = await(ex, store->loadAsService("acc-1", "c1"));
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->at("sheetRevision").as_int64(), 1);  // the foreign save changed nothing
}

TEST_P(SheetStoreContract, ALoadedSheetIsACopy) {
  EXPECT_EQ(statusOf(ex, store->save("acc-1", "c1", 0, sheetAt(1, 7))), 200);
  auto loaded = await(ex, store->loadAsService("acc-1", "c1"));
  ASSERT_TRUE(loaded);
  (*loaded)["gold"] = 999999;
  (*loaded)["nested"] = boost::json::object{{"x", 1}};
  // Had the store handed out its own object, the edits above would show in this second load.
  auto again = await(ex, store->loadAsService("acc-1", "c1"));
  EXPECT_EQ(again->at("gold").as_int64(), 7);
  EXPECT_FALSE(again->contains("nested"));
}

INSTANTIATE_TEST_SUITE_P(Stores, SheetStoreContract, ::testing::Values("memory", "sqlite"));

TEST(CoopSheetStoreTest, EachSaveReportsOneDeepCopy) {
  engine::VirtualExecutor ex;
  std::vector<std::pair<std::string, boost::json::object>> reported;
  CoopCharacterSheetStore store([&](const std::string& id, const boost::json::object& s) { reported.emplace_back(id, s); });
  // Seeding sets the starting revision to 3 without a report; only the accepted save that follows
  // produces one.
  store.seed("acc-1", "c1", sheetAt(3));
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(statusOf(ex, store.save("acc-1", "c1", 3, sheetAt(4))), 200);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].second.at("sheetRevision").as_int64(), 4);
  EXPECT_EQ(statusOf(ex, store.save("acc-1", "c1", 3, sheetAt(4))), 409);
  EXPECT_EQ(reported.size(), 1u);
}

TEST(SqliteSheetStoreTest, ABadFileIsRefusedAndLeftAlone) {
  const fs::path dir = tempDir();
  const fs::path file = dir / "broken.db";
  {
    // The inner block closes the stream, so the bytes are on file before the size is taken.
    std::ofstream out(file, std::ios::binary);
    out << "this is not a database, and it must stay exactly like this";
  }
  const auto before = fs::file_size(file);
  try {
    SqliteSheetFile opened(file.string());
    FAIL() << "a broken file opened";
  } catch (const SheetStoreException& e) {
    EXPECT_EQ(e.statusCode(), 500);
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
  }
  EXPECT_EQ(fs::file_size(file), before);
  // SQLite names its write-ahead log by adding -wal to the database name; finding none shows the
  // refused open left no log beside the file.
  EXPECT_FALSE(fs::exists(dir / "broken.db-wal"));
  EXPECT_THROW(SqliteSheetFile((dir / "missing" / "x.db").string()), SheetStoreException);
  fs::remove_all(dir);
}

TEST(SqliteSheetStoreTest, AKilledWriterLeavesEveryCharacterWhole) {
  const fs::path dir = tempDir();
  const std::string path = (dir / "sheets.db").string();
  { SqliteSheetFile create(path); }
  // The writer says when its first round is committed; a fixed sleep let a
  // busy machine kill it before it had saved anything at all.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The file made above is closed by now. A SQLite connection must not be carried across a fork,
  // so the child and the parent each open their own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Save in a loop until killed: four characters, a fat sheet each time.
    close(ready[0]);
    SqliteSheetFile file(path);
    std::string filler(20000, 'x');
    for (int64_t revision = 0;; ++revision) {
      for (int c = 0; c < 4; ++c) {
        // Gold is the base revision, so each stored sheet has gold one below its sheetRevision:
        // round 0 stores revision 1 with gold 0. The parent uses this to spot a sheet that does
        // not fit its revision.
        boost::json::object s = sheetAt(revision + 1, revision);
        s["filler"] = filler;
        file.save("acc", "c" + std::to_string(c), revision, s);
      }
      // Sent at the end of the round with base 1, when all four characters stand at revision 2.
      if (revision == 1) {
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        close(ready[1]);
      }
    }
  }
  // With the parent's copy of the write end closed, a child that dies early ends the pipe and read
  // returns 0; otherwise it would block forever.
  close(ready[1]);
  char byte = 0;
  const ssize_t got = read(ready[0], &byte, 1);
  close(ready[0]);
  usleep(100000);  // let it get well into the next round's writes
  kill(child, SIGKILL);
  // Checked only after the kill, so a failure here does not leave the writer looping.
  ASSERT_EQ(got, 1) << "the writer died before its first saves";
  int status = 0;
  // Waits until the child is gone, since the file can be held by one opener at a time and is
  // opened again next.
  waitpid(child, &status, 0);
  SqliteSheetFile file(path);
  // -1 stands for no sheet found, so the final check also fails if all four were skipped.
  int64_t lowest = -1;
  for (int c = 0; c < 4; ++c) {
    auto sheet = file.load("acc", "c" + std::to_string(c));
    if (!sheet) continue;  // killed before its first save
    const int64_t revision = sheet->at("sheetRevision").as_int64();
    EXPECT_EQ(sheet->at("gold").as_int64(), revision - 1);  // the sheet matches its revision
    EXPECT_EQ(sheet->at("filler").as_string().size(), 20000u);
    // The next save over the committed revision is taken: nothing half-done.
    boost::json::object next = sheetAt(revision + 1, revision);
    EXPECT_NO_THROW(file.save("acc", "c" + std::to_string(c), revision, next));
    lowest = lowest < 0 ? revision : std::min(lowest, revision);
  }
  EXPECT_GE(lowest, 1);
  fs::remove_all(dir);
}

TEST(SqliteSheetStoreTest, OneHostAtATimeHoldsTheFile) {
  const fs::path dir = tempDir();
  const std::string path = (dir / "world.sqlite").string();
  {
    SqliteSheetFile first(path);
    try {
      SqliteSheetFile second(path);
      FAIL() << "a second host opened the file";
    } catch (const SheetStoreException& e) {
      EXPECT_EQ(e.statusCode(), SqliteSheetFile::kInUseStatus);
      EXPECT_NE(e.message().find("already open in another host"), std::string::npos) << e.what();
    }
    // The holder can still write after the second open was refused.
    first.save("acc", "c", 0, sheetAt(1, 7));
  }
  // Let go when the first closes; what it saved is there.
  SqliteSheetFile again(path);
  EXPECT_EQ(again.load("acc", "c")->at("gold").as_int64(), 7);
  fs::remove_all(dir);
}

// Rows written straight into the file, as a damaged file or an earlier
// writer left them.
void putRawRow(const std::string& path, const std::string& characterId, const std::string& sheetText) {
  // Written through SQLite itself, because save takes a parsed object and could not store text
  // that is not valid JSON.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO character_sheets (character_id, owner_account_id, revision, sheet)"
                               " VALUES (?1, 'acc', 1, ?2)",
                               -1, &s, nullptr),
            SQLITE_OK);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the text; parameter numbers start at 1.
  sqlite3_bind_text(s, 1, characterId.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, sheetText.c_str(), -1, SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(SqliteSheetStoreTest, ARowThatDoesNotReadIsRefusedAloneAndLeftInTheFile) {
  const fs::path dir = tempDir();
  const std::string path = (dir / "world.sqlite").string();
  { SqliteSheetFile create(path); }
  putRawRow(path, "good", R"({"sheetRevision":1,"gold":3})");
  // An earlier writer spelled 1e400 as Infinity: the row reads without it.
  putRawRow(path, "legacy", R"({"sheetRevision":1,"storyFlags":{"x":Infinity,"y":-Infinity,"z":NaN,"k":"NaN"},"gold":4})");
  putRawRow(path, "broken", R"({"sheetRevision":1,"gold":)");
  // Valid JSON, but an array and not an object, so it is refused as well.
  putRawRow(path, "list", R"([1,2])");
  std::vector<SqliteSheetFile::Refused> refused;
  std::vector<SqliteSheetFile::Stored> stored;
  {
    SqliteSheetFile file(path);
    // With a list to fill, loadAll sets bad rows aside and goes on with the rest, while load of a
    // single bad row throws.
    stored = file.loadAll(&refused);
    EXPECT_THROW(file.load("acc", "broken"), SheetStoreException);
    EXPECT_EQ(file.load("acc", "legacy")->at("gold").as_int64(), 4);
  }
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].characterId, "good");
  EXPECT_EQ(stored[1].characterId, "legacy");
  // The bare Infinity, -Infinity and NaN members are dropped along with their keys; the quoted
  // "NaN" is an ordinary string and stays.
  EXPECT_EQ(bj::serialize(stored[1].sheet.at("storyFlags")), R"({"k":"NaN"})");
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].characterId, "broken");
  EXPECT_EQ(refused[1].characterId, "list");
  EXPECT_FALSE(refused[0].reason.empty());
  // Nothing was rewritten: the bad row is still there, as it was.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sheet FROM character_sheets WHERE character_id = 'broken'", -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // The column text belongs to the statement, so it is compared before finalize frees it.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), R"({"sheetRevision":1,"gold":)");
  sqlite3_finalize(s);
  sqlite3_close(db);
  fs::remove_all(dir);
}

}  // namespace sheet_store_test
