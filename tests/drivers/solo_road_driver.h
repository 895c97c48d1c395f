#pragma once
// The solo road's driver: the program under a frame gate, its log, its
// window and the player's hands (keys, clicks, walks over the bundle's
// maps), shared by the main road (solo_road_drive.cpp), its stops
// (solo_road_stops.cpp) and its picture modes (solo_road_shots.cpp).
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
#include "components/catalogs/creature_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/path_finder.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/world_story_content.h"
#include "imports/asset_source.h"
#include "sim/quests/quest_import.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/executor.h"
#include "sim/quests/quest_catalog.h"
#include "sim/ship_travel.h"
#include "support/sound_tap.h"
#include "drivers/solo_road_program.h"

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

// The game's frames a second under the fixed step, and the last guard over
// the whole road's wall time: the frames are the same on every machine, so
// the guard only catches a hang and sits well above a slow, busy machine's
// road (fifteen minutes of a sanitized program among other tests; the world
// road, down to the Warp Rift at its end, about twice that).
constexpr int kFps = 60;
constexpr auto kRoadWallLimit = std::chrono::minutes(55);
constexpr int64_t framesOf(double seconds) { return int64_t(seconds * kFps + 0.5); }
inline const Clock::time_point roadBegan = Clock::now();

using vorthune::test::SoundTap;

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
  // The game runs `n` more frames; returns once it holds there. The holds
  // are not painted (the driver reads the log, not the pixels) but while
  // the program starts, whose first page the driver watches appear, and
  // where a screenshot asks for its picture.
  void frames(int64_t n) {
    if (n <= 0) return;
    _target += n;
    writeGate(std::to_string(_target) + (_paintHolds ? " picture" : ""));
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
  // The picture of the frame the game holds at, painted and on the X
  // server: the game answers "[gate] picture <frame>".
  void picture() {
    if (_pictured == _target || _paintHolds) return;
    const size_t before = countLines(pictureLine());
    writeGate(std::to_string(_target) + " picture");
    awaitPicture(before);
  }
  std::string pictureLine() const { return "[gate] picture " + std::to_string(_target); }
  // Waits for the game's answer to a picture asked of the hold, past the
  // `before` answers counted when it was asked.
  void awaitPicture(size_t before) {
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (countLines(pictureLine()) == before) {
      if (!_program->alive()) fail("the program ended while painting frame " + std::to_string(_target));
      if (Clock::now() > until) fail("no picture of frame " + std::to_string(_target) + " within 120 s");
      pause(5);
    }
    _pictured = _target;
  }
  // Runs the game on to frame `n` (nothing when it is there already): a
  // wait that hangs on the X server rather than the game (the first paint)
  // then ends on the same frame in every run.
  void frameTo(int64_t n) { frames(n - _target); }
  // Lets the program run free (its closing save waits on timers).
  void release() {
    writeGate("run");
    _paintHolds = true;  // free, it paints every frame
  }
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
  // `settle`: the command may send more than `n` (a wheel's extra notches,
  // the shift a typed capital takes, a key's auto-repeat while it was held),
  // so the wait goes on until nothing more comes for a moment. A click or a
  // plain key sends exactly its press and release and needs no such pause.
  void awaitInput(size_t before, size_t n, bool settle = false) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (inputCount() < before + n) {
      if (!_program->alive()) fail("the program ended while taking input");
      if (Clock::now() > until) fail("the program did not take the input sent at frame " + std::to_string(_frame));
      pause(5);
    }
    if (!settle) return;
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
    _pictured = -1;
    _paintHolds = true;
    writeGate("0 picture");
    ::setenv("VORTHUNE_FIXED_FPS", std::to_string(kFps).c_str(), 1);
    ::setenv("VORTHUNE_FRAME_GATE", _gate.c_str(), 1);
    // The same floors, monsters and draws every run.
    ::setenv("VORTHUNE_SIM_SEED", "7", 1);
    _program = std::make_unique<Program>(_exe, currentLog);
    _seen = 0;
    _counts.clear();
    _restScanned = _rests = 0;
    _firstRest = _lastRest = Rest{};
    _cards = 0;
    _questCards = 0;
    _dungeonCards = 0;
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
    // That hold asked for its picture too. A still first page answers at
    // once, maybe before a shot counts the answers: the shot would then
    // wait for a second one that never comes.
    awaitPicture(0);
    _paintHolds = false;
  }
  void shot(const std::string& name) {
    if (_program && _program->alive()) picture();
    const fs::path png = _shots / ("solo_road_" + shotPrefix + name + ".png");
    run(_shot + " " + png.string() + " >/dev/null");
    std::cout << "[" << elapsed() << "] screenshot: " << png.string() << std::endl;
  }
  void click(Spot s) {
    const size_t before = inputCount();
    run("xdotool mousemove --window " + _wid + " " + std::to_string(s.x) + " " + std::to_string(s.y) + " click 1");
    awaitInput(before, 2);
    frames(framesOf(0.4));
  }
  // Two clicks a few frames apart, inside a double tap's window.
  void doubleClick(Spot s) {
    const std::string move =
        "xdotool mousemove --window " + _wid + " " + std::to_string(s.x) + " " + std::to_string(s.y) + " click 1";
    size_t before = inputCount();
    run(move);
    awaitInput(before, 2);
    frames(3);
    before = inputCount();
    run(move);
    awaitInput(before, 2);
    frames(framesOf(0.4));
  }
  // The pointer rested over a spot, from off it, long enough for a tooltip.
  void hover(Spot s) {
    run("xdotool mousemove --window " + _wid + " 1 1");
    frames(2);
    run("xdotool mousemove --window " + _wid + " " + std::to_string(s.x) + " " + std::to_string(s.y));
    frames(framesOf(1.5));
  }
  // Wheel notches down over a spot (up for a negative count).
  void scroll(Spot s, int notches) {
    run("xdotool mousemove --window " + _wid + " " + std::to_string(s.x) + " " + std::to_string(s.y));
    const size_t before = inputCount();
    const int n = notches < 0 ? -notches : notches;
    run("xdotool click --repeat " + std::to_string(n) + " --delay 30 " + (notches < 0 ? "4" : "5"));
    awaitInput(before, size_t(n), true);
    frames(framesOf(0.8));
  }
  // The primary button pressed at `from`, moved to `to` in steps a few
  // frames apart, and let go there.
  void drag(Spot from, Spot to, int steps = 6) {
    const std::string at = "xdotool mousemove --window " + _wid + " ";
    run(at + std::to_string(from.x) + " " + std::to_string(from.y));
    size_t before = inputCount();
    run("xdotool mousedown 1");
    awaitInput(before, 1);
    frames(2);
    for (int i = 1; i <= steps; ++i) {
      run(at + std::to_string(from.x + (to.x - from.x) * i / steps) + " " +
          std::to_string(from.y + (to.y - from.y) * i / steps));
      frames(2);
    }
    before = inputCount();
    run("xdotool mouseup 1");
    awaitInput(before, 1);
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
    awaitInput(before, 2, k.find('+') != std::string::npos);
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
    awaitInput(before, 1, true);
  }
  void type(const std::string& text) {
    focus();
    const size_t before = inputCount();
    // Quoted: a chat line's spaces are keys too.
    run("xdotool type --delay 60 '" + text + "'");
    awaitInput(before, 2 * text.size(), true);
  }
  void focus() { run("xdotool windowfocus --sync " + _wid + " 2>/dev/null || xdotool windowfocus " + _wid); }

  // ---- the log
  const std::vector<std::string>& lines() { return _program->lines(); }
  // The first unread line that matches, into `line`; it and those before it
  // are then read.
  bool next(const std::regex& re, std::string& line) {
    const auto& all = lines();
    for (size_t i = _seen; i < all.size(); ++i)
      if (std::regex_search(all[i], re)) {
        _seen = i + 1;
        line = all[i];
        return true;
      }
    return false;
  }
  void skipRead() { _seen = lines().size(); }
  // Counted on from where the last count of the same text stopped: the
  // waits ask many times a second over a log of many thousand lines.
  size_t countLines(const std::string& text) {
    auto& [scanned, n] = _counts[text];
    const auto& all = lines();
    for (; scanned < all.size(); ++scanned) n += all[scanned].find(text) != std::string::npos;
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
  // A handed-in quest's reward card and a cleared dungeon's the same, by Enter.
  void tend() {
    if (!_program) return;
    auto byEnter = [this](const std::string& kind, size_t& shown) {
      if (countLines("[play] card " + kind) <= shown) return;
      ++shown;
      frames(framesOf(1));
      shot(kind + "_card_" + std::to_string(shown));
      key("Return");
      frames(framesOf(0.5));
    };
    byEnter("dungeon", _dungeonCards);
    byEnter("quest", _questCards);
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
    const auto& all = lines();
    for (; _restScanned < all.size(); ++_restScanned)
      if (all[_restScanned].find("[play] rest floor") != std::string::npos) {
        _lastRest = parseRest(all[_restScanned]);
        if (_rests++ == 0) _firstRest = _lastRest;
      }
    return first ? _firstRest : _lastRest;
  }
  size_t restCount() {
    rest();
    return _rests;
  }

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
    awaitInput(before, keys.size(), true);
  }
  // The young hunter does not stop to fight on the way: its arrows barely
  // scratch a Cellar Spider, and a stand in the Rat Warrens draws the whole
  // pack onto it. It walks on, healing, and steps back from a goal that
  // something stands on, so the monsters that follow it leave that tile.
  // Only a rat or bat that stands in its way in a dungeon corridor is shot
  // (`fightFloors`): those fall to its arrows.
  std::set<int64_t> fightFloors;
  // An energy mage also strikes what blocks it with the bolt on key 2, as
  // often as it may: its bow alone does not outlast a pack that heals.
  bool boltsOnBlockers = false;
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
    int64_t pressed = _frame, bolted = -framesOf(3600);
    while (_frame < until && countLines("[play] kill entity") == kills) {
      if (!_program->alive()) fail("the program ended in a fight");
      tend();
      heal();
      if (_frame - pressed > framesOf(15)) key("space"), pressed = _frame;
      if (boltsOnBlockers && _frame - bolted >= framesOf(2.2)) key("2"), bolted = _frame;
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
      // A click where a townsperson's figure is drawn (its head reaches the
      // tile above it) talks to it instead of walking: the click goes to a
      // nearer tile of the way that no figure covers, or the step is keyed.
      std::set<std::pair<int64_t, int64_t>> figures = npcFigureTiles(at.floor);
      figures.merge(loggedNpcFigureTiles());
      while (ahead > 0 && figures.count(path[ahead]) != 0) --ahead;
      const bool clear = figures.count(path[ahead]) == 0;
      const auto [tx, ty] = path[ahead];
      const size_t before = restCount();
      // The last step by key.
      const bool lastStep = away <= 1;
      if (stuck >= 3 || lastStep || !clear) {
        tapToward(at.x, at.y, path.front().first, path.front().second);
      } else {
        focus();
        clickTile(at.x, at.y, tx, ty);
      }
      // The walk ends on a tile: a new rest line, or none when it was refused.
      // A line on the same tile just after the click is the hero hit or
      // healed before its first step: planning the next click from it while
      // the hero walks and the camera follows lands that click off the way,
      // maybe on a townsperson's figure.
      const int64_t clickedAt = _frame, stepUntil = _frame + framesOf(20);
      for (size_t seen = before; _frame < stepUntil;) {
        while (restCount() == seen && _frame < stepUntil) frames(3);
        seen = restCount();
        const Rest r = rest();
        if (r.x != at.x || r.y != at.y || r.floor != at.floor || _frame - clickedAt >= framesOf(0.4)) break;
      }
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
    // The creatures' sizes, for where an NPC's figure is drawn (no pictures:
    // the driver loads no image).
    auto creatures = CreatureImport::load();
    for (int i = 0; i < 60000 && !creatures.isDone(); ++i) {
      _ex.runUntilIdle();
      if (!creatures.isDone()) _ex.waitForPosted(std::chrono::milliseconds(5));
    }
    if (!creatures.isDone() || creatures.failed()) fail("the creature catalogue did not load");
    _root = *root;
    // The quests as the game reads them, for the rewards the road checks.
    std::ifstream quests(_root / QuestImport::path, std::ios::binary);
    if (!quests) fail("no quest catalogue in the bundle");
    QuestCatalog::loadFromJsonString(std::string(std::istreambuf_iterator<char>(quests), {}));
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
  // The size an NPC's figure is drawn at, in world pixels (a tile is 16).
  static std::pair<double, double> npcFigureSize(const CityNpcEntry& n) {
    const CreatureData* d = CreatureImport::byId(n.spriteId);
    if (!d || !d->row.animationMetadata) return {16, 16};
    return {d->row.animationMetadata->width * d->row.spriteScale,
            d->row.animationMetadata->height * d->row.spriteScale};
  }
  // The tiles a floor's NPC figures may be drawn over wherever they stroll
  // (their ground above): a tile partly under a figure's box counts whole.
  std::set<std::pair<int64_t, int64_t>> npcFigureTiles(int64_t floorId) {
    auto& cached = _figureTiles[floorId];
    if (cached) return *cached;
    std::set<std::pair<int64_t, int64_t>> out;
    for (const CityNpcEntry& n : WorldStoryContent().cityNpcs()) {
      if (n.floorId != floorId) continue;
      const auto [w, h] = npcFigureSize(n);
      const double left = -std::clamp(w - 16, 0.0, 64.0), top = -std::clamp(h - 16, 0.0, 64.0);
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
          const double x0 = double(n.spawn.x + dx) * 16 + left, y0 = double(n.spawn.y + dy) * 16 + top;
          for (int64_t ty = int64_t(std::floor(y0 / 16)); double(ty) * 16 < y0 + h; ++ty)
            for (int64_t tx = int64_t(std::floor(x0 / 16)); double(tx) * 16 < x0 + w; ++tx) out.insert({tx, ty});
        }
    }
    cached = out;
    return out;
  }
  // The tiles the figures of the NPCs the game logged on this floor may
  // cover: every NPC shown, also those no roster of the driver knows (the
  // cellars' quest masters). Each logged tile with the ring it strolls to,
  // and above and left of those as far as a figure of two tiles reaches.
  std::set<std::pair<int64_t, int64_t>> loggedNpcFigureTiles() {
    const auto& all = lines();
    static const std::string floorMark = "] [play] floor ", npcMark = "] [play] npc ";
    for (; _npcScan < all.size(); ++_npcScan) {
      const std::string& l = all[_npcScan];
      if (l.find(floorMark) != std::string::npos) {
        _npcStood.clear();  // a new floor: its own NPCs
        continue;
      }
      const size_t m = l.find(npcMark);
      if (m == std::string::npos) continue;
      const size_t id = m + npcMark.size(), at = l.find(' ', id);
      int64_t x = 0, y = 0;
      if (at == std::string::npos || l.compare(at, 4, " at ") != 0) continue;  // a dialogue line
      if (std::sscanf(l.c_str() + at + 4, "%ld,%ld", &x, &y) == 2) _npcStood.insert({x, y});
    }
    std::set<std::pair<int64_t, int64_t>> out;
    for (const auto& [x, y] : _npcStood)
      for (int64_t dy = -2; dy <= 1; ++dy)
        for (int64_t dx = -2; dx <= 1; ++dx) out.insert({x + dx, y + dy});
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
  // What the log of this start held so far, for the counts and rests above.
  std::map<std::string, std::pair<size_t, size_t>> _counts;
  size_t _restScanned = 0, _rests = 0;
  // The tiles NPCs were logged on since the last floor change, and how far
  // the log was read for them (`loggedNpcFigureTiles`).
  std::set<std::pair<int64_t, int64_t>> _npcStood;
  size_t _npcScan = 0;
  // The tiles under NPC figures, by floor (`npcFigureTiles`).
  std::map<int64_t, std::optional<std::set<std::pair<int64_t, int64_t>>>> _figureTiles;
  Rest _firstRest, _lastRest;
  fs::path _gate;
  int64_t _target = 0, _frame = 0;
  // The hold last painted for a picture, and whether every hold is painted.
  int64_t _pictured = -1;
  bool _paintHolds = true;
  size_t _gateSeen = 0, _inputSeen = 0, _inputs = 0;
  int64_t _lastHeal = -1000000;
  int _stuckShots = 0;
  size_t _cards = 0;
  size_t _questCards = 0;
  size_t _dungeonCards = 0;
  Clock::time_point _began = Clock::now();
  engine::VirtualExecutor _ex;
  std::shared_ptr<TileSet> _tiles;
  std::map<int64_t, std::shared_ptr<MapLayer>> _layers;
  std::vector<std::shared_ptr<ClientFloorRuntime>> _runtimes;
};

}  // namespace solo_road_drive
