#pragma once
// An HTTP/1.1 server on 127.0.0.1 for the tests and the local account fake:
// one connection at a time on a thread of its own, each answered by the
// handler and closed. With TLS it presents a self-signed certificate for
// 127.0.0.1 made when it starts (a fresh key every run, never one kept in
// the tree); clients trust it by loading caFile() explicitly.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fakes {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct ServedRequest {
  std::string method;
  std::string target;  // path and query as sent
  Headers headers;
  std::string body;
  std::string header(const std::string& name) const;  // "" when absent
  std::string path() const;                           // target without the query
  std::string query(const std::string& key) const;    // decoded; "" when absent
};

struct ServedResponse {
  int status = 200;
  Headers headers;
  std::string body;
};

// Where a forwarded connection goes.
struct ForwardTarget {
  std::string host;
  int port = 0;
};

struct LoopbackServerOptions {
  bool tls = true;
  int port = 0;  // 0: any free port
  // Where the certificate (PEM) is written for clients to trust; empty: a
  // temporary file removed with the server.
  std::filesystem::path certFile;
  // Plain http only: a request this gives a target for is not answered; the
  // connection, that request first, is joined to the target byte for byte
  // (a WebSocket upgrade meant for another server) until either end closes.
  std::function<std::optional<ForwardTarget>(const ServedRequest&)> forward;
  // An IPv4 address of this machine; another than the loopback serves the
  // LAN (plain http only: the certificate names 127.0.0.1).
  std::string address = "127.0.0.1";
};

class LoopbackServer {
 public:
  using Handler = std::function<ServedResponse(const ServedRequest&)>;
  LoopbackServer(Handler handler, LoopbackServerOptions options = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return _port; }
  bool tls() const { return _options.tls; }
  std::string origin() const;
  const std::filesystem::path& caFile() const { return _certFile; }
  // Accepts and reads requests but never answers them (a hung service).
  void stall(bool on) { _stall = on; }

 private:
  void serve();
  void startTunnel(int clientFd, ForwardTarget target, std::string head);
  struct Impl;
  std::unique_ptr<Impl> _impl;
  Handler _handler;
  LoopbackServerOptions _options;
  std::filesystem::path _certFile;
  bool _ownsCertFile = false;
  int _port = 0;
  std::atomic<bool> _stall{false};
  std::atomic<bool> _stop{false};
  std::thread _thread;
  std::mutex _tunnelsMutex;
  std::vector<std::thread> _tunnels;
};

}  // namespace fakes
