// One process of the settings tests in tests/processes: a copy of the game
// changing its settings, or a reader of the file.
//
//   settings_process game-a|game-b <folder> <changes>
//   settings_process reader <folder> <stop-file>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "components/ui/game_ui_settings.h"

namespace fs = std::filesystem;
using namespace vorthune;

namespace {

bool waitFor(engine::VirtualExecutor& ex, const engine::Future<void>& f) {
  ex.runUntilIdle();
  while (!f.isReady()) ex.waitForPosted(std::chrono::milliseconds(5000));
  return !f.hasError();
}

// Copy "a" changes the view zoom and the FPS counter, copy "b" the music
// volume and one lighting effect; each waits for every change to be on disk.
int game(const fs::path& folder, bool a, int changes) {
  engine::VirtualExecutor ex;
  engine::Preferences prefs(folder / "preferences.json");
  GameUiSettings s([&] { return engine::Future<engine::Preferences*>::value(&prefs); });
  if (!waitFor(ex, s.settingsReady())) return 2;
  int failed = 0;
  for (int i = 1; i <= changes; ++i) {
    if (a) {
      s.setViewZoomPercent(25 + 5 * (i % 36));
      s.setShowFps(i % 2 == 1);
    } else {
      s.setMusicVolumePercent(i % 101);
      s.setLightingEffect(LightingEffect::fog, i % 2 == 0);
    }
    if (!waitFor(ex, s.persist())) ++failed;
  }
  std::printf("game-%s: %d changes, %d writes failed\n", a ? "a" : "b", changes, failed);
  return failed == 0 ? 0 : 1;
}

int reader(const fs::path& folder, const fs::path& stop) {
  const fs::path file = folder / "preferences.json";
  long reads = 0, bad = 0;
  while (!fs::exists(stop)) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(ss.str(), ec);
    ++reads;
    if (!in || ec || !v.is_object()) ++bad;
  }
  std::printf("reader: %ld reads, %ld did not parse\n", reads, bad);
  return bad == 0 && reads > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::string role = argv[1];
  const fs::path folder = argv[2];
  if ((role == "game-a" || role == "game-b") && argc == 4) return game(folder, role == "game-a", std::atoi(argv[3]));
  if (role == "reader" && argc == 4) return reader(folder, argv[3]);
  return 64;
}
