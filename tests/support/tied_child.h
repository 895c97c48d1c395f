#pragma once
// A program started by a test or a benchmark that goes when the process
// that started it goes, also when a runner's timeout kills that one
// outright: the kernel then sends the program SIGTERM, which every program
// started so (the world server, the account fake, the lan-world script,
// the drivers) takes as its stop. A world server left behind keeps its
// ports and its scratch folder, and the next run finds them taken.
//
// The kernel ties the signal to the thread that forked, not the process:
// start such a program from a thread that lives as long as it should (the
// main thread, in the tests and benchmarks).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace vorthune::test {

// One standard stream of the child: a file opened for writing (created or
// truncated) when `path` is set, else the descriptor `fd` of this process,
// else the stream as this process has it.
struct ChildStream {
  std::string path;
  int fd = -1;
};

// Starts `program` with `args` (the first is its own name) and `env` as
// its whole environment, its standard input, output and error from
// `streams`; the child's pid, or -1 when it could not be started (also
// when the program could not be run).
inline pid_t spawnTiedChild(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
                            const std::array<ChildStream, 3>& streams = {}) {
  // Everything the child needs is made before the fork: after it, in a
  // process that may have other threads, only system calls are safe.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::array<int, 3> from{-1, -1, -1};
  std::array<bool, 3> opened{false, false, false};
  const auto closeOpened = [&] {
    for (size_t i = 0; i < 3; ++i)
      if (opened[i]) ::close(from[i]);
  };
  for (size_t i = 0; i < 3; ++i) {
    if (!streams[i].path.empty()) {
      from[i] = ::open(streams[i].path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      opened[i] = from[i] >= 0;
      if (!opened[i]) {
        closeOpened();
        return -1;
      }
    } else {
      from[i] = streams[i].fd;
    }
  }
  // Closed by a successful exec; a failed one writes its errno here.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    closeOpened();
    return -1;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have gone before the line above took hold.
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &fallback, nullptr);
    for (int i = 0; i < 3; ++i) {
      if (from[size_t(i)] < 0) continue;
      // dup2 onto itself would leave the close-on-exec mark.
      if (from[size_t(i)] == i) ::fcntl(i, F_SETFD, 0);
      else ::dup2(from[size_t(i)], i);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  closeOpened();
  if (pid < 0) {
    ::close(report[0]);
    return -1;
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

}  // namespace vorthune::test
