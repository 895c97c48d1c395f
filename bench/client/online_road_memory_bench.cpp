// What online play holds in memory along a road, headless over the drawn
// bundle: the client as the online mode composes it (a sim session signed in
// with a token, the world played through it), connected on loopback to the
// real world server of this build. The hero starts in the city, walks up
// the stairs to the heights and the Arena Master's hall and down again to
// the city, then into the cellars and back up (the floors a new hero
// reaches on foot online), twice. Reports the heap in use and the resident
// size of this process (the client alone) after each stage, as the solo
// road does.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_solo_session.h"
#include "client/world/game_steps.h"
#include "process_memory.h"
#include "components/game/player/character.h"
#include "components/ui/social/friend_social_service.h"
#include "net/client/sim_routes.h"
#include "net/client/sim_session.h"
#include "net/public_origin.h"
#include "save/sqlite_sheet_store.h"
#include "sim/server/account_auth.h"
#include "../../tests/support/memory_sim_host_store.h"
#include "../../tests/support/tied_child.h"

namespace online_road_memory_bench_detail {

using namespace vorthune;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr const char* kSecret = "online-road-memory-secret-long-enough-to-sign";
constexpr int64_t kCity = 100;

// The test build runs every benchmark once, sanitized, to see it run; there
// the road is one floor up and back (its figures are not read).
#ifdef __SANITIZE_ADDRESS__
constexpr bool kShortRoad = true;
#else
constexpr bool kShortRoad = false;
#endif

// The world server of this build on free loopback ports, in a scratch
// folder of its own (its home, secret and sheets), with one character
// waiting in the city.
struct Server {
  fs::path dir;
  pid_t pid = -1;
  int wsPort = 0;

  bool start(const fs::path& build) {
    dir = fs::temp_directory_path() / ("vorthune-online-road-" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    std::ofstream(dir / "secret") << kSecret << "\n";
    fs::permissions(dir / "secret", fs::perms::owner_read | fs::perms::owner_write);
    {
      SqliteSheetFile sheets((dir / "sheets.sqlite").string());
      sheets.put("acc-road", "chr-road",
                 boost::json::object{
                     {"sheetRevision", 1}, {"name", "Wanderer"}, {"floorId", kCity}, {"gridX", 100}, {"gridY", 110}});
    }
    return spawn(build) && awaitReady();
  }
  bool spawn(const fs::path& build) {
    const std::string program = (build / "vorthune-world-server").string();
    std::vector<std::string> args = {program,
                                     "--secret-file",
                                     (dir / "secret").string(),
                                     "--sheets",
                                     (dir / "sheets.sqlite").string(),
                                     "--bundle",
                                     build.string(),
                                     "--worlds",
                                     "world-1",
                                     "--tcp-port",
                                     "0",
                                     "--ws-port",
                                     "0",
                                     "--tls-port",
                                     "0"};
    std::vector<std::string> env = {"HOME=" + (dir / "home").string(), "XDG_DATA_HOME=" + (dir / "home/data").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "home/config").string(),
                                    "XDG_STATE_HOME=" + (dir / "home/state").string()};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    // Tied to this process: a benchmark stopped by its runner's timeout
    // (killed outright) takes the server with it.
    pid = test::spawnTiedChild(program, std::move(args), std::move(env),
                               {{{}, {(dir / "stdout").string()}, {(dir / "stderr").string()}}});
    if (pid <= 0) return false;
    // A run pinned to one core measures the client there; the server it
    // plays against is no part of the figure and takes any core.
    cpu_set_t all;
    CPU_ZERO(&all);
    for (long c = 0, n = sysconf(_SC_NPROCESSORS_ONLN); c < n; ++c) CPU_SET(int(c), &all);
    (void)sched_setaffinity(pid, sizeof all, &all);
    return true;
  }
  // "ready" and the WebSocket port on its standard output.
  bool awaitReady() {
    const auto until = Clock::now() + std::chrono::seconds(180);
    while (Clock::now() < until) {
      const std::string out = slurp(dir / "stdout");
      const size_t at = out.find("ws port ");
      if (out.find("ready\n") != std::string::npos && at != std::string::npos) {
        wsPort = std::stoi(out.substr(at + 8));
        return true;
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~Server() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

struct Road : bench_support::BenchSoloSession {
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  Server server;
  std::string error;
  Clock::time_point last = Clock::now();

  Road() {
    if (!loadBundle("vorthune-online-road-memory-bench")) {
      error = "no drawn bundle";
      return;
    }
    if (!server.start(engine::AssetBundle::root().folder())) {
      error = "the world server did not start: " + slurp(server.dir / "stderr");
      return;
    }
    if (!connect()) return;
    serverPlaySession() = "chr-road";
    SoloWorldOptions o;
    o.watch = &quietWorldWatch();
    session = std::make_unique<SoloGameSession>(*settings, std::move(o), [] { return true; });
    session->game->attach({1280, 720});
    if (!until([&] { return session->solo->bootstrapped(); }, 120)) error = "the online world never loaded";
  }
  ~Road() {
    if (session) {
      auto done = simSession().disconnect();
      until([&] { return done.isReady(); }, 30);
    }
    session.reset();
    ex.runUntilIdle();
    setSimSession(nullptr);
    serverPlaySession().reset();
    WebOrigins::setSelectedClusterOrigin(std::nullopt);
  }
  bool connect() {
    auto sim = std::make_shared<SimSession>(SimSessionPorts{
        .openRoute =
            [](const SimRouteRequest& r) {
              return connectSimTransport(r.host, r.direct, r.worldId, r.tcpPort, r.wsPort);
            },
        .hostStore = std::make_shared<testsupport::MemorySimHostStore>(),
        .log = [](const std::string&) {},
    });
    setSimSession(sim);
    (void)friendSocialService();
    WebOrigins::setSelectedClusterOrigin(parsePublicGameOrigin("http://127.0.0.1:" + std::to_string(server.wsPort)));
    SimLogin login;
    login.characterId = "chr-road";
    login.shardId = "world-1";
    login.token = AccountAuth(kSecret).issueToken("acc-road", "s-road");
    auto connected = sim->connect(login);
    if (!until([&] { return connected.isReady(); }, 120) || connected.hasError()) {
      error = "the connect failed";
      return false;
    }
    return true;
  }
  // One frame of as much time as really passed (the server runs on the
  // real clock), drawn as the window would.
  void frame() {
    const auto now = Clock::now();
    const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.001, 0.05);
    last = now;
    if (session) {
      session->game->tick(dt);
      engine::gfx::Canvas canvas(target);
      canvas.drawColor(engine::gfx::Color(0xFF000000));
      session->game->renderTree(canvas);
    }
    ex.advance(engine::Duration(int64_t(dt * 1e6)));
    ex.runPostFrameCallbacks(ex.now());
    ex.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  template <class Done>
  bool until(Done done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (Clock::now() > end) return false;
      frame();
    }
    return true;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  SoloWorld& solo() { return *session->solo; }

  // Walks onto the stair at `x`, `y` of this floor and taps it, as a player
  // does, until the world has taken the hero to `to`.
  bool stair(int64_t x, int64_t y, int64_t to) {
    const Vector2 at{(double(x) + 0.5) * 16, (double(y) + 0.5) * 16};
    auto tap = [&] { solo_game_steps::tapWorld(*session->game, at); };
    auto arrived = [&] { return solo().floorId() == to && !session->world->floorChangeInFlight(); };
    Character* hero = solo().hero();
    if (!hero) return false;
    hero->walkToGridTile(x, y);
    auto retap = Clock::now() + std::chrono::seconds(3);
    const bool there = until(
        [&] {
          if (arrived()) return true;
          Character* h = solo().hero();
          if (h && Clock::now() > retap && !h->moving() && h->moveQueue.isEmpty()) {
            if (h->gridPosition.x() == x && h->gridPosition.y() == y) tap();
            else h->walkToGridTile(x, y);
            retap = Clock::now() + std::chrono::seconds(3);
          }
          return false;
        },
        120);
    frames(120);
    return there;
  }
  // Up the heights to the Arena Master's hall and down again to the city,
  // then down into the cellars and up; the floors reached.
  int tour() {
    int reached = stair(100, 127, 101);
    if (kShortRoad) return reached + stair(80, 116, kCity);
    reached += stair(111, 100, 102);
    reached += stair(101, 108, 101);
    reached += stair(80, 116, kCity);
    reached += stair(130, 101, -1);
    reached += stair(96, 98, kCity);
    return reached;
  }
};

void BM_OnlineRoadMemory(benchmark::State& state) {
  for (auto _ : state) {
    Road road;
    if (!road.error.empty()) {
      state.SkipWithError(road.error.c_str());
      return;
    }
    road.frames(120);
    const auto stage = [&](const std::string& at) { bench_support::recordMemory(state, at); };
    stage("start");
    state.counters["floors_reached"] = road.tour();
    stage("toured");
    road.tour();
    stage("toured_twice");
    state.counters["back_in_city"] = road.solo().floorId() == kCity ? 1 : 0;
  }
}
BENCHMARK(BM_OnlineRoadMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace online_road_memory_bench_detail
