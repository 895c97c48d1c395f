#pragma once
// A web origin on 127.0.0.1 for the tests: TLS with a certificate made for
// this run, one canned answer per request, and a record of what was asked.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../tools/fakes/loopback_server.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace shelltest {

struct SeenRequest {
  std::string target;
  std::string cacheControl;
};

class FakeWebOrigin {
 public:
  FakeWebOrigin();
  int port() const { return _server->port(); }
  std::string origin() const { return _server->origin(); }
  // The certificate to trust for this origin.
  std::string caFile() const { return _server->caFile().string(); }
  void answer(int status, std::string body);
  // Accepts but never answers (a hung server).
  void stall(bool on) { _server->stall(on); }
  std::vector<SeenRequest> seen();

 private:
  std::mutex _m;
  int _status = 200;
  std::string _body = "{}";
  std::vector<SeenRequest> _seen;
  std::unique_ptr<fakes::LoopbackServer> _server;
};

// Pumps the virtual clock (the client's sockets are polled on it) until the
// future is ready or real time runs out. The client's limits count virtual
// time, so it never runs ahead of the real time the fake had to answer: on a
// loaded machine a slow answer is late, not timed out.
template <class T>
bool pumpUntilReady(engine::VirtualExecutor& ex, const engine::Future<T>& f, int stepMs = 2, int realMs = 20000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  while (!f.isReady() && std::chrono::steady_clock::now() < until) {
    ex.advanceMs(stepMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  return f.isReady();
}

}  // namespace shelltest
