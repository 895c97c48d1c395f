// A child process saves four characters in a loop through the real
// repository and preferences file until it is killed with SIGKILL; a fresh
// start over the same file and key finds every character whole.
//
// The child is this test binary again (a fork would inherit a process-wide
// preferences writer without its thread), running the disabled saver case.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/crypto/crypto.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"
#include "save/save_repository.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace save_kill_loop_test {

constexpr const char* kDirVar = "VORTHUNE_TEST_SAVE_KILL_DIR";
constexpr const char* kReadyFdVar = "VORTHUNE_TEST_SAVE_KILL_READY_FD";

// Parent and child hold the same device key, as two starts of the program
// find the same key in the desktop keyring.
void seedKey(engine::VirtualExecutor& ex, engine::MemorySecureStorage& keyring) {
  engine::crypto::Bytes key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(0x40 + i);
  auto written = keyring.write(SaveRepository::kKeyName, engine::crypto::base64Encode(key));
  ex.runUntilIdle();
  written.get();
}

CharacterSave characterNumber(int c) {
  CharacterSave s = CharacterSave::createNew("Ann", {}, codec::WireTime{1734100000000000 + c});
  s.name = std::string("Hero") + char('A' + c);
  for (int row = 0; row < 100; ++row) s.world.appendBagRow(288);
  return s;
}

template <class T>
T settle(engine::VirtualExecutor& ex, engine::Future<T> f) {
  for (int i = 0; i < 10000 && !f.isReady(); ++i) {
    ex.runUntilIdle();
    if (!f.isReady()) usleep(500);
  }
  return f.get();
}

}  // namespace save_kill_loop_test

// Run only as the child of the test below.
TEST(SaveKillLoop, DISABLED_SaverChild) {
  using namespace save_kill_loop_test;
  const char* dir = std::getenv(kDirVar);
  const char* fd = std::getenv(kReadyFdVar);
  if (!dir || !fd) GTEST_SKIP() << "started by the kill loop only";
  const int ready = std::atoi(fd);
  engine::VirtualExecutor ex;
  engine::MemorySecureStorage keyring;
  seedKey(ex, keyring);
  engine::Preferences prefs(fs::path(dir) / "prefs.json");
  HotbarLocalStore hotbars(prefs);
  SaveRepository repo(prefs, keyring, hotbars);
  std::vector<CharacterSave> saves;
  for (int c = 0; c < 4; ++c) saves.push_back(characterNumber(c));
  for (int64_t round = 1;; ++round) {
    for (auto& s : saves) {
      s.world.gold = round;
      s.world.gridX = 100 + round % 50;
      settle(ex, repo.upsertSave(s));
    }
    if (round == 2) {
      const char byte = 1;
      (void)!write(ready, &byte, 1);
      close(ready);
    }
  }
}

TEST(SaveKillLoop, AKilledSaverLeavesEveryCharacterAtItsLastWholeSave) {
  using namespace save_kill_loop_test;
  const fs::path dir = fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("save-kill-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Set before the fork: the child only closes and execs. The child runs
  // its one case whatever shard this run is.
  setenv(kDirVar, dir.c_str(), 1);
  setenv(kReadyFdVar, std::to_string(ready[1]).c_str(), 1);
  std::vector<std::pair<std::string, std::string>> shardVars;
  for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
    if (const char* v = std::getenv(name)) {
      shardVars.emplace_back(name, v);
      unsetenv(name);
    }
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    execl("/proc/self/exe", "saver", "--gtest_filter=SaveKillLoop.DISABLED_SaverChild",
          "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    _exit(127);
  }
  unsetenv(kDirVar);
  unsetenv(kReadyFdVar);
  for (const auto& [name, value] : shardVars) setenv(name.c_str(), value.c_str(), 1);
  ASSERT_GE(child, 0);
  close(ready[1]);
  // Bounded: a child that never gets two rounds saved fails the test.
  pollfd p{ready[0], POLLIN, 0};
  const int polled = poll(&p, 1, 60000);
  char byte = 0;
  const ssize_t got = polled > 0 ? read(ready[0], &byte, 1) : 0;
  close(ready[0]);
  usleep(150000);  // well into the following rounds' writes
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(got, 1) << "the child saved two whole rounds";
  ASSERT_TRUE(WIFSIGNALED(status));

  engine::VirtualExecutor ex;
  engine::MemorySecureStorage keyring;
  seedKey(ex, keyring);
  engine::Preferences prefs(dir / "prefs.json");
  HotbarLocalStore hotbars(prefs);
  SaveRepository repo(prefs, keyring, hotbars);
  SaveListing listing = settle(ex, repo.listSavesReport());
  EXPECT_FALSE(listing.preferencesSetAside);
  EXPECT_TRUE(listing.unreadable.empty());
  ASSERT_EQ(listing.saves.size(), 4u);
  int64_t lowest = INT64_MAX, highest = 0;
  for (const CharacterSave& s : listing.saves) {
    // Whole: every field of one round, the bag complete.
    EXPECT_EQ(s.world.gridX, 100 + s.world.gold % 50);
    EXPECT_EQ(s.world.inventoryItemIds.size(), 100u);
    lowest = std::min(lowest, s.world.gold);
    highest = std::max(highest, s.world.gold);
  }
  EXPECT_GE(lowest, 2);
  // Saves run in order: no character is more than one round behind another.
  EXPECT_LE(highest - lowest, 1);
  fs::remove_all(dir);
}
