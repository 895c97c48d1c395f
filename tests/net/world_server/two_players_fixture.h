#pragma once
// The real world server on free loopback ports and headless players of the
// game beside it (net_play_drive, each its own process with its own home and
// settings), signed in with tokens of the server's secret.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/world_server/world_server_process.h"
#include "save/sqlite_sheet_store.h"
#include "sim/progression/character_progress.h"
#include "sim/server/account_auth.h"

extern char** environ;

namespace fs = std::filesystem;

namespace two_players_test {

using Clock = std::chrono::steady_clock;

using vorthune::test::slurp;

// A child program with its own home and XDG folders under `home`; the
// sanitizer, bundle and keyring settings of the test pass through.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buffer;
  std::vector<std::string> seen;

  void start(const std::string& program, std::vector<std::string> args, const fs::path& home, const fs::path& err,
             bool pipes, std::vector<std::string> extraEnv = {}) {
    fs::create_directories(home);
    args.insert(args.begin(), program);
    extraEnv.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    extraEnv.push_back("VORTHUNE_CONFIG_DIR=" + (home / "vorthune").string());
    std::vector<std::string> env = vorthune::test::childEnvironment(
        home, {"VORTHUNE_BUNDLE=", "VORTHUNE_SECURE_STORAGE=", "SDL_AUDIODRIVER=", "GSETTINGS_BACKEND="},
        std::move(extraEnv));
    // Both pipes close on exec: the child keeps only the ends set as its
    // standard streams.
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    std::array<vorthune::test::ChildStream, 3> streams;
    if (pipes) {
      ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
      ASSERT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
      streams[0].fd = toChild[0];
      streams[1].fd = fromChild[1];
    } else {
      streams[1].path = err.string() + ".out";
    }
    streams[2].path = err.string();
    pid = vorthune::test::spawnTiedChild(program, std::move(args), std::move(env), streams);
    ASSERT_GT(pid, 0) << "could not start " << program;
    if (pipes) {
      ::close(toChild[0]);
      ::close(fromChild[1]);
      in = toChild[1];
      out = fromChild[0];
    }
  }
  void send(const std::string& line) {
    const std::string bytes = line + "\n";
    ASSERT_EQ(::write(in, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // The groups of the next line that matches, within the bound; every
  // line read is kept.
  std::optional<std::vector<std::string>> until(const std::string& pattern, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const std::regex re(pattern);
    const auto deadline = Clock::now() + limit;
    for (;;) {
      for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
        seen.push_back(buffer.substr(0, nl));
        buffer.erase(0, nl + 1);
        std::smatch m;
        if (std::regex_search(seen.back(), m, re)) {
          lastMatch = seen.back();
          return std::vector<std::string>(m.begin(), m.end());
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, int(std::min<int64_t>(left, 200))) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(out, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, size_t(n));
    }
  }
  // The groups of the first line read so far that matches `pattern`.
  std::optional<std::vector<std::string>> firstSeen(const std::string& pattern) const {
    const std::regex re(pattern);
    for (const std::string& l : seen) {
      std::smatch m;
      if (std::regex_search(l, m, re)) return std::vector<std::string>(m.begin(), m.end());
    }
    return std::nullopt;
  }
  // Whether a line read from the `from`-th on matches `pattern`.
  bool wrote(const std::string& pattern, size_t from = 0) const {
    const std::regex re(pattern);
    for (size_t i = from; i < seen.size(); ++i)
      if (std::regex_search(seen[i], re)) return true;
    return false;
  }
  std::string transcript() const {
    std::string all;
    for (const auto& l : seen) all += l + "\n";
    return all;
  }
  int wait(std::chrono::seconds limit = std::chrono::seconds(60)) { return vorthune::test::waitForExit(pid, limit); }
  void stop() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    in = out = -1;
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  std::string lastMatch;
};

// A bow that fells a new hero in a few shots (its arrows are the sheet's):
// a plain bow took a hundred seconds of the server's clock.
inline const boost::json::object kKillingBow{{"itemClassId", 9191}, {"enhanceLevel", 10}};

class TwoPlayersTest : public ::testing::Test {
 protected:
  static constexpr const char* kSecret = "two-players-secret-41c9-long-enough-to-sign";
  fs::path dir;
  Child server, a, b;
  int wsPort = 0;
  int serverStarts = 0;
  // Flags of the server's own beyond the fixture's (its test behaviours).
  std::vector<std::string> serverFlags;

  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("two-players-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    std::ofstream(dir / "secret") << kSecret << "\n";
    std::filesystem::permissions(dir / "secret", std::filesystem::perms(0600));
    // Both start where a new character starts, on the heights, B one tile
    // south of A (a hero steps off a tile another player stands on); A with
    // red hair, which B's proxy of A must wear.
    vorthune::SqliteSheetFile sheets((dir / "sheets.sqlite").string());
    sheets.put("acc-a", "chr-a",
               boost::json::object{{"sheetRevision", 1}, {"name", "Annabel"}, {"floorId", 101}, {"gridX", 101},
                                   {"gridY", 107},
                                   {"appearance", boost::json::object{{"hairColor", 16711680}, {"colorFormat", "rgb24"}}}});
    sheets.put("acc-b", "chr-b",
               boost::json::object{{"sheetRevision", 1}, {"name", "Bertrand"}, {"floorId", 101}, {"gridX", 101},
                                   {"gridY", 108}});
  }
  void TearDown() override {
    a.stop();
    b.stop();
    server.stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string build(const std::string& name) const { return std::string(VORTHUNE_BUILD_DIR) + "/" + name; }
  std::string serverLog() const {
    std::string all;
    for (int i = 1; i <= serverStarts; ++i) all += slurp(dir / ("server" + std::to_string(i) + ".err"));
    return all;
  }

  // A restart passes the WebSocket port the players know.
  void startServer(int fixedWsPort = 0) {
    std::vector<std::string> args = {"--secret-file", (dir / "secret").string(),
                                     "--sheets",      (dir / "sheets.sqlite").string(),
                                     "--bundle",      VORTHUNE_BUILD_DIR,
                                     "--worlds",      "world-1",
                                     "--tcp-port",    "0",
                                     "--ws-port",     std::to_string(fixedWsPort),
                                     "--tls-port",    "0"};
    args.insert(args.end(), serverFlags.begin(), serverFlags.end());
    server.start(build("vorthune-world-server"), std::move(args), dir / "server-home",
                 dir / ("server" + std::to_string(++serverStarts) + ".err"), false);
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < until) {
      const std::string out = slurp(dir / ("server" + std::to_string(serverStarts) + ".err.out"));
      if (out.find("ready\n") != std::string::npos) {
        const size_t at = out.find("ws port ");
        ASSERT_NE(at, std::string::npos) << out;
        wsPort = std::stoi(out.substr(at + 8));
        return;
      }
      if (waitpid(server.pid, nullptr, WNOHANG) == server.pid) {
        server.pid = -1;
        FAIL() << "the world server ended: " << serverLog();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "the world server never got ready: " << serverLog();
  }
  // `entry`: the sheet the account service lists for the character and the
  // land chosen at its creation, for a player that enters as the program
  // does from the character list. `env`: variables of its own (its sound
  // device).
  // `account`: the letter of the account it plays on, none: its own.
  void startPlayer(Child& c, const std::string& who, std::vector<std::string> entry = {},
                   std::vector<std::string> env = {}, const std::string& account = "") {
    vorthune::AccountAuth signer(kSecret);
    std::vector<std::string> args = {"http://127.0.0.1:" + std::to_string(wsPort), "chr-" + who,
                                     signer.issueToken("acc-" + (account.empty() ? who : account), "s-" + who)};
    args.insert(args.end(), entry.begin(), entry.end());
    c.start(build("net_play_drive"), std::move(args), dir / ("home-" + who), dir / ("player-" + who + ".err"), true,
            std::move(env));
  }
  std::string playerLog(const std::string& who) const { return slurp(dir / ("player-" + who + ".err")); }
  // The server up and both players in, A first (with `entryA`, what the
  // character list gives A); their actor ids.
  std::pair<std::string, std::string> bothIn(std::vector<std::string> entryA = {},
                                             std::chrono::seconds patient = std::chrono::seconds(120)) {
    startServer();
    EXPECT_GT(wsPort, 0);
    startPlayer(a, "a", std::move(entryA));
    auto welcomeA = a.until(R"(^welcome actor=(\S+))", patient);
    EXPECT_TRUE(welcomeA) << a.transcript() << playerLog("a") << serverLog();
    startPlayer(b, "b");
    auto welcomeB = b.until(R"(^welcome actor=(\S+))", patient);
    EXPECT_TRUE(welcomeB) << b.transcript() << playerLog("b");
    if (!welcomeA || !welcomeB) return {};
    return {(*welcomeA)[1], (*welcomeB)[1]};
  }
  // Both in, each seeing the other, with player-versus-player on for both;
  // none when a step failed (the failure is reported).
  std::pair<std::string, std::string> bothInWithPvpOn() {
    const auto actors = bothIn();
    const auto& [actorA, actorB] = actors;
    if (actorA.empty()) return {};
    const bool seen = b.until("^proxy actor=" + actorA) && a.until("^proxy actor=" + actorB);
    EXPECT_TRUE(seen) << a.transcript() << b.transcript() << serverLog();
    if (!seen) return {};
    for (Child* c : {&a, &b}) {
      c->send("pvp");
      if (!c->until("^pvp on")) {
        ADD_FAILURE() << c->transcript();
        return {};
      }
    }
    return actors;
  }
  // Out of the start's sanctuary, each its own way: A to 104,107, B to 101,110.
  void bothOutOfSanctuary() {
    a.send("walk 1 0 3");
    ASSERT_TRUE(a.until("^arrived tile=104,107")) << a.transcript() << playerLog("a");
    b.send("walk 0 1 2");
    ASSERT_TRUE(b.until("^arrived tile=101,110")) << b.transcript() << playerLog("b");
  }
  void bothLeave() {
    for (Child* c : {&a, &b}) {
      c->send("leave");
      ASSERT_TRUE(c->until("^left")) << c->transcript();
      EXPECT_EQ(c->wait(), 0);
    }
  }
};

}  // namespace two_players_test
