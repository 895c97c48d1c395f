// Plays the solo road in the real window, the way a player does, by xdotool
// key and mouse events: a new character, a fight at the meadow's edge and its
// pile, the city, the cellars, the Rat Warrens' first floor and the stair down
// to its second; then the leave through the settings sheet, a window close,
// and a second start that must find the hero on the tile where it quit with
// what it carried; then a kill in play, and a third start that finds the
// last save written. Walks are planned with the game's own path search over
// the bundle's maps (a dungeon's floors rebuilt from the seed the game logs
// when it opens one), and every wait reads the game's log lines.
//
// The program runs on a fixed frame step behind a gate (frame_pacing.h): it
// holds at the frame the driver allows, every key and button the driver
// sends lands between two known frames, and every wait is counted in the
// game's frames. With the fixed seed the road is then the same frame for
// frame on any machine, only slower on a busy one; the only wall-time limit
// is a last guard over the whole road.
//
//   solo_road_drive <program> <screenshot tool> <window tool> <screenshot folder>
//
// The caller gives it a display, a D-Bus session with a keyring daemon, and
// home and settings folders of its own.
// GCC 12 reports a false "maybe uninitialized" inside <regex> at -O1.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "assets/bundle_asset_source.h"
#include "client/map/map_render_scene.h"
#include "components/catalogs/catalog_bootstrap.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/path_finder.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/world_story_content.h"
#include "imports/asset_source.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/executor.h"
#include "sim/ship_travel.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace vorthune;
using Clock = std::chrono::steady_clock;

namespace solo_road_drive {

// Where the entry's controls stand in the 1280x720 window (the layout of the
// headless road at the same size).
struct Spot {
  int x, y;
};
constexpr Spot kSoloButton{640, 392};
constexpr Spot kCreateButton{640, 182};
constexpr Spot kNameField{640, 129};
constexpr Spot kCreateSubmit{850, 645};
constexpr Spot kMainlandCard{1057, 301};
constexpr Spot kResidencyConfirm{1141, 670};
constexpr Spot kExitButton{640, 670};
constexpr Spot kFirstCard{800, 274};
constexpr Spot kSheetMiddle{640, 400};
// "Continue" on the card of the hunter's class, shown on reaching level 3.
// Ulf's card in the 1280x720 window (his errand's words): its Close; and
// the price of his health potion, which the shop buys.
constexpr Spot kUlfCardClose{640, 111};
constexpr int64_t kUlfCheapestGood = 25;
constexpr Spot kClassContinue{640, 426};
// Where the dialogue window's middle answer stands on a one-line greeting
// (the window is centred on the world under the top bar), and the distance
// between two answers.
constexpr Spot kDialogueMiddle{640, 446};
constexpr int kDialogueAnswerPitch = 44;

// The log of the start being driven: its last lines go with a failure, as
// the game's own account of what held the road up.
fs::path currentLog;

// The game's frames a second under the fixed step, and the last guard over
// the whole road's wall time: the frames are the same on every machine, so
// the guard only catches a hang and sits well above a slow, busy machine's
// road (fifteen minutes of a sanitized program among other tests).
constexpr int kFps = 60;
constexpr auto kRoadWallLimit = std::chrono::minutes(38);
constexpr int64_t framesOf(double seconds) { return int64_t(seconds * kFps + 0.5); }
const Clock::time_point roadBegan = Clock::now();

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "solo-road: " << why << "\n";
  if (!currentLog.empty()) {
    std::ifstream in(currentLog);
    std::vector<std::string> tail;
    for (std::string l; std::getline(in, l);) {
      tail.push_back(l);
      if (tail.size() > 40) tail.erase(tail.begin());
    }
    std::cerr << "solo-road: the last lines of " << currentLog.filename().string() << ":\n";
    for (const auto& l : tail) std::cerr << "  " << l << "\n";
  }
  std::exit(1);
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::cerr << "solo-road: '" << command << "' failed\n";
}
std::string output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One start of the program, its standard error in a file the driver reads.
class Program {
 public:
  Program(const std::string& exe, const fs::path& logFile) : _log(logFile) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), nullptr};
    if (posix_spawn(&_pid, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) fail("could not start " + exe);
    posix_spawn_file_actions_destroy(&fa);
  }
  bool alive() const { return _pid > 0 && ::waitpid(_pid, &_status, WNOHANG) == 0; }
  int wait(int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
      if (::waitpid(_pid, &_status, WNOHANG) == _pid) {
        _pid = -1;
        return WIFEXITED(_status) ? WEXITSTATUS(_status) : 128 + WTERMSIG(_status);
      }
      pause(100);
    }
    return -1;
  }
  void kill() {
    if (_pid > 0) ::kill(_pid, SIGKILL), wait(30);
  }
  // The log's whole lines so far; each call reads only what was added (the
  // driver polls it several times a second for minutes).
  const std::vector<std::string>& lines() {
    std::ifstream in(_log, std::ios::binary);
    in.seekg(std::streamoff(_read));
    char buf[4096];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
      const auto n = size_t(in.gcount());
      _read += n;
      _partial.append(buf, n);
    }
    size_t from = 0;
    for (size_t nl; (nl = _partial.find('\n', from)) != std::string::npos; from = nl + 1)
      _lines.push_back(_partial.substr(from, nl - from));
    _partial.erase(0, from);
    return _lines;
  }

 private:
  fs::path _log;
  size_t _read = 0;
  std::string _partial;
  std::vector<std::string> _lines;
  pid_t _pid = -1;
  mutable int _status = 0;
};

// What the program's sound device plays, through SDL's disk driver into a
// FIFO read here: the count of bytes other than zero so far, over every
// start (silence is all zero bytes in any sample format). The reader lives
// to the end of the process; the device waits for it, never the game.
class SoundTap {
 public:
  // `folder` is the tap's own: it goes with the tap.
  explicit SoundTap(const fs::path& folder) : _state(new State{folder / "sound.fifo", {0}}) {
    fs::remove(_state->fifo);
    if (::mkfifo(_state->fifo.c_str(), 0600) != 0) fail("could not make the sound FIFO");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", _state->fifo.c_str(), 1);
    std::thread([s = _state] {
      std::vector<unsigned char> buf(1 << 16);
      for (;;) {
        const int fd = ::open(s->fifo.c_str(), O_RDONLY);  // until a start opens its device
        if (fd < 0) return;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
          s->heard += std::count_if(buf.begin(), buf.begin() + n, [](unsigned char c) { return c != 0; });
        ::close(fd);
      }
    }).detach();
  }
  ~SoundTap() {
    std::error_code ec;
    fs::remove_all(_state->fifo.parent_path(), ec);
  }
  int64_t heard() const { return _state->heard.load(); }

 private:
  struct State {
    fs::path fifo;
    std::atomic<int64_t> heard;
  };
  State* _state;  // never freed: the reader may still block on the FIFO at exit
};

// The hero where it last came to rest, as the game logs it.
struct Rest {
  int64_t floor = 0, x = 0, y = 0, gold = 0, items = 0, hp = 0, exp = 0, maxHp = 0;
  bool operator==(const Rest&) const = default;
};

class Driver {
 public:
  Driver(std::string exe, std::string shot, std::string window, fs::path shots)
      : _exe(std::move(exe)), _shot(std::move(shot)), _window(std::move(window)), _shots(std::move(shots)) {
    fs::create_directories(_shots);
  }

  // ---- the gate: the frame the program may run to
  void writeGate(const std::string& text) {
    const fs::path tmp = _gate.string() + ".new";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << text << "\n";
    }
    fs::rename(tmp, _gate);
  }
  // The game runs `n` more frames; returns once it holds there.
  void frames(int64_t n) {
    if (n <= 0) return;
    _target += n;
    writeGate(std::to_string(_target));
    static const std::regex held(R"(\[gate\] frame (\d+))");
    for (;;) {
      auto& all = lines();
      for (; _gateSeen < all.size(); ++_gateSeen) {
        std::smatch m;
        if (std::regex_search(all[_gateSeen], m, held)) _frame = std::stoll(m[1]);
      }
      if (_frame >= _target) return;
      if (!_program->alive()) fail("the program ended at frame " + std::to_string(_frame));
      guardWallTime();
      pause(5);
    }
  }
  // Runs the game on to frame `n` (nothing when it is there already): a
  // wait that hangs on the X server rather than the game (the first paint)
  // then ends on the same frame in every run.
  void frameTo(int64_t n) { frames(n - _target); }
  // Lets the program run free (its closing save waits on timers).
  void release() { writeGate("run"); }
  int64_t frame() const { return _frame; }
  void guardWallTime() {
    if (Clock::now() - roadBegan > kRoadWallLimit) fail("the road ran past its wall-time guard at frame " +
                                                        std::to_string(_frame));
  }
  // Input the driver sends lands while the game holds: the game reports each
  // key and button it received; this waits until `n` more have come and no
  // more follow.
  size_t inputCount() {
    auto& all = lines();
    for (; _inputSeen < all.size(); ++_inputSeen)
      if (all[_inputSeen].find("[input] ") != std::string::npos) ++_inputs;
    return _inputs;
  }
  void awaitInput(size_t before, size_t n) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (inputCount() < before + n) {
      if (!_program->alive()) fail("the program ended while taking input");
      if (Clock::now() > until) fail("the program did not take the input sent at frame " + std::to_string(_frame));
      pause(5);
    }
    // Anything more the same command sent (a wheel's extra notches).
    for (size_t last = inputCount();;) {
      pause(150);
      if (inputCount() == last) break;
      last = inputCount();
    }
  }

  // ---- the program and its window
  void start(const std::string& name) {
    currentLog = _shots / ("solo_road_" + name + ".log");
    _gate = _shots / "frame_gate";
    _target = 0;
    _frame = 0;
    _gateSeen = _inputSeen = _inputs = 0;
    writeGate("0");
    ::setenv("VORTHUNE_FIXED_FPS", std::to_string(kFps).c_str(), 1);
    ::setenv("VORTHUNE_FRAME_GATE", _gate.c_str(), 1);
    // The same floors, monsters and draws every run.
    ::setenv("VORTHUNE_SIM_SEED", "7", 1);
    _program = std::make_unique<Program>(_exe, currentLog);
    _seen = 0;
    _cards = 0;
    _questCards = 0;
    _wid.clear();
    const auto until = Clock::now() + std::chrono::seconds(240);
    while (_wid.empty()) {
      if (!_program->alive()) fail("the program ended before its window appeared");
      if (Clock::now() > until) fail("no window within 240 s");
      _wid = output("xdotool search --onlyvisible --name '^Vorthune$' 2>/dev/null | head -n1");
      if (_wid.empty()) pause(200);
    }
    waitFor("its first page", framesOf(60), [&] {
      return std::system((_window + " painted " + _wid + " >/dev/null 2>&1").c_str()) == 0;
    });
    frames(framesOf(1.5));
    frameTo(framesOf(4));
  }
  void shot(const std::string& name) {
    const fs::path png = _shots / ("solo_road_" + name + ".png");
    run(_shot + " " + png.string() + " >/dev/null");
    std::cout << "[" << elapsed() << "] screenshot: " << png.string() << std::endl;
  }
  void click(Spot s) {
    const size_t before = inputCount();
    run("xdotool mousemove --window " + _wid + " " + std::to_string(s.x) + " " + std::to_string(s.y) + " click 1");
    awaitInput(before, 2);
    frames(framesOf(0.4));
  }
  // Wheel notches down over a spot.
  void scroll(Spot s, int notches) {
    run("xdotool mousemove --window " + _wid + " " + std::to_string(s.x) + " " + std::to_string(s.y));
    const size_t before = inputCount();
    run("xdotool click --repeat " + std::to_string(notches) + " --delay 30 5");
    awaitInput(before, size_t(notches));
    frames(framesOf(0.8));
  }
  void close() {
    release();
    run(_window + " close " + _wid);
  }
  void key(const std::string& k) {
    focus();
    const size_t before = inputCount();
    run("xdotool key --clearmodifiers " + k);
    awaitInput(before, 2);
    frames(framesOf(0.2));
  }
  // A key held down for `n` frames.
  void holdKey(const std::string& k, int64_t n) {
    focus();
    size_t before = inputCount();
    run("xdotool keydown " + k);
    awaitInput(before, 1);
    frames(n);
    before = inputCount();
    run("xdotool keyup " + k);
    awaitInput(before, 1);
  }
  void type(const std::string& text) {
    focus();
    const size_t before = inputCount();
    run("xdotool type --delay 60 " + text);
    awaitInput(before, 2 * text.size());
  }
  void focus() { run("xdotool windowfocus --sync " + _wid + " 2>/dev/null || xdotool windowfocus " + _wid); }

  // ---- the log
  const std::vector<std::string>& lines() { return _program->lines(); }
  // The first unread line that matches, into `line`; it and those before it
  // are then read.
  bool next(const std::regex& re, std::string& line) {
    auto all = lines();
    for (size_t i = _seen; i < all.size(); ++i)
      if (std::regex_search(all[i], re)) {
        _seen = i + 1;
        line = all[i];
        return true;
      }
    return false;
  }
  void skipRead() { _seen = lines().size(); }
  size_t countLines(const std::string& text) {
    size_t n = 0;
    for (const auto& l : lines()) n += l.find(text) != std::string::npos;
    return n;
  }
  // The game's frame and the wall seconds since the driver started, for the
  // milestones.
  std::string elapsed() const {
    return "frame " + std::to_string(_frame) + ", " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - _began).count()) + " s";
  }
  // Waits for the next line that matches and returns it.
  std::string waitLine(const std::string& what, const std::regex& re, int64_t frameLimit) {
    std::string line;
    waitFor(what, frameLimit, [&] {
      if (!_program->alive()) fail("the program ended while waiting for " + what);
      return next(re, line);
    });
    return line;
  }
  // The class card holds the screen (the world runs on behind it) until its
  // Continue is pressed, as a player does once it shows.
  // A handed-in quest's reward card the same, by Enter.
  void tend() {
    if (!_program) return;
    if (countLines("[play] card quest") > _questCards) {
      ++_questCards;
      frames(framesOf(1));
      shot("quest_card_" + std::to_string(_questCards));
      key("Return");
      frames(framesOf(0.5));
    }
    if (countLines("[play] card class") <= _cards) return;
    ++_cards;
    frames(framesOf(1));
    shot("class_card");
    click(kClassContinue);
  }
  // Runs the game on, a few frames at a time, until `done` holds; more than
  // `frameLimit` frames fail the road.
  void waitFor(const std::string& what, int64_t frameLimit, const std::function<bool()>& done) {
    const int64_t until = _frame + frameLimit;
    while (!done()) {
      tend();
      if (_frame >= until) {
        shot("timeout");
        fail("no " + what + " within " + std::to_string(frameLimit) + " frames (at frame " + std::to_string(_frame) +
             ")");
      }
      frames(6);
    }
  }
  static Rest parseRest(const std::string& l) {
    static const std::regex re(
        R"(\[play\] rest floor (-?\d+) at (\d+),(\d+) gold (\d+) items (\d+) hp (\d+) exp (\d+) maxhp (\d+))");
    std::smatch m;
    if (!std::regex_search(l, m, re)) return {};
    return {std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3]), std::stoll(m[4]),
            std::stoll(m[5]), std::stoll(m[6]), std::stoll(m[7]), std::stoll(m[8])};
  }
  // The last rest line of the log (none yet: floor 0); the first with `first`.
  Rest rest(bool first = false) {
    Rest r;
    for (const auto& l : lines())
      if (l.find("[play] rest floor") != std::string::npos) {
        r = parseRest(l);
        if (first) break;
      }
    return r;
  }
  size_t restCount() { return countLines("[play] rest floor"); }

  // ---- walking, the way a player crosses a floor: a click on a tile a few
  // steps ahead on the planned way, and the next when the hero comes to rest.
  // The camera keeps the hero's tile in the middle of the window, 48 px a
  // tile at the default zoom; a zoom out for threats only shortens or
  // lengthens a click, and the next is planned from where the hero stopped.
  // Hurt below half its hit points the hero heals (the spell on key 1) on the
  // way. A click that moves nothing three times is tried as a key tap, and
  // a tile that still refuses is planned around.
  void heal() {
    const Rest r = rest();
    if (r.maxHp <= 0 || r.hp * 2 >= r.maxHp || _frame - _lastHeal < framesOf(2.5)) return;
    key("1");
    _lastHeal = _frame;
  }
  // One heal now, unless the hero has `share` of its hit points or more.
  void healOnce(double share) {
    const Rest r = rest();
    if (r.maxHp <= 0 || double(r.hp) >= share * double(r.maxHp)) return;
    const size_t before = restCount();
    key("1");
    _lastHeal = _frame;
    const int64_t until = _frame + framesOf(5);
    while (restCount() == before && _frame < until) frames(3);
  }
  void clickTile(int64_t heroX, int64_t heroY, int64_t x, int64_t y) {
    click({int(640 + (x - heroX) * 48), int(360 + (y - heroY) * 48)});
  }
  void tapToward(int64_t x, int64_t y, int64_t nx, int64_t ny) {
    std::string keys;
    if (ny < y) keys += "w";
    if (ny > y) keys += "s";
    if (nx < x) keys += "a";
    if (nx > x) keys += "d";
    focus();
    size_t before = inputCount();
    for (char k : keys) run(std::string("xdotool keydown ") + k);
    awaitInput(before, keys.size());
    frames(framesOf(0.09));
    before = inputCount();
    for (char k : keys) run(std::string("xdotool keyup ") + k);
    awaitInput(before, keys.size());
  }
  // The young hunter does not stop to fight on the way: its arrows barely
  // scratch a Cellar Spider, and a stand in the Rat Warrens draws the whole
  // pack onto it. It walks on, healing, and steps back from a goal that
  // something stands on, so the monsters that follow it leave that tile.
  // Only a rat or bat that stands in its way in a dungeon corridor is shot
  // (`fightFloors`): those fall to its arrows.
  std::set<int64_t> fightFloors;
  // Space targets the nearest, which is what blocks the step; the bow
  // shoots it until it falls (Space again only after a long while, as a
  // second press switches targets).
  void shootBlocker() {
    const size_t kills = countLines("[play] kill entity");
    std::cerr << "solo-road: something stands in the way; shooting it\n";
    // No direction key may stay down from the taps: a hero that walks
    // does not shoot.
    run("xdotool keyup w a s d");
    key("space");
    const int64_t until = _frame + framesOf(40);
    int64_t pressed = _frame;
    while (_frame < until && countLines("[play] kill entity") == kills) {
      if (!_program->alive()) fail("the program ended in a fight");
      tend();
      heal();
      if (_frame - pressed > framesOf(15)) key("space"), pressed = _frame;
      frames(12);
    }
  }
  bool walkTo(int64_t gx, int64_t gy, int near, int64_t frameLimit, const std::function<bool()>& stop = nullptr) {
    const Rest start = rest();
    const bool ontoGoal = near == 0;
    const bool fights = fightFloors.count(start.floor) != 0;
    std::set<std::pair<int64_t, int64_t>> blocked;
    // Tiles the hero rested on, to step back to when the goal is held.
    std::vector<std::pair<int64_t, int64_t>> trail;
    int stuck = 0, retreats = 0;
    const int64_t until = _frame + frameLimit;
    while (_frame < until) {
      const Rest at = rest();
      if (at.floor != start.floor) return true;  // a stair on the way took us
      if (stop && stop()) return true;
      const int64_t away = std::max(std::abs(at.x - gx), std::abs(at.y - gy));
      if (away <= near) return true;
      if (trail.empty() || trail.back() != std::pair{at.x, at.y}) trail.push_back({at.x, at.y});
      tend();
      heal();
      auto path = plan(at.floor, at.x, at.y, gx, gy, blocked);
      if (path.empty() && !blocked.empty()) {
        // What blocked those tiles may have moved on.
        blocked.clear();
        path = plan(at.floor, at.x, at.y, gx, gy, blocked);
      }
      if (path.empty()) {
        std::cerr << "solo-road: no way from " << at.x << "," << at.y << " to " << gx << "," << gy << " on floor "
                  << at.floor << "\n";
        return false;
      }
      // Up to four steps ahead, inside the part of the world no panel
      // covers, and short of a goal the hero steps onto: a click on a stair
      // or pad plans a way to an open tile beside it, past it, and what
      // follows the hero then stands on it.
      const size_t last = ontoGoal ? path.size() - 1 : path.size();
      size_t ahead = 0;
      while (ahead + 1 < last && ahead < 3 && std::abs(path[ahead + 1].first - at.x) <= 4 &&
             std::abs(path[ahead + 1].second - at.y) <= 4)
        ++ahead;
      const auto [tx, ty] = path[ahead];
      const size_t before = restCount();
      // The last step by key.
      const bool lastStep = away <= 1;
      if (stuck >= 3 || lastStep) {
        tapToward(at.x, at.y, path.front().first, path.front().second);
      } else {
        focus();
        clickTile(at.x, at.y, tx, ty);
      }
      // The walk ends on a tile: a new rest line, or none when it was refused.
      const int64_t stepUntil = _frame + framesOf(20);
      while (restCount() == before && _frame < stepUntil) frames(3);
      const Rest now = rest();
      if (now.x != at.x || now.y != at.y || now.floor != at.floor) {
        stuck = 0;
        continue;
      }
      if (++stuck == 3 && ++_stuckShots <= 3) {
        // What holds the hero back shows on the screen, not in the log.
        std::cerr << "solo-road: stuck at " << at.x << "," << at.y << " on floor " << at.floor << " toward " << gx
                  << "," << gy << "\n";
        shot("stuck_" + std::to_string(_stuckShots));
      }
      if (fights && stuck == 3 && !lastStep) {
        shootBlocker();
        continue;
      }
      if (lastStep && ontoGoal && stuck >= 3 && retreats < 8) {
        // Something stands on the goal: a few steps back draw it off (the
        // monsters follow the hero), and the walk comes back ahead of them.
        ++retreats;
        const auto back = trail.size() > 5 ? trail[trail.size() - 6] : trail.front();
        std::cerr << "solo-road: the way onto " << gx << "," << gy << " is held; back to " << back.first << ","
                  << back.second << "\n";
        walkTo(back.first, back.second, 1, framesOf(60));
        stuck = 0;
        continue;
      }
      // A tile that refuses six times is planned around (never the goal).
      if (stuck >= 6 && path.front() != std::pair{gx, gy}) blocked.insert(path.front()), stuck = 0;
    }
    return false;
  }

  // ---- the maps
  void loadMaps() {
    auto root = map_scene::bundleRoot();
    if (!root) fail("no drawn bundle beside the driver");
    _tiles = map_scene::loadBundle(_ex, *root);
    CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    auto loaded = CatalogBootstrap::ensureLoaded();
    for (int i = 0; i < 60000 && !loaded.isDone(); ++i) {
      _ex.runUntilIdle();
      if (!loaded.isDone()) _ex.waitForPosted(std::chrono::milliseconds(5));
    }
    if (!loaded.isDone() || loaded.failed()) fail("the catalogues did not load");
    _root = *root;
    if (!DungeonFloors::byId(101))
      for (auto& f : map_scene::catalogueFloors(_root)) DungeonFloors::registerFloor(std::move(f));
  }
  // The dungeon the game opened, rebuilt from the same class, seed and floors.
  void openInstance(const std::string& classId, int64_t seed, const std::vector<int64_t>& floors) {
    // A dungeon opened again has the same floor ids over new maps.
    for (int64_t f : floors) _layers.erase(f);
    DungeonInstanceService::reset();
    DungeonInstanceService::open(classId, 0, 0, 0, int64_t(floors.size()), floors, std::nullopt, seed);
  }
  std::shared_ptr<MapLayer> obstacles(int64_t floorId) {
    auto& layer = _layers[floorId];
    if (layer) return layer;
    const DungeonFloor* f = DungeonFloors::byId(floorId);
    if (!f) fail("floor " + std::to_string(floorId) + " is not in the floor table");
    CachedFloorMapPtr map = DefaultDungeonInstanceRegistries::cachedMap(f->map);
    if (!map) map = map_scene::loadMap(_root, f->map);
    auto runtime = std::make_shared<ClientFloorRuntime>(FloorRuntimeKey{floorId, "drive"});
    runtime->materializeFromCached(*map, nullptr, _tiles);
    _runtimes.push_back(runtime);
    layer = runtime->obstaclesLayer();
    return layer;
  }
  std::vector<std::pair<int64_t, int64_t>> plan(int64_t floorId, int64_t x, int64_t y, int64_t gx, int64_t gy,
                                                const std::set<std::pair<int64_t, int64_t>>& blocked) {
    PathFinder planner(obstacles(floorId));
    PathFinder::Options o;
    o.maxExpansions = 400000;
    o.pathLimit = 100000;
    o.opensDoors = true;
    // As the game's own routes do, the way never crosses a stair or pad it
    // does not mean to take: a click four steps ahead could land on the
    // stair the hero came by and send it back up.
    std::set<std::pair<int64_t, int64_t>> stairs;
    if (const DungeonFloor* f = DungeonFloors::byId(floorId))
      for (const auto& s : f->stairs)
        if (s.x != gx || s.y != gy) stairs.insert({s.x, s.y});
    // A click on a tile an NPC stands on talks to it instead of walking, as
    // a player's does: the way keeps off every tile the floor's NPCs may
    // stroll onto (their home tile and the ring around it). Where no way
    // goes around them (a narrow pass), the way may cross them.
    const std::set<std::pair<int64_t, int64_t>> npcTiles = npcGround(floorId);
    bool aroundNpcs = true;
    // The goal itself is never avoided: an NPC's approach tile lies in the
    // ring around it, and a way that kept off it only paced beside it.
    auto avoid = [&](int64_t ax, int64_t ay) {
      if (ax == gx && ay == gy) return false;
      return blocked.count({ax, ay}) != 0 || stairs.count({ax, ay}) != 0 ||
             (aroundNpcs && npcTiles.count({ax, ay}) != 0);
    };
    PathFindResult found;
    // The goal may be no open floor (a stair): a tile beside it does.
    for (int pass = 0; pass < 2 && found.path.empty(); ++pass, aroundNpcs = false)
      for (int r = 0; r <= 3 && found.path.empty(); ++r)
        for (int dy = -r; dy <= r && found.path.empty(); ++dy)
          for (int dx = -r; dx <= r && found.path.empty(); ++dx)
            found = planner.findPathResult(x, y, gx + dx, gy + dy, avoid, 10, 14, o);
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& p : found.path)
      if (p.x() != x || p.y() != y) out.push_back({p.x(), p.y()});
    if (out.empty() && (x != gx || y != gy) && std::max(std::abs(x - gx), std::abs(y - gy)) <= 1)
      out.push_back({gx, gy});  // the stair itself, one step away
    return out;
  }
  // The tiles of a floor an NPC may stand on: its home tile and the ring
  // around it it strolls in.
  std::set<std::pair<int64_t, int64_t>> npcGround(int64_t floorId) {
    std::set<std::pair<int64_t, int64_t>> out;
    for (const CityNpcEntry& n : WorldStoryContent().cityNpcs())
      if (n.floorId == floorId)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int64_t dx = -1; dx <= 1; ++dx) out.insert({n.spawn.x + dx, n.spawn.y + dy});
    return out;
  }
  std::optional<DungeonStair> stairTo(int64_t floorId, const std::function<bool(const DungeonStair&)>& pick) {
    if (const DungeonFloor* f = DungeonFloors::byId(floorId))
      for (const auto& s : f->stairs)
        if (!s.isTeleport() && pick(s)) return s;
    return std::nullopt;
  }
  std::string floorName(int64_t id) {
    const DungeonFloor* f = DungeonFloors::byId(id);
    return f ? f->name : std::string("?");
  }

  std::unique_ptr<Program> _program;

 private:
  std::string _exe, _shot, _window;
  fs::path _shots, _root;
  std::string _wid;
  size_t _seen = 0;
  fs::path _gate;
  int64_t _target = 0, _frame = 0;
  size_t _gateSeen = 0, _inputSeen = 0, _inputs = 0;
  int64_t _lastHeal = -1000000;
  int _stuckShots = 0;
  size_t _cards = 0;
  size_t _questCards = 0;
  Clock::time_point _began = Clock::now();
  engine::VirtualExecutor _ex;
  std::shared_ptr<TileSet> _tiles;
  std::map<int64_t, std::shared_ptr<MapLayer>> _layers;
  std::vector<std::shared_ptr<ClientFloorRuntime>> _runtimes;
};

// Ulf's shop panel in the 1280x720 window: its tabs, the first bag tile of
// the Sell pane, the health potion's card of the Buy pane and its close.
// VORTHUNE_ROAD_SHOP_SPOTS="x,y;x,y;x,y;x,y;x,y" (Buy, Sell, first slot,
// potion, Close) stands in while a changed panel is measured.
struct ShopSpots {
  Spot buyTab{469, 173}, sellTab{808, 173}, firstSlot{329, 262}, potionCard{913, 316}, close{960, 120};
};
// Measured spots given as "x,y;x,y;..." in `variable`, in the order listed.
void readSpots(const char* variable, std::initializer_list<Spot*> spots) {
  const char* given = std::getenv(variable);
  if (!given) return;
  std::stringstream in(given);
  for (Spot* s : spots) {
    char comma = 0, semi = 0;
    in >> s->x >> comma >> s->y;
    in >> semi;
  }
}
ShopSpots ulfShopSpots() {
  ShopSpots out;
  readSpots("VORTHUNE_ROAD_SHOP_SPOTS", {&out.buyTab, &out.sellTab, &out.firstSlot, &out.potionCard, &out.close});
  return out;
}

// ---- Ulf's shop: a tap on him walks the hero over and opens his shop.
// He strolls about his home tile, so each tile of it and its ring is tapped
// in turn until it opens.
CityNpcEntry cityNpc(const std::string& id) {
  for (const CityNpcEntry& n : WorldStoryContent().cityNpcs())
    if (n.id == id) return n;
  fail("no " + id + " in the city");
}

// The answer ids of a "[play] npc dialogue" line, in the window's order.
std::vector<std::string> answersOf(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line.substr(line.find(" answers") + 8));
  for (std::string id; in >> id;) out.push_back(id);
  return out;
}

// Where the first of `wanted` among the answers stands. The window sits in
// the middle of the world's area under the top bar; its answers run down
// about its middle, kDialogueAnswerPitch apart.
// VORTHUNE_ROAD_DIALOGUE="x,middle,pitch" stands in while it is measured.
Spot dialogueAnswerSpot(const std::vector<std::string>& answers, std::initializer_list<const char*> wanted,
                        const std::string& who) {
  int x = kDialogueMiddle.x, middle = kDialogueMiddle.y, pitch = kDialogueAnswerPitch;
  if (const char* v = std::getenv("VORTHUNE_ROAD_DIALOGUE")) std::sscanf(v, "%d,%d,%d", &x, &middle, &pitch);
  for (const char* w : wanted)
    for (size_t i = 0; i < answers.size(); ++i)
      if (answers[i] == w) {
        // The frame grows both ways about the centre: half a pitch a row.
        const int rows = int(answers.size());
        const int last = middle + (rows - 1) * pitch / 2;
        return {x, last - (rows - 1 - int(i)) * pitch};
      }
  fail(who + " offers no way to the service");
}

// Walks to the NPC's approach tile and taps it where the game last logged
// it standing (it strolls about its home tile), a few times, until its card
// (or a giver's quest board) opens; that log line. When the NPC speaks
// first, the first of `wanted` among its answers is tapped and `after` is
// the line waited for.
std::string openNpcCard(Driver& d, const CityNpcEntry& npc,
                        std::initializer_list<const char*> wanted = {"board", "shop"},
                        std::optional<std::regex> after = std::nullopt) {
  if (!d.walkTo(npc.approach.x, npc.approach.y, 0, framesOf(300))) fail("could not walk to " + npc.name);
  // Its last step, and the frame it began on: a step takes half a second,
  // and a tap on the tile it is still walking to misses the figure.
  const std::regex standsAt("\\[frame (\\d+)\\] \\[play\\] npc " + npc.id + " at (\\d+),(\\d+)");
  const auto whereNow = [&] {
    TileXY at = npc.spawn;
    int64_t since = 0;
    std::smatch m;
    for (const std::string& l : d.lines())
      if (std::regex_search(l, m, standsAt)) {
        since = std::stoll(m[1]);
        at = {std::stoll(m[2]), std::stoll(m[3])};
      }
    if (d.frame() - since < framesOf(0.8)) d.frames(framesOf(0.8) - (d.frame() - since));
    return at;
  };
  d.skipRead();
  // A vendor without an errand here opens its shop panel, a giver its board.
  const std::regex cardLine("\\[play\\] (npc card|shop open|quest board|chart open|arena open|marketplace open|occultist open|salvage open) " + npc.id + "( .*)?");
  const std::regex awaited = after ? *after : cardLine;
  const std::regex talkLine("\\[play\\] npc dialogue " + npc.id + " \\S+ answers(( \\S+)*)");
  std::string line;
  bool open = false;
  for (int tap = 1; tap <= 8 && !open; ++tap) {
    const Rest at = d.rest();
    const TileXY npcAt = whereNow();
    if (std::getenv("VORTHUNE_SHOTS_TAPS")) d.shot("tap_" + npc.id + "_" + std::to_string(tap));
    d.clickTile(at.x, at.y, npcAt.x, npcAt.y);
    const int64_t until = d.frame() + framesOf(3);
    while (!open && d.frame() < until) {
      d.frames(6);
      open = !after && d.next(cardLine, line);
      if (!open && d.next(talkLine, line)) {
        // The NPC speaks first: its answer that opens the shop or the
        // board hands over to its service.
        d.frames(framesOf(0.5));
        d.shot(npc.id + "_dialogue");
        d.click(dialogueAnswerSpot(answersOf(line), wanted, npc.name));
        line = d.waitLine(npc.name + "'s answer", awaited, framesOf(5));
        open = true;
      }
    }
  }
  if (!open) fail(npc.name + "'s card did not open");
  d.frames(framesOf(1));
  return line;
}

void shopAtUlf(Driver& d, bool sellBack = false) {
  const ShopSpots spots = ulfShopSpots();
  openNpcCard(d, cityNpc("ulf"));
  std::string line;
  d.shot("ulf_shop");
  // A young hunter comes with what the meadow gave: the Sell pane takes the
  // bag's first row again and again until the purse holds a potion's price,
  // and the Buy pane's potion card buys one.
  const Rest at = d.rest();
  int64_t gold = at.gold;
  const std::regex soldLine(R"(\[play\] shop sold item \d+ gold (\d+))");
  d.click(spots.sellTab);
  d.frames(framesOf(1));
  bool shotSell = false;
  for (int sale = 0; sale < 30 && gold < kUlfCheapestGood; ++sale) {
    if (!shotSell) {
      d.shot("ulf_sell_pane");
      shotSell = true;
    }
    d.click(spots.firstSlot);
    const int64_t until = d.frame() + framesOf(3);
    bool sold = false;
    while (d.frame() < until && !(sold = d.next(soldLine, line))) d.frames(6);
    if (!sold) break;
    std::smatch m;
    if (std::regex_search(line, m, soldLine)) gold += std::stoll(m[1]);
    std::cout << line << std::endl;
    d.frames(framesOf(0.3));
  }
  d.shot("ulf_sold");
  d.click(spots.buyTab);
  d.frames(framesOf(1));
  if (gold < kUlfCheapestGood) {
    // What the meadow gave was not worth a potion: the Buy pane says so.
    std::cout << "Ulf: " << gold << " gold buys nothing yet" << std::endl;
    d.click(spots.potionCard);
    d.frames(framesOf(1));
    d.shot("ulf_short");
    d.click(spots.close);
    d.frames(framesOf(1));
    return;
  }
  d.frames(framesOf(1));
  d.click(spots.potionCard);
  const std::string bought =
      d.waitLine("Ulf's answer", std::regex(R"(\[play\] shop (bought item \d+|refused \w+))"), framesOf(30));
  std::cout << bought << std::endl;
  if (bought.find("bought") == std::string::npos) fail("Ulf refused the purchase: " + bought);
  d.frames(framesOf(1));
  d.shot("ulf_bought");
  if (sellBack) {
    // A hunter with nothing else to sell sells the potion back, for less.
    d.click(spots.sellTab);
    d.frames(framesOf(1));
    d.click(spots.firstSlot);
    const std::string sold = d.waitLine("Ulf's payment for the potion", soldLine, framesOf(10));
    std::cout << sold << std::endl;
    d.frames(framesOf(1));
    d.shot("ulf_sold_back");
  }
  d.click(spots.close);
  d.frames(framesOf(1));
}

// The Greedy Goblin's salvage panel in the 1280x720 window: its Mark all
// and Salvage buttons under the bag grid, the Collect of the summary, its
// close, and the weapon of the gear column beside it.
// VORTHUNE_ROAD_SALVAGE_SPOTS="x,y;x,y;x,y;x,y;x,y" stands in while it is measured.
struct SalvageSpots {
  Spot markAll{411, 658}, go{754, 658}, collect{640, 475}, close{960, 120}, weapon{1137, 425};
};
SalvageSpots goblinSpots() {
  SalvageSpots out;
  readSpots("VORTHUNE_ROAD_SALVAGE_SPOTS", {&out.markAll, &out.go, &out.collect, &out.close, &out.weapon});
  return out;
}

// ---- the Greedy Goblin: a tap on him opens his salvage panel, with the
// bag and the gear beside it. A tap on the gear's weapon takes the starting
// bow off into the bag (once the wait for a second tap is over); Mark all
// selects it and the goblin pays gold and a gem for it.
void salvageAtGoblin(Driver& d) {
  const SalvageSpots spots = goblinSpots();
  openNpcCard(d, cityNpc("salvage_goblin"));
  d.shot("goblin_salvage");
  const Rest before = d.rest();
  d.click(spots.weapon);
  d.frames(framesOf(1));
  d.click(spots.markAll);
  d.frames(framesOf(0.5));
  d.shot("goblin_marked");
  d.click(spots.go);
  const std::regex answered(R"(\[play\] salvage (took|refused) item \d+ x\d+ gold \d+)");
  std::string line;
  int took = 0, refused = 0;
  for (const int64_t until = d.frame() + framesOf(10); d.frame() < until && took + refused == 0;) {
    d.frames(6);
    while (d.next(answered, line)) {
      std::cout << line << std::endl;
      (line.find(" took ") != std::string::npos ? took : refused)++;
    }
  }
  d.frames(framesOf(1));
  d.shot("goblin_salvaged");
  if (took == 0) fail(refused ? "the goblin refused the bow" : "the goblin never answered");
  d.click(spots.collect);
  d.frames(framesOf(1));
  d.shot("goblin_collected");
  // Its close, when Collect left it open; a tap on the ground otherwise,
  // which the next walk overrides.
  d.click(spots.close);
  d.frames(framesOf(1));
  const Rest after = d.rest();
  std::cout << "salvaged at the goblin: gold " << before.gold << " -> " << after.gold << ", bag rows "
            << before.items << " -> " << after.items << std::endl;
  if (after.gold <= before.gold) fail("the salvage paid no gold");
}

// From the welcome page to a new hunter of the mainland at rest on the
// Heights; `shots` pictures each page on the way.
void newHero(Driver& d, const std::string& name, bool shots, int64_t floor = 101) {
  if (shots) d.shot("welcome");
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.click(kCreateButton);
  d.frames(framesOf(2));
  d.click(kNameField);
  d.type(name);
  d.frames(framesOf(0.5));
  if (shots) d.shot("create");
  d.click(kCreateSubmit);
  d.frames(framesOf(3));
  d.click(kMainlandCard);
  d.frames(framesOf(0.8));
  if (shots) d.shot("residency");
  d.click(kResidencyConfirm);
  d.waitFor("the hero at rest on floor " + std::to_string(floor), framesOf(300),
            [&] { return d.rest().floor == floor; });
  d.frames(framesOf(2));
}

// A button's place in the window: VORTHUNE_SHOTS_<name>="x,y" stands in
// for the measured one while a changed panel is measured again.
Spot shotSpot(const char* name, int fallbackX, int fallbackY) {
  Spot s{fallbackX, fallbackY};
  if (const char* v = std::getenv((std::string("VORTHUNE_SHOTS_") + name).c_str())) std::sscanf(v, "%d,%d", &s.x, &s.y);
  return s;
}

// The errand of the square in pictures: Zezavu's board, the quests taken
// (the rat hunt's counter on the HUD), her directions, the word passed to
// Ulf, the quest handed in, and the Story tab after it. Each step waits for
// the world's answer in the log, so a button that missed fails the run.
int questShots(Driver& d) {
  d.start("quests");
  newHero(d, "eowyn", false);
  if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
  d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(1.5));
  const auto talkTo = [&](const std::string& id) {
    const std::string line = openNpcCard(d, cityNpc(id));
    std::cout << line << std::endl;
    return line;
  };
  const auto at = shotSpot;
  const auto expectLine = [&](const std::string& what, const std::string& pattern) {
    const std::string line = d.waitLine(what, std::regex(pattern), framesOf(30));
    std::cout << line << std::endl;
    return line;
  };
  // A button, the world's answer to it in the log, a moment to draw, a picture.
  const auto press = [&](Spot spot, const std::string& what, const std::string& answer, double settle,
                         const std::string& picture) {
    d.click(spot);
    expectLine(what, answer);
    d.frames(framesOf(settle));
    if (!picture.empty()) d.shot(picture);
  };
  // Her "What work is there?" opens her board on its Quests pane; the
  // log line lists both panes.
  const std::string first = talkTo("zezavu");
  if (first.find(" quests meet_ulf") == std::string::npos || first.find("first_blood_rats") == std::string::npos)
    fail("Zezavu's board lists other quests: " + first);
  d.frames(framesOf(1));
  d.shot("zezavu_board");
  // The board stands between the side panes under the top bar, narrow
  // there: each card's Accept runs under it, the tabs above the list.
  press(at("ACCEPT", 640, 398), "meet_ulf accepted", R"(\[play\] quest accepted meet_ulf)", 1, "zezavu_board_taken");
  d.click(at("TASKS", 326, 164));
  d.frames(framesOf(1));
  d.shot("zezavu_tasks");
  press(at("ACCEPT2", 640, 431), "first_blood_rats accepted", R"(\[play\] quest accepted first_blood_rats)", 1.5,
        "quests_taken");
  d.click(at("BOARDCLOSE", 960, 120));
  d.frames(framesOf(1));
  // Her directions: she speaks first again, now with "Where do I go?".
  const std::string way = openNpcCard(d, cityNpc("zezavu"), {"where"},
                                      std::regex(R"(\[play\] npc dialogue zezavu where:0 answers.*)"));
  std::cout << way << std::endl;
  d.frames(framesOf(1));
  d.shot("directions");
  d.click(dialogueAnswerSpot(answersOf(way), {"more"}, "Zezavu"));
  const std::string more =
      expectLine("the way to the second quest", R"(\[play\] npc dialogue zezavu where:1 answers.*)");
  d.frames(framesOf(1));
  d.shot("directions_more");
  d.click(dialogueAnswerSpot(answersOf(more), {"thanks"}, "Zezavu"));
  d.frames(framesOf(1));
  talkTo("ulf");
  d.shot("ulf_card");
  // His card (his shop beneath) runs from the top: the one row of words,
  // then the same row handing the quest in, then Close alone above the goods.
  press(at("SAY", 1050, 97), "the word for Ulf", R"(\[play\] quest progress meet_ulf 1/1)", 1.5, "word_passed");
  press(at("TURNIN", 1050, 97), "meet_ulf handed in at Ulf", R"(\[play\] quest reward meet_ulf exp \d+ gold \d+)", 2,
        "handed_in");
  // The reward's card over his: continued first.
  d.tend();
  d.click(at("CLOSE", kUlfCardClose.x, kUlfCardClose.y));
  d.frames(framesOf(1));
  d.key("c");
  d.frames(framesOf(1));
  d.shot("character_panel");
  // The window's frame holds its tab strip: Skills, then Story.
  d.click(at("SKILLSTAB", 464, 159));
  d.frames(framesOf(1.5));
  d.shot("skills_tab");
  d.click(at("STORYTAB", 932, 159));
  d.frames(framesOf(1.5));
  d.shot("story_tab");
  d.key("c");
  d.frames(framesOf(1));
  // The chronicle on J and the warp points on T, each closed by its key.
  d.key("j");
  d.frames(framesOf(1.5));
  d.shot("chronicle");
  d.key("j");
  d.frames(framesOf(1));
  d.key("t");
  d.frames(framesOf(1.5));
  d.shot("warp_points");
  d.key("t");
  d.frames(framesOf(1));
  // The HUD with its minimap, then the world map from a tap on it, closed
  // by Escape.
  d.shot("hud_minimap");
  d.click(at("MINIMAP", 1205, 130));
  d.frames(framesOf(1.5));
  d.shot("world_map");
  d.key("Escape");
  d.frames(framesOf(1));
  // The players online, from their chip beside the docked pane's minimap.
  d.click(at("PLAYERS", 1078, 141));
  d.frames(framesOf(1));
  d.shot("online_players");
  d.click(at("PLAYERS", 1078, 141));
  d.frames(framesOf(1));
  // Captain Brann at the harbour shows his chart.
  const std::string chart = openNpcCard(d, cityNpc("captain_brann"), {"sail"});
  std::cout << chart << std::endl;
  d.frames(framesOf(1.5));
  d.shot("captain_chart");
  d.key("Escape");
  d.frames(framesOf(1));
  d.close();
  d._program->wait(60);
  std::cout << "quest shots ok" << std::endl;
  return 0;
}

// The holy forge of Vyre Watch in pictures: the hero walks up to it, Space
// opens the high forge card, and the crucible is kindled with what the bag
// holds (a young hunter carries no tier mineral yet, and the card says so);
// then Morwen the Occultist opens her infuse view. Last, the Greedy Goblin
// salvages the starting bow, and Ulf sells a potion for its gold and buys
// it back.
int forgeShots(Driver& d) {
  d.start("forge");
  newHero(d, "brokk", false);
  if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
  d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(1.5));
  if (!d.walkTo(88, 93, 1, framesOf(300))) fail("could not walk to the holy forge");
  d.frames(framesOf(1));
  d.key("space");
  d.frames(framesOf(1.5));
  d.shot("high_forge");
  const auto at = shotSpot;
  d.click(at("KINDLE", 640, 400));
  d.frames(framesOf(2));
  d.shot("high_forge_kindled");
  d.key("Escape");
  d.frames(framesOf(1));
  // Morwen beside it binds rites into crafted gear: her infuse view.
  openNpcCard(d, cityNpc("occultist_vyre_watch"));
  d.shot("occultist_infuse");
  d.key("Escape");
  d.frames(framesOf(1));
  // The hero's bow goes to the goblin for gold (and a gem, when the roll
  // gives one); Ulf sells a potion for the gold and buys it back. The bag
  // and purse after each.
  salvageAtGoblin(d);
  shopAtUlf(d, true);
  d.key("i");
  d.frames(framesOf(1.5));
  d.shot("bag_and_gold");
  d.key("i");
  d.frames(framesOf(1));
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the forge");
  std::cout << "solo road ok to the holy forge, the goblin and Ulf" << std::endl;
  return 0;
}

// The Arena Master's match in pictures (screenshots/arena): her hall, her
// panel, the match on floor 103 with its countdown, and the way out on the
// Heights once it is over (won, lost or timed out), then the Auction House
// at the Auctioneer beside it.
// VORTHUNE_SHOTS_ARENA_ENTER="x,y" stands in for the panel's "Enter the Arena".
int arenaShots(Driver& d) {
  d.start("arena");
  newHero(d, "ajax", false);
  if (!d.walkTo(111, 100, 0, framesOf(300))) fail("could not walk to the stair to the Arena Master's hall");
  d.waitFor("the Arena Master's hall", framesOf(300), [&] { return d.rest().floor == 102; });
  d.frames(framesOf(1.5));
  d.shot("arena_hall");
  std::cout << openNpcCard(d, cityNpc("arena_master")) << std::endl;
  d.shot("arena_panel");
  const auto at = shotSpot;
  d.click(at("ARENA_ENTER", 640, 472));
  d.waitFor("the match on floor 103", framesOf(20), [&] { return d.rest().floor == 103; });
  d.frames(framesOf(3));
  d.shot("arena_match");
  d.waitFor("the way out on the Heights", framesOf(130), [&] { return d.rest().floor == 101; });
  d.frames(framesOf(2));
  d.shot("arena_after");
  const Rest out = d.rest();
  if (out.x != 101 || out.y != 107) fail("the match ended elsewhere than the way out of the arena");
  // The Auctioneer beside the way out opens the Auction House.
  std::cout << openNpcCard(d, cityNpc("auctioneer")) << std::endl;
  d.frames(framesOf(1.5));
  d.shot("auction_house");
  d.key("Escape");
  d.frames(framesOf(1));
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the arena");
  std::cout << "solo road ok to the arena, back and to the Auction House" << std::endl;
  return 0;
}

// The skill bursts of a fight in pictures (screenshots/glow): a swordsman
// of level 40 at the meadow's edge by day, "Enhanced lightning" on, with
// pull and ground slam on keys 1 and 2 cast among its rats.
int glowShots(Driver& d) {
  ::setenv("VORTHUNE_DEBUG_HERO", "40:9051,9050:swordsman:ground_slam,enemy_pull", 1);
  ::setenv("VORTHUNE_WORLD_HOUR", "12", 1);
  d.start("glow");
  newHero(d, "brega", false);
  if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk to the meadow's edge");
  d.frames(framesOf(1));
  // Space targets the nearest monster, which the pull needs.
  d.key("space");
  d.frames(framesOf(0.6));
  const auto cast = [&](const std::string& key, double after, const std::string& picture) {
    run("xdotool keyup w a s d");
    d.key(key);
    d.frames(framesOf(after));
    d.shot(picture);
  };
  d.shot("glow_meadow");
  cast("1", 0.15, "glow_pull");
  d.frames(framesOf(0.35));
  d.shot("glow_pull_late");
  d.frames(framesOf(1));
  cast("2", 0.1, "glow_slam");
  d.frames(framesOf(0.2));
  d.shot("glow_slam_late");
  d.frames(framesOf(1));
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the glow fight");
  std::cout << "solo road ok through the glow fight" << std::endl;
  return 0;
}

// The living world in pictures (screenshots/ambient): the start area and
// the meadow's edge at dusk, then the city by day, where its cats are.
int ambientShots(Driver& d) {
  // 18:42, darkness about 0.3: critters still out, wisps starting.
  ::setenv("VORTHUNE_WORLD_HOUR", "18.7", 1);
  d.start("dusk");
  newHero(d, "fenna", false);
  d.frames(framesOf(4));
  d.shot("dusk_start");
  // Birds fly in one by one and the first wisp comes out within half a
  // minute: the hero stands while they do.
  for (int i = 1; i <= 6; ++i) {
    d.frames(framesOf(5));
    d.shot("dusk_start_" + std::to_string(i * 5) + "s");
  }
  if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk to the meadow's edge");
  d.frames(framesOf(4));
  d.shot("dusk_meadow");
  if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
  d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(2));
  d.shot("city_dusk");
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the dusk");
  // The city by day, where its cats sit and trot among the stones.
  ::setenv("VORTHUNE_WORLD_HOUR", "11", 1);
  d.start("cats");
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.click(kFirstCard);
  d.waitFor("the hero back in Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(6));
  d.shot("city_cats");
  const Rest at = d.rest();
  d.walkTo(at.x + 6, at.y - 6, 1, framesOf(60));
  d.frames(framesOf(6));
  d.shot("city_cats_square");
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly in the city");
  return 0;
}

// A new hero's steps in Niflheim's snow by day (screenshots/snow).
int snowShots(Driver& d) {
  ::setenv("VORTHUNE_WORLD_HOUR", "11", 1);
  ::setenv("VORTHUNE_START_SHORE", "niflheim", 1);
  d.start("snow");
  const ShipPort* port = ShipTravel::portFor("niflheim");
  if (!port) fail("no Niflheim harbour");
  newHero(d, "sigrun", false, port->floorId());
  d.frames(framesOf(1));
  d.shot("snow_shore");
  // Walks inland, pictured while the hero is still on its way: each step
  // kicks up snow that settles within a second.
  const std::pair<int, int> legs[] = {{0, 4}, {4, 0}, {0, -4}, {-4, 0}};
  int n = 0;
  for (const auto& [dx, dy] : legs) {
    const Rest from = d.rest();
    d.clickTile(from.x, from.y, from.x + dx, from.y + dy);
    // A tile or two on: the puffs of the tiles left still hang.
    d.frames(framesOf(0.45));
    d.shot("snow_steps_" + std::to_string(++n));
    d.walkTo(from.x + dx, from.y + dy, 1, framesOf(10));
  }
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly on Niflheim");
  return 0;
}

// The account stash of Vyre Watch across a restart (screenshots/stash): a
// new hunter carrying five potions (VORTHUNE_DEBUG_BAG) walks up to the
// city's stash chest, opens it by a tap and deposits them all; the window
// closes (the game saves), the game starts again, the hero opens the stash
// where it quit, and the five potions are there. Each step waits for the
// world's answer in the log ("[play] stash units N gold G").
// VORTHUNE_SHOTS_STASH_DEPOSIT_ALL="x,y" stands in for "Deposit all".
int stashShots(Driver& d) {
  const std::regex stashLine(R"(\[play\] stash units (\d+) gold (\d+))");
  const auto units = [&](const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, stashLine) ? std::stoll(m[1]) : int64_t(-1);
  };
  const auto openStash = [&](const char* what) {
    const Rest at = d.rest();
    d.skipRead();
    d.clickTile(at.x, at.y, 130, 98);
    const std::string line = d.waitLine(what, stashLine, framesOf(20));
    std::cout << line << std::endl;
    d.frames(framesOf(1.5));
    return units(line);
  };
  ::setenv("VORTHUNE_DEBUG_BAG", "288x5", 1);
  d.start("stash");
  ::unsetenv("VORTHUNE_DEBUG_BAG");
  newHero(d, "tove", false);
  if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
  d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(1.5));
  if (!d.walkTo(130, 100, 0, framesOf(300))) fail("could not walk to the stash");
  d.frames(framesOf(1));
  if (openStash("the stash opened") != 0) fail("a new hunter's stash is not empty");
  d.shot("stash_open");
  d.skipRead();
  d.click(shotSpot("STASH_DEPOSIT_ALL", 815, 241));
  std::string line = d.waitLine("the potions deposited", stashLine, framesOf(10));
  std::cout << line << std::endl;
  if (units(line) != 5) fail("the deposit left " + std::to_string(units(line)) + " units in the stash, not 5");
  d.frames(framesOf(1));
  d.shot("stash_deposited");
  d.key("Escape");
  d.frames(framesOf(1));
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the deposit");

  d.start("stash_again");
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.click(kFirstCard);
  d.waitFor("the hero at rest in Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(2));
  if (openStash("the stash opened after the restart") != 5) fail("the potions did not survive the restart");
  d.shot("stash_after_restart");
  d.key("Escape");
  d.frames(framesOf(1));
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the restart");
  std::cout << "solo road ok: five potions in the stash across a restart" << std::endl;
  return 0;
}

// A trainer's skill reset offer in pictures (screenshots/reset): Wick's
// offer opened at entry through the program's debug seam, as his respec
// answer opens it, the window on the Skills tab with the bar under the
// header, and the bar after a press on its button (a hero with no point
// spent is blocked: the press arms nothing).
int resetShots(Driver& d) {
  ::setenv("VORTHUNE_DEBUG_RESET_OFFER", "wick", 1);
  // Past level 3 the world gives the hero its class, and with it the tree
  // the bar stands over.
  ::setenv("VORTHUNE_DEBUG_HERO", "20", 1);
  d.start("reset");
  newHero(d, "erkenbrand", false);
  d.frames(framesOf(1.5));
  d.shot("reset_offer");
  const auto at = shotSpot;
  // The doll step holds the window on Stats; the Skills tab shows the bar.
  d.click(at("SKILLSTAB", 464, 159));
  d.frames(framesOf(1.5));
  d.shot("reset_bar");
  d.click(at("RESET_BUTTON", 897, 268));
  d.frames(framesOf(1));
  d.shot("reset_pressed");
  d.key("c");
  d.frames(framesOf(1));
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the reset offer");
  std::cout << "reset shots ok" << std::endl;
  return 0;
}

int drive(int argc, char** argv) {
  const std::string mode = argc == 6 ? argv[5] : "";
  if (argc != 5 && !(argc == 6 && (mode == "quests" || mode == "forge" || mode == "arena" || mode == "glow" ||
                                    mode == "ambient" || mode == "snow" || mode == "stash" || mode == "reset")))
    fail("usage: solo_road_drive <program> <screenshot tool> <window tool> <screenshot folder> "
         "[quests|forge|arena|glow|ambient|snow|stash|reset]");
  Driver d(argv[1], argv[2], argv[3], argv[4]);
  d.loadMaps();
  if (mode == "quests") return questShots(d);
  if (mode == "reset") return resetShots(d);
  if (mode == "forge") return forgeShots(d);
  if (mode == "arena") return arenaShots(d);
  if (mode == "glow") return glowShots(d);
  if (mode == "ambient") return ambientShots(d);
  if (mode == "snow") return snowShots(d);
  if (mode == "stash") return stashShots(d);

  // The sound as a player hears it: music off, so what is heard in the
  // fight and on the stair is the world's own sound.
  // Its FIFO in a folder of its own, out of the home the road searches.
  std::string scratch = (fs::temp_directory_path() / "vorthune-sound.XXXXXX").string();
  if (!::mkdtemp(scratch.data())) fail("could not make a folder for the sound FIFO");
  SoundTap sound(scratch);
  {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config) fail("no XDG_CONFIG_HOME: the road needs a settings folder of its own");
    fs::create_directories(fs::path(config) / "vorthune");
    std::ofstream(fs::path(config) / "vorthune" / "preferences.json") << R"({"audio_music_volume_v1":0})";
  }
  // Sound reaches the device a buffer or so after its frame: a stretch is
  // heard once some of it has been read, given a few seconds.
  auto heardSince = [&](int64_t before) {
    for (int i = 0; i < 50 && sound.heard() <= before; ++i) pause(100);
    return sound.heard() > before;
  };

  // ---- the first start: a new hunter
  d.start("first");
  newHero(d, "aragorn", true);
  d.shot("start");
  const Rest first = d.rest();
  std::cout << "start: floor " << first.floor << " at " << first.x << "," << first.y << std::endl;
  if (first.x != 101 || first.y != 107) fail("the new hero did not start at 101,107");

  // ---- the fight at the meadow's edge, then its pile
  if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk to the meadow's edge");
  d.shot("meadow");
  std::string holder;
  const std::regex killLine(R"(\[play\] kill entity)");
  // Space once: the bow then shoots its target until it falls. Pressed again
  // only after a long while without a kill (Space picks the nearest anew, and
  // switching targets spreads the arrows over the pack).
  int64_t lastSpace = -framesOf(3600);
  const int64_t beforeFight = sound.heard();
  d.waitFor("a kill", framesOf(300), [&] {
    if (!d._program->alive()) fail("the program ended in the fight");
    if (d.next(killLine, holder)) return true;
    if (d.frame() - lastSpace > framesOf(30)) d.key("space"), lastSpace = d.frame();
    d.heal();
    return false;
  });
  d.shot("kill");
  if (!heardSince(beforeFight)) fail("silent in the fight on floor 101");
  const std::regex pileLine(R"(\[play\] pile on floor 101 at (\d+),(\d+))");
  const std::string pileText = d.waitLine("its pile", pileLine, framesOf(120));
  std::smatch pile;
  std::regex_search(pileText, pile, pileLine);
  const int64_t px = std::stoll(pile[1]), py = std::stoll(pile[2]);
  if (!d.walkTo(px, py, 1, framesOf(300))) fail("could not walk to the pile");
  const Rest beforeLoot = d.rest();
  // A tap of Q held down for 20 frames picks up (a hold of a second would
  // open the loot filter instead), however long those frames took.
  d.holdKey("q", 20);
  d.waitLine("the pickup", std::regex(R"(\[play\] pickup item)"), framesOf(120));
  d.waitFor("the loot on the hero", framesOf(120), [&] {
    const Rest r = d.rest();
    return r.gold > beforeLoot.gold || r.items > beforeLoot.items;
  });
  d.shot("loot");

  // ---- the city, the cellars, the Rat Warrens and the stair down. The
  // monsters are real and may kill the young hunter on the way; it then
  // wakes at home, as a player's would, and takes the road again from there
  // (a dungeon it fell in closes, and the pad opens a new one).
  const std::regex openLine(R"(\[play\] instance (\w+) seed (\d+) floors ([-0-9,]+))");
  std::vector<int64_t> floors;
  bool below = false;
  for (int attempt = 1; attempt <= 4 && !below; ++attempt) {
    const std::string again = attempt == 1 ? "" : "_" + std::to_string(attempt);
    if (attempt > 1) {
      std::cerr << "solo-road: the hero fell on the way (attempt " << attempt - 1 << "); again from home\n";
      d.waitFor("the respawn at home", framesOf(300), [&] { return d.rest().floor == 101 && d.rest().hp > 0; });
      d.frames(framesOf(1.5));
    }
    if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
    d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
    d.frames(framesOf(1.5));
    d.shot("city" + again);
    if (attempt == 1) {
      shopAtUlf(d);
      // A run for the shop alone ends here.
      if (const char* stop = std::getenv("VORTHUNE_ROAD_STOP_AFTER"); stop && std::string(stop) == "shop") {
        d.close();
        if (d._program->wait(60) != 0) fail("the program did not end cleanly after the shop");
        std::cout << "solo road ok to the shop" << std::endl;
        return 0;
      }
    }
    // Heard from the walk to the stair on: the stair's own cue may be the
    // first of its kind, which only starts its load and plays next time.
    const int64_t beforeStair = sound.heard();
    if (!d.walkTo(130, 101, 0, framesOf(300))) fail("could not walk to the cellar stair");
    d.waitFor("the cellars", framesOf(300), [&] { return d.rest().floor != 100; });
    const int64_t cellars = d.rest().floor;
    if (cellars == 101) continue;  // fell in the city
    if (!heardSince(beforeStair)) fail("silent on the stair to the cellars");
    // The way across the city passes the stair it came by; a step back onto
    // it would send the rest of the road to the wrong floor.
    if (cellars != -1) fail("the hero left Vyre Watch for floor " + std::to_string(cellars) + ", not the cellars");
    d.frames(framesOf(1.5));
    d.shot("cellars" + again);
    if (!d.walkTo(158, 136, 0, framesOf(300))) fail("could not walk to the Rat Warrens' pad");
    if (d.rest().floor == 101) continue;  // fell in the cellars
    const std::string openText = d.waitLine("the dungeon's opening", openLine, framesOf(300));
    std::smatch opened;
    std::regex_search(openText, opened, openLine);
    const std::string classId = opened[1];
    const int64_t seed = std::stoll(opened[2]);
    floors.clear();
    std::stringstream list(opened[3].str());
    for (std::string f; std::getline(list, f, ',');) floors.push_back(std::stoll(f));
    std::cout << "dungeon " << classId << " seed " << seed << " floors " << opened[3] << std::endl;
    if (floors.size() < 2) fail("the dungeon opened with fewer than two floors");
    d.openInstance(classId, seed, floors);
    d.fightFloors = {floors.begin(), floors.end()};
    // Bitten on the pad, the hero may fall on its way in and wake at home.
    d.waitFor("the dungeon's first floor", framesOf(300), [&] {
      const Rest r = d.rest();
      return r.floor == floors.front() || (r.floor == 101 && r.hp > 0);
    });
    if (d.rest().floor == 101) continue;
    d.frames(framesOf(1.5));
    d.shot("warren_mouth" + again);
    if (d.floorName(floors.front()) != "Warren Mouth") fail("the first floor is " + d.floorName(floors.front()));
    auto down = d.stairTo(floors.front(), [&](const DungeonStair& s) { return s.toFloor == floors.at(1); });
    if (!down) fail("no stair down on the first floor");
    for (const int64_t f : {floors.at(0), floors.at(1)})
      if (const DungeonFloor* df = DungeonFloors::byId(f))
        for (const auto& st : df->stairs)
          std::cout << "floor " << f << " stair " << st.x << "," << st.y << " to " << st.toFloor << " at " << st.toX
                    << "," << st.toY << std::endl;
    // A step too many after the landing can take the stair back up: the
    // hero then goes down again, as a player would.
    for (int tries = 1; tries <= 3; ++tries) {
      if (!d.walkTo(down->x, down->y, 0, framesOf(300))) fail("could not walk to the stair down");
      d.waitFor("the dungeon's second floor", framesOf(300), [&] {
        const int64_t f = d.rest().floor;
        return f == floors.at(1) || f == 101;
      });
      d.frames(framesOf(2));
      const int64_t f = d.rest().floor;
      if (f == floors.at(1) || f == 101) break;
      std::cerr << "solo-road: the hero went back up from the second floor to " << f << "\n";
      if (f != floors.at(0)) fail("the hero left the dungeon from its second floor");
    }
    below = d.rest().floor == floors.at(1);
    if (!below && d.rest().floor != 101) fail("the hero did not stay on the second floor");
  }
  if (!below) fail("the hero fell on the way to the dungeon's second floor four times");
  d.shot("gnawed_tunnels");
  if (d.floorName(floors.at(1)) != "Gnawed Tunnels") fail("the second floor is " + d.floorName(floors.at(1)));
  // The floor's monsters gather on the landing and keep biting behind the
  // settings sheet: the hero heals once before it leaves, so the second
  // start does not come back with a few hit points among them.
  d.healOnce(0.85);
  const Rest quit = d.rest();
  std::cout << "quit on floor " << quit.floor << " at " << quit.x << "," << quit.y << " gold " << quit.gold
            << " items " << quit.items << " hp " << quit.hp << " exp " << quit.exp << std::endl;

  // ---- the leave: Escape, the settings sheet, its exit at the foot. The
  // world keeps running behind the sheet (a monster may still bite), so the
  // hit points to find again are those the leave's save took.
  d.key("Escape");
  d.frames(framesOf(1.5));
  d.shot("settings_sound");  // its top: the music and effects volumes
  d.scroll(kSheetMiddle, 40);
  d.shot("settings");
  d.click(kExitButton);
  d.waitLine("the leave's save", std::regex(R"(leave: persist done)"), framesOf(120));
  // Its capture is the last before that line (an autosave may come before).
  const std::regex capturedLine(R"(\[play\] captured floor (-?\d+) at (\d+),(\d+) hp (\d+))");
  std::string leaveText;
  for (const auto& l : d.lines()) {
    if (l.find("leave: persist done") != std::string::npos) break;
    if (std::regex_search(l, capturedLine)) leaveText = l;
  }
  std::smatch left;
  if (!std::regex_search(leaveText, left, capturedLine)) fail("the leave's save took no capture");
  if (std::stoll(left[1]) != quit.floor || std::stoll(left[2]) != quit.x || std::stoll(left[3]) != quit.y)
    fail("the leave saved another tile than the one the hero quit on");
  const int64_t leaveHp = std::stoll(left[4]);
  d.frames(framesOf(4));
  d.shot("list_after_leave");
  d.close();
  const int rc = d._program->wait(60);
  if (rc != 0) fail("the program did not end cleanly after its window closed (status " + std::to_string(rc) + ")");

  // The character is sealed: its name is in no file of this run's home.
  if (const char* home = std::getenv("HOME")) {
    const std::string found = output("grep -rils aragorn " + std::string(home) + " 2>/dev/null | head -n3");
    if (!found.empty()) fail("the character's name is in the clear in " + found);
  }

  // ---- the second start: the list, the hero, on its tile with its loot
  d.start("second");
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.shot("list_after_restart");
  d.click(kFirstCard);
  d.waitFor("the hero at rest", framesOf(300), [&] { return d.rest().floor != 0; });
  d.frames(framesOf(2));
  d.shot("restored");
  // The first rest line of this start is the restored hero, before any bite.
  const Rest back = d.rest(true);
  std::cout << "back on floor " << back.floor << " at " << back.x << "," << back.y << " gold " << back.gold
            << " items " << back.items << " hp " << back.hp << " exp " << back.exp << std::endl;
  if (back.floor != quit.floor || back.x != quit.x || back.y != quit.y) fail("the hero is not where it quit");
  if (back.gold != quit.gold || back.items != quit.items || back.exp != quit.exp)
    fail("the hero came back without what it carried");
  // The hit points the save gave back (a monster beside the hero may bite
  // before its first rest line).
  const std::regex restoredLine(R"(\[play\] restored floor (-?\d+) at (\d+),(\d+) hp (\d+))");
  std::smatch restored;
  std::string restoredText;
  for (const auto& l : d.lines())
    if (std::regex_search(l, restoredLine)) restoredText = l;
  if (!std::regex_search(restoredText, restored, restoredLine)) fail("the second start logged no restore");
  if (std::stoll(restored[4]) != leaveHp)
    fail("the hero came back with " + std::string(restored[4]) + " hit points, not the " + std::to_string(leaveHp) +
         " it left with");


  // ---- killed in play: the save the next start finds is the last one
  // written, whole: an autosave (every 20 s of play) or a floor change's.
  // The hero came back among the monsters that gathered on the landing, so
  // it takes the stair beside it back up, and is killed once the save of
  // that floor change (or an autosave of a tile three or more steps from
  // where it came back) is written.
  d.healOnce(0.7);
  const auto away = d.stairTo(floors.at(1), [&](const DungeonStair& s) { return s.toFloor == floors.at(0); });
  if (!away) fail("no stair up on the second floor");
  d.skipRead();  // a save written before those steps does not count
  // Each save logs what it captured, then that it was written.
  const std::regex capturedAt(R"(\[play\] captured floor (-?\d+) at (\d+),(\d+))");
  const std::regex saveLines(R"(\[play\] (captured|saved) floor)");
  std::optional<std::array<int64_t, 3>> saved;
  std::optional<std::array<int64_t, 3>> capture;
  auto savedAway = [&] {
    for (std::string l; d.next(saveLines, l);) {
      std::smatch m;
      if (std::regex_search(l, m, capturedAt)) {
        capture = std::array<int64_t, 3>{std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3])};
        continue;
      }
      if (!capture) continue;
      const auto [f, x, y] = *capture;
      if (f != back.floor || std::max(std::abs(x - back.x), std::abs(y - back.y)) >= 3) saved = capture;
      if (saved) return true;
    }
    return false;
  };
  if (!d.walkTo(away->x, away->y, 0, framesOf(300), savedAway) && !saved)
    fail("no save of a new tile within five minutes of walking from where the hero came back");
  if (!saved) d.waitFor("a save of a new tile", framesOf(120), savedAway);
  const auto [savedFloor, savedX, savedY] = *saved;
  std::cout << "killed after the save of floor " << savedFloor << " at " << savedX << "," << savedY << std::endl;
  // Bitten from the first moment among the pack on the landing, the hero
  // may fall first: the save of its waking at home is then the last one
  // written, which the next start must find all the same.
  if (std::find(floors.begin(), floors.end(), savedFloor) == floors.end() && savedFloor != 101)
    fail("the last save is of floor " + std::to_string(savedFloor) + ", neither the dungeon nor home");
  d._program->kill();
  d.start("third");
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.shot("list_after_kill");
  d.click(kFirstCard);
  d.waitFor("the hero at rest after the kill", framesOf(300), [&] { return d.rest().floor != 0; });
  const Rest afterKill = d.rest(true);
  std::cout << "after the kill on floor " << afterKill.floor << " at " << afterKill.x << "," << afterKill.y
            << std::endl;
  if (afterKill.floor != savedFloor || afterKill.x != savedX || afterKill.y != savedY)
    fail("after the kill the hero is not where the last save put it");
  if (afterKill.floor == back.floor && afterKill.x == back.x && afterKill.y == back.y)
    fail("the save found after the kill is of the old tile");
  d.close();
  if (d._program->wait(60) != 0) fail("the third start did not end cleanly");
  std::cout << "solo road ok" << std::endl;
  return 0;
}

}  // namespace solo_road_drive

int main(int argc, char** argv) { return solo_road_drive::drive(argc, argv); }
