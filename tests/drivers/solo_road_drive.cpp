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
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "drivers/solo_road_stops.h"

#include <string_view>
#include <utility>

namespace solo_road_drive {

using Shots = int (*)(Driver&);

int memoryRoad(Driver& d);

// The picture mode the last argument names (none: the whole solo road); a
// wrong count of arguments or an unknown mode fails with the usage.
Shots shotsOf(int argc, char** argv) {
  static const std::pair<std::string_view, int (*)(Driver&)> kModes[] = {
      {"quests", questShots},
      {"forge", forgeShots},
      {"arena", arenaShots},
      {"glow", glowShots},
      {"effects", effectShots},
      {"leap", leapShots},
      {"ambient", ambientShots},
      {"snow", snowShots},
      {"haunts", hauntShots},
      {"stash", stashShots},
      {"market", marketShots},
      {"reset", resetShots},
      {"controls", controlsShots},
      {"craft", craftShots},
      {"bots", botShots},
      {"temper", temperShots},
      {"options", optionShots},
      {"still", stillShots},
      // The roads of several legs on one hero (solo_road_legs.cpp).
      {"town", townRoad},
      {"market_stash", marketStashRoad},
      {"arena_bots", arenaBotRoad},
      {"world", worldRoad},
      {"newcomer", newcomerShots},
      {"masters", masterShots},
      {"cellars", cellarShots},
      {"far_masters", farMasterShots},
      {"maps", mapShots},
      {"memory", memoryRoad},
  };
  const std::string mode = argc == 6 ? argv[5] : "";
  Shots shots = nullptr;
  for (const auto& [name, run] : kModes)
    if (mode == name) shots = run;
  if (argc != 5 && !(argc == 6 && shots)) {
    std::string names;
    for (const auto& [name, run] : kModes) names += (names.empty() ? "" : "|") + std::string(name);
    fail("usage: solo_road_drive <program> <screenshot tool> <window tool> <screenshot folder> [" + names + "]");
  }
  return shots;
}

// Music off in the road's own settings folder.
void muteMusic() { setRoadPreference("audio_music_volume_v1", 0); }

// The sound FIFO's folder, out of the home the road searches.
std::string soundFolder() {
  std::string scratch = (fs::temp_directory_path() / "vorthune-sound.XXXXXX").string();
  if (!::mkdtemp(scratch.data())) fail("could not make a folder for the sound FIFO");
  return scratch;
}

// Sound reaches the device a buffer or so after its frame: a stretch is
// heard once some of it has been read, given a few seconds.
bool heardSince(SoundTap& sound, int64_t before) {
  for (int i = 0; i < 50 && sound.heard() <= before; ++i) pause(100);
  return sound.heard() > before;
}

void firstStart(Driver& d) {
  // ---- the first start: a new hunter
  d.start("first");
  newHero(d, "aragorn", true);
  d.shot("start");
  const Rest first = d.rest();
  std::cout << "start: floor " << first.floor << " at " << first.x << "," << first.y << std::endl;
  if (first.x != 101 || first.y != 107) fail("the new hero did not start at 101,107");
}

void fightAtTheMeadow(Driver& d, SoundTap& sound) {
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
  if (!heardSince(sound, beforeFight)) fail("silent in the fight on floor 101");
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
}

// How a stretch of the way down ends: on to the next, with the hero fallen
// (it wakes at home and takes the road again), or stopped where the run
// asked.
enum class Way { on, fell, stopped };

// From home across Vyre Watch (its shop on the first way) to the cellars.
Way throughTheCity(Driver& d, SoundTap& sound, int attempt, const std::string& again) {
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
      return Way::stopped;
    }
  }
  // Heard from the walk to the stair on: the stair's own cue may be the
  // first of its kind, which only starts its load and plays next time.
  const int64_t beforeStair = sound.heard();
  if (!d.walkTo(130, 101, 0, framesOf(300))) fail("could not walk to the cellar stair");
  d.waitFor("the cellars", framesOf(300), [&] { return d.rest().floor != 100; });
  const int64_t cellars = d.rest().floor;
  if (cellars == 101) return Way::fell;  // fell in the city
  if (!heardSince(sound, beforeStair)) fail("silent on the stair to the cellars");
  // The way across the city passes the stair it came by; a step back onto
  // it would send the rest of the road to the wrong floor.
  if (cellars != -1) fail("the hero left Vyre Watch for floor " + std::to_string(cellars) + ", not the cellars");
  d.frames(framesOf(1.5));
  d.shot("cellars" + again);
  return Way::on;
}

// From the cellars onto the Rat Warrens' pad and the dungeon's first floor;
// `floors` are the floors it opened with.
Way intoTheWarrens(Driver& d, const std::string& again, std::vector<int64_t>& floors) {
  const std::regex openLine(R"(\[play\] instance (\w+) seed (\d+) floors ([-0-9,]+))");
  if (!d.walkTo(158, 136, 0, framesOf(300))) fail("could not walk to the Rat Warrens' pad");
  if (d.rest().floor == 101) return Way::fell;  // fell in the cellars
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
  if (d.rest().floor == 101) return Way::fell;
  d.frames(framesOf(1.5));
  d.shot("warren_mouth" + again);
  return Way::on;
}

// The first floor's stair down to the second.
Way downTheStair(Driver& d, const std::vector<int64_t>& floors) {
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
  if (d.rest().floor == floors.at(1)) return Way::on;
  if (d.rest().floor != 101) fail("the hero did not stay on the second floor");
  return Way::fell;
}

// ---- the city, the cellars, the Rat Warrens and the stair down. The
// monsters are real and may kill the young hunter on the way; it then
// wakes at home, as a player's would, and takes the road again from there
// (a dungeon it fell in closes, and the pad opens a new one).
Way downToTheSecondFloor(Driver& d, SoundTap& sound, std::vector<int64_t>& floors) {
  for (int attempt = 1; attempt <= 4; ++attempt) {
    const std::string again = attempt == 1 ? "" : "_" + std::to_string(attempt);
    Way way = throughTheCity(d, sound, attempt, again);
    if (way == Way::on) way = intoTheWarrens(d, again, floors);
    if (way == Way::on) way = downTheStair(d, floors);
    if (way != Way::fell) return way;
  }
  fail("the hero fell on the way to the dungeon's second floor four times");
}

// On the second floor: where the hero quits.
Rest readyToLeave(Driver& d, const std::vector<int64_t>& floors) {
  d.shot("gnawed_tunnels");
  if (d.floorName(floors.at(1)) != "Gnawed Tunnels") fail("the second floor is " + d.floorName(floors.at(1)));
  // The floor's monsters gather on the landing and keep biting behind the
  // settings sheet: the hero heals once before it leaves, so the second
  // start does not come back with a few hit points among them.
  d.healOnce(0.85);
  const Rest quit = d.rest();
  std::cout << "quit on floor " << quit.floor << " at " << quit.x << "," << quit.y << " gold " << quit.gold
            << " items " << quit.items << " hp " << quit.hp << " exp " << quit.exp << std::endl;
  return quit;
}

// The leave and the window's close; the hit points its save took.
int64_t leaveBySettings(Driver& d, const Rest& quit) {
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
  return leaveHp;
}

// The restored hero, as its first rest line reads it.
Rest secondStart(Driver& d, const Rest& quit, int64_t leaveHp) {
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
  return back;
}

void killedInPlay(Driver& d, const Rest& back, const std::vector<int64_t>& floors) {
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
}

// The dungeon's two floors walked between by their stairs, up and down,
// `trips` times from the second: each floor change builds and drops a
// floor's views. Stops early where the hero fell (it wakes at home).
void stairTrips(Driver& d, const std::vector<int64_t>& floors, int trips) {
  for (int trip = 1; trip <= trips && d.rest().floor == floors.at(1); ++trip) {
    d.healOnce(0.85);
    const auto up = d.stairTo(floors.at(1), [&](const DungeonStair& s) { return s.toFloor == floors.at(0); });
    if (!up) fail("no stair up on the second floor");
    if (!d.walkTo(up->x, up->y, 0, framesOf(300))) fail("could not walk to the stair up");
    d.waitFor("the dungeon's first floor", framesOf(300), [&] {
      const int64_t f = d.rest().floor;
      return f == floors.at(0) || f == 101;
    });
    d.frames(framesOf(2));
    if (d.rest().floor != floors.at(0) || downTheStair(d, floors) != Way::on) return;
    std::cout << "memory: stair trip " << trip << " at frame " << d.frame() << std::endl;
  }
}

// The game's memory along the main road's first start, in the window (not a
// test: no figure fails it): read with the new hero in the yard, on the Rat
// Warrens' second floor, after stair trips between its two floors
// (VORTHUNE_MEMORY_TRIPS, 4 when unset) and after a while of free play
// (VORTHUNE_MEMORY_FREE_S seconds, 60 when unset), which paints every
// frame; VORTHUNE_MEMORY_FREE_EVERY_S reads it every so many seconds of
// that too, for whether it settles. Each reading is printed and the game's
// smaps kept beside the road's pictures, for the owners of its pages.
int memoryRoad(Driver& d) {
  const auto number = [](const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
  };
  // The sound as a player's first start has it: the music at its default
  // volume, since its track's samples are part of the figure.
  SoundTap sound(soundFolder());
  sound.setInThisProcess();
  firstStart(d);
  const std::vector<long> children = childProcesses();
  if (children.empty()) fail("no game process to measure");
  const long pid = children.front();
  const auto reading = [&](const std::string& at) {
    std::cout << "memory " << at << " at frame " << d.frame() << ": " << memoryLine(memory(pid)) << std::endl;
    keepSmaps(pid, at);
  };
  d.frames(framesOf(5));
  reading("start");
  fightAtTheMeadow(d, sound);
  std::vector<int64_t> floors;
  if (downToTheSecondFloor(d, sound, floors) == Way::stopped) return 0;
  d.frames(framesOf(5));
  reading("warrens");
  stairTrips(d, floors, number("VORTHUNE_MEMORY_TRIPS", 4));
  d.frames(framesOf(5));
  reading("trips");
  d.release();
  const int freeFor = number("VORTHUNE_MEMORY_FREE_S", 60), every = number("VORTHUNE_MEMORY_FREE_EVERY_S", 0);
  int played = 0;
  for (; every > 0 && played + every < freeFor; played += every) {
    pause(1000 * every);
    reading("free_" + std::to_string(played + every) + "s");
  }
  pause(1000 * (freeFor - played));
  reading("free");
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the memory road");
  std::cout << "memory road ok" << std::endl;
  return 0;
}

int drive(int argc, char** argv) {
  const Shots shots = shotsOf(argc, argv);
  Driver d(argv[1], argv[2], argv[3], argv[4]);
  d.loadMaps();
  // Every road's spots were measured under the full top bar, which a
  // 1280x720 window with docked panes would trade for the compact one.
  setRoadPreference("ui_compact_top_bar_v1", false);
  if (shots) return shots(d);

  // The sound as a player hears it: music off, so what is heard in the
  // fight and on the stair is the world's own sound.
  SoundTap sound(soundFolder());
  sound.setInThisProcess();
  muteMusic();
  firstStart(d);
  fightAtTheMeadow(d, sound);
  std::vector<int64_t> floors;
  if (downToTheSecondFloor(d, sound, floors) == Way::stopped) return 0;
  const Rest quit = readyToLeave(d, floors);
  const int64_t leaveHp = leaveBySettings(d, quit);
  const Rest back = secondStart(d, quit, leaveHp);
  killedInPlay(d, back, floors);
  std::cout << "solo road ok" << std::endl;
  return 0;
}

}  // namespace solo_road_drive

int main(int argc, char** argv) { return solo_road_drive::drive(argc, argv); }
