/*
 * Exercises the preference store through real files, plus a separate function that recovers text
 * entries from damaged JSON. Changes take two routes: a setter whose future is read straight away,
 * and stage() followed by commit(), whose answer arrives through the executor that was current at
 * the commit. In-memory values and disk contents are checked separately, because a value stays
 * readable even when its write fails. To see what reached the disk, tests open a second
 * Preferences on the same path or read the raw text. Tests that commit have to run the executor
 * until the future is ready.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/store/preferences.h"

namespace fs = std::filesystem;
using engine::Preferences;

// Gives each test an empty folder and an executor. Constructing a VirtualExecutor makes it the
// current one, so ex takes the commits of a test until that test constructs another or calls
// setCurrent.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests run in parallel processes apart. A folder left
    // by a killed run can still carry the same name once the id is reused, hence the removal
    // before creating it.
    dir = fs::temp_directory_path() / ("prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  engine::VirtualExecutor ex;
};

TEST_F(PreferencesTest, ValuesKeepTheirKindAcrossReload) {
  {
    // The block ends p before q opens the file, so the reads below can't be served from p's
    // memory. Nothing runs ex here: get() relies on the setter's future being ready on return.
    Preferences p(dir / "preferences.json");
    EXPECT_TRUE(p.setString("ui_language_v1", "de").get());
    EXPECT_TRUE(p.setInt("view_zoom_v1", 120).get());
    EXPECT_TRUE(p.setDouble("music_volume_v1", 0.5).get());
    // A whole double is the delicate case: if 2.0 were written as a plain 2, it would load as an
    // integer and getInt would return it.
    EXPECT_TRUE(p.setDouble("whole_v1", 2.0).get());
    EXPECT_TRUE(p.setBool("hide_status_bar_v1", true).get());
    EXPECT_TRUE(p.setStringList("friends_v1", {"a", "b"}).get());
    // JSON has no form for NaN, so the set is refused, and the key must not turn up after the
    // reload either.
    EXPECT_FALSE(p.setDouble("nan_v1", std::nan("")).get());
  }
  Preferences q(dir / "preferences.json");
  EXPECT_EQ(q.getString("ui_language_v1"), "de");
  EXPECT_EQ(q.getInt("view_zoom_v1"), 120);
  EXPECT_EQ(q.getDouble("view_zoom_v1"), 120.0);  // an integer reads as a double
  EXPECT_EQ(q.getDouble("music_volume_v1"), 0.5);
  EXPECT_EQ(q.getDouble("whole_v1"), 2.0);
  EXPECT_FALSE(q.getInt("whole_v1").has_value());  // a double stays a double
  EXPECT_EQ(q.getBool("hide_status_bar_v1"), true);
  EXPECT_EQ(q.getStringList("friends_v1"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(q.getString("view_zoom_v1").has_value());  // wrong kind is absent
  EXPECT_FALSE(q.containsKey("nan_v1"));
  EXPECT_TRUE(q.remove("ui_language_v1").get());
  Preferences r(dir / "preferences.json");
  EXPECT_FALSE(r.containsKey("ui_language_v1"));
  EXPECT_FALSE(fs::exists(dir / "preferences.json.tmp"));
}

TEST_F(PreferencesTest, UnreadableFileIsMovedAsideNotOverwritten) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Preferences opens it.
  std::ofstream(dir / "preferences.json") << "{not json";
  Preferences p(dir / "preferences.json");
  EXPECT_TRUE(p.getKeys().empty());
  ASSERT_TRUE(p.quarantined().has_value());
  std::ifstream aside(*p.quarantined());
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "{not json");
  // Moving the bad file away frees the path, so the store can be written again without touching
  // the kept text.
  EXPECT_TRUE(p.setBool("x_v1", true).get());
  EXPECT_EQ(Preferences(dir / "preferences.json").getBool("x_v1"), true);
}

// The settings keep the account host and the co-op worlds: the folders
// the first write makes are the owner's alone; one already there keeps
// its mode (it may be the user's own).
TEST_F(PreferencesTest, TheFoldersAWriteMakesAreOwnerOnly) {
  fs::create_directories(dir / "kept");
  // Set explicitly because the mode create_directories gives depends on the umask; 0755 differs
  // from the owner-only mode, so a change by the store would show.
  fs::permissions(dir / "kept", fs::perms(0755));
  const fs::path file = dir / "kept" / "config" / "vorthune" / "preferences.json";
  Preferences p(file);
  EXPECT_TRUE(p.setString("account_api_host_v1", "127.0.0.1:18780").get());
  for (const fs::path& made : {dir / "kept" / "config", dir / "kept" / "config" / "vorthune"})
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  EXPECT_EQ(fs::status(dir / "kept").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(Preferences(file).getString("account_api_host_v1"), "127.0.0.1:18780");
  EXPECT_TRUE(Preferences::makePrivateFolder(dir / "kept"));
  EXPECT_FALSE(Preferences::makePrivateFolder("/proc/vorthune-nowhere/x"));
}

TEST_F(PreferencesTest, UnwritableFolderReportsFailure) {
  // /proc refuses new folders even to root, so the write fails whichever user runs the test.
  Preferences p("/proc/vorthune-nowhere/preferences.json");
  EXPECT_FALSE(p.setInt("k_v1", 1).get());
  EXPECT_EQ(p.getInt("k_v1"), 1);  // still set for this run
}

namespace {
// Returns the raw bytes, or an empty string if the file can't be opened.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST_F(PreferencesTest, NumbersThatAreNotFiniteAreDroppedAndOtherKeysKept) {
  // The parser reads 0e400 as NaN and 1e400 as infinity; a key of another
  // instance (or another version) holds kinds this store does not read.
  std::ofstream(dir / "preferences.json")
      << R"({"zero_v1":0e400,"huge_v1":1e400,"tiny_v1":-1e400,"kept_v1":7,"half_v1":0.5,)"
      << R"("other_instance_v1":{"list":[1,0e400,"x"],"deep":{"n":1e400,"ok":true}},"null_v1":null})";
  Preferences p(dir / "preferences.json");
  EXPECT_FALSE(p.quarantined().has_value());
  EXPECT_FALSE(p.containsKey("zero_v1"));
  EXPECT_FALSE(p.containsKey("huge_v1"));
  EXPECT_FALSE(p.containsKey("tiny_v1"));
  EXPECT_EQ(p.getInt("kept_v1"), 7);
  EXPECT_EQ(p.getDouble("half_v1"), 0.5);
  // Setting one key writes the whole document again, so this is what shows on disk how the
  // non-finite numbers and the keys of other kinds were treated.
  ASSERT_TRUE(p.setBool("written_v1", true).get());

  const std::string text = readText(dir / "preferences.json");
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(text, ec);
  ASSERT_FALSE(ec) << text;
  EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
  EXPECT_EQ(text.find("Infinity"), std::string::npos) << text;
  // In an array a non-finite number becomes null so that later elements keep their index:
  // [1,0e400,"x"] gives [1,null,"x"]. In an object the member is dropped: "n" goes, "ok" stays.
  // Comparing parsed values leaves key order out of it.
  EXPECT_EQ(doc, boost::json::parse(R"({"kept_v1":7,"half_v1":0.5,"written_v1":true,"null_v1":null,
      "other_instance_v1":{"list":[1,null,"x"],"deep":{"ok":true}}})"));
  // The next start reads it without moving anything aside.
  Preferences again(dir / "preferences.json");
  EXPECT_FALSE(again.quarantined().has_value());
  EXPECT_EQ(again.getBool("written_v1"), true);
}

TEST_F(PreferencesTest, TextThatIsNotUtf8IsRefusedOnSet) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x89", true},  // été € and a four-byte dragon
      {"\xFF", false},
      {"\xC3", false},               // cut short
      {"\xC0\xAF", false},           // overlong
      {"\xE0\x80\xAF", false},       // overlong, three bytes
      {"\xED\xA0\x80", false},       // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", false},   // past U+10FFFF
      {"ok\x80", false},             // a stray continuation byte
  };
  Preferences p(dir / "preferences.json");
  // The valid texts come first, so by the first bad one name_v1 holds the text with the dragon,
  // and each refused set has to leave that in place.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(engine::prefs::isValidUtf8(c.text), c.valid);
    EXPECT_EQ(p.setString("name_v1", c.text).get(), c.valid);
    EXPECT_EQ(p.setStringList("names_v1", {"fine", c.text}).get(), c.valid);
    // The suffix doesn't repair a bad text: "\xC3" followed by "_" still lacks its continuation
    // byte. The empty text gives the valid key "_v1".
    EXPECT_EQ(p.setBool(c.text + "_v1", true).get(), c.valid);  // keys too
    if (!c.valid) {
      EXPECT_NE(p.getString("name_v1"), c.text);
    }
  }
  EXPECT_FALSE(p.stage("k_v1", std::nan("")));
  EXPECT_FALSE(p.containsKey("k_v1"));
  // Whatever was accepted reads back.
  Preferences q(dir / "preferences.json");
  EXPECT_FALSE(q.quarantined().has_value());
  EXPECT_EQ(q.getString("name_v1"), p.getString("name_v1"));
}

TEST_F(PreferencesTest, EveryBrokenFileIsKeptUnderANameOfItsOwn) {
  // The second text is valid JSON but not an object, and it is moved aside like the two that don't
  // parse.
  const char* broken[] = {"{not json", "[1, 2]", "{\"cut\": "};
  std::vector<fs::path> aside;
  testing::internal::CaptureStderr();
  for (const char* text : broken) {
    std::ofstream(dir / "preferences.json") << text;
    Preferences p(dir / "preferences.json");
    ASSERT_TRUE(p.quarantined().has_value()) << text;
    aside.push_back(*p.quarantined());
    // The file is renamed away, not copied, so the next round starts with the path free while the
    // earlier broken files still occupy their names.
    EXPECT_FALSE(fs::exists(dir / "preferences.json"));
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(aside, (std::vector<fs::path>{dir / "preferences.json.broken", dir / "preferences.json.broken-2",
                                          dir / "preferences.json.broken-3"}));
  for (size_t i = 0; i < aside.size(); ++i) EXPECT_EQ(readText(aside[i]), broken[i]);
  EXPECT_NE(log.find("moved aside to " + aside[2].string()), std::string::npos) << log;
}

TEST_F(PreferencesTest, AnUnreadableFileStaysInPlaceAndIsNeverReplaced) {
  const fs::path file = dir / "preferences.json";
  const std::string intact = R"({"ui_language_v1":"de","view_zoom_v1":120})";
  std::ofstream(file) << intact;
  ::chmod(file.c_str(), 0);
  // Root reads any file: the check runs as nobody in a child process then.
  fs::permissions(dir, fs::perms::all);
  // Privileges dropped by setuid can't be regained, so that happens in a child, which reports
  // through its exit code because gtest failures recorded there wouldn't reach the parent.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // One bit per failed check: 5 would mean the file was moved aside (1) and the write was
    // accepted (4). The checks add up to at most 15, clear of the setup failures 90 and 91.
    int code = 0;
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    FILE* log = std::freopen((dir / "child.log").c_str(), "w", stderr);
    if (!log) ::_exit(91);
    {
      Preferences p(file);
      if (p.quarantined()) code |= 1;
      if (!p.loadError() || p.loadError()->find("Permission denied") == std::string::npos) code |= 2;
      if (p.setBool("hide_status_bar_v1", true).get()) code |= 4;  // would drop the intact keys
      if (p.getBool("hide_status_bar_v1") != true) code |= 8;      // still set for this run
    }
    // _exit doesn't flush stdio, so without this the log the parent reads could be cut short.
    // _exit also keeps the child from running the fixture's TearDown and deleting the folder.
    std::fflush(stderr);
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readText(dir / "child.log");
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(readText(file), intact);
  EXPECT_FALSE(fs::exists(dir / "preferences.json.broken"));
  const std::string log = readText(dir / "child.log");
  EXPECT_NE(log.find("leaving it in place"), std::string::npos) << log;
  EXPECT_NE(log.find("cannot read the file"), std::string::npos) << log;
}

TEST_F(PreferencesTest, ABatchIsWrittenOnceAfterTheTaskOffThisThread) {
  const fs::path file = dir / "preferences.json";
  Preferences p(file);
  ASSERT_TRUE(p.setInt("before_v1", 1).get());
  const std::string before = readText(file);
  std::vector<engine::Future<bool>> commits;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(p.stage("k" + std::to_string(i) + "_v1", int64_t(i)));
    commits.push_back(p.commit());
  }
  p.stageRemove("before_v1");
  commits.push_back(p.commit());
  // In memory at once; on disk only once the task is over.
  EXPECT_EQ(p.getInt("k19_v1"), 19);
  EXPECT_FALSE(p.containsKey("before_v1"));
  // Twenty commits and a removal have been asked for, yet the bytes are unchanged because ex
  // hasn't run since.
  EXPECT_EQ(readText(file), before);
  for (auto& c : commits) {
    // Running the loop lets the queued hand-off go to the writer; the wait below then covers the
    // time until the answer is posted back.
    ex.runUntilIdle();
    while (!c.isReady()) ex.waitForPosted(std::chrono::milliseconds(2000));
    EXPECT_TRUE(c.get());
  }
  Preferences q(file);
  // One key before, twenty staged, one removed: 1 + 20 - 1 = 20.
  EXPECT_EQ(q.getKeys().size(), 20u);
  EXPECT_EQ(q.getInt("k7_v1"), 7);
  // Nothing pending: a commit is answered at once.
  EXPECT_TRUE(p.commit().isReady());
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

TEST_F(PreferencesTest, AFailedWriteStaysPendingAndGoesOutWithTheNextOne) {
  // A file where the folder should be: nothing can be written below it.
  const fs::path folder = dir / "config";
  std::ofstream(folder) << "in the way";
  Preferences p(folder / "preferences.json");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p.setInt("a_v1", 1).get());
  ASSERT_TRUE(p.stage("c_v1", int64_t(3)));
  auto failed = p.commit();
  ex.runUntilIdle();
  while (!failed.isReady()) ex.waitForPosted(std::chrono::milliseconds(2000));
  EXPECT_FALSE(failed.get());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
  EXPECT_EQ(p.getInt("a_v1"), 1);  // still set for this run
  fs::remove(folder);
  fs::create_directories(folder);
  // Neither a_v1 nor c_v1 is set again; this write has to carry both failed changes along with its
  // own.
  ASSERT_TRUE(p.setInt("b_v1", 2).get());
  Preferences q(folder / "preferences.json");
  EXPECT_EQ(q.getInt("a_v1"), 1);
  EXPECT_EQ(q.getInt("b_v1"), 2);
  EXPECT_EQ(q.getInt("c_v1"), 3);
}

TEST_F(PreferencesTest, AWriteIsMadeWhenAnEarlierHandOffWaitsOnALoopThatDoesNotRun) {
  const fs::path file = dir / "preferences.json";
  Preferences p(file);
  // A second loop is current for one commit, then never runs again: its
  // hand-off to the writer stays queued on it.
  engine::VirtualExecutor stalled;
  ASSERT_TRUE(p.stage("early_v1", int64_t(1)));
  auto early = p.commit();
  // From here commits belong to ex, while the hand-off of the first stays queued on stalled.
  engine::Executor::setCurrent(&ex);
  ASSERT_TRUE(p.stage("late_v1", int64_t(2)));
  auto late = p.commit();
  // A deadline, not a count of rounds: the writer is slow on a loaded machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!late.isReady() && std::chrono::steady_clock::now() < until) {
    ex.runReady();
    ex.waitForPosted(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(late.isReady());
  EXPECT_TRUE(late.get());
  // Both changes went out together; the stalled loop holds only its answer.
  Preferences q(file);
  EXPECT_EQ(q.getInt("early_v1"), 1);
  EXPECT_EQ(q.getInt("late_v1"), 2);
  // The value is on disk, but its future is completed on the loop that asked, which hasn't run
  // yet.
  EXPECT_FALSE(early.isReady());
  stalled.runUntilIdle();
  EXPECT_TRUE(early.isReady() && early.get());
  engine::Executor::setCurrent(&ex);
}

// A test's loop can be destroyed with a commit unanswered and its hand-off
// unrun: the write is still made for the next loop, and the answer meant for
// the gone one is not posted into its freed memory.
TEST_F(PreferencesTest, ALoopDestroyedBeforeItsWriteAnswersIsLeftAlone) {
  const fs::path file = dir / "preferences.json";
  Preferences p(file);
  // Held by pointer so the test can destroy the loop while p and the unanswered future live on.
  auto gone = std::make_unique<engine::VirtualExecutor>();
  ASSERT_TRUE(p.stage("early_v1", int64_t(1)));
  auto early = p.commit();
  gone.reset();
  // The new loop may be allocated at the address of the old one, so an address alone wouldn't tell
  // them apart.
  auto next = std::make_unique<engine::VirtualExecutor>();
  ASSERT_TRUE(p.stage("late_v1", int64_t(2)));
  auto late = p.commit();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!late.isReady() && std::chrono::steady_clock::now() < until) {
    next->runReady();
    next->waitForPosted(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(late.isReady());
  EXPECT_TRUE(late.get());
  // Its loop is gone, so the future stays unanswered although early_v1 was written.
  EXPECT_FALSE(early.isReady());
  Preferences q(file);
  EXPECT_EQ(q.getInt("early_v1"), 1);
  EXPECT_EQ(q.getInt("late_v1"), 2);
  next.reset();
  engine::Executor::setCurrent(&ex);
}

TEST(PreferencesSalvage, TextEntriesSurviveTheDamageAroundThem) {
  using namespace std::string_literals;
  using Entries = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    // A std::string, since one case starts with a zero byte: the s suffix keeps it, where a plain
    // C string would end there and test nothing.
    std::string text;
    // Compared as a vector, so entries must come back in the order of the text.
    Entries found;
  } cases[] = {
      {"whole", R"({"save_v1_a":"one","ui_v1":"x","save_v1_b":"t\"w\u00e9o"})",
       {{"save_v1_a", "one"}, {"save_v1_b", "t\"w\xc3\xa9o"}}},
      {"cut inside the second value", R"({"save_v1_a" : "one", "save_v1_b":"tw)", {{"save_v1_a", "one"}}},
      {"stray bytes before and between", "\x00\xff{\"save_v1_a\":\"one\",\x07\"save_v1_b\":\"two\""s,
       {{"save_v1_a", "one"}, {"save_v1_b", "two"}}},
      {"a lost quote does not shift the entries after it", R"({"k":"v,"save_v1_a":"one","save_v1_b":"two"})",
       {{"save_v1_a", "one"}, {"save_v1_b", "two"}}},
      {"values of other kinds", R"({"save_v1_a":7,"save_v1_b":["x"],"save_v1_c":"three"})", {{"save_v1_c", "three"}}},
      {"a raw line break in a value", "{\"save_v1_a\":\"o\nne\",\"save_v1_b\":\"two\"}", {{"save_v1_b", "two"}}},
      {"text that is not UTF-8", "{\"save_v1_a\":\"\xc3(\",\"save_v1_b\":\"two\"}", {{"save_v1_b", "two"}}},
      {"the prefix only inside a value", R"({"k":"\"save_v1_x\":\"y\""})", {}},
      {"a bad escape", R"({"save_v1_a":"\q","save_v1_b":"two"})", {{"save_v1_b", "two"}}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    // Entries are judged one by one: in the cut case save_v1_b has no closing quote and is left
    // out, while save_v1_a before it is kept. A key counts only with real quotes around it, so the
    // escaped \"save_v1_x\" inside a value yields nothing.
    EXPECT_EQ(engine::prefs::salvageTextEntries(c.text, "save_v1_"), c.found) << c.what;
  }
}
