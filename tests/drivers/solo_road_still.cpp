// What the game costs standing still (screenshots/still): a new hero stands
// in one spot, the pointer rests in a corner, the game runs free of the
// gate, and the driver reads the process's CPU time from /proc over 30
// seconds. Not a test (no figure fails it): a measure taken the same way
// each time.
//   VORTHUNE_STILL_SPOT   "yard" (the start yard, the default) or "shore"
//                         (Kemet's open sand north of the harbour town;
//                         VORTHUNE_STILL_DX and _DY move it from the landing)
//   VORTHUNE_STILL_LIT    "0" turns "Enhanced lightning" off
//   VORTHUNE_WORLD_HOUR   the world's hour (4.5 when unset)
//   VORTHUNE_STILL_CORE   a core to pin the game's threads to
//   VORTHUNE_STILL_FPS    "1" shows the FPS counter
//   VORTHUNE_WORLD_RAIN   a land whose rain starts as the world opens
// It also prints the game's resident memory at the end, what of it the
// system swapped out (a loaded host's pressure, which lowers the resident
// figure), and any GL library mapped into it (a game drawing in software
// should map none).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "drivers/solo_road_stops.h"

namespace solo_road_drive {

namespace {

// User and system time in clock ticks, and voluntary switches of every thread.
struct CpuSample {
  long long ticks = 0, switches = 0;
};

CpuSample sample(long pid) {
  CpuSample s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis; utime and stime are the
  // 14th and 15th of the line.
  const size_t close = all.rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream rest(all.substr(close + 2));
  std::vector<std::string> f;
  for (std::string w; rest >> w;) f.push_back(w);
  if (f.size() > 13) s.ticks = std::stoll(f[11]) + std::stoll(f[12]);
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& t : fs::directory_iterator(tasks, ec)) {
    std::ifstream st(t.path() / "status");
    for (std::string line; std::getline(st, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.switches += std::stoll(line.substr(24));
  }
  return s;
}

// The kB figure of a "Name:   123 kB" line that starts with `key`, in MB.
bool readMb(const std::string& line, const char* key, double& mb) {
  if (line.rfind(key, 0) != 0) return false;
  mb = std::stod(line.substr(std::char_traits<char>::length(key))) / 1024;
  return true;
}

}  // namespace

std::vector<long> childProcesses() {
  std::vector<long> out;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    for (long pid; in >> pid;) out.push_back(pid);
  }
  return out;
}

MemorySample memory(long pid) {
  MemorySample m;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    readMb(line, "VmRSS:", m.residentMb) || readMb(line, "VmHWM:", m.peakMb) || readMb(line, "VmSwap:", m.swappedMb) ||
        readMb(line, "RssAnon:", m.anonymousMb) || readMb(line, "RssFile:", m.fileMb) ||
        readMb(line, "RssShmem:", m.sharedMemoryMb);
  }
  std::ifstream rollup(proc + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) readMb(line, "Pss:", m.proportionalMb);
  // The main arena's pages: the other arenas and the large blocks are
  // anonymous mappings of their own.
  std::ifstream smaps(proc + "/smaps");
  bool inHeap = false;
  for (std::string line; std::getline(smaps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' '))
      inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
    else if (inHeap) readMb(line, "Rss:", m.heapMb);
  }
  std::ifstream maps(proc + "/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash + 1);
    const bool gl = file.rfind("libGL", 0) == 0 || file.rfind("libEGL", 0) == 0 ||
                    file.find("gallium") != std::string::npos || file.find("dri") != std::string::npos ||
                    file.rfind("libLLVM", 0) == 0;
    if (gl && std::find(m.glLibraries.begin(), m.glLibraries.end(), file) == m.glLibraries.end())
      m.glLibraries.push_back(file);
  }
  return m;
}

void keepSmaps(long pid, const std::string& name) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::ofstream(currentLog.parent_path() / ("smaps_" + name + ".txt")) << smaps.rdbuf();
}

std::string memoryLine(const MemorySample& m) {
  std::ostringstream out;
  out << "resident " << m.residentMb << " MB (peak " << m.peakMb << " MB, " << m.swappedMb
      << " MB swapped out; anonymous " << m.anonymousMb << ", [heap] " << m.heapMb << ", files " << m.fileMb
      << ", shared memory " << m.sharedMemoryMb << ", proportional " << m.proportionalMb << ")";
  return out.str();
}

int stillShots(Driver& d) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (!config) fail("no XDG_CONFIG_HOME: the road needs a settings folder of its own");
  const char* spotEnv = std::getenv("VORTHUNE_STILL_SPOT");
  const std::string spot = spotEnv && *spotEnv ? spotEnv : "yard";
  const char* litEnv = std::getenv("VORTHUNE_STILL_LIT");
  const bool lit = !(litEnv && std::string(litEnv) == "0");
  const char* hourEnv = std::getenv("VORTHUNE_WORLD_HOUR");
  const std::string hour = hourEnv && *hourEnv ? hourEnv : "4.5";
  const fs::path folder = fs::path(config) / ("still-" + spot);
  fs::create_directories(folder);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setRoadPreference("ui_enhanced_lightning_v1", lit);
  const char* fpsEnv = std::getenv("VORTHUNE_STILL_FPS");
  const bool fps = fpsEnv && std::string(fpsEnv) == "1";
  setRoadPreference("ui_show_fps_v2", fps);

  if (spot == "shore") {
    const ShipPort& port = newHeroOnShore(d, "still", "kemet", hour.c_str(), "nefret");
    ::unsetenv("VORTHUNE_START_SHORE");
    // Away from the water, the torches and the townsfolk with their marks.
    const auto offset = [](const char* name, int fallback) {
      const char* v = std::getenv(name);
      return v && *v ? std::atoi(v) : fallback;
    };
    const int64_t x = port.x + offset("VORTHUNE_STILL_DX", 18), y = port.y + offset("VORTHUNE_STILL_DY", -35);
    if (!d.walkTo(x, y, 1, framesOf(120))) fail("could not walk to the open sand on Kemet");
  } else {
    ::setenv("VORTHUNE_WORLD_HOUR", hour.c_str(), 1);
    d.start("still");
    newHero(d, "wendel", false);
  }
  d.frames(framesOf(4));
  run("xdotool mousemove 1279 719");
  d.frames(framesOf(1));
  d.shot("still_" + spot);
  const std::vector<long> children = childProcesses();
  if (children.empty()) fail("no game process to measure");
  const long pid = children.front();
  d.release();
  if (const char* core = std::getenv("VORTHUNE_STILL_CORE"); core && *core)
    run("taskset -a -pc " + std::string(core) + " " + std::to_string(pid) + " >/dev/null");
  pause(3000);  // the frames the gate held back are run
  const CpuSample a = sample(pid);
  const auto t0 = Clock::now();
  pause(30000);
  const CpuSample b = sample(pid);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const double share = double(b.ticks - a.ticks) / double(::sysconf(_SC_CLK_TCK)) / seconds;
  const MemorySample mem = memory(pid);
  keepSmaps(pid, "still_" + spot);
  const char* rain = std::getenv("VORTHUNE_WORLD_RAIN");
  std::cout << "still: spot " << spot << " lit " << lit << " hour " << hour << " rain " << (rain ? rain : "-")
            << " fps " << fps << " cpu " << 100 * share << " % of a core, " << double(b.switches - a.switches) / seconds
            << " voluntary switches a second; " << memoryLine(mem) << "; GL libraries mapped:";
  for (const std::string& lib : mem.glLibraries) std::cout << " " << lib;
  if (mem.glLibraries.empty()) std::cout << " none";
  std::cout << std::endl;
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the still measure");
  return 0;
}

}  // namespace solo_road_drive
