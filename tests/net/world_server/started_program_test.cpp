// A program a test starts goes with the process that started it, also when
// that process is killed outright (a runner's timeout): a world server left
// behind keeps its ports and its scratch folder for the next run to trip on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "net/world_server/world_server_process.h"

namespace fs = std::filesystem;

namespace {

// Ended: no such process, or one that only waits to be reaped.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  const char state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
  return state == 'Z' || state == 'X';
}

bool endsWithin(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (ended(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ended(pid);
}

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("vorthune-started-program-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir / "home"); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

TEST(StartedPrograms, GoWhenTheProcessThatStartedThemIsKilled) {
  Scratch s;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The starter stands for a test or benchmark process: it starts the
  // program as they do, says its pid and waits to be killed.
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    ::close(ends[0]);
    const pid_t child =
        vorthune::test::spawnBuildProgram("/bin/sleep", {"300"}, s.dir / "home", s.dir / "out", s.dir / "err");
    (void)!::write(ends[1], &child, sizeof child);
    for (;;) ::pause();
  }
  ::close(ends[1]);
  pid_t child = -1;
  const ssize_t got = ::read(ends[0], &child, sizeof child);
  ::close(ends[0]);
  ::kill(starter, SIGKILL);
  ::waitpid(starter, nullptr, 0);
  ASSERT_EQ(got, ssize_t(sizeof child));
  ASSERT_GT(child, 0) << "the program did not start";
  const bool gone = endsWithin(child, std::chrono::seconds(30));
  if (!gone) ::kill(child, SIGKILL);
  EXPECT_TRUE(gone) << "the started program outlived the process that started it";
}

TEST(StartedPrograms, AProgramThatCannotRunIsNoPid) {
  Scratch s;
  EXPECT_EQ(vorthune::test::spawnBuildProgram("/nonexistent/program", {}, s.dir / "home", s.dir / "out", s.dir / "err"),
            -1);
  // Its output file cannot be made: nothing starts.
  EXPECT_EQ(
      vorthune::test::spawnBuildProgram("/bin/true", {}, s.dir / "home", s.dir / "missing" / "out", s.dir / "err"), -1);
}
