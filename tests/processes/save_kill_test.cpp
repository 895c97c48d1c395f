// Character saves written by a process that is killed in the middle: a
// forked child saves two characters in a loop until it is killed, and every
// kill must leave both readable, each a whole save, and none older than the
// last one seen.
//
// The child is a fork of this test (see the settings kill test for why).
// Nothing here starts a thread before a fork: the keyring is in memory, and
// the parent only reads the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/crypto/crypto.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"
#include "save/save_repository.h"

namespace fs = std::filesystem;
using namespace vorthune;

namespace save_kill_test {

template <class T>
T settle(engine::VirtualExecutor& ex, engine::Future<T> f) {
  ex.runUntilIdle();
  while (!f.isReady()) ex.waitForPosted(std::chrono::milliseconds(5000));
  return f.get();
}

// Round n writes gold n and experience n into each character, with a bag
// long enough that a write takes a while. Never returns into the test.
[[noreturn]] void endlessSaver(const fs::path& file, engine::MemorySecureStorage& keyring) {
  engine::VirtualExecutor ex;
  engine::Preferences prefs(file);
  HotbarLocalStore hotbars(prefs);
  SaveRepository repo(prefs, keyring, hotbars);
  try {
    std::vector<CharacterSave> saves = settle(ex, repo.listSaves());
    // A child killed between the two creations leaves the second to the next.
    for (const std::string name : {"Aragorn", "Boromir"})
      if (std::none_of(saves.begin(), saves.end(), [&](const CharacterSave& s) { return s.name == name; }))
        saves.push_back(settle(ex, repo.createSave(name, {})));
    int64_t n = 0;
    for (const CharacterSave& s : saves) n = std::max(n, s.world.gold);
    for (;;) {
      ++n;
      for (CharacterSave& s : saves) {
        s.world.gold = n;
        s.world.experience = n;
        s.world.gridX = 100 + n % 40;
        settle(ex, repo.upsertSave(s));
      }
    }
  } catch (...) {
    ::_exit(1);
  }
}

pid_t forkSaver(const fs::path& file, engine::MemorySecureStorage& keyring) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) endlessSaver(file, keyring);
  return pid;
}

int exitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Seen {
  SaveListing listing;
  std::map<std::string, int64_t> goldByName;
};

Seen readSaves(const fs::path& file, engine::MemorySecureStorage& keyring) {
  engine::VirtualExecutor ex;
  engine::Preferences prefs(file);
  HotbarLocalStore hotbars(prefs);
  SaveRepository repo(prefs, keyring, hotbars);
  Seen seen;
  seen.listing = settle(ex, repo.listSavesReport());
  for (const CharacterSave& s : seen.listing.saves) seen.goldByName[s.name] = s.world.gold;
  return seen;
}

}  // namespace save_kill_test

TEST(SaveKill, AKilledSaverLeavesEveryCharacterAtItsLastWholeSave) {
  const fs::path dir = fs::temp_directory_path() / ("save-kill-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "preferences.json";
  // The device key, as the keyring would hold it; each child gets a copy.
  engine::MemorySecureStorage keyring;
  {
    engine::VirtualExecutor ex;
    save_kill_test::settle(ex, keyring.write(SaveRepository::kKeyName,
                                             engine::crypto::base64Encode(engine::crypto::secureRandomBytes(32))));
  }
  std::mt19937 rng(45);
  std::uniform_int_distribution<int> delayMs(0, 40);
  std::map<std::string, int64_t> last;
  int midWrite = 0;
  const int kills = 25;
  for (int i = 0; i < kills; ++i) {
    const pid_t child = save_kill_test::forkSaver(file, keyring);
    ASSERT_GT(child, 0);
    // Once both characters have a save newer than the last kill, kill the
    // child at a random moment of its writing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      auto seen = save_kill_test::readSaves(file, keyring);
      bool newer = seen.goldByName.size() == 2;
      for (const auto& [name, gold] : seen.goldByName) newer = newer && gold > (last.count(name) ? last[name] : 0);
      if (newer || std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(save_kill_test::exitCode(child), 128 + SIGKILL) << "the saver failed on its own";
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("preferences.json.tmp", 0) == 0) ++midWrite;

    const auto seen = save_kill_test::readSaves(file, keyring);
    ASSERT_TRUE(seen.listing.unreadable.empty())
        << "kill " << i << ": " << seen.listing.unreadable.front().id << " " << seen.listing.unreadable.front().reason;
    ASSERT_EQ(seen.listing.saves.size(), 2u) << "kill " << i << " lost a character";
    for (const CharacterSave& s : seen.listing.saves) {
      SCOPED_TRACE(s.name);
      // One whole save: every field of the same round.
      EXPECT_EQ(s.world.experience, s.world.gold);
      EXPECT_EQ(s.world.gridX, 100 + s.world.gold % 40);
      EXPECT_GE(s.world.gold, last[s.name]) << "kill " << i << " took a save back";
      last[s.name] = s.world.gold;
    }
  }
  std::printf("%d kills: both characters whole every time; %d landed inside a write; rounds %lld and %lld\n", kills,
              midWrite, static_cast<long long>(last["Aragorn"]), static_cast<long long>(last["Boromir"]));
  EXPECT_GE(last["Aragorn"], kills);
  EXPECT_GE(last["Boromir"], kills);
  fs::remove_all(dir);
}
