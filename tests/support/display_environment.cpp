/*
 * Starts the helper processes on demand and publishes where they listen through environment
 * variables. Each child reports its display number or address over a pipe, and SetUp blocks on
 * that line, so tests begin only after the report. TearDown stops the children that SetUp
 * recorded.
 */
#include "support/display_environment.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vorthune_testing {
namespace {

// Reads one line from fd (blocking), without the newline.
std::string readLine(int fd) {
  std::string out;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') out += c;
  return out;
}

// Returns the child's pid, or 0 without a pipe; readFdOut is then left untouched and the caller's
// -1 remains.
int spawnWithPipe(const char* const argv[], int writeFd, int& readFdOut) {
  int p[2];
  if (pipe(p) != 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], writeFd);
    if (p[1] != writeFd) close(p[1]);
    close(p[0]);
    int devnull = open("/dev/null", 1);
    if (devnull >= 0) dup2(devnull, 2);
    execvp(argv[0], const_cast<char* const*>(argv));
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the
    // parent.
    _exit(127);
  }
  // With the parent's write end closed, a child that dies silently gives end of file, and readLine
  // returns an empty string instead of hanging.
  close(p[1]);
  readFdOut = p[0];
  return pid;
}

}  // namespace

void DisplayEnvironment::SetUp() {
  // Even when the binary runs outside the test environment.
  std::string dir = (std::filesystem::temp_directory_path() / "vorthune-test-settings-XXXXXX").string();
  if (mkdtemp(dir.data())) {
    _settingsDir = dir;
    setenv("VORTHUNE_CONFIG_DIR", dir.c_str(), 1);
  }
  if (!std::getenv("DISPLAY") || std::getenv("VORTHUNE_OWN_DISPLAY")) {
    // -noreset: without it the server resets when its last client leaves and
    // refuses connections meanwhile.
    const char* xargv[] = {"Xvfb", "-displayfd", "9", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset", nullptr};
    int fd = -1;
    _xvfbPid = spawnWithPipe(xargv, 9, fd);
    std::string display = fd >= 0 ? readLine(fd) : "";
    if (fd >= 0) close(fd);
    if (display.empty()) {
      std::fprintf(stderr, "display environment: Xvfb did not start\n");
    } else {
      setenv("DISPLAY", (":" + display).c_str(), 1);
    }
  }
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    // Without forking, the daemon keeps the recorded pid, which TearDown needs.
    const char* dargv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=9", nullptr};
    int fd = -1;
    _dbusPid = spawnWithPipe(dargv, 9, fd);
    std::string address = fd >= 0 ? readLine(fd) : "";
    if (fd >= 0) close(fd);
    if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
}

void DisplayEnvironment::TearDown() {
  for (int pid : {_dbusPid, _xvfbPid}) {
    // A pid of 0 or -1 would make kill signal a whole group of processes.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  std::error_code ec;
  if (!_settingsDir.empty()) std::filesystem::remove_all(_settingsDir, ec);
}

}  // namespace vorthune_testing
