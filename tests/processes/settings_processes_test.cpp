// Settings shared by several processes: two copies of the game and a reader at
// once, and a writer killed in the middle of its writes.
//
// The killed writer is a fork of this test, not a new program: a sanitized
// program takes seconds to start on a busy machine, a fork a small part of
// that, so a kill point costs little more than its own wait. The writer runs
// the same store code as the game, in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

pid_t spawn(std::vector<std::string> args) {
  args.insert(args.begin(), VORTHUNE_SETTINGS_PROCESS);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int exitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The round the endless writer last finished, or -1 while unreadable.
int64_t roundIn(const fs::path& file) {
  boost::system::error_code ec;
  boost::json::value doc = boost::json::parse(readText(file), ec);
  if (ec || !doc.is_object()) return -1;
  const auto* r = doc.as_object().if_contains("round_v1");
  return r && r->is_int64() ? r->as_int64() : -1;
}

// Writes forever: round n sets every key to n, with text long enough that a
// write takes a while, so a kill often lands inside one. Runs in a forked
// child and never returns into the test.
[[noreturn]] void endlessWriter(const fs::path& folder) {
  engine::VirtualExecutor ex;
  engine::Preferences prefs(folder / "preferences.json");
  const std::string padding(2048, 'x');
  int64_t n = prefs.getInt("round_v1").value_or(0);
  for (;;) {
    ++n;
    for (int k = 0; k < 40; ++k) {
      prefs.stage("key" + std::to_string(k) + "_v1", std::to_string(n) + ":" + padding);
    }
    prefs.stage("round_v1", n);
    auto done = prefs.commit();
    ex.runUntilIdle();
    while (!done.isReady()) ex.waitForPosted(std::chrono::milliseconds(5000));
    if (!done.get()) ::_exit(1);
  }
}

// The writer in a child of its own. Nothing in this process has started a
// thread before (the store's writer thread starts with its first commit), so
// the child has all it needs.
pid_t forkWriter(const fs::path& folder) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) endlessWriter(folder);
  return pid;
}

class SettingsProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("settings-processes-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST_F(SettingsProcesses, TwoCopiesOfTheGameKeepEachOthersChangesWhileAThirdReads) {
  std::ofstream(dir / "preferences.json") << R"({"audio_sfx_volume_v1":5,"audio_sfx_default_halved_v1":true})";
  const fs::path stop = dir / "stop";
  const int changes = 1000;
  pid_t reader = spawn({"reader", dir.string(), stop.string()});
  pid_t a = spawn({"game-a", dir.string(), std::to_string(changes)});
  pid_t b = spawn({"game-b", dir.string(), std::to_string(changes)});
  ASSERT_GT(reader, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(exitCode(a), 0);  // no write reported failure
  EXPECT_EQ(exitCode(b), 0);
  std::ofstream(stop) << "";
  EXPECT_EQ(exitCode(reader), 0);  // every read parsed

  boost::json::value doc = boost::json::parse(readText(dir / "preferences.json"));
  const auto& o = doc.as_object();
  EXPECT_EQ(o.at("ui_view_zoom_v1"), 25 + 5 * (changes % 36));
  EXPECT_EQ(o.at("ui_show_fps_v2"), changes % 2 == 1);
  EXPECT_EQ(o.at("audio_music_volume_v1"), changes % 101);
  EXPECT_EQ(o.at("ui_lighting_fog_v1"), changes % 2 == 0);
  EXPECT_EQ(o.at("audio_sfx_volume_v1"), 5);
}

TEST_F(SettingsProcesses, AKillDuringAWriteLeavesTheOldFileOrTheNew) {
  const fs::path file = dir / "preferences.json";
  std::ofstream(file) << R"({"round_v1":0})";
  std::mt19937 rng(22);
  std::uniform_int_distribution<int> delayMs(0, 30);
  int64_t last = 0;
  int midWrite = 0;
  const int kills = 40;
  for (int i = 0; i < kills; ++i) {
    pid_t w = forkWriter(dir);
    ASSERT_GT(w, 0);
    // Once it is writing, kill it at a random moment.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (roundIn(file) <= last && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ::kill(w, SIGKILL);
    ASSERT_EQ(exitCode(w), 128 + SIGKILL);
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().rfind("preferences.json.tmp", 0) == 0) ++midWrite;
    }

    const std::string text = readText(file);
    boost::system::error_code ec;
    boost::json::value doc = boost::json::parse(text, ec);
    ASSERT_FALSE(ec) << "kill " << i << " left: " << text.substr(0, 200);
    const auto& o = doc.as_object();
    const int64_t round = o.at("round_v1").as_int64();
    EXPECT_GE(round, last) << "a write went back";
    last = round;
    // One whole version: every key of the same round.
    if (round > 0) {
      ASSERT_EQ(o.size(), 41u);
      for (int k = 0; k < 40; ++k) {
        const std::string v(o.at("key" + std::to_string(k) + "_v1").as_string());
        EXPECT_EQ(v.substr(0, v.find(':')), std::to_string(round)) << "key " << k;
      }
    }
  }
  std::printf("%d kills: the file was whole every time; %d landed inside a write (a temporary file was left), "
              "%lld rounds written\n",
              kills, midWrite, static_cast<long long>(last));
  EXPECT_GE(last, kills);  // every kill came after at least one more write
}
