#pragma once
// What the tests of the real vorthune-world-server program share: the
// program started with a scratch folder as its home, and a blocking TCP
// line client with a bound on every wait.
#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <boost/beast/zlib/inflate_stream.hpp>
#include <boost/json.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/server/account_auth.h"
#include "support/tied_child.h"

extern char** environ;

namespace vorthune::test {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The exit code of the child `pid` (then -1), or -1 when it did not end
// within `limit` (a generous one: a sanitized program on a loaded machine
// is slow).
inline int waitForExit(pid_t& pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// The environment of a child the tests start: `home` as its home and XDG
// folders (never the user's), `extra` variables, and of this process's own
// only the sanitizers' options, PATH and those starting with one of `keep`
// that `extra` does not set.
inline std::vector<std::string> childEnvironment(const std::filesystem::path& home,
                                                 std::initializer_list<const char*> keep,
                                                 std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_STATE_HOME=" + (home / "state").string()};
  for (std::string& e : extra) env.push_back(std::move(e));
  const size_t given = env.size();
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::string name = kv.substr(0, kv.find('=') + 1);
    if (std::any_of(env.begin(), env.begin() + long(given), [&](const std::string& v) { return v.rfind(name, 0) == 0; }))
      continue;
    bool kept = false;
    for (const char* k : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS=", "PATH="}) kept = kept || kv.rfind(k, 0) == 0;
    for (const char* k : keep) kept = kept || kv.rfind(k, 0) == 0;
    if (kept) env.push_back(kv);
  }
  return env;
}

// Starts the build's program `name` (or the program at that absolute path; with `wrapper`, a program and its
// arguments it runs under, such as prlimit) with `args`, only `home` as its
// home and XDG folders (it never sees the user's), its output in `out` and
// `err`; the child's pid, or -1 when it could not be started. It goes when
// this process goes, also when the test is killed.
inline pid_t spawnBuildProgram(const std::string& name, std::vector<std::string> args,
                               const std::filesystem::path& home, const std::filesystem::path& out,
                               const std::filesystem::path& err, std::vector<std::string> wrapper = {}) {
  std::string program = name.front() == '/' ? name : std::string(VORTHUNE_BUILD_DIR) + "/" + name;
  args.insert(args.begin(), program);
  if (!wrapper.empty()) {
    program = wrapper.front();
    args.insert(args.begin(), wrapper.begin(), wrapper.end());
  }
  return spawnTiedChild(program, std::move(args), childEnvironment(home, {}), {{{}, {out.string()}, {err.string()}}});
}

// The world server, its output in `dir`/stdout and `dir`/stderr.
inline pid_t spawnWorldServer(std::vector<std::string> args, const std::filesystem::path& home,
                              const std::filesystem::path& dir, std::vector<std::string> wrapper = {}) {
  return spawnBuildProgram("vorthune-world-server", std::move(args), home, dir / "stdout", dir / "stderr",
                           std::move(wrapper));
}

// What a program started by `spawnWorldServer` printed once it said
// "ready", or none when it ended first (`pid` then -1) or the bound passed.
inline std::optional<std::string> waitUntilReady(pid_t& pid, const std::filesystem::path& dir,
                                                 std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const std::string out = slurp(dir / "stdout");
    if (out.find("ready\n") != std::string::npos) return out;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// The number a line "`name` <n>" of the program's output gives; 0 without one.
inline int portLine(const std::string& out, const std::string& name) {
  const size_t at = out.find(name + " ");
  return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + name.size() + 1);
}

// One plain HTTP exchange with a loopback port over a blocking socket; the
// whole answer (the server closes after it).
inline std::string httpExchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(uint16_t(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  struct timeval tv {
    20, 0
  };
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, size_t(n));
  }
  ::close(fd);
  return answer;
}

class LineClient {
 public:
  explicit LineClient(int port) {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct timeval tv{30, 0};
    setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  }
  ~LineClient() { ::close(_fd); }
  bool connected() const { return _connected; }
  bool send(const std::string& bytes) {
    return ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  void sendLine(const boost::json::object& m) { (void)send(boost::json::serialize(m) + "\n"); }
  // The next message, or none when the server closed (or the bound passed).
  std::optional<boost::json::object> next() {
    for (;;) {
      const size_t nl = _buffer.find('\n');
      if (nl != std::string::npos) {
        const std::string line = _buffer.substr(0, nl);
        _buffer.erase(0, nl + 1);
        if (line.empty()) continue;
        return boost::json::parse(line).as_object();
      }
      char chunk[65536];
      const ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      _buffer.append(chunk, size_t(n));
    }
  }
  // The next message when one is buffered or arrives within `ms`; none
  // otherwise (or when the server closed: `closed` tells).
  std::optional<boost::json::object> poll(int ms) {
    for (;;) {
      const size_t nl = _buffer.find('\n');
      if (nl != std::string::npos) return next();
      pollfd p{_fd, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) return std::nullopt;
      char chunk[65536];
      const ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        _closed = true;
        return std::nullopt;
      }
      _buffer.append(chunk, size_t(n));
    }
  }
  bool closed() const { return _closed; }
  int fd() const { return _fd; }
  // Messages until one of type `t` (included); none when it never came.
  std::optional<boost::json::object> until(const std::string& t) {
    while (auto m = next()) {
      if (m->at("t").as_string() == t) return m;
    }
    return std::nullopt;
  }

 private:
  int _fd = -1;
  bool _connected = false;
  bool _closed = false;
  std::string _buffer;
};

// A WebSocket client that writes its frames by hand, so that a test can
// send one in pieces (or never finish it); it reads the server's text
// frames, each one message, with the same bound on every wait.
class RawWebSocket {
 public:
  // `extensions`: header lines offered with the upgrade ("" none).
  explicit RawWebSocket(int port, const std::string& extensions = "") : _tcp(port) {
    _connected =
        _tcp.connected() && _tcp.send(
                                "GET /sim HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                                extensions + "\r\n");
    while (_connected && _in.find("\r\n\r\n") == std::string::npos) _connected = fill();
    _connected = _connected && _in.rfind("HTTP/1.1 101", 0) == 0;
    if (_connected) _head = _in.substr(0, _in.find("\r\n\r\n") + 4);
    if (_connected) _in.erase(0, _in.find("\r\n\r\n") + 4);
  }
  bool connected() const { return _connected; }
  // The server's answer to the upgrade.
  const std::string& head() const { return _head; }
  // How many of the messages read came deflated.
  int deflatedMessages() const { return _deflated; }
  // A masked text frame holding `text`, as a client must send it.
  static std::string frame(const std::string& text) {
    std::string f(1, char(0x81));
    // The shortest length form, as the protocol asks.
    const int bytes = text.size() < 126 ? 0 : text.size() < 65536 ? 2 : 8;
    f += char(0x80 | (bytes == 0 ? text.size() : bytes == 2 ? 126 : 127));
    for (int shift = 8 * bytes - 8; shift >= 0; shift -= 8) f += char((uint64_t(text.size()) >> shift) & 0xff);
    const char mask[4] = {0x1d, 0x2c, 0x3b, 0x4a};
    f.append(mask, 4);
    for (size_t i = 0; i < text.size(); ++i) f += char(text[i] ^ mask[i % 4]);
    return f;
  }
  bool send(const std::string& bytes) { return _tcp.send(bytes); }
  void sendLine(const boost::json::object& m) { (void)send(frame(boost::json::serialize(m))); }
  // The next text message, or none when the server closed (or the bound passed).
  std::optional<boost::json::object> next() {
    for (;;) {
      if (_in.size() >= 2) {
        const int op = _in[0] & 0x0f;
        uint64_t length = uint8_t(_in[1]) & 0x7f;
        size_t head = 2;
        if (length >= 126) {
          head = length == 126 ? 4 : 10;
          if (_in.size() < head) {
            if (!fill()) return std::nullopt;
            continue;
          }
          length = 0;
          for (size_t i = 2; i < head; ++i) length = (length << 8) | uint8_t(_in[i]);
        }
        if (_in.size() >= head + length) {
          std::string payload = _in.substr(head, length);
          const char first = _in[0];
          _in.erase(0, head + length);
          if (op == 0x8) {
            _ended = true;  // the server's close
            return std::nullopt;
          }
          if (op == 0x1 && (uint8_t(first) & 0x40)) {
            // Deflated: each message alone, with nothing kept from the one
            // before (the server said server_no_context_takeover).
            ++_deflated;
            payload = inflatedAlone(payload);
          }
          if (op == 0x1) return boost::json::parse(payload).as_object();
          continue;
        }
      }
      if (!fill()) return std::nullopt;
    }
  }
  std::optional<boost::json::object> until(const std::string& t) {
    while (auto m = next()) {
      if (m->at("t").as_string() == t) return m;
    }
    return std::nullopt;
  }
  // The server ended the connection (its close frame or the socket's end)
  // within the bound.
  bool closedByServer() {
    while (next()) {
    }
    return _ended;
  }

 private:
  bool fill() {
    char chunk[65536];
    const ssize_t n = ::recv(_tcp.fd(), chunk, sizeof chunk, 0);
    if (n > 0) {
      _in.append(chunk, size_t(n));
      return true;
    }
    // A timeout is the bound passing; anything else is the end.
    _ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    return false;
  }
  static std::string inflatedAlone(const std::string& data) {
    boost::beast::zlib::inflate_stream z;
    z.reset(15);
    const std::string in = data + std::string("\x00\x00\xff\xff", 4);
    std::string out(std::max<size_t>(1 << 16, in.size() * 64), '\0');
    boost::beast::zlib::z_params zs;
    zs.next_in = in.data();
    zs.avail_in = in.size();
    zs.next_out = out.data();
    zs.avail_out = out.size();
    boost::beast::error_code e;
    z.write(zs, boost::beast::zlib::Flush::sync, e);
    out.resize(e ? 0 : zs.total_out);
    return out;
  }
  LineClient _tcp;
  bool _connected = false;
  bool _ended = false;
  int _deflated = 0;
  std::string _head;
  std::string _in;
};

// A new SQLite sheet file holding `sheets` (character id, sheet), each at
// revision 1 under the account "acc-" + id; false when it could not be made.
inline bool storeSqliteSheets(const std::filesystem::path& file,
                              const std::vector<std::pair<std::string, boost::json::object>>& sheets) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db,
                         "CREATE TABLE character_sheets (character_id TEXT PRIMARY KEY, owner_account_id TEXT NOT NULL,"
                         " revision INTEGER NOT NULL, sheet TEXT NOT NULL)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  for (const auto& [id, sheet] : sheets) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO character_sheets VALUES (?1, ?2, 1, ?3)", -1, &s, nullptr);
    const std::string account = "acc-" + id, text = boost::json::serialize(sheet);
    sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, account.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, text.c_str(), -1, SQLITE_TRANSIENT);
    ok = ok && sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return ok;
}

// The first column of each row `sql` reads from the SQLite file, as the
// file stands (none when the file or the table is not there).
inline std::vector<std::string> sqliteRows(const std::filesystem::path& file, const char* sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        rows.emplace_back(text ? text : "");
      }
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return rows;
}

// Says hello over `line` for character `id` of account "acc-" + id with a
// token `secret` signs, waits for the welcome and says ready; false when
// no welcome came.
inline bool helloAndReady(LineClient& line, const std::string& secret, const std::string& id) {
  if (!line.connected()) return false;
  AccountAuth signer(secret);
  line.sendLine({{"t", "sim_hello"},
                 {"clientSimVersion", 1},
                 {"token", signer.issueToken("acc-" + id, "s-" + id)},
                 {"characterId", id}});
  if (!line.until("sim_welcome")) return false;
  line.sendLine({{"t", "sim_ready"}});
  return true;
}

}  // namespace vorthune::test
