#pragma once
// A throw-away PostgreSQL cluster for the stores' tests: initdb in a
// temporary folder, a loopback port the system hands out, run as `nobody`
// when the tests run as root (the server refuses root); stopped and deleted
// at the end. Never the system's cluster.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace vorthune::pg_test {

inline std::string serverBinaries() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
    if (std::filesystem::exists(e.path() / "bin" / "initdb") && std::filesystem::exists(e.path() / "bin" / "pg_ctl"))
      return (e.path() / "bin").string();
  return {};
}

inline int freeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

class ThrowAwayCluster {
 public:
  ThrowAwayCluster() = default;
  ThrowAwayCluster(const ThrowAwayCluster&) = delete;
  ThrowAwayCluster& operator=(const ThrowAwayCluster&) = delete;
  // False, with the reason, when no cluster could be started.
  bool start(std::string& why) {
    bin = serverBinaries();
    if (bin.empty()) {
      why = "no PostgreSQL server binaries under /usr/lib/postgresql";
      return false;
    }
    char pattern[] = "/tmp/vorthune-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
      why = "cannot make a temporary folder";
      return false;
    }
    dir = pattern;
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        why = "cannot hand the cluster's folder to nobody";
        return false;
      }
      as = "runuser -u nobody -- ";
      user = "nobody";
    } else {
      const passwd* me = getpwuid(geteuid());
      user = me ? me->pw_name : "postgres";
    }
    port = freeLoopbackPort();
    const std::string data = dir + "/data";
    if (std::system((as + bin + "/initdb -A trust -U " + user + " -D " + data + " >" + dir + "/initdb.log 2>&1")
                        .c_str()) != 0) {
      why = "initdb failed (see " + dir + "/initdb.log)";
      return false;
    }
    started = control("start");
    if (!started) why = "the cluster did not start (see " + dir + "/server.log)";
    return started;
  }
  ~ThrowAwayCluster() {
    if (started) (void)std::system((as + bin + "/pg_ctl -D " + dir + "/data -m immediate -w stop >/dev/null 2>&1").c_str());
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  // A started cluster for a suite, or none with the reason in `why`.
  static std::unique_ptr<ThrowAwayCluster> startedOrNone(std::string& why) {
    auto c = std::make_unique<ThrowAwayCluster>();
    if (!c->start(why)) c.reset();
    return c;
  }
  // Stops the server and starts it again on the same port: every session
  // ends. False when it did not come back.
  bool restart() { return started && control("restart -m fast"); }
  std::string conninfo(const std::string& dbname = "postgres") const {
    return "host=127.0.0.1 port=" + std::to_string(port) + " user=" + user + " dbname=" + dbname +
           " options='-c client_min_messages=warning'";
  }
  // A fresh database of the cluster (a test's own); its connection string.
  std::string freshDatabase(const std::string& name) const {
    (void)std::system((as + bin + "/createdb -h 127.0.0.1 -p " + std::to_string(port) + " -U " + user + " " + name +
                       " >/dev/null 2>&1")
                          .c_str());
    return conninfo(name);
  }

 private:
  bool control(const std::string& what) {
    return std::system((as + bin + "/pg_ctl -D " + dir + "/data -l " + dir + "/server.log -w -o \"-p " +
                        std::to_string(port) + " -k " + dir + " -c listen_addresses=127.0.0.1 -c fsync=off\" " + what +
                        " >/dev/null 2>&1")
                           .c_str()) == 0;
  }
  std::string bin, dir, user, as;
  int port = 0;
  bool started = false;
};

}  // namespace vorthune::pg_test
