#pragma once
// One start of the program under the road's driver, its standard error in a
// log the driver reads, and the road's run state a failure reports: the leg
// being played, the legs after it and the last lines of the log.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace solo_road_drive {

// The log of the start being driven: its last lines go with a failure, as
// the game's own account of what held the road up.
inline fs::path currentLog;

// A road of several legs on one hero: the leg being played and those after
// it, so that a failure names its leg (the legs after it are not played).
inline std::string currentLeg;
inline std::vector<std::string> legsAfter;
// Put before each picture's name in a road of several legs, whose legs may
// picture the same panel under the same name.
inline std::string shotPrefix;

[[noreturn]] inline void fail(const std::string& why) {
  std::cerr << "solo-road: " << why << "\n";
  if (!currentLeg.empty()) {
    std::cout << "leg " << currentLeg << ": FAIL: " << why << std::endl;
    for (const auto& leg : legsAfter) std::cout << "leg " << leg << ": not run" << std::endl;
  }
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

inline void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::cerr << "solo-road: '" << command << "' failed\n";
}
inline std::string output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}
inline void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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

}  // namespace solo_road_drive
