// The real vorthune-world-server program, started from the test with its own
// scratch folder as HOME and XDG folders: what an operator sees when the
// start fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class WorldServerProgramTest : public ::testing::Test {
 protected:
  fs::path dir;
  pid_t pid = -1;

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("world-server-program-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << "program-secret-5e1f\n";
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void start(std::vector<std::string> args) {
    const std::string program = std::string(VORTHUNE_BUILD_DIR) + "/vorthune-world-server";
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Only the scratch folder as home: the program never sees the user's.
    std::vector<std::string> env = {"HOME=" + (dir / "home").string(),
                                    "XDG_DATA_HOME=" + (dir / "home/data").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "home/config").string(),
                                    "XDG_STATE_HOME=" + (dir / "home/state").string()};
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      if (kv.rfind("ASAN_OPTIONS=", 0) == 0 || kv.rfind("UBSAN_OPTIONS=", 0) == 0 ||
          kv.rfind("LSAN_OPTIONS=", 0) == 0 || kv.rfind("PATH=", 0) == 0)
        env.push_back(kv);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
  }
  // The exit code; -1 when the program did not end within the bound (a
  // generous one: a sanitized start on a loaded machine is slow).
  int waitForExit() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  std::string err() const { return slurp(dir / "stderr"); }
};

TEST_F(WorldServerProgramTest, BadStartsEndWithAClearErrorAndNeverShowTheSecret) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const std::string secret = (dir / "secret").string();
  const std::string damaged = (dir / "damaged.sqlite").string();
  std::ofstream(damaged, std::ios::binary) << "SQLite format 3" << std::string(1, '\0') << std::string(4000, 'Z');
  const std::vector<Case> cases = {
      {"no secret file", {"--tcp-port", "0"}, 2, "--secret-file is required"},
      {"a missing secret file", {"--secret-file", (dir / "nothing").string()}, 2, "cannot read the secret file"},
      {"an unknown flag", {"--secret-file", secret, "--fast"}, 2, "unknown flag: --fast"},
      {"a damaged sheet file", {"--secret-file", secret, "--sheets", damaged}, 1, damaged},
  };
  for (const auto& k : cases) {
    start(k.args);
    EXPECT_EQ(waitForExit(), k.code) << k.what;
    const std::string text = err();
    EXPECT_NE(text.find(k.says), std::string::npos) << k.what << ": " << text;
    EXPECT_EQ(text.find("program-secret-5e1f"), std::string::npos) << k.what;
  }
  // The damaged file is still what it was.
  EXPECT_EQ(fs::file_size(damaged), 15u + 1u + 4000u);
}

}  // namespace
